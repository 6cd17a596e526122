#pragma once
// Shift+F10 asks the control that has the keyboard for its pop-up menu, as
// the Menu key does: the control gets a context-menu event of the keyboard
// kind at its text cursor, and opens its menu at the caret or at itself.

namespace platform {

// Installs the key for the whole program; calling it again does nothing.
void installKeyboardMenu();

} // namespace platform
