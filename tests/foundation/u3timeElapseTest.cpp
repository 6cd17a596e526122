/*
 * Tests a small stay-on-top progress window whose bar is moved by a shared 100 ms timer. The tests
 * call that timer's Timer() by hand, ten calls to a second, so the steps are exact and need no
 * waiting. Showing the form enables its own 1000 ms timer, closing it disables the timer and sets
 * the state, and destroying the form gives the timer back. The last test uses a real thread that
 * writes the state while the main thread polls it.
 */
#include "foundation/u3timeElapse.h"

#include "foundation/KoTimer.h"

#include <gtest/gtest.h>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include <thread>

namespace u3timeElapseTest {

namespace {

// One second of the shared 100 ms timer.
void oneSecond()
{
    for (int i = 0; i < 10; ++i)
        Ko100Timer().Timer();
}

} // namespace

TEST(TFTimeElapse, DesignedLayout)
{
    TFTimeElapse form;
    EXPECT_EQ(form.objectName(), "FTimeElapse");
    EXPECT_EQ(form.windowTitle(), "FTimeElapse");
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.isWindow());
    EXPECT_EQ(form.size(), QSize(273, 91));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());

    auto* label = form.findChild<QLabel*>("Label1");
    ASSERT_EQ(label, form.Label1());
    EXPECT_EQ(label->text(), "Label1");
    EXPECT_EQ(label->geometry(), QRect(16, 16, 241, 41));
    EXPECT_TRUE(label->wordWrap());

    auto* bar = form.findChild<QProgressBar*>("ProgressBar1");
    ASSERT_EQ(bar, form.ProgressBar1());
    EXPECT_EQ(bar->geometry(), QRect(16, 64, 150, 18));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(form.Step(), 10);
    EXPECT_EQ(form.State(), TFTimeElapse::Running);
}

TEST(TFTimeElapse, TimerIsTakenFromTheSharedTimerAndGivenBack)
{
    // Compared with the count before the form, since the shared timer may already have other users
    // in this process.
    const int before = Ko100Timer().TimerCount();
    {
        TFTimeElapse form;
        EXPECT_EQ(Ko100Timer().TimerCount(), before + 1);
        ASSERT_NE(form.Timer(), nullptr);
        EXPECT_EQ(form.Timer()->Interval(), 1000);
        EXPECT_FALSE(form.Timer()->Enabled());
        form.show();
        EXPECT_TRUE(form.Timer()->Enabled());
    }
    EXPECT_EQ(Ko100Timer().TimerCount(), before);
}

TEST(TFTimeElapse, BarStepsOncePerSecondWhileShownAndWrapsAround)
{
    TFTimeElapse form;
    QProgressBar* bar = form.ProgressBar1();
    oneSecond();
    EXPECT_EQ(bar->value(), 0) << "not shown yet";

    form.show();
    for (int i = 0; i < 9; ++i)
        Ko100Timer().Timer();
    EXPECT_EQ(bar->value(), 0);
    Ko100Timer().Timer();
    EXPECT_EQ(bar->value(), 10);

    for (int expected = 20; expected <= 100; expected += 10) {
        oneSecond();
        EXPECT_EQ(bar->value(), expected);
    }
    // The wrap takes a step of its own: 100 stays for a full second, the next step gives 0, and
    // only the one after gives 10.
    oneSecond();
    EXPECT_EQ(bar->value(), 0) << "starts again from the low end after passing the high end";
    oneSecond();
    EXPECT_EQ(bar->value(), 10);
}

TEST(TFTimeElapse, ClosingSetsStateAtOnceAndStopsTheBar)
{
    TFTimeElapse form;
    form.show();
    oneSecond();
    ASSERT_EQ(form.ProgressBar1()->value(), 10);

    EXPECT_TRUE(form.close());
    EXPECT_EQ(form.State(), TFTimeElapse::ClosedByUser);
    EXPECT_FALSE(form.Timer()->Enabled());
    oneSecond();
    oneSecond();
    EXPECT_EQ(form.ProgressBar1()->value(), 10);
}

TEST(TFTimeElapse, CloseBoxEventSetsState)
{
    TFTimeElapse form;
    form.show();
    // Delivered straight to the form without close(), so the state has to be set by the handling
    // of the event itself.
    QCloseEvent event;
    QCoreApplication::sendEvent(&form, &event);
    EXPECT_EQ(form.State(), TFTimeElapse::ClosedByUser);
}

TEST(TFTimeElapse, WorkerMarksDoneWhileTheGuiThreadPolls)
{
    TFTimeElapse form;
    form.Label1()->setText("Convirtiendo...");
    form.show();
    std::thread worker([&form] { form.SetState(TFTimeElapse::Done); });
    int polls = 0;
    // The poll count bounds the loop, so a state that never arrives fails the test instead of
    // hanging it.
    while (form.State() == TFTimeElapse::Running && polls < 1000) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++polls;
    }
    // The worker holds a reference to form, so it must be joined before form goes out of scope.
    worker.join();
    EXPECT_EQ(form.State(), TFTimeElapse::Done);
}

} // namespace u3timeElapseTest
