#pragma once
#include <string>

class QAction;

// The pictures of the main window's toolbar buttons: a button that has a
// fitting icon in the desktop's icon theme shows it, with its hint as tool
// tip; a button without one keeps its caption.

// The freedesktop icon name of a toolbar button; nullptr when it has none.
const char* ToolbarIconName(const std::string& button);

// Gives the button's action its icon when the theme has it. True when the
// button now shows a picture.
bool ShowToolbarIcon(QAction* action, const std::string& button);
