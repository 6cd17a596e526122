#pragma once
// The test's hands on the X display: xdotool moves the pointer, presses
// keys and finds windows as the window system sees them (through the
// XTEST extension), so the programs take them as they take a user's.
#include <QString>
#include <QStringList>

class QProcess;

namespace tometest {

bool haveXdotool();

// Runs xdotool with the arguments while this program goes on answering the
// window system (a drop target must answer the drag source meanwhile, and
// a window being moved its window manager); false when it failed or had
// not ended after 20 seconds.
bool xdotool(const QStringList& args);

// Runs xdotool and returns what it printed; empty when it failed or had
// not ended after 20 seconds. For questions about windows of another
// process ("search", "getwindowname"), which this program need not answer.
QString xdotoolOutput(const QStringList& args);

// Keys, or text typed, to a window of another process, brought to the
// front first as a user clicks it.
void keysTo(const QString& window, const QStringList& keys);
void typeTo(const QString& window, const QString& text);

// The ids of the visible windows of a process, its message boxes and
// pop-ups among them.
QStringList visibleWindowsOf(qint64 pid);

QString windowTitle(const QString& window);

// The first visible window of the running process whose title matches the
// pattern (a regular expression over the whole title), once it shows;
// empty when none showed within the limit or the process ended.
QString waitForWindowOf(const QProcess& process, const QString& pattern, int limitMs);

} // namespace tometest
