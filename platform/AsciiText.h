// The program's own words and the numbers that files hold, read the same
// way on every desktop: case changes only the ASCII letters A to Z (the C
// library's toupper and tolower follow the user's locale, where 'i' may
// have another upper case), and decimal numbers take '.' whatever the
// locale's decimal sign.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace tome::text {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// ASCII letters in lower or upper case; other bytes (UTF-8 included) are
// kept.
inline std::string asciiLower(std::string s)
{
    for (char& c : s)
        c = asciiLower(c);
    return s;
}

inline std::string asciiUpper(std::string s)
{
    for (char& c : s)
        c = asciiUpper(c);
    return s;
}

inline bool asciiEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

inline bool asciiStartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && asciiEqualNoCase(s.substr(0, prefix.size()), prefix);
}

// The decimal number at the start of the text ("12", "-1.5", ".5", "2e3"),
// after blanks and an optional '+', with '.' as the decimal sign in every
// locale. Answers how many characters it took, 0 (and value untouched)
// when the text starts with no number.
inline std::size_t readDecimal(std::string_view text, double& value)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    if (at < text.size() && text[at] == '+' && !(at + 1 < text.size() && text[at + 1] == '-'))
        ++at;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    double read = 0;
    const auto [end, ec] = std::from_chars(first, last, read, std::chars_format::general);
    if (ec != std::errc() || end == first)
        return 0;
    value = read;
    return static_cast<std::size_t>(end - text.data());
}

} // namespace tome::text
