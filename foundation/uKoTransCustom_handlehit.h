#pragma once
// The toolkit finds the widget under the pointer at the nearest of the
// program's pixels, and paints a program pixel from the screen pixel
// nearest to where it begins. Where a program pixel covers more than one
// screen pixel (scales 1.25, 1.75, 2), the first or last screen row and
// column of a widget are so read as its neighbour's, and the neighbour's
// as the widget's. A size handle is only a few pixels wide: each screen
// pixel it is painted on shows its pointer and takes the press, and no
// pixel beside it does. The pointer events of a window that holds a shown
// handle are told again at the program pixel painted on the screen pixel
// under the pointer, whenever the two readings differ about a handle.
#include <QPoint>
#include <QPointF>

class QWidget;

// The program pixel (global) painted on the screen pixel under a pointer
// a mouse event tells at `global`.
QPoint PixelAtPointer(const QPointF& global);

// The widget (a size handle) is hit on its own screen pixels from now on,
// as long as it lives.
void HitByScreenPixels(QWidget* widget);
