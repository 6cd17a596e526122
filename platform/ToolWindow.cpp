#include "platform/ToolWindow.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// The window system's own property for the window type it announces; the
// value is its bit for a tool bar.
const char* const kWindowTypeProperty = "_q_xcb_wm_window_type";
constexpr int kToolbarWindowType = 0x08;

QPointer<QWidget>& Presented()
{
    static QPointer<QWidget> presented;
    return presented;
}

unsigned long long& PresentationCount()
{
    static unsigned long long count = 0;
    return count;
}

} // namespace

TToolWindow::TToolWindow(QWidget* window, QWidget* owner, TButtons buttons)
    : QObject(window), m_window(window), m_owner(owner), m_buttons(buttons)
{
    setObjectName(QStringLiteral("ToolWindow"));
    window->installEventFilter(this);
}

void TToolWindow::Prepare()
{
    QWindow* handle = m_window->windowHandle();
    if (!handle)
        return;
    if (m_buttons == TButtons::CloseOnly && handle->property(kWindowTypeProperty).toInt() != kToolbarWindowType) {
        handle->setProperty(kWindowTypeProperty, kToolbarWindowType);
        // The type is announced whenever the flags change.
        const Qt::WindowFlags flags = handle->flags();
        handle->setFlags(flags ^ Qt::WindowContextHelpButtonHint);
        handle->setFlags(flags);
    }
    QWindow* owner = m_owner ? m_owner->windowHandle() : nullptr;
    if (owner && handle->transientParent() != owner)
        handle->setTransientParent(owner);
}

bool TToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes before the window is mapped.
    if (watched == m_window && event->type() == QEvent::Show)
        Prepare();
    return QObject::eventFilter(watched, event);
}

void TToolWindow::Present(QWidget* window)
{
    Presented() = window;
    ++PresentationCount();
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* TToolWindow::LastPresented() { return Presented(); }

unsigned long long TToolWindow::Presentations() { return PresentationCount(); }

} // namespace platform
