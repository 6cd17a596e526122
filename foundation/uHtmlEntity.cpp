/*
 * Translates between HTML character entities and single bytes of text. Decoding reads one
 * character or entity at a moving position, yields its character code, and then narrows that code
 * to a byte through the current code page. Encoding goes the other way for one byte and takes its
 * names from the same table. The code page affects only decoding and the keep-upper switch only
 * encoding; both are atomic globals shared by all callers.
 */
#include "foundation/uHtmlEntity.h"

#include "platform/CodePage.h"

#include <atomic>
#include <cstring>

// The order carries the codes: the first eight entries are the four markup characters in both
// cases, and from index 8 on the code is the index plus 152, so "nbsp" is 160 and "yuml" 255.
const char* const EntityNames[104] = {
    "quot",   "amp",    "lt",     "gt",     "QUOT",   "AMP",    "LT",     "GT",
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
    "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "hibar",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

namespace {

std::atomic<bool> g_keepUpperChars{false};
std::atomic<int> g_entityCodePage{1252};

// Same order as the first four table names, so the index modulo 4 finds the character.
constexpr char kMarkup[4] = {'"', '&', '<', '>'};
// Code 175 is written with the name that browsers know; the table keeps its own.
constexpr int kMacron = 175;
const char kMacronName[] = "macr";

bool startsWith(const char* p, const char* end, const char* name)
{
    const size_t n = std::strlen(name);
    return static_cast<size_t>(end - p) >= n && std::memcmp(p, name, n) == 0;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Expects a checked hex digit; setting bit 0x20 makes a letter lower case, so 'F' gives 15.
int hexValue(char c) { return isAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
bool isAlnum(char c) { return isAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char byteOfCode(unsigned long value)
{
    // Codes up to 255 become that byte directly, without asking the code page.
    if (value <= 255)
        return static_cast<char>(value);
    // A code beyond Unicode, or one without a byte in the code page, becomes "?".
    const int b = value > 0x10FFFF ? -1 : platform::UnicodeToCodePageByte(static_cast<char32_t>(value), g_entityCodePage.load());
    return b < 0 ? '?' : static_cast<char>(b);
}

} // namespace

bool KeepUpperChars() { return g_keepUpperChars.load(); }
void SetKeepUpperChars(bool on) { g_keepUpperChars.store(on); }
int EntityCodePage() { return g_entityCodePage.load(); }
void SetEntityCodePage(int codePage) { g_entityCodePage.store(codePage); }

// Moves the position by at least one byte unless it is already at the end, which is what lets a
// decoding loop finish.
char32_t DecodeEntityCharacter(const char*& position, const char* end)
{
    const char* p = position;
    if (p >= end)
        return ' ';
    if (*p != '&') {
        ++position;
        // The unsigned cast keeps bytes from 128 up as codes 128 to 255 instead of negative
        // values.
        return static_cast<unsigned char>(*p);
    }
    ++p; // the "&"
    char32_t result = ' ';
    if (p < end && *p == '#') {
        ++p;
        // The number is its digits only: whatever follows them ("&#225gina")
        // is ordinary text again. Without a digit the word after "#" is
        // taken as a number that is not one.
        // "&#x" starts a hexadecimal number, read the same way.
        const bool hex = p + 1 < end && (*p == 'x' || *p == 'X') && isHexDigit(p[1]);
        // "&#xE1;" is read as hexadecimal and gives 225; in "&#xyz" no hex digit follows the x, so
        // the whole word is skipped as a failed number.
        if (hex)
            ++p;
        const char* digits = p;
        while (p < end && (hex ? isHexDigit(*p) : isAsciiDigit(*p)))
            ++p;
        if (p == digits) {
            while (p < end && isAlnum(*p))
                ++p;
            result = 'A'; // not a number
        } else {
            unsigned long value = 0;
            for (const char* d = digits; d < p; ++d) {
                value = value * (hex ? 16 : 10) + static_cast<unsigned long>(hexValue(*d));
                if (value > 0x10FFFF) {
                    // Holding the value here keeps the next multiplication within 32 bits, while
                    // the range stays one that byteOfCode turns into "?".
                    value = 0x110000; // no such character, however many digits follow
                }
            }
            result = static_cast<char32_t>(value);
        }
    } else if (p < end && *p == '&') {
        // Two ampersands and the character after them.
        result = '&';
        p = std::min(p + 2, end);
    } else {
        bool found = false;
        for (int i = 0; i < 104; ++i) {
            if (startsWith(p, end, EntityNames[i])) {
                // "LT" is index 6, and 6 modulo 4 picks "<"; "aacute" is index 73 and gives 225.
                result = i < 8 ? static_cast<char32_t>(kMarkup[i % 4]) : static_cast<char32_t>(i + 152);
                p += std::strlen(EntityNames[i]);
                found = true;
                break;
            }
        }
        // Tried after the table, whose own name for 175 is therefore still understood.
        if (!found && startsWith(p, end, kMacronName)) {
            result = kMacron;
            p += sizeof kMacronName - 1;
            found = true;
        }
        if (!found) {
            // An unknown name stays in the text behind a space: "&foo" reads as " foo".
            position = p; // only the "&"
            return ' ';
        }
    }
    // The closing semicolon is optional and is swallowed when present.
    if (p < end && *p == ';')
        ++p;
    position = p;
    return result;
}

char DecodeEntity(const char*& position, const char* end)
{
    return byteOfCode(DecodeEntityCharacter(position, end));
}

// For zero-terminated text; at the terminator it returns a space without moving, so the caller
// must test for the end itself.
char DecodeEntity(const char*& position)
{
    if (!position)
        return ' ';
    return DecodeEntity(position, position + std::strlen(position));
}

std::string DecodeEntities(const std::string& text)
{
    std::string out;
    // Each step reads at least one byte and writes exactly one, so the result never outgrows the
    // input.
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        if (*p == '&')
            out += DecodeEntity(p, end);
        else
            out += *p++;
    }
    return out;
}

std::string EncodeEntity(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // Control characters, tabs and line breaks among them, are dropped; a zero byte passes
    // through.
    if (u >= 1 && u <= 31)
        return {};
    if (c == '&')
        return "&#38;";
    if (c == '<')
        return "&lt;";
    if (c == '>')
        return "&gt;";
    if (u >= 160 && u <= 251 && !KeepUpperChars()) {
        // Byte 225 takes entry 73 and becomes "&aacute;"; 175 is the exception and is written as
        // "&macr;".
        const char* name = u == kMacron ? kMacronName : EntityNames[u - 152];
        return std::string("&") + name + ";";
    }
    return std::string(1, c);
}
