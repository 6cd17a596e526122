/*
 * Supplies byte-wise string helpers for changing ASCII case, splitting paths, packing line breaks
 * and writing fixed-width hex. The functions share no state and return new values, leaving their
 * arguments unchanged. The case-blind comparisons rest on Lower, while SafeBaseName and Extension
 * start from BaseName.
 */
#include "book/uNXHtext.h"

#include <cstdint>

namespace BookText {

std::string Lower(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string Upper(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    // Sizes are compared first, which saves two copies when they differ.
    return a.size() == b.size() && Lower(a) == Lower(b);
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == Lower(prefix);
}

std::string BaseName(const std::string& path)
{
    const size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string SafeBaseName(const std::string& path)
{
    std::string name = BaseName(path);
    // A path that ends in a separator has an empty base name and is refused as well.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
        return {};
    return name;
}

std::string Extension(const std::string& name)
{
    // Taking the base name first keeps a dot in a folder name from counting: "a.b/c" has no
    // extension.
    const std::string base = BaseName(name);
    const size_t p = base.rfind('.');
    return p == std::string::npos ? std::string() : base.substr(p);
}

std::string FolderOf(const std::string& path)
{
    const size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ToOneLine(const std::string& s)
{
    std::string r = s;
    for (char& c : r) {
        if (c == '\r')
            c = '\x02';
        else if (c == '\n')
            c = '\x03';
    }
    return r;
}

std::string FromOneLine(const std::string& s)
{
    std::string r = s;
    for (char& c : r) {
        if (c == '\x02')
            c = '\r';
        else if (c == '\x03')
            c = '\n';
    }
    return r;
}

std::string HexLower(uint32_t value, int digits)
{
    static const char* hex = "0123456789abcdef";
    std::string r(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        // Filled from the right; higher digits that do not fit are dropped, so 0x123 with 2 digits
        // gives "23".
        r[static_cast<size_t>(i)] = hex[value & 0xF];
        value >>= 4;
    }
    return r;
}

} // namespace BookText
