#pragma once
// Character set and hexadecimal routines shared by the converters: book text
// (bytes in the book's Windows code page) into UTF-8 for the XHTML pages and
// the e-book package, and the hexadecimal data of RTF pictures.
#include <cstdint>
#include <string>

class TMemoryStream;

// The UTF-8 bytes of one code point of the 16-bit range.
std::string EncodeUtf8(uint16_t codePoint);

// The code page that an HTML character set name stands for: "iso-8859-1" is
// 1252, "windows-" and a number is that number (0 when no number follows),
// any other name 0 (the bytes are taken as Latin-1). Case is ignored.
int CodePageOfCharSet(const std::string& charSetName);

// Converts text in the book's character set into UTF-8, in place. Control
// bytes other than tab, line feed and carriage return are dropped outside
// tags ("<" up to and including ">"); everything else keeps its place, and
// a byte the code page leaves undefined becomes U+FFFD.
void TextToUtf8(std::string& text, const std::string& charSetName);

// TextToUtf8 of a text that must hold no tag: every "<" and ">" first
// becomes "-".
void TitleToUtf8(std::string& text, const std::string& charSetName);

// 0 to 15 for "0"-"9", "A"-"F", "a"-"f"; 0 for any other character.
int HexCharValue(char c);
// 16 x the first digit + the second; the pointer must reach two characters.
int HexPairValue(const char* twoChars);

// Decodes pairs of hexadecimal digits from the source's position and appends
// their bytes to the destination. Carriage returns (with a following line
// feed) are skipped anywhere, also inside a pair; any other character ends
// the data, and a digit without its partner is dropped. The source is left
// at the character that ended the data.
void HexTextToBinary(TMemoryStream& source, TMemoryStream& dest);
