/*
 * Lets the user pick a colour and shows one on a widget, converting between the 32-bit book colour
 * and QColor. A chooser set through SetColorChooser replaces the standard dialog for every later
 * call of ChooseBookColor.
 */
#include "dialogs/uColorChoice.h"

#include <QColor>
#include <QColorDialog>
#include <QString>
#include <QWidget>

namespace {

TColorChooser& ColorChooserHook()
{
    static TColorChooser chooser;
    return chooser;
}

QColor ColorChoiceQColor(uint32_t color)
{
    // 0x000080FF gives red 255, green 128 and blue 0; the top byte is dropped.
    return QColor::fromRgb(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                           static_cast<int>((color >> 16) & 0xFF));
}

} // namespace

bool ChooseBookColor(QWidget* parent, uint32_t& color)
{
    if (ColorChooserHook())
        return ColorChooserHook()(parent, color);
    const QColor chosen = QColorDialog::getColor(ColorChoiceQColor(color), parent);
    // A cancelled dialog returns an invalid colour; the caller's value then stays as it was.
    if (!chosen.isValid())
        return false;
    color = static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8)
            | (static_cast<uint32_t>(chosen.blue()) << 16);
    return true;
}

void SetColorChooser(TColorChooser chooser) { ColorChooserHook() = std::move(chooser); }

void ShowColorSwatch(QWidget* swatch, uint32_t color)
{
    if (!swatch)
        return;
    // The property holds the book colour as a number, while the style sheet needs the "#rrggbb"
    // form, with red first.
    swatch->setProperty("Color", static_cast<qlonglong>(color & 0xFFFFFFu));
    swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;")
                              .arg(ColorChoiceQColor(color).name()));
}
