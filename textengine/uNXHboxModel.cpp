/*
 * Keeps the paragraphs of one text box laid out under each other, and keeps the box's bounds and
 * the page's scroll ranges in step with them. The same code serves the page's own text and object
 * boxes such as table cells: IsObjectBox decides whether a new size goes to the box's bounds and
 * its host, or to the page's scroll range. An edit goes through ReflowRange, which lays out the
 * changed paragraphs from a given top and has ShiftParagraphsBelow move the rest. SetBounds and
 * FitToContent lay out the whole box instead. Both the page and the view may be null, so they are
 * tested before use.
 */
#include "textengine/uNXHboxModel.h"

#include "book/uNXHoggetto.h"
#include "book/uPageSurfaceServices.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHlayout.h"
#include "textengine/uNXHparag.h"

#include <algorithm>

namespace {

// Clears a flag when the scope ends.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    // Writes false rather than the earlier value, so scopes on the same flag must not be nested:
    // the inner one would clear it for the outer one too.
    ~TFlagScope() { m_flag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    // A reference, so the flag has to outlive the scope.
    bool& m_flag;
};

} // namespace

TNXHboxModel::TNXHboxModel(TNXHset* book, TTextMeasurer& measurer) : m_book(book), m_measurer(&measurer) {}

TNXHboxModel::~TNXHboxModel()
{
    // Cleared first, so that an EndUpdate reached while the paragraphs go schedules no spell check
    // for a page's text.
    m_loaded = false;
    // The last paragraph goes first.
    while (!m_paragraphs.empty())
        m_paragraphs.pop_back();
}

// --- update counter ----------------------------------------------------------

void TNXHboxModel::BeginUpdate()
{
    // Only the outermost update stops the spell thread; nested ones just count.
    if (m_updates == 0 && m_page && !platform::isReadingProgram())
        m_page->StopSpellThread();
    ++m_updates;
}

void TNXHboxModel::EndUpdate()
{
    // A surplus call is ignored, so the counter never drops below zero and the next BeginUpdate
    // still counts as the outermost.
    if (m_updates <= 0)
        return;
    if (--m_updates == 0 && (m_loaded || IsObjectBox()) && m_page && !platform::isReadingProgram())
        m_page->ScheduleSpellCheck(0);
}

// --- what paragraphs ask of their box -----------------------------------------

void TNXHboxModel::InvalidateTransparent(int left, int top, int right, int bottom)
{
    if (m_view)
        m_view->InvalidateRect(left, top, right, bottom);
}

void TNXHboxModel::ParkControl(TNXHoggetto& object)
{
    if (m_view)
        m_view->ParkControl(object);
}

void TNXHboxModel::AdoptControl(TNXHoggetto& object)
{
    if (m_view)
        m_view->AdoptControl(object);
}

TNXHoggetto* TNXHboxModel::GetIndexedControlObject(int32_t controlNumber)
{
    return m_page ? m_page->GetIndexedControlObject(controlNumber) : nullptr;
}

TNXHoggetto* TNXHboxModel::ResolveId(int32_t id) { return m_page ? m_page->ResolveId(id) : nullptr; }

// The width can only grow here, so a full layout pass must first set m_contentWidth to its
// starting value, as SetBounds, FitToContent and MinimumWidth do.
void TNXHboxModel::RaiseContentWidth(int32_t width) { m_contentWidth = std::max(m_contentWidth, width); }

void TNXHboxModel::LineBottomReached(int32_t bottom, int32_t bottomMargin)
{
    // Handles growth only. A bottom within the current height changes nothing.
    if (bottom <= m_height)
        return;
    if (IsObjectBox()) {
        m_height = bottom;
        ApplyBounds();
    } else if (m_page) {
        // The whole text scrolls, however long: no cap on the range.
        m_heightCapped = false;
        // The range leaves out the margin under the text: a bottom of 500 with a margin of 20
        // gives 480. The scroll position is not touched here, unlike in SetPageVertRange.
        m_page->SetVertRange(bottom - bottomMargin);
    }
}

void TNXHboxModel::SuspendAutoScroll()
{
    if (!IsObjectBox() && m_page)
        m_page->SuspendAutoScroll();
}

void TNXHboxModel::ResumeAutoScroll()
{
    if (!IsObjectBox() && m_page)
        m_page->ResumeAutoScroll();
}

// --- paragraphs ----------------------------------------------------------------

TNXHparag& TNXHboxModel::AddParagraph()
{
    m_paragraphs.push_back(std::make_unique<TNXHparag>(this));
    // The list holds pointers, so this reference stays good when more paragraphs are added, until
    // the paragraph is removed or rebuilt.
    return *m_paragraphs.back();
}

TNXHparag* TNXHboxModel::ParagraphAt(int index) const
{
    if (index < 0 || index >= ParagraphCount())
        return nullptr;
    return m_paragraphs[static_cast<size_t>(index)].get();
}

int TNXHboxModel::IndexOf(const TNXHparag* paragraph) const
{
    for (int i = 0; i < ParagraphCount(); ++i)
        if (m_paragraphs[static_cast<size_t>(i)].get() == paragraph)
            return i;
    // Also the answer for null or for a paragraph of another box, since addresses are compared.
    return -1;
}

void TNXHboxModel::Clear()
{
    while (!m_paragraphs.empty())
        m_paragraphs.pop_back();
}

// --- geometry --------------------------------------------------------------------

int32_t TNXHboxModel::TextBottom() const
{
    // A paragraph's bottom is its last row, so the text ends one below it.
    return m_paragraphs.empty() ? 0 : m_paragraphs.back()->bottom + 1;
}

void TNXHboxModel::ApplyBounds()
{
    if (m_view)
        m_view->ApplyBounds(m_left, m_top, m_width, m_height);
}

void TNXHboxModel::SetPageVertRange(int32_t range)
{
    if (!m_page)
        return;
    // However long the text, its end can be scrolled to.
    m_heightCapped = false;
    range = std::max(range, 0);
    // Both old values are read before the range changes, because their difference is what is kept.
    // With range 1000 and position 700, a new range of 1200 gives position 900; a new range of 200
    // would give -100, which becomes 0.
    const int oldRange = m_page->VertRange();
    const int oldPosition = m_page->VertPosition();
    m_page->SetVertRange(range);
    // The view keeps its distance from the bottom.
    m_page->SetVertPosition(std::max(0, range + oldPosition - oldRange));
}

int32_t TNXHboxModel::LayoutAll()
{
    if (m_paragraphs.empty())
        return 0;
    TBoxUpdate update(*this);
    // Every control is measured again and says whether it follows the
    // page's height.
    m_heightFollowers = false;
    // The first paragraph's present top is the starting point; each paragraph then starts where
    // LayoutParagraph says the one before it ended.
    int32_t y = m_paragraphs.front()->top;
    for (auto& p : m_paragraphs)
        y = LayoutParagraph(*p, y);
    return y;
}

void TNXHboxModel::SetBounds(int left, int top, int width, int height)
{
    TFlagScope inside(m_insideSetBounds);
    bool relayout = false;
    int32_t scrollHeight = 0;
    if (!IsObjectBox() && m_page) {
        width = std::max(width, 2 * m_minHalfWidth);
        // The text is laid out again only if a width changed, or the client height did while some
        // control follows it. During an update only the bounds are taken over, and the remembered
        // client sizes stay old, so a later call can still see that the page changed.
        relayout = (width != m_width || m_page->ClientWidth() != m_pageClientWidth ||
                    (m_heightFollowers && m_page->ClientHeight() != m_pageClientHeight)) &&
                   m_updates == 0 && !m_paragraphs.empty();
        if (relayout) {
            TBoxUpdate update(*this);
            m_pageClientWidth = m_page->ClientWidth();
            m_pageClientHeight = m_page->ClientHeight();
            // The layout starts from the client width and can only raise it, so afterwards a
            // larger value means that something sticks out and a horizontal range is needed.
            m_contentWidth = m_pageClientWidth;
            int minWidth = m_pageClientWidth;
            const int32_t bottom = LayoutAll();
            scrollHeight = bottom - m_paragraphs.back()->Style().GetBottomMargin();
            if (height >= bottom) {
                // No vertical scroll bar will be needed: its width is ours.
                if (bottom < m_page->ClientHeight())
                    minWidth += m_page->OuterWidth() - m_page->ClientWidth();
            } else {
                // The box is stretched to hold all its text: a height of 300 with text down to 500
                // becomes 500.
                height = bottom;
            }
            if (m_contentWidth > m_pageClientWidth) {
                if (m_page->HorzRange() != m_contentWidth)
                    m_page->SetHorzRange(m_contentWidth);
            } else {
                m_page->SetHorzRange(0);
                m_page->SetHorzPosition(0);
            }
            // With a client width of 600, an outer width of 617 and short text, minWidth is 617,
            // so a requested width of 600 becomes 617.
            width = std::max({width, m_contentWidth, minWidth});
        }
    }
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    ApplyBounds();
    // This waits until the new bounds are stored and applied, because the floating objects are
    // placed by m_width and m_height.
    if (relayout) {
        TBoxUpdate update(*this);
        SetPageVertRange(scrollHeight);
        m_page->ResizeFloatingObjects(m_width, m_height);
        if (m_view) {
            m_view->RefreshCaret();
            m_view->InvalidateAll();
        }
    }
    if (m_view)
        m_view->BoundsChanged();
}

void TNXHboxModel::FitToContent(int left, int top)
{
    if (!m_page || Updating() || m_paragraphs.empty())
        return;
    // For this box m_pageClientWidth serves as the width to start from; the result is never
    // narrower than that.
    m_contentWidth = m_pageClientWidth;
    const int32_t bottom = LayoutAll();
    // If the content comes out 120 wide and ends at 40, a padding of 5 gives a box of 120 by 45.
    SetBounds(left, top, m_contentWidth, bottom + m_cellPadding);
    if (m_view)
        m_view->RefreshCaret();
}

int32_t TNXHboxModel::MinimumWidth()
{
    // A box that is not laid out now (see FitToContent) keeps its width.
    if (!m_page || Updating() || m_paragraphs.empty())
        return m_width;
    // Both widths are set to 1 for a trial layout, so m_contentWidth ends at the widest thing the
    // paragraphs report. Only the two widths are put back: the paragraphs keep the trial layout,
    // so the box must be laid out again before its positions are used.
    const int32_t layoutWidth = m_pageClientWidth;
    const int32_t contentWidth = m_contentWidth;
    m_pageClientWidth = 1;
    m_contentWidth = 1;
    LayoutAll();
    const int32_t least = m_contentWidth;
    m_pageClientWidth = layoutWidth;
    m_contentWidth = contentWidth;
    return least;
}

int TNXHboxModel::GetScrollX() const
{
    return IsObjectBox() || !m_page ? 0 : m_page->HorzPosition();
}

int TNXHboxModel::GetViewWidth() const
{
    return IsObjectBox() || !m_page ? m_width : m_page->ClientWidth();
}

// --- relayout ----------------------------------------------------------------------

void TNXHboxModel::ReflowRange(TNXHcharPos from, TNXHcharPos to, bool storeSelection, int32_t oldBottom,
                               int32_t top)
{
    TBoxUpdate update(*this);
    // Only the paragraph numbers matter for the layout; the characters in from and to serve the
    // selection. In an empty box last becomes -1 and the method returns.
    const int first = std::max(0, from.paragraph);
    const int last = std::min(to.paragraph, ParagraphCount() - 1);
    if (first > last)
        return;
    // Remembered so that the change of width is reported once, after the loop, and not for each
    // paragraph.
    const int32_t contentWidth = m_contentWidth;
    int32_t y = top;
    for (int i = first; i <= last; ++i)
        y = LayoutParagraph(Paragraph(i), y);
    if (m_contentWidth != contentWidth)
        ContentWidthChanged();
    if (storeSelection && m_view)
        m_view->StoreSelection(from, to);
    // If the old bottom was 200 and the new one is 230, the paragraphs after last move down by 30.
    // With equal bottoms they are not touched at all.
    const int32_t newBottom = Paragraph(last).bottom + 1;
    if (newBottom != oldBottom)
        ShiftParagraphsBelow(newBottom - oldBottom, last + 1);
    for (int i = first; i <= last; ++i)
        Paragraph(i).Invalidate();
}

void TNXHboxModel::ReflowParagraphs(int first, int last)
{
    first = std::max(first, 0);
    last = std::max(last, 0);
    if (first >= ParagraphCount())
        return;
    last = std::min(last, ParagraphCount() - 1);
    // The old bottom and top are read as arguments, before ReflowRange lays anything out and
    // overwrites them.
    ReflowRange({first, 0}, {last, 0}, false, Paragraph(last).bottom + 1, Paragraph(first).top);
}

void TNXHboxModel::ShiftParagraphsBelow(int32_t delta, int first)
{
    TBoxUpdate update(*this);
    // Taken before the move below. With a text bottom of 500 and a delta of -30, painting starts
    // at row 470; when the text grows it starts at 500.
    const int32_t oldTextBottom = TextBottom();
    // What the text left below its new bottom is painted again, from the
    // first row the text no longer covers (the bottom is one past the last
    // row).
    if (!IsObjectBox() && m_page)
        InvalidateTransparent(0, oldTextBottom + std::min<int32_t>(delta, 0), m_width,
                              oldTextBottom + 1 + m_page->ClientHeight());
    for (int i = std::max(first, 0); i < ParagraphCount(); ++i)
        Paragraph(i).MoveBy(delta);
    const int32_t textBottom = TextBottom();
    if (IsObjectBox()) {
        m_height = textBottom;
        // The new height must be in place before the host is laid out again, since the table's
        // paragraph there depends on it.
        ApplyBounds();
        // The box that holds the table lays the table's paragraph out again.
        if (TTableControl* table = TableControlOf(m_owner))
            if (auto* host = dynamic_cast<TNXHboxModel*>(table->HostBox()))
                if (const int anchor = host->FindAnchorParagraph(m_owner); anchor >= 0)
                    host->ReflowParagraphs(anchor, anchor);
    } else if (!m_paragraphs.empty()) {
        SetPageVertRange(textBottom - m_paragraphs.back()->Style().GetBottomMargin());
    }
    for (int i = std::max(first, 0); i < ParagraphCount(); ++i)
        Paragraph(i).Invalidate();
}

void TNXHboxModel::ContentWidthChanged()
{
    if (IsObjectBox()) {
        m_width = m_contentWidth;
        ApplyBounds();
        if (TTableControl* table = TableControlOf(m_owner)) {
            table->UpdateLayout();
            // A table in the middle of its own layout is not refreshed in its host from here.
            if (!table->LayingOut())
                table->RefreshInHost();
        }
    } else if (m_page) {
        if (m_contentWidth > m_pageClientWidth) {
            if (m_page->HorzRange() != m_contentWidth)
                m_page->SetHorzRange(m_contentWidth);
        } else if (m_page->HorzRange() != 0) {
            m_page->SetHorzRange(0);
        }
    }
    if (m_view)
        m_view->ShowCaretIfEditing();
}

// Replaces paragraphs by fresh ones read back from their own markup. Pointers to the old
// paragraphs are dead afterwards, and the new ones still need a layout by the caller.
void TNXHboxModel::RebuildParagraphs(int first, int last)
{
    TBoxUpdate update(*this);
    first = std::max(first, 0);
    last = std::min(last, ParagraphCount() - 1);
    if (first > last)
        return;
    // The whole range is written before the first paragraph is replaced. Reading then follows the
    // same order, each paragraph going on where the one before it stopped in the stream.
    TMemoryStream stream;
    for (int i = first; i <= last; ++i)
        Paragraph(i).WriteMarkup(stream, 1);
    stream.WriteByte(0);
    stream.Seek(0, TSeekOrigin::soBeginning);

    // The fresh paragraphs have no layout yet. The first top and the last bottom are carried over
    // because ReflowParagraphs starts from them.
    const int32_t top = Paragraph(first).top;
    const int32_t bottom = Paragraph(last).bottom;
    // With 10 paragraphs and 2 footers this is 7, so paragraphs 8 and 9 become footers again.
    const int lastEditable = ParagraphCount() - m_footerCount - 1;
    for (int i = first; i <= last; ++i) {
        auto& slot = m_paragraphs[static_cast<size_t>(i)];
        slot->Objects().clear(); // the objects live on in the new paragraph
        slot.reset();
        auto fresh = std::make_unique<TNXHparag>(this);
        fresh->kind = i < m_headerCount ? kParagHeader : i > lastEditable ? kParagFooter : kParagBody;
        if (i == first)
            fresh->top = top;
        slot = std::move(fresh);
        slot->ReadMarkup(stream, 1);
    }
    Paragraph(last).bottom = bottom;
}

void TNXHboxModel::RebuildAllParagraphs()
{
    if (m_paragraphs.empty())
        return;
    TBoxUpdate update(*this);
    RebuildParagraphs(0, ParagraphCount() - 1);
    // Tables are fetched from the new paragraphs, and their cells are rebuilt before the reflow so
    // that it measures the new contents.
    for (auto& p : m_paragraphs)
        if (TTableControl* table = p->GetTable())
            table->RebuildCells();
    ReflowParagraphs(0, ParagraphCount() - 1);
}

// --- queries -------------------------------------------------------------------------

bool TNXHboxModel::IsTableParagraph(int index) const
{
    const TNXHparag* p = ParagraphAt(index);
    return p && p->IsTableParagraph();
}

TTableControl* TNXHboxModel::GetParagraphTable(const TNXHparag& paragraph) const { return paragraph.GetTable(); }

int TNXHboxModel::FindAnchorParagraph(const TNXHoggetto* object) const
{
    for (int i = ParagraphCount() - 1; i >= 0; --i) {
        const TNXHparag& p = *m_paragraphs[static_cast<size_t>(i)];
        // An anchor is a blank at the very start of a paragraph that carries the object; an object
        // further along in the text is not found.
        if (!p.text.empty() && p.text[0] == ' ' && p.ObjectOf(0) == object)
            return i;
    }
    return -1;
}

bool TNXHboxModel::IsAtParagraphEnd(TNXHcharPos place) const
{
    const TNXHparag* p = ParagraphAt(place.paragraph);
    // A place outside the list, before or after it, counts as an end too.
    return place.paragraph >= ParagraphCount() || !p || place.character >= p->TextLength();
}

bool TNXHboxModel::IsInLastEditableParagraph(TNXHcharPos place) const
{
    // Footer paragraphs also give true: with 10 paragraphs and 2 footers, every index from 7 up
    // does.
    return place.paragraph >= ParagraphCount() - m_footerCount - 1;
}

TNXHtextPos TNXHboxModel::PlaceOf(TNXHcharPos place) const
{
    TNXHtextPos pos;
    pos.paragraph = place.paragraph;
    pos.character = place.character;
    TNXHparag* p = ParagraphAt(place.paragraph);
    // Without a laid out paragraph, or with a character out of range, only the two indexes are
    // filled in. A caller can tell by paragraphRef, which is set just below.
    if (!p || p->Lines().empty() || place.character < 0 || place.character > p->TextLength())
        return pos;
    pos.paragraphRef = p;
    const auto& lines = p->Lines();
    // The last line is the fallback for the place after the last character, which no line
    // contains.
    int li = static_cast<int>(lines.size()) - 1;
    // A place at a line break belongs to the following line: with lines of 10 and 5 characters,
    // character 10 is on the second line, and 15 falls back to it.
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        if (place.character < lines[static_cast<size_t>(i)]->first + lines[static_cast<size_t>(i)]->count) {
            li = i;
            break;
        }
    const TNXHline& line = *lines[static_cast<size_t>(li)];
    int32_t x = line.alignOffset + line.indent;
    const auto& recs = p->Records();
    // Adds up the widths before the place: an offset of 5, an indent of 10 and two characters of 8
    // and 7 give x = 30.
    for (int i = line.first; i < place.character && i < static_cast<int>(recs.size()); ++i)
        x += recs[static_cast<size_t>(i)].drawnWidth;
    pos.line = li;
    pos.y = p->top + p->Style().GetTopMargin() + line.top;
    pos.lineHeight = line.height;
    pos.x = x;
    // Past the last record there is no character to span, so xEnd equals x.
    pos.xEnd = x + (place.character < static_cast<int>(recs.size()) ? recs[static_cast<size_t>(place.character)].drawnWidth : 0);
    return pos;
}
