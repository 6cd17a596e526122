/*
 * Counts the characters beyond ASCII in RTF and HTML documents, picks the single-byte code page
 * that holds the most of them, and moves a book without text to that page. The two scans each
 * yield a TDocumentLetters; Merge joins those of several documents, CodePageForLetters weighs the
 * candidate pages against the counts, and TakeDocumentCodePage rewrites the book's head texts and
 * sets its character sets. That last call has to come before the import writes text, because it
 * leaves a book with text alone. The counting functions at the end tell how many characters a page
 * cannot show.
 */
#include "convert/uImportCodePage.h"

#include "book/uLettersNotHeld.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "convert/uHtmlImport.h"
#include "foundation/uHtmlEntity.h"
#include "platform/CodePage.h"

#include <QString>

#include <algorithm>
#include <map>

namespace {

bool IsBookCodePage(int codePage)
{
    const std::vector<int>& pages = BookCodePages();
    return std::find(pages.begin(), pages.end(), codePage) != pages.end();
}

bool SingleBytePage(int codePage)
{
    return codePage > 0 && !platform::IsMultiByteCodePage(codePage) && platform::CodePageSupported(codePage);
}

// Whether the code page shows the character, remembered per character.
class THeldCharacters {
public:
    explicit THeldCharacters(int codePage) : m_codePage(codePage) {}
    bool Holds(char32_t ch)
    {
        if (ch < 0x80)
            return true;
        auto it = m_known.find(ch);
        if (it == m_known.end())
            it = m_known.emplace(ch, !platform::UnicodeToCodePageBytes(ch, m_codePage).empty()).first;
        return it->second;
    }

private:
    int m_codePage;
    std::unordered_map<char32_t, bool> m_known;
};

// Calls `take` for every character of UTF-8 text outside "<" ... ">".
template <typename Take>
void ForEachTextCharacter(const std::string& utf8, Take take)
{
    bool inTag = false;
    for (const char32_t c : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4()) {
        if (inTag) {
            inTag = c != U'>';
        } else if (c == U'<') {
            inTag = true;
        } else {
            take(c);
        }
    }
}

// --- the letters of an RTF document -----------------------------------------------------

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Groups whose text is no text of the document.
bool IsPassedGroupWord(const std::string& word)
{
    static const char* const names[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
                                        "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator",
                                        "xmlnstbl", "latentstyles", "themedata", "colorschememapping",
                                        "datastore", "fldinst", "bkmkstart", "bkmkend", "pgdsctbl", "userprops",
                                        "filetbl", "listtext", "pntext"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return word == n; });
}

// One pass over the RTF data: the fonts' character sets from the font
// table, and the characters of the text in the page of their font.
class TRtfLetterScan {
public:
    // Keeps only a reference, so the data must outlive the scan; nothing is reset, so an object
    // serves one Scan.
    explicit TRtfLetterScan(const std::string& rtf) : m_data(rtf) {}

    TDocumentLetters Scan()
    {
        while (m_at < m_data.size()) {
            const char c = m_data[m_at];
            if (c == '{') {
                // The whole state is copied, so a font, direction or skip set inside the group
                // ends at its "}", and a group inside a passed one is passed too.
                m_groups.push_back(m_state);
                ++m_at;
            } else if (c == '}') {
                if (!m_groups.empty()) {
                    m_state = m_groups.back();
                    m_groups.pop_back();
                }
                ++m_at;
            } else if (c == '\\') {
                ControlWord();
            } else {
                if (c != '\r' && c != '\n')
                    Byte(static_cast<unsigned char>(c));
                ++m_at;
            }
        }
        m_letters.declared = m_declared;
        if (m_letters.declared == 0) {
            // Without a declared page the default font may name one. 1252 counts as no
            // declaration, because it is also what FontPage gives when neither the font nor the
            // document says anything.
            const int page = FontPage(m_defaultFont);
            m_letters.declared = page != 1252 && IsBookCodePage(page) ? page : 0;
        }
        return m_letters;
    }

private:
    struct TState {
        int32_t font = -1; // -1: the default font
        int32_t assoc = -1; // "\af": the font of a right-to-left run
        bool rightToLeft = false;
        int32_t skip = 1;  // "\uc": fallback characters after a "\u" character
        int32_t TextFont() const { return rightToLeft && assoc >= 0 ? assoc : font; }
        bool passed = false;
        bool fontTable = false;
    };

    int DocumentPage() const { return m_declared != 0 ? m_declared : m_rtfPage; }

    // Looks the font up in the tables as filled so far, so the font table has to come before the
    // text that uses it. A font without an entry gets the document's page.
    int FontPage(int32_t font) const
    {
        const int32_t number = font < 0 ? m_defaultFont : font;
        const auto set = m_fontSets.find(number);
        const auto cpg = m_fontPages.find(number);
        return RtfFontCodePage(set == m_fontSets.end() ? kRtfNoCharSet : set->second,
                               cpg == m_fontPages.end() ? 0 : cpg->second, DocumentPage());
    }

    void Byte(unsigned char b)
    {
        if (m_fallback > 0) {
            --m_fallback;
            return;
        }
        if (m_state.passed || b < 0x80)
            return;
        const int page = FontPage(m_state.TextFont());
        if (page == 0 || !platform::CodePageByteDefined(b, page))
            return;
        m_letters.Add(platform::CodePageByteToUnicode(b, page));
    }

    void ControlWord()
    {
        const char next = m_at + 1 < m_data.size() ? m_data[m_at + 1] : '\0';
        if (next == '\'') {
            const int high = m_at + 2 < m_data.size() ? HexValue(m_data[m_at + 2]) : -1;
            const int low = m_at + 3 < m_data.size() ? HexValue(m_data[m_at + 3]) : -1;
            // Two characters are passed for the mark itself and two more only for valid digits:
            // "\'e9" gives 14 * 16 + 9 = 233. After bad digits the scan goes on right behind the
            // quote.
            m_at += 2;
            if (high >= 0 && low >= 0) {
                m_at += 2;
                Byte(static_cast<unsigned char>(high * 16 + low));
            }
            return;
        }
        if (!IsLetter(next)) {
            // "\*" opens a destination that a reader may skip, so its group is passed. An escaped
            // backslash or brace is one character and can stand as a fallback; otherwise it is
            // ASCII and not counted.
            if (next == '*')
                m_state.passed = true;
            else if (m_fallback > 0 && (next == '\\' || next == '{' || next == '}'))
                --m_fallback;
            m_at += 2;
            return;
        }
        size_t at = m_at + 1;
        while (at < m_data.size() && IsLetter(m_data[at]))
            ++at;
        const std::string word = m_data.substr(m_at + 1, at - m_at - 1);
        bool has = false;
        bool negative = false;
        int64_t value = 0;
        if (at < m_data.size() && m_data[at] == '-' && at + 1 < m_data.size() && IsDigit(m_data[at + 1])) {
            negative = true;
            ++at;
        }
        while (at < m_data.size() && IsDigit(m_data[at])) {
            has = true;
            // Growth stops once the value has nine digits, so it is at most 999999999 and fits
            // int32_t; further digits are still read past.
            if (value < 100000000)
                value = value * 10 + (m_data[at] - '0');
            ++at;
        }
        if (at < m_data.size() && m_data[at] == ' ')
            ++at;
        m_at = at;
        const int32_t param = static_cast<int32_t>(negative ? -value : value);
        Word(word, has, param);
    }

    void Word(const std::string& word, bool has, int32_t param)
    {
        // The raw data after "\bin" can hold braces and backslashes, which would upset the groups
        // if they were scanned. The jump stops at the end of the data, and a negative length
        // counts as 0.
        if (word == "bin" && has) {
            m_at = std::min(m_data.size(), m_at + static_cast<size_t>(std::max(0, param)));
            return;
        }
        if (m_fallback > 0 && word != "u") {
            --m_fallback;
            return;
        }
        if (word == "u" && has) {
            // RTF writes the number as a signed 16-bit value: -3913 becomes 65536 - 3913 = 61623.
            const char32_t ch = static_cast<char32_t>(param < 0 ? param + 65536 : param);
            if (!m_state.passed && ch >= 0x80)
                m_letters.Add(ch);
            m_fallback = m_state.skip;
        } else if (word == "uc" && has && param >= 0) {
            m_state.skip = param;
        } else if (word == "fonttbl") {
            // The group is passed as well, so that letters in font names do not count as text; the
            // font words below still work in a passed group.
            m_state.fontTable = true;
            m_state.passed = true;
        } else if (word == "f" && has) {
            // In the font table the number names the entry that the next "\fcharset" and "\cpg"
            // describe; in the text it switches the font.
            if (m_state.fontTable)
                m_entry = param;
            else
                m_state.font = param;
        } else if (word == "fcharset" && has && m_state.fontTable) {
            m_fontSets[m_entry] = param;
        } else if (word == "cpg" && has && m_state.fontTable) {
            m_fontPages[m_entry] = param;
        } else if (word == "deff" && has) {
            m_defaultFont = param;
        } else if (word == "af" && has && !m_state.fontTable) {
            m_state.assoc = param;
        } else if (word == "rtlch" || word == "ltrch") {
            m_state.rightToLeft = word == "rtlch";
        } else if (word == "plain") {
            m_state.font = -1;
            m_state.assoc = -1;
            m_state.rightToLeft = false;
        } else if (word == "ansicpg" || word == "pc" || word == "pca" || word == "mac") {
            m_declared = RtfDeclaredCodePage(word, has ? param : 0);
        } else if (IsPassedGroupWord(word)) {
            m_state.passed = true;
        }
    }

    const std::string& m_data;
    size_t m_at = 0;
    TState m_state;
    std::vector<TState> m_groups;
    int32_t m_fallback = 0;
    int32_t m_entry = 0;
    int32_t m_defaultFont = 0;
    int m_declared = 0;
    int m_rtfPage = 1252;
    std::map<int32_t, int> m_fontSets;
    std::map<int32_t, int> m_fontPages;
    TDocumentLetters m_letters;
};

// A text of the book's head, in another code page; the place holds at most
// `size` bytes.
std::string InCodePage(const std::string& text, int from, int to, size_t size)
{
    // The text goes through UTF-8 because the same letter can have different bytes in the two
    // pages. The cut counts bytes; with a single-byte target it cannot split a character.
    std::string out = platform::Utf8ToCodePage(platform::CodePageToUtf8(text, from), to);
    return out.substr(0, size);
}

} // namespace

void TDocumentLetters::Add(char32_t ch)
{
    ++counts[ch];
}

void TDocumentLetters::Merge(const TDocumentLetters& other)
{
    for (const auto& [ch, n] : other.counts)
        counts[ch] += n;
    if (declared == 0)
        declared = other.declared;
}

const std::vector<int>& BookCodePages()
{
    static const std::vector<int> pages{1252, 1253, 1254, 1258, 1255, 1256, 1257, 1251, 874, 1250};
    return pages;
}

int CodePageForLetters(const TDocumentLetters& letters, int current)
{
    std::vector<int> order;
    auto consider = [&](int page) {
        if (SingleBytePage(page) && std::find(order.begin(), order.end(), page) == order.end())
            order.push_back(page);
    };
    if (IsBookCodePage(letters.declared))
        consider(letters.declared);
    consider(current);
    for (const int page : BookCodePages())
        consider(page);
    int best = current;
    // Lower than any score, so the first candidate wins even when there are no letters at all. A
    // `current` that is no candidate is returned only if no page qualifies.
    int64_t bestHeld = -1;
    for (const int page : order) {
        THeldCharacters held(page);
        int64_t n = 0;
        for (const auto& [ch, count] : letters.counts)
            if (held.Holds(ch))
                n += count;
        // Strictly more is needed, so the earliest candidate keeps a tie: scores of 7, 7 and 9
        // give the third page, 7, 7 and 5 the first.
        if (n > bestHeld) {
            best = page;
            bestHeld = n;
        }
    }
    return best;
}

int RtfFontCodePage(int charSet, int cpg, int documentCodePage)
{
    if (cpg > 0 && SingleBytePage(cpg))
        return cpg;
    switch (charSet) {
    case kRtfNoCharSet:
    case 1: // the default set
        return documentCodePage;
    case 0:
        return 1252;
    case 2:   // symbol
    case 128: // the double-byte sets
    case 129:
    case 130:
    case 134:
    case 136:
        return 0;
    case 77: // Macintosh
        return SingleBytePage(10000) ? 10000 : documentCodePage;
    default: {
        const int page = platform::CodePageOfCharSet(static_cast<uint8_t>(charSet));
        return page == 1252 && charSet != 0 ? documentCodePage : page;
    }
    }
}

int RtfDeclaredCodePage(const std::string& word, int32_t param)
{
    int page = 0;
    if (word == "ansicpg")
        page = param;
    else if (word == "pc")
        page = 437;
    else if (word == "pca")
        page = 850;
    else if (word == "mac")
        page = 10000;
    return SingleBytePage(page) ? page : 0;
}

TDocumentLetters RtfDocumentLetters(const std::string& rtf)
{
    if (rtf.compare(0, 5, "{\\rtf") != 0)
        return {};
    return TRtfLetterScan(rtf).Scan();
}

TDocumentLetters HtmlDocumentLetters(const std::string& bytes, const std::string& fallbackCharSet)
{
    TDocumentLetters letters;
    std::string utf8;
    int declared = 0;
    if (!HtmlTextAsUtf8(bytes, fallbackCharSet, utf8, declared))
        return letters;
    // This pass counts the letters written as themselves. References are still ASCII here, so the
    // second pass counts no letter twice.
    ForEachTextCharacter(utf8, [&](char32_t c) {
        if (c >= 0x80)
            letters.Add(c);
    });
    // The letters a page writes as references, by number or by name.
    bool inTag = false;
    // Going byte by byte works in UTF-8, because the bytes of "<", ">" and "&" never occur inside
    // a longer character.
    for (size_t at = 0; at < utf8.size(); ++at) {
        if (inTag) {
            inTag = utf8[at] != '>';
        } else if (utf8[at] == '<') {
            inTag = true;
        } else if (utf8[at] == '&') {
            const char* p = utf8.data() + at;
            const char32_t ch = DecodeEntityCharacter(p, utf8.data() + utf8.size());
            if (ch >= 0xA0 && ch <= 0x10FFFF)
                letters.Add(ch);
        }
    }
    letters.declared = declared;
    return letters;
}

bool BookHoldsNoText(TNXHset& book)
{
    for (int32_t i = 0; i < book.ObjectCount(0); ++i) {
        TNXHoggetto* page = book.ObjectAt(0, i);
        if (!page || page->IsFree())
            continue;
        bool readable = true;
        const std::string markup = ReadPageMarkup(*page, false, &readable);
        if (!readable)
            return false; // its text is there, enciphered
        bool inTag = false;
        // Outside a tag any byte above a blank counts as text, so a page with just "&nbsp;" is not
        // empty, while one of image tags alone is. The cast keeps accented letters, negative in a
        // signed char, from looking like blanks.
        for (const char c : markup) {
            if (inTag)
                inTag = c != '>';
            else if (c == '<')
                inTag = true;
            else if (static_cast<unsigned char>(c) > ' ')
                return false;
        }
    }
    return true;
}

void TakeDocumentCodePage(TNXHset& book, const TDocumentLetters& letters)
{
    if (!BookHoldsNoText(book))
        return;
    const int current = BookCodePage(&book);
    const int page = CodePageForLetters(letters, current);
    if (!IsBookCodePage(page))
        return;
    if (page != current) {
        TBookHeader& h = book.Header();
        // The head texts are bytes in the old page and would show as other letters once the book's
        // page changes, so they are converted while both pages are known.
        for (const RecName& field : {BookHdr::Company, BookHdr::Copyright, BookHdr::Author})
            h.Set(field, InCodePage(h.Get(field), current, page, field.length));
        // The title of an untitled book stays the mark that a save replaces.
        if (h.Get(BookHdr::Title) != "Sin T\xEDtulo")
            h.Set(BookHdr::Title, InCodePage(h.Get(BookHdr::Title), current, page, BookHdr::Title.length));
    }
    const uint8_t charSet = platform::CharSetOfCodePage(page);
    // Checked also when the page stays the same, since the character set or its name may still
    // differ from it; equal values are not set again.
    if (book.GetFontCharSet() != charSet)
        book.SetFontCharSet(charSet);
    // 1252 goes by the name "iso-8859-1"; 1251, for example, becomes "windows-1251".
    const std::string name = page == 1252 ? "iso-8859-1" : "windows-" + std::to_string(page);
    if (book.GetCharSet() != name)
        book.SetCharSet(name);
}

int CharactersNotIn(const std::string& utf8, int codePage)
{
    if (!SingleBytePage(codePage))
        return 0;
    THeldCharacters held(codePage);
    int missing = 0;
    ForEachTextCharacter(utf8, [&](char32_t c) {
        // U+FFFD is what Qt puts for broken UTF-8, so such a character is already lost and counts
        // as missing whatever the page.
        if (c == 0xFFFD || !held.Holds(c))
            ++missing;
    });
    return missing;
}

int TextCharactersNotIn(const std::string& utf8, int codePage)
{
    if (!SingleBytePage(codePage))
        return 0;
    THeldCharacters held(codePage);
    int missing = 0;
    // No tag state is kept here: in "a < b" the text after the sign must still be counted.
    for (const char32_t c : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4())
        if (c == 0xFFFD || !held.Holds(c))
            ++missing;
    return missing;
}

void ReportReplacedCharacters(int count)
{
    TellLettersNotHeld(count, TLettersFrom::Import);
}
