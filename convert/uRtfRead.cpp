/*
 * Turns RTF bytes into lists of control words and into markup text in the book's code page, and
 * holds the formatting state and the run object that go with them. The readers share one TRtfInput
 * and work by moving its position, so what one leaves unread is where the next begins.
 * ReadControlWords and ReadText are counterparts: the first stops where text starts, the second
 * where an ordinary control word starts, and both must agree on which words are text. Neither
 * moves past a brace or "\*", so their caller has to step over these itself. The caller also has
 * to match braces with Push and Pop of TRtfStateList.
 */
#include "convert/uRtfRead.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHtext.h"
#include "convert/uNXHexp_charset.h"
#include "convert/uNXHtortf.h"
#include "convert/uRtfHeader.h"
#include "foundation/uConvert.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"

#include <cmath>
#include <cstring>

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

using convtext::IsHex;

// The zero test is needed because strchr also finds the zero that ends its string, so the end of
// the data would pass for a symbol.
bool IsControlSymbol(char c)
{
    return c != '\0' && std::strchr("'*-\\_{|}~", c) != nullptr;
}

// The words that stand for one character or blank.
struct TSpecialWord {
    const char* name;
    // ReadText appends this as it stands, without AppendTextByte, so an entry must not hold "&",
    // "<" or ">".
    const char* text;
};
constexpr TSpecialWord kSpecialWords[] = {
    {"bullet", "\x95"},   {"emdash", "\x97"},    {"endash", "\x96"}, {"emspace", " "},     {"enspace", " "},
    {"ldblquote", "\x93"}, {"lquote", "\x91"},   {"rdblquote", "\x94"}, {"rquote", "\x92"}, {"tab", "      "},
};

// Null means an ordinary control word. ReadControlWords, TextFollows and ReadText ask here, so a
// word added to the table changes sides in all three at once. The match is exact and minds the
// case.
const char* SpecialText(const std::string& name)
{
    for (const TSpecialWord& w : kSpecialWords)
        if (name == w.name)
            return w.text;
    return nullptr;
}

// The letters of a control word at the position (after its backslash).
std::string WordNameAt(const TRtfInput& in, size_t at)
{
    // The position may equal the size of the data, which gives an empty name, but substr throws
    // beyond that. Callers pass the place right after a backslash they have seen, which keeps to
    // this.
    size_t end = at;
    while (end < in.data.size() && IsLetter(in.data[end]))
        ++end;
    return in.data.substr(at, end - at);
}

// Whether a "\u" with a number stands at the position (on its backslash).
bool UnicodeCharAt(const TRtfInput& in)
{
    if (in.Peek() != '\\' || in.Peek(1) != 'u')
        return false;
    const char c = in.Peek(2);
    return IsDigit(c) || (c == '-' && IsDigit(in.Peek(3)));
}

// A decimal number of "-" and digits; kRtfNoParam when none stands there.
// Values beyond the int32 range are held at its ends.
int32_t ReadNumber(TRtfInput& in)
{
    // Nothing is consumed here, so the caller can tell "\b" (kRtfNoParam) from "\b0" (0).
    if (in.Peek() != '-' && !IsDigit(in.Peek()))
        return kRtfNoParam;
    bool negative = false;
    // Repeated signs cancel each other: "--5" gives 5. A sign without digits is consumed and gives
    // 0.
    while (in.Peek() == '-') {
        negative = !negative;
        ++in.pos;
    }
    int64_t value = 0;
    bool any = false;
    while (IsDigit(in.Peek())) {
        any = true;
        // Once the value has eleven digits it stops growing, while the digits are still consumed.
        // "12345678901234" stops at 12345678901, which fits in 64 bits and is then held at
        // 2147483647.
        if (value < 10000000000LL)
            value = value * 10 + (in.Peek() - '0');
        ++in.pos;
    }
    if (!any)
        return 0;
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    // The lower end is -2147483647, so a result can be negated without overflow.
    if (value < INT32_MIN + 1)
        value = INT32_MIN + 1;
    return static_cast<int32_t>(value);
}

void AppendTextByte(std::string& text, char c)
{
    switch (c) {
    case '&': text += "&#38;"; break;
    case '<': text += "&lt;"; break;
    case '>': text += "&gt;"; break;
    case '\0': break; // markup ends at a zero byte
    default: text += c; break;
    }
}

// One byte of the text, from the code page of its font into the book's: a
// character the book's page cannot show becomes "?" and is counted.
void AppendDocumentByte(std::string& text, char c, const TRtfTextRules& rules)
{
    // A plain char may be signed; without the cast the bytes from 0x80 up could be negative and
    // pass for ASCII below.
    const auto b = static_cast<unsigned char>(c);
    const int from = rules.sourceCodePage;
    // The byte is kept as it is when there is nothing to convert (ASCII, no source page, equal
    // pages) or no way to do it byte by byte (a page that is not supported, a multi-byte book
    // page).
    if (b < 0x80 || from == 0 || from == rules.codePage || !platform::CodePageSupported(from) ||
        !platform::CodePageSupported(rules.codePage) || platform::IsMultiByteCodePage(rules.codePage)) {
        AppendTextByte(text, c);
        return;
    }
    // The way leads through Unicode: the euro sign is 0x88 in page 1251 and 0x80 in page 1252, and
    // U+20AC joins the two. A byte its own page does not define gives an empty string and so
    // becomes "?" too.
    const std::string bytes = platform::CodePageByteDefined(b, from)
                                  ? platform::UnicodeToCodePageBytes(platform::CodePageByteToUnicode(b, from),
                                                                     rules.codePage)
                                  : std::string();
    if (bytes.empty()) {
        text += '?';
        if (rules.replaced)
            ++*rules.replaced;
        return;
    }
    for (const char out : bytes)
        AppendTextByte(text, out);
}

// Whether the fallback of a "\u" character at the position says only that
// there is no other: a "?" (or none at all).
bool FallbackIsQuestionMark(const TRtfInput& in, int32_t count)
{
    if (count <= 0)
        return true;
    // A fallback of several characters counts as real text, even if it consists of question marks.
    if (count != 1)
        return false;
    return in.Peek() == '?' || in.LooksAt("\\'3f") || in.LooksAt("\\'3F");
}

// Passes over the fallback of a "\u" character: that many characters, a
// "\'hh" or a control word counting as one; a brace ends it.
void SkipFallback(TRtfInput& in, int32_t count)
{
    for (int32_t k = 0; k < count && !in.AtEnd(); ++k) {
        const char c = in.Peek();
        if (c == '{' || c == '}')
            return;
        if (c == '\r' || c == '\n') {
            ++in.pos;
            // Takes back the loop's step, since a line break in RTF source is no character and
            // must not use up the count.
            --k;
            continue;
        }
        if (c != '\\') {
            ++in.pos;
            continue;
        }
        const char next = in.Peek(1);
        if (next == '\'') {
            // Data cut off in the middle of an escape must not carry the position past the end.
            in.pos += std::min<size_t>(4, in.Left());
        } else if (IsLetter(next)) {
            ++in.pos;
            while (IsLetter(in.Peek()))
                ++in.pos;
            // The number is read just to pass over it: the parameter and one blank after it belong
            // to the word, which counts as one character.
            ReadNumber(in);
            if (in.Peek() == ' ')
                ++in.pos;
        } else {
            in.pos += std::min<size_t>(2, in.Left());
        }
    }
}

// A "?" for a character the book's page cannot show, counted.
void Replaced(std::string& text, const TRtfTextRules& rules)
{
    text += '?';
    if (rules.replaced)
        ++*rules.replaced;
}

// Whether what stands at the position is text of its own, not a brace, a
// control word or a "\u" character.
bool TextFollows(const TRtfInput& in)
{
    // ReadText asks this to decide whether a waiting first half of a surrogate pair is lost.
    // Braces and ordinary control words answer false, so the second half may still come after
    // them.
    const char c = in.Peek();
    if (in.AtEnd() || c == '{' || c == '}')
        return false;
    if (c != '\\')
        return true;
    const char next = in.Peek(1);
    if (next == '\'' || next == '-' || next == '_' || next == '|' || next == '~' || next == '\\' || next == '{' ||
        next == '}')
        return true;
    if (!IsLetter(next) || UnicodeCharAt(in))
        return false;
    const std::string name = WordNameAt(in, in.pos + 1);
    return SpecialText(name) || name == "chftn";
}

// The characters of the Symbol font's bytes 0x20 to 0xFF (0: none).
constexpr char16_t kSymbolFontCharacters[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
    0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399,
    0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x0000, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5,
    0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000,
    // 0x80 to 0x9F stand for nothing
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
    0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283,
    0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211,
    0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0x0000, 0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0000,
};
// Guards the alignment of the table. Its size is fixed, so a dropped entry would merely leave a
// zero at the end and shift the characters after the gap; the bullet at index 151 would then be
// wrong.
static_assert(kSymbolFontCharacters[0xB7 - 0x20] == 0x2022, "the Symbol font's bullet");

// The bullets that lists draw in Wingdings.
struct TWingdingsBullet {
    // The low byte of the private code point: 0xF0A7 is looked up as 0xA7.
    uint8_t byte;
    char16_t character;
};
constexpr TWingdingsBullet kWingdingsBullets[] = {
    {0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x76, 0x2756}, {0xA7, 0x25AA}, {0xD8, 0x27A2}, {0xFC, 0x2714},
};

} // namespace

bool TRtfInput::LooksAt(const char* text) const
{
    // The length is tested first because compare throws when the position lies beyond the data.
    const size_t n = std::strlen(text);
    return pos + n <= data.size() && data.compare(pos, n, text) == 0;
}

// --- symbol fonts ------------------------------------------------------------------

TRtfSymbolFont RtfSymbolFontOf(const std::string& fontName)
{
    const std::string name = BookText::Lower(fontName);
    // The exact name has to be tested before the loop, whose prefix "wingdings" would match it as
    // well. "Wingdings 2" is left to the loop and becomes Dingbats, as its bytes are other
    // pictures.
    if (name == "wingdings")
        return TRtfSymbolFont::Wingdings;
    for (const char* dingbats : {"wingdings", "webdings", "zapf dingbats", "zapfdingbats", "marlett", "mt extra"})
        if (name.compare(0, std::strlen(dingbats), dingbats) == 0)
            return TRtfSymbolFont::Dingbats;
    return TRtfSymbolFont::Symbol;
}

char32_t RtfSymbolCharacter(char32_t code, TRtfSymbolFont font)
{
    // The lower bound also protects the table index: a byte below 0x20 would make it negative.
    if (code < 0xF020 || code > 0xF0FF)
        return code;
    // In the Symbol font 0xF0B7 gives byte 0xB7, index 0x97 and so U+2022.
    const auto byte = static_cast<uint8_t>(code - 0xF000);
    char32_t ch = 0;
    if (font == TRtfSymbolFont::Symbol) {
        ch = kSymbolFontCharacters[byte - 0x20];
    } else if (font == TRtfSymbolFont::Wingdings) {
        for (const TWingdingsBullet& b : kWingdingsBullets)
            if (b.byte == byte)
                ch = b.character;
    }
    // A zero from the table, a byte not among the bullets and the Dingbats case end alike: the
    // caller gets its code point back and has to cope with a private one.
    return ch != 0 ? ch : code;
}

// --- state ------------------------------------------------------------------------

void TRtfState::Reset()
{
    // Has to come first: it clears the whole record, and the lines after it set the fields whose
    // default is not zero. The constructor runs this too, so a fresh state from Pop or Clear
    // starts the same way.
    Image.Fill(0);
    Image.Set(RecStyle::FontName, "Arial");
    Image.Set(RecStyle::FontSize, 10);
    Image.Set(RecStyle::TextColor, 0);
    Image.Set(RecStyle::FontStyle, 0);
    Image.Set(RecStyle::LinkSize, -1);
    Image.Set(RecStyle::LinkColor, 0xFF0000);
    Image.Set(RecStyle::LinkStyle, 4);
    Image.Set(RecStyle::LeftMargin, 10);
    Image.Set(RecStyle::RightMargin, 10);
    Image.Set(RecStyle::LineHeight, -32000);
    Image.Set(RecStyle::Unit, 1);
    RtfStyle = 0;
    BookStyle = -1;
    Hotspot = false;
    Hidden = false;
    UnicodeSkip = 1;
    Font = -1;
    AssocFont = -1;
    RightToLeft = false;
    LeftToRightFontName.clear();
}

TRtfStateList::TRtfStateList() : m_current(std::make_unique<TRtfState>()) {}

TRtfStateList::~TRtfStateList() = default;

void TRtfStateList::Push()
{
    // The copy is made before the move, which leaves m_current null. The old object itself goes
    // onto the stack, so a reference taken from Current() earlier now refers to the saved state
    // and not to the current one.
    auto copy = std::make_unique<TRtfState>(*m_current);
    m_saved.push_back(std::move(m_current));
    m_current = std::move(copy);
}

bool TRtfStateList::Pop()
{
    // A "}" too many still leaves a usable state, so Current() has an object to refer to.
    if (m_saved.empty()) {
        m_current = std::make_unique<TRtfState>();
        return false;
    }
    // This destroys the state of the group that closes; references to it must not be used
    // afterwards.
    m_current = std::move(m_saved.back());
    m_saved.pop_back();
    return true;
}

void TRtfStateList::Clear()
{
    m_saved.clear();
    m_current = std::make_unique<TRtfState>();
}

// --- run ----------------------------------------------------------------------------

TRtfImp::TRtfImp(TNXHtortf& converter) : m_converter(converter), m_header(std::make_unique<TRtfHeader>(*this))
{
    // Goes on with the contents page an earlier run left in the converter, so that several imports
    // can share one. The header reader is built before this, while ContentsPage is still null.
    if (converter.KeepContentsPage && converter.KeptContentsPage) {
        ContentsPage = converter.KeptContentsPage;
        ContentsMarkup = converter.KeptContentsMarkup;
    }
}

TRtfImp::~TRtfImp()
{
    // The markup is collected during the run and written once, here, with the zero byte that ends
    // it. With no markup the page's data is left alone.
    if (ContentsPage && !ContentsMarkup.empty())
        ContentsPage->SetMemoryData(std::make_unique<TMemoryStream>(ContentsMarkup + std::string(1, '\0')));
    // The markup is kept without the closing zero, so the next run can append to it. The converter
    // has to outlive this object.
    if (m_converter.KeepContentsPage && ContentsPage) {
        m_converter.KeptContentsPage = ContentsPage;
        m_converter.KeptContentsMarkup = ContentsMarkup;
    }
}

void TRtfImp::ReportStep()
{
    if (m_converter.OnExpProgress)
        m_converter.OnExpProgress(&m_converter, 0, 0, 10);
}

// --- readers ---------------------------------------------------------------------------

void SkipLineBreaks(TRtfInput& in)
{
    while (in.Peek() == '\r' || in.Peek() == '\n')
        ++in.pos;
}

void SkipSeparator(TRtfInput& in)
{
    SkipLineBreaks(in);
    if (in.Peek() == ' ')
        ++in.pos;
    SkipLineBreaks(in);
}

void ReadControlWords(TRtfInput& in, TRtfWords& words)
{
    for (;;) {
        SkipLineBreaks(in);
        // The caller's next reader starts here. "\li720\b0 Text" gives li with 720 and b with 0,
        // and stops at the "T" because the blank ended the word.
        if (in.Peek() != '\\' || in.AtEnd())
            return;
        const char next = in.Peek(1);
        if (IsControlSymbol(next) || next == '\0')
            return;
        if (UnicodeCharAt(in))
            return;
        const std::string name = WordNameAt(in, in.pos + 1);
        if (SpecialText(name) || name == "chatn" || name == "chftn")
            return;
        // The position must be behind the name before ReadNumber looks for the parameter on the
        // next line.
        in.pos += 1 + name.size();
        TRtfWord word{name, ReadNumber(in)};
        if (name.empty()) {
            // A backslash before a line break is a paragraph end; before
            // anything else it stands for nothing.
            if (next == '\r' || next == '\n')
                word.name = "par";
            else
                continue;
        }
        words.push_back(word);
        // The blank that ends a word belongs to it only right after it: a
        // blank after a line break is text.
        if (in.Peek() == ' ')
            ++in.pos;
        SkipLineBreaks(in);
        // The list keeps no positions, so the words after a break must go into another call to be
        // told from those before it.
        if (word.name == "sect" || word.name == "page")
            return;
    }
}

int32_t LookupParam(const std::string& name, const TRtfWords& words)
{
    // The first match wins when a word stands in the list twice.
    for (const TRtfWord& w : words)
        if (w.name == name)
            return w.param;
    return kRtfNoWord;
}

bool HasWord(const std::string& name, const TRtfWords& words)
{
    // A word without a parameter is present too: it yields kRtfNoParam, which differs from
    // kRtfNoWord.
    return LookupParam(name, words) != kRtfNoWord;
}

void ReadText(TRtfInput& in, int32_t& footnoteCounter, std::string& text, const TRtfTextRules& rules)
{
    char32_t ownHigh = 0;
    // With a slot from the rules a first half outlives this call; otherwise it can be joined just
    // within the same text.
    char32_t& high = rules.highSurrogate ? *rules.highSurrogate : ownHigh;
    while (!in.AtEnd()) {
        const char c = in.Peek();
        if (c == '\r' || c == '\n') {
            ++in.pos;
            continue;
        }
        // Tested before anything is appended, so that the "?" stands where the lost character was.
        // Line breaks are passed above and do not part a pair.
        if (high != 0 && TextFollows(in)) {
            // A first half whose second never came stands for no character.
            high = 0;
            Replaced(text, rules);
        }
        if (c == '{' || c == '}')
            return;
        if (c != '\\') {
            AppendDocumentByte(text, c, rules);
            ++in.pos;
            continue;
        }
        const char next = in.Peek(1);
        if (next == '\'') {
            if (!IsHex(in.Peek(2)) || !IsHex(in.Peek(3))) {
                in.pos += std::min<size_t>(2, in.Left()); // a broken escape stands for nothing
                continue;
            }
            const char pair[2] = {in.Peek(2), in.Peek(3)};
            AppendDocumentByte(text, static_cast<char>(HexPairValue(pair)), rules);
            in.pos += 4;
            continue;
        }
        if (next == '-' || next == '_' || next == '|' || next == '~') {
            // An optional hyphen shows only where a line breaks: it adds
            // nothing. A non-breaking hyphen is a hyphen, a non-breaking
            // space the code page's own when it has one.
            if (next == '_') {
                text += '-';
            } else if (next == '~') {
                int byte = -1;
                if (platform::CodePageSupported(rules.codePage))
                    byte = platform::UnicodeToCodePageByte(0xA0, rules.codePage);
                text += byte > 0 ? static_cast<char>(byte) : ' ';
            } else if (next == '|') {
                text += ' ';
            }
            in.pos += 2;
            continue;
        }
        if (next == '\\' || next == '{' || next == '}') {
            // None of the three is a markup character, so no entity is needed.
            text += next;
            in.pos += 2;
            continue;
        }
        if (UnicodeCharAt(in)) {
            in.pos += 2;
            int32_t code = ReadNumber(in);
            if (code < 0)
                code += 65536;
            if (in.Peek() == ' ')
                ++in.pos;
            // Zero stands for a number out of range; no character is then written and the fallback
            // is read as text.
            char32_t ch = code > 0 && code <= 0xFFFF ? static_cast<char32_t>(code) : 0;
            if (ch >= 0xD800 && ch <= 0xDBFF) {
                if (high != 0)
                    Replaced(text, rules);
                // The half waits for its partner and its fallback is passed over now, since it
                // would otherwise be read as text between the two.
                high = ch;
                SkipFallback(in, rules.unicodeSkip);
                continue;
            }
            if (high != 0) {
                if (ch >= 0xDC00 && ch <= 0xDFFF)
                    ch = 0x10000 + ((high - 0xD800) << 10) + (ch - 0xDC00);
                else
                    Replaced(text, rules);
                high = 0;
            }
            // Must come before the conversion, as a code page has its byte for the real character
            // and not for the font's private code point.
            ch = RtfSymbolCharacter(ch, rules.symbolFont);
            std::string bytes;
            if (ch > 0 && platform::CodePageSupported(rules.codePage) && !platform::IsMultiByteCodePage(rules.codePage))
                bytes = platform::UnicodeToCodePageBytes(ch, rules.codePage);
            // Decides who speaks for the character: the book's page if it has bytes for it, a
            // counted "?" if the fallback offers nothing better, or else the fallback, left in
            // place for the next turns of the loop.
            if (!bytes.empty() && bytes[0] != '\0') {
                for (const char out : bytes)
                    AppendTextByte(text, out);
                SkipFallback(in, rules.unicodeSkip);
            } else if (code > 0 && FallbackIsQuestionMark(in, rules.unicodeSkip)) {
                // The character the book's page cannot show.
                Replaced(text, rules);
                SkipFallback(in, rules.unicodeSkip);
            }
            // Otherwise the fallback that follows is the text.
            continue;
        }
        if (!IsLetter(next))
            return; // "\*" and other symbols end the text
        const std::string name = WordNameAt(in, in.pos + 1);
        if (const char* special = SpecialText(name)) {
            in.pos += 1 + name.size();
            if (in.Peek() == ' ')
                ++in.pos;
            text += special;
            continue;
        }
        // "\chatn" adds no text but has to be consumed here: ReadControlWords stops before it as
        // well, and a caller alternating the two would not get on.
        if (name == "chftn" || name == "chatn") {
            in.pos += 1 + name.size();
            if (in.Peek() == ' ')
                ++in.pos;
            if (name == "chftn") {
                // With the counter at 4, a mark in the running text raises it and shows 5; a mark
                // read with footnoteMark set then shows 5 again.
                if (!rules.footnoteMark)
                    ++footnoteCounter;
                text += std::to_string(footnoteCounter);
            }
            continue;
        }
        // An ordinary control word: the position stays on its backslash, where ReadControlWords
        // expects it.
        return;
    }
}

void SkipGroup(TRtfInput& in, int depth)
{
    while (!in.AtEnd()) {
        const char c = in.Peek();
        if (c == '\\') {
            const char next = in.Peek(1);
            // Escaped braces are text and must not change the depth.
            if (next == '\\' || next == '{' || next == '}') {
                in.pos += 2;
                continue;
            }
            // Binary data may contain brace bytes, so it is jumped over by its length and not
            // scanned.
            if (in.LooksAt("\\bin") && IsDigit(in.Peek(4))) {
                in.pos += 4;
                int64_t n = 0;
                while (IsDigit(in.Peek())) {
                    // Stops the growth once the length reaches the size of the data; more digits
                    // could overflow and would change nothing, as the jump is limited to what is
                    // left.
                    if (n < static_cast<int64_t>(in.data.size()))
                        n = n * 10 + (in.Peek() - '0');
                    ++in.pos;
                }
                if (in.Peek() == ' ')
                    ++in.pos;
                in.pos += static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(in.Left())));
                continue;
            }
            // Passing the backslash is enough: the letters of the word are then skipped as plain
            // characters.
            ++in.pos;
            continue;
        }
        ++in.pos;
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
        // From depth 0, "{a{b}c}" counts 1, 2, 1, 0 and ends behind the last brace. A plain
        // character in place of the first "{" would leave the depth at 0 and end the skipping
        // right after it.
        if (depth <= 0)
            return;
    }
}

void SplitBySet(const std::string& text, std::vector<std::string>& list, const std::string& delimiters, bool lowerCase)
{
    list.clear();
    size_t at = 0;
    while (at < text.size()) {
        // The cast keeps bytes from 0x80 up from being negative and stripped as blanks. Blanks are
        // removed in front but not at the end: " a b ;;c" split at ";" gives "a b " and "c".
        while (at < text.size() && static_cast<uint8_t>(text[at]) < '!')
            ++at;
        const size_t start = at;
        while (at < text.size() && delimiters.find(text[at]) == std::string::npos)
            ++at;
        std::string token = text.substr(start, at - start);
        if (at < text.size())
            ++at; // the delimiter
        if (lowerCase)
            token = BookText::Lower(token);
        if (!token.empty())
            list.push_back(token);
    }
}

int32_t TwipsToPixels(int32_t twips)
{
    // A twip is a twentieth of a point: 1440 twips are 72 points, one inch. The rounding takes
    // halves away from zero, so negative indents mirror positive ones.
    const float pixels = ConvertUnits(umPoints, umPixel, static_cast<float>(twips) * 0.05f);
    return static_cast<int32_t>(std::lround(static_cast<double>(pixels)));
}

int32_t DefaultRtfMargin()
{
    // Worked out at the first call and kept for the life of the program. The added 0.5 pushes the
    // rounding upwards: at 96 pixels to the inch 3 mm are 11.34 pixels, and 11.84 rounds to 12.
    static const int32_t margin =
        static_cast<int32_t>(std::lround(static_cast<double>(ConvertUnits(umMillimeters, umPixel, 3.0f)) + 0.5));
    return margin;
}
