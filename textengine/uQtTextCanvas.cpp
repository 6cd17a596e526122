#include "textengine/uQtTextCanvas.h"

#include "book/uNXHtext.h"
#include "platform/CodePage.h"
#include "textengine/uQtTextMeasurer.h"

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPainter>
#include <QRawFont>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <vector>

namespace {

// The on and off lengths of the dotted and dashed one-pixel pens.
const std::vector<int>& PenPattern(TPenStyle style)
{
    static const std::vector<int> solid;
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case TPenStyle::psDash: return dash;
    case TPenStyle::psDot: return dot;
    case TPenStyle::psDashDot: return dashDot;
    case TPenStyle::psDashDotDot: return dashDotDot;
    default: return solid;
    }
}

Qt::PenStyle QtPenStyle(TPenStyle style)
{
    switch (style) {
    case TPenStyle::psDash: return Qt::DashLine;
    case TPenStyle::psDot: return Qt::DotLine;
    case TPenStyle::psDashDot: return Qt::DashDotLine;
    case TPenStyle::psDashDotDot: return Qt::DashDotDotLine;
    case TPenStyle::psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle QtBrushStyle(TBrushStyle style)
{
    switch (style) {
    case TBrushStyle::bsSolid: return Qt::SolidPattern;
    case TBrushStyle::bsHorizontal: return Qt::HorPattern;
    case TBrushStyle::bsVertical: return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal: return Qt::FDiagPattern;
    case TBrushStyle::bsBDiagonal: return Qt::BDiagPattern;
    case TBrushStyle::bsCross: return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}

// The left and right ends of the ink of the bytes' glyphs of each font
// drawn on this thread, from the glyph's origin in the font's pixels, NaN
// until asked; an entry, once made, never moves.
using TGlyphInk = std::array<float, 2>;
using TGlyphInkKey = std::tuple<std::string, int32_t, uint8_t, uint8_t>;
std::map<TGlyphInkKey, std::array<TGlyphInk, 256>>& GlyphInkCache()
{
    thread_local std::map<TGlyphInkKey, std::array<TGlyphInk, 256>> cache;
    return cache;
}

} // namespace

char32_t TQtTextCanvas::CharacterOf(unsigned char byte, const TMeasureFont& font, int codePage)
{
    // The symbol font of bullets is not installed here: its bullet byte
    // shows a black diamond, a character that every installed text font
    // draws.
    if (byte == 'w' && BookText::EqualNoCase(font.Name, "Wingdings"))
        return U'\u2666';
    return platform::CodePageByteToUnicode(byte, codePage);
}

TQtTextCanvas::TQtTextCanvas(QPainter& painter, TQtTextMeasurer* measurer)
    : m_painter(painter), m_measurer(measurer)
{
    if (!m_measurer) {
        m_ownMeasurer = std::make_unique<TQtTextMeasurer>();
        m_measurer = m_ownMeasurer.get();
    }
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_measurer->SelectFont(m_font);
}

TQtTextCanvas::~TQtTextCanvas() = default;

void TQtTextCanvas::SelectFont(const TMeasureFont& font)
{
    m_font = font;
    m_raw = nullptr;
    m_glyphInk = nullptr;
    m_measurer->SelectFont(font);
}

TTextMetrics TQtTextCanvas::GetTextMetrics()
{
    m_measurer->SelectFont(m_font); // the measurer may be shared
    return m_measurer->GetTextMetrics();
}

int TQtTextCanvas::TextWidth(const char* bytes, int count)
{
    m_measurer->SelectFont(m_font);
    return m_measurer->TextWidth(bytes, count);
}

const QRawFont& TQtTextCanvas::RawFont()
{
    if (m_raw)
        return *m_raw;
    FontKey key{m_font.Name, m_font.Size, m_font.Style.Bits(), m_font.Charset};
    auto it = m_rawFonts.find(key);
    if (it == m_rawFonts.end())
        it = m_rawFonts.emplace(key, std::make_unique<QRawFont>(QRawFont::fromFont(TQtTextMeasurer::QtFont(m_font))))
                 .first;
    m_raw = it->second.get();
    return *m_raw;
}

// Each glyph is drawn at the whole pixel the measurer's widths give it,
// and those widths are the font's advances rounded to whole pixels: the
// ink of a glyph whose advance was rounded down (an "a" of 8.3 pixels in
// 8) reaches into its neighbour's pixels. On a screen whose pixels are
// finer than the text's (a scale above 1) that shows, and a click there
// lands on the neighbour. A character owns the screen pixels whose middles
// lie within its width (those a click takes to it, and those its selection
// fills); at a scale that is not whole, the width's ends fall inside screen
// pixels, and the toolkit puts the origin of a glyph on a whole screen
// pixel. So there the glyph's origin is chosen in screen pixels: the
// whole pixel nearest its left edge, moved as little as it takes for the
// glyph's ink to lie on the pixels its character owns; a glyph wider than
// those is centred on them. The ink of a glyph reaches half a pixel of the
// text's past a width rounded down, and the whole screen pixel adds as
// much: a glyph never moves further than a pixel of the text's.
qreal TQtTextCanvas::GlyphOrigin(unsigned char byte, quint32 glyph, int left, int width, const QTransform& toDevice)
{
    if (!m_glyphInk) {
        auto [it, made] = GlyphInkCache().try_emplace(
            TGlyphInkKey{m_font.Name, m_font.Size, m_font.Style.Bits(), m_font.Charset});
        if (made)
            it->second.fill(TGlyphInk{std::numeric_limits<float>::quiet_NaN(), 0.0f});
        m_glyphInk = &it->second;
    }
    TGlyphInk& ink = (*m_glyphInk)[byte];
    if (std::isnan(ink[0])) {
        const QRectF bounds = RawFont().pathForGlyph(glyph).boundingRect();
        ink = bounds.isEmpty() ? TGlyphInk{0.0f, 0.0f}
                               : TGlyphInk{static_cast<float>(bounds.left()), static_cast<float>(bounds.right())};
    }
    const qreal scale = toDevice.m11();
    const qreal shift = toDevice.dx();
    // The screen pixels the character owns: [first, end) (a middle on an
    // edge belongs to the right, whatever the rounding of the sums).
    constexpr qreal kRounding = 1e-6;
    const int first = static_cast<int>(std::ceil(scale * left + shift - 0.5 - kRounding));
    const int end = static_cast<int>(std::ceil(scale * (left + width) + shift - 0.5 - kRounding));
    const int natural = static_cast<int>(std::lround(scale * left + shift));
    int origin = natural;
    if (ink[1] > ink[0]) {
        // The screen pixels the ink darkens, from the origin; an edge pixel
        // the ink barely reaches into is left out.
        constexpr qreal kFaint = 0.2;
        const int inkFirst = static_cast<int>(std::floor(scale * ink[0] + kFaint));
        const int inkEnd = static_cast<int>(std::ceil(scale * ink[1] - kFaint));
        if (inkEnd - inkFirst <= end - first)
            origin = std::clamp(origin, first - inkFirst, end - inkEnd);
        else
            origin = first - inkFirst - (inkEnd - inkFirst - (end - first) + 1) / 2;
        // Never further than a pixel of the text's from its left edge.
        const qreal edge = scale * left + shift;
        origin = std::clamp(origin, static_cast<int>(std::ceil(edge - scale)),
                            static_cast<int>(std::floor(edge + scale)));
    }
    // Back in the painter's pixels, a little past the whole screen pixel,
    // so that the toolkit's rounding of glyph positions keeps it there.
    constexpr qreal kPastThePixel = 1.0 / 16;
    return (origin + kPastThePixel - shift) / scale;
}

void TQtTextCanvas::FillWithBrush(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0 || m_brush.Style == TBrushStyle::bsClear)
        return;
    const QRect r(x, y, width, height);
    if (m_brush.Style == TBrushStyle::bsSolid)
        m_painter.fillRect(r, ToQColor(m_brush.Color));
    else
        m_painter.fillRect(r, QBrush(ToQColor(m_brush.Color), QtBrushStyle(m_brush.Style)));
}

void TQtTextCanvas::TextOut(int x, int y, std::string_view bytes)
{
    if (bytes.empty())
        return;
    const TTextMetrics tm = GetTextMetrics();
    const int count = static_cast<int>(bytes.size());
    std::vector<int> advance(bytes.size());
    int width = 0;
    for (int i = 0; i < count; ++i) {
        advance[i] = m_measurer->TextWidth(bytes.data() + i, 1);
        width += advance[i];
    }
    if (m_brush.Style == TBrushStyle::bsSolid)
        FillWithBrush(x, y, width, tm.tmHeight);

    // Each character at the x its stored width gives; characters the font
    // has no glyph for are drawn one by one through Qt's font fallback.
    const int codePage = CharsetCodePage(m_font.Charset);
    const QRawFont& raw = RawFont();
    const QColor colour = ToQColor(m_font.Color);
    m_painter.setPen(colour);
    // On a screen of finer pixels than the text's, painted without turning
    // or slanting, each glyph's origin is placed on the screen's pixels.
    const QPaintDevice* device = m_painter.device();
    const QTransform toDevice = m_painter.deviceTransform();
    const bool finePixels = device && device->devicePixelRatioF() > 1.0 && toDevice.type() <= QTransform::TxScale &&
                            toDevice.m11() > 1.0;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(count);
    positions.reserve(count);
    int cx = 0;
    for (int i = 0; i < count; ++i) {
        const char32_t ch = CharacterOf(static_cast<unsigned char>(bytes[i]), m_font, codePage);
        quint32 glyph = 0;
        if (raw.isValid() && ch < 0x10000 && raw.supportsCharacter(ch)) {
            const QChar qc(static_cast<char16_t>(ch));
            int n = 1;
            raw.glyphIndexesForChars(&qc, 1, &glyph, &n);
        }
        if (glyph != 0) {
            glyphs.push_back(glyph);
            const unsigned char byte = static_cast<unsigned char>(bytes[i]);
            positions.push_back(
                QPointF(finePixels ? GlyphOrigin(byte, glyph, x + cx, advance[i], toDevice) - x : cx, 0));
        } else if (ch > 32) {
            // The decorations are drawn once for the whole run, below.
            QFont plain = TQtTextMeasurer::QtFont(m_font);
            plain.setUnderline(false);
            plain.setStrikeOut(false);
            m_painter.setFont(plain);
            m_painter.drawText(QPointF(x + cx, y + tm.tmAscent), QString::fromUcs4(&ch, 1));
        }
        cx += advance[i];
    }
    if (!glyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        m_painter.drawGlyphRun(QPointF(x, y + tm.tmAscent), run);
    }
    DrawDecorations(x, y + tm.tmAscent, width, tm.tmAscent);
}

void TQtTextCanvas::DrawDecorations(int x, int baseLine, int width, int ascent)
{
    // Drawn here as plain bars in the painter's own coordinates: the toolkit
    // places the decorations of a glyph run through its device transform a
    // second time, so that they land below and beside their text.
    const bool underline = m_font.Style.Contains(fsUnderline);
    const bool strikeOut = m_font.Style.Contains(fsStrikeOut);
    if ((!underline && !strikeOut) || width <= 0)
        return;
    const QRawFont& raw = RawFont();
    const int thickness = std::max(1, raw.isValid() ? static_cast<int>(std::lround(raw.lineThickness())) : 1);
    const QColor colour = ToQColor(m_font.Color);
    if (underline) {
        const int below = raw.isValid() ? static_cast<int>(std::lround(raw.underlinePosition())) : 1;
        m_painter.fillRect(QRect(x, baseLine + std::max(1, below), width, thickness), colour);
    }
    if (strikeOut)
        m_painter.fillRect(QRect(x, baseLine - std::max(1, ascent / 3), width, thickness), colour);
}

void TQtTextCanvas::FillRect(const TRect& rect)
{
    FillWithBrush(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TQtTextCanvas::Rectangle(const TRect& rect)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const bool outlined = m_pen.Style != TPenStyle::psClear && m_pen.Width > 0;
    const int w = outlined ? m_pen.Width : 0;
    if (m_brush.Style != TBrushStyle::bsClear)
        FillWithBrush(rect.Left + w, rect.Top + w, rect.Width() - 2 * w, rect.Height() - 2 * w);
    for (int n = 0; n < w && 2 * n < rect.Width() && 2 * n < rect.Height(); ++n) {
        const int l = rect.Left + n, t = rect.Top + n;
        const int r = rect.Right - 1 - n, b = rect.Bottom - 1 - n;
        ThinLine(l, t, r, t);
        ThinLine(r, t, r, b);
        ThinLine(r, b, l, b);
        ThinLine(l, b, l, t);
        if (l == r || t == b) // a line one pixel thin: its last point too
            ThinLine(l, t, l + 1, t);
    }
}

void TQtTextCanvas::MoveTo(int x, int y)
{
    m_penX = x;
    m_penY = y;
}

void TQtTextCanvas::LineTo(int x, int y)
{
    if (m_pen.Style != TPenStyle::psClear && m_pen.Width > 0) {
        if (m_pen.Width <= 1) {
            ThinLine(m_penX, m_penY, x, y);
        } else {
            QPen pen(ToQColor(m_pen.Color), m_pen.Width, QtPenStyle(m_pen.Style), Qt::FlatCap);
            m_painter.setPen(pen);
            m_painter.drawLine(m_penX, m_penY, x, y);
        }
    }
    m_penX = x;
    m_penY = y;
}

void TQtTextCanvas::ThinLine(int x1, int y1, int x2, int y2)
{
    // Every pixel from the start up to, not including, the end.
    const std::vector<int>& pattern = PenPattern(m_pen.Style);
    // A solid level or upright line is cut to the clip first: a border
    // thousands of pixels long costs what is painted of it.
    if (pattern.empty() && (x1 == x2 || y1 == y2) && (x1 != x2 || y1 != y2) && m_painter.hasClipping()) {
        const QRect clip = m_painter.clipBoundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
        const bool level = y1 == y2;
        const int fixed = level ? y1 : x1;
        if (fixed < (level ? clip.top() : clip.left()) || fixed > (level ? clip.bottom() : clip.right()))
            return;
        const int a = level ? x1 : y1, b = level ? x2 : y2;
        // The pixels from a up to, not including, b.
        int low = a < b ? a : b + 1, high = a < b ? b - 1 : a;
        low = std::max(low, level ? clip.left() : clip.top());
        high = std::min(high, level ? clip.right() : clip.bottom());
        if (low > high)
            return;
        QList<QPoint> points;
        points.reserve(high - low + 1);
        for (int v = low; v <= high; ++v)
            points.push_back(level ? QPoint(v, fixed) : QPoint(fixed, v));
        m_painter.setPen(QPen(ToQColor(m_pen.Color), 0));
        m_painter.drawPoints(points.constData(), static_cast<int>(points.size()));
        return;
    }
    const bool gaps = m_brush.Style == TBrushStyle::bsSolid;
    QList<QPoint> on, off;
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    size_t segment = 0;
    int left = pattern.empty() ? 0 : pattern[0];
    while (x != x2 || y != y2) {
        if (pattern.empty() || segment % 2 == 0)
            on.push_back(QPoint(x, y));
        else if (gaps)
            off.push_back(QPoint(x, y));
        if (!pattern.empty() && --left == 0) {
            segment = (segment + 1) % pattern.size();
            left = pattern[segment];
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    if (!on.isEmpty()) {
        m_painter.setPen(QPen(ToQColor(m_pen.Color), 0));
        m_painter.drawPoints(on.constData(), static_cast<int>(on.size()));
    }
    if (!off.isEmpty()) {
        m_painter.setPen(QPen(ToQColor(m_brush.Color), 0));
        m_painter.drawPoints(off.constData(), static_cast<int>(off.size()));
    }
}

void TQtTextCanvas::Draw(int x, int y, const QImage& picture)
{
    m_painter.drawImage(QPoint(x, y), picture);
}

void TQtTextCanvas::StretchDraw(const TRect& rect, const QImage& picture)
{
    m_painter.drawImage(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), picture);
}

TRect TQtTextCanvas::ClipRect() const
{
    QRect r;
    if (m_painter.hasClipping())
        r = m_painter.clipBoundingRect().toAlignedRect();
    else
        r = m_painter.window();
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
