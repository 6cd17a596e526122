#pragma once
// The flat themed look of both programs' windows. Its colours are not
// configured: they come from the selected tab that the style draws and from
// the palette's system colours, and are kept here for every window to read.
// GUI thread only.
#include <QColor>

class QPainter;
class QRect;
class QWidget;

// ---- Program-wide theme state ---------------------------------------------
extern bool XPLook;            // the themed look is on (each program sets it at start)
extern bool XPColorsSampled;   // the tab colours have been sampled
extern QColor XPTabColor;      // a selected tab near its bottom edge
extern QColor XPHighlightColor;// the top edge of a selected tab
extern QColor XPPanelColor;    // the panel colour
extern QColor XPLight25;       // highlight mixed with the panel colour
extern QColor XPLight50;
extern QColor XPLight75;
extern int XPTabStripHeight;   // smallest positive bottom of a selected tab seen
extern QColor SysBtnFace;      // button face, button highlight and 3-D light
extern QColor SysBtnHighlight; // as they come out on the screen
extern QColor Sys3DLight;

// The screen shows 256 colours or fewer.
bool PaletteScreen();

// Gives the colours their start values on first use (needs the
// application object); every painter of the themed look calls it.
void EnsureXPColors();

// Puts the theme back to its start: the system colours of the palette, no
// tab sampled, a strip height of 24. XPLook is left as it is.
void ResetXPColors();

// Each channel c1 + (c2 - c1) * step / steps in whole numbers; black when
// steps is 0.
QColor InterpolateColor(const QColor& c1, const QColor& c2, int step, int steps);

// Fills the rectangle row by row from the top colour to the bottom colour.
void GradientFill(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom);

// Gives every direct label, check box, radio button and radio group of the
// panel the panel colour.
void RecolourChildren(QWidget* panel);

// Repaints every widget of the control's window, each through its own
// invalidation so that themed panels recolour their children.
void RepaintForm(QWidget* control);

// Reads button face, button highlight and 3-D light back from a small
// picture painted in the screen's depth. Run at start and after each
// change of the system colours (which also clears XPColorsSampled).
void SampleSystemColors();

// A widget that repaints itself the themed way (panels, splitter bars):
// RepaintForm calls Invalidate rather than a plain update.
class IXPInvalidate {
public:
    virtual ~IXPInvalidate() = default;
    virtual void Invalidate() = 0;
};
