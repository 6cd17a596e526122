#pragma once
// Real pointer gestures on the test's X display (xdotool), run while this
// program goes on answering the window system: a click, a double click
// and a right click at a point of the screen. Every wait has a deadline.
#include "WindowTest.h"

#include <QCoreApplication>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

namespace pointergestures {

inline bool HaveXdotool() { return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(); }

inline bool Xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(10000))
        return false;
    const bool ended = tometest::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 20000);
    if (!ended)
        p.kill();
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Lets the program take the events the pointer made.
inline void Settle()
{
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

inline bool MoveTo(const QPoint& at)
{
    return Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
}

// Button 1 once or twice (a double click), or button 3, at a point of the
// screen.
inline bool Click(const QPoint& at, int button = 1, int times = 1)
{
    if (!MoveTo(at))
        return false;
    QStringList args{"click"};
    if (times > 1)
        args << "--repeat" << QString::number(times) << "--delay" << "80";
    args << QString::number(button);
    if (!Xdotool(args))
        return false;
    Settle();
    return true;
}
inline bool DoubleClick(const QPoint& at) { return Click(at, 1, 2); }
inline bool RightClick(const QPoint& at) { return Click(at, 3, 1); }

} // namespace pointergestures
