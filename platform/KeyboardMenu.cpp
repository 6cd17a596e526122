/*
 * Turns Shift+F10 into a keyboard context-menu event and works out where such a menu opens. One
 * filter on the application object sees key presses before the widgets do and sends the event to
 * the widget with the focus.
 */
#include "platform/KeyboardMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <algorithm>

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
        // The keypad bit is ignored, but any further modifier, as in Ctrl+Shift+F10, lets the key
        // pass.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() != Qt::Key_F10 || mods != Qt::ShiftModifier)
            return false;
        // Repeats of a held key are swallowed, so they ask for no further menu.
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

QPoint keyboardMenuPoint(const QWidget& control, QPoint local)
{
    const QPoint at = control.mapToGlobal(local);
    QRect shown;
    // Intersects the areas of all parents up to the window, leaving the part they all show.
    for (const QWidget* p = control.parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget()) {
        const QRect area(p->mapToGlobal(QPoint(0, 0)), p->size());
        shown = shown.isNull() ? area : shown & area;
    }
    // An empty area would give clamp a lower bound above its upper one, which it does not allow.
    if (shown.isEmpty())
        return at;
    return {std::clamp(at.x(), shown.left(), shown.right()), std::clamp(at.y(), shown.top(), shown.bottom())};
}

void installKeyboardMenu()
{
    // Becomes null when the application deletes the filter, so a later application object gets a
    // new one.
    static QPointer<KeyboardMenuFilter> installed;
    if (installed || !qApp)
        return;
    installed = new KeyboardMenuFilter(qApp);
    qApp->installEventFilter(installed);
}

} // namespace platform
