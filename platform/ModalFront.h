#pragma once
// While a modal window (a dialog or a message box) is shown, the windows
// that stay on top of the others (the start-up splash, the find window)
// step back, so that the box the user must answer is never hidden under
// them and takes the clicks and keys; they stay on top again once the
// last modal window has closed, and the window that had the keyboard
// before the first of them gets it back.

class QWidget;

namespace platform {

// Watches the application's windows from now on; calling it again does
// nothing. Needs the application object.
void keepModalWindowsInFront();

// Makes a window stay on top of the others, or stop doing so. A window
// already on screen keeps its place on screen: it is not hidden and shown
// again, which a window manager could take as the window going away.
void setStaysOnTop(QWidget* window, bool onTop);

} // namespace platform
