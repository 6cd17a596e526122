/*
 * Turns the body of an RTF document into the book's markup. ReadPage is the main loop: braces push
 * and pop formatting states, HandleDestination takes over special groups, ApplyWords changes the
 * current state, and text is appended after a tag from WriteFormatTag. Tags are mostly held back
 * until text arrives, with m_paragraphPending telling that a new paragraph is due. Table cells go
 * straight into Markup while their edges and end offsets gather in m_gridRows; CloseTable then
 * pads the cells to a common grid, so Markup before those offsets must not shift while a table is
 * open.
 */
#include "convert/uRtfPage.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uNXHtortf.h"
#include "convert/uRtfHeader.h"
#include "foundation/u3Utils_entities.h"
#include "foundation/u3Utils_text.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

using convtext::kEmptyParagraph;
constexpr int kMaxTableRows = 255; // the record keeps the row count in a byte
constexpr int32_t kSameCellEdge = 30; // twips: cell edges this close are one

bool OneOf(const std::string& word, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return word == n; });
}

// Groups whose content is dropped whole. "fldinst" is among them, so a field leaves just its
// result, and so is "nonshppict", the second copy of a picture already given in "shppict".
bool IsPassedDestination(const std::string& word)
{
    return OneOf(word, {"aftnsep", "aftnsepc", "aftncn", "ftnsep", "ftnsepc", "ftncn", "bkmkstart", "bkmkend", "do",
                        "object", "pnseclvl", "pntext", "tc", "xe", "nonshppict", "fonttbl", "colortbl",
                        "stylesheet", "info", "listtable", "listoverridetable", "revtbl", "fldinst"});
}

bool IsHeaderFooter(const std::string& word)
{
    return OneOf(word, {"header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf"});
}

using convtext::Clamp16;

// Reads, changes and writes back the style byte, so the other bits keep their values.
void SetBit(TObjectRecord& r, uint8_t bit, bool on)
{
    uint8_t bits = r.Get(RecStyle::FontStyle);
    bits = on ? static_cast<uint8_t>(bits | bit) : static_cast<uint8_t>(bits & ~bit);
    r.Set(RecStyle::FontStyle, bits);
}

// A toggle word without a parameter switches on, as does a positive one: "\b" and "\b1" give true,
// "\b0" gives false.
bool On(int32_t param)
{
    return param == kRtfNoParam || param > 0;
}

// A cell edge in pixels. Edges are kept wider than the parameters, since an
// edge that does not pass the one before it is moved past it; beyond the
// parameters' range they are held at its ends.
int32_t EdgePixels(int64_t twips)
{
    return TwipsToPixels(static_cast<int32_t>(std::clamp<int64_t>(twips, INT32_MIN + 1, INT32_MAX)));
}


} // namespace

TRtfPage::TRtfPage(TRtfImp& run, Kind kind) : m_run(run), m_conv(run.Converter()), m_kind(kind) {}

TRtfPage::~TRtfPage() = default;

TNXHset* TRtfPage::Book() const
{
    return m_conv.LinkedNXHset();
}

TRtfTextRules TRtfPage::TextRules()
{
    // Built afresh for each piece of text, because the font and the Unicode skip count belong to
    // the current group's state and may have changed since the last piece.
    TRtfTextRules rules;
    rules.codePage = BookCodePage(Book());
    rules.sourceCodePage = Header().FontCodePage(State().TextFont());
    rules.unicodeSkip = State().UnicodeSkip;
    rules.replaced = &m_conv.ReplacedCharacters;
    rules.footnoteMark = m_kind == FootnoteKind;
    const int32_t font = State().TextFont();
    // A negative font number, as "\plain" leaves it, stands for the default font of the head.
    rules.symbolFont = RtfSymbolFontOf(Header().FontName(font < 0 ? Header().DefaultFont() : font));
    // A pointer to a member, so what is kept there outlives one ReadText call and is still known
    // when the next piece is read.
    rules.highSurrogate = &m_highSurrogate;
    return rules;
}

// --- reading ---------------------------------------------------------------------

bool TRtfPage::ReadPage(TRtfInput& in, int32_t footnoteStart)
{
    // Returns true when a page or section break ended the page, so the caller can call again from
    // the same position, and false at the end of the data or of the group. The state stack is not
    // reset here: groups left open at a break stay open, with their formatting, on the next page.
    // Nor is m_previousTable, so table rows that run on over the break can take up the old
    // columns.
    m_footnoteCounter = footnoteStart;
    m_context.clear();
    m_title.clear();
    SplitPages.clear();
    FootnoteTexts.clear();
    m_keywords.clear();
    m_paragraphPending = true;
    CloseTable();
    m_inTable = false;
    m_annotationAuthor.clear();
    m_linkStart = std::string::npos;
    m_linkTarget.clear();
    m_collecting = false;
    SkipLineBreaks(in);

    while (!in.AtEnd()) {
        const size_t before = in.pos;
        const char c = in.Peek();
        if (c == '\0')
            break; // clipboard data ends at its zero byte
        // After either brace the same pass goes on to HandleDestination, so a destination word is
        // seen directly after the brace that opens its group.
        if (c == '{') {
            ++in.pos;
            m_states.Push();
        } else if (c == '}') {
            // A group reader stops at the brace that closes its group.
            if (m_states.Depth() == 0 && m_kind != PageKind) {
                // The brace stays unread. The enclosing reader meets it in its own loop and pops
                // the state it pushed at the opening brace.
                CloseTable();
                return false;
            }
            ++in.pos;
            m_states.Pop();
        }
        HandleDestination(in);
        TRtfWords words;
        ReadControlWords(in, words);
        ApplyWords(words);
        SkipLineBreaks(in);
        // Inside a table row "\page" does not end the page, while "\sect" does so anywhere. The
        // whole run of words has been applied by then.
        if ((HasWord("page", words) && !m_inTable) || HasWord("sect", words)) {
            if (m_paragraphPending && Markup.empty())
                WriteFormatTag(true);
            CloseTable(); // its cells are in this page's markup
            return true;
        }
        std::string text;
        ReadText(in, m_footnoteCounter, text, TextRules());
        // A tag goes before each piece of text: a paragraph tag when a paragraph is due, else a
        // run tag. For "{\b a}b" the "a" follows a paragraph tag and the "b" a run tag that
        // carries the format of the outer group. Format changes that no text follows leave no tag
        // here.
        if (!text.empty()) {
            WriteFormatTag(m_paragraphPending);
            AppendText(text);
            m_paragraphPending = false;
        }
        if (in.pos == before)
            ++in.pos; // a symbol that nothing takes ("\*" out of place, a stray "\'")
    }
    CloseTable();
    return false;
}

void TRtfPage::AppendText(const std::string& text)
{
    // In help mode the text of a link target is gathered apart and does not appear in the page.
    if (m_conv.WinHelpMode && m_collecting)
        m_linkTarget += text;
    else
        Markup += text;
}

void TRtfPage::HandleDestination(TRtfInput& in)
{
    // Either takes a destination and returns behind it, or leaves the position at a word ReadPage
    // must read. Where a group is skipped to its end, its closing brace is consumed too, so the
    // state is popped here instead of in ReadPage.
    for (;;) {
        SkipLineBreaks(in);
        if (in.Peek() != '\\')
            return;
        // The probe has a position of its own, so nothing is consumed until the word is known.
        TRtfInput probe(in.data, in.pos);
        bool optional = false;
        if (probe.LooksAt("\\*")) {
            optional = true;
            probe.pos += 2;
            SkipSeparator(probe);
        }
        TRtfWords words;
        ReadControlWords(probe, words);
        if (words.empty())
            return;
        const std::string word = words.front().name;
        // ReadControlWords takes a whole run of words, but those after the first belong to the
        // content of the destination. In "\footnote\pard\b" reading must go on at "\pard", so the
        // end of the first word is found again by hand.
        const size_t afterWord = [&] {
            // Just past the first word (and its parameter and blank).
            TRtfInput one(in.data, in.pos);
            if (optional) {
                one.pos += 2;
                SkipSeparator(one);
            }
            ++one.pos;
            while (std::isalpha(static_cast<unsigned char>(one.Peek())))
                ++one.pos;
            while (one.Peek() == '-' || std::isdigit(static_cast<unsigned char>(one.Peek())))
                ++one.pos;
            if (one.Peek() == ' ')
                ++one.pos;
            return one.pos;
        }();

        // Footnotes and headers are read by a further TRtfPage, which can meet such groups itself.
        // Beyond the limit the group is skipped, which bounds the recursion on deeply nested data.
        if ((word == "footnote" || IsHeaderFooter(word)) && m_run.NestedReaders >= TRtfImp::kMaxNestedReaders) {
            SkipGroup(in, 1);
            m_states.Pop();
            return;
        }
        if (word == "footnote") {
            in.pos = afterWord;
            ReadFootnote(in);
            return;
        }
        if (word == "annotation") {
            in.pos = afterWord;
            ReadAnnotation(in);
            return;
        }
        // The author comes in a group of its own and is kept for the annotations that follow,
        // until another author or the next page replaces it.
        if (word == "atnauthor") {
            in.pos = afterWord;
            std::string text;
            ReadGroupText(in, nullptr, text);
            m_annotationAuthor = text;
            return;
        }
        if (word == "pict") {
            in.pos = afterWord;
            ReadPicture(in);
            return;
        }
        if (IsHeaderFooter(word)) {
            in.pos = afterWord;
            m_run.ReportStep();
            ReadHeaderFooter(in);
            return;
        }
        if (word == "listtext") {
            // The number or bullet a list paragraph shows: its text joins
            // the paragraph, whose tag keeps the paragraph's own format.
            in.pos = afterWord;
            std::string text;
            ReadGroupText(in, nullptr, text);
            if (in.Peek() == '}')
                ++in.pos;
            // The group's state is popped before WriteFormatTag runs; otherwise the tag would take
            // the format of the number or bullet.
            m_states.Pop();
            // A text of nothing but blanks is dropped and does not start the paragraph.
            if (text.find_first_not_of(' ') != std::string::npos) {
                if (m_paragraphPending) {
                    WriteFormatTag(true);
                    m_paragraphPending = false;
                }
                AppendText(text);
            }
            return;
        }
        if (word == "pn") {
            in.pos = afterWord;
            ReadNumbering(in);
            return;
        }
        // Must come before the test of the "\*" mark below: a "shppict" group carries that mark
        // and would be skipped together with its picture.
        if (word == "field" || word == "fldrslt" || word == "shppict") {
            in.pos = afterWord;
            continue; // the result is read as ordinary text
        }
        // A group marked "\*" that none of the cases above took is one the reader does not know,
        // and RTF lets a reader skip such a group whole.
        if (IsPassedDestination(word) || optional) {
            SkipGroup(in, 1);
            m_states.Pop();
            return;
        }
        return; // any other word is read by ReadPage
    }
}

void TRtfPage::ReadGroupText(TRtfInput& in, TRtfWords* words, std::string& text)
{
    // Gathers the text up to the brace that closes the current group and leaves that brace unread.
    // Text of inner groups joins in, with depth telling their braces from the closing one; special
    // destinations inside are skipped. Control words are handed to the caller if it asks for them,
    // but not applied, so the formatting state stays as it is.
    int depth = 0;
    // A copy, so whatever ReadText counts here does not advance the page's footnote number.
    int32_t counter = m_footnoteCounter;
    while (!in.AtEnd()) {
        const size_t before = in.pos;
        const char c = in.Peek();
        if (c == '}') {
            if (depth == 0)
                return;
            --depth;
            ++in.pos;
            continue;
        }
        if (c == '{') {
            TRtfInput probe(in.data, in.pos + 1);
            SkipSeparator(probe);
            bool optional = probe.LooksAt("\\*");
            if (optional) {
                probe.pos += 2;
                SkipSeparator(probe);
            }
            TRtfWords first;
            ReadControlWords(probe, first);
            const std::string word = first.empty() ? std::string() : first.front().name;
            if (optional || IsPassedDestination(word) || word == "footnote" || word == "annotation" ||
                word == "pict" || word == "pn" || IsHeaderFooter(word)) {
                // Starts at the opening brace, hence 0; the calls with 1 start inside a group
                // whose brace was already read.
                SkipGroup(in, 0);
                continue;
            }
            ++depth;
            ++in.pos;
            continue;
        }
        TRtfWords run;
        ReadControlWords(in, run);
        if (words)
            words->insert(words->end(), run.begin(), run.end());
        ReadText(in, counter, text, TextRules());
        if (in.pos == before)
            ++in.pos;
    }
}

// --- words ---------------------------------------------------------------------------

int TRtfPage::BookStyleOf(TRtfState& state)
{
    // Negative means not looked up yet. The result is kept in the state, so the tags that follow
    // need no new search.
    if (state.BookStyle < 0)
        state.BookStyle = Header().StyleIndexFor(state.RtfStyle);
    return state.BookStyle;
}

void TRtfPage::TakeStyleFormat(TRtfState& state, int32_t rtfStyle)
{
    // Starts the image over from the book's style: its font name and its Format field replace what
    // direct words had set there. Without a usable style the image becomes that of a fresh state.
    // Words that come after "\s" or "\pard" then change this image, so their order counts.
    state.RtfStyle = rtfStyle;
    state.BookStyle = Header().StyleIndexFor(rtfStyle);
    TNXHset* book = Book();
    TNXHoggetto* style = book ? book->FindObject(17, state.BookStyle) : nullptr;
    if (style && !style->IsFree()) {
        state.Image.Set(RecStyle::FontName, style->Rec().Get(RecStyle::FontName));
        state.Image.Set(RecStyle::Format, style->Rec().Get(RecStyle::Format));
    }
    else {
        TRtfState fresh;
        state.Image = fresh.Image;
    }
}

void TRtfPage::TakeRunFont(TRtfState& state, bool wasAssociated)
{
    // The associated font is in force when TextFont differs from Font. On entering that condition
    // the left-to-right name is put aside, and on leaving it is put back. With Font 1 and
    // associated font 2 in force, the image holds the name of font 2 and LeftToRightFontName that
    // of font 1. The caller must work out wasAssociated before it changes the direction or a font
    // number.
    const bool associated = state.TextFont() != state.Font;
    if (associated && !wasAssociated)
        state.LeftToRightFontName = state.Image.Get(RecStyle::FontName);
    if (associated)
        state.Image.Set(RecStyle::FontName, Header().FontName(state.AssocFont));
    else if (wasAssociated)
        state.Image.Set(RecStyle::FontName, state.LeftToRightFontName);
}

void TRtfPage::ApplyWords(const TRtfWords& words)
{
    const bool winHelp = m_conv.WinHelpMode;
    // The words act in the order they stand: "\plain\b" ends bold, "\b\plain" does not. Unknown
    // words are passed over, as are those whose needed parameter is missing or out of range.
    for (const TRtfWord& w : words) {
        TRtfState& st = State();
        TObjectRecord& r = st.Image;
        const std::string& n = w.name;
        const int32_t p = w.param;
        const bool has = p != kRtfNoParam;
        if (n == "b")
            SetBit(r, 1, On(p));
        else if (n == "i")
            SetBit(r, 2, On(p));
        else if (n == "strike")
            SetBit(r, 8, On(p));
        else if (n == "ul" || n == "uld" || n == "uldb") {
            // In help files underlining marks a hotspot, so it goes to the Hotspot flag and the
            // text itself is not underlined.
            if (!winHelp)
                SetBit(r, 4, On(p));
            st.Hotspot = On(p);
        } else if (n == "ulnone")
            SetBit(r, 4, false);
        else if (n == "f" && has && p >= 0) {
            // While the associated font is in force the new name must not show yet, so it waits in
            // LeftToRightFontName. The test needs the old number, which is why Font is set last.
            if (st.TextFont() == st.Font)
                r.Set(RecStyle::FontName, Header().FontName(p));
            else
                st.LeftToRightFontName = Header().FontName(p);
            st.Font = p;
        } else if ((n == "af" && has && p >= 0) || n == "rtlch" || n == "ltrch") {
            const bool wasAssociated = st.TextFont() != st.Font;
            if (n == "af")
                st.AssocFont = p;
            else
                st.RightToLeft = n == "rtlch";
            TakeRunFont(st, wasAssociated);
        }
        else if (n == "fs" && has && p >= 0)
            r.Set(RecStyle::FontSize, Clamp16(p / 2));
        else if (n == "cf" && has && p >= 0)
            r.Set(RecStyle::TextColor, static_cast<int32_t>(Header().ColorAt(p)));
        else if (n == "up" || n == "dn")
            r.Set(RecStyle::VerticalPos, RtfVerticalPosition(n, p, r.Get(RecStyle::VerticalPos)));
        else if (n == "sub")
            r.Set(RecStyle::VerticalPos, 1);
        else if (n == "super")
            r.Set(RecStyle::VerticalPos, 2);
        else if (n == "nosupersub")
            r.Set(RecStyle::VerticalPos, 0);
        else if (n == "ql" || n == "qr" || n == "qc" || n == "qj")
            r.Set(RecStyle::Alignment, n == "ql" ? 0 : n == "qr" ? 1 : n == "qc" ? 2 : 3);
        else if (n == "fi" && has)
            r.Set(RecStyle::FirstIndent, Clamp16(TwipsToPixels(p)));
        else if (n == "li" && has)
            r.Set(RecStyle::LeftMargin, Clamp16(TwipsToPixels(p)));
        else if (n == "ri" && has) {
            // A right indent of 0 to 2 pixels counts as none and gets the default margin added.
            // Larger and negative ones are kept.
            int32_t px = TwipsToPixels(p);
            if (px >= 0 && px <= 2)
                px += DefaultRtfMargin();
            r.Set(RecStyle::RightMargin, Clamp16(px));
        } else if (n == "sb" && has)
            r.Set(RecStyle::SpaceAbove, Clamp16(TwipsToPixels(p)));
        else if (n == "sa" && has)
            r.Set(RecStyle::SpaceBelow, Clamp16(TwipsToPixels(p)));
        else if (n == "sl" && has)
            r.Set(RecStyle::LineHeight, p < 0 ? Clamp16(TwipsToPixels(p)) : int16_t(-32000));
        else if (n == "s" && has && p >= 1) {
            // Style 0 is not taken from "\s"; the way back to it is "\pard" or "\sectd".
            TakeStyleFormat(st, p);
            if (winHelp)
                m_paragraphPending = true;
        } else if (n == "pard" || n == "sectd") {
            // Both words go back to style 0, but only "\pard" leaves the table, so a cell
            // paragraph that starts with it needs "\intbl" again.
            TakeStyleFormat(st, 0);
            if (n == "pard")
                m_inTable = false;
        } else if (n == "plain") {
            // Noted before the flags change, so TakeRunFont can tell that an associated font was
            // in force and bring back the left-to-right name.
            const bool wasAssociated = st.TextFont() != st.Font;
            st.RightToLeft = false;
            st.AssocFont = -1;
            TakeRunFont(st, wasAssociated);
            st.Font = -1;
            r.Set(RecStyle::FontStyle, 0);
            r.Set(RecStyle::FontSize, 10);
        } else if (n == "uc" && has && p >= 0)
            st.UnicodeSkip = p;
        else if (n == "v") {
            // In help mode the run tag is written at once, without waiting for text, so that
            // HotspotRules runs where the hidden text begins or is set again.
            st.Hidden = On(p);
            if (st.Hidden && winHelp)
                WriteFormatTag(false);
        } else if (n == "par") {
            // A paragraph still due here had no text and gets its tag now. In "a\par\par b" the
            // second "\par" writes the empty paragraph between "a" and "b".
            if (m_paragraphPending)
                WriteFormatTag(true);
            m_paragraphPending = true;
            // Row leaves the table open, so a "\trowd" straight after "\row" adds to the same
            // table. It is the end of a paragraph outside the table that closes it.
            if (!m_inTable)
                CloseTable();
        } else if (n == "line") {
            // A manual line break: the text engine breaks lines only
            // between paragraphs, so the line after it is a paragraph of
            // the same format, in the same cell.
            if (m_paragraphPending)
                WriteFormatTag(true);
            m_paragraphPending = true;
        } else if (n == "intbl")
            m_inTable = true;
        else if (n == "trowd")
            StartTable();
        else if (n == "cellx" && has)
            Cellx(p);
        else if (n == "clcfpat" && has)
            m_cellBackground = static_cast<int32_t>(Header().ColorAt(p));
        else if (n == "cell")
            Cell();
        else if (n == "row")
            Row();
    }
    // Looked at after the whole run, so that a "\trowd" anywhere in it opens the table first. What
    // remains is a cell paragraph without a row definition, which goes on with the columns of the
    // last table.
    if (m_inTable && !m_table)
        ContinueTable();
}

// --- tags ------------------------------------------------------------------------------

void TRtfPage::WriteFormatTag(bool paragraphStart)
{
    if (paragraphStart)
        BeforeParagraphTag();
    TRtfState& st = State();
    const int index = BookStyleOf(st);
    TNXHset* book = Book();
    TNXHoggetto* styleObject = book ? book->FindObject(17, index) : nullptr;
    // The tag states only what differs from this base: the book's style, or a fresh state when the
    // book has none.
    TObjectRecord base;
    if (styleObject)
        base = styleObject->Rec();
    else
        base = TRtfState().Image;
    const TObjectRecord& r = st.Image;

    std::string tag;
    // A paragraph tag names the style and may carry paragraph fields; a run tag carries character
    // fields alone.
    if (paragraphStart) {
        tag = "<Z S" + std::to_string(index) + " ";
        if (!m_inTable)
            ++OutsideParagraphs;
        // Tells Cell that the cell already has a paragraph and needs no empty one.
        if (m_table)
            m_cellStarted = true;
    } else {
        tag = "<Y ";
    }
    auto number = [&](const char* key, int32_t value) { tag += key + std::to_string(value) + " "; };
    if (r.Get(RecStyle::TextColor) != base.Get(RecStyle::TextColor))
        tag += "c" + ColorToHex(static_cast<uint32_t>(r.Get(RecStyle::TextColor))) + " ";
    // The name is quoted because it may hold blanks, which otherwise end a key. The key scan below
    // relies on this.
    if (r.Get(RecStyle::FontName) != base.Get(RecStyle::FontName))
        tag += "F\"" + r.Get(RecStyle::FontName) + "\" ";
    if (r.Get(RecStyle::FontSize) != base.Get(RecStyle::FontSize))
        number("s", r.Get(RecStyle::FontSize));
    if (r.Get(RecStyle::FontStyle) != base.Get(RecStyle::FontStyle))
        number("y", r.Get(RecStyle::FontStyle));
    if (r.Get(RecStyle::VerticalPos) != base.Get(RecStyle::VerticalPos))
        number("p", r.Get(RecStyle::VerticalPos));
    if (paragraphStart) {
        if (r.Get(RecStyle::KeyP) != base.Get(RecStyle::KeyP))
            number("P", r.Get(RecStyle::KeyP));
        if (r.Get(RecStyle::Alignment) != base.Get(RecStyle::Alignment))
            number("A", r.Get(RecStyle::Alignment));
        if (r.Get(RecStyle::Numbering) != base.Get(RecStyle::Numbering))
            number("N", r.Get(RecStyle::Numbering));
        if (r.Get(RecStyle::Unit) != base.Get(RecStyle::Unit))
            number("M", r.Get(RecStyle::Unit));
        if (r.Get(RecStyle::LineHeight) != base.Get(RecStyle::LineHeight))
            number("L", r.Get(RecStyle::LineHeight));
        if (r.Get(RecStyle::FirstIndent) != base.Get(RecStyle::FirstIndent))
            number("I", r.Get(RecStyle::FirstIndent));
        // The default margin is added when the left margin is 0 or just balances a hanging first
        // line. With a left margin of 24 and a first indent of -24, the first line then starts at
        // the default margin instead of at 0. The sum stays out of the record, so it is not added
        // again by the next tag.
        int32_t left = r.Get(RecStyle::LeftMargin);
        if (left == 0 || left == -r.Get(RecStyle::FirstIndent))
            left += DefaultRtfMargin();
        if (left != base.Get(RecStyle::LeftMargin))
            number("l", left);
        if (r.Get(RecStyle::RightMargin) != base.Get(RecStyle::RightMargin))
            number("r", r.Get(RecStyle::RightMargin));
        if (r.Get(RecStyle::SpaceAbove) != base.Get(RecStyle::SpaceAbove))
            number("t", r.Get(RecStyle::SpaceAbove));
        if (r.Get(RecStyle::SpaceBelow) != base.Get(RecStyle::SpaceBelow))
            number("b", r.Get(RecStyle::SpaceBelow));
        if (r.Get(RecStyle::LinkColor) != base.Get(RecStyle::LinkColor))
            tag += "C" + ColorToHex(static_cast<uint32_t>(r.Get(RecStyle::LinkColor))) + " ";
        if (r.Get(RecStyle::LinkSize) != base.Get(RecStyle::LinkSize))
            number("S", r.Get(RecStyle::LinkSize));
        if (r.Get(RecStyle::LinkStyle) != base.Get(RecStyle::LinkStyle))
            number("Y", r.Get(RecStyle::LinkStyle));
    }
    tag += ">";
    Markup += tag;
    // A pasted first paragraph joins the paragraph at the caret and leaves
    // its tag behind: its character format goes into a run tag as well.
    if (paragraphStart && m_conv.ClipboardMode) {
        // The search from 3 finds the blank behind the style number, and the keys start after it.
        // Each key ends at its blank, a font name at the blank behind its closing quote. Keys for
        // colour, font, size, style and vertical position are copied; from S0 s12 A2 the run tag
        // gets just s12.
        const size_t keys = tag.find(' ', 3);
        std::string run = "<Y ";
        for (size_t at = keys + 1; at < tag.size() - 1;) {
            const char key = tag[at];
            const size_t end = key == 'F' ? tag.find("\" ", at + 2) + 1 : tag.find(' ', at);
            if (std::strchr("cFsyp", key))
                run += tag.substr(at, end + 1 - at);
            at = end + 1;
        }
        // A length of 3 is the bare start of the tag: no character key was found, so no run tag is
        // written.
        if (run.size() > 3)
            Markup += run + ">";
    }
    if (m_conv.WinHelpMode)
        HotspotRules();
}

// --- tables -------------------------------------------------------------------------------

TNXHoggetto* TRtfPage::MakeListObject(uint8_t type)
{
    // Returns null when there is no book or the object could not be registered, so callers must
    // check. The caller does not own the result: it belongs to the book, or in clipboard mode to
    // m_run.Unregistered.
    TNXHset* book = Book();
    if (!book)
        return nullptr;
    auto object = std::make_unique<TNXHoggetto>();
    object->SetOwner(book);
    object->SetType(type);
    object->Delete();
    object->InitAsNew();
    TNXHoggetto* made = object.get();
    if (m_conv.ClipboardMode) {
        m_run.Unregistered.push_back(std::move(object));
    } else {
        object->Register(-1);
        if (!object->Registered())
            return nullptr;
        object.release(); // the book owns it
    }
    // In clipboard mode the place in this list is the object's reference in the markup, so the
    // order of the entries must not change later.
    m_run.ListB.push_back(made);
    return made;
}

std::string TRtfPage::ReferenceOf(const TNXHoggetto& object) const
{
    // Unregistered objects are referred to by their place in ListB, so the object must have come
    // from MakeListObject.
    if (m_conv.ClipboardMode) {
        const auto at = std::find(m_run.ListB.begin(), m_run.ListB.end(), &object);
        return ClipboardObjectReference(static_cast<int32_t>(at - m_run.ListB.begin()));
    }
    return MarkupReference(static_cast<uint32_t>(object.GetId()));
}

void TRtfPage::CloseTable()
{
    if (m_table) {
        // Comes first, because it needs m_table and sets the final columns that the copied layout
        // is to hold.
        FinishTableGrid();
        m_previousTable.reset();
        if (m_table->Rec().Get(RecTable::Columns) > 0)
            m_previousTable = TTableLayout{m_table->Rec(), m_table->ReadDataBytes()};
        m_table = nullptr;
    }
}

void TRtfPage::FinishTableGrid()
{
    // Rows may divide the width differently, while the record has one set of columns. Row edges
    // 1000, 3000 and 2000, 3000 give the grid 1000, 2000, 3000. The second cell of the first row
    // and the first cell of the second row each span two columns and get one empty cell added
    // behind them.
    if (!m_table || m_gridRows.empty())
        return;
    // The grid: every right edge of every row, edges closer than a few
    // twips being one. A cell spans the grid columns between the right
    // edge of the cell before it and its own.
    constexpr int64_t kSameEdge = kSameCellEdge;
    std::vector<int64_t> all;
    for (const TRowCells& row : m_gridRows)
        all.insert(all.end(), row.edges.begin(), row.edges.end());
    std::sort(all.begin(), all.end());
    std::vector<int64_t> grid;
    // Compared with the last edge kept, not the last one seen: of 1000, 1025 and 1050 the second
    // is merged, and the third, 50 away from 1000, is an edge of its own.
    for (int64_t e : all)
        if (grid.empty() || e - grid.back() > kSameEdge)
            grid.push_back(e);
    // Columns beyond the record's limit are cut off; the bounds on used below keep the cell
    // colours within what is left.
    if (grid.size() > static_cast<size_t>(RecTable::MaxColumns))
        grid.resize(RecTable::MaxColumns);
    const int columns = static_cast<int>(grid.size());
    if (columns == 0) {
        m_gridRows.clear();
        return;
    }
    // Counts the grid edges behind the cell's left edge, up to and including its right one. The
    // first cell has no lower bound, so it also takes grid edges at or near zero.
    auto spanOf = [&](int64_t from, int64_t to, bool first) {
        int span = 0;
        for (int64_t g : grid)
            if ((first || g > from + kSameEdge) && g <= to + kSameEdge)
                ++span;
        return span;
    };
    const std::string empty = "<Z S0 ><T>";
    std::vector<std::pair<size_t, std::string>> inserts;
    std::string cells;
    int rows = 0;
    const std::vector<int64_t>* lastEdges = nullptr;
    for (const TRowCells& rowRead : m_gridRows) {
        if (rowRead.cellEnds.empty())
            continue;
        // A row without a definition of its own has the one before it.
        TRowCells row = rowRead;
        if (row.edges.empty() && lastEdges)
            row.edges = *lastEdges;
        // Points into m_gridRows and not to the local copy, so it is still valid when later rows
        // use it.
        if (!rowRead.edges.empty())
            lastEdges = &rowRead.edges;
        ++rows;
        int used = 0;
        for (size_t k = 0; k < row.cellEnds.size(); ++k) {
            const size_t at = row.cellEnds[k];
            int span = 1;
            if (k < row.edges.size())
                span = std::max(1, spanOf(k == 0 ? 0 : row.edges[k - 1], row.edges[k], k == 0));
            // A cell takes at least one column, even when the row has already used up the grid.
            span = std::min(span, std::max(1, columns - used));
            const bool last = k + 1 == row.cellEnds.size();
            // The number of empty cells to add. For a row of two single-column cells in a grid of
            // four, used is 1 at the last cell, so 4 - 1 - 1 = 2 cells are added.
            int pad = span - 1;
            if (last)
                pad = std::max(pad, columns - used - 1); // cells the row lacks at its end
            const int32_t background = k < row.backgrounds.size() ? row.backgrounds[k] : -1;
            // The table data holds four bytes of colour for each grid column, row after row. The
            // columns a cell spans take its background, and those the row lacks take -1.
            for (int c = 0; c < span && used + c < columns; ++c)
                cells += std::string(reinterpret_cast<const char*>(&background), 4);
            const int32_t none = -1;
            for (int c = span; c <= pad && used + c < columns; ++c)
                cells += std::string(reinterpret_cast<const char*>(&none), 4);
            // The offset must still lie right behind a cell end mark. The insertions are only
            // noted here, as doing them now would shift the offsets of the cells to come.
            if (pad > 0 && at >= 3 && at <= Markup.size() && Markup.compare(at - 3, 3, "<T>") == 0) {
                std::string fill;
                for (int c = 0; c < pad; ++c)
                    fill += empty;
                inserts.emplace_back(at, fill);
            }
            used += 1 + pad;
        }
        // Brings the row to exactly its share of the data, filling with -1 or cutting, so the next
        // row starts at the right place.
        cells.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns) * 4, '\xFF');
    }
    m_gridRows.clear();
    if (rows == 0)
        return;
    // From back to front, so an insertion does not move the offsets still to be used.
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it)
        Markup.insert(it->first, it->second);
    TObjectRecord& r = m_table->Rec();
    int32_t before = 0;
    for (int c = 0; c < columns; ++c) {
        // Each width is the step from the pixels already given out to the rounded edge, so
        // rounding errors do not add up. Equal edges still give one pixel.
        const int32_t width = std::max(1, EdgePixels(grid[static_cast<size_t>(c)]) - before);
        r.SetByteAt(RecTable::ColumnKinds.offset + c, 1);
        r.SetInt16At(RecTable::ColumnSizes + 2 * c, Clamp16(width));
        before += width;
    }
    r.Set(RecTable::Columns, static_cast<uint8_t>(columns));
    r.Set(RecTable::Rows, static_cast<uint8_t>(std::min(rows, kMaxTableRows)));
    r.Set(RecTable::WidthPixels, Clamp16(before));
    m_table->SetMemoryData(std::make_unique<TMemoryStream>(std::move(cells)));
    r.Set(RecTable::HasData, 1);
}

void TRtfPage::StartTable()
{
    if (m_table) {
        // A further row of the same table: its columns are known.
        m_columnsKnown = m_table->Rec().Get(RecTable::Columns);
        // The new row starts with no colours and no cells; until its "\cellx" words are read, Cell
        // writes no end marks for it.
        m_rowBackgrounds.clear();
        m_cellsLeft = 0;
        m_gridRows.emplace_back();
        m_paragraphPending = true;
        m_cellStarted = false;
        m_inTable = true;
        return;
    }
    // A paragraph that is due but empty is written out, so the reference to the table stands
    // behind a paragraph tag.
    if (m_paragraphPending) {
        BeforeParagraphTag();
        Markup += kEmptyParagraph;
        ++OutsideParagraphs;
    }
    TNXHoggetto* table = MakeListObject(T(TOggettiHel::tabellaHtml));
    if (!table)
        return;
    TObjectRecord& r = table->Rec();
    r.Set(RecTable::Rows, 0);
    r.Set(RecTable::Columns, 0);
    r.Set(RecTable::WidthInPercent, 0);
    r.Set(RecTable::WidthPixels, 0);
    table->SetMemoryData(std::make_unique<TMemoryStream>());
    Markup += ReferenceOf(*table);
    m_table = table;
    // Negative means the columns are still open: Cellx adds them to the record until a further
    // "\trowd" or ContinueTable fixes them.
    m_columnsKnown = -1;
    m_rowBackgrounds.clear();
    m_gridRows.assign(1, TRowCells());
    m_cellsLeft = 0;
    m_paragraphPending = true;
    m_cellStarted = false;
    m_inTable = true;
}

void TRtfPage::ContinueTable()
{
    const std::optional<TTableLayout> previous = m_previousTable;
    StartTable();
    if (!m_table || !previous)
        return;
    TObjectRecord& r = m_table->Rec();
    const TObjectRecord& p = previous->record;
    const uint8_t columns = p.Get(RecTable::Columns);
    // When no row brings "\cellx" words of its own, FinishTableGrid finds no edges and returns
    // early, so these copied columns and the rows counted by Row are what remains.
    r.Set(RecTable::Columns, columns);
    r.Set(RecTable::ColumnKinds, p.Get(RecTable::ColumnKinds));
    for (int c = 0; c < RecTable::MaxColumns; ++c)
        r.SetInt16At(RecTable::ColumnSizes + 2 * c, p.Int16At(RecTable::ColumnSizes + 2 * c));
    r.Set(RecTable::WidthPixels, p.Get(RecTable::WidthPixels));
    m_columnsKnown = columns;
    // Lets Cell accept the cells of a row that had no definition.
    m_cellsLeft = columns;
    const std::string& cells = previous->cells;
    m_rowBackgrounds.clear();
    // The first row's colours of the old table, four bytes each, are taken for the new one. The
    // loop stops early when the data is shorter than the columns.
    for (size_t c = 0; c < columns && 4 * c + 4 <= cells.size(); ++c) {
        int32_t v = 0;
        std::memcpy(&v, cells.data() + 4 * c, 4);
        m_rowBackgrounds.push_back(v);
    }
}

void TRtfPage::Cellx(int32_t twips)
{
    if (!m_table)
        return;
    TObjectRecord& r = m_table->Rec();
    // "\cellx" gives the right edge and the record keeps widths, so the widths so far are taken
    // off: edges at 96 and 240 pixels give columns of 96 and 144. These values serve until
    // FinishTableGrid replaces them with those of the grid.
    if (m_columnsKnown < 0) {
        const int columns = r.Get(RecTable::Columns);
        if (columns < RecTable::MaxColumns) {
            int32_t before = 0;
            for (int c = 0; c < columns; ++c)
                before += r.Int16At(RecTable::ColumnSizes + 2 * c);
            const int32_t width = std::max(1, TwipsToPixels(twips) - before);
            r.SetByteAt(RecTable::ColumnKinds.offset + columns, 1);
            r.SetInt16At(RecTable::ColumnSizes + 2 * columns, Clamp16(width));
            r.Set(RecTable::Columns, static_cast<uint8_t>(columns + 1));
            r.Set(RecTable::WidthPixels, Clamp16(before + width));
        }
    }
    m_rowBackgrounds.push_back(m_cellBackground);
    if (m_gridRows.empty())
        m_gridRows.emplace_back();
    TRowCells& row = m_gridRows.back();
    if (!row.cellEnds.empty())
        row = TRowCells(); // a row definition again, before the cells of the last one ended
    // An edge that does not pass the one before it still closes a cell of
    // its own.
    int64_t edge = twips;
    // Moved one twip past the merging distance: a second edge at 1000 is stored as 1031, which the
    // grid keeps apart from the first.
    if (!row.edges.empty())
        edge = std::max(edge, row.edges.back() + kSameCellEdge + 1);
    row.edges.push_back(edge);
    row.backgrounds.push_back(m_cellBackground);
    // A background holds for one cell, so the next one starts without it.
    m_cellBackground = -1;
    m_cellsLeft = static_cast<int>(row.edges.size());
}

void TRtfPage::Cell()
{
    if (!m_table)
        return;
    // Goes below zero for cells beyond the definition, which get no end mark.
    --m_cellsLeft;
    if (m_cellsLeft >= 0) {
        // An empty cell still needs a paragraph tag. After text and a "\par" a paragraph is due as
        // well, but m_cellStarted keeps an extra empty one out of the cell.
        if (m_conv.WinHelpMode || (m_paragraphPending && !m_cellStarted))
            WriteFormatTag(true);
        Markup += "<T>";
        // The offset just behind the end mark, where FinishTableGrid may later insert empty cells.
        if (!m_gridRows.empty())
            m_gridRows.back().cellEnds.push_back(Markup.size());
    }
    m_paragraphPending = true;
    m_cellStarted = false;
}

void TRtfPage::Row()
{
    if (!m_table)
        return;
    TObjectRecord& r = m_table->Rec();
    const int columns = r.Get(RecTable::Columns);
    // Cells that were defined but never ended are written as empty ones, so the row has its full
    // number of end marks.
    while (m_cellsLeft > 0) {
        WriteFormatTag(true);
        Markup += "<T>";
        if (!m_gridRows.empty())
            m_gridRows.back().cellEnds.push_back(Markup.size());
        --m_cellsLeft;
    }
    // The next row may come without a "\trowd" and needs an entry of its own. If "\trowd" adds
    // another, this one stays without cell ends and FinishTableGrid passes over it.
    if (!m_gridRows.empty() && !m_gridRows.back().cellEnds.empty())
        m_gridRows.emplace_back();
    const int rows = r.Get(RecTable::Rows) + 1;
    r.Set(RecTable::Rows, static_cast<uint8_t>(rows));
    std::string cells = m_table->ReadDataBytes();
    // Brings the earlier rows to their exact size before this row is added; missing colours become
    // -1.
    cells.resize(static_cast<size_t>(rows - 1) * static_cast<size_t>(columns) * 4, '\xFF');
    for (int c = 0; c < columns; ++c) {
        int32_t v = -1;
        // A column without a colour in this row takes that of the row above, and in the first row
        // -1. For the third row of a table with two columns, column 1 is read at (1 * 2 + 1) * 4 =
        // 12.
        if (static_cast<size_t>(c) < m_rowBackgrounds.size())
            v = m_rowBackgrounds[static_cast<size_t>(c)];
        else if (rows > 1)
            std::memcpy(&v, cells.data() + (static_cast<size_t>(rows - 2) * columns + c) * 4, 4);
        cells.append(reinterpret_cast<const char*>(&v), 4);
    }
    m_table->SetMemoryData(std::make_unique<TMemoryStream>(std::move(cells)));
    r.Set(RecTable::HasData, 1);
    // A following row without its own definition is expected to have as many cells.
    m_cellsLeft = columns;
    m_rowBackgrounds.clear();
    m_inTable = false;
    m_paragraphPending = true;
    m_cellStarted = false;
    if (rows >= kMaxTableRows)
        CloseTable(); // the rows that follow make a table of their own
}

// --- destinations ------------------------------------------------------------------------

void TRtfPage::ReadFootnote(TRtfInput& in)
{
    // In help files footnotes carry facts about the topic, and the first character that is not
    // blank tells which: "#" the context, "$" the title, "K" keywords parted by semicolons. "K
    // dogs;cats" adds two keywords.
    if (m_conv.WinHelpMode) {
        std::string text;
        ReadGroupText(in, nullptr, text);
        size_t at = text.find_first_not_of(' ');
        if (at == std::string::npos)
            return;
        const char mark = text[at];
        std::string value = text.substr(at + 1);
        value.erase(0, value.find_first_not_of(' '));
        // The mark was also read as text in front of the footnote, so it is taken off the page
        // again.
        if (!Markup.empty() && Markup.back() == mark)
            Markup.pop_back();
        if (mark == '#')
            m_context = value;
        else if (mark == '$')
            m_title = value;
        else if (mark == 'K') {
            std::vector<std::string> words;
            SplitBySet(value, words, ";", false);
            m_keywords.insert(m_keywords.end(), words.begin(), words.end());
        }
        return;
    }
    // The note has its own states and markup but shares the run. NestedReaders must go up and down
    // around the call, since HandleDestination tests it against the limit.
    TRtfPage note(m_run, FootnoteKind);
    ++m_run.NestedReaders;
    note.ReadPage(in, m_footnoteCounter);
    --m_run.NestedReaders;
    if (note.Markup.empty())
        return;
    // The gathered notes begin with one empty paragraph, written when the first note with content
    // arrives.
    if (FootnoteTexts.empty())
        FootnoteTexts = kEmptyParagraph;
    FootnoteTexts += note.Markup;
}

void TRtfPage::ReadAnnotation(TRtfInput& in)
{
    std::string text;
    ReadGroupText(in, nullptr, text);
    TNXHoggetto* remark = MakeListObject(T(TOggettiHel::shortObj));
    if (!remark)
        return;
    remark->SetSubtype(10);
    // The group's text is already escaped for markup; the remark keeps it
    // as the escaped text of its own.
    remark->SetMemoryData(std::make_unique<TMemoryStream>(m_annotationAuthor + "\r\n" + text));
    // The reference must stand inside a paragraph, so one that is still due is started first.
    if (m_paragraphPending) {
        WriteFormatTag(true);
        m_paragraphPending = false;
    }
    Markup += ReferenceOf(*remark);
}

void TRtfPage::ReadHeaderFooter(TRtfInput& in)
{
    TRtfPage part(m_run, HeaderFooterKind);
    ++m_run.NestedReaders;
    part.ReadPage(in, 0);
    --m_run.NestedReaders;
    // An empty header or footer makes no page in the book.
    TNXHset* book = Book();
    if (!book || part.Markup.empty())
        return;
    TNXHtesto* page = m_conv.NewImportPage();
    if (!page)
        return;
    // The page's markup must open with a paragraph tag, so content that starts otherwise gets an
    // empty paragraph in front. The stored text ends with a zero byte.
    std::string markup = part.Markup;
    if (markup.compare(0, 4, "<Z S") != 0)
        markup.insert(0, kEmptyParagraph);
    m_conv.RepairTableMarkup(markup);
    page->SetMemoryData(std::make_unique<TMemoryStream>(markup + std::string(1, '\0')));
}

void TRtfPage::ReadNumbering(TRtfInput& in)
{
    // The group is searched as raw text and not read word by word. The numbering goes to the saved
    // state of the enclosing group, because the group's own state is dropped at the end and would
    // take the value with it. "\pnlvlcont" leaves the numbering as it was, "\pnlvlbody" sets 6 and
    // other kinds set 10.
    const size_t from = in.pos;
    TRtfInput probe(in.data, in.pos);
    SkipGroup(probe, 1);
    const std::string group = in.data.substr(from, probe.pos - from);
    if (group.find("\\pnlvlcont") == std::string::npos)
        if (TRtfState* enclosing = m_states.Saved())
            enclosing->Image.Set(RecStyle::Numbering, group.find("\\pnlvlbody") != std::string::npos ? 6 : 10);
    in.pos = probe.pos;
    m_states.Pop();
}
