#pragma once
// The keyboard rules that every dialog window of the programs follows,
// applied in one place when a dialog of ours is shown:
// - Tab and Shift+Tab go through the controls in screen order (rows from
//   top to bottom, each row from left to right, a panel's controls
//   together, a list or a tree read down with the buttons right under it
//   before what stands beside it), so Ok and Cancelar under the fields
//   come after them;
// - a multi-line field takes no Tab as text: Tab moves on;
// - a tab bar's scroll buttons take no Tab (the arrow keys walk the tabs);
// - without a default button of its own, the dialog's Ok button is the
//   default, so Return in a field presses Ok;
// - a choice of several buttons (radio buttons, an exclusive group) is one
//   stop: Tab enters it on the checked button, where the arrow keys move
//   the choice, and the next Tab leaves it;
// - the controls inside a widget marked with kNoKeyboardFocus (a preview)
//   never keep the keyboard focus: a Tab passes over them and a focus
//   given to them goes back to where it was.
// - a text editor marked with kTypesNoTab (an editor that takes every key)
//   is one Tab stop in its place, and leaves Tab and Shift+Tab to the
//   dialog, which moves on, and Escape, which cancels the dialog;
// - Ctrl+Tab and Ctrl+Shift+Tab in a tab page go to the next page whose
//   tab is shown, its first control taking the keys.
// Qt's own dialogs (file, colour, message boxes) keep their own order; the
// page setup, a form of fields like ours, follows the rules.
class QWidget;

namespace platform {

// The dynamic property (bool) that marks a widget whose controls never take
// the keyboard focus.
inline constexpr const char* kNoKeyboardFocus = "tomeNoKeyboardFocus";

// The dynamic property (bool) that marks a group of buttons (QButtonGroup)
// that is not exclusive to Qt, but of which at most one is down: a choice
// like a radio group's.
inline constexpr const char* kOneChoiceGroup = "tomeOneChoiceGroup";

// The dynamic property (bool) that marks a text editor whose controls take
// every key but type no Tab: in a dialog, Tab, Shift+Tab and Escape go to
// the dialog.
inline constexpr const char* kTypesNoTab = "tomeTypesNoTab";

// Installs the rules for the whole program; calling it again does nothing.
void installDialogKeyboard();

// Sets the tab order of the window's controls from their places on the
// screen.
void orderTabsByPlace(QWidget* window);

} // namespace platform
