// The text box's places: its selection, the caret's placement and the
// crossing into, between and out of table cells.
#include "book/uPageSurfaceServices.h"
#include "platform/Controls.h"
#include "platform/ProgramKind.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "textengine/uNXHtextPos_tables.h"

#include <QWidget>

// Gives null for a null model, a model of another kind, one without a view, or a view whose widget
// is no TNXHbox. Callers have to test for it.
TNXHbox* TNXHbox::BoxOf(TParagraphBox* model)
{
    auto* m = dynamic_cast<TNXHboxModel*>(model);
    if (!m || !m->View())
        return nullptr;
    return qobject_cast<TNXHbox*>(m->View()->ViewWidget());
}

// --- selection

void TNXHbox::StoreSelection(TNXHcharPos from, TNXHcharPos to)
{
    // The caret goes to the from end, even when the selection runs backwards.
    m_caret->SetPosition(m_nav.Resolve(from));
    if (m_selection.Store(m_nav, from, to))
        m_caret->SetCaretVisible(false);
}

void TNXHbox::SetSelection(TNXHcharPos from, TNXHcharPos to)
{
    // A selection made by the program (find, spelling) ends the running
    // typing or deletion step, as one made by keys or the mouse does.
    m_textAttributes->typing = false;
    m_textAttributes->deleting = false;
    m_caret->SetCaretVisible(false);
    // Has to come before StoreSelection: the repaint that wipes the old highlight needs the old
    // anchor and end.
    HideSelection();
    StoreSelection(from, to);
    // The caret returns only when nothing ended up selected, and then only in an editable box with
    // the focus.
    if (!m_selection.hasSelection && !ReadOnly() && hasFocus())
        m_caret->SetCaretVisible(true);
    ShowSelection();
}

void TNXHbox::SelectAll()
{
    m_selection.anchor = m_nav.TextStart();
    m_selection.end = m_nav.TextEnd();
    m_caret->SetPosition(m_selection.anchor);
    // The flags are raised only when the editable text holds at least one place to move over; an
    // empty text has equal ends and shows no selection.
    if (!(m_selection.anchor.CharPos() == m_selection.end.CharPos())) {
        m_selection.hasSelection = true;
        m_selection.shown = true;
        m_caret->SetCaretVisible(false);
    }
}

void TNXHbox::ClearSelection()
{
    // Comes first because HideSelection looks at hasSelection to decide whether there is anything
    // to repaint. The anchor and end keep their places afterwards.
    HideSelection();
    m_selection.hasSelection = false;
    m_selection.selecting = false;
    m_selection.made = false;
    m_selection.buttonDown = false;
    m_selection.dragCandidate = false;
}

void TNXHbox::HideSelection()
{
    // Takes the highlight off the screen but leaves hasSelection set, so ShowSelection can bring
    // the same range back. This repaint goes through the model's InvalidateTransparent, the one in
    // ShowSelection only through this widget.
    m_selection.selecting = false;
    m_selection.made = false;
    if (m_selection.hasSelection || m_selection.shown) {
        m_selection.shown = false;
        InvalidateRange(m_selection.anchor, m_selection.end, true);
    }
}

void TNXHbox::ShowSelection()
{
    if (!m_selection.hasSelection)
        return;
    m_selection.shown = true;
    InvalidateRange(m_selection.anchor, m_selection.end, false);
}

TNXHcharPos TNXHbox::GetSelStart() const
{
    // Without a selection this and GetSelEnd both give the caret's position, so callers see an
    // empty range there and need no separate case.
    return m_selection.hasSelection ? m_selection.OrderedStart().CharPos() : m_caret->GetPosition();
}

TNXHcharPos TNXHbox::GetSelEnd() const
{
    return m_selection.hasSelection ? m_selection.OrderedEnd().CharPos() : m_caret->GetPosition();
}

void TNXHbox::InvalidateRange(const TNXHtextPos& a, const TNXHtextPos& b, bool throughParents)
{
    int32_t visibleTop = 0;
    int32_t visibleHeight = height();
    if (TPageSurfaceServices* page = Page(); page && !IsObjectBox()) {
        // Converts the page's scroll position to box coordinates, which RangeRects expects:
        // scrolled to 500 with the box at 200, the visible part starts at 300. An object box or
        // one without a page uses its own height from 0.
        visibleTop = page->VertPosition() - m_model->Top();
        visibleHeight = page->ClientHeight();
    }
    for (const TInvalidRect& r : m_nav.RangeRects(a, b, visibleTop, visibleHeight)) {
        // The rectangles exclude their right and bottom edges, but a QRect built from two points
        // includes the second one, hence the 1 taken off for update: 9 to 31 becomes columns 9 to
        // 30.
        if (throughParents)
            m_model->InvalidateTransparent(r.left, r.top, r.right, r.bottom);
        else
            update(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
    }
}

void TNXHbox::SaveSelectionState(TStream& stream) const
{
    m_selection.Save(stream, m_caret->Place(), m_caret->Shown());
}

void TNXHbox::RestoreSelectionState(TStream& stream)
{
    TNXHtextPos caret;
    bool shown = false;
    m_selection.Restore(stream, m_nav, caret, shown);
    m_caret->PlaceAt(caret, false);
    m_caret->SetCaretVisible(shown);
}

int32_t TNXHbox::SelectLinkAtCaret()
{
    const TNXHtextPos& caret = m_caret->Place();
    const TNXHparag* p = m_model->ParagraphAt(caret.paragraph);
    if (!p)
        return -1;
    int index = caret.character;
    // At the paragraph end the last character is asked, as GetLinkIdAt does, so a caret right
    // after a closing link still finds it.
    if (index >= p->TextLength())
        index = p->TextLength() - 1;
    int start = 0, end = 0;
    const int32_t id = p->GetLinkRange(index, start, end);
    if (id == -1)
        return -1;
    SetSelection({caret.paragraph, start}, {caret.paragraph, end});
    return id;
}

// --- caret placement

void TNXHbox::MoveCaretTo(const TNXHtextPos& place) { m_caret->MoveTo(place); }

// A boundary code left by the move stays in the navigator; CrossTableBoundary is what acts on it.
void TNXHbox::MoveCaretNext() { m_caret->MoveTo(m_nav.CharRight(m_caret->Place())); }

void TNXHbox::CaretLineUp() { m_caret->MoveTo(m_nav.LineUp(m_caret->Place())); }

void TNXHbox::CaretToStart()
{
    ClearSelection();
    const TNXHtextPos start = m_nav.TextStart();
    m_caret->MoveTo(start);
    // Anchor and end collapse onto the caret once it has moved, so no old range is left behind.
    m_selection.anchor = m_selection.end = m_caret->Place();
    // When the text opens with a table, the first cell does the same in turn, down through nested
    // tables. The focus is not touched, unlike in FocusAtStart.
    if (TNXHparag* p = m_model->ParagraphAt(start.paragraph))
        if (TTableControl* table = p->GetTable())
            if (TNXHbox* cell = BoxOf(table->GetCell(0, 0)))
                cell->CaretToStart();
}

void TNXHbox::FocusAtStart()
{
    ClearSelection();
    bool took = false;
    // Remembered in took, because hasFocus() can still be false right after setFocus(), for
    // instance while the window is inactive, and the caret should show all the same.
    if (focusPolicy() != Qt::NoFocus && isEnabled() && !hasFocus() && !ReadOnly() && !Inactive()) {
        setFocus();
        took = true;
    }
    const TNXHtextPos start = m_nav.TextStart();
    m_caret->MoveTo(start);
    if (TNXHparag* p = m_model->ParagraphAt(start.paragraph))
        if (TTableControl* table = p->GetTable()) {
            // The cell takes over focus and caret, so this box returns without showing a caret of
            // its own.
            if (TNXHbox* cell = BoxOf(table->GetCell(0, 0)))
                cell->FocusAtStart();
            return;
        }
    if (took || hasFocus())
        m_caret->SetCaretVisible(true);
}

void TNXHbox::FocusWithCaret()
{
    if (!ReadOnly() && focusPolicy() != Qt::NoFocus && isEnabled() && !hasFocus() && !Inactive())
        setFocus();
    m_caret->SetCaretVisible(true);
}

// --- tables

void TNXHbox::EnterTable(int tableParagraph, TBoundary code)
{
    TNXHparag* p = m_model->ParagraphAt(tableParagraph);
    TTableControl* table = p ? p->GetTable() : nullptr;
    if (!table)
        return;
    const int32_t top = p->top + p->Style().GetTopMargin();
    // Brings the table's whole band into view before a cell gets the focus.
    ScrollRectIntoView(this, 0, top, p->bottom - p->top, width());
    TNXHbox* cell = BoxOf(GetNeighbourCell(*table, 0, 0, static_cast<int>(code)));
    if (!cell)
        return;
    if (platform::CanFocus(*cell))
        cell->setFocus();
    // Moving left or up arrives from behind the table, so the caret goes to the end of the cell's
    // text. The other two directions start at the front, where FocusAtStart also goes on into a
    // table that opens the cell.
    if (code == TBoundary::TableLeft || code == TBoundary::TableUp)
        cell->MoveCaretTo(cell->Navigator().TextEnd());
    else
        cell->FocusAtStart();
}

void TNXHbox::CrossTableBoundary()
{
    // Both values are read and the code is then cleared, so one boundary is acted on once only.
    const TBoundary code = m_nav.Boundary();
    const int tableParagraph = m_nav.BoundaryTableParagraph();
    m_nav.ClearBoundary();
    const int move = static_cast<int>(code);
    if (code == TBoundary::None)
        return;
    // Codes 5 to 8 mean a table in this box's own text. Codes 1 to 4 are edges of the text, which
    // matter only when this box is itself a table cell.
    if (move >= 5) {
        if (!platform::isReadingProgram())
            EnterTable(tableParagraph, code);
        return;
    }
    if (!IsObjectBox())
        return;
    TTableControl* table = TableControlOf(m_model->OwnerObject());
    int row = 0, col = 0;
    if (!table || !FindCell(*table, m_model.get(), row, col))
        return;
    TParagraphBox* neighbour = GetNeighbourCell(*table, row, col, move);
    // No neighbour, or this same cell again, means the table ends in that direction.
    if (neighbour && neighbour != m_model.get()) {
        TNXHbox* cell = BoxOf(neighbour);
        if (!cell)
            return;
        if (platform::CanFocus(*cell))
            cell->setFocus();
        // Going left or up the caret enters the neighbour at its end, going right or down at its
        // start, so the movement reads on continuously.
        const bool toEnd = code == TBoundary::Left || code == TBoundary::Top;
        cell->MoveCaretTo(toEnd ? cell->Navigator().TextEnd() : cell->Navigator().TextStart());
        return;
    }
    if (platform::isReadingProgram())
        return;

    // At the table's edge: out into the box that holds it.
    TNXHbox* host = BoxOf(table->HostBox());
    if (!host)
        return;
    TNXHboxModel& model = host->Model();
    const int anchor = model.FindAnchorParagraph(m_model->OwnerObject());
    if (anchor < 0)
        return;
    const TTextNavigator& nav = host->Navigator();
    TNXHcharPos target;
    // With the table in paragraph 4 and 1 to 6 editable, Left goes to the end of 3, Top to the
    // start of 3, Right and Bottom to the start of 5. Where no editable paragraph lies beyond, the
    // caret stays in the table's own paragraph, at the side it left by.
    if (code == TBoundary::Left) {
        target = anchor <= nav.FirstEditable() ? TNXHcharPos{anchor, 0}
                                               : TNXHcharPos{anchor - 1, model.Paragraph(anchor - 1).TextLength()};
    } else if (code == TBoundary::Top) {
        target = anchor <= nav.FirstEditable() ? TNXHcharPos{anchor, 0} : TNXHcharPos{anchor - 1, 0};
    } else {
        target = anchor >= nav.LastEditable() ? TNXHcharPos{anchor, model.Paragraph(anchor).TextLength()}
                                              : TNXHcharPos{anchor + 1, 0};
    }
    host->MoveCaretTo(nav.Resolve(target));
    // The paragraph next to the table may hold another table, which is then entered: adding 4
    // turns Left to Bottom (1 to 4) into TableLeft to TableDown (5 to 8). The anchor paragraph is
    // excluded, or the caret would go straight back into the table it is leaving.
    if (target.paragraph != anchor && model.IsTableParagraph(target.paragraph)) {
        host->EnterTable(target.paragraph, static_cast<TBoundary>(move + 4));
        return;
    }
    if (platform::CanFocus(*host))
        host->setFocus();
}
