#include "foundation/uKoTransCustom_handlehit.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Whether the widget takes the focus from a click, its focus proxy too.
bool TakesClickFocus(QWidget* widget)
{
    QWidget* proxy = widget;
    while (proxy->focusProxy())
        proxy = proxy->focusProxy();
    auto clicks = [](QWidget* w) { return (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus; };
    return clicks(widget) && clicks(proxy);
}

// A press told again is no longer the window system's own, and the
// toolkit gives the focus on a click only for those: it is given here the
// way the toolkit gives it, to the widget pressed or the first of its
// parents that takes it, unless one of them has it already.
void GiveClickFocus(QWidget* widget, QPoint local)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isEnabled() && w->rect().contains(local) && TakesClickFocus(w)) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow())
            return;
        if ((w->focusProxy() ? w->focusProxy() : w)->hasFocus())
            return;
        local += w->pos();
    }
}

QPoint PixelHolding(const QPointF& at);

// Watches the pointer events that reach the windows and tells again those
// that the toolkit would give to the wrong side of a handle's edge.
class THandleHits : public QObject {
public:
    static THandleHits& Instance()
    {
        static QPointer<THandleHits> instance;
        if (!instance) {
            instance = new THandleHits(qApp);
            qApp->installEventFilter(instance);
        }
        return *instance;
    }

    // Where the window system last told the pointer was, in the program's
    // pixels, fraction kept; its windows pass it on to their widgets
    // rounded.
    const std::optional<QPointF>& Pointer() const { return m_pointer; }

    void Add(QWidget* handle)
    {
        std::erase_if(m_handles, [](const QPointer<QWidget>& h) { return h.isNull(); });
        m_handles.emplace_back(handle);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
            && type != QEvent::MouseButtonDblClick && type != QEvent::Enter)
            return false;
        if (!watched->isWindowType())
            return false;
        auto* pointer = static_cast<QSinglePointEvent*>(event);
        if (event->spontaneous())
            m_pointer = pointer->globalPosition();
        // A move with a button held goes to the widget that took the press,
        // wherever the pointer is; a grab or a pop-up takes every event.
        if (type == QEvent::MouseMove && pointer->buttons() != Qt::NoButton)
            return false;
        if (QWidget::mouseGrabber() || QApplication::activePopupWidget())
            return false;
        const QPointF at = pointer->position();
        const QPoint pixel = PixelHolding(at);
        const QPoint nearest = at.toPoint();
        if (pixel == nearest)
            return false;
        QWidget* root = RootOf(static_cast<QWindow*>(watched));
        if (!root)
            return false;
        QWidget* exact = root->childAt(pixel);
        QWidget* read = root->childAt(nearest);
        if (exact == read || !(IsHandle(exact) || IsHandle(read)))
            return false;
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            QWidget* pressed = exact ? exact : root;
            GiveClickFocus(pressed, pressed->mapFrom(root, pixel));
        }
        TellAgain(watched, pointer, QPointF(pixel));
        return true;
    }

private:
    using QObject::QObject;

    // The widget whose window the event came to, when it holds a shown handle.
    QWidget* RootOf(QWindow* window) const
    {
        for (const QPointer<QWidget>& handle : m_handles) {
            if (!handle || !handle->isVisible())
                continue;
            QWidget* native = handle->nativeParentWidget();
            if (native && native->windowHandle() == window)
                return native;
        }
        return nullptr;
    }

    bool IsHandle(QWidget* widget) const
    {
        return widget && std::any_of(m_handles.begin(), m_handles.end(),
                                     [widget](const QPointer<QWidget>& h) { return h == widget; });
    }

    static void TellAgain(QObject* window, QSinglePointEvent* event, const QPointF& at)
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Enter) {
            QEnterEvent again(at, at, event->globalPosition(), event->pointingDevice());
            QCoreApplication::sendEvent(window, &again);
            return;
        }
        QMouseEvent again(type, at, at, event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                          event->pointingDevice());
        again.setTimestamp(event->timestamp());
        QCoreApplication::sendEvent(window, &again);
        event->setAccepted(again.isAccepted());
    }

    std::vector<QPointer<QWidget>> m_handles;
    std::optional<QPointF> m_pointer;
};

// The program pixel that holds the screen pixel at a fractional place.
QPoint PixelHolding(const QPointF& at)
{
    // The toolkit divides the screen's whole pixels by the scale: a small
    // margin keeps a pixel that begins on a program pixel's edge in it.
    constexpr qreal kMargin = 1.0 / 1024;
    return QPoint(static_cast<int>(std::floor(at.x() + kMargin)), static_cast<int>(std::floor(at.y() + kMargin)));
}

} // namespace

QPoint PixelAtPointer(const QPointF& global)
{
    // A widget's event tells the place rounded: when that is where the
    // window system last put the pointer, its own place is the one read.
    const std::optional<QPointF>& told = THandleHits::Instance().Pointer();
    if (told && told->toPoint() == global.toPoint())
        return PixelHolding(*told);
    return PixelHolding(global);
}

void HitByScreenPixels(QWidget* widget) { THandleHits::Instance().Add(widget); }
