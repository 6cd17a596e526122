#include "platform/Colors.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace {

constexpr TColor Rgb(int r, int g, int b) { return TColor(r) | TColor(g) << 8 | TColor(b) << 16; }

// The classic look, for system colours the palette has no role for and for
// programs without an application object.
TColor ClassicSystemColor(unsigned index)
{
    switch (index) {
    case 0: return Rgb(200, 200, 200);  // scroll bar
    case 1: return Rgb(0, 128, 128);    // desktop
    case 2: return Rgb(0, 0, 128);      // active caption
    case 3: return Rgb(128, 128, 128);  // inactive caption
    case 4: return Rgb(192, 192, 192);  // menu
    case 5: return clWhite;             // window
    case 6: return clBlack;             // window frame
    case 7: return clBlack;             // menu text
    case 8: return clBlack;             // window text
    case 9: return clWhite;             // caption text
    case 10: return Rgb(192, 192, 192); // active border
    case 11: return Rgb(192, 192, 192); // inactive border
    case 12: return Rgb(128, 128, 128); // application work space
    case 13: return Rgb(0, 0, 128);     // highlight
    case 14: return clWhite;            // highlight text
    case 15: return Rgb(192, 192, 192); // button face
    case 16: return Rgb(128, 128, 128); // button shadow
    case 17: return Rgb(128, 128, 128); // grey text
    case 18: return clBlack;            // button text
    case 19: return Rgb(192, 192, 192); // inactive caption text
    case 20: return clWhite;            // button highlight
    case 21: return clBlack;            // 3D dark shadow
    case 22: return Rgb(223, 223, 223); // 3D light
    case 23: return clBlack;            // tooltip text
    case 24: return Rgb(255, 255, 225); // tooltip background
    default: return clBlack;
    }
}

bool PaletteRole(unsigned index, QPalette::ColorGroup& group, QPalette::ColorRole& role)
{
    group = QPalette::Active;
    switch (index) {
    case 4: role = QPalette::Window; return true;
    case 5: role = QPalette::Base; return true;
    case 7: role = QPalette::WindowText; return true;
    case 8: role = QPalette::Text; return true;
    case 13: role = QPalette::Highlight; return true;
    case 14: role = QPalette::HighlightedText; return true;
    case 15: role = QPalette::Button; return true;
    case 16: role = QPalette::Dark; return true;
    case 17: group = QPalette::Disabled; role = QPalette::Text; return true;
    case 18: role = QPalette::ButtonText; return true;
    case 20: role = QPalette::Light; return true;
    case 21: role = QPalette::Shadow; return true;
    case 22: role = QPalette::Midlight; return true;
    case 23: role = QPalette::ToolTipText; return true;
    case 24: role = QPalette::ToolTipBase; return true;
    default: return false;
    }
}

} // namespace

TColor ColorToRGB(TColor color)
{
    if (!IsSystemColor(color))
        return color & 0x00FFFFFFu;
    const unsigned index = color & 0xFFu;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    if (qGuiApp && PaletteRole(index, group, role)) {
        const QColor c = QGuiApplication::palette().color(group, role);
        return Rgb(c.red(), c.green(), c.blue());
    }
    return ClassicSystemColor(index);
}

QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF));
}
