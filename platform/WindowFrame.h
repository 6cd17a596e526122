#pragma once
// Where the window manager put a top-level window's frame, as the window
// system itself says (the window's place on the screen less the frame
// extents the window manager announced), not as Qt last heard of it: Qt may
// take the frame for absent when it asked before the window manager had
// framed the window, and keep thinking so.
#include <QPoint>
#include <optional>

class QScreen;
class QWidget;

namespace platform {

struct TFramePlace {
    QPoint corner; // the outer corner of the frame
    QPoint inside; // the corner of the window's inside
};

// Where the window stands in its frame; nothing while the window manager
// has not framed the window, or where the window system tells no frame.
std::optional<TFramePlace> FramePlace(const QWidget* window);

// Asks the window manager to put the frame's corner at `corner`, the frame
// standing as `place` says; false where the window system cannot be asked.
bool MoveFrame(const QWidget* window, const TFramePlace& place, const QPoint& corner);

// A point of the screen in the window system's pixels as the program
// counts it (the desktop's scale), and back, for a window of the program:
// a screen keeps its corner where the window system puts it, its pixels
// counted at the scale from there.
QPoint ProgramPoint(const QWidget* window, const QPoint& screenPoint);
QPoint ScreenPoint(const QWidget* window, const QPoint& programPoint);

// How much of a window stays on a screen at least, below and right of its
// frame's corner, so that the user can take it by its title bar.
inline constexpr int kKeptOnScreen = 48;

// The corner nearest to `corner` at which a frame's title bar stands on a
// screen where the user can take it: on `screen` where one is named (the
// screen a shown window stands on), else on the screen under the corner,
// or, for a corner off every screen (a place kept from a screen since
// removed), on the nearest one.
QPoint ReachableCorner(QPoint corner, const QScreen* screen = nullptr);

} // namespace platform
