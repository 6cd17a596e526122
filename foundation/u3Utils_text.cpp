/*
 * Converts, scans and filters byte strings; no function keeps anything from one call to the next.
 * The hexadecimal readers, HexToColor and ParseHex8, share hexValue, which asks HexDigitValue for
 * each digit; HtmlColorToColor and ParseHexId build on those two. The filters take a text and
 * return a new one, while ReplaceAll changes its argument in place. The character tests know the
 * ASCII letters and digits, so the result does not depend on a locale. Functions with "Not" or
 * "Non" in their names answer true for text that fails the test.
 */
#include "foundation/u3Utils_text.h"

#include <climits>
#include <cstring>

namespace {

constexpr char kSection = '\xA7'; // "§" in the Windows code pages

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII ranges only: an accented letter of the code page is no letter here, so KeepAlphanumeric
// blanks it, IsNotIdentifier reports it and UrlEncode writes it as a percent code.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Value of count hexadecimal digits from p; missing and non-hex characters
// count 0 and nothing past the terminator is read.
uint32_t hexValue(const char* p, int count)
{
    uint32_t v = 0;
    // Once ended is set, p is not indexed again, but the remaining rounds still shift. Missing
    // digits are therefore zeros on the right: "1F" with count 6 gives 0x1F0000, not 0x1F.
    bool ended = (p == nullptr);
    for (int i = 0; i < count; ++i) {
        if (!ended && p[i] == '\0')
            ended = true;
        v = (v << 4) | static_cast<uint32_t>(ended ? 0 : HexDigitValue(p[i]));
    }
    return v;
}

} // namespace

// ---- One-line text encoding -------------------------------------------------

std::string EscapeLocalizedText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            out += kSection;
            out += '!';
        } else if (c == '\r') {
            out += kSection;
            out += '!';
            // CR LF is one break: without skipping the LF it would be written as a second "§!".
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\'') {
            out += "''";
        } else if (c == kSection) {
            out += kSection;
            out += kSection;
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes EscapeLocalizedText, except that each break comes back as CR LF whatever it was before:
// "a", LF, "b" is stored as "a§!b" and read as "a", CR, LF, "b".
std::string UnescapeLocalizedText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'') {
            out += '\'';
            // A quote that is not doubled is accepted as one quote, so text that was never escaped
            // keeps its single quotes.
            i += (i + 1 < text.size() && text[i + 1] == '\'') ? 2 : 1;
        } else if (c == kSection) {
            if (i + 1 < text.size() && text[i + 1] == '!') {
                out += "\r\n";
                i += 2;
            } else if (i + 1 < text.size() && text[i + 1] == kSection) {
                // Pairs are consumed from the left, so "§§!" gives "§!" as plain characters and
                // not a section sign followed by a break.
                out += kSection;
                i += 2;
            } else {
                ++i; // a lone section sign is dropped; the next character is read normally
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---- Scanning ----------------------------------------------------------------

const char* ScanChar(const char* buffer, char c)
{
    if (!buffer)
        return nullptr;
    for (const char* p = buffer;; ++p) {
        // The match is tested before the terminator, which is what lets a search for '\0' succeed.
        if (*p == c)
            return p;
        if (*p == '\0')
            return nullptr;
    }
}

const char* ScanCharN(const char* buffer, char c, int n)
{
    if (!buffer || n <= 0)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        if (buffer[i] == c)
            return buffer + i;
        if (buffer[i] == '\0')
            return nullptr;
    }
    // The limit was reached without a match. This result is not nullptr, so a caller that must
    // know whether c was found has to compare it with buffer + n.
    return buffer + n;
}

// The limit n applies to where a match starts; its end may lie beyond. "cd" is found in "abcd"
// with n = 3, because it starts at index 2. A null pattern counts as an empty one.
const char* FindTextN(const char* buffer, const char* pattern, int n)
{
    if (!buffer || n <= 0)
        return nullptr;
    if (!pattern || *pattern == '\0')
        return buffer;
    for (int i = 0; i < n && buffer[i] != '\0'; ++i) {
        const char* s = buffer + i;
        const char* q = pattern;
        // The terminator of buffer differs from each character left in pattern, so this loop
        // cannot run past the end.
        while (*q != '\0' && *s == *q) {
            ++s;
            ++q;
        }
        if (*q == '\0')
            return buffer + i;
    }
    return nullptr;
}

// memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 here. With n <= 0
// the blocks count as equal and the pointers are not used.
int CompareBytes(const void* a, const void* b, int n)
{
    if (n <= 0)
        return 0;
    const int r = std::memcmp(a, b, static_cast<size_t>(n));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int ParseIntN(const char* buffer, int n)
{
    if (!buffer || n <= 0)
        return 0;
    int i = 0;
    bool negative = false;
    if (buffer[0] == '-') {
        negative = true;
        i = 1;
    }
    uint32_t v = 0; // unchecked arithmetic: wraps on overflow, as stored values expect
    // Characters are not tested for being digits: "1a" gives 1 * 10 + (97 - 48) = 59. A caller
    // needing a check uses DigitsToIntDef.
    for (; i < n && buffer[i] != '\0'; ++i)
        v = v * 10u + static_cast<uint32_t>(static_cast<int>(static_cast<unsigned char>(buffer[i])) - 48);
    if (negative)
        v = 0u - v;
    return static_cast<int>(v);
}

// ---- Hexadecimal, colour and numbers ------------------------------------------

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

char HexDigitChar(int value)
{
    static const char digits[] = "0123456789ABCDEF";
    return (value >= 0 && value < 16) ? digits[value] : '0';
}

uint32_t HexToColor(const char* buffer)
{
    const uint32_t rgb = hexValue(buffer, 6); // RRGGBB
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Red and blue change places: "FF8000" is r = 0xFF, g = 0x80, b = 0 and gives 0x0080FF.
    return r | (g << 8) | (b << 16);
}

uint32_t HtmlColorToColor(const std::string& text)
{
    // The first character, normally "#", is skipped without being looked at, and so is whatever
    // follows the seventh. Text too short to hold six digits after it gives 0, which is black.
    if (text.size() <= 6)
        return 0;
    return HexToColor(text.c_str() + 1);
}

std::string ColorToHex(uint32_t color)
{
    const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    std::string s(6, '0');
    const uint32_t parts[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        s[2 * i] = HexDigitChar(static_cast<int>(parts[i] >> 4));
        s[2 * i + 1] = HexDigitChar(static_cast<int>(parts[i] & 15));
    }
    return s;
}

bool HasNonHexDigit(const std::string& text)
{
    // Starts at 1 because the first character is taken for the "#" of a colour text; empty and
    // one-character texts therefore give false.
    for (size_t i = 1; i < text.size(); ++i)
        if (!isHexDigit(text[i]))
            return true;
    return false;
}

std::string IntToHexLower(uint32_t value, int digits)
{
    static const char hex[] = "0123456789abcdef";
    if (digits <= 0)
        return {};
    std::string s(static_cast<size_t>(digits), '0');
    // Fills from the right, so a small count keeps the low digits: 0x1234 with 2 digits gives
    // "34". The limit on shift leaves zeros in front when more than 8 digits are asked for, since
    // shifting a 32-bit value by 32 is undefined.
    for (int i = digits - 1, shift = 0; i >= 0 && shift < 32; --i, shift += 4)
        s[static_cast<size_t>(i)] = hex[(value >> shift) & 15];
    return s;
}

uint32_t ParseHex8(const char* buffer)
{
    if (!buffer)
        return 0;
    if (*buffer == '$')
        ++buffer;
    return hexValue(buffer, 8);
}

// The top byte is the kind and the lower three bytes are the number: "$0500002a" gives kind 5 and
// number 42. The whole value is returned as well.
uint32_t ParseHexId(const char* buffer, uint8_t& kind, uint32_t& number)
{
    const uint32_t v = ParseHex8(buffer);
    kind = static_cast<uint8_t>(v >> 24);
    number = v & 0xFFFFFF;
    return v;
}

void WriteHexId(char* buffer, uint8_t kind, uint32_t number)
{
    if (!buffer)
        return;
    if (*buffer == '$')
        ++buffer;
    // The mask keeps a number above 24 bits from spilling into the kind. Eight characters are
    // copied and no terminator is written, so text after the id stays as it is.
    const std::string digits = IntToHexLower((uint32_t(kind) << 24) | (number & 0xFFFFFF), 8);
    std::memcpy(buffer, digits.data(), 8);
}

bool IsNotInteger(const std::string& text)
{
    if (text.empty())
        return true;
    for (char c : text)
        if (c != '-' && !isDigit(c))
            return true;
    return false;
}

// Characters other than digits and "-" are dropped first, so "1.234 kg" gives 1234. Of what is
// left, a "-" may stand only in front: "12-3", a lone "-" and a text without digits give
// defaultValue.
int DigitsToIntDef(const std::string& text, int defaultValue)
{
    std::string kept;
    for (char c : text)
        if (c == '-' || isDigit(c))
            kept += c;
    size_t i = 0;
    bool negative = false;
    if (i < kept.size() && kept[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= kept.size())
        return defaultValue;
    long long v = 0;
    for (; i < kept.size(); ++i) {
        if (!isDigit(kept[i]))
            return defaultValue;
        v = v * 10 + (kept[i] - '0');
        // Tested after each digit, long before v could overflow. The one extra lets 2147483648
        // through, because with a minus sign it is INT_MIN; without one the range test below
        // refuses it.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return defaultValue;
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return defaultValue;
    return static_cast<int>(v);
}

// ---- Font style bytes ----------------------------------------------------------

uint8_t FontStylesToBits(TFontStyles styles)
{
    return styles.Bits() & 0x0F;
}

void BitsToFontStyles(uint8_t bits, TFontStyles& styles)
{
    // The enumerator value of a style is used as its bit number, so the order in TFontStyle must
    // match the stored bits. Styles are set or cleared in place.
    for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
        if (bits & (1u << s))
            styles.Include(s);
        else
            styles.Exclude(s);
    }
}

uint8_t FontStylesDiff(uint8_t a, uint8_t b)
{
    // A set bit marks a style in which the two differ: 3 against 1 gives 2, italic.
    return (a ^ b) & 0x0F;
}

std::string FontStyleCaption(uint8_t bits)
{
    // Each word brings its own trailing blank, so bits 3 give "Italico Grassetto " with a blank at
    // the end. Underline and strike-out add nothing.
    std::string s;
    if (bits & 2)
        s += "Italico ";
    if (bits & 1)
        s += "Grassetto ";
    return s;
}

// ---- Text filters ----------------------------------------------------------------

std::string NormalizeName(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (char c : text) {
        if (c == ' ') {
            // A blank is only remembered here and written when another character follows. Leading
            // blanks and trailing ones vanish and a run becomes one blank: " A  <b> " gives "A
            // _b_".
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank) {
            out += ' ';
            pendingBlank = false;
        }
        if (c == '&' || c == '<' || c == '=' || c == '>' || c == '?')
            c = '_';
        out += c;
    }
    return out;
}

std::string AbbreviateText(const std::string& text, int n)
{
    // A negative n means no limit.
    if (n < 0 || text.size() <= static_cast<size_t>(n))
        return text;
    const size_t tail = n > 4 ? static_cast<size_t>(n - 4) : 0;
    return text.substr(0, 3) + "..." + text.substr(text.size() - std::min(tail, text.size()));
}

void ReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement)
{
    // An empty pattern must stop here: it matches at each position and the pass below would never
    // move on.
    if (pattern.empty() || text.find(pattern) == std::string::npos)
        return;
    if (replacement.size() >= pattern.size()) {
        // Searching again from the start could go on for ever ("aab", "ab" ->
        // "bbaa" makes a new occurrence with every replacement): one pass from
        // left to right, and what a replacement put in is not searched again.
        std::string out;
        size_t from = 0;
        for (size_t at; (at = text.find(pattern, from)) != std::string::npos; from = at + pattern.size()) {
            out.append(text, from, at - from);
            out += replacement;
        }
        out.append(text, from, std::string::npos);
        text.swap(out);
        return;
    }
    // Every replacement makes the text shorter, so searching again from the
    // start ends. Done in one walk: `out` is the text before the reading
    // point and never holds the pattern, so the first time it ends with the
    // pattern that is the first occurrence of the whole text. The
    // replacement is then read again before the rest (`pending`, a stack
    // read from its back), as a search from the start would see it.
    std::string out;
    out.reserve(text.size());
    std::string pending;
    const size_t n = pattern.size();
    const char last = pattern.back();
    size_t i = 0;
    for (;;) {
        char c;
        if (!pending.empty()) {
            c = pending.back();
            pending.pop_back();
        } else if (i < text.size()) {
            c = text[i++];
        } else {
            break;
        }
        out.push_back(c);
        // Comparing the last character first avoids most full comparisons. Cutting the match off
        // leaves out without the pattern again: removing "ab" from "aabb" goes "aab", "a", "ab"
        // and ends empty.
        if (c == last && out.size() >= n && out.compare(out.size() - n, n, pattern) == 0) {
            out.resize(out.size() - n);
            // Appended backwards because pending is read from its back.
            pending.append(replacement.rbegin(), replacement.rend());
        }
    }
    text.swap(out);
}

std::string ControlCharsToBlanks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == 13)
            continue;
        // CR was dropped above, so CR LF becomes one blank. A zero byte is kept here, whereas
        // StripControlChars removes it.
        out += (u >= 1 && u <= 31) ? ' ' : c;
    }
    return out;
}

std::string CrLfLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // Takes the LF together with its CR, so text that already has CR LF comes out
            // unchanged.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string TrimTrailingBreaks(const std::string& text)
{
    size_t n = text.size();
    // Blanks are cut as well as breaks, in whatever mixture they stand at the end.
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' '))
        --n;
    return text.substr(0, n);
}

std::string DoubleQuotes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out;
}

std::string StripControlChars(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // The cast matters: where char is signed, bytes from 128 up are negative and would be dropped
    // as control characters.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32)
            out += c;
    return out;
}

// Replaces byte for byte, so the length stays the same. The quotes become bytes 0x94 and 0x92, the
// typographic closing quotes of Windows code page 1252.
std::string MakeAttributeSafe(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"')
            c = '\x94';
        else if (c == '\'')
            c = '\x92';
        else if (u < 32 || u == 127 || c == '#' || c == '$' || c == '%' || c == '&' || c == '<' || c == '>')
            c = ' ';
    }
    return out;
}

std::string KeepAlphanumeric(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (!isDigit(c) && !isLetter(c))
            c = ' ';
    return out;
}

std::string MakeSafeName(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Unlike NormalizeName this turns each blank into "_" and trims nothing, and it lets "&"
        // stand.
        if (u <= 32 || u == 127 || c == '<' || c == '=' || c == '>' || c == '?')
            c = '_';
    }
    return out;
}

std::string TrimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool IsNotIdentifier(const std::string& text)
{
    // Empty text is not reported, so a caller that needs a name has to test for emptiness itself.
    if (text.empty())
        return false;
    if (isDigit(text[0]))
        return true;
    for (char c : text)
        if (!isLetter(c) && !isDigit(c) && c != '_')
            return true;
    return false;
}

std::string StripBracePrefix(const std::string& text)
{
    if (text.empty() || text[0] != '{')
        return text;
    const size_t close = text.find('}');
    // "{12}Title" gives "Title"; without a closing brace the text is returned whole.
    return close == std::string::npos ? text : text.substr(close + 1);
}

// ---- Web encodings ------------------------------------------------------------------

namespace {
// Takes an unsigned char because c >> 4 is an index: a negative char would point before the table.
// Byte 0xE9 gives "%e9".
void appendPercent(std::string& out, unsigned char c)
{
    static const char hex[] = "0123456789abcdef";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
}
} // namespace

std::string EscapeFormValue(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\0')
            break;
        if (c == '\r' || c == '\n' || c == '&' || c == '=')
            appendPercent(out, static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out;
}

std::string UrlEncode(const std::string& text)
{
    static const char kept[] = "@!$'()*-._";
    std::string out;
    for (char c : text) {
        // Must come before strchr, which also finds the terminator of kept and would let a zero
        // byte through as a kept character.
        if (c == '\0')
            break;
        if (isLetter(c) || isDigit(c) || std::strchr(kept, c) != nullptr)
            out += c;
        else
            appendPercent(out, static_cast<unsigned char>(c));
    }
    return out;
}
