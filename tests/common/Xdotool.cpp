/*
 * Runs the xdotool program as a child process, in two ways. One waits through waitUntil and yields
 * success or failure; the other blocks in QProcess and yields the printed text. The key, typing
 * and window queries are built on the blocking one, and the wait for a window polls those queries
 * inside waitUntil.
 */
#include "Xdotool.h"

#include "WindowTest.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tometest {

bool haveXdotool() { return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(); }

bool xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForStarted(10000))
        return false;
    const bool ended = waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 20000);
    if (!ended) {
        // The killed child gets up to 2 seconds to end, so that the QProcess is not destroyed
        // while it still runs.
        tool.kill();
        tool.waitForFinished(2000);
    }
    return ended && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QString xdotoolOutput(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    // Also false when xdotool could not be started.
    if (!tool.waitForFinished(20000)) {
        tool.kill();
        tool.waitForFinished(2000);
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

void keysTo(const QString& window, const QStringList& keys)
{
    xdotoolOutput({"windowactivate", "--sync", window});
    // One run per key, so each ends before the next starts.
    for (const QString& key : keys)
        xdotoolOutput({"key", "--clearmodifiers", "--delay", "80", key});
}

void typeTo(const QString& window, const QString& text)
{
    xdotoolOutput({"windowactivate", "--sync", window});
    xdotoolOutput({"type", "--clearmodifiers", "--delay", "60", text});
}

QStringList visibleWindowsOf(qint64 pid)
{
    // QProcess gives process id 0 when nothing runs.
    if (pid <= 0)
        return {};
    // With --all a window must meet both conditions; the name "." leaves out windows with an empty
    // title.
    return xdotoolOutput({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), QStringLiteral(".")})
        .split('\n', Qt::SkipEmptyParts);
}

QString windowTitle(const QString& window)
{
    // The newline after the name would defeat the whole-title match in waitForWindowOf.
    return xdotoolOutput({QStringLiteral("getwindowname"), window}).trimmed();
}

QString waitForWindowOf(const QProcess& process, const QString& pattern, int limitMs)
{
    const QRegularExpression wanted(QRegularExpression::anchoredPattern(pattern));
    QString found;
    waitUntil(
        [&] {
            // Ends the wait early, with found still empty.
            if (process.state() != QProcess::Running)
                return true;
            for (const QString& window : visibleWindowsOf(process.processId()))
                if (wanted.match(windowTitle(window)).hasMatch()) {
                    found = window;
                    return true;
                }
            return false;
        },
        limitMs);
    return found;
}

} // namespace tometest
