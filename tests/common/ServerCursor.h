#pragma once
// The pointer's picture as the X server shows it on the test's display
// (the XFIXES extension): what a user sees, whatever the program believes
// it asked for.
#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>

namespace tometest {

struct TServerCursor {
    QImage image; // premultiplied ARGB
    QPoint hotSpot;
};

// Why the shown pointer cannot be read here (no XFIXES in this build, no
// display, an X server without the extension); empty when it can.
QString whyNoServerCursor();

// The pointer the server shows now; none when it cannot be read.
std::optional<TServerCursor> serverCursor();

// The same picture and hot spot.
bool sameCursor(const TServerCursor& a, const TServerCursor& b);

// Moves the real pointer onto a pixel of the screen (the server's own
// pixels, not the program's scaled ones) and waits until the server has
// made the move: the program's window gets the motion as from a hand. A
// fast move for the tests that visit every pixel of a place; false when
// the display cannot be reached.
bool warpPointer(const QPoint& screenPixel);

} // namespace tometest
