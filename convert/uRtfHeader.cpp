/*
 * Reads the head of an RTF document (fonts, colours, styles, default font and code page) and stops
 * where the body begins. ReadHeader probes a group's first word and passes the input, still on the
 * "{", to the matching reader, or skips the group. A style looks up its fonts and colours while it
 * is read, so it finds just those of the tables before it. Styles enter the linked book through
 * MapStyle, which pairs RTF style numbers with book indexes. One object reads one head: a second
 * call is turned away once a style is mapped.
 */
#include "convert/uRtfHeader.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uImportCodePage.h"
#include "convert/uNXHtortf.h"
#include "convert/uConvertText.h"

#include <algorithm>

namespace {

// Groups of the head that are passed over unread.
bool IsPassedHeaderGroup(const std::string& word, bool optional)
{
    static const char* const names[] = {"info", "revtbl", "listtable", "listoverridetable", "filetbl", "rsidtbl",
                                        "generator", "xmlnstbl", "latentstyles", "pgdsctbl", "userprops"};
    // A "\*" group is passed over whatever its word, known or not, with the picture group as the
    // one exception; the list of names serves the unmarked groups.
    if (optional)
        return word != "shppict"; // a picture opens the body
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return word == n; });
}

// Words that only the body uses: a run of words that holds one of them
// starts the body, any other run between the head's groups is document
// formatting and is dropped.
bool HoldsBodyWord(const TRtfWords& words)
{
    static const char* const body[] = {"pard", "plain", "par",  "s",    "sectd", "intbl", "trowd", "b",  "i",
                                       "ul",   "f",     "fs",   "cf",   "ql",    "qr",    "qc",    "qj", "li",
                                       "ri",   "fi",    "sb",   "sa",   "page",  "sect",  "line",  "up", "dn"};
    for (const TRtfWord& w : words)
        if (std::any_of(std::begin(body), std::end(body), [&](const char* n) { return w.name == n; }))
            return true;
    return false;
}

// The first word of the group whose "{" stands at the position: its name,
// and whether a "\*" marks it optional. Empty when the group begins with
// anything else.
std::string GroupWord(const TRtfInput& in, bool& optional)
{
    // The probe is a second reader over the same text, one past the "{", so the caller's position
    // does not move.
    TRtfInput probe(in.data, in.pos + 1);
    SkipSeparator(probe);
    optional = probe.LooksAt("\\*");
    if (optional) {
        probe.pos += 2;
        SkipSeparator(probe);
    }
    TRtfWords words;
    ReadControlWords(probe, words);
    return words.empty() ? std::string() : words.front().name;
}

// A word alone or with a positive number sets the bit; zero or a negative number clears it. With
// bits 3, "\i0" clears bit 2 and leaves 1.
void SetStyleBit(TObjectRecord& r, uint8_t bit, int32_t param)
{
    uint8_t bits = r.Get(RecStyle::FontStyle);
    if (param == kRtfNoParam || param > 0)
        bits |= bit;
    else
        bits &= static_cast<uint8_t>(~bit);
    r.Set(RecStyle::FontStyle, bits);
}

using convtext::Clamp16;

} // namespace

uint8_t RtfVerticalPosition(const std::string& word, int32_t param, uint8_t current)
{
    const bool up = word == "up";
    if (param == kRtfNoParam)
        return up ? 2 : 1;
    if (param == 0)
        return 0;
    if (param >= -10000 && param <= -1)
        return up ? 1 : 2;
    if (param >= 1 && param <= 10000)
        return up ? 2 : 1;
    return current;
}

TRtfHeader::TRtfHeader(TRtfImp& run) : m_run(run) {}

TNXHset* TRtfHeader::Book() const
{
    return m_run.Converter().LinkedNXHset();
}

// The two vectors run in parallel and the first match wins. An unknown number gives 0, which is
// not marked as a failure, so a caller that must know tests m_styleNumbers itself, as
// ReadStyleEntry does.
int32_t TRtfHeader::StyleIndexFor(int32_t rtfStyle) const
{
    for (size_t i = 0; i < m_styleNumbers.size(); ++i)
        if (m_styleNumbers[i] == rtfStyle)
            return m_styleIndexes[i];
    return 0;
}

uint32_t TRtfHeader::ColorAt(int32_t number) const
{
    return number >= 0 && static_cast<size_t>(number) < m_colors.size() ? m_colors[static_cast<size_t>(number)] : 0;
}

std::string TRtfHeader::FontName(int32_t number) const
{
    for (const auto& f : m_fonts)
        if (f.first == number)
            return f.second;
    return "Arial";
}

int TRtfHeader::FontCodePage(int32_t number) const
{
    const int32_t font = number < 0 ? m_defaultFont : number;
    for (const TFontSet& f : m_fontSets)
        if (f.number == font)
            return RtfFontCodePage(f.charSet, f.cpg, m_codePage);
    return m_codePage;
}

bool TRtfHeader::ReadHeader(TRtfInput& in)
{
    if (!m_styleNumbers.empty()) {
        BookServices::Messages().ShowWarning("Mi sa che non stai usando l'oggetto correttamente.");
        return false;
    }
    if (!in.LooksAt("{\\rtf1"))
        return false;
    in.pos += 6;
    SkipSeparator(in);
    TRtfWords words;
    ReadControlWords(in, words);
    const int32_t deff = LookupParam("deff", words);
    m_defaultFont = deff >= 0 ? deff : 0;
    // Zero from RtfDeclaredCodePage means that the word declares no page; of several declarations
    // the last one wins.
    for (const TRtfWord& w : words)
        if (const int page = RtfDeclaredCodePage(w.name, w.param == kRtfNoParam ? 0 : w.param); page != 0)
            m_codePage = page;

    // The tables and the stylesheet may come in any order, with document
    // formatting words between them; the body starts at the first group or
    // word that belongs to it.
    for (;;) {
        SkipLineBreaks(in);
        const size_t start = in.pos;
        if (in.Peek() == '\\' && in.Peek(1) != '*' && in.Peek(1) != '\'') {
            TRtfWords formatting;
            ReadControlWords(in, formatting);
            SkipLineBreaks(in);
            if (formatting.empty() || HoldsBodyWord(formatting) || in.Peek() != '{') {
                in.pos = start;
                break;
            }
            continue;
        }
        if (in.Peek() != '{')
            break;
        bool optional = false;
        const std::string word = GroupWord(in, optional);
        if (word == "fonttbl" && !optional) {
            ReadFontTable(in);
        } else if (word == "colortbl" && !optional) {
            ReadColorTable(in);
        } else if (word == "stylesheet" && !optional) {
            ReadStyleSheet(in);
        } else if (IsPassedHeaderGroup(word, optional)) {
            SkipGroup(in, 0);
        } else {
            break;
        }
        // A reader that consumed nothing would make this loop endless.
        if (in.pos == start)
            break;
    }

    // A document without styles still gets "Normal" under number 0, so that text without a style
    // number can find it. The mapping also fills m_styleNumbers, which marks this object as used.
    if (m_styleNumbers.empty() && Book()) {
        auto normal = std::make_unique<TNXHoggetto>();
        normal->SetOwner(Book());
        normal->SetType(TOggettiHel::stileParagrafo);
        normal->Delete();
        normal->InitAsNew();
        normal->SetName("Normal");
        MapStyle(normal, "Normal", 0);
        normal.release(); // registered or freed by MapStyle
    }
    return true;
}

void TRtfHeader::ReadFontTable(TRtfInput& in)
{
    const size_t groupStart = in.pos;
    ++in.pos; // "{"
    TRtfWords words;
    ReadControlWords(in, words); // "\fonttbl"
    for (;;) {
        SkipSeparator(in);
        if (!in.LooksAt("{\\f"))
            break;
        ++in.pos;
        TRtfWords entry;
        ReadControlWords(in, entry);
        const int32_t number = entry.empty() ? 0 : entry.front().param;
        // Groups after the first words ("\*\panose" and the like).
        for (;;) {
            SkipLineBreaks(in);
            if (in.Peek() == '{')
                SkipGroup(in, 0);
            else if (in.Peek() == '\\' && in.Peek(1) != '\'') {
                const size_t before = in.pos;
                ReadControlWords(in, entry);
                if (in.pos == before)
                    break;
            } else
                break;
        }
        std::string name;
        while (!in.AtEnd() && in.Peek() != ';' && in.Peek() != '{' && in.Peek() != '}') {
            if (in.Peek() != '\r' && in.Peek() != '\n')
                name += in.Peek();
            ++in.pos;
        }
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (number != kRtfNoParam) {
            m_fonts.emplace_back(number, name.substr(0, 32));
            const int32_t charSet = LookupParam("fcharset", entry);
            const int32_t cpg = LookupParam("cpg", entry);
            // A character set outside 0 to 255 becomes kRtfNoCharSet, and a code page not above 0
            // becomes 0: "\fcharset204" without "\cpg" is stored as 204 and 0. FontCodePage works
            // out the page from both later.
            m_fontSets.push_back({number, charSet >= 0 && charSet <= 255 ? static_cast<int>(charSet) : kRtfNoCharSet,
                                  cpg > 0 ? static_cast<int>(cpg) : 0});
        }
        // The 1 says that the entry's "{" is already passed; where the input still stands on the
        // "{", SkipGroup gets 0.
        SkipGroup(in, 1); // the rest of the entry
    }
    // The rest of the table's group.
    if (in.pos > groupStart)
        SkipGroup(in, 1);
}

void TRtfHeader::ReadColorTable(TRtfInput& in)
{
    ++in.pos; // "{"
    TRtfWords head;
    ReadControlWords(in, head); // "\colortbl"
    for (;;) {
        SkipSeparator(in);
        TRtfWords entry;
        ReadControlWords(in, entry);
        SkipSeparator(in);
        if (in.Peek() != ';')
            break;
        ++in.pos;
        const int32_t red = LookupParam("red", entry);
        // An entry without "\red", such as the bare ";" that often opens the table, still takes a
        // place as 0, since the "\cf" numbers count it too.
        if (red == kRtfNoWord) {
            m_colors.push_back(0);
            continue;
        }
        auto part = [&](const char* name) {
            const int32_t v = LookupParam(name, entry);
            return static_cast<uint32_t>(std::clamp<int32_t>(v == kRtfNoWord || v == kRtfNoParam ? 0 : v, 0, 255));
        };
        // Red takes the lowest byte and blue the highest: 255, 128, 0 gives 255 + 32768 + 0 =
        // 33023.
        m_colors.push_back(part("red") + 256 * part("green") + 65536 * part("blue"));
    }
    SkipGroup(in, 1);
}

void TRtfHeader::ReadStyleSheet(TRtfInput& in)
{
    ++in.pos; // "{"
    TRtfWords head;
    ReadControlWords(in, head); // "\stylesheet"
    for (;;) {
        SkipSeparator(in);
        if (in.Peek() != '{')
            break;
        ReadStyleEntry(in);
    }
    SkipGroup(in, 1);
}

void TRtfHeader::ReadStyleEntry(TRtfInput& in)
{
    ++in.pos; // "{"
    SkipSeparator(in);
    if (in.LooksAt("\\*")) {
        SkipGroup(in, 1); // a character style
        return;
    }
    TNXHset* book = Book();
    TRtfWords words;
    ReadControlWords(in, words);
    // An entry without an "\s" number is style 0.
    const int32_t s = LookupParam("s", words);
    const int32_t rtfStyle = s == kRtfNoWord || s == kRtfNoParam ? 0 : s;

    uint8_t numbering = 0;
    std::string name;
    while (!in.AtEnd()) {
        const char c = in.Peek();
        if (c == '}')
            break;
        if (c == '{') {
            TRtfInput probe(in.data, in.pos + 1);
            SkipSeparator(probe);
            if (probe.LooksAt("\\*"))
                probe.pos += 2;
            if (probe.LooksAt("\\pn")) {
                const size_t from = in.pos;
                SkipGroup(in, 0);
                const std::string group = in.data.substr(from, in.pos - from);
                // A "\pn" group that holds "\pnlvlbody" gives 6, any other gives 10. The value is
                // applied at the end, and just where the record's numbering is still 0.
                numbering = group.find("\\pnlvlbody") != std::string::npos ? 6 : 10;
            } else {
                SkipGroup(in, 0);
            }
            ReadControlWords(in, words);
            continue;
        }
        // The escapes \', \\, \{ and \} are letters of the name and go to ReadText; any other
        // backslash starts a control word.
        if (c == '\\' && in.Peek(1) != '\'' && in.Peek(1) != '\\' && in.Peek(1) != '{' && in.Peek(1) != '}') {
            const size_t before = in.pos;
            ReadControlWords(in, words);
            if (in.pos == before)
                in.pos += 2;
            continue;
        }
        int32_t unused = 0;
        std::string text;
        const size_t before = in.pos;
        ReadText(in, unused, text);
        name += text;
        if (in.pos == before)
            ++in.pos;
    }
    if (in.Peek() == '}')
        ++in.pos;
    // " heading 1;" ends up as "heading 1" once the leading blank goes too; without a ";" the
    // whole text stays.
    name = name.substr(0, name.find(';'));
    while (!name.empty() && name.front() == ' ')
        name.erase(0, 1);
    if (name.empty())
        name = "Normal";
    // The book is tested only now, so that the entry is consumed even without one and the next
    // entry is read from the right place.
    if (!book)
        return;

    auto style = std::make_unique<TNXHoggetto>();
    style->SetOwner(book);
    style->SetType(TOggettiHel::stileParagrafo);
    style->Delete();
    style->InitAsNew();
    const int32_t basedOn = LookupParam("sbasedon", words);
    if (basedOn != kRtfNoWord && basedOn != kRtfNoParam && basedOn != rtfStyle) {
        // StyleIndexFor gives 0 for an unknown number, so a base that is not mapped yet is ruled
        // out first; otherwise the style could inherit from whatever index 0 finds.
        bool mapped = false;
        for (int32_t n : m_styleNumbers)
            mapped = mapped || n == basedOn;
        if (mapped)
            if (TNXHoggetto* base = book->FindObject(17, StyleIndexFor(basedOn))) {
                style->Rec().Set(RecStyle::FontName, base->Rec().Get(RecStyle::FontName));
                style->Rec().Set(RecStyle::Format, base->Rec().Get(RecStyle::Format));
            }
    }
    // Applied after the base's values are copied, so that the style's own words override them.
    ApplyToStyleRecord(style->Rec(), words);
    if (!HasWord("fs", words) && (basedOn == kRtfNoWord || basedOn == kRtfNoParam))
        style->Rec().Set(RecStyle::FontSize, 10);
    if (style->Rec().Get(RecStyle::Numbering) == 0)
        style->Rec().Set(RecStyle::Numbering, numbering);
    style->SetName(name);
    MapStyle(style, name, rtfStyle);
    style.release(); // registered or freed by MapStyle
}

// Words apply in their order, so a repeated one overwrites the earlier. "\fs" counts half-points:
// "\fs23" stores 11. "\sl" keeps its distance just when negative; zero or a positive number stores
// -32000.
void TRtfHeader::ApplyToStyleRecord(TObjectRecord& r, const TRtfWords& words) const
{
    for (const TRtfWord& w : words) {
        const std::string& n = w.name;
        const int32_t p = w.param;
        const bool has = p != kRtfNoParam;
        if (n == "f" && has && p >= 0)
            r.Set(RecStyle::FontName, FontName(p));
        else if (n == "fs" && has && p >= 0)
            r.Set(RecStyle::FontSize, Clamp16(p / 2));
        else if (n == "cf" && has && p >= 0)
            r.Set(RecStyle::TextColor, static_cast<int32_t>(ColorAt(p)));
        else if (n == "b")
            SetStyleBit(r, 1, p);
        else if (n == "i")
            SetStyleBit(r, 2, p);
        else if (n == "ul")
            SetStyleBit(r, 4, p);
        else if (n == "strike")
            SetStyleBit(r, 8, p);
        else if (n == "up" || n == "dn")
            r.Set(RecStyle::VerticalPos, RtfVerticalPosition(n, p, r.Get(RecStyle::VerticalPos)));
        else if (n == "sl" && has)
            r.Set(RecStyle::LineHeight, p < 0 ? Clamp16(TwipsToPixels(p)) : int16_t(-32000));
        else if (n == "fi" && has)
            r.Set(RecStyle::FirstIndent, Clamp16(TwipsToPixels(p)));
        else if (n == "li" && has)
            r.Set(RecStyle::LeftMargin, Clamp16(TwipsToPixels(p)));
        else if (n == "ri" && has) {
            int32_t px = TwipsToPixels(p);
            // "\ri0", or a value so small that it converts to 0 pixels, takes the default margin.
            if (px == 0)
                px += DefaultRtfMargin();
            r.Set(RecStyle::RightMargin, Clamp16(px));
        } else if (n == "sb" && has)
            r.Set(RecStyle::SpaceAbove, Clamp16(std::max(0, TwipsToPixels(p))));
        else if (n == "sa" && has)
            r.Set(RecStyle::SpaceBelow, Clamp16(std::max(0, TwipsToPixels(p))));
    }
    // Alignment: looked at left, right, centre, justified; the last present wins.
    const char* alignWords[] = {"ql", "qr", "qc", "qj"};
    for (uint8_t a = 0; a < 4; ++a)
        if (HasWord(alignWords[a], words))
            r.Set(RecStyle::Alignment, a);
    // Done after the loop, since "\fi" and "\li" may come in either order. A left margin of 0, or
    // one that a hanging indent cancels, moves in by the default margin: left 20 with first indent
    // -20 becomes 20 plus that margin, while left 30 stays 30.
    const int16_t left = r.Get(RecStyle::LeftMargin);
    if (left == 0 || left == -r.Get(RecStyle::FirstIndent))
        r.Set(RecStyle::LeftMargin, Clamp16(left + DefaultRtfMargin()));
}

void TRtfHeader::MapStyle(std::unique_ptr<TNXHoggetto>& style, const std::string& name, int32_t rtfStyle)
{
    TNXHset* book = Book();
    if (!book || !style)
        return;
    TNXHoggetto* taken = nullptr;
    // A matching style of the book is reused whatever its name, except for headings: a "heading 2"
    // matched to "heading 1" is looked up by its own name instead, so the two levels stay apart.
    if (TNXHoggetto* same = book->FindSameStyle(*style)) {
        if (BookText::StartsWithNoCase(name, "heading"))
            taken = BookText::EqualNoCase(same->GetName(), name) ? same : book->FindStyle(name);
        else
            taken = same;
    } else {
        // A style of that name already in the book wins over the formatting in the RTF.
        taken = book->FindStyle(name);
    }
    if (taken) {
        style.reset();
    } else {
        style->SetName(book->UniqueStyleName(name.substr(0, 32)));
        style->Register(-1);
        // A style that the book does not register is freed and gets no mapping here, so its number
        // falls back to 0 in StyleIndexFor.
        if (!style->Registered()) {
            style.reset();
            return;
        }
        taken = style.release();
    }
    // The released pointer is kept by the caller's unique_ptr only when the
    // style was neither registered nor freed; make it empty either way.
    m_styleNumbers.push_back(rtfStyle);
    // Pushed together with the number above, because StyleIndexFor pairs the two vectors by
    // position.
    m_styleIndexes.push_back(taken->Index());
}
