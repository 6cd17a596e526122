/*
 * Turns mouse drags on a bar into a new width or height for a neighbouring target widget, and
 * paints the bar. The bar's mouse events run the base class first and then go to its drag object,
 * which moves from press through moves to release and holds the target, axis and offset. While the
 * mouse moves, only a rubber-band line follows it; the target is resized once, at the end. Size
 * and line both come from the offset, so it must stay valid until the resize is done. A target has
 * to be set before a press can start anything.
 */
#include "foundation/WKoSplit.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <algorithm>

// ---- TKoSplitDrag ----------------------------------------------------------

TKoSplitDrag::TKoSplitDrag(QWidget* bar) : m_bar(bar) {}

TKoSplitDrag::~TKoSplitDrag()
{
    // The handler captures this object but is tied to the bar, which can outlive it: as a member
    // of the bar, the drag is destroyed before the bar's QObject part would drop the connection.
    QObject::disconnect(m_targetGone);
}

bool TKoSplitDrag::SetTargetControl(QWidget* target)
{
    // Drops the old target's handler, so its later destruction can't clear the new target. It also
    // keeps repeated calls with the same target, as BeginSplit makes, from piling up connections.
    QObject::disconnect(m_targetGone);
    const TAlign align = platform::GetAlign(target);
    if (!target || target == m_bar || align == alNone || align == alClient) {
        m_target = nullptr;
        platform::SetAlign(m_bar, alNone);
        m_bar->unsetCursor();
        return false;
    }
    m_target = target;
    platform::SetAlign(m_bar, align);
    // A target at the left or right is resized in width, so the bar stands upright and only x
    // counts; otherwise only y does.
    m_vertical = align == alLeft || align == alRight;
    m_targetGone = QObject::connect(target, &QObject::destroyed, m_bar, [this] {
        // The target went away: any drag ends here, without resizing.
        if (m_dragging) {
            // With the flag cleared, the mouse release that follows no longer reaches EndSplit, so
            // neither ending callback fires.
            m_dragging = false;
            HideLine();
            m_offset = QPoint();
        }
        m_target = nullptr;
        platform::SetAlign(m_bar, alNone);
        m_bar->unsetCursor();
    });
    UpdateCursor();
    return true;
}

void TKoSplitDrag::SetSizeable(bool on)
{
    m_sizeable = on;
    UpdateCursor();
}

void TKoSplitDrag::UpdateCursor()
{
    if (!m_sizeable || !m_target)
        m_bar->unsetCursor();
    else
        m_bar->setCursor(m_vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
}

QRect TKoSplitDrag::LineRect() const
{
    // isHidden tells only whether the line itself was hidden, so its place is still reported while
    // the parent is not on screen.
    return m_line && !m_line->isHidden() ? m_line->geometry() : QRect();
}

void TKoSplitDrag::ShowLine()
{
    QWidget* parent = m_bar->parentWidget();
    if (!parent)
        return;
    const QRect bar = m_bar->geometry();
    // The offset is in bar coordinates, so zero maps to the bar's top left corner. A bar 3 wide at
    // x 100 with offset 20 gives p.x 120 and a line over 119 to 121. An upright line also starts
    // 10 pixels above the bar and ends level with its bottom.
    const QPoint p = m_bar->mapToParent(m_offset);
    QRect line;
    if (m_vertical) {
        const int w = bar.width();
        line = QRect(p.x() - w / 2, p.y() - 10, w, bar.top() + bar.height() - (p.y() - 10));
    } else {
        const int h = bar.height();
        line = QRect(p.x(), p.y() - h / 2, bar.left() + bar.width() - p.x(), h);
    }
    if (!m_line)
        m_line = std::make_unique<QRubberBand>(QRubberBand::Rectangle, parent); // a child, over the parent
    m_line->setGeometry(line);
    m_line->show();
    m_line->raise();
}

void TKoSplitDrag::HideLine()
{
    if (m_line)
        m_line->hide();
}

// The sign depends on the side: with offset 30, a left target 200 wide becomes 230, a right one
// 170. The upper limit is the space left free in the parent: width 400 and MaxTargetLimit 50 allow
// 350.
int TKoSplitDrag::GetNewSize(bool& clamped) const
{
    clamped = false;
    if (!m_target)
        return 0;
    const TAlign align = platform::GetAlign(m_target);
    int size;
    int room;
    if (m_vertical) {
        size = align == alLeft ? m_target->width() + m_offset.x() : m_target->width() - m_offset.x();
        room = m_target->parentWidget() ? m_target->parentWidget()->width() : 0;
    } else {
        size = align == alTop ? m_target->height() + m_offset.y() : m_target->height() - m_offset.y();
        room = m_target->parentWidget() ? m_target->parentWidget()->height() : 0;
    }
    // Widened to 64 bits because mixing int with the unsigned limits would turn a negative value
    // into a huge positive one.
    const long long maxSize = static_cast<long long>(room) - MaxTargetLimit;
    if (size < static_cast<long long>(Mintargetlimit)) {
        clamped = true;
        return static_cast<int>(Mintargetlimit);
    }
    if (size > maxSize) {
        clamped = true;
        return static_cast<int>(maxSize);
    }
    return size;
}

void TKoSplitDrag::BeginSplit()
{
    // Sets the same target again to pick up an alignment changed since the last call; a target no
    // longer docked to a side is cleared here, and the drag doesn't start.
    SetTargetControl(m_target);
    if (!m_bar->parentWidget() || !m_target)
        return;
    const TAlign barAlign = platform::GetAlign(m_bar);
    const bool matches = m_vertical ? (barAlign == alLeft || barAlign == alRight)
                                    : (barAlign == alTop || barAlign == alBottom);
    if (!matches)
        return;
    // Called before the drag state is set, so the handler still sees Dragging() false and no line.
    if (OnBeginSplit)
        OnBeginSplit(m_bar);
    m_dragging = true;
    m_offset = QPoint();
    ShowLine();
}

// The bar stays put during a drag, so x and y in its own coordinates serve directly as the offset.
// The other axis keeps its zero from BeginSplit.
void TKoSplitDrag::MoveSplit(int x, int y)
{
    if (OnMoveSplit)
        OnMoveSplit(m_bar);
    HideLine();
    if (m_vertical)
        m_offset.setX(x);
    else
        m_offset.setY(y);
    bool clamped = false;
    const int size = GetNewSize(clamped);
    if (clamped && m_target) {
        // The line stops where the target would reach its limit, however
        // far the mouse jumped past it.
        const TAlign align = platform::GetAlign(m_target);
        // Works the offset back from the limited size. A left target 200 wide with minimum 50 and
        // x at -180 would get 20; it is held at 50, so the offset becomes -150.
        if (m_vertical)
            m_offset.setX(align == alLeft ? size - m_target->width() : m_target->width() - size);
        else
            m_offset.setY(align == alTop ? size - m_target->height() : m_target->height() - size);
    }
    ShowLine();
}

void TKoSplitDrag::ResizeTarget(int size)
{
    QWidget* target = m_target;
    if (!target)
        return;
    const TAlign align = platform::GetAlign(target);
    QWidget* parent = target->parentWidget();
    // A layout would overwrite a geometry set by hand, so the size is fixed instead and the layout
    // places the bar.
    if (parent && parent->layout() && parent->layout()->indexOf(target) >= 0) {
        // In a layout the target keeps the size the layout is told to give it.
        if (m_vertical)
            target->setFixedWidth(size);
        else
            target->setFixedHeight(size);
        return;
    }
    // Otherwise the target keeps the edge away from the bar, and the bar
    // stays against the other one.
    QRect g = target->geometry();
    switch (align) {
    case alLeft:
        g.setWidth(size);
        break;
    case alRight:
        // setLeft moves only the left edge and so changes the width: left 300, width 100 and size
        // 120 give left 280, with the right edge unmoved.
        g.setLeft(g.left() + g.width() - size);
        break;
    case alTop:
        g.setHeight(size);
        break;
    case alBottom:
        g.setTop(g.top() + g.height() - size);
        break;
    default:
        return;
    }
    target->setGeometry(g);
    switch (align) {
    case alLeft:
        // Uses left plus width because QRect::right() is one pixel less.
        m_bar->move(g.left() + g.width(), m_bar->y());
        break;
    case alRight:
        m_bar->move(g.left() - m_bar->width(), m_bar->y());
        break;
    case alTop:
        m_bar->move(m_bar->x(), g.top() + g.height());
        break;
    case alBottom:
        m_bar->move(m_bar->x(), g.top() - m_bar->height());
        break;
    default:
        break;
    }
}

void TKoSplitDrag::EndSplit()
{
    // Cleared first, so both ending callbacks see the drag as over. OnEndingSplit runs before the
    // size is computed and can still adjust the limits; OnEndSplit finds the target resized.
    m_dragging = false;
    if (OnEndingSplit)
        OnEndingSplit(m_bar);
    HideLine();
    bool clamped = false;
    const int size = GetNewSize(clamped);
    ResizeTarget(size);
    m_offset = QPoint();
    if (OnEndSplit)
        OnEndSplit(m_bar);
}

void TKoSplitDrag::MousePress(QMouseEvent* event)
{
    // buttons() includes the button just pressed, so equality means that no other one is held.
    const bool plainLeft = event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton
                           && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (plainLeft && m_sizeable)
        BeginSplit();
}

void TKoSplitDrag::MouseMove(QMouseEvent* event)
{
    if (m_dragging && m_bar->parentWidget()) {
        const QPoint p = event->position().toPoint();
        MoveSplit(p.x(), p.y());
    }
}

void TKoSplitDrag::MouseRelease(QMouseEvent*)
{
    // The button isn't checked: whichever is released first ends the drag.
    if (m_dragging)
        EndSplit();
}

// ---- TWKoSplit -------------------------------------------------------------

TWKoSplit::TWKoSplit(QWidget* parent) : TXPPanel(parent), m_drag(this)
{
    setFocusPolicy(Qt::NoFocus);
    resize(3, 100);
}

bool TWKoSplit::ShowsHover() const
{
    return !m_drag.Dragging() && XPLook && XPColorsSampled && m_hover && isEnabled();
}

void TWKoSplit::paintEvent(QPaintEvent* event)
{
    TXPPanel::paintEvent(event);
    if (!ShowsHover())
        return;
    QPainter p(this);
    const int w = width(), h = height();
    // The longer side decides the direction, not the alignment. The 3-pixel strip is centred: a
    // height of 3 starts at row 0, a height of 7 at row 2.
    if (w > h)
        p.fillRect(QRect(0, h / 2 - 1, w, 3), XPHighlightColor);
    else
        p.fillRect(QRect(w / 2 - 1, 0, 3, h), XPHighlightColor);
}

void TWKoSplit::mousePressEvent(QMouseEvent* event)
{
    TXPPanel::mousePressEvent(event);
    m_drag.MousePress(event);
}

void TWKoSplit::mouseMoveEvent(QMouseEvent* event)
{
    TXPPanel::mouseMoveEvent(event);
    m_drag.MouseMove(event);
}

void TWKoSplit::mouseReleaseEvent(QMouseEvent* event)
{
    TXPPanel::mouseReleaseEvent(event);
    m_drag.MouseRelease(event);
}

void TWKoSplit::enterEvent(QEnterEvent* event)
{
    TXPPanel::enterEvent(event);
    if (isEnabled()) {
        m_hover = true;
        update(); // painted with whatever else is due, not at once
    }
}

void TWKoSplit::leaveEvent(QEvent* event)
{
    TXPPanel::leaveEvent(event);
    // Cleared even when disabled, unlike on entry, so a bar disabled under the mouse doesn't keep
    // its hover state.
    m_hover = false;
    update();
}

// ---- TTigerSplit -----------------------------------------------------------

TTigerSplit::TTigerSplit(QWidget* parent) : TWKoSplit(parent)
{
    SetDefaultToXColor(false);
}

void TTigerSplit::SetTiger(bool on)
{
    if (m_tiger != on) {
        m_tiger = on;
        update();
    }
}

void TTigerSplit::SetTigerBevel(TPanelBevel bevel)
{
    if (m_tigerBevel != bevel) {
        m_tigerBevel = bevel;
        update();
    }
}

void TTigerSplit::SetLineStep(int step)
{
    // paintEvent divides by the step, so it must stay above zero.
    if (step > 0 && step != m_lineStep) {
        m_lineStep = step;
        update();
    }
}

void TTigerSplit::SetTrucco(int offset)
{
    if (m_trucco != offset) {
        m_trucco = offset;
        update();
    }
}

void TTigerSplit::paintEvent(QPaintEvent*)
{
    EnsureXPColors();
    QPainter p(this);
    const int w = width(), h = height(), t = m_trucco;
    const TAlign align = platform::GetAlign(this);
    const bool across = align == alTop || align == alBottom;
    // The first t pixels along the bar are left unfilled, and the stripes shift by the same
    // amount.
    p.fillRect(across ? QRect(t, 0, w - t, h) : QRect(0, t, w, h - t), XPPanelColor);
    if (!m_tiger)
        return;
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    const bool raised = m_tigerBevel == bvRaised;
    // Stripes run from 1 to n - 1, leaving the start free: length 100 and step 10 give light lines
    // at 10 to 90 plus t, each with a shadow one pixel further on.
    const int n = (across ? w : h) / m_lineStep;
    using platform::GdiLine;
    if (across) {
        if (raised) {
            GdiLine(p, w - 1, 0, t, 0, light);
            GdiLine(p, t, 0, t, h, light);
        }
        for (int k = 1; k < n; ++k)
            GdiLine(p, k * m_lineStep + t, 2, k * m_lineStep + t, h - 2, light);
        if (raised) {
            GdiLine(p, w - 1, 0, w - 1, h - 1, shadow);
            GdiLine(p, w - 1, h - 1, t - 1, h - 1, shadow);
        }
        for (int k = 1; k < n; ++k)
            GdiLine(p, k * m_lineStep + t + 1, 2, k * m_lineStep + t + 1, h - 2, shadow);
        // Drawn last so that the highlight lies over the stripes.
        if (ShowsHover())
            platform::GdiFrame(p, t, 1, w - 1, 3, XPHighlightColor);
    } else {
        if (raised) {
            GdiLine(p, w - 1, 0, 0, 0, light);
            GdiLine(p, 0, 0, 0, h, light);
        }
        for (int k = 1; k < n; ++k)
            GdiLine(p, 2, k * m_lineStep + t, w - 2, k * m_lineStep + t, light);
        if (raised) {
            GdiLine(p, w - 1, 0, w - 1, h - 1, shadow);
            GdiLine(p, w - 1, h - 1, -1, h - 1, shadow);
        }
        for (int k = 1; k < n; ++k)
            GdiLine(p, 2, k * m_lineStep + t + 1, w - 2, k * m_lineStep + t + 1, shadow);
        if (ShowsHover())
            platform::GdiFrame(p, 1, t, 3, h - 1, XPHighlightColor);
    }
}
