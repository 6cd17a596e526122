#include "foundation/uFrontTimer.h"

#include "foundation/KoTimer.h"

#include <QApplication>
#include <QWidget>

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

void TFrontTimer::Fired()
{
    m_timer.Stop();
    BringForward(m_form);
    if (m_afterFront)
        m_afterFront();
}

bool BlockedByAnotherModal(const QWidget& form)
{
    // Raised, the form would cover the modal window that opened after it,
    // which then waits for an answer that nobody can give.
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != form.window();
}

bool BringForward(QWidget& form)
{
    if (BlockedByAnotherModal(form))
        return false;
    form.raise();
    form.activateWindow();
    return true;
}
