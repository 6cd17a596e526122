#pragma once
#include "platform/FontStyles.h"
#include "platform/Persistent.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TNXHoggetto;
class TNXHParaStyle;

// Character and paragraph styles. Each points at a style entry of the book
// (a stored object of type 17), its base, and keeps its own value only for
// the properties that differ from that base: a property's flag is true
// exactly when the last value set for it differed from the base's value at
// that time; a property whose flag is false reads the base. Nothing is
// cached: every read goes to the base, so a changed entry shows through.
//
// Without a base (nil) every value set is kept as an override, and a
// property never set reads as zero (an empty name).

// Vertical position of a run.
enum : uint8_t { kPosNormal = 0, kPosSubscript = 1, kPosSuperscript = 2 };
// Paragraph alignment.
enum : uint8_t { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2, kAlignJustify = 3 };
// Paragraph numbering; other values draw nothing.
enum : uint8_t { kNumberingNone = 0, kNumberingNumbered = 6, kNumberingBullet = 10 };

// The overridable properties of a character style, in the order of its flags.
enum class TFontProp : uint8_t { Color, FontName, Size, Style, Position };
constexpr int kFontPropCount = 5;

// The overridable properties of a paragraph style, in the order of its flags.
enum class TParaProp : uint8_t {
    Color, FontName, Size, Style, Position, PValue, Alignment, Numbering, Units,
    LineHeight, FirstIndent, LeftMargin, RightMargin, TopMargin, BottomMargin,
    LinkStyle, LinkColor, LinkSize
};
constexpr int kParaPropCount = 18;

// The character style of a run.
class TNXHFontStyle : public TPersistent {
public:
    TNXHFontStyle() = default;
    TNXHFontStyle(const TNXHFontStyle&) = delete;
    TNXHFontStyle& operator=(const TNXHFontStyle&) = delete;

    // The base style entry (not owned). Setting it re-evaluates no flag.
    TNXHoggetto* Base() const { return m_base; }
    void SetBase(TNXHoggetto* entry) { m_base = entry; }

    void SetColor(uint32_t value);
    void SetFontName(const std::string& value);
    void SetSize(int32_t value);
    void SetStyle(TFontStyles value);
    void SetPosition(uint8_t value);

    uint32_t GetColor() const;
    std::string GetFontName() const;
    int32_t GetSize() const;
    TFontStyles GetStyle() const;
    uint8_t GetPosition() const;

    bool Overridden(TFontProp p) const { return m_flags[static_cast<int>(p)]; }
    void SetOverridden(TFontProp p, bool on) { m_flags[static_cast<int>(p)] = on; }

    // From a TNXHFontStyle or TNXHParaStyle (base copied first, then the
    // effective values through the setters), a TFont or a TMyFont.
    void Assign(const TPersistent& source) override;
    // To a TFont (name, size, style, colour) or a TMyFont (also position).
    void AssignTo(TPersistent& dest) const override;
    std::string ClassName() const override { return "TNXHFontStyle"; }

private:
    uint32_t m_color = 0;
    std::string m_fontName;
    int32_t m_size = 0;
    TFontStyles m_style;
    uint8_t m_position = 0;
    TNXHoggetto* m_base = nullptr;
    std::array<bool, kFontPropCount> m_flags{};
};

// The paragraph style of a paragraph, with its character part (owned).
class TNXHParaStyle : public TPersistent {
public:
    TNXHParaStyle();
    ~TNXHParaStyle() override;
    TNXHParaStyle(const TNXHParaStyle&) = delete;
    TNXHParaStyle& operator=(const TNXHParaStyle&) = delete;

    TNXHoggetto* Base() const { return m_base; }
    // The base of this style and of its character part; no flag or value
    // changes.
    void SetBaseStyle(TNXHoggetto* entry);

    // The paragraph's character values: the working style of the markup
    // reader, and after a paragraph is read the values of its last run tag.
    TNXHFontStyle& FontStyle() { return *m_font; }
    const TNXHFontStyle& FontStyle() const { return *m_font; }

    // Setters change only this style's own fields, never the character part.
    void SetColor(uint32_t value);
    void SetFontName(const std::string& value);
    void SetSize(int32_t value);
    void SetStyle(TFontStyles value);
    void SetPosition(uint8_t value);
    void SetAlignment(uint8_t value);
    void SetPValue(uint8_t value);
    void SetNumbering(uint8_t value);
    void SetUnits(uint8_t value);
    // Lengths in pixels are kept within ±kMaxLength: far beyond what a
    // style entry holds, and little enough that layout and painting add
    // them safely (a book may store any number).
    static constexpr int32_t kMaxLength = 1 << 20;
    void SetLineHeight(int32_t pixels);
    void SetFirstIndent(int32_t pixels);
    void SetLeftMargin(int32_t pixels);
    void SetRightMargin(int32_t pixels);
    void SetTopMargin(int32_t pixels);
    void SetBottomMargin(int32_t pixels);
    void SetLinkColor(uint32_t value);
    void SetLinkSize(int32_t value);
    void SetLinkStyle(TFontStyles value);

    uint32_t GetColor() const;
    std::string GetFontName() const;
    int32_t GetSize() const;
    TFontStyles GetStyle() const;
    uint8_t GetPosition() const;
    uint8_t GetAlignment() const;
    uint8_t GetPValue() const;
    uint8_t GetNumbering() const;
    uint8_t GetUnits() const;
    int32_t GetLineHeight() const;
    int32_t GetFirstIndent() const;
    int32_t GetLeftMargin() const;
    int32_t GetRightMargin() const;
    int32_t GetTopMargin() const;
    int32_t GetBottomMargin() const;
    uint32_t GetLinkColor() const;
    int32_t GetLinkSize() const; // -1: a link keeps the size of its text
    TFontStyles GetLinkStyle() const;

    // Distances in the style's own unit (GetUnits): set values are converted
    // to pixels and rounded to the nearest integer, a half to the even one.
    void SetLineHeightInUnits(float value);
    void SetFirstIndentInUnits(float value);
    void SetLeftMarginInUnits(float value);
    void SetRightMarginInUnits(float value);
    void SetTopMarginInUnits(float value);
    void SetBottomMarginInUnits(float value);
    float GetLineHeightInUnits() const;
    float GetFirstIndentInUnits() const;
    float GetLeftMarginInUnits() const;
    float GetRightMarginInUnits() const;
    float GetTopMarginInUnits() const;
    float GetBottomMarginInUnits() const;

    bool Overridden(TParaProp p) const { return m_flags[static_cast<int>(p)]; }
    void SetOverridden(TParaProp p, bool on) { m_flags[static_cast<int>(p)] = on; }
    bool AnyOverride() const;

    // From a TNXHParaStyle, a TNXHFontStyle, a TFont or a TMyFont; the
    // character part is assigned from the same source last.
    void Assign(const TPersistent& source) override;
    // This style's own effective character values (not the character
    // part's) to a TFont or a TMyFont.
    void AssignTo(TPersistent& dest) const override;
    std::string ClassName() const override { return "TNXHParaStyle"; }

private:
    float ToUnits(int32_t pixels) const;
    int32_t FromUnits(float value) const;

    uint32_t m_color = 0;
    std::string m_fontName;
    int32_t m_size = 0;
    TFontStyles m_style;
    uint8_t m_position = 0;
    uint8_t m_alignment = 0;
    uint8_t m_pValue = 0;
    uint8_t m_numbering = 0;
    uint8_t m_units = 0;
    int32_t m_lineHeight = 0;
    int32_t m_firstIndent = 0;
    int32_t m_leftMargin = 0;
    int32_t m_rightMargin = 0;
    int32_t m_topMargin = 0;
    int32_t m_bottomMargin = 0;
    TFontStyles m_linkStyle;
    uint32_t m_linkColor = 0;
    int32_t m_linkSize = 0;
    std::array<bool, kParaPropCount> m_flags{};
    TNXHoggetto* m_base = nullptr;
    std::unique_ptr<TNXHFontStyle> m_font;
};
