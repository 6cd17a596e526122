/*
 * Turns focus into selection, and selection into size handles and reports to the page view. Focus
 * arrives either as the control's own focus events or, for a control that hosts child windows,
 * through the application's focusChanged signal and DoEnter and DoExit; both ways end in
 * SetSelected. Read-only and inactive hold back the handles and the report that editing starts.
 * Each move or resize is passed on to the border group, except while the group is sizing.
 */
#include "textengine/uDragCustomControl.h"

#include "book/uPageViewServices.h"
#include "foundation/uKoTransCustom_borders.h"

#include <QApplication>
#include <QContextMenuEvent>

TDragCustomControl::TDragCustomControl(QWidget* parent)
    : TKoTransCustomControl(parent), m_borders(new TDragBorderGroup(this))
{
    m_borders->SetHandleMode(2);
    m_borders->OnBeginSizing = [this](TDragBorderGroup*) { BeginSizing(); };
    m_borders->OnEndSizing = [this](TDragBorderGroup*) { EndSizing(); };
    // The signal is watched for the whole application because a child's focus events do not reach
    // this control.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget* old, QWidget* now) { OnFocusChanged(old, now); });
}

TDragCustomControl::~TDragCustomControl()
{
    // The widget's own destruction moves the focus away; by then this
    // control is no longer one to tell.
    disconnect(m_focusWatch);
    // The border group is a child object and outlives this destructor's body, while its callbacks
    // capture this.
    m_borders->OnBeginSizing = nullptr;
    m_borders->OnEndSizing = nullptr;
}

TPageViewServices* TDragCustomControl::GetFrameSet()
{
    if (m_frameSet)
        return m_frameSet;
    // A nested control asks its host, so the search climbs until a page view holder answers. The
    // answer is then kept, and a later change of parent is not noticed.
    QWidget* parent = parentWidget();
    if (auto* host = qobject_cast<TDragCustomControl*>(parent))
        m_frameSet = host->GetFrameSet();
    else if (auto* page = dynamic_cast<TPageViewHolder*>(parent))
        m_frameSet = page->GetFrameSet();
    return m_frameSet;
}

void TDragCustomControl::SetSelected(bool on)
{
    if (on == m_selected)
        return;
    // The flag changes before the read-only test: such a control counts as selected without
    // handles or a start report, yet its deselection is still reported.
    m_selected = on;
    QWidget* reported = ReportsItself() ? this : nullptr;
    if (on) {
        if (m_readOnly || m_inactive)
            return;
        m_borders->SetSelected(true);
        if (TPageViewServices* view = GetFrameSet())
            view->DoEditStart(reported);
    } else {
        if (TPageViewServices* view = GetFrameSet())
            view->DoEditStop(reported);
        m_borders->SetSelected(false);
    }
}

void TDragCustomControl::SetOutlined(bool on)
{
    // The wish is kept even while a mode forbids the outline, so that UpdateHandles can bring it
    // back.
    m_outlined = on;
    m_borders->SetOutlined(on && !m_readOnly && !m_inactive);
}

void TDragCustomControl::SetReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    UpdateHandles();
}

void TDragCustomControl::SetInactive(bool on)
{
    if (on == m_inactive)
        return;
    m_inactive = on;
    UpdateHandles();
}

void TDragCustomControl::SetAnimated(bool on) { m_animated = on; }

void TDragCustomControl::UpdateHandles()
{
    // A focused control is deselected as soon as either mode sets in, and selected again only when
    // both are off.
    if (m_readOnly || m_inactive) {
        m_borders->SetOutlined(false);
        if (hasFocus())
            FocusLost();
    } else {
        m_borders->SetOutlined(m_outlined);
        if (hasFocus())
            FocusGained();
    }
}

void TDragCustomControl::BeginSizing() {}
void TDragCustomControl::EndSizing() {}

void TDragCustomControl::FocusGained()
{
    if (!m_readOnly && !m_inactive)
        SetSelected(true);
}

void TDragCustomControl::FocusLost()
{
    // Through the selected state first, so that a deselection is always
    // reported.
    SetSelected(true);
    // In a read-only or inactive control the call above sets the flag at most, so a stop is
    // reported without a start.
    SetSelected(false);
}

void TDragCustomControl::SetBounds(int left, int top, int width, int height)
{
    TKoTransCustomControl::SetBounds(left, top, width, height);
    // During a drag of a handle the group's own rectangle must not be overwritten.
    if (!m_borders->Sizing())
        m_borders->SetBoundsRect(left, top, width, height);
}

void TDragCustomControl::moveEvent(QMoveEvent* event)
{
    TKoTransCustomControl::moveEvent(event);
    FollowGeometry();
}

void TDragCustomControl::resizeEvent(QResizeEvent* event)
{
    TKoTransCustomControl::resizeEvent(event);
    FollowGeometry();
}

void TDragCustomControl::FollowGeometry()
{
    if (!m_borders->Sizing())
        m_borders->SetBoundsRect(x(), y(), width(), height());
}

void TDragCustomControl::Click()
{
    if (!IsTextBox() && !m_readOnly && !m_inactive && isVisible() && isEnabled() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    TKoTransCustomControl::Click();
}

void TDragCustomControl::focusInEvent(QFocusEvent* event)
{
    TKoTransCustomControl::focusInEvent(event);
    if (m_reactsToFocus)
        FocusGained();
}

void TDragCustomControl::focusOutEvent(QFocusEvent* event)
{
    TKoTransCustomControl::focusOutEvent(event);
    if (m_reactsToFocus)
        FocusLost();
}

void TDragCustomControl::DoEnter()
{
    // The opposite test to the one in focusInEvent, so that one focus change is not handled by
    // both ways.
    if (!m_reactsToFocus)
        FocusGained();
}

void TDragCustomControl::DoExit()
{
    if (!m_reactsToFocus)
        FocusLost();
}

void TDragCustomControl::OnFocusChanged(QWidget* old, QWidget* now)
{
    // isAncestorOf does not count the control itself, hence the separate comparison. Focus moving
    // between two children is inside on both sides and calls nothing; a null widget counts as
    // outside.
    const bool wasInside = old && (old == this || isAncestorOf(old));
    const bool isInside = now && (now == this || isAncestorOf(now));
    if (!wasInside && isInside)
        DoEnter();
    else if (wasInside && !isInside)
        DoExit();
}

bool TDragCustomControl::event(QEvent* event)
{
    // A menu asked for by the keyboard opens whatever the control's own
    // context-menu handling of the mouse is.
    if (event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        const bool opened = PopupFromKeyboard();
        event->setAccepted(opened);
        return opened;
    }
    return TKoTransCustomControl::event(event);
}
