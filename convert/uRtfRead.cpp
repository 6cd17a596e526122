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

bool IsControlSymbol(char c)
{
    return c != '\0' && std::strchr("'*-\\_{|}~", c) != nullptr;
}

// The words that stand for one character or blank.
struct TSpecialWord {
    const char* name;
    const char* text;
};
constexpr TSpecialWord kSpecialWords[] = {
    {"bullet", "\x95"},   {"emdash", "\x97"},    {"endash", "\x96"}, {"emspace", " "},     {"enspace", " "},
    {"ldblquote", "\x93"}, {"lquote", "\x91"},   {"rdblquote", "\x94"}, {"rquote", "\x92"}, {"tab", "      "},
};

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
    if (in.Peek() != '-' && !IsDigit(in.Peek()))
        return kRtfNoParam;
    bool negative = false;
    while (in.Peek() == '-') {
        negative = !negative;
        ++in.pos;
    }
    int64_t value = 0;
    bool any = false;
    while (IsDigit(in.Peek())) {
        any = true;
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
    const auto b = static_cast<unsigned char>(c);
    const int from = rules.sourceCodePage;
    if (b < 0x80 || from == 0 || from == rules.codePage || !platform::CodePageSupported(from) ||
        !platform::CodePageSupported(rules.codePage) || platform::IsMultiByteCodePage(rules.codePage)) {
        AppendTextByte(text, c);
        return;
    }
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
            --k;
            continue;
        }
        if (c != '\\') {
            ++in.pos;
            continue;
        }
        const char next = in.Peek(1);
        if (next == '\'') {
            in.pos += std::min<size_t>(4, in.Left());
        } else if (IsLetter(next)) {
            ++in.pos;
            while (IsLetter(in.Peek()))
                ++in.pos;
            ReadNumber(in);
            if (in.Peek() == ' ')
                ++in.pos;
        } else {
            in.pos += std::min<size_t>(2, in.Left());
        }
    }
}

} // namespace

bool TRtfInput::LooksAt(const char* text) const
{
    const size_t n = std::strlen(text);
    return pos + n <= data.size() && data.compare(pos, n, text) == 0;
}

// --- state ------------------------------------------------------------------------

void TRtfState::Reset()
{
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
}

TRtfStateList::TRtfStateList() : m_current(std::make_unique<TRtfState>()) {}

TRtfStateList::~TRtfStateList() = default;

void TRtfStateList::Push()
{
    auto copy = std::make_unique<TRtfState>(*m_current);
    m_saved.push_back(std::move(m_current));
    m_current = std::move(copy);
}

bool TRtfStateList::Pop()
{
    if (m_saved.empty()) {
        m_current = std::make_unique<TRtfState>();
        return false;
    }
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
    if (converter.KeepContentsPage && converter.KeptContentsPage) {
        ContentsPage = converter.KeptContentsPage;
        ContentsMarkup = converter.KeptContentsMarkup;
    }
}

TRtfImp::~TRtfImp()
{
    if (ContentsPage && !ContentsMarkup.empty())
        ContentsPage->SetMemoryData(std::make_unique<TMemoryStream>(ContentsMarkup + std::string(1, '\0')));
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
        if (word.name == "sect" || word.name == "page")
            return;
    }
}

int32_t LookupParam(const std::string& name, const TRtfWords& words)
{
    for (const TRtfWord& w : words)
        if (w.name == name)
            return w.param;
    return kRtfNoWord;
}

bool HasWord(const std::string& name, const TRtfWords& words)
{
    return LookupParam(name, words) != kRtfNoWord;
}

void ReadText(TRtfInput& in, int32_t& footnoteCounter, std::string& text, const TRtfTextRules& rules)
{
    while (!in.AtEnd()) {
        const char c = in.Peek();
        if (c == '\r' || c == '\n') {
            ++in.pos;
            continue;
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
            std::string bytes;
            if (code > 0 && code <= 0xFFFF && platform::CodePageSupported(rules.codePage) &&
                !platform::IsMultiByteCodePage(rules.codePage))
                bytes = platform::UnicodeToCodePageBytes(static_cast<char32_t>(code), rules.codePage);
            if (!bytes.empty() && bytes[0] != '\0') {
                for (const char out : bytes)
                    AppendTextByte(text, out);
                SkipFallback(in, rules.unicodeSkip);
            } else if (code > 0 && FallbackIsQuestionMark(in, rules.unicodeSkip)) {
                // The character the book's page cannot show.
                text += '?';
                if (rules.replaced)
                    ++*rules.replaced;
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
        if (name == "chftn" || name == "chatn") {
            in.pos += 1 + name.size();
            if (in.Peek() == ' ')
                ++in.pos;
            if (name == "chftn") {
                if (!rules.footnoteMark)
                    ++footnoteCounter;
                text += std::to_string(footnoteCounter);
            }
            continue;
        }
        return;
    }
}

void SkipGroup(TRtfInput& in, int depth)
{
    while (!in.AtEnd()) {
        const char c = in.Peek();
        if (c == '\\') {
            const char next = in.Peek(1);
            if (next == '\\' || next == '{' || next == '}') {
                in.pos += 2;
                continue;
            }
            if (in.LooksAt("\\bin") && IsDigit(in.Peek(4))) {
                in.pos += 4;
                int64_t n = 0;
                while (IsDigit(in.Peek())) {
                    if (n < static_cast<int64_t>(in.data.size()))
                        n = n * 10 + (in.Peek() - '0');
                    ++in.pos;
                }
                if (in.Peek() == ' ')
                    ++in.pos;
                in.pos += static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(in.Left())));
                continue;
            }
            ++in.pos;
            continue;
        }
        ++in.pos;
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
        if (depth <= 0)
            return;
    }
}

void SplitBySet(const std::string& text, std::vector<std::string>& list, const std::string& delimiters, bool lowerCase)
{
    list.clear();
    size_t at = 0;
    while (at < text.size()) {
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
    const float pixels = ConvertUnits(umPoints, umPixel, static_cast<float>(twips) * 0.05f);
    return static_cast<int32_t>(std::lround(static_cast<double>(pixels)));
}

int32_t DefaultRtfMargin()
{
    static const int32_t margin =
        static_cast<int32_t>(std::lround(static_cast<double>(ConvertUnits(umMillimeters, umPixel, 3.0f)) + 0.5));
    return margin;
}
