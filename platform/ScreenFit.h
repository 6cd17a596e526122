#pragma once
// Every dialog of ours fits the screen it opens on (that of the window
// that opens it), whole, with its
// buttons in sight: a dialog whose layout asks for more room than the
// screen's free area (a small screen, 1024 x 768 or 800 x 600) opens at
// the size the screen gives, its frame on the screen, and lets its
// contents scroll in that room while its row of buttons (Ok, Cancelar)
// stays under them, outside the scrolling part. The control that takes
// the keys is scrolled into sight. A dialog that fits keeps its layout
// and its size untouched. The main windows of the programs are held to
// the screen's size the same way, their contents never scrolling, and
// keep their place (whose title bar is kept on a screen by their own
// placing); a window that is maximised, on the whole screen or an icon is
// left as it is.
//
// The frame that a window manager draws is counted: before the window is
// shown, as the frames of the program's other windows are; once it is
// framed, as the window system tells it. A main window, once framed after
// its showing, stands whole in the screen's room, its title bar and its
// status bar on the screen; where the user takes it from then on is his.
class QPoint;
class QScreen;
class QWidget;

namespace platform {

// The object name of the scrolling part a dialog gets on a small screen.
inline constexpr const char* kFittedContents = "tomeFittedContents";

// Installs the rule for the whole program; calling it again does nothing.
// Installed after the dialogs' keyboard rules, so that those order the
// dialog's controls as it finally stands.
void fitDialogsToScreen();

// Fits the window to its screen now, as the rule does when it is shown.
void fitToScreen(QWidget* window);

// The screen (the monitor) a dialog opens on and is fitted to: the screen
// of the window that opens it (the window it belongs to, else the one it
// is kept above, else the active window), whatever screen a place kept for
// it names; its own screen where no such window is shown.
QScreen* screenToOpenOn(const QWidget* window);

// The corner of the window's frame nearest to `corner` at which the frame
// lies whole in the room of the screen it opens on (at the room's corner
// where the frame is larger than the room).
QPoint cornerOnItsScreen(const QWidget* window, const QPoint& corner);

// Fits a shown main window to its screen again after the program sized
// it (the window a book asks for): held to the room, and its frame, where
// the window manager has framed it already, brought whole into the room.
void fitMainWindowToScreen(QWidget* window);

// Puts a main window's frame in the middle of the screen's room (at its
// left or top edge when it takes the whole width or height).
void centreMainWindow(QWidget* window);

// Places a main window not shown yet at the corner kept for its frame;
// once the window manager has framed it, the frame stands there, moved
// only as far as it takes to lie whole in the screen's room.
void placeMainWindow(QWidget* window, const QPoint& corner);

// The corner of a main window's frame to keep for its next start: where
// the window system shows it (else where the program last heard of it),
// brought back so that its title bar stands on the screen.
QPoint cornerToKeep(const QWidget* window);

} // namespace platform
