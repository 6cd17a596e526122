#pragma once
#include <cstdint>
#include <string>

// Small byte-text helpers of the book model (book text is bytes in the
// book's code page; only ASCII letters change case).
namespace BookText {

std::string Lower(const std::string& s);
std::string Upper(const std::string& s);
bool EqualNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& s, const std::string& prefix);

// The last part of a path; both '/' and '\' separate.
std::string BaseName(const std::string& path);
// The base name when it can name a file inside a folder of ours; empty for
// "", "." and "..".
std::string SafeBaseName(const std::string& path);
// ".ext" of a file name (with the dot), empty without one.
std::string Extension(const std::string& name);
// The folder part of a path, with its closing separator.
std::string FolderOf(const std::string& path);

// Line breaks inside a one-line stored value: CR and LF as the bytes 2 and 3.
std::string ToOneLine(const std::string& s);
std::string FromOneLine(const std::string& s);

std::string HexLower(uint32_t value, int digits);

} // namespace BookText
