/*
 * Draws a ruler with a scale and four draggable markers for the indent and the margins, and a
 * plain panel with the same kind of tiled background. The ruler keeps its values in the current
 * unit. A setter stores the value, turns it into pixels and places the marker; a drag runs the
 * other way, from the marker's DragTo through OnMove to MarkerMoved, which turns the position back
 * into a value. Marker positions count from the window start, and the markers limit one another.
 * DragStart shows the hint and locked copies of the markers, DragEnd hides them and reports the
 * change.
 */
#include "foundation/KoRuler.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

using platform::GdiFrame;
using platform::GdiLine;

// Rounds to the nearest whole number and a half to the even neighbour: 2.5 gives 2, 3.5 gives 4,
// and -2.5, whose floor is -3, gives -2.
int RoundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double rest = value - floor;
    if (rest < 0.5)
        return static_cast<int>(floor);
    if (rest > 0.5)
        return static_cast<int>(floor) + 1;
    return static_cast<int>(std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0);
}

namespace {

// Takes the active colour group, so the controls look the same while their window is inactive.
QColor sysColor(QPalette::ColorRole role)
{
    return QApplication::palette().color(QPalette::Active, role);
}

// A value in fixed notation without decimals, a half rounded away from zero.
QString fixedNoDecimals(float value)
{
    const double r = std::round(static_cast<double>(value));
    // A value such as -0.4 rounds to minus zero, which would print as "-0"; the comparison turns
    // it into a plain 0.
    return QString::number(r == 0.0 ? 0.0 : r, 'f', 0);
}

// The guide line over the target: a dotted vertical line one pixel wide.
class TGuideLine : public QWidget {
public:
    explicit TGuideLine(QWidget* target) : QWidget(target)
    {
        // The line lies over the target, so mouse events are let through to what is beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The gaps between the dots keep showing the target, since no background is filled in.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        p.drawLine(0, 0, 0, height());
    }
};

} // namespace

// ---- KoRuler::TKoHintWindow ------------------------------------------------

namespace KoRuler {

TKoHintWindow::TKoHintWindow(QWidget* parent) : platform::THintWindow(parent) {}

void TKoHintWindow::Paint(QPainter& painter)
{
    platform::THintWindow::Paint(painter);
    // Framed after the base class has painted, so that the black border lies on top.
    GdiFrame(painter, 0, 0, width(), height(), Qt::black);
}

} // namespace KoRuler

// ---- TKoMarker -------------------------------------------------------------

TKoMarker::TKoMarker(QWidget* parent) : QWidget(parent)
{
    // Eleven pixels wide, which puts the middle, column 5, over the marker's position.
    resize(11, 8);
}

void TKoMarker::SetOutOfRange(bool on)
{
    if (m_outOfRange == on)
        return;
    // Coming back into range restores the resistance of 8, so the next drag past the limit must be
    // pushed through again. Without a change of state the count stays as it is.
    m_outOfRange = on;
    if (!on)
        m_resistance = 8;
    update();
}

void TKoMarker::SetLocked(bool on)
{
    if (m_locked != on) {
        m_locked = on;
        update();
    }
}

void TKoMarker::SetShape(int shape)
{
    if (m_shape != shape) {
        m_shape = shape;
        update();
    }
}

void TKoMarker::SetMinimum(int m)
{
    m_minimum = m;
    if (m_position >= m_minimum)
        return;
    // A marker already past a limit keeps its position and is judged again by the new one; a
    // marker in range that the limit overtakes is moved onto it. With a position of 4 in range, a
    // new minimum of 10 puts the marker at 10.
    if (m_outOfRange) {
        SetOutOfRange(false);
        // Written after SetOutOfRange(false), which would otherwise overwrite it with 8.
        m_resistance = -1;
        PlaceMarker(m_position);
    } else {
        PlaceMarker(m_minimum);
    }
}

void TKoMarker::SetMaximum(int m)
{
    m_maximum = m;
    if (m_position <= m_maximum)
        return;
    // The same rule as for the minimum, mirrored to the other side.
    if (m_outOfRange) {
        SetOutOfRange(false);
        m_resistance = -1;
        PlaceMarker(m_position);
    } else {
        PlaceMarker(m_maximum);
    }
}

// Sets the position without any resistance, for values that do not come from a drag. Past a limit
// the marker is either held there or, where it may pass, keeps the real position while being drawn
// at the limit. The ruler relies on this to hold a first-line indent left of the window start.
void TKoMarker::PlaceMarker(int p)
{
    if (p < m_minimum) {
        // In range the marker is drawn five pixels left of its position, here seven: with an
        // offset of 20 and a minimum of 0 it goes to 13 instead of 15, visibly beyond the limit.
        DrawAt(m_windowOffset + m_minimum - 7);
        if (!MayPassMinimum) {
            m_position = m_minimum;
        } else {
            m_resistance = 0;
            SetOutOfRange(true);
            m_position = p;
        }
    } else if (p > m_maximum) {
        DrawAt(m_windowOffset + m_maximum - 3);
        if (!MayPassMaximum) {
            m_position = m_maximum;
        } else {
            m_resistance = 0;
            SetOutOfRange(true);
            m_position = p;
        }
    } else {
        SetOutOfRange(false);
        m_position = p;
        DrawAt(m_windowOffset + p - 5);
    }
}

// Like PlaceMarker, but a limit that may be passed first resists. Starting from a resistance of 8,
// eight moves beyond the limit hold the marker there and count down, and the ninth lets it
// through.
void TKoMarker::DragTo(int p)
{
    if (p < m_minimum) {
        if (MayPassMinimum && m_resistance <= 0) {
            SetOutOfRange(true);
            m_position = p;
            DrawAt(m_windowOffset + m_minimum - 7);
        } else if (MayPassMinimum) {
            --m_resistance;
            // While resisting, the position is the limit itself, so the ruler's value stays there
            // too.
            m_position = m_minimum;
            DrawAt(m_windowOffset + m_minimum - 5);
        } else {
            m_position = m_minimum;
            DrawAt(m_windowOffset + m_minimum - 7);
        }
    } else if (p > m_maximum) {
        if (MayPassMaximum && m_resistance <= 0) {
            SetOutOfRange(true);
            m_position = p;
            DrawAt(m_windowOffset + m_maximum - 3);
        } else if (MayPassMaximum) {
            --m_resistance;
            m_position = m_maximum;
            DrawAt(m_windowOffset + m_maximum - 5);
        } else {
            m_position = m_maximum;
            DrawAt(m_windowOffset + m_maximum - 3);
        }
    } else {
        PlaceMarker(p);
    }
}

void TKoMarker::DrawGuide(bool show)
{
    QWidget* target = m_guideTarget;
    if (!target)
        return;
    // Both widgets may have different parents, so the marker's column 4 is carried over by way of
    // screen coordinates.
    const int x = target->mapFromGlobal(mapToGlobal(QPoint(4, 0))).x();
    // Nothing is drawn while the marker stands left of the target and no guide has been shown;
    // -100 in m_lastGuideX stands for that state.
    if (show && x < 0 && m_lastGuideX < 0)
        return;
    if (!show) {
        m_guideLine.reset();
        m_lastGuideX = -100;
        return;
    }
    if (!m_guideLine)
        m_guideLine = std::make_unique<TGuideLine>(target);
    m_guideLine->setGeometry(x, 0, 1, target->height());
    m_guideLine->show();
    // Brings the line above the target's other children, which may have been raised since the last
    // move.
    m_guideLine->raise();
    m_lastGuideX = x;
}

void TKoMarker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_locked) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Runs before GuideTarget is asked: the ruler's DragStart fetches the target there, and
    // GuideTarget then returns it.
    if (OnDragStart)
        OnDragStart(this);
    m_dragging = true;
    m_pressX = event->position().toPoint().x();
    m_guideTarget = GuideTarget ? GuideTarget() : nullptr;
    m_guideLine.reset();
    m_lastGuideX = -100;
}

void TKoMarker::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    // The event's x is relative to the marker, which moves along within its range, so the
    // difference is the step since the last move. Pressed at 5 and now at 8, a marker at 40 goes
    // to 43.
    DragTo(m_position + event->position().toPoint().x() - m_pressX);
    DrawGuide(true);
    if (OnMove)
        OnMove(this);
}

void TKoMarker::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The handler runs while the guide is still there; the line is removed and the target
    // forgotten afterwards.
    if (OnDragEnd)
        OnDragEnd(this);
    m_dragging = false;
    DrawGuide(false);
    m_guideTarget = nullptr;
}

void TKoMarker::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_locked && m_outOfRange) {
        // Back to the limit it passed.
        const int limit = m_position < m_minimum ? m_minimum : m_maximum;
        // Placed on the limit, the marker is in range again, which also restores its resistance;
        // OnMove then lets the ruler take over the value.
        PlaceMarker(limit);
        if (OnMove)
            OnMove(this);
    }
    // The second press of a double click is a press like the first: the
    // release that follows ends it and reports the value.
    mousePressEvent(event);
}

void TKoMarker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor face = sysColor(QPalette::Button);
    const QColor shadow = sysColor(QPalette::Dark);
    const QColor light = sysColor(QPalette::Light);
    if (m_shape == 2) {
        const QRect r(0, 0, 11, 6);
        if (m_locked) {
            p.fillRect(r, face);
            GdiFrame(p, 0, 0, 11, 6, shadow);
        } else {
            // Solid black shows that the marker is past its limit; the light and dark edges are
            // left out then.
            p.fillRect(r, m_outOfRange ? QColor(Qt::black) : face);
            GdiFrame(p, 0, 0, 11, 6, Qt::black);
            if (!m_outOfRange) {
                GdiLine(p, 1, 4, 1, 1, light);
                GdiLine(p, 1, 1, 9, 1, light);
                GdiLine(p, 9, 1, 9, 5, shadow);
                GdiLine(p, 9, 4, 1, 4, shadow);
            }
        }
        return;
    }
    // Shape 0 has its flat side at row 0 and its tip at row 7, pointing down; the other shape is
    // the same outline upside down, with the tip at row 0.
    const int a = m_shape == 0 ? 0 : 7, b = m_shape == 0 ? 2 : 5, c = m_shape == 0 ? 7 : 0;
    const QPoint pts[5] = {{0, a}, {10, a}, {10, b}, {5, c}, {0, b}};
    p.setPen(QPen(m_locked ? shadow : QColor(Qt::black), 1));
    p.setBrush(m_locked ? face : (m_outOfRange ? QColor(Qt::black) : face));
    p.drawPolygon(pts, 5);
    if (!m_locked && !m_outOfRange) {
        // A highlight on the upper-left edges and a shadow on the lower-right ones.
        const int inA = m_shape == 0 ? a + 1 : a - 1;
        p.setBrush(Qt::NoBrush);
        p.setPen(light);
        p.drawLine(1, inA, 9, inA);
        p.drawLine(1, m_shape == 0 ? inA : b, 1, m_shape == 0 ? b : inA);
        p.setPen(shadow);
        p.drawLine(9, m_shape == 0 ? a + 1 : b, 9, m_shape == 0 ? b : a - 1);
    }
}

// ---- TKoTiledBackground ----------------------------------------------------

void TKoTiledBackground::Paint(QPainter& p, const QWidget* control, const QRect& rect, const QColor& color)
{
    // Also guarantees tile sizes above zero, which the remainder and the loops below depend on.
    if (Background.isNull() || Background.width() <= 0 || Background.height() <= 0) {
        p.fillRect(rect, color);
        return;
    }
    const QImage* tile = &Background;
    if (BackgroundTransparent) {
        // The recoloured tile is kept until the colour changes, because going over every pixel on
        // each paint would be slow.
        if (m_transparentTile.isNull() || m_cachedFor != color) {
            m_transparentTile = Background.convertToFormat(QImage::Format_RGB32);
            // The bottom-left pixel gives the see-through colour. Pixels equal to it are compared
            // in the original image, not in the converted copy, and take the background colour.
            const QRgb key = Background.pixel(0, Background.height() - 1);
            for (int y = 0; y < m_transparentTile.height(); ++y)
                for (int x = 0; x < m_transparentTile.width(); ++x)
                    if (Background.pixel(x, y) == key)
                        m_transparentTile.setPixel(x, y, color.rgb());
            m_cachedFor = color;
        }
        tile = &m_transparentTile;
    }
    // The tiles are counted from the parent's corner rather than the control's, so that
    // neighbouring controls show one continuous pattern. With BackgroundTrick the count starts one
    // parent further out.
    QPoint origin = control->pos();
    if (BackgroundTrick && control->parentWidget())
        origin += control->parentWidget()->pos();
    const int tw = tile->width(), th = tile->height();
    // The grid line at or before the rectangle's top-left, in control coordinates.
    auto gridStart = [](int from, int shift, int size) {
        // From 5 with a shift of 30 and a tile of 16 the remainder is 3 and the grid starts at 2.
        // A negative remainder is lifted by one tile: from 0 with a shift of -5 it becomes 11 and
        // the grid starts at -11.
        int s = (from + shift) % size;
        if (s < 0)
            s += size;
        return from - s;
    };
    const int x0 = gridStart(rect.left(), origin.x(), tw);
    const int y0 = gridStart(rect.top(), origin.y(), th);
    p.save();
    // The tiles start at or before the rectangle and may end after it, so the overhang is clipped.
    p.setClipRect(rect);
    for (int y = y0; y <= rect.bottom(); y += th)
        for (int x = x0; x <= rect.right(); x += tw)
            p.drawImage(x, y, *tile);
    p.restore();
}

// ---- TKoRuler --------------------------------------------------------------

TKoRuler::TKoRuler(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent); // the paint covers everything
    setFocusPolicy(Qt::NoFocus);
    m_color = sysColor(QPalette::Button);
    m_windowColor = sysColor(QPalette::Base);
    QFont f(QStringLiteral("Small Fonts"));
    f.setPointSize(6);
    setFont(f);
    resize(200, 20);

    m_hint = new KoRuler::TKoHintWindow(this);
    m_hint->hide();

    // The locked copies are made before the live markers; siblings made later lie on top, so a
    // live marker covers its copy.
    const int shapes[4] = {0, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        auto* locked = new TKoMarker(this);
        locked->SetShape(shapes[i]);
        locked->SetLocked(true);
        locked->hide();
        m_locked[i] = locked;
    }
    for (int i = 0; i < 4; ++i) {
        auto* m = new TKoMarker(this);
        m->SetShape(shapes[i]);
        if (i == mkLeftIndent)
            m->resize(11, 6);
        m->OnDragStart = [this](TKoMarker* marker) { DragStart(marker); };
        m->OnDragEnd = [this](TKoMarker* marker) { DragEnd(marker); };
        m->OnMove = [this](TKoMarker* marker) { MarkerMoved(marker); };
        m->GuideTarget = [this]() -> QWidget* { return m_target; };
        m_markers[i] = m;
    }
    m_locked[mkLeftIndent]->resize(11, 6);
    // The first-line indent may stand left of the window start (a hanging
    // first line into the margin).
    m_markers[mkIndent]->MayPassMinimum = true;
    // The maximum comes before the placing below, as PlaceMarker would judge the window's size
    // against the older limit.
    for (TKoMarker* m : m_markers)
        m->SetMaximum(m_windowSize);
    m_markers[mkRight]->PlaceMarker(m_windowSize);
    PlaceMarkerTops();
    // Goes on to SetIndent, so this places both left margin markers and the indent marker.
    SetMargLeft(0);
    SetMargRight(0);
}

TKoRuler::~TKoRuler() = default;

int TKoRuler::ToPixels(float value) const
{
    // Marker positions are whole pixels; 10.5 pixels become 10 and 11.5 become 12.
    return RoundHalfEven(ConvertUnits(m_unit, umPixel, value));
}

// Does not round, so a value taken from a drag is the exact equivalent of a whole number of
// pixels.
float TKoRuler::FromPixels(int pixels) const
{
    return ConvertUnits(umPixel, m_unit, static_cast<float>(pixels));
}

void TKoRuler::PlaceMarkerTops()
{
    const int h = height();
    m_markers[mkIndent]->move(m_markers[mkIndent]->x(), m_mark2Size - 3);
    // With a height of 20 and a mark size of 2, this marker's top is at 20 - 2 - 11 = 7.
    m_markers[mkLeft]->move(m_markers[mkLeft]->x(), h - m_mark2Size - 11);
    m_markers[mkRight]->move(m_markers[mkRight]->x(), h - m_mark2Size - 11);
    m_markers[mkLeftIndent]->move(m_markers[mkLeftIndent]->x(), h - m_mark2Size - 4);
    // The copies take over the heights but keep their own x, which DragStart sets.
    for (int i = 0; i < 4; ++i)
        m_locked[i]->move(m_locked[i]->x(), m_markers[i]->y());
}

void TKoRuler::UpdateTexts()
{
    m_indentText = fixedNoDecimals(m_indent);
    m_leftText = fixedNoDecimals(m_margLeft);
    m_rightText = fixedNoDecimals(m_margRight);
    // An indent of 5 with margins of 10 and 0 reads "5  [10:0]", in the current unit.
    m_hintText = m_indentText + QStringLiteral("  [") + m_leftText + QLatin1Char(':') + m_rightText
                 + QLatin1Char(']');
    ShowHintAgain();
}

void TKoRuler::ShowHintAgain()
{
    if (!m_hint->isVisible())
        return;
    // The new text may need another width, so the window is measured again; it stays at the place
    // where the drag opened it.
    const QRect r = m_hint->CalcHintRect(100, m_hintText);
    m_hint->ActivateHint(QRect(m_hintPos, r.size()), m_hintText);
}

void TKoRuler::SetIndent(float value)
{
    m_indent = value;
    // The indent counts from the left margin: a margin of 20 and an indent of -5 put the marker at
    // 15. The sum is converted as one value, so rounding happens once.
    m_markers[mkIndent]->PlaceMarker(ToPixels(m_indent + m_margLeft));
    UpdateTexts();
}

void TKoRuler::SetMargLeft(float value)
{
    m_margLeft = value;
    const int px = ToPixels(value);
    m_markers[mkLeftIndent]->PlaceMarker(px);
    m_markers[mkLeft]->PlaceMarker(px);
    UpdateTexts();
    // The indent keeps its value, so its marker has to follow the margin.
    SetIndent(m_indent);
}

void TKoRuler::SetMargRight(float value)
{
    m_margRight = value;
    // Measured from the window's right end: in a window of 500 pixels a margin of 40 pixels stands
    // at 460.
    m_markers[mkRight]->PlaceMarker(m_windowSize - ToPixels(value));
    UpdateTexts();
}

void TKoRuler::SetUnitOfMeasure(TUnitOfMeasure unit)
{
    if (unit == m_unit)
        return;
    // All three values are converted before m_unit changes, because the setters below read their
    // argument in the new unit.
    const float indent = ConvertUnits(m_unit, unit, m_indent);
    const float left = ConvertUnits(m_unit, unit, m_margLeft);
    const float right = ConvertUnits(m_unit, unit, m_margRight);
    m_unit = unit;
    // Replaces any divisions set before, so a caller who wants others sets them after the unit.
    m_divisions = (unit == umCentimetres || unit == umMillimeters || unit == umPixel) ? 10 : 12;
    // Stored ahead of SetMargLeft, which places the indent marker from m_indent and would
    // otherwise use the number of the old unit.
    m_indent = indent;
    SetMargLeft(left);
    SetIndent(indent);
    SetMargRight(right);
    Repaint();
}

void TKoRuler::SetWindowStartOfs(int x)
{
    if (x == m_windowStartOfs)
        return;
    m_windowStartOfs = x;
    for (TKoMarker* m : m_markers)
        m->SetWindowOffset(x);
    for (TKoMarker* m : m_locked)
        m->SetWindowOffset(x);
    // The values are unchanged; setting them again redraws the markers at the new offset.
    SetIndent(m_indent);
    SetMargLeft(m_margLeft);
    SetMargRight(m_margRight);
    Repaint();
}

void TKoRuler::SetWindowSize(int width)
{
    if (width < 0 || width == m_windowSize)
        return;
    m_windowSize = width;
    // The order matters: the right marker needs its new maximum before it is placed, and its
    // position is then the maximum of the other three. In a window of 300 pixels with a right
    // margin of 50 they may go up to 250.
    m_markers[mkRight]->SetMaximum(width);
    SetMargRight(m_margRight);
    const int rightPos = m_markers[mkRight]->Position();
    m_markers[mkIndent]->SetMaximum(rightPos);
    m_markers[mkLeft]->SetMaximum(rightPos);
    m_markers[mkLeftIndent]->SetMaximum(rightPos);
    // The stored values were not cut when a narrow window held the markers back, so a wider one
    // brings the markers out to them again.
    SetMargLeft(m_margLeft);
    SetIndent(m_indent);
    Repaint();
}

void TKoRuler::SetAlignRuler(TAlign align)
{
    // A ruler may lie along the edges that match its direction or stand free; any other alignment
    // is ignored.
    const bool ok = m_rulerKind == rbHorizontal ? (align == alNone || align == alTop || align == alBottom)
                                                 : (align == alNone || align == alLeft || align == alRight);
    if (!ok)
        return;
    m_align = align;
    platform::SetAlign(this, align);
}

void TKoRuler::SetDivisions(int d)
{
    if (d != m_divisions) {
        m_divisions = d;
        Repaint();
    }
}

void TKoRuler::SetMarkSize(int s)
{
    if (s != m_markSize) {
        m_markSize = s;
        Repaint();
    }
}

void TKoRuler::SetMark2Size(int s)
{
    if (s != m_mark2Size) {
        m_mark2Size = s;
        // The markers' tops are worked out from this size.
        PlaceMarkerTops();
        Repaint();
    }
}

void TKoRuler::SetMarkKind(TMarkKind k)
{
    if (k != m_markKind) {
        m_markKind = k;
        Repaint();
    }
}

void TKoRuler::SetRulerKind(TRulerKind k)
{
    if (k == m_rulerKind)
        return;
    m_rulerKind = k;
    // The old alignment belongs to the other direction. It is dropped before width and height
    // change places, as in 200 by 20 becoming 20 by 200.
    m_align = alNone;
    platform::SetAlign(this, alNone);
    resize(height(), width());
    Repaint();
}

void TKoRuler::SetBackground(const QImage& image)
{
    m_background.SetBackground(image);
    Repaint();
}

void TKoRuler::SetBackgroundTransparent(bool on)
{
    if (m_background.SetTransparent(on))
        Repaint();
}

void TKoRuler::SetBackgroundTrick(bool on)
{
    if (m_background.SetTrick(on))
        Repaint();
}

void TKoRuler::SetShowControls(bool on)
{
    if (on == m_showControls)
        return;
    m_showControls = on;
    // The scale goes with the markers: paintEvent stops after the background while the controls
    // are off.
    for (TKoMarker* m : m_markers)
        m->setVisible(on);
    Repaint();
}

void TKoRuler::SetWindowColor(const QColor& c)
{
    if (c != m_windowColor) {
        m_windowColor = c;
        Repaint();
    }
}

void TKoRuler::SetWindowTransparent(bool on)
{
    if (on != m_windowTransparent) {
        m_windowTransparent = on;
        Repaint();
    }
}

void TKoRuler::SetBevel(TPanelBevel b)
{
    if (b != m_bevel) {
        m_bevel = b;
        Repaint();
    }
}

void TKoRuler::SetColor(const QColor& c)
{
    if (c != m_color) {
        m_color = c;
        // The cached tile has the old colour in its see-through pixels.
        m_background.DropCache();
        Repaint();
    }
}

void TKoRuler::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        m_background.DropCache(); // the system colours changed
    QWidget::changeEvent(event);
}

// ---- Dragging --------------------------------------------------------------

void TKoRuler::DragStart(TKoMarker*)
{
    // Stays null without a handler, and the markers then draw no guide line.
    QWidget* target = nullptr;
    if (OnGetTarget)
        OnGetTarget(this, target);
    m_target = target;
    if (!m_hint->isVisible()) {
        m_hintPos = mapToGlobal(QPoint(m_windowStartOfs, height() + 10));
        const QRect r = m_hint->CalcHintRect(100, m_hintText);
        m_hint->ActivateHint(QRect(m_hintPos, r.size()), m_hintText);
    }
    if (OnMoveStart)
        OnMoveStart(this);
    // The locked copies stay at the starting places during the drag, showing where the markers
    // were. Offset and both coordinates are taken over now, as the live markers may have moved
    // since.
    for (int i = 0; i < 4; ++i) {
        m_locked[i]->SetWindowOffset(m_windowStartOfs);
        m_locked[i]->move(m_markers[i]->x(), m_markers[i]->y());
        m_locked[i]->show();
        m_markers[i]->raise();
    }
}

// Keeps the right marker from being dragged left of the left margin or the first line, whichever
// reaches further.
void TKoRuler::RaiseRightMinimum()
{
    m_markers[mkRight]->SetMinimum(
        std::max(m_markers[mkLeft]->Position(), m_markers[mkIndent]->Position()));
}

void TKoRuler::MarkerMoved(TKoMarker* m)
{
    if (m == m_markers[mkIndent]) {
        RaiseRightMinimum();
        // The indent is the distance between the two markers: positions 35 and 20 give 15 pixels,
        // converted to the unit.
        m_indent = FromPixels(m_markers[mkIndent]->Position() - m_markers[mkLeft]->Position());
        UpdateTexts();
    } else if (m == m_markers[mkLeft]) {
        RaiseRightMinimum();
        m_markers[mkLeftIndent]->PlaceMarker(m_markers[mkLeft]->Position());
        const float newLeft = FromPixels(m_markers[mkLeft]->Position());
        // With the margin going from 20 to 30 an indent of 5 becomes -5, and the sum stays 25.
        m_indent -= newLeft - m_margLeft; // the indent marker stays where it is
        m_margLeft = newLeft;
        UpdateTexts();
    } else if (m == m_markers[mkLeftIndent]) {
        RaiseRightMinimum();
        m_markers[mkLeft]->PlaceMarker(m_markers[mkLeftIndent]->Position());
        m_margLeft = FromPixels(m_markers[mkLeftIndent]->Position());
        // Unlike a drag of the left marker alone, this keeps the indent's value and moves the
        // indent marker along with the margin.
        SetIndent(m_indent);
    } else if (m == m_markers[mkRight]) {
        const int pos = m_markers[mkRight]->Position();
        // The right marker is the upper limit of the other three, so the limit moves with it
        // during the drag.
        m_markers[mkLeft]->SetMaximum(pos);
        m_markers[mkLeftIndent]->SetMaximum(pos);
        m_markers[mkIndent]->SetMaximum(pos);
        m_margRight = FromPixels(m_windowSize - pos);
        UpdateTexts();
    }
}

void TKoRuler::DragEnd(TKoMarker* m)
{
    for (TKoMarker* locked : m_locked)
        locked->hide();
    // The values were already taken over by MarkerMoved; here the dragged marker just selects the
    // handler. The left marker has its own, since it changes both the indent and the margin.
    TNotifyEvent* event = nullptr;
    if (m == m_markers[mkIndent])
        event = &OnIndentChangedAfterMove;
    else if (m == m_markers[mkLeft])
        event = &OnIAndLChangedAfterMove;
    else if (m == m_markers[mkLeftIndent])
        event = &OnLeftChangedAfterMove;
    else if (m == m_markers[mkRight])
        event = &OnRightChangedAfterMove;
    if (event && *event)
        (*event)(this);
    m_hint->ReleaseHint();
    if (OnMoveStop)
        OnMoveStop(this);
}

// ---- Painting --------------------------------------------------------------

double TKoRuler::PixelsPerTick(TUnitOfMeasure unit, int divisions)
{
    const int ppi = ScreenPixelsPerInch();
    // At least two divisions, which also keeps the divisor from being zero.
    divisions = std::max(2, divisions);
    switch (unit) {
    case umCentimetres:
    case umMillimeters:
        // At 96 pixels per inch and 10 divisions a tick is 96 / 25.4, about 3.78 pixels.
        // Millimetres share the spacing, as their large ticks are whole centimetres too.
        return ppi / (divisions * 2.54);
    case umInches:
    case umPoints:
    case umPica:
        // A division of whole numbers: 96 / 12 gives 8. More divisions than pixels give 0, at
        // which PaintScale stops.
        return ppi / divisions;
    case umPixel:
        return 100 / divisions;
    }
    return 1;
}

// What one large tick is worth in the unit: an inch is 72 points or 12 picas, a centimetre 10
// millimetres.
int TKoRuler::LabelFactor(TUnitOfMeasure unit)
{
    switch (unit) {
    case umCentimetres: return 1;
    case umMillimeters: return 10;
    case umInches: return 1;
    case umPoints: return 72;
    case umPica: return 12;
    case umPixel: return 100;
    }
    return 1;
}

void TKoRuler::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    m_background.Paint(p, this, event->rect(), m_color);
    if (!m_showControls)
        return;
    p.setFont(font());
    PaintScale(p);
}

void TKoRuler::PaintScale(QPainter& p)
{
    const int divisions = std::max(2, m_divisions);
    // Ten divisions get a medium tick at every fifth and twelve at every sixth; below ten, medium
    // and large ticks coincide.
    const int medium = divisions < 10 ? divisions : divisions / 2;
    const double s = PixelsPerTick(m_unit, divisions);
    const int q = LabelFactor(m_unit);
    const int w = width(), h = height(), ms = m_markSize;
    const int start = m_windowStartOfs, size = m_windowSize;
    const QColor shadow = sysColor(QPalette::Dark);
    const QColor light = sysColor(QPalette::Light);
    const QFontMetrics fm(font());

    if (m_rulerKind == rbHorizontal) {
        if (!m_windowTransparent)
            p.fillRect(QRect(start, ms, size, h - 2 * ms), m_windowColor);
        double fx = start;
        // The exact position is summed and rounded for each tick, so rounding errors do not pile
        // up: steps of 3.78 land on 4, 8, 11 and 15.
        for (int i = 0;; ++i, fx += s) {
            const int x = RoundHalfEven(fx);
            // A step of zero would never reach the end of the window, so it ends the loop.
            if (!(x < start + size - 1) || s <= 0)
                break;
            if (i == 0)
                continue;
            const bool major = i % divisions == 0;
            const bool med = i % medium == 0;
            const QColor c = (major || med) ? QColor(Qt::black) : shadow;
            if (m_markKind == posA)
                GdiLine(p, x, h - ms - 2, x, major ? ms : (med ? h / 2 - 2 : h / 2), c);
            else
                GdiLine(p, x, ms + 1, x, major ? h - ms - 1 : (med ? h / 2 + 2 : h / 2), c);
            // A number is drawn if the next large tick still lies inside the window. With 12 ticks
            // of 8 pixels and a size of 200, tick 12 gets one as 192 is below 200, and tick 24
            // does not.
            if (major && size > (i + divisions) * s) {
                const int y = m_markKind == posA ? ms : h - std::abs(fm.height()) - ms - 2;
                p.setPen(Qt::black);
                // drawText takes the baseline, hence the ascent. The number is the count of large
                // ticks times the unit's factor: tick 20 of 10 divisions in millimetres reads 20.
                p.drawText(QPoint(x + 2, y + fm.ascent()), QString::number(i * q / divisions));
            }
        }
        if (m_bevel == bvLowered || m_bevel == bvRaised) {
            // A lowered edge is dark at the left and top and light at the right and bottom; a
            // raised one is the reverse.
            const QColor first = m_bevel == bvLowered ? shadow : light;
            const QColor second = m_bevel == bvLowered ? light : shadow;
            const int top = ms, bottom = h - ms - 1, right = start + size - 1;
            GdiLine(p, start, bottom, start, top, first);
            GdiLine(p, start, top, right, top, first);
            GdiLine(p, right, top, right, bottom, second);
            GdiLine(p, right, bottom, start - 1, bottom, second);
        }
        return;
    }

    // Vertical: the same scale down the side.
    p.fillRect(QRect(ms, start, w - 2 * ms, size), m_windowColor);
    GdiFrame(p, ms, start, w - ms, start + size, Qt::black);
    double fy = start;
    for (int i = 0;; ++i, fy += s) {
        const int y = RoundHalfEven(fy);
        if (!(y < start + size) || s <= 0)
            break;
        if (i == 0)
            continue;
        const bool major = i % divisions == 0;
        const bool med = i % medium == 0;
        const QColor c = (major || med) ? QColor(Qt::black) : QColor(192, 192, 192);
        if (m_markKind == posA)
            GdiLine(p, w - ms - 2, y, major ? ms : (med ? w / 2 - 2 : w / 2), y, c);
        else
            GdiLine(p, ms + 1, y, major ? w - ms - 1 : (med ? w / 2 + 2 : w / 2), y, c);
        if (major) {
            const QString label = QString::number(i * q / divisions);
            const int x = (w - fm.horizontalAdvance(label)) / 2;
            p.setPen(Qt::black);
            // The label is centred across the ruler and its line of text ends at the tick, so it
            // stands just above it.
            p.drawText(QPoint(x, y - fm.height() + fm.ascent()), label);
        }
    }
    // Drawn a second time because ticks and labels may have painted over the frame.
    GdiFrame(p, ms, start, w - ms, start + size, Qt::black);
}

// ---- TKoPanel --------------------------------------------------------------

TKoPanel::TKoPanel(QWidget* parent) : QWidget(parent)
{
    // The background fills the whole area to be painted, with tiles or with the plain colour, so
    // Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_color = sysColor(QPalette::Button);
    resize(100, 40);
}

void TKoPanel::SetBackground(const QImage& image)
{
    m_background.SetBackground(image);
    update();
}

void TKoPanel::SetBackgroundTransparent(bool on)
{
    if (m_background.SetTransparent(on))
        update();
}

void TKoPanel::SetBackgroundTrick(bool on)
{
    if (m_background.SetTrick(on))
        update();
}

void TKoPanel::SetColor(const QColor& c)
{
    if (c != m_color) {
        m_color = c;
        // The see-through pixels of the cached tile were filled with the old colour.
        m_background.DropCache();
        update();
    }
}

void TKoPanel::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    m_background.Paint(p, this, event->rect(), m_color);
}

void TKoPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    update(); // the tiles follow the panel's position
}

void TKoPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        m_background.DropCache();
    QWidget::changeEvent(event);
}
