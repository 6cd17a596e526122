#pragma once
// Keys pressed on the keyboard of the test's X display (xdotool, through
// the XTEST extension), as a user types them: the window system gives them
// to the window that has the keyboard, with its grabs and its focus, and
// the program takes them later, as events.
#include "WindowTest.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace tometest {

inline bool HaveRealKeys() { return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(); }

// Presses and releases the keys one after the other (xdotool's names:
// "alt+a", "F5", "ctrl+F5", "Escape"), while this program goes on
// answering the window system; false when xdotool failed.
inline bool PressKeys(const QStringList& keys)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    if (!tool.waitForStarted(10000))
        return false;
    const bool ended = waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 20000);
    if (!ended)
        tool.kill();
    return ended && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace tometest
