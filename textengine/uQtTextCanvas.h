#pragma once
#include "textengine/uTextCanvas.h"

#include <QtGlobal>

#include <array>
#include <map>
#include <memory>
#include <tuple>

class QPainter;
class QRawFont;
class QTransform;
class TQtTextMeasurer;

// The canvas of screen, pictures and printers: draws through a QPainter
// that the caller keeps alive while the canvas is in use. Widths come from
// the Qt measurer's byte tables and every character is drawn at the x that
// those widths give, so that the text lands exactly where layout and hit
// testing put it. A measurer may be given that outlives many paints (the
// box's own, or one it keeps for painting), so that its tables are filled
// once; the canvas selects its font on it before each use. Without one the
// canvas keeps its own.
class TQtTextCanvas : public TTextCanvas {
public:
    explicit TQtTextCanvas(QPainter& painter, TQtTextMeasurer* measurer = nullptr);
    ~TQtTextCanvas() override;
    TQtTextCanvas(const TQtTextCanvas&) = delete;
    TQtTextCanvas& operator=(const TQtTextCanvas&) = delete;

    void SelectFont(const TMeasureFont& font) override;
    TTextMetrics GetTextMetrics() override;
    int TextWidth(const char* bytes, int count) override;

    const TMeasureFont& Font() const override { return m_font; }
    const TCanvasPen& Pen() const override { return m_pen; }
    void SetPen(const TCanvasPen& pen) override { m_pen = pen; }
    const TCanvasBrush& Brush() const override { return m_brush; }
    void SetBrush(const TCanvasBrush& brush) override { m_brush = brush; }

    void TextOut(int x, int y, std::string_view bytes) override;
    void FillRect(const TRect& rect) override;
    void Rectangle(const TRect& rect) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Draw(int x, int y, const QImage& picture) override;
    void StretchDraw(const TRect& rect, const QImage& picture) override;
    TRect ClipRect() const override;

    // The character that a byte of the font stands for, read in the code
    // page of the font's character set.
    static char32_t CharacterOf(unsigned char byte, const TMeasureFont& font, int codePage);

private:
    const QRawFont& RawFont();
    // Where, in the painter's pixels, the glyph of a byte of the selected
    // font is drawn on a screen of finer pixels, so that its ink lies on
    // the screen pixels of the character whose width runs from `left`.
    qreal GlyphOrigin(unsigned char byte, quint32 glyph, int left, int width, const QTransform& toDevice);
    void FillWithBrush(int x, int y, int width, int height);
    // The underline and strike-out of a run of `width` pixels whose base
    // line is at `baseLine`, in the font's colour.
    void DrawDecorations(int x, int baseLine, int width, int ascent);
    // One pixel wide line without its end point, in the pen's pattern.
    void ThinLine(int x1, int y1, int x2, int y2);

    QPainter& m_painter;
    std::unique_ptr<TQtTextMeasurer> m_ownMeasurer;
    TQtTextMeasurer* m_measurer;
    TMeasureFont m_font;
    TCanvasPen m_pen;
    TCanvasBrush m_brush;
    int m_penX = 0;
    int m_penY = 0;
    using FontKey = std::tuple<std::string, int32_t, uint8_t, uint8_t>;
    std::map<FontKey, std::unique_ptr<QRawFont>> m_rawFonts;
    const QRawFont* m_raw = nullptr;
    std::array<std::array<float, 2>, 256>* m_glyphInk = nullptr;
};
