#pragma once
// Real pointer gestures on the test's X display (xdotool), run while this
// program goes on answering the window system: a click, a double click
// and a right click at a point of the screen. Every wait has a deadline.
#include "Xdotool.h"
#include "WindowTest.h"

#include <QCoreApplication>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

namespace pointergestures {

// Lets the program take the events the pointer made.
inline void Settle()
{
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

inline bool MoveTo(const QPoint& at)
{
    return tometest::xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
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
    if (!tometest::xdotool(args))
        return false;
    Settle();
    return true;
}
inline bool DoubleClick(const QPoint& at) { return Click(at, 1, 2); }
inline bool RightClick(const QPoint& at) { return Click(at, 3, 1); }

} // namespace pointergestures
