#pragma once
// Pop-up menus opened from the keyboard (Shift+F10, the Menu key) and by a
// right click, as a user opens them on the test's X display: what opened,
// which entries it offered and where it stood on the screen.
#include "RealKeys.h"
#include "WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRect>
#include <QStringList>

#include <functional>

namespace tometest {

struct TShownMenu {
    QString name;        // the menu's object name; "(none)" when none opened
    QStringList entries; // the entries that can be chosen, without '&'
    QRect place;         // on the screen
};

inline QMenu* OpenPopupMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Runs `open` (a key press, a click), notes the pop-up menu that opens and
// closes it with Escape.
inline TShownMenu MenuOpenedBy(const std::function<bool()>& open)
{
    TShownMenu shown;
    shown.name = QStringLiteral("(none)");
    if (!open()) {
        shown.name = QStringLiteral("(the key or click failed)");
        return shown;
    }
    if (!waitUntil([] { return OpenPopupMenu() != nullptr; }, 5000))
        return shown;
    QMenu* menu = OpenPopupMenu();
    // Placed once it is shown.
    waitUntil([menu] { return menu->isVisible(); }, 5000);
    shown.name = menu->objectName();
    shown.place = menu->geometry();
    for (QAction* a : menu->actions())
        if (a->isVisible() && a->isEnabled() && !a->isSeparator())
            shown.entries << a->text().remove(QLatin1Char('&'));
    PressKeys({QStringLiteral("Escape")});
    if (!waitUntil([] { return OpenPopupMenu() == nullptr; }, 5000))
        if (QMenu* still = OpenPopupMenu())
            still->close();
    return shown;
}

// The menu opened by these keys (xdotool's names: "shift+F10", "Menu").
inline TShownMenu MenuOpenedByKeys(const char* keys)
{
    return MenuOpenedBy([keys] { return PressKeys({QStringLiteral("--clearmodifiers"), QString::fromLatin1(keys)}); });
}

// Whether a menu's top-left corner stands at a place: inside the rectangle
// (of a control) or, for a point of the text, just right of it or below
// it within a line.
inline bool StandsAt(const QRect& menu, const QRect& control)
{
    return control.adjusted(-1, -1, 1, 1).contains(menu.topLeft());
}
inline bool StandsAt(const QRect& menu, const QPoint& text)
{
    const QPoint d = menu.topLeft() - text;
    return d.x() >= -60 && d.x() <= 60 && d.y() >= -12 && d.y() <= 40;
}

} // namespace tometest
