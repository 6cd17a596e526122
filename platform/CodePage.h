#pragma once
#include "platform/Errors.h"

#include <cstdint>
#include <string>

// Conversion between a Windows single-byte code page (1250-1258 and the
// other single-byte pages that iconv knows) and Unicode. Book text stays in
// its code page; it becomes UTF-8 only at the edges (Qt, exports).
// A code page that cannot be converted here is reported by
// EUnsupportedCodePage; no page stands in for another.

namespace platform {

// A code page number that names no page this system can convert.
class EUnsupportedCodePage : public ETomeError {
public:
    explicit EUnsupportedCodePage(int codePage);
    int CodePage() const { return m_codePage; }

private:
    int m_codePage;
};

// Whether the conversions below can take the code page.
bool CodePageSupported(int codePage);

// Every conversion raises EUnsupportedCodePage for a page that
// CodePageSupported refuses.

// Every byte becomes its character; a byte that the code page leaves
// undefined stands for the control character of the same number.
std::string CodePageToUtf8(const std::string& bytes, int codePage);

// Every character becomes its byte; a character the code page cannot show
// becomes the replacement byte. Invalid UTF-8 sequences are replaced too.
std::string Utf8ToCodePage(const std::string& text, int codePage, char replacement = '?');
// The same, adding to `replaced` (when given) how many characters became
// the replacement byte.
std::string Utf8ToCodePage(const std::string& text, int codePage, char replacement, int* replaced);

// Whether the bytes are well-formed UTF-8 throughout (no overlong form, no
// surrogate, nothing beyond U+10FFFF, no character cut off at the end).
bool IsValidUtf8(const std::string& bytes);

// As Utf8ToCodePage, for the program's own words: a letter the code page
// cannot show becomes its base letter when the page has that ("í" is "i"
// in a Cyrillic page), else "?".
std::string Utf8ToCodePageNearest(const std::string& text, int codePage);

// The byte that stands for one character in the code page, or -1 when the
// code page has no such character.
int UnicodeToCodePageByte(char32_t ch, int codePage);

// The bytes that stand for one character in the code page: one byte, or for
// the pages that write some letters as a base and a combining mark (1255,
// 1258) two; empty when the code page cannot show the character.
std::string UnicodeToCodePageBytes(char32_t ch, int codePage);

// The character that one byte of the code page stands for.
char32_t CodePageByteToUnicode(unsigned char byte, int codePage);

// Text of a single-byte page with every capital letter made small, each
// letter whose small form the page holds; the double-byte pages and a page
// that cannot be converted here change only the ASCII letters.
std::string LowerInCodePage(const std::string& bytes, int codePage);

// Whether the code page gives the byte a character of its own (false for
// the positions it leaves undefined).
bool CodePageByteDefined(unsigned char byte, int codePage);

// The double-byte pages (932, 936, 949, 950): a lead byte and a trail byte
// make one character.
bool IsMultiByteCodePage(int codePage);

// Text of a double-byte page as UTF-8; a byte that starts no character and
// a character cut off at the end become U+FFFD.
std::string MultiByteToUtf8(const std::string& bytes, int codePage);

} // namespace platform

namespace platform {

// The code page of a font character set: 0 (ANSI) and 1 (default) give 1252,
// the script sets their Windows code page (238 gives 1250, 204 gives 1251,
// 161 1253, 162 1254, 177 1255, 178 1256, 186 1257, 163 1258, 222 874,
// 255 (OEM) 437); a set without a single-byte page here gives 1252.
int CodePageOfCharSet(uint8_t charSet);

// The font character set of a code page, the other way round: 1252 gives 0
// (ANSI), each page above its script set; a page without a set of its own
// gives 1 (default).
uint8_t CharSetOfCodePage(int codePage);

} // namespace platform
