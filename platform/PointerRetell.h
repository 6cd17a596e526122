#pragma once
// A widget made under a pointer that stands still hears nothing of it from
// the window system (no enter, no move), and the pointer it shows stays the
// one of the widget that was there before. Its window is told again where
// the pointer stands, as if it had just come in, so the widget under it
// shows its own pointer at once.
//
// The same holds for the windows under a pointer that moved while a modal
// box or a pop-up menu had it, for what lies under a pointer let go after
// a drag, and for a pointer at rest that the widget it was in leaves when
// it is laid out anew (a size handle once its control has its new size):
// the window under the pointer is told again once the box or the menu has
// closed, once the drag has ended and once the widget has gone from under
// the pointer.
class QWidget;

namespace platform {

// Tells the window of the widget where the pointer stands, when it stands
// over the widget, no button is held, no pop-up, grab or other window's
// modal box is in the way.
void RetellPointer(QWidget* widget);

// From now on, the window under the pointer is told where it stands when a
// modal window or a pop-up menu closes, when the buttons are let go after
// a drag and when the widget the pointer is in moves or shrinks from under
// it while no button is held. Calling it again does nothing. Needs the
// application object.
void retellPointerAfterBoxesAndDrags();

} // namespace platform
