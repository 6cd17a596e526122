#include "foundation/uFrontTimer.h"

#include "foundation/KoTimer.h"
#include "platform/ToolWindow.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <set>

// Notes the first key or mouse button pressed in a form's window, and the
// keys pressed there that have not been let go yet.
class TFormUseWatch : public QObject {
public:
    TFormUseWatch(const QWidget& form, bool& used) : m_form(form), m_used(used) {}

    // A key pressed in the form, or any mouse button, is still held down.
    bool Holding() const { return !m_heldKeys.empty() || QGuiApplication::mouseButtons() != Qt::NoButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        const bool inForm = watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_form.window();
        if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && inForm)
            m_used = true;
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (key->isAutoRepeat())
                return false;
            // Told by the key's place on the keyboard where the window
            // system gives it: a key pressed with Shift may be let go as
            // another character. A key event that climbs the parents of its
            // widget is seen more than once, which changes nothing here.
            const qint64 id = key->nativeScanCode() ? (qint64(1) << 40) | key->nativeScanCode() : key->key();
            if (type == QEvent::KeyRelease)
                m_heldKeys.erase(id); // wherever it is let go
            else if (inForm || watched == m_form.window()->windowHandle())
                m_heldKeys.insert(id);
        } else if (type == QEvent::ApplicationDeactivate
                   || (type == QEvent::WindowDeactivate && watched == m_form.window())) {
            // The release of a key held now goes to another window.
            m_heldKeys.clear();
        }
        return false;
    }

private:
    const QWidget& m_form;
    bool& m_used;
    std::set<qint64> m_heldKeys;
};

TOwnedTimer::TOwnedTimer(int milliseconds, std::function<void()> onTimer) : m_timer(Ko100Timer().AddTimer())
{
    m_timer->SetInterval(milliseconds);
    m_timer->SetOnTimer([handler = std::move(onTimer)](TKoSingleTimer*) {
        if (handler)
            handler();
    });
}

TOwnedTimer::~TOwnedTimer() { Ko100Timer().RemoveTimer(m_timer); }

void TOwnedTimer::Start() { m_timer->SetEnabled(true); }
void TOwnedTimer::Stop() { m_timer->SetEnabled(false); }
bool TOwnedTimer::Pending() const { return m_timer->Enabled(); }

TFrontTimer::TFrontTimer(QWidget& form, int milliseconds, std::function<void()> afterFront)
    : m_form(form), m_afterFront(std::move(afterFront)), m_timer(milliseconds, [this] { Fired(); })
{
}

TFrontTimer::~TFrontTimer() = default;

void TFrontTimer::Start()
{
    m_used = false;
    if (!m_useWatch && qApp) {
        m_useWatch = std::make_unique<TFormUseWatch>(m_form, m_used);
        qApp->installEventFilter(m_useWatch.get());
    }
    m_timer.Start();
}

void TFrontTimer::Stop()
{
    m_timer.Stop();
    m_useWatch.reset();
}

void TFrontTimer::Fired()
{
    // A key or button the user is still holding in the dialog is let go
    // first: a focus moved under it would undo a press half made (a button
    // held by the space bar or the mouse is let go unclicked when it loses
    // the focus). The timer ticks again a moment later.
    if (m_used && m_useWatch && m_useWatch->Holding())
        return;
    Stop();
    BringForward(m_form);
    if (!m_afterFront)
        return;
    // The focus the user has moved to stays there: a Tab pressed before
    // the tick is not undone by it.
    const QPointer<QWidget> kept = m_used ? m_form.focusWidget() : nullptr;
    m_afterFront();
    if (kept && kept != m_form.focusWidget() && kept->isVisible() && kept->isEnabled())
        kept->setFocus(Qt::OtherFocusReason);
}

bool BlockedByAnotherModal(const QWidget& form)
{
    // Raised, the form would cover the modal window that opened after it,
    // which then waits for an answer that nobody can give.
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != form.window();
}

unsigned long long ToolWindowsPresented() { return platform::TToolWindow::Presentations(); }

bool KeyboardWithAnotherToolWindow(const QWidget& form, unsigned long long presentedBefore)
{
    // A command has just brought another of the program's own windows
    // forward for the user: a late bring-forward must not take it back,
    // whether the window system has given that window the keyboard yet or
    // not (a busy one answers late).
    const QWidget* active = QApplication::activeWindow();
    if (active && active != form.window() && !active->inherits("QMainWindow") && !active->isModal())
        return true;
    if (platform::TToolWindow::Presentations() == presentedBefore)
        return false;
    const QWidget* presented = platform::TToolWindow::LastPresented();
    return presented && presented != form.window() && presented->isVisible() && !presented->isMinimized();
}

bool BringForward(QWidget& form)
{
    if (BlockedByAnotherModal(form))
        return false;
    form.raise();
    form.activateWindow();
    return true;
}
