#pragma once
// A widget made under a pointer that stands still hears nothing of it from
// the window system (no enter, no move), and the pointer it shows stays the
// one of the widget that was there before. Its window is told again where
// the pointer stands, as if it had just come in, so the widget under it
// shows its own pointer at once.
//
// The same holds for the windows under a pointer that moved while a modal
// box or a pop-up menu had it, and for what lies under a pointer let go
// after a drag: the window under the pointer is told again once the box or
// the menu has closed and once the drag has ended.
class QWidget;

namespace platform {

// Tells the window of the widget where the pointer stands, when it stands
// over the widget, no button is held, no pop-up, grab or other window's
// modal box is in the way.
void RetellPointer(QWidget* widget);

// From now on, the window under the pointer is told where it stands when a
// modal window or a pop-up menu closes and when the buttons are let go
// after a drag. Calling it again does nothing. Needs the application
// object.
void retellPointerAfterBoxesAndDrags();

} // namespace platform
