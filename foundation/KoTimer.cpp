#include "foundation/KoTimer.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

TTimerErrorReporter& reporter()
{
    static TTimerErrorReporter r;
    return r;
}

std::string messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Error desconocido";
    }
}

} // namespace

void SetTimerErrorReporter(TTimerErrorReporter r)
{
    reporter() = std::move(r);
}

void ReportTimerError(const std::string& message)
{
    if (reporter()) {
        try {
            reporter()(message);
            return;
        } catch (...) {
            // A reporter that fails falls back to stderr.
        }
    }
    std::fprintf(stderr, "Error!: %s\n", message.c_str());
}

// ---- TKoSingleTimer ----------------------------------------------------------------

void TKoSingleTimer::SetEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    m_countdown = m_interval;
}

void TKoSingleTimer::SetInterval(int milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    m_countdown = m_interval;
}

void TKoSingleTimer::SetOnTimer(TOnTimer handler)
{
    m_onTimer = std::move(handler);
    m_countdown = m_interval;
}

void TKoSingleTimer::Tick()
{
    if (!m_enabled)
        return;
    m_countdown -= 100;
    if (m_countdown > 0)
        return;
    // The handler may remove this very timer: its owner then keeps it until
    // the last running Tick has returned, and this guard hands it back.
    struct TickScope {
        TKoSingleTimer& timer;
        explicit TickScope(TKoSingleTimer& t) : timer(t) { ++timer.m_tickDepth; }
        ~TickScope()
        {
            if (--timer.m_tickDepth == 0 && timer.m_removed && timer.m_owner)
                timer.m_owner->FreeRemoved(&timer); // nothing touches the timer after this
        }
    } scope(*this);
    try {
        if (m_onTimer) {
            // A copy: the handler may replace itself while it runs.
            const TOnTimer handler = m_onTimer;
            handler(this);
        }
        m_countdown = m_interval;
        m_failing = false;
    } catch (...) {
        // Retried on the next tick; only the first failure of a run is reported.
        if (!m_failing) {
            m_failing = true;
            ReportTimerError(messageOf(std::current_exception()));
        }
    }
}

// ---- TKo100Timer -------------------------------------------------------------------

TKo100Timer::TKo100Timer() = default;

TKo100Timer::~TKo100Timer()
{
    m_system.reset();
    m_timers.clear();
    m_removedWhileTicking.clear();
}

TKoSingleTimer* TKo100Timer::AddTimer()
{
    m_timers.push_back(std::unique_ptr<TKoSingleTimer>(new TKoSingleTimer(this)));
    return m_timers.back().get();
}

void TKo100Timer::RemoveTimer(TKoSingleTimer* timer)
{
    if (!timer)
        return;
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [timer](const std::unique_ptr<TKoSingleTimer>& t) { return t.get() == timer; });
    if (it == m_timers.end())
        return;
    std::unique_ptr<TKoSingleTimer> removed = std::move(*it);
    if (m_walkDepth > 0)
        m_slotsEmptied = true; // the walk counts on the slots: emptied now, dropped when it ends
    else
        m_timers.erase(it);
    if (removed->m_tickDepth > 0) {
        // Removed from inside its own handler: Tick still has to return
        // through it.
        removed->m_removed = true;
        m_removedWhileTicking.push_back(std::move(removed));
    }
}

void TKo100Timer::FreeRemoved(TKoSingleTimer* timer)
{
    auto it = std::find_if(m_removedWhileTicking.begin(), m_removedWhileTicking.end(),
                           [timer](const std::unique_ptr<TKoSingleTimer>& t) { return t.get() == timer; });
    if (it != m_removedWhileTicking.end())
        m_removedWhileTicking.erase(it);
}

int TKo100Timer::TimerCount() const
{
    return static_cast<int>(std::count_if(m_timers.begin(), m_timers.end(),
                                          [](const std::unique_ptr<TKoSingleTimer>& t) { return t != nullptr; }));
}

void TKo100Timer::SetEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    UpdateTimer();
}

void TKo100Timer::UpdateTimer()
{
    m_system.reset();
    if (!m_enabled || m_interval == 0)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        throw EOutOfResources("Out of System Timers");
    m_system = std::make_unique<QTimer>();
    QObject::connect(m_system.get(), &QTimer::timeout, [this] {
        // Qt lets no exception cross its event loop: report it and go on.
        try {
            Timer();
        } catch (...) {
            ReportTimerError(messageOf(std::current_exception()));
        }
    });
    m_system->start(m_interval);
}

void TKo100Timer::Timer()
{
    ++m_walkDepth;
    struct WalkEnd {
        TKo100Timer& owner;
        ~WalkEnd()
        {
            if (--owner.m_walkDepth == 0 && owner.m_slotsEmptied) {
                owner.m_timers.erase(std::remove(owner.m_timers.begin(), owner.m_timers.end(), nullptr),
                                     owner.m_timers.end());
                owner.m_slotsEmptied = false;
            }
        }
    } end{*this};
    // Timers added during the walk go to the end and wait for the next tick;
    // removed ones leave an empty slot until the walk is over.
    for (size_t i = m_timers.size(); i-- > 0;) {
        if (i < m_timers.size() && m_timers[i])
            m_timers[i]->Tick();
    }
}

TKo100Timer& Ko100Timer()
{
    static TKo100Timer instance;
    return instance;
}
