/*
 * Keeps a list of rectangles that DrawRect toggles and paintEvent outlines afresh, so erasing
 * drops an entry and repaints instead of inverting old pixels.
 */
#include "platform/XorOverlay.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

TXorOverlay::TXorOverlay(QWidget* window) : QWidget(window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (window)
        setGeometry(window->rect());
    raise();
    show();
}

void TXorOverlay::DrawRect(const QRect& rect)
{
    ++m_draws;
    // Matches the rectangle exactly as passed, before normalizing, so the erasing call must give
    // the same corners in the same order.
    auto it = std::find(m_shown.begin(), m_shown.end(), rect);
    if (it != m_shown.end())
        m_shown.erase(it);
    else
        m_shown.push_back(rect);
    update();
}

void TXorOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // White XOR inverts what lies below; a dotted pen, one pixel wide.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 0, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QRect& r : m_shown) {
        const QRect n = r.normalized();
        // A one-pixel outline reaches one pixel past the given size: x 10, width 5 is drawn with
        // width 4 and covers columns 10 to 14.
        if (n.width() > 0 && n.height() > 0)
            painter.drawRect(n.adjusted(0, 0, -1, -1));
    }
}
