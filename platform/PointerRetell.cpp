#include "platform/PointerRetell.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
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

} // namespace platform
