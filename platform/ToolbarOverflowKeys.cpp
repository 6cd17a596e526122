#include "platform/ToolbarOverflowKeys.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLayout>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace platform {

namespace {

// The toolbar's own overflow button.
QToolButton* OverflowButton(QToolBar* bar)
{
    return bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
}

// Opens or closes the toolbar over the window as its overflow button does,
// at once (not in steps, which would leave its controls hidden a while).
void SetOpen(QToolBar* bar, bool open)
{
    auto* window = qobject_cast<QMainWindow*>(bar->parentWidget());
    const bool animated = window && window->isAnimated();
    if (animated)
        window->setAnimated(false);
    if (!QMetaObject::invokeMethod(bar->layout(), "setExpanded", Q_ARG(bool, open)))
        if (QToolButton* button = OverflowButton(bar); button && button->isChecked() != open)
            button->click();
    if (animated)
        window->setAnimated(true);
}

// Qt's tab chain stops at the widget.
bool TabStopsAt(const QWidget* w, const QWidget* window)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisibleTo(window)
        && w->isEnabled();
}

} // namespace

TToolbarOverflowKeys::TToolbarOverflowKeys(QWidget* window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("ToolbarOverflowKeys"));
    qApp->installEventFilter(this);
}

QToolBar* TToolbarOverflowKeys::OverflowToolbarOf(const QWidget* control)
{
    auto* bar = control ? qobject_cast<QToolBar*>(control->parentWidget()) : nullptr;
    if (!bar || !bar->isVisible() || !bar->isEnabled() || control->isVisible() || !control->isEnabled()
        || (control->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || control->focusProxy())
        return nullptr;
    QToolButton* button = OverflowButton(bar);
    if (!button || !button->isVisible())
        return nullptr;
    for (QAction* action : bar->actions())
        if (bar->widgetForAction(action) == control)
            return action->isVisible() && action->isEnabled() ? bar : nullptr;
    return nullptr;
}

QWidget* TToolbarOverflowKeys::PassedOver(QWidget* from, QWidget* to, bool forward) const
{
    QWidget* w = from;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from || w == to)
            return nullptr;
        // The window's other windows, the control that holds the keys inside
        // it (a box around its own field), and the parts of either control
        // (a box's arrow buttons, which the chain may keep apart from their
        // box, with another control between) are no stops.
        if (w->window() != m_window || w->isAncestorOf(from) || from->isAncestorOf(w) || to->isAncestorOf(w))
            continue;
        if (OverflowToolbarOf(w))
            return w;
        // Where the chain would have stopped itself.
        if (TabStopsAt(w, m_window))
            return nullptr;
    }
}

void TToolbarOverflowKeys::Open(QToolBar* bar)
{
    if (m_opened && m_opened != bar)
        SetOpen(m_opened, false);
    m_opened = bar;
    SetOpen(bar, true);
}

void TToolbarOverflowKeys::CloseUnless(const QWidget* focus)
{
    if (!m_opened || m_opened->isAncestorOf(focus))
        return;
    SetOpen(m_opened, false);
    m_opened = nullptr;
}

bool TToolbarOverflowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FocusIn)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != m_window || w != QApplication::focusWidget())
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    QWidget* last = m_last;
    m_last = w;
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && last && last != w
        && last->window() == m_window) {
        if (QWidget* passed = PassedOver(last, w, reason == Qt::TabFocusReason)) {
            Open(OverflowToolbarOf(passed));
            if (passed->isVisible()) {
                passed->setFocus(reason);
                return true;
            }
        }
    }
    CloseUnless(w);
    return false;
}

} // namespace platform
