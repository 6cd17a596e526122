/*
 * Holds the theme's colours and the helpers that mix, fill and spread them. The first
 * EnsureXPColors call loads start values from the application palette; a tab bar later replaces
 * the tab, highlight, panel and mixed colours with ones sampled from a drawn tab. Painters read
 * the globals directly, so they need EnsureXPColors to have run. RepaintForm carries a change
 * through a whole window.
 */
#include "foundation/XPColorExtra.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QRadioButton>
#include <QScreen>

namespace {

QColor systemColor(QPalette::ColorRole role)
{
    return QApplication::palette().color(QPalette::Active, role);
}

} // namespace

// Invalid until the first use with an application object (EnsureXPColors).
bool XPLook = false;
bool XPColorsSampled = false;
QColor XPTabColor;
QColor XPHighlightColor;
QColor XPPanelColor;
QColor XPLight25;
QColor XPLight50;
QColor XPLight75;
int XPTabStripHeight = 24;
QColor SysBtnFace;
QColor SysBtnHighlight;
QColor Sys3DLight;

namespace {
// Says that the start values are in place; XPColorsSampled separately says that a tab has been
// read.
bool g_colorsReady = false;
}

void EnsureXPColors()
{
    if (!g_colorsReady)
        ResetXPColors();
}

bool PaletteScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8;
}

void ResetXPColors()
{
    g_colorsReady = true;
    // Clearing this lets the next painted tab be sampled again and holds back the buttons' hover
    // frames until then.
    XPColorsSampled = false;
    XPTabColor = systemColor(QPalette::Button);
    XPHighlightColor = systemColor(QPalette::Highlight);
    XPPanelColor = systemColor(QPalette::Button);
    XPLight25 = XPLight50 = XPLight75 = systemColor(QPalette::Highlight);
    XPTabStripHeight = 24;
    SampleSystemColors();
}

QColor InterpolateColor(const QColor& c1, const QColor& c2, int step, int steps)
{
    if (steps == 0)
        return QColor(0, 0, 0);
    // Whole-number division rounds toward c1: from 200 to 100, step 1 of 3 gives 200 - 33 = 167.
    // Keep step within 0 to steps, or a channel can leave the range QColor accepts.
    auto channel = [&](int a, int b) {
        return b < a ? a - (a - b) * step / steps : a + (b - a) * step / steps;
    };
    return QColor(channel(c1.red(), c2.red()), channel(c1.green(), c2.green()), channel(c1.blue(), c2.blue()));
}

void GradientFill(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom)
{
    const int h = rect.height();
    if (h <= 0 || rect.width() <= 0)
        return;
    // The last row is step h - 1, just short of the bottom colour: four rows use 0/4 to 3/4.
    for (int k = 0; k < h; ++k)
        painter.fillRect(QRect(rect.left(), rect.top() + k, rect.width(), 1), InterpolateColor(top, bottom, k, h));
}

void RecolourChildren(QWidget* panel)
{
    if (!panel)
        return;
    for (QObject* child : panel->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        bool radioGroup = false;
        // A group box counts as a radio group when a radio button is its direct child.
        if (auto* box = qobject_cast<QGroupBox*>(w))
            radioGroup = !box->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QCheckBox*>(w) && !qobject_cast<QRadioButton*>(w)
            && !radioGroup)
            continue;
        QPalette pal = w->palette();
        // Children already in the panel colour are skipped, so repeated calls set no palettes.
        if (pal.color(QPalette::Window) == XPPanelColor && pal.color(QPalette::Button) == XPPanelColor)
            continue;
        pal.setColor(QPalette::Window, XPPanelColor);
        pal.setColor(QPalette::Button, XPPanelColor);
        w->setPalette(pal);
    }
}

void RepaintForm(QWidget* control)
{
    if (!control)
        return;
    QWidget* form = control->window();
    const QList<QWidget*> widgets = form->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (auto* themed = dynamic_cast<IXPInvalidate*>(w))
            themed->Invalidate();
        else
            w->update();
    }
    // findChildren returns descendants without the window itself, so the window gets its own turn.
    if (auto* themed = dynamic_cast<IXPInvalidate*>(form))
        themed->Invalidate();
    else
        form->update();
}

void SampleSystemColors()
{
    // Painted in the screen's depth, so a 16-bit screen gives its own rounding.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int depth = screen ? screen->depth() : 32;
    const QImage::Format format = depth <= 16 ? QImage::Format_RGB16 : QImage::Format_RGB32;
    QImage img(2, 2, format);
    auto sample = [&](QPalette::ColorRole role) {
        img.fill(systemColor(role));
        return QColor(img.pixel(0, 0));
    };
    SysBtnFace = sample(QPalette::Button);
    SysBtnHighlight = sample(QPalette::Light);
    Sys3DLight = sample(QPalette::Midlight);
}
