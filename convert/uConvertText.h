// Small helpers that every converter writes and reads with.
#pragma once

#include "book/uNXHoggetto.h"
#include "book/uNXHtext.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace convtext {

inline constexpr const char* kCrLf = "\r\n";
// The paragraph an empty page or cell stores.
inline constexpr const char* kEmptyParagraph = "<Z S0 >";
// The CSS names of the length units and of the paragraph alignments, in the
// order of their codes.
inline constexpr std::array<const char*, 6> kUnitNames {"cm", "mm", "in", "pt", "pc", "px"};
inline constexpr std::array<const char*, 4> kAlignNames {"left", "right", "center", "justify"};

inline int16_t Clamp16(int32_t v)
{
    return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
}

inline bool Contains(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

inline bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An object that is there: not a free record.
inline bool IsLive(const TNXHoggetto* o)
{
    return o && !o->IsFree();
}

// A page index as the six hexadecimal digits of a stored link.
inline std::string Hex6(int32_t index)
{
    return BookText::HexLower(static_cast<uint32_t>(index) & 0xFFFFFFu, 6);
}

// Whether text holds what at the position, ASCII case folded.
inline bool AtNoCase(const std::string& text, size_t at, const char* what)
{
    const size_t n = std::strlen(what);
    if (at > text.size() || text.size() - at < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (tome::text::asciiLower(text[at + i]) != tome::text::asciiLower(what[i]))
            return false;
    return true;
}

// The four bytes of a stored 32-bit value, least significant first.
inline std::string Int32Bytes(int32_t v)
{
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return b;
}

inline std::string Num(int64_t v)
{
    return std::to_string(v);
}

} // namespace convtext
