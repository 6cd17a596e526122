#include "platform/KeyboardMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

class KeyboardMenuFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() != Qt::Key_F10 || mods != Qt::ShiftModifier)
            return false;
        if (key->isAutoRepeat())
            return true;
        QWidget* target = QApplication::focusWidget();
        if (!target || !target->isEnabled() || QApplication::activePopupWidget())
            return true;
        // Where the Menu key puts the menu of a control: its text cursor.
        const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at), key->modifiers());
        QApplication::sendEvent(target, &menu);
        return true;
    }
};

} // namespace

void installKeyboardMenu()
{
    static QPointer<KeyboardMenuFilter> installed;
    if (installed || !qApp)
        return;
    installed = new KeyboardMenuFilter(qApp);
    qApp->installEventFilter(installed);
}

} // namespace platform
