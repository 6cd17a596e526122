// Dragging selected text within a text box and between boxes, and files
// dropped on a box from the desktop.
//
// Text is dragged inside the program only, so the drag is the box's own:
// the box the drag started in keeps the mouse while the button is held,
// each move asks the box under the mouse whether it takes the text
// (DragOver), the release drops it there (DragDrop), Escape cancels.
#include "book/uPageSurfaceServices.h"
#include "platform/Controls.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

const char* const kDragCaption = "Inserci\xF3n de arrastrado ";

// The margin of the page inside which a drag scrolls it.
constexpr int kScrollMargin = 30;

// The box the dragged text was last over, in whichever page.
QPointer<TNXHbox> g_dragOverBox;
// The box whose text is being dragged.
QPointer<TNXHbox> g_dragSourceBox;
// The binding of the drop menu shown now, null once it is chosen from or
// closed.
QPointer<QObject> g_pendingDropMenu;

bool IsTable(const TNXHbox* box) { return dynamic_cast<const TTableControl*>(box) != nullptr; }

// The point lies in the widget and in every parent that clips it.
bool ShowsPoint(const QWidget& widget, const QPoint& globalPoint)
{
    for (const QWidget* w = &widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (!w->rect().contains(w->mapFromGlobal(globalPoint)))
            return false;
    return true;
}

int Depth(const QWidget* w)
{
    int depth = 0;
    for (; w; w = w->parentWidget())
        ++depth;
    return depth;
}

// The text box under a screen point, the innermost one (a table cell over
// its host), looked for first in the window of `near`, then in the other
// windows. Pages mask and overlay their boxes in ways that widget hit
// tests do not see through, so the boxes are asked themselves.
TNXHbox* BoxAt(QWidget& near, const QPoint& globalPoint)
{
    QList<QWidget*> windows{near.window()};
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != near.window() && w->isVisible())
            windows.push_back(w);
    for (QWidget* window : windows) {
        TNXHbox* found = nullptr;
        int foundDepth = -1;
        QList<TNXHbox*> boxes = window->findChildren<TNXHbox*>();
        if (auto* self = qobject_cast<TNXHbox*>(window))
            boxes.push_back(self);
        for (TNXHbox* box : boxes) {
            if (!box->isVisible() || !ShowsPoint(*box, globalPoint))
                continue;
            const int depth = Depth(box);
            if (depth > foundDepth) {
                found = box;
                foundDepth = depth;
            }
        }
        if (found)
            return found;
    }
    return nullptr;
}

// The lower-cased extension of a file name, dot included.
QString LowerExtension(const QString& file)
{
    const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

} // namespace

// --- the source's side -------------------------------------------------------------

void TNXHbox::DragSelection()
{
    if (platform::isReadingProgram() || !m_selection.hasSelection)
        return;
    m_textDrag = true;
    g_dragSourceBox = this;
    DoStartDrag();
    setCursor(Qt::DragMoveCursor);
}

void TNXHbox::DragSelectedObject(Qt::KeyboardModifiers modifiers)
{
    m_dragButton = Qt::LeftButton;
    m_dragShift = modifiers;
    BeginDrag();
    DragSelection();
    if (!m_textDrag) {
        EndDrag();
        return;
    }
    grabMouse(cursor());
}

bool TNXHbox::AnyTextDrag() { return g_dragSourceBox && g_dragSourceBox->m_textDrag; }

bool TNXHbox::DropChoicePending() { return !g_pendingDropMenu.isNull(); }

void TNXHbox::DragMoveTo(const QPoint& globalPoint)
{
    TNXHbox* target = BoxAt(*this, globalPoint);
    if (m_dragTarget && m_dragTarget != target) {
        // The box left shows no drop place any more.
        m_dragTarget->DropCaret().SetCaretVisible(false);
        if (m_dragTarget != this)
            m_dragTarget->Caret().SetCaretVisible(false);
    }
    m_dragTarget = target;
    bool accept = false;
    if (target)
        target->DragOver(this, target->mapFromGlobal(globalPoint), accept);
    if (m_textDrag)
        setCursor(accept ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void TNXHbox::FinishTextDrag(const QPoint& globalPoint)
{
    const QPointer<TNXHbox> self(this);
    const QPointer<TNXHbox> target = BoxAt(*this, globalPoint);
    if (target) {
        bool accept = false;
        target->DragOver(this, target->mapFromGlobal(globalPoint), accept);
        if (accept && target && self)
            target->DragDrop(this, target->mapFromGlobal(globalPoint));
    }
    if (self && m_textDrag)
        EndTextDrag();
}

void TNXHbox::EndTextDrag()
{
    m_textDrag = false;
    EndDrag();
    DoEndDrag();
    unsetCursor();
    m_dropCaret->SetCaretVisible(false);
    if (m_dragTarget && m_dragTarget != this)
        m_dragTarget->DropCaret().SetCaretVisible(false);
    m_dragTarget = nullptr;
    g_dragOverBox = nullptr;
    if (g_dragSourceBox == this)
        g_dragSourceBox = nullptr;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void TNXHbox::DoEndDrag() { m_selection.dragCandidate = false; }

void TNXHbox::CancelTextDrag()
{
    if (!m_textDrag)
        return;
    EndTextDrag();
    if (!m_selection.hasSelection && !ReadOnly())
        m_caret->SetCaretVisible(true);
}

// --- the target's side -------------------------------------------------------------

void TNXHbox::DragOver(QObject* source, const QPoint& point, bool& accept)
{
    accept = false;
    auto* from = qobject_cast<TNXHbox*>(source);
    if (m_insideDragOver || !from || IsTable(from) || IsTable(this) || !TakesDrops())
        return;
    accept = true;
    TNXHtextPos hit = m_nav.HitTest(4, point.x(), point.y());
    if (g_dragOverBox != this) {
        g_dragOverBox = this;
        m_caret->SetCaretVisible(false);
    }
    m_insideDragOver = true;
    TNXHcursor& marker = from == this ? *m_dropCaret : *m_caret;
    if (hit.paragraph >= 0)
        marker.PlaceAt(hit, false);
    AutoScrollTo(point);
    hit = m_nav.HitTest(4, point.x(), point.y());
    if (hit.paragraph >= 0) {
        marker.PlaceAt(hit, false);
        marker.SetCaretVisible(true);
        if (from == this && IsInSelection(hit.CharPos()))
            accept = false;
    }
    m_insideDragOver = false;
}

// Text dropped into a box that shows its page read-only (an independent
// frame's page, the reading program) or that the page does not edit (a
// header or footer object) could not be kept: such a box takes no drop.
bool TNXHbox::TakesDrops() const { return !ReadOnly() && !Inactive(); }

void TNXHbox::AutoScrollTo(const QPoint& point)
{
    TPageSurfaceServices* page = Page();
    if (!page)
        return;
    auto* surface = dynamic_cast<QWidget*>(page);
    const QPoint at = surface ? surface->mapFromGlobal(mapToGlobal(point)) : point;
    const int left = kScrollMargin;
    const int top = kScrollMargin;
    const int right = page->ClientWidth() - kScrollMargin;
    const int bottom = page->ClientHeight() - kScrollMargin;
    if (at.x() < left)
        page->SetHorzPosition(page->HorzPosition() - (left - at.x()) / 2);
    else if (at.x() > right)
        page->SetHorzPosition(page->HorzPosition() + (at.x() - right) / 2);
    if (at.y() < top)
        page->SetVertPosition(page->VertPosition() - (top - at.y()) / 2);
    else if (at.y() > bottom)
        page->SetVertPosition(page->VertPosition() + (at.y() - bottom) / 2);
}

void TNXHbox::DragDrop(QObject* source, const QPoint& point)
{
    auto* from = qobject_cast<TNXHbox*>(source);
    if (!from || IsTable(from) || IsTable(this) || !TakesDrops())
        return;
    const TNXHtextPos hit = m_nav.HitTest(4, point.x(), point.y());
    if (hit.paragraph < 0)
        return;
    m_dropPlace = hit;
    m_dragSource = from;
    const Qt::MouseButton button = from->m_dragButton;
    if (from->TextDragRunning())
        from->EndTextDrag();
    const Qt::KeyboardModifiers shift = from->m_dragShift;
    if (from == this) {
        if (IsInSelection(hit.CharPos()))
            return;
        m_dropCaret->SetCaretVisible(false);
    } else {
        ClearSelection();
        m_caret->PlaceAt(hit, false);
    }
    if (button == Qt::RightButton) {
        ShowDropMenu(mapToGlobal(point));
        return;
    }
    from->m_dragShift = Qt::NoModifier;
    DropText(shift.testFlag(Qt::ControlModifier));
}

void TNXHbox::ShowDropMenu(const QPoint& globalPoint)
{
    TPageViewServices* view = GetFrameSet();
    QMenu* menu = view ? view->BoxMenu(TPageViewServices::TBoxMenu::Drop) : nullptr;
    if (!menu)
        return;
    // One choice per drop: the menu is the view's, so its items are bound
    // to this drop only until one is chosen or the menu closes.
    delete m_dropMenuBinding.data();
    auto* binding = new QObject(this);
    m_dropMenuBinding = binding;
    g_pendingDropMenu = binding;
    QList<QAction*> items;
    for (QAction* item : menu->actions())
        if (!item->isSeparator())
            items.push_back(item);
    connect(menu, &QMenu::triggered, binding, [this, menu, binding, items](QAction* chosen) {
        QObject::disconnect(menu, nullptr, binding, nullptr);
        binding->deleteLater();
        const qsizetype index = items.indexOf(chosen);
        if (index == 0 || index == 1)
            DropText(index == 1);
    });
    connect(menu, &QMenu::aboutToHide, binding, &QObject::deleteLater);
    menu->popup(globalPoint);
}

void TNXHbox::DropText(bool copy)
{
    TNXHbox* from = m_dragSource.data();
    m_dragSource = nullptr;
    TNXHTextAttributes* attributes = GetTextAttributes();
    TNXHTextAttributes* fromAttributes = from ? from->GetTextAttributes() : nullptr;
    if (!attributes || !fromAttributes || !from->m_selection.hasSelection)
        return;
    if (from != this) {
        const TNXHparag* caretParagraph = m_model->ParagraphAt(m_caret->Place().paragraph);
        if (!caretParagraph || caretParagraph->IsTableParagraph())
            return;
    }
    TMemoryStream stream;
    fromAttributes->WriteSelection(stream, kSelectionDrag);
    if (stream.Size() == 0)
        return;
    stream.Seek(0, TSeekOrigin::soBeginning);

    TNXHcharPos place = m_dropPlace.CharPos();
    if (from == this) {
        if (copy) {
            ClearSelection();
        } else {
            const TNXHcharPos start = GetOrderedStart().CharPos();
            const TNXHcharPos end = GetOrderedEnd().CharPos();
            attributes->deleting = false;
            attributes->DeleteSelection();
            attributes->deleting = false;
            ClearSelection();
            // The drop place after the removed text moves up with the text
            // that followed the selection.
            if (!IsBefore(place, start)) {
                if (place.paragraph == end.paragraph)
                    place.character += start.character - end.character;
                place.paragraph -= end.paragraph - start.paragraph;
                place.paragraph = std::max(place.paragraph, 0);
                place.character = std::max(place.character, 0);
            }
        }
        m_caret->MoveTo(m_nav.Resolve(place));
        m_caret->ScrollIntoView();
        attributes->InsertSelection(stream, OwnWords(*this, kDragCaption), false);
    } else {
        const QPointer<TNXHbox> fromAlive(from);
        if (!copy) {
            fromAttributes->deleting = false;
            fromAttributes->DeleteSelection();
            fromAttributes->deleting = false;
            if (fromAlive) {
                from->ClearSelection();
                from->Caret().SetCaretVisible(false);
            }
        }
        m_caret->MoveTo(m_nav.Resolve(place));
        m_caret->ScrollIntoView();
        attributes->InsertSelection(stream, OwnWords(*this, kDragCaption), false);
        if (IsObjectBox())
            PostCellDropped(true);
        else if (!hasFocus() && platform::CanFocus(*this))
            setFocus(Qt::OtherFocusReason);
    }
    if (TPageViewServices* view = GetFrameSet())
        view->SelectControl(this);
}

// --- files from the desktop --------------------------------------------------------

void TNXHbox::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        TDragCustomControl::dragEnterEvent(event);
}

void TNXHbox::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        TDragCustomControl::dragMoveEvent(event);
}

void TNXHbox::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        TDragCustomControl::dropEvent(event);
        return;
    }
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile());
    event->acceptProposedAction();
    DropFiles(files, event->position().toPoint());
}

void TNXHbox::DropFiles(const QStringList& files, const QPoint& point)
{
    TPageViewServices* view = GetFrameSet();
    if (!view || view->WrapperMode() || files.isEmpty())
        return;
    if (ReadOnly() || Inactive()) {
        if (LowerExtension(files.front()) == QLatin1String(".nxh"))
            view->DoDropFile(files, nullptr);
        return;
    }
    const TNXHtextPos hit = m_nav.HitTest(kHitEditable, point.x(), point.y());
    if (hit.paragraph >= 0) {
        ClearSelection();
        m_selection.anchor = m_selection.end = hit;
        m_caret->MoveTo(hit);
    }
    if (!hasFocus() && platform::CanFocus(*this))
        setFocus(Qt::OtherFocusReason);
    // A drop from another program comes while that program's window is
    // active: the focus reaches this box only once ours is active again,
    // after the file has been handled. The box is the one edited from now
    // on, as after a click, so that the file goes in at its caret.
    view->SelectControl(this);
    view->SwitchSelectionBox(this);
    view->DoDropFile(files, this);
}
