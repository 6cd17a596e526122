#pragma once
// The size of the pointers the desktop asks for, in screen pixels, so
// that pointers a program draws itself stand beside the theme's at the
// same proportion on every screen: the XCURSOR_SIZE variable, else the X
// resource "Xcursor.size", else the themes' 24 pixels of a 96-dot screen
// times the screen's device pixel ratio.
#include <string>

namespace platform {

// The pointers' size at 96 dots per inch when the desktop names none.
constexpr int kThemeCursorSize = 24;

// For this program's screen.
int DesktopCursorSize();

// The rule itself: `variable` the text of XCURSOR_SIZE (nullptr when it is
// not set), `resources` the X server's resource text (lines "name:
// value"), `ratio` the screen's device pixel ratio. A size that is not a
// positive number is passed over.
int DesktopCursorSize(const char* variable, const std::string& resources, double ratio);

} // namespace platform
