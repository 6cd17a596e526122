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

QPoint PixelHolding(const QPointF& at, qreal scale);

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
    // pixels, fraction kept: on the screen, and in the window it came to,
    // which passes it on to its widgets rounded.
    struct TTold {
        QPointF global;
        QPointF local;
        QPointer<QWindow> window;
    };
    const std::optional<TTold>& Pointer() const { return m_pointer; }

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
        auto* window = static_cast<QWindow*>(watched);
        if (event->spontaneous())
            m_pointer = TTold{pointer->globalPosition(), pointer->position(), window};
        // A move with a button held goes to the widget that took the press,
        // wherever the pointer is; a grab or a pop-up takes every event.
        if (type == QEvent::MouseMove && pointer->buttons() != Qt::NoButton)
            return false;
        if (QWidget::mouseGrabber() || QApplication::activePopupWidget())
            return false;
        const QPointF at = pointer->position();
        const QPoint pixel = PixelHolding(at, window->devicePixelRatio());
        const QPoint nearest = at.toPoint();
        if (pixel == nearest)
            return false;
        QWidget* root = RootOf(window);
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
    std::optional<TTold> m_pointer;
};

// The program pixel, along one axis, that holds the screen pixel whose
// edge lies at the place (in the program's pixels, fraction kept).
int PixelHolding(qreal at, qreal scale)
{
    // The toolkit tells the place of the screen pixel's edge divided by the
    // scale. It paints the program pixel p from the screen pixel
    // round(p * scale) on, the nearest to where p begins (a half rounds
    // up): the screen pixel s is in the last program pixel that begins at
    // or before it, the last p with p * scale < s + 1/2. A small margin
    // keeps the reckoning off the edges that a fraction misses by a hair.
    constexpr qreal kMargin = 1.0 / 4096;
    const qreal screen = std::round(at * scale);
    return static_cast<int>(std::ceil((screen + 0.5) / scale - kMargin)) - 1;
}

QPoint PixelHolding(const QPointF& at, qreal scale)
{
    if (scale <= 0)
        scale = 1;
    return QPoint(PixelHolding(at.x(), scale), PixelHolding(at.y(), scale));
}

} // namespace

QPoint PixelAtPointer(const QPointF& global)
{
    // A widget's event tells the place rounded: when that is where the
    // window system last put the pointer, its own place in its window is
    // the one read, as the window's pixels are painted on the screen.
    const std::optional<THandleHits::TTold>& told = THandleHits::Instance().Pointer();
    if (told && told->window && told->global.toPoint() == global.toPoint()) {
        const QPoint inWindow = PixelHolding(told->local, told->window->devicePixelRatio());
        return told->window->mapToGlobal(inWindow);
    }
    return PixelHolding(global, qApp->devicePixelRatio());
}

void HitByScreenPixels(QWidget* widget) { THandleHits::Instance().Add(widget); }
