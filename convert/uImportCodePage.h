#pragma once
// The code page of an imported document. A book that an import makes (one
// that holds no text yet) takes the code page that holds the document's
// letters, and the font character set of that page; an import into a book
// that holds text keeps the book's page and counts the characters it had
// to replace.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TNXHset;

// The characters of a document beyond ASCII with how often each occurs,
// and the code page the document names for its text (0 when none).
struct TDocumentLetters {
    std::unordered_map<char32_t, int> counts;
    int declared = 0;

    void Add(char32_t ch);
    // The letters of another document of the same import; the first
    // declaration stays.
    void Merge(const TDocumentLetters& other);
};

// The single-byte code pages of the character sets a book can be given,
// in the order of the book's options.
const std::vector<int>& BookCodePages();

// The page of BookCodePages (or `current`) that holds the most of the
// letters; on a tie the declared page, then `current`, then the first in
// the list's order.
int CodePageForLetters(const TDocumentLetters& letters, int current);

// The code page of the bytes of an RTF font: its "\cpg" when this system
// converts that page, else the page of its "\fcharset" (1 and no set: the
// document's page); 0 for the fonts whose bytes are taken as they are (the
// symbol set, the double-byte sets).
int RtfFontCodePage(int charSet, int cpg, int documentCodePage);
constexpr int kRtfNoCharSet = -1;

// The code page that a "\ansicpg" (or "\pc", "\pca", "\mac") names, when
// this system converts it as a single-byte page; 0 otherwise.
int RtfDeclaredCodePage(const std::string& word, int32_t param);

// The letters of an RTF document: the "\u" characters and the bytes read
// in the code page of their font; declared: the page of "\ansicpg", else
// of the default font's character set.
TDocumentLetters RtfDocumentLetters(const std::string& rtf);

// The letters of an HTML page's text (its tags left out) in the character
// set it declares, else in `fallbackCharSet`; declared: the single-byte
// page it names.
TDocumentLetters HtmlDocumentLetters(const std::string& bytes, const std::string& fallbackCharSet);

// Whether no live page of the book holds anything but tags and blanks: a
// new book, or one still as empty.
bool BookHoldsNoText(TNXHset& book);

// A book that holds no text takes the code page that holds the letters:
// its font character set, the HTML character set of its pages and the
// texts of its head follow. A book with text is left as it is.
void TakeDocumentCodePage(TNXHset& book, const TDocumentLetters& letters);

// The characters of UTF-8 text outside tags that the code page cannot
// show.
int CharactersNotIn(const std::string& utf8, int codePage);

// The characters of UTF-8 plain text (a "<" is a letter there) that the
// code page cannot show.
int TextCharactersNotIn(const std::string& utf8, int codePage);

// Tells the author how many characters of the documents the book's code
// page could not show and were replaced; nothing for none.
void ReportReplacedCharacters(int count);
