#pragma once
// Shift+F10 asks the control that has the keyboard for its pop-up menu, as
// the Menu key does: the control gets a context-menu event of the keyboard
// kind at its text cursor, and opens its menu at the caret or at itself.

#include <QPoint>

class QWidget;

namespace platform {

// Installs the key for the whole program; calling it again does nothing.
void installKeyboardMenu();

// Where a menu asked for by the keyboard opens for a point of a control
// (its caret, its middle), on the screen: the point itself, or, when the
// control's place is scrolled out of sight, the nearest point of the part
// of the window its parents show, so the menu stands where the user looks.
QPoint keyboardMenuPoint(const QWidget& control, QPoint local);

} // namespace platform
