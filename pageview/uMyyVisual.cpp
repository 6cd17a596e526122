/*
 * Gives a control that shows a stored object its life on the page: binding, numbering for undo,
 * mouse moves, menus, keys and focus. Nearly everything turns on where the control sits, which is
 * looked up through its parents on each call: a text box as direct parent is its host, and the
 * nearest ancestor offering the page services is its surface. A mouse gesture runs from press
 * through move to release and shares a few flags; a free-standing control then drags its border
 * frame, while one in the text is selected in its host and dragged as text. Read-only and inactive
 * modes decide which menu opens, who gets the focus and whether keys act. The value and refresh
 * operations are empty defaults for derived controls to override.
 */
#include "pageview/uMyyVisual.h"

#include "platform/KeyboardMenu.h"
#include "platform/ScreenCursors.h"

#include "book/uNXHoggetto.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "foundation/uKoTransCustom_borders.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHundo_visual.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <cstdlib>

namespace {

TMyyVisual::TUndoRecorder& UndoRecorder()
{
    // One recorder serves all controls. Being local to the function, it is built on first use, so
    // it can be set during program start whatever the order in which other statics are built.
    static TMyyVisual::TUndoRecorder recorder;
    return recorder;
}

} // namespace

TMyyVisual::TMyyVisual(QWidget* owner) : TDragCustomControl(owner)
{
    resize(105, 105);
    // A click does not focus the control by itself: the mouse handling
    // decides when it takes the focus. No Tab stop.
    setFocusPolicy(kFocusGivenByProgram);
    setCursor(m_pointer);
}

TMyyVisual::~TMyyVisual()
{
    // The slot is emptied only while it still holds this very control. A control made again may
    // already stand under the same number through RegisterUnder, and clearing the slot blindly
    // would drop the new one from the numbering.
    if (m_controlNumber >= 0)
        if (TPageSurfaceServices* surface = PageSurface())
            if (TNXHundoIndiciList* numbering = surface->ControlNumbering())
                if (numbering->GetControl(m_controlNumber) == this)
                    numbering->PutControl(nullptr, m_controlNumber);
}

void TMyyVisual::SetUndoRecorder(TUndoRecorder recorder) { UndoRecorder() = std::move(recorder); }

bool TMyyVisual::StartsMove(const QPoint& from, const QPoint& to)
{
    // Both directions must have moved. From (10,10) to (15,11) gives 5 and 1, which starts
    // nothing; to (15,12) gives 5 and 2, which starts a move. A drag along one exact axis, such as
    // to (60,10), does not start one however long it is.
    const int dx = std::abs(to.x() - from.x());
    const int dy = std::abs(to.y() - from.y());
    return (dx >= kMajorStep && dy >= kMinorStep) || (dy >= kMajorStep && dx >= kMinorStep);
}

// --- where the control sits -------------------------------------------------

TPageViewServices* TMyyVisual::GetFrameSet()
{
    // A view given by the creator wins; the lookup of the base is used only without one.
    return m_frameSet ? m_frameSet : TDragCustomControl::GetFrameSet();
}

// Only the direct parent counts, so the result changes as soon as the control is moved into or out
// of a text box.
TNXHbox* TMyyVisual::GetHostBox() const { return qobject_cast<TNXHbox*>(parentWidget()); }

bool TMyyVisual::Hosted() const { return GetHostBox() != nullptr; }

TPageSurfaceServices* TMyyVisual::PageSurface() const
{
    // The walk begins at the parent, and the nearest surface wins. The result is not kept, so it
    // stays right when the control changes parents; without a surface the callers do nothing.
    for (QObject* o = parent(); o; o = o->parent())
        if (auto* surface = dynamic_cast<TPageSurfaceServices*>(o))
            return surface;
    return nullptr;
}

bool TMyyVisual::CanTakeFocus() const
{
    // Qt counts a widget as visible only when its ancestors are shown too, so a control on a
    // hidden page does not qualify.
    return focusPolicy() != Qt::NoFocus && isEnabled() && isVisible();
}

QMenu* TMyyVisual::PopupInactive() const
{
    // The cast is needed because GetFrameSet is not const; nothing in this control is changed
    // here.
    TPageViewServices* view = const_cast<TMyyVisual*>(this)->GetFrameSet();
    return view ? view->PopupInactive() : nullptr;
}

QMenu* TMyyVisual::PopupMenu() const { return m_popupMenu.data(); }
void TMyyVisual::SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
QMenu* TMyyVisual::OwnPopupMenu() const { return m_ownPopupMenu.data(); }

void TMyyVisual::SetOwnPopup(QMenu* menu)
{
    // The menu is both remembered and shown at once. Nil clears all three fields, so mode changes
    // no longer swap the menu.
    m_ownPopup = menu != nullptr;
    m_ownPopupMenu = menu;
    m_popupMenu = menu;
}

// --- undo -----------------------------------------------------------------

int32_t TMyyVisual::GetUndoIndex()
{
    // Registration waits for the first request. Without a surface or a numbering the number stays
    // -1, which is returned, and the next call tries again.
    if (m_controlNumber < 0)
        if (TPageSurfaceServices* surface = PageSurface())
            if (TNXHundoIndiciList* numbering = surface->ControlNumbering())
                m_controlNumber = numbering->AddControl(this);
    return m_controlNumber;
}

void TMyyVisual::RegisterUnder(int32_t number)
{
    // A negative number means "not registered" and changes nothing. Otherwise the number is kept
    // even when no numbering can be reached, and GetUndoIndex then returns it without adding the
    // control anew.
    if (number < 0)
        return;
    if (TPageSurfaceServices* surface = PageSurface())
        if (TNXHundoIndiciList* numbering = surface->ControlNumbering())
            numbering->PutControl(this, number);
    m_controlNumber = number;
}

void TMyyVisual::MarkModified()
{
    // The surface and the view each keep a modified state, so both are told; either may be absent.
    if (TPageSurfaceServices* surface = PageSurface())
        surface->SetModified(true);
    if (TPageViewServices* view = GetFrameSet())
        view->SetModified(true);
}

void TMyyVisual::CreateUndoStep()
{
    // An empty recorder tests as false, so no step is made. The caption is passed through
    // ProgramTextIn with the object's owner, or with nil while no object is bound.
    if (const TUndoRecorder& record = UndoRecorder())
        record(*this, ProgramTextIn(Object() ? Object()->Owner() : nullptr, m_undoCaption));
}

// --- the operations of every object control -------------------------------

void TMyyVisual::AttachObject(TNXHoggetto* object)
{
    // Without a view the message is shown and the old binding stays.
    if (!GetFrameSet()) {
        ShowInfo("Parent insieme?");
        return;
    }
    // Binding the same object again does not refresh the control. Whoever changes the object in
    // place has to call for the refresh itself.
    if (object == m_object)
        return;
    m_object = object;
    ObjectChanged();
}

void TMyyVisual::GetValue(std::string& text) { text.clear(); }
void TMyyVisual::GetSecondValue(std::string& text) { text.clear(); }
void TMyyVisual::SetValue(const std::string&) {}
void TMyyVisual::ObjectChanged() {}
void TMyyVisual::StoreToObject() {}
void TMyyVisual::ApplyObject() {}
void TMyyVisual::ClearValue() {}
void TMyyVisual::Activate() {}
void TMyyVisual::HostBoundsChanged(int, int) {}
bool TMyyVisual::CanPasteFormat(const std::string&) { return false; }
void TMyyVisual::PasteObject() {}
bool TMyyVisual::NeedsReapply(bool flag) { return flag && m_reapply; }
void TMyyVisual::DoDblClick() { DblClick(); }

void TMyyVisual::SetReferenceWidth(int32_t width)
{
    // Zero asks for the parent's current inner width, taken once and not followed later. With zero
    // and no parent the former width stays.
    if (width != 0)
        m_referenceWidth = width;
    else if (QWidget* parent = parentWidget())
        m_referenceWidth = parent->contentsRect().width();
}

void TMyyVisual::RemoveFromPage(bool focusWhenPlaced)
{
    if (m_freeStanding)
        return;
    if (TNXHbox* host = GetHostBox()) {
        // A negative paragraph means that the anchor was not found, and then no layout is asked
        // for. Otherwise just the one paragraph holding the anchor is laid out again.
        const TNXHtextPos anchor = host->FindObjectPosition(this, m_object);
        if (anchor.paragraph >= 0)
            host->Model().ReflowParagraphs(anchor.paragraph, anchor.paragraph);
    }
    // The wish for focus is kept on the object, not on the control, and is set before the object
    // is marked for placing. When focusWhenPlaced is false, a wish set earlier is left as it is.
    if (m_object && focusWhenPlaced)
        m_object->SetFocusWhenPlaced(true);
    // The control is parked far to the left instead of being hidden, so its visible state is
    // untouched and only x changes.
    move(-20000, y());
    if (m_object)
        m_object->SetPlaceControl(true);
}

void TMyyVisual::CopyObject()
{
    if (m_freeStanding)
        return;
    TNXHbox* host = GetHostBox();
    if (!host)
        return;
    // The clipboard copy takes the box's selection, so the anchor must be selected first. When
    // that fails, the copy is skipped and the clipboard keeps what it had.
    if (!host->SelectObject(this))
        return;
    host->CopyToClipboard();
    host->update();
}

void TMyyVisual::RunEditAction(TEditAction action)
{
    switch (action) {
    case TEditAction::CopyObject:
        CopyObject();
        break;
    case TEditAction::DeleteTextSelection:
        // The anchor that the copy selected goes with the selection; a
        // free-standing control has no anchor, and the text selected
        // beside it is not the user's cut.
        if (m_freeStanding)
            break;
        if (TNXHbox* host = GetHostBox())
            if (TNXHTextAttributes* attributes = host->GetTextAttributes())
                attributes->DeleteSelection();
        break;
    // Other actions, pasting among them, are ignored here.
    default:
        break;
    }
}

// --- the page's order of floating objects ----------------------------------

void TMyyVisual::BringToForeground() { Restack(true); }
void TMyyVisual::SendToBackground() { Restack(false); }

void TMyyVisual::Restack(bool toFront)
{
    // The cast also gives nil when there is no surface. A negative index means that the object is
    // not in the page's floating order; then neither an undo step nor a modified mark is made.
    auto* page = dynamic_cast<TNXHpage*>(PageSurface());
    if (!m_freeStanding || !m_object || !page || page->FloatingIndex(m_object) < 0)
        return;
    // Recorded before anything moves, while the page still has the old order.
    TOrderBackup::Record(*this, toFront ? "Traer al primer plano" : "Mandar al fondo");
    if (toFront) {
        // The stored order and the widget order are changed together, so that what is seen matches
        // what is kept.
        page->BringObjectToFront(m_object);
        raise();
    } else {
        page->SendObjectToBack(m_object);
        lower();
    }
    // Raising the control would cover its handles, so they are lifted after it.
    Borders().BringToFront();
    MarkModified();
    if (TPageViewServices* view = GetFrameSet())
        view->SelectControl(this);
}

// --- modes and sizing -----------------------------------------------------

void TMyyVisual::SetReadOnly(bool on)
{
    // The comparison needs the old mode, so the base is told last. ApplyObject therefore runs
    // before the base has taken the new mode.
    if (on != ReadOnly()) {
        // An inactive control shows its own menu on a read page and the view's menu on an editable
        // one. Active controls need no swap.
        if (m_ownPopup && Inactive())
            m_popupMenu = on ? m_ownPopupMenu.data() : PopupInactive();
        if (NeedsReapply(true))
            ApplyObject();
    }
    TDragCustomControl::SetReadOnly(on);
}

void TMyyVisual::SetInactive(bool on)
{
    if (on && !Inactive() && m_ownPopup && !ReadOnly())
        m_popupMenu = PopupInactive();
    TDragCustomControl::SetInactive(on);
}

void TMyyVisual::BeginSizing()
{
    if (TNXHbox* host = GetHostBox())
        m_anchor = host->FindObjectPosition(this, m_object);
}

void TMyyVisual::EndSizing()
{
    // A resized control changes the height of its line, so the anchor's paragraph is laid out
    // again. The anchor is the one BeginSizing stored; a negative paragraph means none was found.
    if (!m_freeStanding && m_anchor.paragraph >= 0)
        if (TNXHbox* host = GetHostBox()) {
            host->Model().ReflowParagraphs(m_anchor.paragraph, m_anchor.paragraph);
            // The layout parked the control until its line is painted: the
            // page scrolls to its anchor's new place instead.
            const TNXHtextPos place = host->Model().PlaceOf(m_anchor.CharPos());
            if (place.lineHeight >= 0)
                host->ScrollRectIntoView(host, place.x, place.y, height(), width());
        }
    if (TPageViewServices* view = GetFrameSet())
        view->SelectControl(this);
}

// --- mouse ------------------------------------------------------------------

void TMyyVisual::mousePressEvent(QMouseEvent* event)
{
    TDragCustomControl::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    m_lastMouse = at;
    // A double click sets this guard and the next release clears it. Until then presses and moves
    // start nothing.
    if (m_doubleClickGuard)
        return;
    if (!m_moving)
        Borders().SetMarked(false);
    TNXHbox* host = GetHostBox();
    if (host)
        host->SetDragOrigin(event->globalPosition().toPoint());
    // The right button does its work on release, in RightButtonUp.
    if (event->button() == Qt::RightButton)
        return;
    if (ReadOnly() || !Borders().Marked() || !host) {
        if (CanTakeFocus() && !hasFocus() && !ReadOnly() && !Inactive()) {
            // The flag is set before setFocus because focusInEvent, which may run inside that
            // call, clears it. In the other order it would stay set, and mouseMoveEvent ignores
            // moves while it is.
            m_focusByClick = true;
            setFocus(Qt::MouseFocusReason);
        }
        m_pressed = true;
        m_pressPosition = at;
    } else if (!host->Dragging()) {
        host->BeginDrag();
    }
}

void TMyyVisual::SetPointer(const QCursor& pointer)
{
    m_pointer = pointer;
    // A move or a drag keeps its own cursor until it ends.
    if (!m_moving && cursor().shape() != DragCursor())
        setCursor(pointer);
}

QCursor TMyyVisual::MoveCursor() { return platform::ScreenCursor(6, Qt::ClosedHandCursor); }

void TMyyVisual::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (m_focusByClick)
        return;
    const QPoint at = event->position().toPoint();
    if (cursor().shape() == DragCursor() && !Borders().Marked())
        setCursor(m_pointer);
    else if (!ReadOnly()) {
        if (m_moving)
            setCursor(MoveCursor());
        else if (Borders().Marked())
            setCursor(DragCursor());
    }
    if (m_doubleClickGuard)
        return;
    if (m_pressed && StartsMove(m_pressPosition, at)) {
        if (m_freeStanding) {
            m_pressed = false;
            m_moving = true;
            // The offset is where the move started, not where the button went down, so the frame
            // does not jump. With a press at (10,10) and a start at (16,13), the frame begins at
            // the control's own place; a pointer at (26,13) then puts it 10 to the right.
            m_grabOffset = at;
            setCursor(MoveCursor());
            Borders().SetSizing(true);
            // Grabbing keeps the moves and the release coming here when the pointer leaves the
            // control; EndMove gives the mouse back.
            grabMouse();
        } else {
            // Cleared before the drag begins, since the release may never arrive here to clear it.
            m_pressed = false;
            if (TNXHbox* host = ReadOnly() ? nullptr : GetHostBox())
                if (host->SelectObject(this))
                    host->DragSelectedObject(event->modifiers());
            // The box holds the mouse now: this control gets no more of it.
            return;
        }
    }
    if (m_moving)
        Borders().SetBoundsRect(x() + at.x() - m_grabOffset.x(), y() + at.y() - m_grabOffset.y(), width(),
                                height());
}

void TMyyVisual::EndMove()
{
    // Clearing m_moving is left to the callers, since the release handler still needs it set until
    // its end.
    Borders().SetSizing(false);
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void TMyyVisual::mouseReleaseEvent(QMouseEvent* event)
{
    // The base runs the click first.
    const QPointer<TMyyVisual> alive(this);
    TDragCustomControl::mouseReleaseEvent(event);
    if (!alive)
        return;
    m_lastMouse = event->position().toPoint();
    // This release belongs to the double click, which has already tidied up, so it must not end a
    // move or activate the control again.
    if (m_doubleClickGuard) {
        m_doubleClickGuard = false;
        return;
    }
    const bool wasMoving = m_moving;
    if (m_moving)
        EndMove();
    m_pressed = false;
    // A drag of the host's text that never started ends with the button.
    if (TNXHbox* host = GetHostBox(); host && host->Dragging() && !host->TextDragRunning())
        host->EndDrag();
    if (event->button() == Qt::RightButton) {
        RightButtonUp(event->globalPosition().toPoint());
    } else if (ReadOnly() || Inactive()) {
        // On a read page the keyboard stays with the page while a click
        // picks the control that the keys act on (Shift+F10, the Menu key).
        if (ReadOnly())
            if (TPageViewServices* view = GetFrameSet(); view && view->SelectedControl() != this)
                view->SelectControl(this);
        Activate();
    }
    if (!alive || !wasMoving)
        return;
    if (CanTakeFocus())
        setFocus(Qt::MouseFocusReason);
    Borders().SetSizing(true);
    Borders().SetSizing(false);
    // Cleared first, so that AfterMove finds the move finished.
    m_moving = false;
    AfterMove();
}

void TMyyVisual::RightButtonUp(const QPoint& globalPos)
{
    const bool editablePage = !ReadOnly();
    // On an editable page an inactive control opens the view's menu and is not selected. In every
    // other case its current menu opens, and the view selects the control first so that the menu's
    // commands act on it.
    QMenu* menu = (Inactive() && editablePage) ? PopupInactive() : m_popupMenu.data();
    if (menu) {
        if (!(Inactive() && editablePage))
            if (TPageViewServices* view = GetFrameSet(); view && view->SelectedControl() != this)
                view->SelectControl(this);
        // Held weakly: a control that goes while its menu is open reads as none.
        menu->setProperty("PopupComponent", QVariant::fromValue(QPointer<QObject>(this)));
        // Opening the menu this way does not wait for a choice, so the focus is settled below
        // while the menu is still up.
        menu->popup(globalPos);
    }
    // An active control takes the focus itself; an inactive one hands it to its text box. A read
    // page keeps the focus where it was.
    if (editablePage && !Inactive() && CanTakeFocus())
        setFocus(Qt::MouseFocusReason);
    else if (editablePage && Inactive())
        if (TNXHbox* host = GetHostBox())
            host->FocusWithCaret();
}

bool TMyyVisual::PopupFromKeyboard()
{
    const bool editablePage = !ReadOnly();
    // The same choice as in RightButtonUp, made beforehand so that the caller learns when there is
    // no menu to open.
    if (!((Inactive() && editablePage) ? PopupInactive() : m_popupMenu.data()))
        return false;
    RightButtonUp(platform::keyboardMenuPoint(*this, rect().center()));
    return true;
}

void TMyyVisual::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Stored before the base handles the event, so that a handler run from there reads the place
    // of this double click.
    m_lastMouse = event->position().toPoint();
    TDragCustomControl::mouseDoubleClickEvent(event);
}

void TMyyVisual::DblClick()
{
    TDragCustomControl::DblClick();
    // The first click may have begun a text drag or a move. Both are ended here, so that neither
    // goes on while the double click's action runs.
    if (TNXHbox* host = GetHostBox())
        host->EndDrag();
    if (m_moving) {
        EndMove();
        m_moving = false;
    }
    m_pressed = false;
    // Qt sends one more release after the double click; the guard makes mouseReleaseEvent swallow
    // it.
    m_doubleClickGuard = true;
}

// --- keys and focus ---------------------------------------------------------

void TMyyVisual::keyPressEvent(QKeyEvent* event)
{
    if (!ReadOnly() && !Inactive()) {
        const int key = event->key();
        // The keypad modifier is not tested, so the arrows and Delete of the number pad count as
        // plain too.
        const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
        if (plain && key == Qt::Key_Delete && m_freeStanding) {
            ShowInfo("delete");
        } else if (plain && (arrow || key == Qt::Key_Delete)) {
            if (TNXHbox* host = GetHostBox(); host && host->SelectObject(this)) {
                // Left unhandled, the key goes on to the host box, which
                // acts on the anchor just selected.
                event->ignore();
                return;
            }
        }
    }
    // The base may change the accepted state, so it is set after this call.
    TDragCustomControl::keyPressEvent(event);
    // Keys are the control's own: none reaches the text it stands in.
    // Tab and Shift+Tab move the focus on from the control.
    const bool tab = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
                     && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    event->setAccepted(!tab);
}

bool TMyyVisual::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees events of widgets it was installed on. Without a menu to show, the event
    // goes on, and the widget may open its own; otherwise it is consumed so that two menus do not
    // open.
    if (event->type() == QEvent::ContextMenu && watched != this && watched->isWidgetType()) {
        const bool editablePage = !ReadOnly();
        if ((Inactive() && editablePage) ? PopupInactive() : PopupMenu()) {
            PopupAt(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return TDragCustomControl::eventFilter(watched, event);
}

void TMyyVisual::focusInEvent(QFocusEvent* event)
{
    TDragCustomControl::focusInEvent(event);
    m_focusByClick = false;
}

// --- free functions ---------------------------------------------------------

TNXHtesto* GetOwnerPageObject(const QWidget* control)
{
    // A nil control skips the loop and gives nil. The control itself is not tested, only its
    // ancestors, and the nearest surface answers.
    for (QObject* o = control ? control->parent() : nullptr; o; o = o->parent())
        if (auto* surface = dynamic_cast<TPageSurfaceServices*>(o))
            return surface->PageObject();
    return nullptr;
}

TNXHoggetto* GetControlObject(QObject* control)
{
    // Both casts accept nil, so an empty slot of the numbering gives nil without a test of its
    // own.
    if (auto* visual = qobject_cast<TMyyVisual*>(control))
        return visual->Object();
    if (auto* table = dynamic_cast<TTableControl*>(control))
        return table->TableObject();
    return nullptr;
}

TNXHoggetto* GetIndexedControlObject(const TNXHundoIndiciList& list, int32_t number)
{
    // A destroyed control emptied its slot, so its number gives nil here until another control is
    // registered under it.
    return GetControlObject(list.GetControl(number));
}
