#pragma once
// Keys pressed on the keyboard of the test's X display (xdotool, through
// the XTEST extension), as a user types them: the window system gives them
// to the window that has the keyboard, with its grabs and its focus, and
// the program takes them later, as events.
#include "Xdotool.h"

#include <QStringList>

namespace tometest {

inline bool HaveRealKeys() { return haveXdotool(); }

// Presses and releases the keys one after the other (xdotool's names:
// "alt+a", "F5", "ctrl+F5", "Escape"), while this program goes on
// answering the window system; false when xdotool failed.
inline bool PressKeys(const QStringList& keys) { return xdotool(QStringList{QStringLiteral("key")} + keys); }

} // namespace tometest
