/*
 * Turns a page's stored markup into HTML, appending to one string buffer. A single cursor moves
 * through the page text: visible characters are encoded, uppercase-letter tags open paragraphs,
 * runs, cells and skipped blocks, and objects and table cells are handed to the object writer,
 * which works on the same writer object. Run tags write nothing themselves; they record the wanted
 * font, and the HTML for it is produced just before the next visible piece. The current state
 * remembers what is open in the output, the run fields what is wanted, so each change is a
 * difference between the two. Paragraph, link and formatting closers share that state and must run
 * before it is reloaded.
 */
#include "convert/uNXHtoHtml_body.h"
#include "convert/uNXHtoHtml_links.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uConvert.h"
#include "foundation/uHtmlEntity.h"
#include "platform/Streams.h"
#include "textengine/uNXHmarkup.h"
#include "convert/uConvertText.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

using convtext::kUnitNames;
using convtext::kAlignNames;

const char* AlignName(int a)
{
    // The number comes from the page text, so anything outside 0 to 3 falls back to the first name
    // instead of indexing past the table.
    return a >= 0 && a < 4 ? kAlignNames[static_cast<size_t>(a)] : kAlignNames[0];
}

// A position as the tags know it: 0 none, 1 sub, 2 sup.
int TagPosition(int p)
{
    // Any other value counts as no position, so opening and closing decisions made through this
    // function agree on the same tag.
    return p == 1 || p == 2 ? p : 0;
}

} // namespace

void TNXHtoHtml::WriteBody(std::string& buffer, int kind, bool mainPage, THtmlPageLists& lists, TNXHtesto* page)
{
    // The writer's methods use the book pointer without testing it, so a missing book has to be
    // turned away here. The buffer is then left as it was.
    if (!page || page->IsFree() || !LinkedNXHset())
        return;
    THtmlBodyWriter body(*this, *page, buffer, lists);
    body.Write(kind, mainPage);
}

// The Arial 10 default stands until a paragraph header names a live style, so text ahead of the
// first header, or under a missing style, still has a font to be compared with.
THtmlBodyWriter::THtmlBodyWriter(TNXHtoHtml& writer, TNXHtesto& page, std::string& buffer, THtmlPageLists& lists)
    : m_writer(writer), m_book(writer.LinkedNXHset()), m_page(page), m_buffer(buffer), m_lists(lists),
      m_variant(writer.PageVariant())
{
    m_paragraphFont.Name = "Arial";
    m_paragraphFont.Size = 10;
    m_runFont = m_paragraphFont;
}

void THtmlBodyWriter::Write(int kind, bool mainPage)
{
    TMarkupDamageScope damage; // one "Truncated line!" report for the page
    // Kinds 1 and 6 get the body tag, and 6 stops right after it. Any other kind gets the text
    // alone, without a body tag around it.
    if (kind == 1 || kind == 6)
        m_buffer += BodyTag(mainPage);
    if (kind == 6)
        return;
    m_buffer += FrameBreakout(mainPage);

    // The text as the editor shows it, deciphered; it ends at its zero
    // byte or at the end of the data.
    m_text = m_writer.ReadPageText(m_page);
    // The cursor and end pointers point into m_text, so that string must stay unchanged until the
    // walk is over.
    const char* begin = m_text.data();
    const size_t size = m_text.size();
    const void* zero = size ? std::memchr(begin, 0, size) : nullptr;
    m_cursor = begin;
    m_end = zero ? static_cast<const char*>(zero) : begin + size;
    WalkText();
}

// Builds the opening tag from the book's margin and the page record. The e-book mode (3) leaves
// out the colours and the base target but keeps margins and background picture.
std::string THtmlBodyWriter::BodyTag(bool)
{
    const bool ebook = Mode() == 3;
    std::string out = "<body";
    if (!ebook) {
        out += " w3c=\"";
        out += kMakerAddress;
        out += '"';
    }
    // A margin of -1 writes no margin attributes at all, while 0 is a real value and is written.
    const int32_t margin = m_book->GetGlobalMargin();
    if (margin != -1) {
        const std::string n = "\"" + std::to_string(margin) + "\"";
        out += " marginheight=" + n + " marginwidth=" + n + " topmargin=" + n + " leftmargin=" + n +
               " rightmargin=" + n + " bottommargin=" + n;
    }
    const int32_t background = m_page.Rec().Get(RecPage::BackgroundImage);
    // A negative index means no picture. An index whose object is missing or freed is treated the
    // same way, so no dangling address is written.
    TNXHoggetto* picture = background >= 0 ? m_book->FindObject(T(TOggettiHel::immagine), background) : nullptr;
    if (picture && !picture->IsFree()) {
        AddOnce(m_lists.FileList, picture);
        // Percent-encoded, the name can end neither the attribute nor the url().
        const std::string name = HtmlAttributeValue(m_writer.ObjectAddress(picture, m_variant));
        // The mode is two bits: 1 keeps the picture fixed while the page scrolls, 2 shows it once
        // without tiling. Mode 3 therefore writes both declarations in one style attribute; a
        // value outside 0 to 3 is taken as a plain tiled background.
        int32_t mode = m_page.Rec().Get(RecPage::BackgroundMode);
        if (mode < 0 || mode > 3)
            mode = 0;
        const bool fixed = mode & 1;
        if (mode & 2) {
            out += " style=\"background-image: url(" + name + "); background-repeat: no-repeat;";
            if (fixed)
                out += " background-attachment: fixed;";
            out += "\"";
        } else {
            out += " background=\"" + name + "\"";
            if (fixed)
                out += " style=\"background-attachment: fixed;\"";
        }
    }
    if (!ebook) {
        const TObjectRecord& r = m_page.Rec();
        out += " text=\"#" + ColorToHex(static_cast<uint32_t>(r.Get(RecPage::TextColor))) + "\" link=\"#" +
               ColorToHex(static_cast<uint32_t>(r.Get(RecPage::LinkColor))) + "\" vlink=\"#" +
               ColorToHex(static_cast<uint32_t>(r.Get(RecPage::VisitedColor))) + "\" bgcolor=\"#" +
               ColorToHex(static_cast<uint32_t>(r.Get(RecPage::BackgroundColor))) + "\"";
    }
    out += ">\n";
    if (!ebook)
        out += "<base target=\"_top\"/>\n";
    return out;
}

std::string THtmlBodyWriter::FrameBreakout(bool mainPage)
{
    // The script is written only for the main page in variant 1, outside the e-book, when the page
    // asks for it. In the browser it acts when the page is its own top window, and then loads the
    // address of the same page in variant 0.
    if (!mainPage || m_variant != 1 || Mode() == 3 || m_page.Rec().Get(RecPage::NoSingleFrame) != 1)
        return {};
    return "<script language=javascript>\n<!--\nif(self.name==top.name){\nlocation.href=\"" +
           JsStringValue(m_writer.ObjectAddress(&m_page, 0)) + "\"\n}\n// -->\n</script>\n";
}

// Without a closing bracket the cursor goes to the end of the text, so a cut tag ends the walk
// instead of being read as text.
void THtmlBodyWriter::SkipPastTagEnd()
{
    const void* close = m_cursor < m_end ? std::memchr(m_cursor, '>', static_cast<size_t>(m_end - m_cursor)) : nullptr;
    m_cursor = close ? static_cast<const char*>(close) + 1 : m_end;
}

// Each pass has to move the cursor forward. Font changes are flushed before anything visible, so
// tags that follow one another without text between them lead to one change in the output.
void THtmlBodyWriter::WalkText()
{
    while (m_cursor < m_end) {
        const char c = *m_cursor;
        if (c == '<') {
            // A "<" as the very last character gives a zero here and lands in the default case,
            // which skips it.
            const char next = m_cursor + 1 < m_end ? m_cursor[1] : '\0';
            switch (next) {
            case '$': {
                m_buffer += FontChangeTags();
                const char* before = m_cursor;
                m_writer.ObjectWriter().WriteObjectTag(*this);
                // If the object writer left the cursor where it was, the tag is skipped here;
                // otherwise the loop would meet the same tag forever.
                if (m_cursor <= before)
                    SkipPastTagEnd();
                break;
            }
            case '%':
                SkipPastTagEnd();
                // An end mark without an open link writes nothing, so no stray closing tag
                // appears. Formatting opened inside the link is closed first to keep the nesting
                // right, and the next visible character opens it again.
                if (CurrentLink) {
                    m_buffer += CloseOpenFormatting() + "</a>";
                    CurrentLink = nullptr;
                }
                break;
            case 'D':
            case 'F':
            case 'R': {
                // A block runs to its end tag; a block without one to the
                // end of the text.
                const char endTag[4] = {'<', static_cast<char>(next + ('a' - 'A')), '>', '\0'};
                const char* found = nullptr;
                for (const char* p = m_cursor + 2; p + 3 <= m_end; ++p)
                    if (std::memcmp(p, endTag, 3) == 0) {
                        found = p;
                        break;
                    }
                m_cursor = found ? found + 3 : m_end;
                break;
            }
            case 'T':
                m_cursor = m_end - m_cursor > 3 ? m_cursor + 3 : m_end;
                m_buffer += m_writer.ObjectWriter().WriteTableCell(*this);
                break;
            case 'Y':
                // The three characters skipped are the bracket, the letter and the blank, which
                // puts the cursor on the first key. Whatever the keys leave unread is passed over
                // up to the bracket.
                m_cursor = m_end - m_cursor > 3 ? m_cursor + 3 : m_end;
                ReadRunKeys();
                SkipPastTagEnd();
                break;
            case 'Z': {
                // A paragraph header without its ">" ends the text.
                if (!std::memchr(m_cursor, '>', static_cast<size_t>(m_end - m_cursor))) {
                    m_cursor = m_end;
                    break;
                }
                // The paragraph start may return without moving the cursor or stop after the last
                // key it knows; the skip that follows finishes the header in both cases.
                m_buffer += WriteParagraphStart();
                SkipPastTagEnd();
                break;
            }
            default:
                SkipPastTagEnd();
            }
        } else if (c == '&') {
            const char entity = DecodeEntity(m_cursor, m_end);
            m_buffer += FontChangeTags();
            m_buffer += CharacterPiece(static_cast<unsigned char>(entity));
            CellEmpty = false;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            ++m_cursor;
            m_buffer += FontChangeTags();
            // A blank after a blank is a no-break space, written as an
            // entity: as a byte it could join a lead byte of a double-byte
            // page.
            if (byte == ' ' && BlankRun)
                m_buffer += Mode() == 3 || KeepUpperChars() ? "&#160;" : EncodeEntity(static_cast<char>(160));
            else
                m_buffer += CharacterPiece(byte);
            BlankRun = byte == ' ';
            CellEmpty = false;
        }
    }
    // A change still pending after the last character is written out before the closers run, so
    // that they see the state as it is in the output.
    m_buffer += FontChangeTags();
    // A table still open at the end of the text ends here.
    while (!Tables.empty())
        m_buffer += CloseTopTable(*this);
    if (ParagraphOpen)
        m_buffer += ParagraphEnd();
    else
        m_buffer += "&#160;";
    if (FormOpen)
        m_buffer += "</form>";
    FormOpen = false;
}

// Outside the e-book each character goes through the entity encoder. In the e-book the control
// characters below 32, line breaks and tabs among them, are dropped.
std::string THtmlBodyWriter::CharacterPiece(unsigned char c)
{
    if (c == 0)
        return {}; // "&#0;" names no character
    if (Mode() != 3)
        return EncodeEntity(static_cast<char>(c));
    // XHTML knows no named entities without its document type: characters
    // stay themselves and become UTF-8 with the rest of the file.
    switch (c) {
    case '&': return "&#38;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return c < 32 ? std::string() : std::string(1, static_cast<char>(c));
    }
}

// --- keys ----------------------------------------------------------------------------

bool THtmlBodyWriter::ReadIntKey(const char* key, int& value)
{
    const size_t length = std::strlen(key);
    if (static_cast<size_t>(m_end - m_cursor) < length || std::memcmp(m_cursor, key, length) != 0)
        return false;
    const char* start = m_cursor + length;
    const char* p = start;
    while (p < m_end && *p != ' ' && *p != '>')
        ++p;
    if (p >= m_end || *p != ' ') {
        TMarkupDamageScope::Note(TMarkupDamageScope::NumberCut);
        return false;
    }
    value = ParseIntN(start, static_cast<int>(p - start));
    m_cursor = p + 1;
    return true;
}

bool THtmlBodyWriter::ReadColorKey(const char* key, uint32_t& value)
{
    const size_t length = std::strlen(key);
    if (static_cast<size_t>(m_end - m_cursor) < length || std::memcmp(m_cursor, key, length) != 0)
        return false;
    const char* start = m_cursor + length;
    const char* p = start;
    while (p < m_end && *p != ' ' && *p != '>')
        ++p;
    if (p >= m_end || *p != ' ') {
        TMarkupDamageScope::Note(TMarkupDamageScope::NumberCut);
        return false;
    }
    // Only the first six digits count and a shorter value is filled with zeros on the right, so
    // "ff" is read as "ff0000".
    std::string digits(start, static_cast<size_t>(std::min<ptrdiff_t>(p - start, 6)));
    digits.resize(6, '0');
    value = HexToColor(digits.c_str());
    m_cursor = p + 1;
    return true;
}

bool THtmlBodyWriter::ReadFontNameKey(std::string& value)
{
    if (m_end - m_cursor < 2 || m_cursor[0] != 'F' || m_cursor[1] != '"')
        return false;
    const char* start = m_cursor + 2;
    // The closing quote is looked for up to the end of the text, not the end of the tag, so a font
    // name may contain blanks or a ">".
    const void* quote = std::memchr(start, '"', static_cast<size_t>(m_end - start));
    if (!quote) {
        TMarkupDamageScope::Note(TMarkupDamageScope::FontNameCut);
        return false;
    }
    const char* q = static_cast<const char*>(quote);
    value.assign(start, q);
    m_cursor = m_end - q > 2 ? q + 2 : m_end; // the quote and the blank after it
    return true;
}

void THtmlBodyWriter::ReadRunKeys()
{
    // A run tag states its difference from the paragraph, not from the run before it, so the first
    // one after visible text starts from the paragraph's font. Tags with no text between them add
    // up: an italic tag followed at once by a bold tag gives both, but with a character between
    // them the second run is bold only.
    if (!m_pending) {
        m_runFont = m_paragraphFont;
        m_runPosition = m_paragraphPosition;
    }
    m_pending = true;
    uint32_t color = 0;
    if (ReadColorKey("c", color))
        m_runFont.Color = color;
    std::string name;
    if (ReadFontNameKey(name))
        m_runFont.Name = name;
    int v = 0;
    if (ReadIntKey("s", v))
        m_runFont.Size = v;
    // Bit 1 of the style is bold and bit 2 italic. The value 1 sets the bit and any other clears
    // it, leaving the remaining bits alone.
    if (ReadIntKey("i", v))
        m_runFont.Style = static_cast<uint8_t>(v == 1 ? (m_runFont.Style | 2) : (m_runFont.Style & ~2));
    if (ReadIntKey("g", v))
        m_runFont.Style = static_cast<uint8_t>(v == 1 ? (m_runFont.Style | 1) : (m_runFont.Style & ~1));
    // This key replaces both bits at once and is read last, so it wins over the two before it: "y3
    // " is bold italic, "y0 " neither.
    if (ReadIntKey("y", v))
        m_runFont.Style = static_cast<uint8_t>((m_runFont.Style & ~3) | (v & 3));
    if (ReadIntKey("p", v))
        m_runPosition = static_cast<uint8_t>(v);
}

// Gives a pixel length in the paragraph's own unit as a whole number; a unit outside 0 to 5 stays
// in pixels. Halves go to the even neighbour in the default rounding mode, so 12.5 becomes 12 and
// 13.5 becomes 14.
std::string THtmlBodyWriter::LengthText(int pixels) const
{
    const int unit = m_states.Current()->Unit();
    if (unit < 0 || unit > 5)
        return std::to_string(pixels) + "px";
    const float value = ConvertUnits(umPixel, static_cast<TUnitOfMeasure>(unit), static_cast<float>(pixels));
    return std::to_string(static_cast<long>(std::nearbyint(value))) + kUnitNames[static_cast<size_t>(unit)];
}

// The font as last written to the output, for comparison with the run font, which is the one
// wanted next.
THtmlFont THtmlBodyWriter::StateFont() const
{
    const THt2State& s = *m_states.Current();
    THtmlFont f;
    f.Name = s.FontName();
    f.Size = s.FontSize();
    f.Color = s.Color();
    f.Style = s.Style();
    return f;
}

// --- paragraphs ------------------------------------------------------------------------

std::string THtmlBodyWriter::WriteParagraphStart()
{
    BlankRun = false;
    // The paragraph that carries a free-standing object opens no div: the
    // open paragraph goes on.
    if (m_end - m_cursor >= 10 && std::memcmp(m_cursor, "<Z S0 f0 >", 10) == 0)
        return {};
    m_cursor += 3;

    int index = 0;
    ReadIntKey("S", index);
    TNXHoggetto* style = m_book->FindObject(T(TOggettiHel::stileParagrafo), index);
    const bool liveStyle = style && !style->IsFree();
    // Without a live style the paragraph font keeps the values of the paragraph before, while the
    // state further down is reset.
    if (liveStyle) {
        const TObjectRecord& r = style->Rec();
        m_paragraphFont.Name = r.Get(RecStyle::FontName);
        m_paragraphFont.Size = r.Get(RecStyle::FontSize);
        m_paragraphFont.Color = static_cast<uint32_t>(r.Get(RecStyle::TextColor));
        m_paragraphFont.Style = r.Get(RecStyle::FontStyle);
        m_paragraphPosition = r.Get(RecStyle::VerticalPos);
    }

    std::string out;
    // The old paragraph is closed while the state still describes it; once the new style is
    // loaded, the tags open in the output would be forgotten.
    if (ParagraphOpen)
        out += ParagraphEnd();
    CurrentLink = nullptr;
    StyleIndex = index;
    out += "<div";

    // Clearing the flag makes the run keys start from the new paragraph's font. Reading them sets
    // it again, so a run tag directly after the header adds to the header's keys.
    m_pending = false;
    m_reopenAll = false;
    ReadRunKeys();
    THt2State& state = State();
    if (liveStyle)
        state.LoadFromStyle(*style);
    else
        state.Reset();
    // The run's font goes over the one loaded from the style, because the state has to describe
    // the tags this header opens below, not the bare style.
    state.SetStyle(m_runFont.Style);
    state.SetFontName(m_runFont.Name);
    state.SetColor(m_runFont.Color);
    state.SetFontSize(static_cast<int16_t>(m_runFont.Size));
    state.Position = m_runPosition;
    state.FontTagOpen = false;

    std::string css;
    int v = 0;
    // The value is not used, but the key has to be read to bring the cursor to the next one.
    ReadIntKey("P", v);
    if (ReadIntKey("A", v)) {
        state.SetAlignment(static_cast<uint8_t>(v));
        css += std::string("text-align: ") + AlignName(v) + ";";
    }
    // The attribute also covers an alignment that comes from the style, whereas the declaration
    // above is written only when the header itself carries the key.
    if (!Strict() && state.Alignment() != 0)
        out += std::string(" align=\"") + AlignName(state.Alignment()) + "\"";
    if (ReadIntKey("N", v)) {
        state.Numbering = static_cast<uint8_t>(v);
        if (v == 0)
            css += "list-style-type:none;";
        else if (v == 6)
            css += "list-style-type:decimal;";
        else if (v == 10)
            css += "list-style-type:disc;";
    }
    // The unit has to be set before the lengths are read, since each of them is written in the
    // state's unit.
    if (ReadIntKey("M", v))
        state.SetUnit(static_cast<uint8_t>(v));
    if (ReadIntKey("L", v)) {
        state.SetLineHeight(static_cast<int16_t>(v));
        css += "line-height: " + LengthText(v) + ";";
    }
    if (ReadIntKey("I", v)) {
        state.SetFirstIndent(static_cast<int16_t>(v));
        css += "text-indent: " + LengthText(v) + ";";
    }
    if (ReadIntKey("l", v)) {
        state.SetLeftMargin(static_cast<int16_t>(v));
        css += "margin-left: " + LengthText(v) + ";";
    }
    if (ReadIntKey("r", v)) {
        state.SetRightMargin(static_cast<int16_t>(v));
        css += "margin-right: " + LengthText(v) + ";";
    }
    if (ReadIntKey("t", v)) {
        state.SetTopMargin(static_cast<int16_t>(v));
        css += "margin-top: " + LengthText(v) + ";";
    }
    if (ReadIntKey("b", v)) {
        state.SetBottomMargin(static_cast<int16_t>(v));
        css += "margin-bottom: " + LengthText(v) + ";";
    }
    uint32_t color = 0;
    if (ReadColorKey("C", color))
        state.SetLinkColor(color);
    // The same letter gave the style index at the start of the header; here, after the colour, it
    // is the link size. Only the order tells the two apart.
    if (ReadIntKey("S", v))
        state.SetLinkSize(static_cast<int16_t>(v));
    // The bits are added to those of the style, so a header can switch link style bits on but not
    // off.
    if (ReadIntKey("Y", v))
        state.SetLinkStyle(static_cast<uint8_t>(state.LinkStyle() | (v & 7)));

    const bool ebook = Mode() == 3;
    if (ebook && m_writer.NoStyle)
        out += ">";
    else {
        out += " class=\"s" + std::to_string(index) + "\"";
        out += css.empty() ? std::string(">") : " style=\"" + css + "\">";
    }
    out += "\n";

    // Numbers run on from one numbered paragraph to the next and start again at 1 after a plain or
    // bulleted one: numberings 6, 6, 0, 6 give "1.", "2.", nothing, "1.". Any other numbering
    // leaves the counter as it is.
    switch (state.Numbering) {
    case 0:
        ListCounter = 1;
        break;
    case 6:
        // XHTML has no place for the number marks: the e-book keeps the
        // number alone.
        if (ebook)
            out += std::to_string(ListCounter) + ". ";
        else
            out += "<!lisnum>" + std::to_string(ListCounter) + ". <!/lisnum>";
        ++ListCounter;
        break;
    case 10:
        out += ebook ? "- &#160;" : "<li>";
        ListCounter = 1;
        break;
    default:
        break;
    }

    if (!Strict()) {
        const std::string tag = FontOpenTag(m_paragraphFont, m_runFont, m_writer.ExpCompatibleOB, ebook && m_writer.NoStyle);
        // The state has to know whether a font tag was really written, because later changes and
        // closers rely on this flag to write the matching end tag.
        state.FontTagOpen = !tag.empty();
        out += tag;
    }
    if (m_runFont.Style & 1)
        out += "<b>";
    if (m_runFont.Style & 2)
        out += "<i>";
    if (TagPosition(m_runPosition) == 1)
        out += "<sub>";
    else if (TagPosition(m_runPosition) == 2)
        out += "<sup>";
    ParagraphOpen = true;
    return out;
}

// Closes from the inside out: formatting inside the link, the link, the remaining inline tags,
// then the paragraph. The no-break space comes first, so even a paragraph without text has
// content.
std::string THtmlBodyWriter::ParagraphEnd()
{
    std::string out = "&#160;";
    if (CurrentLink) {
        out += CloseOpenFormatting() + "</a>";
        CurrentLink = nullptr;
    }
    out += CloseInlineTags(State(), Strict()) + CloseParagraphTags(State(), Mode());
    ParagraphOpen = false;
    return out;
}

// Differs from ParagraphEnd in that the no-break space is written only when the caller says the
// cell is empty, and in that it may be called with no paragraph open; then only the link and
// inline tags are closed.
std::string THtmlBodyWriter::CloseParagraph(bool cellEmpty)
{
    std::string out = cellEmpty ? "&#160;" : "";
    if (CurrentLink) {
        out += CloseOpenFormatting() + "</a>";
        CurrentLink = nullptr;
    }
    out += CloseInlineTags(State(), Strict());
    if (ParagraphOpen)
        out += CloseParagraphTags(State(), Mode());
    ParagraphOpen = false;
    return out;
}

std::string THtmlBodyWriter::CloseOpenFormatting()
{
    THt2State& state = State();
    const std::string out = CloseInlineTags(state, Strict());
    if (out.empty() && !state.FontTagOpen)
        return out;
    // The state is emptied to match the output, so a closer that runs next does not end the same
    // tags twice. The wanted run font is untouched, and m_reopenAll makes the next visible piece
    // open it again even without a new run tag.
    state.SetStyle(static_cast<uint8_t>(state.Style() & ~3));
    state.Position = 0;
    state.FontTagOpen = false;
    m_reopenAll = true;
    return out;
}

// --- character formatting -----------------------------------------------------------

std::string THtmlBodyWriter::FontChangeTags()
{
    if (!m_pending && !m_reopenAll)
        return {};
    THt2State& state = State();
    const THtmlFont current = StateFont();
    const bool differs = m_reopenAll || current.Color != m_runFont.Color || current.Name != m_runFont.Name ||
                         current.Size != m_runFont.Size || current.Style != m_runFont.Style;
    const bool ebook = Mode() == 3;
    const std::string newTag =
        Strict() ? std::string() : FontOpenTag(m_paragraphFont, m_runFont, m_writer.ExpCompatibleOB, ebook && m_writer.NoStyle);
    // The font tag encloses the inline tags, so when it is opened, replaced or closed all of them
    // must close as well. Only when it stays out of play can the outer ones be left open.
    const bool partial = !m_reopenAll && newTag.empty() && !(differs && state.FontTagOpen);

    // The inline tags nest in the order b, i, sub/sup: closing one closes
    // those inside it too, and they open again when they stay.
    const bool openBold = state.Style() & 1, openItalic = state.Style() & 2;
    const int openPos = TagPosition(state.Position);
    const bool wantBold = m_runFont.Style & 1, wantItalic = m_runFont.Style & 2;
    const int wantPos = TagPosition(m_runPosition);
    int from = 0;
    // The first level that differs decides where closing starts. From bold italic to bold only the
    // italic closes, giving "</i>"; from bold italic to italic the outer tag changes, giving
    // "</i></b><i>". Level 3 means nothing differs and nothing is written.
    if (partial) {
        if (openBold != wantBold)
            from = 0;
        else if (openItalic != wantItalic)
            from = 1;
        else if (openPos != wantPos)
            from = 2;
        else
            from = 3;
    }
    std::string out;
    if (from <= 2 && openPos)
        out += openPos == 1 ? "</sub>" : "</sup>";
    if (from <= 1 && openItalic)
        out += "</i>";
    if (from <= 0 && openBold)
        out += "</b>";
    if (differs) {
        if (state.FontTagOpen) {
            if (!Strict())
                out += "</font>";
            state.FontTagOpen = false;
        }
        if (!newTag.empty()) {
            out += newTag;
            state.FontTagOpen = true;
        }
    }
    if (from <= 0 && wantBold)
        out += "<b>";
    if (from <= 1 && wantItalic)
        out += "<i>";
    if (from <= 2 && wantPos)
        out += wantPos == 1 ? "<sub>" : "<sup>";

    // The state takes over what was just written, so the next change is measured against the real
    // output. Clearing both flags makes further characters of the same run cost nothing.
    state.SetColor(m_runFont.Color);
    state.SetFontName(m_runFont.Name);
    state.SetFontSize(static_cast<int16_t>(m_runFont.Size));
    state.SetStyle(m_runFont.Style);
    state.Position = m_runPosition;
    m_pending = false;
    m_reopenAll = false;
    return out;
}
