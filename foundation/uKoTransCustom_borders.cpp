#include "foundation/uKoTransCustom_borders.h"

#include "foundation/uKoTransCustom_handlehit.h"
#include "platform/XorOverlay.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

bool g_sizing = false;

// A handle or side is shown only where it has a window to be shown in;
// without a parent it would become a window of its own.
void ShowChild(QWidget* widget)
{
    if (widget && widget->parentWidget())
        TKoTransCustomControl::SetVisibleTransparent(widget, true);
}

void HideChild(QWidget* widget)
{
    if (widget)
        TKoTransCustomControl::SetVisibleTransparent(widget, false);
}

// A right click on a size handle is one on its control: the control's
// pop-up menu opens as anywhere else on it. True when the event went there.
bool PassedToControl(QWidget* control, QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return false;
    const QPointF global = event->globalPosition();
    QMouseEvent passed(event->type(), control->mapFromGlobal(global), global, event->button(), event->buttons(),
                       event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(control, &passed);
    event->accept();
    return true;
}

} // namespace

bool DragBorderSizing() { return g_sizing; }

// ---- TBoxBorder ----

TBoxBorder::TBoxBorder(TDragBorderGroup& group, QWidget* parent) : TTransNoEventsControl(parent), m_group(group)
{
    // A click on the outline leaves the focus where it is, with its control.
    setFocusProxy(group.Control());
    // The outline takes no mouse: over it the pointer is the plain arrow,
    // not the one the text or the control under it showed last.
    setCursor(Qt::ArrowCursor);
    setVisible(false);
    SetDirectMove(true);
}

// A side stands in for its control's focus. Destroyed while the control
// has the keyboard (the two go with the control's parent), it would take
// the focus away first, and the control, hearing it go, would hide this
// very side when half of it is gone: it stops standing in before that.
TBoxBorder::~TBoxBorder() { setFocusProxy(nullptr); }

void TBoxBorder::SetKind(uint8_t kind)
{
    m_kind = kind;
    Place();
}

void TBoxBorder::Place()
{
    const TRect r = m_group.GetRect();
    switch (m_kind) {
    case kTop: SetBounds(r.Left, r.Top - 1, r.Right - r.Left, 1); break;
    case kBottom: SetBounds(r.Left, r.Bottom, r.Right - r.Left, 1); break;
    case kLeft: SetBounds(r.Left - 1, r.Top, 1, r.Bottom - r.Top); break;
    case kRight: SetBounds(r.Right, r.Top, 1, r.Bottom - r.Top); break;
    default: break;
    }
}

void TBoxBorder::paintEvent(QPaintEvent*)
{
    // A dotted line, black on white, along the side.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
    if (width() >= height())
        painter.drawLine(0, 0, width() - 1, 0);
    else
        painter.drawLine(0, 0, 0, height() - 1);
}

// ---- TDragBorder ----

TDragBorder::TDragBorder(TDragBorderGroup& group, QWidget* parent) : TTransMouseControl(parent), m_group(group)
{
    // A press on a handle leaves the focus with its control: handed to the
    // control's parent, it would unselect the control and free the handle.
    setFocusProxy(group.Control());
    setVisible(false);
    SetBounds(0, 0, kSize, kSize);
    HitByScreenPixels(this);
}

// As a side does (above).
TDragBorder::~TDragBorder() { setFocusProxy(nullptr); }

void TDragBorder::SetPosition(uint8_t position)
{
    m_position = position;
    switch (position) {
    case 1: case 4: setCursor(Qt::SizeFDiagCursor); break;
    case 2: case 3: setCursor(Qt::SizeBDiagCursor); break;
    case 5: case 6: setCursor(Qt::SizeVerCursor); break;
    case 7: case 8: setCursor(Qt::SizeHorCursor); break;
    default: unsetCursor(); break;
    }
    Place();
}

void TDragBorder::Place()
{
    const TRect r = m_group.GetRect();
    const int w = width();
    const int h = height();
    // C++ division truncates toward zero, as the placement wants.
    const int midX = r.Left + (r.Right - r.Left - kSize) / 2;
    const int midY = r.Top + (r.Bottom - r.Top - kSize) / 2;
    switch (m_position) {
    case 1: SetBounds(r.Left - 4, r.Top - 4, w, h); break;
    case 2: SetBounds(r.Right - 4, r.Top - 4, w, h); break;
    case 3: SetBounds(r.Left - 4, r.Bottom - 4, w, h); break;
    case 4: SetBounds(r.Right - 4, r.Bottom - 4, w, h); break;
    case 5: SetBounds(midX, r.Top - 4, w, h); break;
    case 6: SetBounds(midX, r.Bottom - 4, w, h); break;
    case 7: SetBounds(r.Left - 4, midY, w, h); break;
    case 8: SetBounds(r.Right - 4, midY, w, h); break;
    default: break;
    }
}

void TDragBorder::paintEvent(QPaintEvent*)
{
    // Painted in the screen's own pixels: the square covers the screen
    // pixels the handle's program pixels are painted on and hit at (the
    // first of a program pixel is the one nearest to where it begins, a
    // half rounding up), and its frame is their outer row and column at
    // any scale, none of it lost between two screen pixels.
    QPainter painter(this);
    const QTransform toScreen = painter.deviceTransform();
    auto screenPixel = [](qreal at) { return static_cast<int>(std::floor(at + 0.5)); };
    const QPointF from = toScreen.map(QPointF(0, 0));
    const QPointF to = toScreen.map(QPointF(width(), height()));
    const QPoint first(screenPixel(from.x()), screenPixel(from.y()));
    const QSize size(screenPixel(to.x()) - first.x(), screenPixel(to.y()) - first.y());
    if (size.isEmpty() || !toScreen.isInvertible())
        return;
    painter.setWorldTransform(QTransform::fromTranslate(first.x(), first.y()) * toScreen.inverted());
    const int w = size.width();
    const int h = size.height();
    painter.fillRect(QRect(0, 0, w, h), isEnabled() ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0));
    for (const QRect& side : {QRect(0, 0, w, 1), QRect(0, h - 1, w, 1), QRect(0, 0, 1, h), QRect(w - 1, 0, 1, h)})
        painter.fillRect(side, Qt::black);
}

void TDragBorder::mousePressEvent(QMouseEvent* event)
{
    if (!m_pressed && PassedToControl(m_group.Control(), event))
        return;
    TTransMouseControl::mousePressEvent(event);
    BeginDrag(PointerAt(event->globalPosition()));
}

void TDragBorder::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    DragTo(PointerAt(event->globalPosition()), event->modifiers() & Qt::ShiftModifier);
}

// The pixel under the pointer is read the same way at the press and
// through the drag, from where the pointer is on the screen: back where it
// was pressed, the handle leaves its control as it was.
QPoint TDragBorder::PointerAt(const QPointF& global) const { return mapFromGlobal(PixelAtPointer(global)); }

void TDragBorder::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed && PassedToControl(m_group.Control(), event))
        return;
    TTransMouseControl::mouseReleaseEvent(event);
    EndDrag();
}

// The resize begins with the first move of the pressed handle: a press
// and release where the pointer stays changes nothing, neither the control
// nor what its owner records when a resize begins and ends.
void TDragBorder::BeginDrag(const QPoint& at)
{
    m_pressed = true;
    const QRect bounds = m_group.Control()->geometry();
    m_pressBounds = {bounds.x(), bounds.y(), bounds.x() + bounds.width(), bounds.y() + bounds.height()};
    m_pressPoint = at;
}

void TDragBorder::DragTo(const QPoint& at, bool shift)
{
    if (!m_pressed)
        return;
    if (!m_group.Sizing()) {
        if (at == m_pressPoint)
            return;
        m_group.SetSizing(true);
    }
    if (m_handleMode != 2)
        return;
    int dx = at.x() - m_pressPoint.x();
    int dy = at.y() - m_pressPoint.y();
    if (shift && m_position >= 1 && m_position <= 4)
        dx = dy = std::min(dx, dy);
    const int L = m_pressBounds.Left, T = m_pressBounds.Top, R = m_pressBounds.Right, B = m_pressBounds.Bottom;
    switch (m_position) {
    case 1: m_group.SetBoundsRect(L + dx, T + dy, R - L - dx, B - T - dy); break;
    case 2: m_group.SetBoundsRect(L, T + dy, R - L + dx, B - T - dy); break;
    case 3: m_group.SetBoundsRect(L + dx, T, R - L - dx, B - T + dy); break;
    case 4: m_group.SetBoundsRect(L, T, R - L + dx, B - T + dy); break;
    case 5: m_group.SetBoundsRect(L, T + dy, R - L, B - T - dy); break;
    case 6: m_group.SetBoundsRect(L, T, R - L, B - T + dy); break;
    case 7: m_group.SetBoundsRect(L + dx, T, R - L - dx, B - T); break;
    case 8: m_group.SetBoundsRect(L, T, R - L + dx, B - T); break;
    default: break;
    }
}

void TDragBorder::EndDrag()
{
    if (!m_pressed)
        return;
    m_pressed = false;
    if (m_group.Sizing())
        m_group.SetSizing(false);
}

// ---- TDragBorderGroup ----

TDragBorderGroup::TDragBorderGroup(QWidget* control) : QObject(control), m_control(control) {}

TDragBorderGroup::~TDragBorderGroup()
{
    if (m_sizing)
        g_sizing = false;
    // The band tells nothing more to a group that is going: its own
    // destruction sends events through the filter.
    if (m_band)
        m_band->removeEventFilter(this);
    delete m_band.data();
    for (auto& handle : m_handles)
        delete handle.data();
    for (auto& side : m_sides)
        delete side.data();
}

void TDragBorderGroup::SetSelected(bool on)
{
    if (on == m_selected)
        return;
    m_selected = on;
    if (on) {
        m_marked = false;
        ShowHandles(true);
    } else {
        HideHandles();
    }
}

void TDragBorderGroup::SetMarked(bool on)
{
    if (on == m_marked)
        return;
    m_marked = on;
    if (on) {
        m_selected = false;
        ShowHandles(false);
    } else {
        HideHandles();
    }
}

void TDragBorderGroup::SetOutlined(bool on)
{
    if (on == m_outlined)
        return;
    m_outlined = on;
    if (on) {
        SetRectToControl();
        ShowSides();
    } else {
        HideSides();
    }
}

void TDragBorderGroup::SetHandleMode(uint8_t mode)
{
    if (mode == m_handleMode)
        return;
    m_handleMode = mode;
    for (auto& handle : m_handles)
        if (handle)
            handle->SetHandleMode(mode);
}

void TDragBorderGroup::SetBoundsRect(int left, int top, int width, int height)
{
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    if (m_sizing) {
        DrawBand();
        m_left = left, m_top = top, m_width = width, m_height = height;
        DrawBand();
        return;
    }
    m_left = left, m_top = top, m_width = width, m_height = height;
    PlaceAll();
}

TRect TDragBorderGroup::GetRect() const
{
    return {m_left, m_top, m_left + m_width, m_top + m_height};
}

void TDragBorderGroup::SetRectToControl()
{
    const QRect bounds = m_control->geometry();
    SetBoundsRect(bounds.x(), bounds.y(), bounds.width(), bounds.height());
}

void TDragBorderGroup::ShowHandles(bool enabled)
{
    SetRectToControl();
    QWidget* parent = m_control->parentWidget();
    if (!m_handles[0]) {
        for (int i = 0; i < 8; ++i) {
            auto* handle = new TDragBorder(*this, parent);
            handle->SetPosition(uint8_t(i + 1));
            handle->SetHandleMode(m_handleMode);
            m_handles[i] = handle;
        }
    }
    for (auto& handle : m_handles) {
        if (handle->isEnabled() != enabled) {
            handle->setEnabled(enabled);
            handle->update();
        }
        ShowChild(handle);
    }
    if (!m_outlined)
        ShowSides();
    BringToFront();
}

void TDragBorderGroup::HideHandles()
{
    for (auto& handle : m_handles) {
        if (!handle)
            continue;
        HideChild(handle);
        handle->setParent(nullptr);
        // A handle may be the one whose mouse event led here.
        handle->deleteLater();
        handle = nullptr;
    }
    if (!m_outlined)
        HideSides();
}

void TDragBorderGroup::ShowSides()
{
    for (int i = 0; i < 4; ++i) {
        if (!m_sides[i]) {
            auto* side = new TBoxBorder(*this, m_control->parentWidget());
            side->SetKind(uint8_t(i + 1));
            m_sides[i] = side;
        }
        ShowChild(m_sides[i]);
    }
    BringToFront();
}

void TDragBorderGroup::HideSides()
{
    for (auto& side : m_sides)
        HideChild(side);
}

void TDragBorderGroup::PlaceAll()
{
    for (auto& handle : m_handles)
        if (handle)
            handle->Place();
    for (auto& side : m_sides)
        if (side)
            side->Place();
}

// The handles lie over the outline and over everything else their window
// holds, the control itself and a neighbour raised later included: every
// pixel of a handle shows its pointer and takes the press.
void TDragBorderGroup::BringToFront()
{
    for (auto& side : m_sides)
        if (side)
            side->raise();
    for (auto& handle : m_handles)
        if (handle)
            handle->raise();
}

void TDragBorderGroup::DrawBand()
{
    // The rectangle is kept in the coordinates of the control's parent,
    // which is the window the band is drawn in.
    if (m_band)
        m_band->DrawRect(QRect(m_left, m_top, m_width, m_height));
}

TDragBorder* TDragBorderGroup::PressedHandle() const
{
    for (auto& handle : m_handles)
        if (handle && handle->Pressed())
            return handle;
    return nullptr;
}

void TDragBorderGroup::SetSizing(bool on)
{
    if (on == m_sizing)
        return;
    if (on) {
        SetRectToControl();
        g_sizing = true;
        m_sizing = true;
        HideSides();
        for (auto& handle : m_handles)
            HideChild(handle);
        if (QWidget* window = m_control->parentWidget()) {
            m_band = new TXorOverlay(window);
            // A pressed handle is hidden now: the band holds the mouse for it
            // until the button is released. A control that moves itself
            // keeps the mouse it holds, and the band lets the pointer through
            // to it: dropped under the pointer, it shows its own pointer.
            // The held handle's pointer stays, wherever the pointer goes,
            // until the button is let go.
            TDragBorder* pressed = PressedHandle();
            const bool forHandle = pressed != nullptr;
            m_band->setAttribute(Qt::WA_TransparentForMouseEvents, !forHandle);
            m_band->installEventFilter(this);
            if (m_band->isVisible() && forHandle)
                m_band->grabMouse(pressed->cursor());
        }
        DrawBand();
        if (OnBeginSizing)
            OnBeginSizing(this);
        return;
    }
    DrawBand();
    if (m_band) {
        m_band->removeEventFilter(this);
        if (QWidget::mouseGrabber() == m_band)
            m_band->releaseMouse();
        // The band took the release that ends the resize: it goes once that
        // is done, letting the pointer through meanwhile, so that the
        // toolkit, seeing it go, hands the pointer to what lies under it
        // and shows that one's pointer. Gone at once, it would leave the
        // pointer the handle's over the text until another control is
        // crossed.
        m_band->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        QPointer<TXorOverlay> band = m_band;
        QTimer::singleShot(0, band, [band] {
            band->hide();
            band->deleteLater();
        });
        m_band = nullptr;
    }
    if (auto* control = qobject_cast<TKoTransCustomControl*>(m_control))
        control->SetBounds(m_left, m_top, m_width, m_height);
    else
        m_control->setGeometry(m_left, m_top, m_width, m_height);
    TKoTransCustomControl::SetVisibleTransparent(m_control, true);
    for (auto& handle : m_handles) {
        if (!handle)
            continue;
        handle->Place();
        handle->setEnabled(true);
        ShowChild(handle);
    }
    for (auto& side : m_sides) {
        if (!side)
            continue;
        side->Place();
        ShowChild(side);
    }
    BringToFront();
    if (OnEndSizing)
        OnEndSizing(this);
    m_sizing = false;
    g_sizing = false;
}

bool TDragBorderGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_band)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        if (TDragBorder* handle = PressedHandle()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            handle->DragTo(handle->PointerAt(mouse->globalPosition()),
                           mouse->modifiers() & Qt::ShiftModifier);
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (TDragBorder* handle = PressedHandle())
            handle->EndDrag();
        // Whatever the drag was, the release ends the band's hold.
        if (m_band && QWidget::mouseGrabber() == m_band)
            m_band->releaseMouse();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

TXorOverlay* TDragBorderGroup::Band() const { return m_band; }
