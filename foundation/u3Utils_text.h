#pragma once
// Text, number, colour and font-style helpers of u3Utils. Texts are byte
// strings in the book's code page; the scanning functions work on
// zero-terminated buffers and never read past their terminator.
#include "platform/FontStyles.h"

#include <cstdint>
#include <string>

// ---- One-line text encoding -------------------------------------------------
// Line breaks become "§!", "§" becomes "§§" and "'" becomes "''" ("§" is the
// byte 167 of the code page).
std::string EscapeLocalizedText(const std::string& text);
std::string UnescapeLocalizedText(const std::string& text);

// ---- Scanning zero-terminated buffers ----------------------------------------
// Each answers a position inside the buffer, or nullptr for nothing.

// First occurrence of c; searching for '\0' finds the terminator.
const char* ScanChar(const char* buffer, char c);
// First occurrence of c among the first n characters; nothing when the
// terminator comes first or n <= 0; buffer + n when n characters pass without c.
const char* ScanCharN(const char* buffer, char c, int n);
// Start of the first occurrence of pattern that begins within the first n
// characters; an empty pattern is found at the buffer start.
const char* FindTextN(const char* buffer, const char* pattern, int n);
inline char* ScanChar(char* b, char c) { return const_cast<char*>(ScanChar(static_cast<const char*>(b), c)); }
inline char* ScanCharN(char* b, char c, int n) { return const_cast<char*>(ScanCharN(static_cast<const char*>(b), c, n)); }
inline char* FindTextN(char* b, const char* p, int n) { return const_cast<char*>(FindTextN(static_cast<const char*>(b), p, n)); }

// -1, 0 or 1: n bytes compared as unsigned values.
int CompareBytes(const void* a, const void* b, int n);
// n characters, the sign included: an optional "-", then digits taken without
// checks (code - 48 each). Stops early at the terminator.
int ParseIntN(const char* buffer, int n);

// ---- Hexadecimal, colour and number conversions -------------------------------
// Colours are $00BBGGRR (red in the low byte); their texts are RRGGBB.
int HexDigitValue(char c);
char HexDigitChar(int value);
uint32_t HexToColor(const char* buffer);
uint32_t HtmlColorToColor(const std::string& text);
std::string ColorToHex(uint32_t color);
bool HasNonHexDigit(const std::string& text);
std::string IntToHexLower(uint32_t value, int digits);
// Eight hexadecimal digits after an optional "$" (an object id text).
uint32_t ParseHex8(const char* buffer);
uint32_t ParseHexId(const char* buffer, uint8_t& kind, uint32_t& number);
// Overwrites the 8 characters (after a leading "$") with the id in lower case;
// the buffer must hold them.
void WriteHexId(char* buffer, uint8_t kind, uint32_t number);
bool IsNotInteger(const std::string& text);
int DigitsToIntDef(const std::string& text, int defaultValue);

// ---- Font style bytes ---------------------------------------------------------
// Bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out.
uint8_t FontStylesToBits(TFontStyles styles);
void BitsToFontStyles(uint8_t bits, TFontStyles& styles);
uint8_t FontStylesDiff(uint8_t a, uint8_t b);
std::string FontStyleCaption(uint8_t bits);

// ---- Text filters --------------------------------------------------------------
std::string NormalizeName(const std::string& text);
std::string AbbreviateText(const std::string& text, int n);
// Replaces the first occurrence and searches again from the start until none
// is left, when the replacement is shorter than the pattern (so that it
// ends); otherwise one pass from left to right, in which what a replacement
// put in is not searched again. Either way in time linear in the text.
void ReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement);
std::string ControlCharsToBlanks(const std::string& text);
std::string TrimTrailingBreaks(const std::string& text);
// The text with every line ended by CR LF, whatever ended it (CR, LF or
// CR LF).
std::string CrLfLines(const std::string& text);
std::string DoubleQuotes(const std::string& text);
std::string StripControlChars(const std::string& text);
std::string MakeAttributeSafe(const std::string& text);
std::string KeepAlphanumeric(const std::string& text);
std::string MakeSafeName(const std::string& text);
std::string TrimBlanks(const std::string& text);
bool IsNotIdentifier(const std::string& text);
std::string StripBracePrefix(const std::string& text);

// ---- Web encodings (both stop at the first zero byte) ---------------------------
std::string EscapeFormValue(const std::string& text);
std::string UrlEncode(const std::string& text);
