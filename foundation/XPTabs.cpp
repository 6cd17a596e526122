/*
 * Draws the tab strips and feeds the theme from them. When the style draws the tabs, each paint is
 * followed by an attempt to sample: the selected tab is rendered off screen, two of its pixels
 * become the tab and highlight colours, and the window is repainted. Otherwise the bar paints the
 * tabs itself and tracks the hot one. The two controls own a bar and tell it, and the panels lying
 * on them, about the tab height.
 */
#include "foundation/XPTabs.h"

#include "foundation/XPColorExtra.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>

IXPTabHost* FindTabHost(const QWidget* widget)
{
    // The search starts at the parent, so a control asking about itself learns whether it is
    // nested in another host.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* host = dynamic_cast<IXPTabHost*>(w))
            return host;
    }
    return nullptr;
}

// ---- TXPTabBar -------------------------------------------------------------

TXPTabBar::TXPTabBar(IXPTabHost* host, QWidget* parent) : QTabBar(parent), m_host(host)
{
    // Without tracking, moves with no button pressed would not arrive and the hot tab would not
    // follow the mouse.
    setMouseTracking(true);
    setDrawBase(true);
}

void TXPTabBar::SetUseMSDrawing(bool on)
{
    if (m_useMSDrawing == on)
        return;
    m_useMSDrawing = on;
    update();
}

QImage TXPTabBar::RenderSelectedTab() const
{
    const int index = currentIndex();
    if (index < 0 || width() <= 0 || height() <= 0)
        return QImage();
    QImage img(size(), QImage::Format_RGB32);
    img.fill(palette().color(QPalette::Window));
    QPainter p(&img);
    QStyleOptionTab opt;
    // The option carries the tab's rectangle in the bar, so the tab lands in the picture where it
    // stands on screen.
    initStyleOption(&opt, index);
    style()->drawControl(QStyle::CE_TabBarTab, &opt, &p, this);
    return img;
}

void TXPTabBar::paintEvent(QPaintEvent* event)
{
    if (m_resampling)
        return; // a repaint asked for while the theme is being sampled
    if (m_useMSDrawing) {
        QTabBar::paintEvent(event);
        SampleTabColors();
    } else {
        PaintOwnTabs();
    }
}

void TXPTabBar::SampleTabColors()
{
    const int index = currentIndex();
    if (index < 0 || !m_host)
        return;
    auto* control = dynamic_cast<QWidget*>(m_host);
    if (!control)
        return;
    EnsureXPColors();
    const QImage pixels = RenderSelectedTab();
    if (pixels.isNull())
        return;
    const QRect local = tabRect(index);
    const QPoint offset = mapTo(control, QPoint(0, 0));
    // The tab in the control's coordinates; its bottom is the first row below it.
    const int left = local.left() + offset.x();
    const int top = local.top() + offset.y();
    const int bottom = top + local.height();
    // Turns control coordinates back into the bar's. A point outside the picture gives an invalid
    // colour, which ends the sampling below.
    auto pixelAt = [&](int x, int y) {
        const QPoint p(x - offset.x(), y - offset.y());
        return pixels.rect().contains(p) ? QColor(pixels.pixel(p)) : QColor();
    };
    // For a tab with top 2 and height 22, bottom is 24: a is read at y 23 and b at y 2, both 5
    // pixels in from the left.
    const QColor a = pixelAt(left + 5, bottom - 1);
    const QColor b = pixelAt(left + 5, top);
    if (!a.isValid() || !b.isValid())
        return;
    // This runs on later paints too, so the shared height can still shrink after the colours are
    // fixed.
    if (bottom > 0 && bottom < XPTabStripHeight)
        XPTabStripHeight = bottom;
    // Colours are taken once, from a control not nested in another host, and when they differ from
    // the current ones.
    if (XPColorsSampled || FindTabHost(control) || (a == XPTabColor && b == XPHighlightColor))
        return;
    m_resampling = true;
    // A page control sets its own height even if that is larger, which the test above would not
    // allow.
    if (m_host->IsPageControl())
        XPTabStripHeight = bottom;
    XPColorsSampled = true;
    XPTabColor = a;
    // The panel colour must come before the three shades mixed from it. With channels a 250, face
    // 240 and b 100, the panel gets 245 and the shades 136, 172 and 208.
    XPPanelColor = InterpolateColor(a, SysBtnFace, 50, 100);
    XPHighlightColor = b;
    XPLight25 = InterpolateColor(b, XPPanelColor, 25, 100);
    XPLight50 = InterpolateColor(b, XPPanelColor, 50, 100);
    XPLight75 = InterpolateColor(b, XPPanelColor, 75, 100);
    if (QWidget* parent = control->parentWidget())
        RepaintForm(parent);
    else
        RepaintForm(control);
    m_resampling = false;
}

void TXPTabBar::PaintOwnTabs()
{
    EnsureXPColors();
    QStylePainter p(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        p.drawControl(QStyle::CE_TabBarTabShape, opt);
        if (i == m_hotTab && i != currentIndex())
            GradientFill(p, opt.rect, SysBtnHighlight, SysBtnFace);
        // The label goes last, or the gradient would cover the text.
        p.drawControl(QStyle::CE_TabBarTabLabel, opt);
    }
}

void TXPTabBar::mouseMoveEvent(QMouseEvent* event)
{
    const int hot = tabAt(event->position().toPoint());
    if (hot != m_hotTab) {
        m_hotTab = hot;
        update();
    }
    QTabBar::mouseMoveEvent(event);
}

void TXPTabBar::leaveEvent(QEvent* event)
{
    if (m_hotTab != -1) {
        m_hotTab = -1;
        update();
    }
    QTabBar::leaveEvent(event);
}

// ---- TXPTabControl ---------------------------------------------------------

TXPTabControl::TXPTabControl(QWidget* parent) : QWidget(parent), m_tabs(new TXPTabBar(this, this))
{
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    m_tabs->move(0, 0);
}

int TXPTabControl::TabIndex() const
{
    return m_tabs->currentIndex();
}

void TXPTabControl::SetTabIndex(int index)
{
    m_tabs->setCurrentIndex(index);
}

void TXPTabControl::SetTabHeight(int height)
{
    m_tabHeight = height;
    // Without a positive height the bar is fixed at its size hint, while TabHeight returns the
    // given value; at 0, panels fall back to XPTabStripHeight.
    m_tabs->setFixedHeight(height > 0 ? height : m_tabs->sizeHint().height());
    m_tabs->resize(width(), m_tabs->height());
}

void TXPTabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the bar, so its width is kept equal to the control's here.
    m_tabs->resize(width(), m_tabHeight > 0 ? m_tabHeight : m_tabs->sizeHint().height());
}

// ---- TXPPageControl --------------------------------------------------------

TXPPageControl::TXPPageControl(QWidget* parent) : QTabWidget(parent), m_tabs(new TXPTabBar(this, this))
{
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    // QTabWidget needs its bar replaced before any page is added.
    setTabBar(m_tabs);
}

void TXPPageControl::SetTabHeight(int height)
{
    m_tabHeight = height;
    if (height > 0) {
        m_tabs->setFixedHeight(height);
    } else {
        // setFixedHeight sets both the minimum and the maximum, so both are lifted to give the bar
        // its natural height again.
        m_tabs->setMinimumHeight(0);
        m_tabs->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}
