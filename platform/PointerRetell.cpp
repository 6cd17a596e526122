#include "platform/PointerRetell.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

void RetellPointer(QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return;
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    if (!window || !window->isExposed())
        return;
    if (QGuiApplication::mouseButtons() != Qt::NoButton || QWidget::mouseGrabber() || QApplication::activePopupWidget())
        return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->window() != top)
        return;
    const QPoint global = QCursor::pos();
    if (!widget->rect().contains(widget->mapFromGlobal(global)) || QApplication::topLevelAt(global) != top)
        return;
    const QPointF local = window->mapFromGlobal(QPointF(global));
    // The enter gives the widget under the pointer the window's pointer;
    // the move lets it choose the pointer of the place (a link, text).
    QEnterEvent enter(local, local, QPointF(global));
    QCoreApplication::sendEvent(window, &enter);
    QMouseEvent move(QEvent::MouseMove, local, local, QPointF(global), Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(window, &move);
}

namespace {

// While a modal window is up, the windows it blocks take no pointer
// events; while a pop-up menu is open, it holds the pointer. A pointer
// moved meanwhile comes to rest over a window that still shows the
// pointer of where it was before. A drag holds the pointer too, and what
// lay under the press (a size handle) may stand elsewhere once it ends and
// its control is laid out anew. Each time, the window under the pointer
// is told again where it stands, once the events of the close, the release
// or the new layout are through.
class TRestingPointerWatch : public QObject {
public:
    static constexpr const char* kName = "tome-resting-pointer-watch";

    explicit TRestingPointerWatch(QObject* parent) : QObject(parent) { setObjectName(QLatin1String(kName)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
            // Told from the window inward: the last one is the widget the
            // pointer is in.
            if (watched->isWidgetType())
                m_entered = static_cast<QWidget*>(watched);
            break;
        case QEvent::Leave:
            if (watched == m_entered)
                m_entered = nullptr;
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // Laid out anew under a pointer at rest (a size handle once its
            // control has its new size), the widget the pointer was in may
            // leave it over another.
            if (watched == m_entered && QGuiApplication::mouseButtons() == Qt::NoButton)
                Schedule(true);
            break;
        case QEvent::Hide:
            if (watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                if (widget->isWindow() && (widget->windowType() == Qt::Popup || widget->isModal()))
                    Schedule();
            }
            break;
        case QEvent::MouseButtonPress:
            // The window hears of the press first, as the window system
            // tells it.
            if (watched->isWindowType() && event->spontaneous())
                m_pressedAt = static_cast<QMouseEvent*>(event)->globalPosition();
            break;
        case QEvent::MouseButtonRelease:
            if (watched->isWindowType() && event->spontaneous()) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->buttons() == Qt::NoButton && mouse->globalPosition() != m_pressedAt)
                    Schedule();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // `leftOnly`: only when the pointer no longer lies on the widget it was
    // in.
    void Schedule(bool leftOnly = false)
    {
        if (m_scheduled) {
            m_leftOnly = m_leftOnly && leftOnly;
            return;
        }
        m_scheduled = true;
        m_leftOnly = leftOnly;
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            const QPoint global = QCursor::pos();
            // A widget that moved or shrank but still holds the pointer
            // keeps its pointer: only a pointer it left behind is told.
            if (m_leftOnly && m_entered && m_entered->isVisible() && QApplication::widgetAt(global) == m_entered) {
                m_leftOnly = false;
                return;
            }
            m_leftOnly = false;
            if (QWidget* top = QApplication::topLevelAt(global))
                RetellPointer(top);
        });
    }

    QPointF m_pressedAt{-1e9, -1e9};
    QPointer<QWidget> m_entered;
    bool m_scheduled = false;
    bool m_leftOnly = false;
};

} // namespace

void retellPointerAfterBoxesAndDrags()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(QLatin1String(TRestingPointerWatch::kName), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new TRestingPointerWatch(app));
}

} // namespace platform
