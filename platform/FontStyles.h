#pragma once
#include <cstdint>
#include <initializer_list>

// The font style set of the class library: bold, italic, underline and
// strike-out, one bit each in this order (bit 0 bold).
enum TFontStyle : uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };

class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> styles)
    {
        for (TFontStyle s : styles)
            m_bits |= uint8_t(1u << s);
    }
    static constexpr TFontStyles FromBits(uint8_t bits)
    {
        TFontStyles s;
        s.m_bits = bits;
        return s;
    }

    constexpr bool Contains(TFontStyle s) const { return (m_bits >> s) & 1u; }
    constexpr void Include(TFontStyle s) { m_bits |= uint8_t(1u << s); }
    constexpr void Exclude(TFontStyle s) { m_bits &= uint8_t(~(1u << s)); }
    constexpr uint8_t Bits() const { return m_bits; }
    constexpr bool Empty() const { return m_bits == 0; }
    friend constexpr bool operator==(TFontStyles a, TFontStyles b) { return a.m_bits == b.m_bits; }

private:
    uint8_t m_bits = 0;
};
