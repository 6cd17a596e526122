#pragma once
// The base of every control that sits on a page and can be selected, moved
// and sized: the text box, the controls of the page's objects and the zones
// of a picture. It owns the control's size handles and outline, keeps the
// read-only, inactive, animated, selected and outlined modes, turns focus
// into selection, and reports selection to the page view it belongs to.
#include "foundation/uKoTransCustom.h"

#include <QMetaObject>

class TDragBorderGroup;
class TPageViewServices;

class TDragCustomControl : public TKoTransCustomControl {
    Q_OBJECT
public:
    explicit TDragCustomControl(QWidget* parent = nullptr);
    ~TDragCustomControl() override;

    TDragBorderGroup& Borders() const { return *m_borders; }

    bool Selected() const { return m_selected; }
    bool Outlined() const { return m_outlined; }
    bool Inactive() const { return m_inactive; }
    bool Animated() const { return m_animated; }
    bool ReadOnly() const { return m_readOnly; }

    // When true (the default) focus gain and loss are the control's own;
    // a control that hosts a child window sets it false and follows the
    // focus entering and leaving it and its children instead.
    bool ReactsToFocus() const { return m_reactsToFocus; }
    void SetReactsToFocus(bool on) { m_reactsToFocus = on; }

    // The page view the control belongs to; null when there is none yet
    // (looked up again next time).
    virtual TPageViewServices* GetFrameSet();
    virtual void SetReadOnly(bool on);
    virtual void SetAnimated(bool on);
    // A control of a header or footer page shown with the page: it cannot
    // be edited here.
    virtual void SetInactive(bool on);
    virtual void SetSelected(bool on);
    // The outline kept shown (picture zones use it); never while read-only
    // or inactive.
    void SetOutlined(bool on);
    // Called when a resize by handle begins and ends; nothing here.
    virtual void BeginSizing();
    virtual void EndSizing();
    virtual void FocusGained();
    virtual void FocusLost();

    void SetBounds(int left, int top, int width, int height) override;
    void Click() override;

    // Focus entering the control or one of its children from outside, and
    // leaving them.
    virtual void DoEnter();
    virtual void DoExit();

    // Shift+F10 or the Menu key while the control has the focus: opens the
    // pop-up menu that a right click on the control opens, at the control
    // (the text box: at its caret); false when it has none to open.
    virtual bool PopupFromKeyboard() { return false; }

protected:
    bool event(QEvent* event) override;
    // The text box answers true: it takes the focus itself and keeps its
    // own page view.
    virtual bool IsTextBox() const { return false; }
    // Picture zones and tables answer false: the page view is told of their
    // editing without being given the control.
    virtual bool ReportsItself() const { return true; }

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The handles and outline follow the control wherever it goes and
    // whatever size it takes, not only through SetBounds.
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FollowGeometry();
    void UpdateHandles();
    void OnFocusChanged(QWidget* old, QWidget* now);

    TDragBorderGroup* m_borders; // child object of this control
    TPageViewServices* m_frameSet = nullptr;
    bool m_selected = false;
    bool m_outlined = false;
    bool m_inactive = false;
    bool m_animated = false;
    bool m_readOnly = false;
    bool m_reactsToFocus = true;
    QMetaObject::Connection m_focusWatch;
};
