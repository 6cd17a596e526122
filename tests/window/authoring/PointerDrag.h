#pragma once
// The display's pointer driven with xdotool, for the window tests that
// drag with the mouse: every command runs while this program goes on
// answering the window system, and every wait has a deadline.
#include "Xdotool.h"
#include "WindowTest.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPoint>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

namespace pointerdrag {

// Lets the program take the events the pointer made.
inline void Settle()
{
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

// Moves the pointer onto the point. A move onto where the pointer already
// is makes no motion for --sync to wait for, so it is not made.
inline bool MoveTo(const QPoint& at)
{
    if (QCursor::pos() == at)
        return true;
    const bool moved =
        tometest::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y())});
    Settle();
    return moved;
}

// Waits until the widget stands still on the screen (a toolbar shown or
// hidden moves what lies below it): its global position is the same over
// several rounds of events. True when it settled in time.
inline bool WaitStill(QWidget* widget)
{
    if (!widget)
        return false;
    QPointer<QWidget> w(widget);
    QPoint last = w->mapToGlobal(QPoint(0, 0));
    int same = 0;
    return tometest::waitUntil(
        [&] {
            if (!w)
                return false;
            QTest::qWait(30);
            const QPoint now = w->mapToGlobal(QPoint(0, 0));
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 4;
        },
        10000);
}

// A button held by the pointer; a failed test lets it go when it ends.
class THeldButton {
public:
    THeldButton() = default;
    ~THeldButton()
    {
        if (m_down)
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QString::number(m_button)});
    }
    THeldButton(const THeldButton&) = delete;
    THeldButton& operator=(const THeldButton&) = delete;

    bool Press(int button = 1)
    {
        m_button = button;
        m_down = tometest::xdotool({QStringLiteral("mousedown"), QString::number(button)});
        Settle();
        return m_down;
    }
    bool Release()
    {
        const bool up = tometest::xdotool({QStringLiteral("mouseup"), QString::number(m_button)});
        m_down = !up;
        Settle();
        return up;
    }

private:
    int m_button = 1;
    bool m_down = false;
};

// A drag as a hand makes it: press at from, a first move of 10 by 6
// pixels (enough to start a drag on either axis), steps towards the
// target, then the target itself. The target is asked for at every step,
// so that it is taken from the widgets at the moment it is used. The
// button stays down; the caller releases it.
template <class Target>
bool DragFromTo(THeldButton& button, const QPoint& from, Target target)
{
    if (!MoveTo(from) || !button.Press())
        return false;
    if (!MoveTo(from + QPoint(10, 6)))
        return false;
    const QPoint start = from + QPoint(10, 6);
    for (int step = 1; step <= 4; ++step) {
        const QPoint to = target();
        if (!MoveTo(start + (to - start) * step / 4))
            return false;
    }
    return MoveTo(target());
}

// A click of the left button at a point.
inline bool ClickAt(const QPoint& at)
{
    if (!MoveTo(at))
        return false;
    const bool clicked = tometest::xdotool({QStringLiteral("click"), QStringLiteral("1")});
    Settle();
    return clicked;
}

} // namespace pointerdrag
