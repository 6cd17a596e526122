/*
 * Draws the panel and the flat button in colours shared by the whole theme. The setters store a
 * changed value and ask for a repaint; painting then picks the plain or the themed look from
 * XPLook and the widget's own flag. The themed panel lines its fade up with the tab strip of the
 * nearest tab host above it. The button draws its hover frame over the normal button once a tab's
 * colours have been sampled.
 */
#include "foundation/XPButton.h"

#include "foundation/XPTabs.h"

#include <QEnterEvent>
#include <QPainter>
#include <QStyleOptionToolButton>

// ---- TXPPanel --------------------------------------------------------------

TXPPanel::TXPPanel(QWidget* parent) : QFrame(parent)
{
    m_color = palette().color(QPalette::Button);
}

void TXPPanel::SetTopGradientTrick(bool on)
{
    if (m_topGradientTrick != on) {
        m_topGradientTrick = on;
        update();
    }
}

void TXPPanel::SetDefaultToXColor(bool on)
{
    if (m_defaultToXColor != on) {
        m_defaultToXColor = on;
        update();
    }
}

void TXPPanel::SetColor(const QColor& color)
{
    if (m_color != color) {
        m_color = color;
        update();
    }
}

void TXPPanel::SetCaption(const QString& caption)
{
    if (m_caption != caption) {
        m_caption = caption;
        update();
    }
}

void TXPPanel::SetBevelOuter(TPanelBevel bevel)
{
    if (m_bevelOuter != bevel) {
        m_bevelOuter = bevel;
        update();
    }
}

// The colours must be ready before RecolourChildren copies XPPanelColor into the children's
// palettes. That reaches direct children alone; panels further down recolour theirs when
// RepaintForm calls their own Invalidate.
void TXPPanel::Invalidate()
{
    if (XPLook && m_defaultToXColor) {
        EnsureXPColors();
        RecolourChildren(this);
    }
    update();
}

void TXPPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!XPLook || !m_defaultToXColor)
        PaintPlainPanel(p);
    else
        PaintThemedBackground(p);
}

void TXPPanel::PaintPlainPanel(QPainter& p)
{
    const QRect r = rect();
    p.fillRect(r, m_color);
    if (m_bevelOuter == bvLowered || m_bevelOuter == bvRaised) {
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        // Raised puts light on the left and top and dark on the right and bottom; lowered swaps
        // the two.
        const QColor first = m_bevelOuter == bvRaised ? light : dark;
        const QColor second = m_bevelOuter == bvRaised ? dark : light;
        platform::GdiLine(p, 0, r.height() - 1, 0, 0, first);
        platform::GdiLine(p, 0, 0, r.width() - 1, 0, first);
        platform::GdiLine(p, r.width() - 1, 0, r.width() - 1, r.height() - 1, second);
        platform::GdiLine(p, r.width() - 1, r.height() - 1, -1, r.height() - 1, second);
    }
    if (!m_caption.isEmpty()) {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    }
}

void TXPPanel::PaintThemedBackground(QPainter& p)
{
    EnsureXPColors();
    const QRect r = rect();
    if (PaletteScreen()) {
        p.fillRect(r, XPPanelColor);
        return;
    }
    if (m_topGradientTrick) {
        GradientFill(p, r, XPTabColor, SysBtnFace);
        return;
    }
    IXPTabHost* host = FindTabHost(this);
    // IXPTabHost is no QWidget, so a cross cast is needed for mapTo. A null host stays null and
    // ends in the flat fill.
    auto* hostWidget = dynamic_cast<QWidget*>(host);
    if (!hostWidget) {
        p.fillRect(r, XPPanelColor);
        return;
    }
    const int top = mapTo(hostWidget, QPoint(0, 0)).y();
    const int strip = host->TabHeight() != 0 ? host->TabHeight() : XPTabStripHeight;
    // The fade takes 12 rows below the strip. With a strip of 24, y 24 is the pure tab colour, y
    // 30 is halfway and y 35 is step 11; from y 36 the rest is filled in one go.
    for (int row = 0; row < r.height(); ++row) {
        const int y = top + row;
        if (y > strip + 11) {
            p.fillRect(QRect(0, row, r.width(), r.height() - row), XPPanelColor);
            return;
        }
        // Rows over the tab strip itself continue the tab colour.
        const QColor c = y < strip ? XPTabColor : InterpolateColor(XPTabColor, XPPanelColor, y - strip, 12);
        p.fillRect(QRect(0, row, r.width(), 1), c);
    }
}

// ---- TXPspeedButton --------------------------------------------------------

TXPspeedButton::TXPspeedButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TXPspeedButton::SetDefaultToXColor(bool on)
{
    if (m_defaultToXColor != on) {
        m_defaultToXColor = on;
        update();
    }
}

void TXPspeedButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    // EnsureXPColors is not called here: SampleTabColors sets XPColorsSampled after the colours
    // have their values.
    if (!(m_defaultToXColor && m_hover && isEnabled() && XPLook && XPColorsSampled))
        return;
    QPainter p(this);
    const int w = width(), h = height();
    platform::GdiFrame(p, 1, 1, w - 1, h - 1, XPHighlightColor);
    platform::GdiFrame(p, 0, 0, w, h, XPLight50);
    platform::GdiFrame(p, 2, 2, w - 2, h - 2, XPLight50);
}

void TXPspeedButton::enterEvent(QEnterEvent* event)
{
    QToolButton::enterEvent(event);
    if (autoRaise() && isEnabled()) {
        m_hover = true;
        // Paints the frame at once, while leaving merely queues a repaint.
        repaint();
    }
}

void TXPspeedButton::leaveEvent(QEvent* event)
{
    QToolButton::leaveEvent(event);
    if (m_hover) {
        m_hover = false;
        update();
    }
}
