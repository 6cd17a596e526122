/*
 * Shows one wrapped text in a frameless tool-tip popup. Callers measure first with CalcHintRect,
 * move the result to its place on the screen and pass it to ActivateHint. Measuring and painting
 * share the font and TextFlags, so the lines break alike as long as both work with the same width.
 */
#include "platform/HintWindow.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace platform {

THintWindow::THintWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFont(QWidget::font());
}

int THintWindow::TextFlags()
{
    return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
}

QRect THintWindow::CalcHintRect(int maxWidth, const QString& hint) const
{
    const QFontMetrics fm(font());
    // A width of zero or less is measured as 1, and the large height keeps long texts from being
    // cut.
    QRect r = fm.boundingRect(QRect(0, 0, std::max(1, maxWidth), 100000), TextFlags(), hint);
    r.moveTo(0, 0);
    // Room for the 2-pixel inset and the frame.
    r.setWidth(r.width() + 6);
    r.setHeight(r.height() + 2);
    return r;
}

void THintWindow::ActivateHint(const QRect& screenRect, const QString& hint)
{
    m_text = hint;
    setGeometry(screenRect);
    show();
    // Needed when the window is already visible at the same place: only the text changed then, and
    // nothing else asks for a repaint.
    update();
}

QRect THintWindow::TextRect() const
{
    return rect().adjusted(2, 2, 0, 0);
}

void THintWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Paint(p);
}

void THintWindow::Paint(QPainter& p)
{
    p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.setFont(font());
    p.drawText(TextRect(), TextFlags(), m_text);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, width() - 1, height() - 1); // the window's border
}

} // namespace platform
