#pragma once
// Small pieces of the class library's control model that Qt has no word for:
// the alignment a control keeps in its parent, panel bevels, and drawing with
// GDI's pixel rules (a line leaves out its end point, a frame its right and
// bottom edge).
class QPainter;
class QWidget;
class QColor;

enum TAlign { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };
enum TPanelBevel { bvNone = 0, bvLowered = 1, bvRaised = 2, bvSpace = 3 };

namespace platform {

// The control takes the keyboard focus when asked (it accepts focus and is
// enabled).
bool CanFocus(const QWidget& control);

// The alignment of a control, kept as its "Align" property (alNone when unset).
TAlign GetAlign(const QWidget* control);
void SetAlign(QWidget* control, TAlign align);

// A one-pixel line from (x1, y1) towards (x2, y2), the end point left out.
void GdiLine(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color);
// The outline of the rectangle from (left, top) to (right, bottom), covering
// the pixels left..right-1 and top..bottom-1.
void GdiFrame(QPainter& painter, int left, int top, int right, int bottom, const QColor& color);

} // namespace platform
