/*
 * Drawing calls end up as CanvasOp entries in the public list ops, in call order, and paint
 * nothing. Each entry starts from Op, which copies the current font, pen and brush, so later
 * changes of state leave earlier entries alone. Measuring goes to m_fixed, which SelectFont keeps
 * on the same font as the one recorded. A test lets code draw and then reads ops directly or
 * through OpsOf, Texts and AllText.
 */
#pragma once
// A canvas for tests: measures like the fixed-width measurer and records
// every drawing call with the font, pen and brush in force, so that a test
// can check what was drawn where without fonts or windows.
#include "textengine/uTextCanvas.h"
#include "textengine/uTextMeasurer.h"

#include <QImage>
#include <string>
#include <vector>

namespace faketext {

// Only the fields that belong to the kind are filled; the others keep their defaults. Of a picture
// just the place is kept, not the image.
struct CanvasOp {
    enum Kind { Text, Fill, Rectangle, Line, Picture, StretchPicture };
    Kind kind = Text;
    int x = 0, y = 0;   // text and picture origin; line start
    int x2 = 0, y2 = 0; // line end
    TRect rect;         // fills, rectangles, stretched pictures
    std::string text;
    TMeasureFont font;
    TCanvasPen pen;
    TCanvasBrush brush;
};

class RecordingCanvas : public TTextCanvas {
public:
    // The body runs once all members exist, so m_font can be handed over although it is declared
    // after m_fixed. fontSelections stays 0.
    explicit RecordingCanvas(int charWidth = 7) : m_fixed(charWidth) { m_fixed.SelectFont(m_font); }

    // --- measuring: the fixed-width measurer in the selected font
    void SelectFont(const TMeasureFont& font) override
    {
        m_font = font;
        m_fixed.SelectFont(font);
        // Counts each call, also one that selects the same font again.
        ++fontSelections;
    }
    TTextMetrics GetTextMetrics() override { return m_fixed.GetTextMetrics(); }
    int TextWidth(const char* bytes, int count) override { return m_fixed.TextWidth(bytes, count); }
    TFixedTextMeasurer& Fixed() { return m_fixed; }

    // --- state
    const TMeasureFont& Font() const override { return m_font; }
    const TCanvasPen& Pen() const override { return m_pen; }
    void SetPen(const TCanvasPen& pen) override { m_pen = pen; }
    const TCanvasBrush& Brush() const override { return m_brush; }
    void SetBrush(const TCanvasBrush& brush) override { m_brush = brush; }

    // --- drawing
    void TextOut(int x, int y, std::string_view bytes) override
    {
        CanvasOp op = Op(CanvasOp::Text);
        op.x = x;
        op.y = y;
        // The bytes are copied, because the view may point into a buffer that is gone when the
        // test looks.
        op.text.assign(bytes);
        ops.push_back(op);
    }
    void FillRect(const TRect& rect) override
    {
        CanvasOp op = Op(CanvasOp::Fill);
        op.rect = rect;
        ops.push_back(op);
    }
    void Rectangle(const TRect& rect) override
    {
        CanvasOp op = Op(CanvasOp::Rectangle);
        op.rect = rect;
        ops.push_back(op);
    }
    void MoveTo(int x, int y) override
    {
        // Moving records nothing; it only sets where the next line starts.
        m_penX = x;
        m_penY = y;
    }
    void LineTo(int x, int y) override
    {
        CanvasOp op = Op(CanvasOp::Line);
        op.x = m_penX;
        op.y = m_penY;
        op.x2 = x;
        op.y2 = y;
        ops.push_back(op);
        // The end becomes the next start, so a chain of LineTo calls gives joined lines, as on a
        // real canvas.
        m_penX = x;
        m_penY = y;
    }
    void Draw(int x, int y, const QImage&) override
    {
        CanvasOp op = Op(CanvasOp::Picture);
        op.x = x;
        op.y = y;
        ops.push_back(op);
    }
    void StretchDraw(const TRect& rect, const QImage&) override
    {
        CanvasOp op = Op(CanvasOp::StretchPicture);
        op.rect = rect;
        ops.push_back(op);
    }
    TRect ClipRect() const override { return clip; }

    // --- what was drawn
    std::vector<CanvasOp> OpsOf(CanvasOp::Kind kind) const
    {
        // The result holds copies in drawing order, so it outlives a Clear.
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == kind)
                out.push_back(op);
        return out;
    }
    std::vector<CanvasOp> Texts() const { return OpsOf(CanvasOp::Text); }
    // All text drawn, in order.
    std::string AllText() const
    {
        std::string s;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Text)
                s += op.text;
        return s;
    }
    // Font, pen, brush, pen position, clip and fontSelections stay as they are.
    void Clear() { ops.clear(); }

    std::vector<CanvasOp> ops;
    // Only reported through ClipRect; the drawing calls record everything, inside it or not. A
    // test narrows it by assignment.
    TRect clip{0, 0, 10000, 10000};
    int fontSelections = 0;

private:
    CanvasOp Op(CanvasOp::Kind kind) const
    {
        CanvasOp op;
        op.kind = kind;
        op.font = m_font;
        op.pen = m_pen;
        op.brush = m_brush;
        return op;
    }

    TFixedTextMeasurer m_fixed;
    TMeasureFont m_font;
    TCanvasPen m_pen;
    TCanvasBrush m_brush;
    int m_penX = 0;
    int m_penY = 0;
};

} // namespace faketext
