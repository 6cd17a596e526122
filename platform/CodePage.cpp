/*
 * Converts text between a Windows code page and UTF-8 by two routes. A single-byte page is run
 * through iconv once, byte by byte, into a table kept for the life of the process, and later
 * conversions look characters up there; a double-byte page opens an iconv descriptor for each
 * call. IsMultiByteCodePage picks the route, and nextUtf8 and appendUtf8 handle the UTF-8 side.
 * The table cache is shared between calls, so a mutex guards its lookup and filling. Two plain
 * switches at the end map font character sets to code pages and back.
 */
#include "platform/CodePage.h"

#include <QChar>
#include <QString>

#include <array>
#include <bitset>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// One code page: the character of every byte and the byte of every character,
// built once through iconv.
struct CodePageTable {
    int codePage = 1252;
    // A byte without a character holds its own number here, so only `defined` tells it from a byte
    // that really maps to that control character.
    std::array<char32_t, 256> toUnicode{};
    std::bitset<256> defined;
    // Bytes without a character are entered too, under their own number, so that text holding them
    // can survive the way to UTF-8 and back.
    std::unordered_map<char32_t, unsigned char> fromUnicode;
    // The byte of each byte's small letter; the byte itself when it is no
    // capital or the page has no single byte for its small letter.
    std::array<unsigned char, 256> lower{};
};

std::string iconvName(int codePage)
{
    return "CP" + std::to_string(codePage);
}

// Fills the table and returns true, or returns false when iconv has no such page or a byte turns
// out to be only the start of a character. After false the table may be half filled; findTable
// throws it away.
bool buildTable(int codePage, CodePageTable& t)
{
    iconv_t cd = iconv_open("UTF-32LE", iconvName(codePage).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    t.codePage = codePage;
    for (int b = 0; b < 256; ++b) {
        // Puts the descriptor back in its initial state, so that nothing held from the previous
        // byte leaks into this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        char* inp = &in;
        size_t inLeft = 1;
        unsigned char out[16];
        char* outp = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        if (r == static_cast<size_t>(-1) && errno == EINVAL) {
            // A byte that starts a longer character: not a single-byte page.
            iconv_close(cd);
            return false;
        }
        if (r != static_cast<size_t>(-1))
            r = iconv(cd, nullptr, nullptr, &outp, &outLeft); // pages that hold a base character back
        const size_t produced = sizeof out - outLeft;
        char32_t ch = static_cast<char32_t>(b);
        // Exactly four bytes of output mean one UTF-32 character. They are joined low byte first:
        // AC 20 00 00 gives 0x20AC, the euro sign.
        if (r != static_cast<size_t>(-1) && inLeft == 0 && produced == 4) {
            ch = char32_t(out[0]) | (char32_t(out[1]) << 8) | (char32_t(out[2]) << 16) | (char32_t(out[3]) << 24);
            t.defined.set(static_cast<size_t>(b));
        }
        t.toUnicode[b] = ch;
        // emplace keeps the first entry, so when two bytes share a character the lower byte is the
        // one written back.
        t.fromUnicode.emplace(ch, static_cast<unsigned char>(b));
    }
    iconv_close(cd);
    // A second pass, because the small letter may sit at a higher byte than its capital: 0x41 (A)
    // needs the entry of 0x61 (a), which the first pass reaches later.
    for (int b = 0; b < 256; ++b) {
        t.lower[static_cast<size_t>(b)] = static_cast<unsigned char>(b);
        if (!t.defined.test(static_cast<size_t>(b)))
            continue;
        const char32_t ch = t.toUnicode[static_cast<size_t>(b)];
        const char32_t small = QChar::toLower(ch);
        if (small == ch)
            continue;
        if (auto it = t.fromUnicode.find(small); it != t.fromUnicode.end())
            t.lower[static_cast<size_t>(b)] = it->second;
    }
    return true;
}

// The table of a code page, built on first use; nullptr when iconv has no
// such single-byte page (that answer is kept too).
const CodePageTable* findTable(int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodePageTable>> tables;
    // Held while a table is built as well, so two threads asking for the same new page build it
    // once. Entries are never removed or changed afterwards, which lets callers use the returned
    // pointer without the lock.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = tables.find(codePage);
    if (it == tables.end()) {
        auto t = std::make_unique<CodePageTable>();
        // A null entry records the refusal, and later calls return it without asking iconv again.
        if (IsMultiByteCodePage(codePage) || !buildTable(codePage, *t))
            t.reset();
        it = tables.emplace(codePage, std::move(t)).first;
    }
    return it->second.get();
}

// As findTable, but raises EUnsupportedCodePage in place of a null result. Double-byte pages raise
// it too, since they have no table.
const CodePageTable& table(int codePage)
{
    const CodePageTable* t = findTable(codePage);
    if (!t)
        throw EUnsupportedCodePage(codePage);
    return *t;
}

// Whether iconv converts a double-byte page.
bool multiByteSupported(int codePage)
{
    if (!IsMultiByteCodePage(codePage))
        return false;
    iconv_t cd = iconv_open("UTF-8", iconvName(codePage).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

// Writes one to four bytes by the size of the character. U+20AC takes the three-byte branch: 0xE0
// | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Reads one UTF-8 character at i; an invalid sequence gives U+FFFD and moves one byte.
char32_t nextUtf8(const std::string& s, size_t& i)
{
    // The caller makes sure that i is inside the string. Every path moves i forward by at least
    // one, so loops over this function end.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int len = 0;
    char32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // Checked before the loop below, which reads up to len - 1 bytes past i.
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest character that needs each length, indexed by len. It refuses overlong forms: C0
    // 80 decodes to 0, below the 0x80 that two bytes must reach. Surrogates and values beyond
    // U+10FFFF are refused with it.
    static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

// Pages whose characters may need a base byte and a combining byte.
std::string composeThroughIconv(char32_t ch, int codePage)
{
    // For other pages the answer is empty, which the callers take as "the page cannot show it".
    if (codePage != 1255 && codePage != 1258)
        return {};
    iconv_t cd = iconv_open(iconvName(codePage).c_str(), "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // Laid out low byte first by hand to match UTF-32LE, whatever the byte order of the machine.
    unsigned char in[4] = {static_cast<unsigned char>(ch), static_cast<unsigned char>(ch >> 8),
                           static_cast<unsigned char>(ch >> 16), static_cast<unsigned char>(ch >> 24)};
    char* inp = reinterpret_cast<char*>(in);
    size_t inLeft = 4;
    char out[8];
    char* outp = out;
    size_t outLeft = sizeof out;
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // The converter may hold a character back in case another joins it; this call makes it write
    // out what it holds.
    if (r != static_cast<size_t>(-1))
        r = iconv(cd, nullptr, nullptr, &outp, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || inLeft != 0)
        return {};
    return std::string(out, sizeof out - outLeft);
}

} // namespace

// The literal is split after \xB3 because a hex escape swallows every hex digit that follows, and
// the "d" of "digos" is one.
EUnsupportedCodePage::EUnsupportedCodePage(int codePage)
    : ETomeError("P\xC3\xA1gina de c\xC3\xB3" "digos no disponible: " + std::to_string(codePage)), m_codePage(codePage)
{
}

bool CodePageSupported(int codePage)
{
    // Both tests are needed: findTable answers nullptr for every double-byte page, and
    // multiByteSupported answers false for every other page.
    return multiByteSupported(codePage) || findTable(codePage) != nullptr;
}

// Text as a double-byte page, character by character; a character the page
// cannot show becomes the replacement byte.
std::string utf8ToMultiByte(const std::string& text, int codePage, char replacement, int* replaced)
{
    iconv_t cd = iconv_open(iconvName(codePage).c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EUnsupportedCodePage(codePage);
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const char32_t ch = nextUtf8(text, i);
        char* inp = const_cast<char*>(text.data() + start);
        size_t inLeft = i - start;
        char buffer[16];
        char* outp = buffer;
        size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // An invalid sequence and a real U+FFFD are both replaced without asking iconv. As
        // nextUtf8 moves one byte over invalid input, a three-byte character cut after E4 B8
        // yields two replacement bytes and adds two to the count.
        const size_t r = ch == 0xFFFD ? static_cast<size_t>(-1) : iconv(cd, &inp, &inLeft, &outp, &outLeft);
        if (r == static_cast<size_t>(-1) || inLeft != 0) {
            out += replacement;
            if (replaced)
                ++*replaced;
        } else
            out.append(buffer, sizeof buffer - outLeft);
    }
    iconv_close(cd);
    return out;
}

std::string CodePageToUtf8(const std::string& bytes, int codePage)
{
    if (IsMultiByteCodePage(codePage))
        return MultiByteToUtf8(bytes, codePage);
    const CodePageTable& t = table(codePage);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    // The loop variable is unsigned so that bytes from 0x80 up index entries 128 to 255 and not
    // negative positions.
    for (unsigned char b : bytes)
        appendUtf8(out, t.toUnicode[b]);
    return out;
}

std::string Utf8ToCodePage(const std::string& text, int codePage, char replacement)
{
    return Utf8ToCodePage(text, codePage, replacement, nullptr);
}

std::string Utf8ToCodePage(const std::string& text, int codePage, char replacement, int* replaced)
{
    if (IsMultiByteCodePage(codePage))
        return utf8ToMultiByte(text, codePage, replacement, replaced);
    const CodePageTable& t = table(codePage);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char32_t ch = nextUtf8(text, i);
        auto it = t.fromUnicode.find(ch);
        // U+FFFD is kept out of the lookup because nextUtf8 also returns it for invalid input,
        // which has to count as replaced.
        if (it != t.fromUnicode.end() && ch != 0xFFFD) {
            out += static_cast<char>(it->second);
            continue;
        }
        // Tried only after the table fails. The result may be longer than one byte, so the output
        // can have more bytes than the text has characters.
        const std::string composed = composeThroughIconv(ch, t.codePage);
        out += composed.empty() ? std::string(1, replacement) : composed;
        if (composed.empty() && replaced)
            ++*replaced;
    }
    return out;
}

bool IsValidUtf8(const std::string& bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t start = i;
        // An invalid sequence reads as U+FFFD and moves one byte; the
        // character U+FFFD itself takes three.
        if (nextUtf8(bytes, i) == 0xFFFD && i - start == 1)
            return false;
    }
    return true;
}

std::string Utf8ToCodePageNearest(const std::string& text, int codePage)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t from = i;
        const char32_t ch = nextUtf8(text, i);
        // '\0' serves as the mark for "not shown", since a question mark could be real text. A
        // genuine NUL also converts to '\0', hence the test for ch == 0 below.
        const std::string one = Utf8ToCodePage(text.substr(from, i - from), codePage, '\0');
        if (one.find('\0') == std::string::npos || ch == 0) {
            out += one;
            continue;
        }
        // The letter without its marks: the first of its canonical decomposition.
        const QString parts = QChar::decomposition(static_cast<uint>(ch));
        // Stays empty unless the decomposition is canonical. In page 1251 "í" splits into "i" and
        // an acute accent and gives "i"; "½" has only a compatibility decomposition and gives "?".
        std::string base;
        if (!parts.isEmpty() && QChar::decompositionTag(static_cast<uint>(ch)) == QChar::Canonical)
            base = Utf8ToCodePage(QString(parts.front()).toStdString(), codePage, '\0');
        out += base.empty() || base.find('\0') != std::string::npos ? std::string("?") : base;
    }
    return out;
}

int UnicodeToCodePageByte(char32_t ch, int codePage)
{
    const CodePageTable& t = table(codePage);
    auto it = t.fromUnicode.find(ch);
    // The result is an int so that -1 stays distinct from byte 255.
    return it == t.fromUnicode.end() ? -1 : it->second;
}

std::string UnicodeToCodePageBytes(char32_t ch, int codePage)
{
    const CodePageTable& t = table(codePage);
    // Empty here means the page cannot show the character; no replacement byte is chosen for the
    // caller.
    if (ch == 0xFFFD)
        return {};
    auto it = t.fromUnicode.find(ch);
    if (it != t.fromUnicode.end())
        return std::string(1, static_cast<char>(it->second));
    return composeThroughIconv(ch, t.codePage);
}

char32_t CodePageByteToUnicode(unsigned char byte, int codePage)
{
    return table(codePage).toUnicode[byte];
}

std::string LowerInCodePage(const std::string& bytes, int codePage)
{
    std::string out = bytes;
    // Uses findTable and not table, so an unknown page falls back to the ASCII letters and raises
    // nothing.
    const CodePageTable* t = IsMultiByteCodePage(codePage) ? nullptr : findTable(codePage);
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        if (t)
            ch = static_cast<char>(t->lower[c]);
        else if (c >= 'A' && c <= 'Z')
            ch = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool CodePageByteDefined(unsigned char byte, int codePage)
{
    return table(codePage).defined.test(byte);
}

bool IsMultiByteCodePage(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

std::string MultiByteToUtf8(const std::string& bytes, int codePage)
{
    // A single-byte page gets the failure value without a call to iconv, so both refusals meet in
    // the one throw below.
    iconv_t cd = IsMultiByteCodePage(codePage) ? iconv_open("UTF-8", iconvName(codePage).c_str())
                                               : reinterpret_cast<iconv_t>(-1);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EUnsupportedCodePage(codePage);
    std::string out;
    if (bytes.empty()) {
        iconv_close(cd);
        return out;
    }
    out.reserve(bytes.size() * 2);
    char* inp = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outp = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        // Done before the result is examined, because iconv may have converted part of the input
        // before it stopped, and that part must come ahead of any U+FFFD.
        out.append(buffer, sizeof buffer - outLeft);
        if (r != static_cast<size_t>(-1))
            break;
        // The buffer was full. iconv has already advanced inp and inLeft, so the next round goes
        // on from there with an empty buffer.
        if (errno == E2BIG)
            continue;
        // A byte that starts no character, or a character cut off at the end.
        appendUtf8(out, 0xFFFD);
        // Skips only the offending byte and resets the converter, so reading resumes at the very
        // next byte. "A" followed by a lone lead byte gives "A" and one U+FFFD.
        ++inp;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* outp = buffer;
    size_t outLeft = sizeof buffer;
    // Writes out anything the converter still holds after the last character.
    iconv(cd, nullptr, nullptr, &outp, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    iconv_close(cd);
    return out;
}

} // namespace platform

namespace platform {

// Not an exact inverse of CharSetOfCodePage: set 1 gives 1252, which goes back to set 0.
int CodePageOfCharSet(uint8_t charSet)
{
    switch (charSet) {
    case 238: return 1250; // Eastern Europe
    case 204: return 1251; // Cyrillic
    case 161: return 1253; // Greek
    case 162: return 1254; // Turkish
    case 177: return 1255; // Hebrew
    case 178: return 1256; // Arabic
    case 186: return 1257; // Baltic
    case 163: return 1258; // Vietnamese
    case 222: return 874;  // Thai
    case 255: return 437;  // OEM
    default: return 1252;  // ANSI, default, symbol and the double-byte sets
    }
}

uint8_t CharSetOfCodePage(int codePage)
{
    switch (codePage) {
    case 1252: return 0;
    case 1250: return 238;
    case 1251: return 204;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    case 874: return 222;
    case 437: return 255;
    default: return 1;
    }
}

} // namespace platform
