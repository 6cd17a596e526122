#pragma once
// HTML character entities: the entity table, decoding one entity or a whole
// text, and encoding one character as the HTML exporter writes it.
#include <string>

// 104 names: 0-7 the markup characters ("quot", "amp", "lt", "gt" and their
// upper-case forms), then entry i (8..103) names code i + 152 (160..255).
extern const char* const EntityNames[104];

// Decodes the entity at position (an "&") and moves position past it: a
// numeric entity, decimal or "&#x" hexadecimal (all its digits and nothing
// after them; above 255 through the entity code page), "&&", or the first table name that the text
// starts with (code 175 also as "macr"); a following ";" is taken too. An
// unknown name gives a blank and passes only the "&". Nothing at or after end
// (or past the terminator, for the form without end) is read: with position
// at end there is nothing to decode, the result is a blank and position stays,
// so a loop over a text stops there.
char DecodeEntity(const char*& position, const char* end);
char DecodeEntity(const char*& position);
// The same entity read as the character it names: the table's names and the
// numbers up to 255 as the Latin-1 characters of those codes, a number past
// U+10FFFF as 0x110000; what is no entity gives the same as DecodeEntity.
char32_t DecodeEntityCharacter(const char*& position, const char* end);

// The text with every "&" entity decoded by DecodeEntity.
std::string DecodeEntities(const std::string& text);

// The text that stands for the character in HTML: "" for codes 1-31, "&#38;",
// "&lt;", "&gt;", named entities for 160-251 (unless the keep-upper-characters
// switch is on), else the character itself.
std::string EncodeEntity(char c);

// The keep-upper-characters switch: a book that names its own character set
// keeps its characters 160-251 as they are. False at start.
bool KeepUpperChars();
void SetKeepUpperChars(bool on);

// The code page of the open book's text (1252 at start): numeric entities
// above 255 are mapped through it.
int EntityCodePage();
void SetEntityCodePage(int codePage);
