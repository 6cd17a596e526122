/*
 * Recolouring and pixel height, both worked out from the font that Font() reports.
 */
#include "textengine/uTextCanvas.h"

#include "textengine/uQtTextMeasurer.h"

void TTextCanvas::SetFontColor(TColor color)
{
    TMeasureFont font = Font();
    font.Color = color;
    SelectFont(font);
}

int TTextCanvas::FontHeight() const
{
    return TQtTextMeasurer::PixelSize(Font().Size);
}
