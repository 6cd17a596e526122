// The selection path: where the selection stands, through table cells and
// the frame of a split view, kept across a reload of the page.
#include "book/uNXHoggetto.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

namespace {

// The table whose cell the box is; nil for any other box.
TMyyTable* TableOfCell(QWidget* box, int& row, int& column)
{
    auto* cell = qobject_cast<TNXHbox*>(box);
    auto* table = cell ? qobject_cast<TMyyTable*>(cell->parentWidget()) : nullptr;
    // A table can pass the text box cast too, so a table placed directly in another table is
    // refused here and is not taken for a cell. After a nil return, row and column hold nothing to
    // rely on, which is why SaveSelectionPath puts them back to -1.
    if (!table || qobject_cast<TMyyTable*>(box) || !table->FindCell(cell, row, column))
        return nullptr;
    return table;
}

} // namespace

// The path runs from the inside out, and RestoreSelectionPath reads it from the back. A caret in
// row 2, column 1 of a table in the page text gives two elements: the cell's selection with 2 and
// 1, then the table's anchor in the page's box with -1 and -1.
void TNXHCustomFrameSet::SaveSelectionPath(TSelectionPath& path)
{
    path.clear();
    QWidget* c = SelectedControl();
    if (!c || MainPageNumber() < 0)
        return;
    while (true) {
        TPosListEl element;
        auto* box = qobject_cast<TNXHbox*>(c);
        if (!box || qobject_cast<TMyyTable*>(c)) {
            // An object control stands for its anchor in its host box.
            QWidget* holder = c;
            while (holder && !qobject_cast<TMyyVisual*>(holder) && !qobject_cast<TMyyTable*>(holder))
                holder = holder->parentWidget();
            auto* host = holder ? qobject_cast<TNXHbox*>(holder->parentWidget()) : nullptr;
            if (!host)
                break;
            const TNXHtextPos at = host->FindObjectPosition(holder, nullptr);
            if (at.paragraph < 0)
                break;
            element.start = at.CharPos();
            element.end = at.CharPos();
            // A visual object is selected as the one character it takes up: an anchor at character
            // 7 gives the range 7 to 8. A table keeps the empty range 7 to 7, as it only marks the
            // way to its cell.
            if (qobject_cast<TMyyVisual*>(holder))
                ++element.end.character;
            c = host;
        } else {
            element.start = box->GetSelStart();
            element.end = box->GetSelEnd();
        }
        TMyyTable* table = TableOfCell(c, element.row, element.column);
        if (!table)
            element.row = element.column = -1;
        path.push_back(element);
        if (!table)
            break;
        c = table;
    }
    // A split view: the frame whose page holds the outermost box.
    if (m_rootFrame && !m_rootFrame->PageSurface() && !path.empty()) {
        for (QWidget* w = c; w; w = w->parentWidget())
            if (auto* frame = dynamic_cast<TNXHFrame*>(w)) {
                TPosListEl named;
                named.kind = 4;
                named.frameName = frame->FrameName();
                path.push_back(named);
                break;
            }
    }
}

// The path is used up on the way down: elements are taken off its back, so the caller cannot
// restore from it a second time.
void TNXHCustomFrameSet::RestoreSelectionPath(TSelectionPath& path)
{
    update();
    if (path.empty())
        return;
    TNXHFrame* frame = nullptr;
    if (m_rootFrame && m_rootFrame->PageSurface()) {
        frame = m_rootFrame.data();
    } else if (path.back().kind == 4) {
        frame = dynamic_cast<TNXHFrame*>(FindFrame(path.back().frameName));
        path.pop_back();
    }
    TNXHbox* box = frame && frame->PageSurface() ? frame->PageSurface()->TextBox() : nullptr;
    if (!box || path.empty())
        return;
    TPosListEl element;
    while (true) {
        element = path.back();
        path.pop_back();
        TNXHboxModel& model = box->Model();
        // The reloaded text may have fewer paragraphs than the saved one: paragraph 12 in a box
        // that now has 10 ends the restore before anything is selected in that box.
        if (element.start.paragraph < 0 || element.start.paragraph >= model.ParagraphCount()
            || element.end.paragraph < 0 || element.end.paragraph >= model.ParagraphCount())
            return;
        box->StoreSelection(element.start, element.end);
        if (path.empty())
            break;
        // The next box is a cell of the table anchored at the selection.
        const TNXHoggetto* object = model.Paragraph(element.start.paragraph).ObjectOf(element.start.character);
        auto* table = object ? qobject_cast<TMyyTable*>(object->Control()) : nullptr;
        // Row and column come from the element still on the path, because each element carries the
        // place of its own box in the table around it.
        TNXHbox* cell = table ? table->CellBox(path.back().row, path.back().column) : nullptr;
        if (!cell)
            return;
        box = cell;
    }
    // Only the innermost box becomes the selected control; the boxes around it just had their
    // ranges stored.
    SelectControl(box);
    box->SetSelection(element.start, element.end);
    box->ShowSelection();
    Refocus();
}
