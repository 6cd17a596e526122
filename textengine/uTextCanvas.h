#pragma once
// What the text engine draws on: a canvas with a font, a pen and a brush,
// that outputs runs of bytes, rectangles, lines and pictures. The screen and
// printers get the Qt canvas (uQtTextCanvas.h); tests record the calls.
//
// Pixel rules are those of the window system the books were made on:
// - a rectangle covers Left..Right-1 and Top..Bottom-1 (right and bottom
//   edges excluded), for fills and outlines alike;
// - a line from (x1, y1) to (x2, y2) leaves out its end point, and the pen
//   position becomes the end point, so that LineTo chains draw every pixel
//   once;
// - text is placed by the top left corner of its character cell;
// - a solid brush is the background of text and of the gaps of a dotted or
//   dashed pen; any other brush style leaves them transparent. A hatched
//   brush paints its lines only, so that two hatches over each other cross.
// Colours are TColor values (platform/Colors.h): RGB, system colours and
// palette-relative colours alike.
#include "platform/Colors.h"
#include "platform/Rect.h"
#include "textengine/uTextMeasurer.h"

#include <cstdint>
#include <string_view>

class QImage;

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

struct TCanvasPen {
    TColor Color = clBlack;
    int32_t Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    friend bool operator==(const TCanvasPen&, const TCanvasPen&) = default;
};

enum class TBrushStyle : uint8_t {
    bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

struct TCanvasBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    friend bool operator==(const TCanvasBrush&, const TCanvasBrush&) = default;
};

// The canvas measures too (TTextMeasurer): widths and metrics are those of
// the font selected for drawing, so that what is measured is what is drawn.
// The font's colour is the text colour; its character set picks the code
// page in which the bytes of a run are read.
class TTextCanvas : public TTextMeasurer {
public:
    // The font selected last (SelectFont).
    virtual const TMeasureFont& Font() const = 0;
    // Selects the current font again with another colour.
    void SetFontColor(TColor color);
    // The absolute height of the selected font in pixels: its size in points
    // at 96 pixels per inch (the font height of the window system, without
    // internal leading).
    int FontHeight() const;

    virtual const TCanvasPen& Pen() const = 0;
    virtual void SetPen(const TCanvasPen& pen) = 0;
    virtual const TCanvasBrush& Brush() const = 0;
    virtual void SetBrush(const TCanvasBrush& brush) = 0;

    // The bytes in the selected font, the top left corner of their cell at
    // (x, y); a solid brush fills the cell behind them first.
    virtual void TextOut(int x, int y, std::string_view bytes) = 0;
    // Fills the rectangle with the brush; no outline.
    virtual void FillRect(const TRect& rect) = 0;
    // Outlines the rectangle with the pen, inside its edges, and fills its
    // inside with the brush.
    virtual void Rectangle(const TRect& rect) = 0;
    virtual void MoveTo(int x, int y) = 0;
    // A line in the pen from the pen position to (x, y), that point left out.
    virtual void LineTo(int x, int y) = 0;
    // A picture at its own size, its top left corner at (x, y).
    virtual void Draw(int x, int y, const QImage& picture) = 0;
    // A picture scaled into the rectangle.
    virtual void StretchDraw(const TRect& rect, const QImage& picture) = 0;
    // The area that needs painting, in canvas coordinates.
    virtual TRect ClipRect() const = 0;
};
