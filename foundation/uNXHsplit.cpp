/*
 * The splitter bar hands its mouse events to a drag helper that holds the target and the limits,
 * and places itself at the target's far edge. The panel paints a filled, framed ground unless it
 * is transparent, then lets its owner paint and react to left clicks through callbacks.
 */
#include "foundation/uNXHsplit.h"

#include <QMouseEvent>
#include <QPainter>

// ---- TNXHSplit -------------------------------------------------------------

TNXHSplit::TNXHSplit(QWidget* parent) : QFrame(parent), m_drag(this)
{
    setFocusPolicy(Qt::NoFocus);
    resize(3, 3);
}

void TNXHSplit::SetTargetControl(QWidget* target)
{
    if (!m_drag.SetTargetControl(target))
        return;
    // Against the target's far edge.
    const QRect g = target->geometry();
    // Left plus width is used because QRect's right() is one pixel less: a target at 10 with width
    // 200 puts the bar at 210. The other coordinate stays.
    if (m_drag.Vertical())
        move(g.left() + g.width(), y());
    else
        move(x(), g.top() + g.height());
}

void TNXHSplit::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    m_drag.MousePress(event);
}

void TNXHSplit::mouseMoveEvent(QMouseEvent* event)
{
    QFrame::mouseMoveEvent(event);
    m_drag.MouseMove(event);
}

void TNXHSplit::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    m_drag.MouseRelease(event);
}

// ---- TNoBgPaintPanel -------------------------------------------------------

TNoBgPaintPanel::TNoBgPaintPanel(QWidget* parent) : QFrame(parent)
{
    m_color = palette().color(QPalette::Button);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground, true);
}

void TNoBgPaintPanel::SetMargin(int margin)
{
    m_margin = margin;
    setContentsMargins(margin, margin, margin, margin);
    // This replaces whatever an earlier SetTransparent call chose.
    SetTransparent(margin == 0);
    update();
}

void TNoBgPaintPanel::SetTransparent(bool on)
{
    m_transparent = on;
    setAttribute(Qt::WA_NoSystemBackground, on);
    update();
}

void TNoBgPaintPanel::SetColor(const QColor& color)
{
    if (m_color != color) {
        m_color = color;
        update();
    }
}

void TNoBgPaintPanel::paintEvent(QPaintEvent*)
{
    if (!m_transparent) {
        QPainter p(this);
        p.fillRect(rect(), m_color);
        platform::GdiFrame(p, 0, 0, width(), height(), Qt::black);
    }
    // The painter above has already ended here, so the handler can open its own on the panel; Qt
    // allows one active painter per widget.
    if (OnPaint)
        OnPaint(this);
}

void TNoBgPaintPanel::mousePressEvent(QMouseEvent* event)
{
    // The base handler ignores the press, so it must run before the accept below. Other buttons
    // stay ignored and go on to the parent.
    QFrame::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && OnMyClick) {
        // The click is this panel's: the panels it lies on never see it too.
        event->accept();
        OnMyClick(this);
    }
}
