/*
 * Keeps a control's alignment in a dynamic Qt property and draws lines and frames by GDI's pixel
 * rules on a QPainter. Both drawing functions save and restore the painter, so the caller's pen,
 * brush and render hints survive.
 */
#include "platform/Controls.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QVariant>
#include <QWidget>

#include <cstdlib>

namespace platform {

TAlign GetAlign(const QWidget* control)
{
    if (!control)
        return alNone;
    const QVariant v = control->property("Align");
    if (!v.isValid())
        return alNone;
    // A number outside the enumeration reads as alNone, so the cast below yields only named
    // values.
    const int a = v.toInt();
    return a >= alNone && a <= alClient ? static_cast<TAlign>(a) : alNone;
}

void SetAlign(QWidget* control, TAlign align)
{
    if (control)
        control->setProperty("Align", static_cast<int>(align));
}

void GdiLine(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color)
{
    if (x1 == x2 && y1 == y2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(color, 1));
    // Step back one pixel from the end along the longer axis.
    const int dx = x2 - x1, dy = y2 - y1;
    int ex = x2, ey = y2;
    if (std::abs(dx) >= std::abs(dy))
        ex -= dx > 0 ? 1 : -1;
    else
        ey -= dy > 0 ? 1 : -1;
    // The shorter axis follows the shortened end to keep the slope, multiplying before the integer
    // division. From (0, 0) to (10, 5), ex is 9 and ey is 5 * 9 / 10 = 4.
    if (std::abs(dx) >= std::abs(dy) && dy != 0)
        ey = y1 + dy * (ex - x1) / dx;
    else if (std::abs(dy) > std::abs(dx) && dx != 0)
        ex = x1 + dx * (ey - y1) / dy;
    painter.drawLine(x1, y1, ex, ey);
    painter.restore();
}

void GdiFrame(QPainter& painter, int left, int top, int right, int bottom, const QColor& color)
{
    if (right <= left || bottom <= top)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    // A side of one pixel would give drawRect a zero width or height, so the strip is filled
    // instead. Otherwise one is subtracted because drawRect's one-pixel outline covers one pixel
    // more than the size given.
    if (right - left == 1 || bottom - top == 1)
        painter.fillRect(left, top, right - left, bottom - top, color);
    else
        painter.drawRect(left, top, right - left - 1, bottom - top - 1);
    painter.restore();
}

bool CanFocus(const QWidget& control) { return control.focusPolicy() != Qt::NoFocus && control.isEnabled(); }

} // namespace platform
