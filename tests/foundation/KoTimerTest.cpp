#include "foundation/KoTimer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <stdexcept>
#include <thread>
#include <vector>

namespace koTimerTest {

namespace {

// Collects reported errors while a test runs.
struct ReporterCapture {
    std::vector<std::string> messages;
    ReporterCapture()
    {
        SetTimerErrorReporter([this](const std::string& m) { messages.push_back(m); });
    }
    ~ReporterCapture() { SetTimerErrorReporter(nullptr); }
};

// Ticks on which the timer fired, counting ticks from 1.
std::vector<int> firingTicks(TKo100Timer& shared, int ticks, int& counter)
{
    std::vector<int> fired;
    for (int t = 1; t <= ticks; ++t) {
        const int before = counter;
        shared.Timer();
        if (counter != before)
            fired.push_back(t);
    }
    return fired;
}

} // namespace

TEST(KoTimer, NewLogicalTimerDefaults)
{
    TKo100Timer shared;
    TKoSingleTimer* t = shared.AddTimer();
    EXPECT_FALSE(t->Enabled());
    EXPECT_EQ(t->Interval(), 1000);
    EXPECT_EQ(t->Countdown(), 1000);
    EXPECT_FALSE(t->OnTimer());
    EXPECT_EQ(shared.Interval(), 100);
    EXPECT_FALSE(shared.Enabled());
    EXPECT_EQ(shared.TimerCount(), 1);
}

TEST(KoTimer, FiresAtItsIntervalIn100msSteps)
{
    const struct {
        int interval;
        std::vector<int> ticks;
    } cases[] = {
        {1000, {10, 20, 30}},
        {250, {3, 6, 9, 12, 15, 18, 21, 24, 27, 30}},
        {300, {3, 6, 9, 12, 15, 18, 21, 24, 27, 30}},
        {100, {}}, // every tick, filled below
        {50, {}},
    };
    for (const auto& c : cases) {
        TKo100Timer shared;
        int count = 0;
        TKoSingleTimer* t = shared.AddTimer();
        t->SetInterval(c.interval);
        t->SetOnTimer([&](TKoSingleTimer* sender) {
            EXPECT_EQ(sender, t);
            ++count;
        });
        t->SetEnabled(true);
        std::vector<int> expected = c.ticks;
        if (expected.empty())
            for (int i = 1; i <= 30; ++i)
                expected.push_back(i);
        EXPECT_EQ(firingTicks(shared, 30, count), expected) << c.interval;
    }
}

TEST(KoTimer, DisabledTimerDoesNotCountDown)
{
    TKo100Timer shared;
    int count = 0;
    TKoSingleTimer* t = shared.AddTimer();
    t->SetInterval(200);
    t->SetOnTimer([&](TKoSingleTimer*) { ++count; });
    for (int i = 0; i < 5; ++i)
        shared.Timer();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(t->Countdown(), 200);
}

TEST(KoTimer, IntervalEnabledAndHandlerChangesRestartTheCountdown)
{
    TKo100Timer shared;
    int count = 0;
    TKoSingleTimer* t = shared.AddTimer();
    t->SetInterval(500);
    t->SetOnTimer([&](TKoSingleTimer*) { ++count; });
    t->SetEnabled(true);
    shared.Timer();
    shared.Timer();
    EXPECT_EQ(t->Countdown(), 300);

    t->SetEnabled(true); // the same value: no restart
    EXPECT_EQ(t->Countdown(), 300);
    t->SetInterval(500);
    EXPECT_EQ(t->Countdown(), 300);

    t->SetInterval(400); // a new interval restarts from it
    EXPECT_EQ(t->Countdown(), 400);
    EXPECT_EQ(firingTicks(shared, 8, count), (std::vector<int>{4, 8}));

    shared.Timer();
    t->SetOnTimer([&](TKoSingleTimer*) { count += 10; }); // always restarts
    EXPECT_EQ(t->Countdown(), 400);

    t->SetEnabled(false);
    t->SetEnabled(true);
    EXPECT_EQ(t->Countdown(), 400);
}

TEST(KoTimer, ListIsWalkedFromLastToFirst)
{
    TKo100Timer shared;
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        TKoSingleTimer* t = shared.AddTimer();
        t->SetInterval(100);
        t->SetOnTimer([&order, i](TKoSingleTimer*) { order.push_back(i); });
        t->SetEnabled(true);
    }
    shared.Timer();
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

TEST(KoTimer, RaisingHandlerIsRetriedEveryTickAndReportedOnce)
{
    ReporterCapture reports;
    TKo100Timer shared;
    int calls = 0;
    TKoSingleTimer* t = shared.AddTimer();
    t->SetInterval(500);
    t->SetOnTimer([&](TKoSingleTimer*) {
        ++calls;
        if (calls <= 3)
            throw std::runtime_error("fallo " + std::to_string(calls));
    });
    t->SetEnabled(true);
    std::vector<int> ticksCalled;
    for (int tick = 1; tick <= 13; ++tick) {
        const int before = calls;
        shared.Timer();
        if (calls != before)
            ticksCalled.push_back(tick);
    }
    // Fails on 5, 6 and 7, succeeds on 8, then the interval again (13).
    EXPECT_EQ(ticksCalled, (std::vector<int>{5, 6, 7, 8, 13}));
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_EQ(reports.messages[0], "fallo 1");

    // A new run of failures after a success is reported again.
    t->SetOnTimer([&](TKoSingleTimer*) { throw std::runtime_error("otra vez"); });
    t->SetInterval(100);
    shared.Timer();
    shared.Timer();
    ASSERT_EQ(reports.messages.size(), 2u);
    EXPECT_EQ(reports.messages[1], "otra vez");
}

TEST(KoTimer, RemovalDuringATickIsSafe)
{
    TKo100Timer shared;
    std::vector<int> fired;
    TKoSingleTimer* timers[4];
    for (int i = 0; i < 4; ++i) {
        timers[i] = shared.AddTimer();
        timers[i]->SetInterval(100);
        timers[i]->SetEnabled(true);
        timers[i]->SetOnTimer([&fired, i](TKoSingleTimer*) { fired.push_back(i); });
    }
    // Timer 2 removes itself, a later timer (3, already ticked) and an
    // earlier one (0, not yet ticked: it must not fire any more).
    timers[2]->SetOnTimer([&](TKoSingleTimer* self) {
        fired.push_back(2);
        shared.RemoveTimer(timers[3]);
        shared.RemoveTimer(timers[0]);
        shared.RemoveTimer(self);
        shared.RemoveTimer(self); // twice: the second is ignored
    });
    shared.Timer();
    EXPECT_EQ(fired, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(shared.TimerCount(), 1);

    fired.clear();
    shared.Timer();
    EXPECT_EQ(fired, (std::vector<int>{1}));

    int dummy = 0;
    shared.RemoveTimer(reinterpret_cast<TKoSingleTimer*>(&dummy)); // unknown: ignored
    shared.RemoveTimer(nullptr);
    EXPECT_EQ(shared.TimerCount(), 1);
}

// Counts the live copies of a handler, so a test sees when the timer that
// holds it is freed.
struct HandlerWitness {
    int* alive;
    explicit HandlerWitness(int* a) : alive(a) { ++*alive; }
    HandlerWitness(const HandlerWitness& o) : alive(o.alive) { ++*alive; }
    HandlerWitness& operator=(const HandlerWitness&) = delete;
    ~HandlerWitness() { --*alive; }
};

TEST(KoTimer, AHandlerMayRemoveItsOwnTimerInADirectTick)
{
    // Outside the shared walk (a form ticking its timer itself), and from a
    // walk nested in a direct tick: the timer lives until its last running
    // Tick has returned, then it is freed.
    for (const bool nested : {false, true}) {
        TKo100Timer shared;
        int alive = 0;
        int calls = 0;
        int aliveAfterRemoval = -1;
        TKoSingleTimer* t = shared.AddTimer();
        t->SetInterval(100);
        t->SetEnabled(true);
        HandlerWitness witness(&alive);
        t->SetOnTimer([&, witness](TKoSingleTimer* self) {
            ++calls;
            if (nested && calls == 1) {
                shared.Timer(); // ticks this timer again, which removes it
                aliveAfterRemoval = alive; // the walk is over, this Tick is not
                return;
            }
            shared.RemoveTimer(self);
            aliveAfterRemoval = alive;
            self->SetInterval(500); // the removed timer is still whole here
        });
        t->Tick();
        EXPECT_EQ(calls, nested ? 2 : 1) << nested;
        // The timer's own handler was still there after the removal (the
        // witness above, the timer's and the running copies) ...
        EXPECT_GE(aliveAfterRemoval, 3) << nested;
        // ... and is gone with the timer once the tick returned.
        EXPECT_EQ(alive, 1) << nested;
        EXPECT_EQ(shared.TimerCount(), 0) << nested;
        shared.Timer();
        EXPECT_EQ(calls, nested ? 2 : 1) << nested;
    }
}

TEST(KoTimer, TimersAddedDuringATickWaitForTheNext)
{
    TKo100Timer shared;
    int added = 0;
    TKoSingleTimer* first = shared.AddTimer();
    first->SetInterval(100);
    first->SetEnabled(true);
    first->SetOnTimer([&](TKoSingleTimer* self) {
        TKoSingleTimer* t = shared.AddTimer();
        t->SetInterval(100);
        t->SetOnTimer([&](TKoSingleTimer*) { ++added; });
        t->SetEnabled(true);
        self->SetEnabled(false);
    });
    shared.Timer();
    EXPECT_EQ(added, 0);
    shared.Timer();
    EXPECT_EQ(added, 1);
}

TEST(KoTimer, NestedTickInsideAHandler)
{
    TKo100Timer shared;
    int outer = 0, other = 0;
    TKoSingleTimer* a = shared.AddTimer();
    TKoSingleTimer* b = shared.AddTimer();
    a->SetInterval(100);
    b->SetInterval(100);
    a->SetOnTimer([&](TKoSingleTimer*) { ++other; });
    b->SetOnTimer([&](TKoSingleTimer*) {
        // A handler that pumps messages gets a nested walk; it runs again.
        if (++outer == 1) {
            shared.RemoveTimer(a);
            shared.Timer();
        }
    });
    a->SetEnabled(true);
    b->SetEnabled(true);
    shared.Timer();
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(shared.TimerCount(), 1);
}

TEST(KoTimer, SharedTimerRunsOnTheEventLoop)
{
    TKo100Timer shared;
    int fast = 0, slow = 0;
    TKoSingleTimer* f = shared.AddTimer();
    f->SetInterval(100);
    f->SetOnTimer([&](TKoSingleTimer*) { ++fast; });
    f->SetEnabled(true);
    TKoSingleTimer* s = shared.AddTimer();
    s->SetInterval(300);
    s->SetOnTimer([&](TKoSingleTimer*) { ++slow; });
    s->SetEnabled(true);

    shared.SetEnabled(true);
    QElapsedTimer clock;
    clock.start();
    while (fast < 6 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(fast, 6);
    EXPECT_EQ(slow, 2);
    EXPECT_GE(clock.elapsed(), 500);

    // Disabling stops every logical timer and keeps their countdowns.
    shared.SetEnabled(false);
    const int countdown = s->Countdown();
    const int fastBefore = fast;
    clock.restart();
    while (clock.elapsed() < 250)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(fast, fastBefore);
    EXPECT_EQ(s->Countdown(), countdown);
    EXPECT_TRUE(s->Enabled());
}

TEST(KoTimer, NoSystemTimerOutsideTheApplicationThread)
{
    TKo100Timer shared;
    std::string error;
    std::thread worker([&] {
        try {
            shared.SetEnabled(true);
        } catch (const EOutOfResources& e) {
            error = e.what();
        }
    });
    worker.join();
    EXPECT_EQ(error, "Out of System Timers");
}

TEST(KoTimer, GlobalInstanceStartsDisabled)
{
    EXPECT_FALSE(Ko100Timer().Enabled());
    EXPECT_EQ(&Ko100Timer(), &Ko100Timer());
}

} // namespace koTimerTest
