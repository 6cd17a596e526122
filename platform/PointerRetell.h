#pragma once
// A widget made under a pointer that stands still hears nothing of it from
// the window system (no enter, no move), and the pointer it shows stays the
// one of the widget that was there before. Its window is told again where
// the pointer stands, as if it had just come in, so the widget under it
// shows its own pointer at once.
class QWidget;

namespace platform {

// Tells the window of the widget where the pointer stands, when it stands
// over the widget, no button is held, no pop-up, grab or other window's
// modal box is in the way.
void RetellPointer(QWidget* widget);

} // namespace platform
