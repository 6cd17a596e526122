/*
 * Breaks one paragraph into lines, aligns them, and returns where the next paragraph starts.
 * LayoutParagraph stores the top and layout width in the paragraph, then a TLineBreaker walks the
 * characters, tracking the room left on the line and the last point where it may break. When a
 * character no longer fits, the line is closed at that point and the characters after it open the
 * next line. Object sizes and drawn widths go straight into the paragraph's records; the finished
 * lines replace the old ones only at the end.
 */
#include "textengine/uNXHlayout.h"

#include "book/uNXHoggetto.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"

#include <QObject>
#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Holds the page's own scroll range for one scope.
class TAutoScrollHold {
public:
    // Resuming in the destructor keeps the pair matched even when layout raises.
    explicit TAutoScrollHold(TParagraphBox& box) : m_box(box) { m_box.SuspendAutoScroll(); }
    ~TAutoScrollHold() { m_box.ResumeAutoScroll(); }
    TAutoScrollHold(const TAutoScrollHold&) = delete;
    TAutoScrollHold& operator=(const TAutoScrollHold&) = delete;

private:
    TParagraphBox& m_box;
};

// Good for one run, since the finished lines are moved out at its end. The records are held by
// reference, so measuring and justifying change the paragraph itself. The paragraph's top and
// layout width must be set before construction, because values derived from them are fixed here.
class TLineBreaker {
public:
    explicit TLineBreaker(TNXHparag& p)
        : m_p(p), m_box(*p.Box()), m_recs(p.Records()), m_left(p.GetLeftMargin()),
          m_restWidth(p.layoutWidth - p.GetLeftMargin() - p.GetRightMargin()),
          m_textTop(p.top + p.Style().GetTopMargin())
    {
    }

    // Breaks the paragraph; the new lines are handed back.
    std::vector<std::unique_ptr<TNXHline>> Run();

private:
    void MeasureObject(TNXHcharRec& r, TNXHoggetto& object);
    void Add(const TNXHcharRec& r);
    void RecordOverflow();
    void StartLine(int first, int carried, int32_t carriedWidth);
    void Finish(TNXHline& line, bool last);

    TNXHparag& m_p;
    TParagraphBox& m_box;
    std::vector<TNXHcharRec>& m_recs;
    const int32_t m_left;
    const int32_t m_restWidth;
    const int32_t m_textTop;

    std::vector<std::unique_ptr<TNXHline>> m_lines;
    TNXHline* m_line = nullptr;
    int32_t m_available = 0;
    // Room left on the current line; below zero once a word has overflowed it.
    int32_t m_free = 0;
    // Index of the first character after the last blank on this line, -1 while there is none.
    int m_break = -1;
    // The room left at that point; its difference to m_free is the width of the characters since.
    int32_t m_breakFree = 0;
    int32_t m_maxAscent = 0; // the largest ascent since the break point
};

std::vector<std::unique_ptr<TNXHline>> TLineBreaker::Run()
{
    m_available = m_p.GetFirstLineWidth();
    m_free = m_available;
    m_lines.push_back(std::make_unique<TNXHline>(&m_p));
    m_line = m_lines.back().get();
    m_line->indent = m_left + m_p.GetFirstIndent();

    const int n = m_p.TextLength();
    const int records = static_cast<int>(m_recs.size());
    // Blanks spread by an earlier layout of a justified line get their
    // measured widths back: the line may be another one now, or the last.
    for (int i = 0; i < n && i < records; ++i)
        if (m_p.text[static_cast<size_t>(i)] == ' ')
            m_recs[static_cast<size_t>(i)].drawnWidth = m_recs[static_cast<size_t>(i)].width;
    for (int i = 0; i < n && i < records; ++i) {
        TNXHcharRec& r = m_recs[static_cast<size_t>(i)];
        if (TNXHoggetto* object = m_p.ObjectOf(i))
            MeasureObject(r, *object);

        // Strictly greater than zero: with 10 pixels left, a character of 9 stays and one of 10
        // does not.
        const bool fits = m_free - r.width > 0;
        if (!fits) {
            // A character too wide for an empty line stays there, as no later line would suit it
            // better. The room is set to zero so that alignment never shifts the line by a
            // negative amount.
            if (m_line->count == 0) {
                Add(r);
                RecordOverflow();
                m_free = 0;
                if (i != n - 1)
                    StartLine(i + 1, 0, 0);
                continue;
            }
            if (m_break < 0 && i > 0 && m_p.text[static_cast<size_t>(i - 1)] == ' ') {
                m_break = i;
                m_breakFree = m_free;
                m_maxAscent = 0;
            }
            // Widths 20, 20, a blank of 10, then 20, 20, 20 on a line of 100: after the blank the
            // break is 3 with 50 free, and the sixth character finds only 10. The line keeps three
            // characters, 50 - 10 = 40 pixels move down with the next two, and the sixth is added
            // behind them.
            if (m_break >= 0) {
                const int b = m_break;
                m_line->count = b - m_line->first;
                const int32_t carriedWidth = m_breakFree - m_free;
                // The closed line is aligned with the room it had at the break. That is negative
                // when a long word overflowed before the blank, hence the floor.
                m_free = std::max(m_breakFree, 0);
                StartLine(b, i - b, carriedWidth);
                Add(r);
                RecordOverflow();
                // A blank carried to the new line is a break opportunity
                // there like any other.
                if (m_p.text[static_cast<size_t>(i)] == ' ') {
                    m_break = i + 1;
                    m_breakFree = m_free;
                    m_maxAscent = 0;
                }
                continue;
            }
            // A word longer than the line overflows it.
        }
        Add(r);
        RecordOverflow();
        if (m_p.text[static_cast<size_t>(i)] == ' ') {
            m_break = i + 1;
            m_breakFree = m_free;
            m_maxAscent = 0;
        }
    }

    // An empty paragraph also ends here with one line of no characters, so the result is never
    // empty.
    m_line->count = std::max(0, n - m_line->first);
    if (m_free < 0) {
        RecordOverflow();
        m_free = 0;
    }
    Finish(*m_line, true);
    return std::move(m_lines);
}

// The object is offered the full width of the current line, not the room left on it, and its
// extent is read only after its control was given that width.
void TLineBreaker::MeasureObject(TNXHcharRec& r, TNXHoggetto& object)
{
    int room = 0;
    if (object.Type() == T(TOggettiHel::tabellaHtml)) {
        if (TTableControl* table = TableControlOf(&object)) {
            table->FitToWidth(m_available);
            room = table->RoomAbove();
        }
    } else if (auto* control = dynamic_cast<TInlineControl*>(object.Control())) {
        if (!control->Hosted()) {
            m_box.AdoptControl(object);
            control->ApplyObject();
        }
        try {
            control->SetReferenceWidth(m_available);
        } catch (const std::exception&) {
            // A control that cannot take the width keeps its own.
        }
        if (control->FollowsPageHeight())
            m_box.NoteHeightFollower();
    }
    int width = 0;
    int height = 0;
    object.GetInlineExtent(m_box.ReadOnly() ? 1 : 0, width, height);
    r.width = r.drawnWidth = width;
    r.height = height;
    switch (object.GetVerticalAlign()) {
    case 3: r.ascent = 0; break;           // hangs below the base line
    case 4: r.ascent = height / 2; break;  // centred on it
    default: r.ascent = height; break;     // stands on it
    }
    // Raising both by the same amount leaves the part below the base line unchanged.
    r.height += room;
    r.ascent += room;
    object.SetPlaceControl(true);
    if (object.Control())
        m_box.ParkControl(object);
}

void TLineBreaker::Add(const TNXHcharRec& r)
{
    m_free -= r.width;
    m_line->ascent = std::max(m_line->ascent, r.ascent);
    m_maxAscent = std::max(m_maxAscent, r.ascent);
    ++m_line->count;
}

void TLineBreaker::RecordOverflow()
{
    // A layout width of 300 with -20 free raises the content width to 320.
    if (m_free < 0)
        m_box.RaiseContentWidth(m_p.layoutWidth - m_free);
}

void TLineBreaker::StartLine(int first, int carried, int32_t carriedWidth)
{
    // Has to come first: it reads the old line's room and width, which are reset below, and sets
    // the height that places the new line.
    Finish(*m_line, false);
    const TNXHline& previous = *m_line;
    m_break = -1;
    m_available = m_free = m_restWidth;
    auto line = std::make_unique<TNXHline>(&m_p);
    line->first = first;
    line->indent = m_left;
    line->top = previous.top + previous.height;
    if (carried > 0) {
        line->count = carried;
        line->ascent = m_maxAscent;
        m_free -= carriedWidth;
    }
    m_maxAscent = 0;
    m_lines.push_back(std::move(line));
    m_line = m_lines.back().get();
}

void TLineBreaker::Finish(TNXHline& line, bool last)
{
    const int end = std::min(line.first + line.count, static_cast<int>(m_recs.size()));
    int32_t height = 0;
    for (int i = line.first; i < end; ++i) {
        const TNXHcharRec& r = m_recs[static_cast<size_t>(i)];
        // The line's ascent plus the deepest part below the base line. With an ascent of 12, a
        // record 15 high with ascent 12 gives 15 and one 20 high with ascent 10 gives 22, so the
        // line is 22 high.
        height = std::max(height, line.ascent + r.height - r.ascent);
    }
    line.height = height != 0 ? height : m_p.defaultLineHeight;

    line.alignOffset = 0;
    switch (m_p.Style().GetAlignment()) {
    case 1: line.alignOffset = m_free; break;
    case 2: line.alignOffset = m_free / 2; break;
    case 3:
        if (!last) {
            // The spare pixels go to the blanks, the last character excepted.
            std::vector<int> blanks;
            for (int i = line.first; i < end - 1; ++i)
                if (m_p.text[static_cast<size_t>(i)] == ' ')
                    blanks.push_back(i);
            const int32_t n = static_cast<int32_t>(blanks.size());
            if (n > 0) {
                // 10 spare pixels over 4 blanks give each 2, and the first two one more: 3 + 3 + 2
                // + 2.
                const int32_t each = m_free / n;
                const int32_t extra = m_free % n;
                for (int32_t k = 0; k < n; ++k) {
                    TNXHcharRec& r = m_recs[static_cast<size_t>(blanks[static_cast<size_t>(k)])];
                    r.drawnWidth = r.width + each + (k < extra ? 1 : 0);
                }
                m_free = 0;
            }
        }
        break;
    default: break;
    }
    line.usedWidth = m_available - m_free;

    // Reported with the natural height, before a fixed line height replaces it.
    m_box.LineBottomReached(m_textTop + line.top + line.height, m_p.Style().GetBottomMargin());

    if (const int32_t fixed = m_p.Style().GetLineHeight(); fixed > 0)
        line.height = fixed;
}

} // namespace

int32_t LayoutParagraph(TNXHparag& paragraph, int32_t top)
{
    TParagraphBox& box = *paragraph.Box();
    TBoxUpdate update(box);
    TAutoScrollHold hold(box);

    if (box.StartsAtTopSpace() && box.ParagraphCount() > 0 && &box.Paragraph(0) == &paragraph)
        top = paragraph.GetTopSpace();
    paragraph.top = top;
    paragraph.bottom = top;
    paragraph.layoutWidth = box.LayoutWidth();

    TLineBreaker breaker(paragraph);
    std::vector<std::unique_ptr<TNXHline>> lines = breaker.Run();
    paragraph.Lines().swap(lines); // the old lines go at the end of the scope

    const TNXHline& last = *paragraph.Lines().back();
    // Line tops count from below the top margin. Top 100, margins of 5 and a last line at 20 with
    // height 20 give 150, and the paragraph's bottom is 149, its last own row.
    const int32_t next =
        top + paragraph.Style().GetTopMargin() + last.top + last.height + paragraph.Style().GetBottomMargin();
    paragraph.bottom = next - 1;
    return next;
}
