/*
 * Keeps child controls laid over a page painting correctly when their background belongs to a
 * parent. A change under a non-opaque control goes through ResolveTransparent, which climbs to the
 * ancestor that must paint; InvalidateTransparent and RedrawTransparent then paint there, later or
 * at once. Hiding sends the control's former rectangle along the same path, and direct moves in
 * SetBounds depend on that. For keys, event() consults the GetDlgCode mask before Qt's own Tab
 * handling runs.
 */
#include "foundation/uKoTransCustom.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// ---- TKoTransCustomControl ----

TKoTransCustomControl::TKoTransCustomControl(QWidget* parent) : QWidget(parent)
{
    // The control paints no background of its own: what it does not paint
    // shows its parent.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // No tab stop, and a click alone does not focus it; the controls built
    // on it take the focus themselves where they want it.
    setFocusPolicy(Qt::NoFocus);
}

uint32_t TKoTransCustomControl::GetDlgCode() const
{
    return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
}

uint32_t TTransMouseControl::GetDlgCode() const
{
    // The base mask is 0x0087; clearing 0x0007 leaves 0x0080, the characters only. With
    // DLGC_WANTTAB gone, event() hands Tab to QWidget::event, which moves the focus.
    return TKoTransCustomControl::GetDlgCode() & ~uint32_t(DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS);
}

bool TKoTransCustomControl::event(QEvent* event)
{
    // A control that wants Tab gets it as a key instead of losing the focus;
    // when it leaves the key unused, the focus moves on from here, so that
    // Tab sticks in no control (the text it stands in may keep Tab too).
    if (event->type() == QEvent::KeyPress && (GetDlgCode() & DLGC_WANTTAB)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Accepted beforehand, so that only an explicit ignore() in the handler marks the key
            // as unused. QWidget::keyPressEvent ignores it, so a control with no handler of its
            // own lets Tab move on.
            key->accept();
            keyPressEvent(key);
            if (!key->isAccepted()) {
                const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                focusNextPrevChild(forward);
                // Accepted again once the focus has moved; left ignored, the key would travel on
                // to the parent, which could move the focus a second time.
                key->accept();
            }
            return true;
        }
    }
    return QWidget::event(event);
}

void TKoTransCustomControl::SetBounds(int left, int top, int width, int height)
{
    if (!m_directMove) {
        setGeometry(left, top, width, height);
        return;
    }
    if (x() == left && y() == top && this->width() == width && this->height() == height)
        return;
    if (isMinimized()) {
        setGeometry(left, top, width, height);
        return;
    }
    const bool wasVisible = isVisible();
    // The hide must come before setGeometry: SetVisibleTransparent reads the geometry at that
    // moment to know which area of the parent to repaint.
    if (wasVisible)
        SetVisibleTransparent(this, false);
    setGeometry(left, top, width, height);
    if (wasVisible)
        SetVisibleTransparent(this, true);
}

void TKoTransCustomControl::Repaint()
{
    if (isVisible() || IsOpaque())
        repaint();
    else
        InvalidateTransparent(this, QRect(0, 0, width(), height()));
}

void TKoTransCustomControl::ForceHide()
{
    const QRect former = geometry();
    setVisible(true);
    setVisible(false);
    if (TKoTransCustomControl* parent = GetTransparentParent(this); parent && !parent->IsOpaque())
        InvalidateTransparent(parent, former);
}

void TKoTransCustomControl::Click() {}
void TKoTransCustomControl::DblClick() {}

void TKoTransCustomControl::mousePressEvent(QMouseEvent* event)
{
    m_clickPressed = true;
    event->accept();
}

void TKoTransCustomControl::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = m_clickPressed && rect().contains(event->position().toPoint());
    // Cleared before Click() runs, so one press yields at most one click, and a release outside
    // the control disarms it too.
    m_clickPressed = false;
    event->accept();
    if (clicked)
        Click();
}

void TKoTransCustomControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Arms the release that ends the double-click, so the usual Qt sequence of events gives Click,
    // DblClick, Click.
    m_clickPressed = true;
    event->accept();
    DblClick();
}

void TKoTransCustomControl::SetVisibleTransparent(QWidget* control, bool visible)
{
    if (!control)
        return;
    // Geometry is in the parent's coordinates, which is why the invalidation below starts at the
    // parent and not at the control.
    const QRect former = control->geometry();
    const bool wasVisible = control->isVisible();
    control->setVisible(visible);
    if (visible || !wasVisible)
        return;
    if (TKoTransCustomControl* parent = GetTransparentParent(control); parent && !parent->IsOpaque())
        InvalidateTransparent(parent, former);
}

TKoTransCustomControl* TKoTransCustomControl::GetTransparentParent(const QWidget* control)
{
    return control ? qobject_cast<TKoTransCustomControl*>(control->parentWidget()) : nullptr;
}

TTransparentTarget TKoTransCustomControl::ResolveTransparent(QWidget* control, const QRect& rect)
{
    TTransparentTarget target{control, rect};
    while (target.control) {
        auto* own = qobject_cast<TKoTransCustomControl*>(target.control);
        TKoTransCustomControl* parent = GetTransparentParent(target.control);
        if (!own || own->IsOpaque() || !parent)
            break;
        // The offset is added before stepping up, while own is still the child. A control at (10,
        // 5) in a transparent parent at (20, 30), itself in an opaque one, turns a rectangle at
        // (0, 0) into (10, 5), then (30, 35).
        target.rect.translate(own->x(), own->y());
        target.control = parent;
    }
    return target;
}

void TKoTransCustomControl::InvalidateTransparent(QWidget* control, const QRect& rect)
{
    const TTransparentTarget target = ResolveTransparent(control, rect);
    if (target.control)
        target.control->update(target.rect);
}

void TKoTransCustomControl::RedrawTransparent(QWidget* control, const QRect& rect)
{
    const TTransparentTarget target = ResolveTransparent(control, rect);
    if (target.control)
        target.control->repaint(target.rect);
}

// ---- TTransNoEventsControl ----

TTransNoEventsControl::TTransNoEventsControl(QWidget* parent) : TTransMouseControl(parent) {}

// QWidget's mouse handlers ignore a press, which would pass it to the parent; accepting stops it
// here. The base handlers are not called, so no click is ever armed.
void TTransNoEventsControl::mousePressEvent(QMouseEvent* event) { event->accept(); }
void TTransNoEventsControl::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void TTransNoEventsControl::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void TTransNoEventsControl::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void TTransNoEventsControl::keyPressEvent(QKeyEvent* event) { event->accept(); }
void TTransNoEventsControl::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

// ---- TOutlLabel ----

TOutlLabel::TOutlLabel(QWidget* parent) : QLabel(parent) {}

void TOutlLabel::SetColourShadow(const QColor& colour)
{
    if (colour == m_colourShadow)
        return;
    m_colourShadow = colour;
    update();
}

void TOutlLabel::SetTransparent(bool on)
{
    if (on == m_transparent)
        return;
    m_transparent = on;
    update();
}

void TOutlLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    if (!m_transparent)
        painter.fillRect(rect(), palette().color(backgroundRole()));
    painter.setFont(font());
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    painter.setPen(m_colourShadow);
    // Nine shadow copies at offsets 0 to 2 go down first, then the text at (1, 1) covers the
    // middle: a text pixel at (6, 6) has shadow from (5, 5) to (7, 7).
    for (int dy = 0; dy <= 2; ++dy)
        for (int dx = 0; dx <= 2; ++dx)
            painter.drawText(area.translated(dx, dy), flags, text());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area.translated(1, 1), flags, text());
}
