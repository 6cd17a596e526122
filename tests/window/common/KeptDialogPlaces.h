#pragma once
// Dialogs that keep their place among the settings ("forms\" + the form's
// name, "Left" and "Top"), opened where that place lies off the screen the
// program now has: kept on a larger screen, on the other of two monitors,
// in the gap beside the smaller of two. What the screen shows is read from
// the window system: the monitors from the X server (xrandr), the room the
// window manager leaves to windows (_NET_WORKAREA), a dialog's frame from
// xwininfo and _NET_FRAME_EXTENTS.
#include "OwnDesktop.h"
#include "WindowManager.h"
#include "WindowTest.h"

#include "foundation/u3Utils_settings.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QScreen>
#include <QApplication>
#include <QDialog>
#include <QRect>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace keptdialogs {

using tometest::WindowManager;

// The monitors of the display, from the left, as the X server lays them
// out; the whole screen where it tells of none.
inline std::vector<QRect> Monitors()
{
    std::vector<QRect> monitors;
    if (!QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty()) {
        const QString out = owndesktop::ToolOutput(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
        static const QRegularExpression monitor(QStringLiteral("([0-9]+)/[0-9]+x([0-9]+)/[0-9]+\\+([0-9]+)\\+([0-9]+)"));
        for (auto it = monitor.globalMatch(out); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            monitors.emplace_back(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                                  m.captured(2).toInt());
        }
    }
    if (monitors.empty()) {
        const QString text = owndesktop::ToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
        static const QRegularExpression size(QStringLiteral("Width:\\s*([0-9]+).*Height:\\s*([0-9]+)"),
                                             QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = size.match(text);
        if (m.hasMatch())
            monitors.emplace_back(0, 0, m.captured(1).toInt(), m.captured(2).toInt());
    }
    std::sort(monitors.begin(), monitors.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    return monitors;
}

// The room the window manager leaves to windows on the monitor.
inline QRect RoomOf(const QRect& monitor)
{
    const std::vector<int> area = owndesktop::Cardinals(QStringLiteral("-root"), "_NET_WORKAREA");
    return area.size() >= 4 ? monitor.intersected(QRect(area[0], area[1], area[2], area[3])) : monitor;
}

// Keeps the place of the form's frame as the program keeps it.
inline void KeepPlace(const char* form, const QPoint& place)
{
    WriteSetting(std::string("forms\\") + form, "Left", std::to_string(place.x()));
    WriteSetting(std::string("forms\\") + form, "Top", std::to_string(place.y()));
}

inline std::string Text(const QPoint& p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

// The dialog's push buttons outside its scrolling part (Ok, Cancelar)
// that the room does not hold whole, as the program places them.
inline std::vector<std::string> ButtonsOffTheRoom(QWidget* dialog, const QRect& room)
{
    std::vector<std::string> off;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->window() != dialog || !qobject_cast<QPushButton*>(b))
            continue;
        bool scrolled = false;
        for (QWidget* p = b->parentWidget(); p && p != dialog; p = p->parentWidget())
            scrolled = scrolled || qobject_cast<QScrollArea*>(p) != nullptr;
        const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (!scrolled && !room.contains(at))
            off.push_back("\"" + b->text().toStdString() + "\" at " + owndesktop::Text(at));
    }
    return off;
}

// How a dialog came: its frame once it lay whole in the room, or where it
// stood last.
struct TCame {
    bool opened = false;
    bool whole = false;
    std::string seen;
};

// Waits until the dialog's frame lies whole in the room and stays there
// (a place put right late, or a place the dialog takes again, shows within
// a few seconds), then checks that its buttons are in the room too.
inline TCame SeeWholeIn(QWidget* dialog, const QRect& room)
{
    TCame came;
    came.opened = true;
    QRect frame;
    const auto whole = [&] {
        bool framed = false;
        if (!WindowManager::outerRect(WindowManager::windowOf(dialog), frame, framed) || !framed)
            return (came.seen = "no frame"), false;
        came.seen = "the frame " + owndesktop::Text(frame);
        return room.contains(frame);
    };
    // A busy window manager may frame the dialog late.
    came.whole = tometest::waitUntil(whole, 30000);
    for (int i = 0; came.whole && i < 6; ++i) {
        QTest::qWait(250);
        came.whole = whole();
        if (!came.whole)
            came.seen += " after it stood whole in the room";
    }
    if (came.whole)
        for (const std::string& b : ButtonsOffTheRoom(dialog, room)) {
            came.whole = false;
            came.seen += "; the button " + b + " lies off the room";
        }
    came.seen += " in the room " + owndesktop::Text(room);
    return came;
}

// Opens a modal dialog by `open` and sees it come whole in the room; the
// dialog is closed as Cancelar closes it.
inline TCame OpenModalWholeIn(const tometest::ModalAnswer::Match& match, const std::function<bool()>& open,
                              const QRect& room)
{
    TCame came;
    tometest::ModalAnswer answer(match, [&](QWidget* w) {
        came = SeeWholeIn(w, room);
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    });
    if (!open()) {
        came.seen = "the menu item is missing or disabled";
        return came;
    }
    if (!tometest::waitUntil([&] { return answer.answered() && !QApplication::activeModalWidget(); }, 60000))
        came.seen = "the dialog did not open and close";
    return came;
}

// Opens a window that stays open beside the main window (the find window)
// by `open` and sees it come whole in the room; then closes it.
inline TCame OpenToolWholeIn(const char* className, const std::function<bool()>& open, const QRect& room)
{
    TCame came;
    if (!open()) {
        came.seen = "the menu item is missing or disabled";
        return came;
    }
    QWidget* tool = nullptr;
    const auto shown = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits(className))
                tool = w;
        return tool != nullptr;
    };
    if (!tometest::waitUntil(shown, 30000)) {
        came.seen = "the window did not open";
        return came;
    }
    came = SeeWholeIn(tool, room);
    tool->close();
    tometest::waitUntil([&] { return !tool->isVisible(); }, 10000);
    return came;
}

// Moves a main window by its title bar, as its user moves it, so that its
// frame's corner stands at `corner`, and waits until the program has heard
// where it went; empty when it did, else what went wrong.
inline std::string MoveWindowTo(QWidget* window, const QPoint& corner)
{
    const unsigned long id = WindowManager::windowOf(window);
    QPoint at;
    if (!tometest::waitUntil([&] { return WindowManager::frameTopLeft(id, at); }, 30000))
        return "the window has no frame";
    // The window manager holds a window dragged onto another monitor at the
    // monitor's edge (edge resistance), and a busy machine may miss a drag:
    // there the window goes where the program asks the window manager to
    // put it, as a program places its window.
    const bool dragged = WindowManager::dragTitleBar(id, corner);
    if (!dragged || !tometest::waitUntil([&] { return WindowManager::frameTopLeft(id, at) && at == corner; }, 5000)) {
        window->move(corner);
        if (!tometest::waitUntil([&] { return WindowManager::frameTopLeft(id, at) && at == corner; }, 15000))
            window->move(window->pos() + (corner - at));
    }
    if (!tometest::waitUntil([&] { return WindowManager::frameTopLeft(id, at) && at == corner; }, 30000))
        return "the window did not go to " + Text(corner) + "; it is at " + Text(at);
    if (!tometest::waitUntil([&] { return window->screen() && window->screen()->geometry().contains(window->geometry().center()); },
                             10000))
        return "the program did not hear that its window went to " + Text(corner);
    return {};
}

} // namespace keptdialogs
