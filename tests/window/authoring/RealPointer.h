#pragma once
// The X pointer moved and clicked with xdotool on the test's display, as a
// hand does, and what the screen shows compared with a fresh painting.
// Every step waits for the program to have taken the pointer's events
// (the hovered menu item, the entered widget), whatever the load.
#include "Xdotool.h"
#include "WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

namespace realPointer {

inline bool Available() { return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(); }

// Moves the pointer to a place of the screen and waits until the window
// system reports it there.
inline bool MoveTo(const QPoint& global)
{
    return tometest::xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

// Moves the pointer onto a point of the widget and waits until the
// program has seen the pointer inside it.
inline bool MoveOnto(QWidget* widget, const QPoint& local)
{
    if (!MoveTo(widget->mapToGlobal(local)))
        return false;
    return tometest::waitUntil([&] { return widget->underMouse(); }, 10000);
}

// A click of the left button where the pointer is.
inline bool Click() { return tometest::xdotool({"click", "1"}); }

// Moves onto the widget and clicks there.
inline bool ClickOn(QWidget* widget, const QPoint& local)
{
    return MoveOnto(widget, local) && Click();
}

// Opens a menu of the window's menu bar and clicks the item, both with
// the pointer: the item is clicked once the open menu shows it hovered.
// Returns once the click is made; a modal dialog the item opens is to be
// answered (tometest::ModalAnswer) before.
inline bool ClickMenu(QWidget* window, const QString& menuCaption, const QString& itemCaption)
{
    auto plain = [](QString s) {
        s.remove(QLatin1Char('&'));
        while (s.endsWith(QLatin1Char('.')) || s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    };
    QMenuBar* bar = window->findChild<QMenuBar*>();
    if (!bar)
        return false;
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->isVisible() && plain(a->text()) == menuCaption)
            top = a;
    if (!top || !top->menu() || !top->isEnabled())
        return false;
    QMenu* menu = top->menu();
    if (!ClickOn(bar, bar->actionGeometry(top).center()))
        return false;
    if (!tometest::waitUntil([&] { return menu->isVisible(); }, 10000))
        return false;
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
        if (a->isVisible() && plain(a->text()) == itemCaption)
            item = a;
    if (!item || !item->isEnabled()) {
        menu->close();
        return false;
    }
    if (!MoveTo(menu->mapToGlobal(menu->actionGeometry(item).center()))
        || !tometest::waitUntil([&] { return menu->activeAction() == item; }, 10000)) {
        menu->close();
        return false;
    }
    return Click();
}

// Pixels of the area (in the widget) where the screen shows something else
// than the widget painted afresh.
inline int StalePixels(QWidget* widget, const QRect& area)
{
    QWidget* window = widget->window();
    const QImage fresh = widget->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = widget->mapTo(window, area.topLeft());
    const QImage screen = window->screen()
                              ->grabWindow(window->winId(), at.x(), at.y(), area.width(), area.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    if (screen.size() != fresh.size())
        return area.width() * area.height();
    int stale = 0;
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x)
            stale += fresh.pixel(x, y) != screen.pixel(x, y) ? 1 : 0;
    return stale;
}

} // namespace realPointer
