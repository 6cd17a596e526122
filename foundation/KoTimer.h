#pragma once
// One shared 100 ms timer for the whole program, serving logical timers.
#include "platform/Errors.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class TKo100Timer;

// The system has no timer to give ("Out of System Timers").
class EOutOfResources : public ETomeError {
public:
    using ETomeError::ETomeError;
};

// A logical timer: counts down by 100 ms on every shared tick and calls its
// handler when the countdown reaches zero.
class TKoSingleTimer {
public:
    using TOnTimer = std::function<void(TKoSingleTimer* sender)>;

    void SetEnabled(bool value);
    void SetInterval(int milliseconds);
    void SetOnTimer(TOnTimer handler);
    void Reset() { m_countdown = m_interval; }
    // One 100 ms step. An error raised by the handler is reported the first
    // time (until the handler returns normally again) and the countdown is
    // not reloaded, so the handler runs again on the next tick.
    void Tick();

    bool Enabled() const { return m_enabled; }
    int Interval() const { return m_interval; }
    int Countdown() const { return m_countdown; }
    const TOnTimer& OnTimer() const { return m_onTimer; }

private:
    friend class TKo100Timer;
    explicit TKoSingleTimer(TKo100Timer* owner) : m_owner(owner) {}

    TKo100Timer* m_owner;
    int m_tickDepth = 0;    // how many calls of Tick are running (a handler may tick again)
    bool m_removed = false; // removed from its owner while ticking: freed when the last Tick returns
    int m_countdown = 1000;
    int m_interval = 1000;
    bool m_enabled = false;
    TOnTimer m_onTimer;
    bool m_failing = false; // the last call raised; reported already
};

class TKo100Timer {
public:
    TKo100Timer();
    ~TKo100Timer();
    TKo100Timer(const TKo100Timer&) = delete;
    TKo100Timer& operator=(const TKo100Timer&) = delete;

    // A new logical timer (disabled, 1000 ms, no handler), owned by this timer.
    TKoSingleTimer* AddTimer();
    // Removes and frees it; a pointer not in the list is ignored. Safe inside
    // a handler, for any timer (its own included), whether the handler runs
    // in the shared walk or in a Tick called directly: a timer whose Tick is
    // running is freed when that Tick returns.
    void RemoveTimer(TKoSingleTimer* timer);
    // Raises EOutOfResources ("Out of System Timers") when no system timer can
    // be had (no application object on this thread).
    void SetEnabled(bool value);
    bool Enabled() const { return m_enabled; }
    int Interval() const { return m_interval; }
    void UpdateTimer();
    // Ticks every logical timer of the list, from the last to the first.
    void Timer();

    int TimerCount() const;

private:
    bool m_enabled = false;
    int m_interval = 100;
    std::vector<std::unique_ptr<TKoSingleTimer>> m_timers;
    std::unique_ptr<QTimer> m_system;
    int m_walkDepth = 0;
    bool m_slotsEmptied = false; // timers removed during a walk left empty slots
    std::vector<std::unique_ptr<TKoSingleTimer>> m_removedWhileTicking;

    friend class TKoSingleTimer;
    void FreeRemoved(TKoSingleTimer* timer);
};

// The program's one shared timer: created disabled on first use; the main
// window enables it while it is created and disables it when destroyed.
TKo100Timer& Ko100Timer();

// Where errors of timer handlers are reported (the message boxes install
// theirs); by default they are written to stderr.
using TTimerErrorReporter = std::function<void(const std::string& message)>;
void SetTimerErrorReporter(TTimerErrorReporter reporter);
void ReportTimerError(const std::string& message);
