#pragma once
// The toolkit finds the widget under the pointer at the nearest of the
// program's pixels. Where a program pixel covers more than one screen
// pixel (scale 2), the last screen row and column of a widget are so read
// as its neighbour's, and the neighbour's last ones as the widget's. A
// size handle is only a few pixels wide: each of its screen pixels shows
// its pointer and takes the press, and no pixel beside it does. The
// pointer events of a window that holds a shown handle are told again at
// the program pixel that holds the screen pixel under the pointer,
// whenever the two readings differ about a handle.
#include <QPoint>
#include <QPointF>

class QWidget;

// The program pixel (global) that holds the screen pixel under a pointer
// a mouse event tells at `global`.
QPoint PixelAtPointer(const QPointF& global);

// The widget (a size handle) is hit on its own screen pixels from now on,
// as long as it lives.
void HitByScreenPixels(QWidget* widget);
