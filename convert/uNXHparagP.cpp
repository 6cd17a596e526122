/*
 * Turns one paragraph of markup into text with a record per character, breaks it into lines in
 * printer pixels and draws the lines that fall in a print window. Text and records run in
 * parallel, with one open record past the end that collects the link and run of the next
 * character. Reading comes first, then Layout, then Draw, which goes by the lines Layout built.
 * Layout also flags embedded objects for placing, and DrawLine places them when it next prints
 * them. Widths come from the font selected on the job's canvas, so the box needs a job throughout.
 */
#include "convert/uNXHparagP.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uMyyPrintual.h"
#include "convert/uNXHboxP.h"
#include "foundation/u3Utils_text.h"
#include "platform/Streams.h"
#include "textengine/u3MyFont.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHmarkup_keys.h"
#include "textengine/uTextCanvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The two numbering values that Draw puts a mark in front of; FirstIndent takes any nonzero value
// as numbering.
constexpr uint8_t kNumbered = 6;
constexpr uint8_t kBulleted = 10;

// With `black` the colour is dropped to 0 here, so callers need not change the font itself. A book
// charset of 1, or no book, leaves the Charset that TMeasureFont starts with.
TMeasureFont ToMeasureFont(const TMyFont& f, TNXHset* book, bool black)
{
    TMeasureFont mf;
    mf.Name = f.Name;
    mf.Size = f.Size;
    mf.Style = f.Style;
    mf.Color = black ? 0 : f.Color;
    if (book)
        if (const uint8_t cs = book->GetFontCharSet(); cs != 1)
            mf.Charset = cs;
    return mf;
}

} // namespace

// Gives a line the indent of a continuation line; Layout overwrites it for the first line, which
// adds the first-line indent.
TNXHlineP::TNXHlineP(TNXHparagP* p) : paragraph(p)
{
    if (p)
        indent = p->LeftIndent();
}

// --- reading --------------------------------------------------------------------------

class TPrintParagraphReader : public TMarkupCursor {
public:
    TPrintParagraphReader(TNXHparagP& p, TMemoryStream& stream) : TMarkupCursor(stream), m_p(p), m_stream(stream) {}
    bool Read();

private:
    void Measure();
    void AddChar(char c);
    void ReadIdTag();
    void ReadRunTag();
    bool SkipBlock(char letter);
    // The open record: it belongs to the character not yet read, so tags write their link and run
    // into it before that character arrives.
    TPrintCharRec& Current() { return m_p.m_records.back(); }
    // Closes the current record by opening the next one, which inherits the link in force but no
    // run. It has to go with exactly one byte added to Text, or the indexes of the two drift
    // apart.
    void NewRecord()
    {
        TPrintCharRec next;
        next.link = m_link;
        m_p.m_records.push_back(next);
    }

    TNXHparagP& m_p;
    TMemoryStream& m_stream;
    // Read copies the finished paragraph style in here, and run tags are read against it.
    TMyFont m_paraFont; // the paragraph style's character values
    TMyFont m_font;     // what characters are measured in
    int32_t m_height = 0;
    int32_t m_ascent = 0;
    // The byte before the next one in the same font, or -1 when there is none to kern with.
    int m_previous = -1;
    // The link that new records get, -1 outside a link; it holds until a '%' tag ends it.
    int32_t m_link = -1;
};

// Selects m_font on the canvas and keeps its height and ascent for the characters that follow.
// Forgetting the previous byte keeps a kerning pair from spanning two fonts.
void TPrintParagraphReader::Measure()
{
    m_p.SelectFont(m_font, m_p.m_box.Job() && m_p.m_box.Job()->ColourAsBlack, m_height, m_ascent);
    m_previous = -1;
}

void TPrintParagraphReader::AddChar(char c)
{
    // Control bytes such as line ends get neither a record nor a place in Text.
    if (static_cast<unsigned char>(c) < 32)
        return;
    TTextCanvas& canvas = m_p.m_box.Job()->Canvas();
    int32_t width;
    if (m_previous < 0) {
        width = canvas.TextWidth(&c, 1);
    } else {
        // The width is what this character adds after its neighbour, so kerning is counted. If "A"
        // measures 10 and "AV" 18, the V gets 8, whatever it measures alone.
        const char pair[2] = {static_cast<char>(m_previous), c};
        width = canvas.TextWidth(pair, 2) - canvas.TextWidth(pair, 1);
    }
    m_previous = static_cast<unsigned char>(c);
    TPrintCharRec& r = Current();
    r.width = r.drawnWidth = width;
    r.height = m_height;
    r.ascent = m_ascent;
    NewRecord();
    m_p.Text += c;
}

// Handles a tag that carries an id: kind 255 embeds an object as one blank in Text, kinds 0, 3 and
// 111 open a link, and other kinds are passed over.
void TPrintParagraphReader::ReadIdTag()
{
    uint8_t kind = 0;
    uint32_t number = 0, id = 0;
    if (!IdTag(kind, number, id)) {
        SkipTag();
        Current().link = m_link;
        return;
    }
    if (kind == 255) {
        TNXHboxP& box = m_p.m_box;
        TNXHtesto* instance = box.Job() ? box.Job()->PageInstance() : nullptr;
        TNXHoggetto* object = instance ? instance->GetPrintObject(static_cast<int32_t>(number)) : nullptr;
        // The open record was made before this tag, so the link is written again here.
        Current().link = m_link;
        if (!object) {
            SkipTag();
            // A blank of no size stands for the missing object.
            TPrintCharRec& r = Current();
            r.width = r.drawnWidth = r.height = r.ascent = 0;
            NewRecord();
            m_p.Text += ' ';
            m_previous = -1;
            return;
        }
        auto* table = qobject_cast<TMyyTableP*>(object->PrintObject());
        // The cells of a table stand in this same stream: the stream is set to the reader's place,
        // the table reads on from there, and the reader resumes where it stopped. The place moves
        // only forward and not past m_size. An object that is the box itself is not loaded into
        // itself.
        if (table && object->Type() == T(TOggettiHel::tabellaHtml) && table != &box) {
            Advance(11);
            m_stream.SetPosition(static_cast<int64_t>(m_pos));
            table->LoadCells(box, m_stream);
            const int64_t reached = m_stream.Position();
            if (reached > static_cast<int64_t>(m_pos))
                m_pos = std::min(static_cast<size_t>(reached), m_size);
        } else {
            SkipTag();
        }
        TPrintCharRec& r = Current();
        const TNXHpageP& job = *box.Job();
        int w = 0, h = 0;
        object->GetPrintExtent(job.XMultiplier, job.YMultiplier, w, h);
        // A first size for the object; Layout asks again once the printable has been fitted to the
        // line, and sets the ascent by the vertical alignment.
        r.width = r.drawnWidth = w;
        r.height = h;
        r.ascent = h;
        m_p.m_objects.push_back(object);
        // The record holds an index into m_objects, not the pointer, so the object has to be
        // pushed first.
        r.object = static_cast<int32_t>(m_p.m_objects.size() - 1);
        NewRecord();
        m_p.Text += ' ';
        m_previous = -1;
        return;
    }
    if (kind == 0 || kind == 3 || kind == 111) {
        m_link = static_cast<int32_t>(id);
        // The font is changed and measured before the next character, because link text may have a
        // size of its own.
        ApplyLinkFont(m_font, m_p.Style());
        Measure();
    }
    SkipTag();
    Current().link = m_link;
}

void TPrintParagraphReader::ReadRunTag()
{
    Advance(3); // "<Y "
    StartTag();
    TNXHFontStyle& work = m_p.Style().FontStyle();
    auto& runs = m_p.m_runs;
    const int32_t current = Current().run;
    // When the open record already has a run, two run tags follow each other with no character
    // between, and the second changes that run. This is settled before StoreRunTag, which is
    // handed the record's run to set.
    const bool update = current >= 0 && current < static_cast<int32_t>(runs.size());
    ReadRunTagKeys(*this, work, m_paraFont, update);
    SkipTag();
    StoreRunTag(runs, Current().run, update, work, m_p.Style(), m_link, m_font);
    Measure();
}

// Skips a whole block with its contents. False means the tag or the block is never closed; Read
// then takes the text as ended.
bool TPrintParagraphReader::SkipBlock(char letter)
{
    const size_t gt = Find('>', m_pos);
    if (gt == npos) {
        m_pos = EndOfText(m_pos);
        return false;
    }
    const size_t end = BlockEnd(letter, gt + 1);
    m_pos = end != npos ? end : m_size; // no closing tag: the text ends here
    return end != npos;
}

// Reads from the first '<' after the stream's place. True means the text ends with this paragraph;
// false means another 'Z' tag follows, and the stream stands on it. When no paragraph can be read
// the result is also false, but the stream has not moved, which is how the caller can tell the two
// apart.
bool TPrintParagraphReader::Read()
{
    m_pos = static_cast<size_t>(std::max<int64_t>(m_stream.Position(), 0));
    const size_t lt = Find('<', m_pos);
    if (lt == npos)
        return false;
    TNXHboxP& box = m_p.m_box;
    box.HoldLayout();
    // Releases the layout hold on each way out, the early return and exceptions included.
    struct Release {
        TNXHboxP& b;
        ~Release() { b.ReleaseLayout(); }
    } release{box};

    m_pos = lt;
    Advance(3); // "<Z "
    StartTag();
    int32_t index = -1;
    if (Number("S", index) != TMarkupKey::Present || index < 0) {
        SkipTag();
        return false; // the stream stays: the box stops reading this text
    }
    TNXHParaStyle& st = m_p.Style();
    TNXHset* book = box.Book();
    // The base style goes in before the tag's keys, so that the keys override it. The character
    // values are copied only after the keys are read, since those may change the font.
    st.SetBaseStyle(book ? book->FindObject(T(TOggettiHel::stileParagrafo), index) : nullptr);
    m_paraFont.Assign(st);
    ReadParagraphTagKeys(*this, st);
    st.FontStyle().Assign(st);
    m_paraFont.Assign(st);
    m_font.Assign(st.FontStyle());
    Measure();
    // Taken right after Measure, while m_height is still that of the paragraph's own font;
    // FinishLine falls back on it for a line with nothing of any height.
    m_p.m_defaultHeight = m_height;
    m_link = -1;
    // Only the records are reset. Text, runs and objects are appended to, so the indexes match
    // only for a paragraph that starts out empty.
    m_p.m_records.clear();
    NewRecord();
    SkipTag();

    bool result = false;
    bool stopped = false;
    while (!stopped && !AtEnd()) {
        const char c = m_b[m_pos];
        if (c == '&') {
            AddChar(ReadEntity());
            continue;
        }
        if (c != '<') {
            ++m_pos;
            AddChar(c);
            continue;
        }
        const char tag = Peek(1);
        switch (tag) {
        case '$': ReadIdTag(); break;
        case '%':
            m_link = -1;
            // The open record inherited the link that ends here, so clearing m_link alone would
            // leave the next character linked.
            Current().link = -1;
            m_font.Assign(st.FontStyle());
            Measure();
            SkipTag();
            break;
        case 'D':
        case 'F':
        case 'R':
            if (!SkipBlock(tag))
                stopped = true, result = true;
            break;
        case 'T':
            Advance(3);
            result = true;
            stopped = true;
            break;
        case 'Y': ReadRunTag(); break;
        case 'Z': stopped = true; break;
        default: SkipTag(); break;
        }
    }
    if (!stopped)
        result = true; // the zero byte, or the stream's end
    m_stream.SetPosition(static_cast<int64_t>(m_pos));
    return result;
}

// --- the paragraph --------------------------------------------------------------------

TNXHparagP::TNXHparagP(TNXHboxP& box) : m_box(box), m_style(std::make_unique<TNXHParaStyle>())
{
    // One open record exists from the start, so m_records.front() is valid even for an empty text.
    m_records.emplace_back();
}

TNXHparagP::~TNXHparagP() = default;

bool TNXHparagP::ReadMarkup(TMemoryStream& stream)
{
    TMarkupDamageScope damage;
    TPrintParagraphReader reader(*this, stream);
    return reader.Read();
}

// The margin is in screen pixels and converted; the cell padding is added as it stands.
int32_t TNXHparagP::LeftIndent() const
{
    return ToPrinterX(m_style->GetLeftMargin()) + (m_box.IsCellBox() ? m_box.CellPadding : 0);
}

int32_t TNXHparagP::RightIndent() const
{
    return ToPrinterX(m_style->GetRightMargin()) + (m_box.IsCellBox() ? m_box.CellPadding : 0);
}

// A numbered paragraph with a negative first indent starts its text at the left margin, and Draw
// hangs the number in the space to the left of it.
int32_t TNXHparagP::FirstIndent() const
{
    const int32_t v = m_style->GetFirstIndent();
    const uint8_t n = m_style->GetNumbering();
    if (v < 0 && n != 0)
        return 0;
    return ToPrinterX(v);
}

int32_t TNXHparagP::TopSpacing() const { return ToPrinterY(m_style->GetTopMargin()); }
// Both margins are added before the conversion, so they are converted as one distance.
int32_t TNXHparagP::SpacingPair() const
{
    return ToPrinterY(m_style->GetTopMargin() + m_style->GetBottomMargin());
}
int32_t TNXHparagP::FixedLineHeight() const
{
    return m_style->GetLineHeight() > 0 ? ToPrinterY(m_style->GetLineHeight()) : 0;
}

// Leaves the font selected on the canvas, which the TextWidth and TextOut calls after it rely on.
// Position 1 adds half the height below the text, position 2 raises the ascent instead: with
// height 20 and ascent 16 the results are 30 and 16, or 20 and 26. Drawing starts at baseline
// minus ascent, so position 2 prints 10 higher.
void TNXHparagP::SelectFont(const TMyFont& font, bool black, int32_t& height, int32_t& ascent) const
{
    TTextCanvas& canvas = m_box.Job()->Canvas();
    canvas.SelectFont(ToMeasureFont(font, m_box.Book(), black));
    const TTextMetrics tm = canvas.GetTextMetrics();
    height = tm.tmHeight;
    ascent = tm.tmAscent;
    if (font.Position == 1)
        height += height / 2;
    else if (font.Position == 2)
        ascent += tm.tmHeight / 2;
}

// Sets height and alignment once the line's characters are known; `remaining` is the width left
// over. line.first, count and ascent have to be final by now.
void TNXHparagP::FinishLine(TNXHlineP& line, int32_t remaining, bool last)
{
    int32_t height = 0;
    for (int32_t i = line.first; i < line.first + line.count; ++i) {
        const TPrintCharRec& r = m_records[static_cast<size_t>(i)];
        // The line's ascent plus the deepest part below the baseline. With a line ascent of 30, a
        // record of height 25 and ascent 20 asks for 35.
        height = std::max(height, line.ascent + r.height - r.ascent);
    }
    if (height == 0)
        height = m_defaultHeight > 0 ? m_defaultHeight : 20;
    line.height = height;
    switch (m_style->GetAlignment()) {
    case 1: line.alignOffset = remaining; break;
    case 2: line.alignOffset = remaining / 2; break;
    case 3:
        line.alignOffset = 0;
        // Justifies by widening the blanks, except on the last line. The line's final character is
        // left out, so a trailing blank takes no share. With 10 pixels over 3 blanks they get 4, 3
        // and 3. Only drawnWidth grows; width stays as measured for line breaking. An object also
        // stands as a blank in Text and so takes a share.
        if (!last && remaining > 0) {
            std::vector<int32_t> blanks;
            for (int32_t i = line.first; i < line.first + line.count - 1; ++i)
                if (Text[static_cast<size_t>(i)] == ' ')
                    blanks.push_back(i);
            if (!blanks.empty()) {
                const int32_t n = static_cast<int32_t>(blanks.size());
                for (int32_t k = 0; k < n; ++k)
                    m_records[static_cast<size_t>(blanks[static_cast<size_t>(k)])].drawnWidth +=
                        remaining / n + (k < remaining % n ? 1 : 0);
            }
        }
        break;
    default: line.alignOffset = 0; break;
    }
    // A fixed line height wins over the computed one, even when the contents are taller.
    if (const int32_t fixed = FixedLineHeight(); fixed > 0)
        line.height = fixed;
}

// Breaks the text into lines from y down and returns the y where the next paragraph starts.
// Characters are added one by one; when one does not fit, the line is cut after its last blank and
// the characters behind that blank move to the next line. A word without a blank before it runs
// over the edge and widens the box's widest line.
int32_t TNXHparagP::Layout(int32_t y)
{
    m_box.HoldLayout();
    struct Release {
        TNXHboxP& b;
        ~Release() { b.ReleaseLayout(); }
    } release{m_box};
    Top = y;
    Bottom = y;
    AvailableWidth = m_box.LayoutWidth;
    const int32_t left = LeftIndent();
    const int32_t right = RightIndent();
    const int32_t firstIndent = FirstIndent();
    int32_t remaining = AvailableWidth - left - right - firstIndent;
    int32_t lineWidth = remaining;
    // The index just after the last blank on the line, -1 for none, with the width left at that
    // point.
    int32_t brk = -1;
    int32_t brkRemaining = 0;
    int32_t ascentSinceBreak = 0;
    const TNXHpageP& job = *m_box.Job();
    const int32_t fixed = FixedLineHeight();

    std::vector<std::unique_ptr<TNXHlineP>> lines;
    // The new line's top comes from the previous line's height, so that line must have gone
    // through FinishLine first.
    auto start = [&](int32_t first) -> TNXHlineP& {
        auto line = std::make_unique<TNXHlineP>(this);
        line->first = first;
        if (lines.empty()) {
            line->indent = left + firstIndent;
        } else {
            const TNXHlineP& prev = *lines.back();
            line->top = prev.top + prev.height;
        }
        lines.push_back(std::move(line));
        return *lines.back();
    };
    // Captures `remaining` by reference: it has to hold the finished line's leftover on entry, and
    // it holds the full width of a continuation line on return.
    auto newLine = [&](int32_t first) -> TNXHlineP& {
        FinishLine(*lines.back(), remaining, false);
        remaining = lineWidth = AvailableWidth - left - right;
        return start(first);
    };
    TNXHlineP* line = &start(0);

    const int32_t n = static_cast<int32_t>(Text.size());
    for (int32_t i = 0; i < n; ++i) {
        TPrintCharRec& r = m_records[static_cast<size_t>(i)];
        if (r.object >= 0) {
            TNXHoggetto* o = m_objects[static_cast<size_t>(r.object)];
            QObject* printable = o->PrintObject();
            if (auto* table = qobject_cast<TMyyTableP*>(printable)) {
                // Printables are fitted to the line's full width before their extent is asked for.
                // Those that are not tables are measured only while they have no parent, so a
                // second layout does not measure them again.
                table->SetAvailableWidth(lineWidth);
            } else if (auto* p = qobject_cast<TMyyPrintual*>(printable); p && !p->ParentP()) {
                p->SetParentP(&m_box);
                p->UpdateSize();
                p->Measure(lineWidth);
            }
            int w = 0, h = 0;
            o->GetPrintExtent(job.XMultiplier, job.YMultiplier, w, h);
            r.width = r.drawnWidth = w;
            r.height = h;
            // The ascent decides how the object sits on the baseline. At height 40, case 4 puts 20
            // above and 20 below, case 3 hangs it wholly below, and otherwise its bottom rests on
            // the baseline.
            switch (o->GetVerticalAlign()) {
            case 3: r.ascent = 0; break;
            case 4: r.ascent = h / 2; break;
            default: r.ascent = h; break;
            }
            // Asks DrawLine to place the object; until then it is parked far to the left.
            o->SetPlaceControl(true);
            if (auto* p = qobject_cast<TPrintual*>(printable))
                p->SetLeft(-20000);
        }
        const int32_t w = r.width;
        auto join = [&] {
            remaining -= w;
            line->ascent = std::max(line->ascent, r.ascent);
            ascentSinceBreak = std::max(ascentSinceBreak, r.ascent);
            ++line->count;
            if (Text[static_cast<size_t>(i)] == ' ') {
                brk = i + 1;
                brkRemaining = remaining;
                ascentSinceBreak = 0;
            }
        };
        // A character that would fill the line exactly counts as not fitting.
        if (remaining - w > 0) {
            join();
        } else if (line->count > 0) {
            if (brk < 0 && i > 0 && Text[static_cast<size_t>(i - 1)] == ' ') {
                brk = i;
                brkRemaining = remaining;
                ascentSinceBreak = 0;
            }
            if (brk < 0) {
                join(); // overflows
            } else {
                // The width of the characters after the break: with 40 left at the break and 5
                // left now, 35 pixels move down. `remaining` goes back to its value at the break
                // before newLine, as FinishLine aligns the cut line by it, and the carried width
                // is then taken from the new line.
                const int32_t carriedWidth = brkRemaining - remaining;
                const int32_t carriedAscent = ascentSinceBreak;
                line->count = brk - line->first;
                remaining = std::max(brkRemaining, 0);
                const int32_t from = brk;
                line = &newLine(from);
                remaining -= carriedWidth;
                line->count = i - from;
                line->ascent = carriedAscent;
                if (fixed > 0)
                    line->height = fixed;
                brk = -1;
                ascentSinceBreak = carriedAscent;
                join();
            }
        } else {
            // Nothing is on the line yet and even this one item is too wide, so it gets the line
            // to itself. The next line is opened only if more text follows, which avoids an empty
            // line at the end.
            line->count = 1;
            line->ascent = std::max(line->ascent, r.ascent);
            remaining -= w;
            // `remaining` is negative here, so the overflow is added: a layout width of 200 with
            // -15 left reports 215.
            if (remaining < 0)
                m_box.RaiseWidestLine(m_box.LayoutWidth - remaining);
            remaining = 0;
            brk = -1;
            ascentSinceBreak = 0;
            if (i < n - 1)
                line = &newLine(i + 1);
            continue;
        }
        if (remaining < 0)
            m_box.RaiseWidestLine(m_box.LayoutWidth - remaining);
    }
    line->count = n - line->first;
    FinishLine(*line, remaining, true);
    const int32_t height = SpacingPair() + line->top + line->height;
    // Bottom is the last pixel row, not the one after. From y 100 with spacing 10, line top 40 and
    // line height 20, the height is 70, Bottom 169 and the result 170.
    Bottom = y + height - 1;
    m_lines = std::move(lines);
    return y + height;
}

// --- drawing ------------------------------------------------------------------------------

void TNXHparagP::Draw(int32_t windowTop, int32_t windowBottom, bool black)
{
    TNXHpageP& job = *m_box.Job();
    TTextCanvas& canvas = job.Canvas();
    const int32_t contentTop = TopSpacing() + Top + m_box.AbsoluteTop();
    const int32_t sheetTop = contentTop + job.TopOffset();
    const int32_t xOrigin = job.LeftMarginPx() + m_box.AbsoluteLeft();

    TMyFont font;
    font.Assign(*m_style);
    int32_t height = 0, ascent = 0;
    SelectFont(font, black, height, ascent);
    TCanvasBrush brush = canvas.Brush();
    brush.Style = TBrushStyle::bsClear;
    canvas.SetBrush(brush);

    const uint8_t numbering = m_style->GetNumbering();
    if ((numbering == kNumbered || numbering == kBulleted) && !m_lines.empty()) {
        const int32_t first = m_style->GetFirstIndent();
        const int32_t leftMargin = m_style->GetLeftMargin();
        std::string text;
        int32_t x = 0;
        if (numbering == kNumbered) {
            text = std::to_string(Number) + ". ";
            const int32_t w = canvas.TextWidth(text.data(), static_cast<int>(text.size()));
            // With a negative first indent the number hangs left of the text: margin 30 and indent
            // -20 put it at 10. Otherwise it starts at the margin if it fits the indent, and ends
            // at the margin if it is wider.
            if (first < 0)
                x = ToPrinterX(leftMargin + first);
            else if (w > ToPrinterX(first))
                x = ToPrinterX(leftMargin) - w;
            else
                x = ToPrinterX(leftMargin);
        } else {
            text = "w";
            TMyFont bullet;
            bullet.Assign(*m_style);
            bullet.Name = "Wingdings";
            int32_t bh = 0, ba = 0;
            SelectFont(bullet, black, bh, ba);
            if (first < 0)
                x = ToPrinterX(leftMargin + first);
            else if (first < 10)
                x = ToPrinterX(leftMargin - 10);
            else
                x = ToPrinterX(leftMargin);
        }
        const TNXHlineP& l = *m_lines.front();
        const int32_t y = sheetTop + l.top + l.ascent - m_records.front().ascent;
        // The mark prints only when its top lies in the window, so adjoining windows do not both
        // print it.
        if (y - job.TopOffset() >= windowTop && y - job.TopOffset() < windowBottom)
            canvas.TextOut(xOrigin + x, y, text);
        // The bullet was drawn in another font; the paragraph's font is selected again.
        if (numbering == kBulleted)
            SelectFont(font, black, height, ascent);
    }

    const bool table = IsTableParagraph(*this) != nullptr;
    for (const auto& l : m_lines) {
        const int32_t top = contentTop + l->top;
        // A line that touches the window is drawn, so one that crosses its edge is drawn for both
        // neighbours. A table paragraph skips the test and is drawn for each window.
        if (table || (top + l->height >= windowTop && top < windowBottom))
            DrawLine(*l, contentTop, xOrigin, black);
    }
}

// Draws a line from left to right, putting out stretches of plain characters in one call. Blanks,
// objects and the first character of a run go singly, because their advance or font may differ.
void TNXHparagP::DrawLine(const TNXHlineP& line, int32_t contentTop, int32_t xOrigin, bool black)
{
    TNXHpageP& job = *m_box.Job();
    TTextCanvas& canvas = job.Canvas();
    const TNXHParaStyle& st = *m_style;
    const int32_t sheetTop = contentTop + job.TopOffset();
    const int32_t baseline = sheetTop + line.top + line.ascent;
    int32_t x = xOrigin + line.alignOffset + line.indent;

    TMyFont font;
    int32_t fh = 0, fa = 0;
    auto paragraphFont = [&] {
        font.Assign(st);
        SelectFont(font, black, fh, fa);
        return VerticalPositionOffset(font.Position, fh);
    };
    int32_t voffset = paragraphFont();
    int32_t currentLink = -1;
    int32_t currentRun = -1;

    const int32_t end = line.first + line.count;
    int32_t i = line.first;
    while (i < end) {
        const TPrintCharRec& r = m_records[static_cast<size_t>(i)];
        // Plain characters need no font change: no run starts, no object stands there and the link
        // is the current one. Blanks are excluded because justifying may have widened them.
        auto plain = [&](int32_t k) {
            const TPrintCharRec& q = m_records[static_cast<size_t>(k)];
            return q.run < 0 && q.object < 0 && Text[static_cast<size_t>(k)] != ' ' && q.link == currentLink;
        };
        if (plain(i)) {
            int32_t j = i;
            int32_t sum = 0;
            while (j < end && plain(j)) {
                sum += m_records[static_cast<size_t>(j)].drawnWidth;
                ++j;
            }
            const char* bytes = Text.data() + i;
            const int count = j - i;
            const int32_t measured = canvas.TextWidth(bytes, count);
            // The stretch goes out whole if the canvas measures it within 5 pixels of the laid-out
            // sum. Otherwise each character is placed by its freshly measured width.
            if (std::abs(measured - sum) < 5) {
                canvas.TextOut(x, baseline - r.ascent + voffset, std::string_view(bytes, static_cast<size_t>(count)));
            } else {
                int32_t cx = x;
                int previous = -1;
                for (int32_t k = i; k < j; ++k) {
                    const char c = Text[static_cast<size_t>(k)];
                    int32_t w;
                    if (previous < 0) {
                        w = canvas.TextWidth(&c, 1);
                    } else {
                        const char pair[2] = {static_cast<char>(previous), c};
                        w = canvas.TextWidth(pair, 2) - canvas.TextWidth(pair, 1);
                    }
                    previous = static_cast<unsigned char>(c);
                    TPrintCharRec& q = m_records[static_cast<size_t>(k)];
                    canvas.TextOut(cx, baseline - q.ascent + voffset, std::string_view(&c, 1));
                    q.width = q.drawnWidth = w;
                    cx += w;
                }
            }
            // Advances by the laid-out sum in both cases, so what follows stays where the layout
            // put it.
            x += sum;
            i = j;
            continue;
        }
        // A character alone.
        const bool startsRun = r.run >= 0 && r.run < static_cast<int32_t>(m_runs.size());
        if (startsRun) {
            if (currentLink == -1 || st.GetLinkSize() < 0) {
                font.Assign(*m_runs[static_cast<size_t>(r.run)]);
                SelectFont(font, black, fh, fa);
                voffset = VerticalPositionOffset(font.Position, fh);
            }
            // Remembered even when a link keeps its own font, so that the run's font can return
            // when the link ends.
            currentRun = r.run;
        }
        if (r.link != currentLink || startsRun) {
            currentLink = r.link;
            if (currentLink == -1) {
                if (currentRun >= 0) {
                    font.Assign(*m_runs[static_cast<size_t>(currentRun)]);
                    SelectFont(font, black, fh, fa);
                    voffset = VerticalPositionOffset(font.Position, fh);
                } else {
                    voffset = paragraphFont();
                }
            } else {
                // The link style is toggled against the current style: a bit set in both is
                // switched off, so a bold link style on bold text prints it not bold.
                font.Style = TFontStyles::FromBits(font.Style.Bits() ^ st.GetLinkStyle().Bits());
                font.Color = st.GetLinkColor();
                if (st.GetLinkSize() > 0)
                    font.Size = st.GetLinkSize();
                SelectFont(font, black, fh, fa);
            }
        }
        if (r.object >= 0) {
            TNXHoggetto* o = m_objects[static_cast<size_t>(r.object)];
            auto* p = qobject_cast<TPrintual*>(o->PrintObject());
            if (p) {
                // Placed once after each layout, since the flags are cleared. The bounds are
                // relative to the box, so its absolute position and the left margin, both
                // contained in x, are taken off again.
                if (o->PlaceControl() || o->FocusWhenPlaced()) {
                    o->SetPlaceControl(false);
                    o->SetFocusWhenPlaced(false);
                    p->SetParentP(&m_box);
                    p->SetBounds(x - m_box.AbsoluteLeft() - job.LeftMarginPx(),
                                 contentTop + line.top + line.ascent - r.ascent - m_box.AbsoluteTop(), p->Width(),
                                 p->Height());
                }
                p->Print();
                // The object may have changed the font and the brush.
                SelectFont(font, black, fh, fa);
            }
        } else {
            const char c = Text[static_cast<size_t>(i)];
            canvas.TextOut(x, baseline - r.ascent + voffset, std::string_view(&c, 1));
        }
        x += r.drawnWidth;
        ++i;
    }
}

// Looks only at the first character; a table further on in the text does not make it a table
// paragraph.
TMyyTableP* IsTableParagraph(const TNXHparagP& p)
{
    if (p.Text.empty() || p.Text[0] != ' ')
        return nullptr;
    const TPrintCharRec& r = p.Records().front();
    if (r.object < 0 || r.object >= static_cast<int32_t>(p.Objects().size()))
        return nullptr;
    TNXHoggetto* o = p.Objects()[static_cast<size_t>(r.object)];
    return o ? qobject_cast<TMyyTableP*>(o->PrintObject()) : nullptr;
}

// Counts the blanks that stand for pictures of type immagineNew; typed blanks and other objects do
// not count.
int CountPictureSpaces(const TNXHparagP& p)
{
    int count = 0;
    for (size_t i = 0; i < p.Text.size() && i < p.Records().size(); ++i) {
        const int32_t k = p.Records()[i].object;
        if (p.Text[i] == ' ' && k >= 0 && k < static_cast<int32_t>(p.Objects().size()) &&
            p.Objects()[static_cast<size_t>(k)]->Type() == T(TOggettiHel::immagineNew))
            ++count;
    }
    return count;
}

// Moves text of position 1 down by half the font height, 20 giving 10. Position 2 needs no offset,
// as SelectFont has already raised its ascent.
int32_t VerticalPositionOffset(int position, int32_t fontHeight)
{
    return position == 1 ? std::abs(fontHeight) / 2 : 0;
}
