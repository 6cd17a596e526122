#pragma once
// The base of every on-page control that stands for a stored object:
// pictures, multimedia, buttons, form fields, icon panels and independent
// frames. A control is bound to one object of the book, lives on a page
// surface, and either stands for one anchor character in the text of a
// text box (it is then a child of that box and the line painter places it)
// or floats free on the page. It adds to the draggable control base the
// binding to its object, moving and dragging with the mouse, popups by
// mode, the keys that hand over to the text, an undo caption, and the
// operations that the page view, the page surface, the text engine, undo,
// the converters and form submission call on every object control.
#include "book/uNXHundo.h"
#include "pageview/uNXHCornice_controller.h"
#include "textengine/uDragCustomControl.h"
#include "textengine/uInlineControl.h"
#include "textengine/uNXHtextPos.h"

#include <QPoint>
#include <QCursor>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

class QMenu;
class QObject;
class TNXHbox;
class TNXHoggetto;
class TNXHtesto;
class TPageSurfaceServices;

class TMyyVisual : public TDragCustomControl, public TInlineControl, public TUndoNumbered, public TEditRoutable {
    Q_OBJECT
public:
    // The owner is the page surface; a control embedded in text is moved
    // into its text box when its line is laid out.
    explicit TMyyVisual(QWidget* owner = nullptr);
    ~TMyyVisual() override;

    // --- fields
    // The stored object shown; nil until AttachObject. Never owned.
    TNXHoggetto* Object() const { return m_object; }
    // The page view; set by the creator, else looked up through the parents.
    void SetFrameSet(TPageViewServices* view) { m_frameSet = view; }
    TPageViewServices* GetFrameSet() override;
    // The number in the page's control numbering; -1 until registered.
    int32_t ControlNumber() const { return m_controlNumber; }
    void SetControlNumber(int32_t number) { m_controlNumber = number; }
    // Floats on the page rather than standing in the text.
    bool FreeStanding() const { return m_freeStanding; }
    void SetFreeStanding(bool on) { m_freeStanding = on; }
    // The caption of the control's undo steps ("Modificar botón", ...).
    const std::string& UndoCaption() const { return m_undoCaption; }
    void SetUndoCaption(const std::string& caption) { m_undoCaption = caption; }
    // The popup menu the control shows on a right click (nil for none).
    QMenu* PopupMenu() const;
    void SetPopupMenu(QMenu* menu);
    // A control that keeps a popup of its own remembers it here, so that it
    // can be swapped with the page view's menu for inactive controls.
    bool HasOwnPopup() const { return m_ownPopup; }
    QMenu* OwnPopupMenu() const;
    void SetOwnPopup(QMenu* menu);
    // The control is applied again when the read-only mode changes.
    bool ReapplyOnModeChange() const { return m_reapply; }
    void SetReapplyOnModeChange(bool on) { m_reapply = on; }
    // The width that percent sizes refer to.
    int32_t ReferenceWidth() const { return m_referenceWidth; }
    // The anchor's place in the host box, taken when a resize begins.
    const TNXHtextPos& AnchorPosition() const { return m_anchor; }

    // --- the mouse state
    bool Pressed() const { return m_pressed; }
    QPoint PressPosition() const { return m_pressPosition; }
    bool Moving() const { return m_moving; }
    QPoint GrabOffset() const { return m_grabOffset; }
    QPoint LastMousePosition() const { return m_lastMouse; }
    bool FocusByClick() const { return m_focusByClick; }
    bool DoubleClickGuard() const { return m_doubleClickGuard; }
    // A press starts a move or drag once the pointer went this far in one
    // direction and at least kMinorStep in the other.
    static constexpr int kMajorStep = 5;
    static constexpr int kMinorStep = 2;
    static bool StartsMove(const QPoint& from, const QPoint& to);

    // --- the draggable control base
    bool IsOpaque() const override { return true; }
    void SetReadOnly(bool on) override;
    void SetInactive(bool on) override;
    void BeginSizing() override;
    void EndSizing() override;

    // --- the operations of every object control, in their order
    // Binds the object and refreshes the control from it; "Parent
    // insieme?" without a page view.
    virtual void AttachObject(TNXHoggetto* object);
    // A form field's value for submission and export; empty here.
    virtual void GetValue(std::string& text);
    // A second value (the shown text of a combo box); empty here.
    virtual void GetSecondValue(std::string& text);
    // Sets a form field's value (form reset and restore); nothing here.
    virtual void SetValue(const std::string& text);
    // Refreshes the control from its object; nothing here.
    virtual void ObjectChanged();
    // Records an undo step of the control under its caption.
    virtual void CreateUndoStep();
    // Writes the control's live state back into its object before the
    // object is saved, snapshotted or copied; nothing here.
    virtual void StoreToObject();
    // Takes an embedded control out of its place so that the next paint of
    // its line places it again; with focusWhenPlaced it then takes the
    // focus. Nothing for a free-standing control.
    virtual void RemoveFromPage(bool focusWhenPlaced);
    // Non-zero: the width percent sizes refer to; zero: the parent's
    // client width.
    void SetReferenceWidth(int32_t width) override;
    // (Re)builds the control from its object; nothing here.
    void ApplyObject() override;
    // Empties a form field; nothing here.
    virtual void ClearValue();
    // What a click does in read-only or inactive mode; nothing here.
    virtual void Activate();
    // The control's double-click handling; hosted edit controls forward
    // their double clicks here.
    virtual void DoDblClick();
    // Copies an embedded control: its anchor character is selected in its
    // host box, which copies the selection to the clipboard.
    virtual void CopyObject();
    virtual bool CanPasteFormat(const std::string& clipboardFormat);
    virtual void PasteObject();
    // A free-standing control goes to the top (bottom) of its page's order
    // of floating objects, with its handles, and becomes the selected
    // control; each records an undo step. A control in the text stays.
    void BringToForeground();
    void SendToBackground();
    // Shows the control's menu (or the view's menu of inactive controls)
    // at a screen place, as a right click does.
    void PopupAt(const QPoint& globalPos) { RightButtonUp(globalPos); }
    // The menu a right click opens, at the control.
    bool PopupFromKeyboard() override;
    // flag AND the reapply flag.
    virtual bool NeedsReapply(bool flag);
    // The page's text box took a new size; nothing here.
    virtual void HostBoundsChanged(int width, int height);

    // --- the editing commands of the page view
    // A control of any other class than the picture: Copy copies the
    // object, Cut copies it and deletes the selection of its host box, and
    // Paste does nothing.
    TSelectedKind RoutingKind() const override { return TSelectedKind::Visual; }
    void RunEditAction(TEditAction action) override;

    // --- where the control sits
    // The parent when it is a text box: the box whose text holds the
    // object, or on which a free-standing object floats.
    TNXHbox* GetHostBox() const;
    // The page surface that owns the control, or nil.
    TPageSurfaceServices* PageSurface() const;
    bool Hosted() const override;

    // --- undo
    // The control number, registered in the page's numbering on first use.
    int32_t GetUndoIndex() override;
    void MarkModified() override;
    // The number an undo step gives back to a control made again (the step
    // puts the control under it in the numbering).
    void SetUndoIndex(int32_t number) override { m_controlNumber = number; }
    // A control made again for an object (an undo step) goes back under
    // the number its former control had.
    void RegisterUnder(int32_t number);
    // The recorder of the control's undo steps; the undo machinery sets it
    // when the program starts. Without one no step is recorded.
    using TUndoRecorder = std::function<void(TMyyVisual& control, const std::string& caption)>;
    static void SetUndoRecorder(TUndoRecorder recorder);

    // The pointer the control shows at rest: the arrow, or what its kind
    // gives (a hand over a link). The control always has a pointer of its
    // own, so that it never shows the one its text box showed last.
    void SetPointer(const QCursor& pointer);
    const QCursor& Pointer() const { return m_pointer; }
    // The cursors the control shows while it is marked, and while moving.
    static Qt::CursorShape DragCursor() { return Qt::DragMoveCursor; }
    // The program's move cursor (its grab entry), a closed hand without one.
    static QCursor MoveCursor();

protected:
    // The control can take the focus now.
    bool CanTakeFocus() const;
    // A picture's step after it was moved with the mouse; nothing here.
    virtual void AfterMove() {}

    void DblClick() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // A right click on a hosted widget (edit, list, button) shows the
    // control's menu in place of the widget's own.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restack(bool toFront);
    void RightButtonUp(const QPoint& globalPos);
    void EndMove();
    QMenu* PopupInactive() const;

    TNXHoggetto* m_object = nullptr;
    TPageViewServices* m_frameSet = nullptr;
    int32_t m_controlNumber = -1;
    bool m_freeStanding = false;
    std::string m_undoCaption;
    QPointer<QMenu> m_popupMenu;
    bool m_ownPopup = false;
    QPointer<QMenu> m_ownPopupMenu;
    bool m_reapply = false;
    int32_t m_referenceWidth = 0;
    TNXHtextPos m_anchor;
    QPoint m_pressPosition;
    bool m_pressed = false;
    bool m_moving = false;
    QPoint m_grabOffset;
    QPoint m_lastMouse;
    bool m_focusByClick = false;
    bool m_doubleClickGuard = false;
    QCursor m_pointer{Qt::ArrowCursor};
};

// The page object of the page surface that owns a control; nil without
// owner.
TNXHtesto* GetOwnerPageObject(const QWidget* control);
// The object an object control or a table control stands for; nil for
// any other control.
TNXHoggetto* GetControlObject(QObject* control);
// The stored object of the control registered under a number: an object
// control's object, a table control's table object, nil for any other
// control and for an empty or unknown number.
TNXHoggetto* GetIndexedControlObject(const TNXHundoIndiciList& list, int32_t number);
