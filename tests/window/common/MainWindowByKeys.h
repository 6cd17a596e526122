#pragma once
// The main window of either program used with Tab and Shift+Tab only, as a
// keyboard user goes round it: real key presses on the X display
// (xdotool). From wherever the keys are, each key goes round the whole
// window and comes back: it meets every control the window shows that
// takes the keys by Tab (read from the window's own widgets: the panels,
// the chapter tree, the page of each frame and floating frame shown, the
// cells and fields on them), never stops on a control drawn on the page
// (a picture, a zone, a check box, a frame's own control), on a page view
// or on a table as a whole, never gives the keys to a hidden control or to
// another window, and leaves the layout, and what the caller watches (the
// book, the page shown), as it was. A control that a toolbar holds behind
// its overflow button ("»") is met like any other.
#include "DialogByKeys.h"
#include "KeyboardMenus.h"
#include "WindowManager.h"
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHorderedTree.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uDragCustomControl.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QCursor>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTreeWidgetItemIterator>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <iostream>
#include <string>
#include <vector>

namespace mainwindowbykeys {

using namespace dialogbykeys;

// The window walked: the main window of a program and its page view; its
// name and the name of the state it is in head every failure.
struct TMainWindow {
    QWidget* window = nullptr;
    TNXHCustomFrameSet* view = nullptr;
    QString name;
};

// A control drawn on the page itself (a picture, a zone, a check box, a
// frame's own control); the standard controls that a form field hosts are
// fields like any other.
inline bool OnPageControl(const QWidget* w)
{
    return dynamic_cast<const TDragCustomControl*>(w) && !dynamic_cast<const TNXHbox*>(w);
}

// The text boxes of the pages shown: the page of each frame and of each
// floating frame (not the tables and cells inside them).
inline std::vector<QWidget*> PageBoxes(QWidget* view)
{
    std::vector<QWidget*> boxes;
    for (TNXHbox* box : view->findChildren<TNXHbox*>())
        if (box->isVisible() && !dynamic_cast<TNXHbox*>(box->parentWidget()))
            boxes.push_back(box);
    return boxes;
}

// Where the window's panels and frames stand in the window.
inline QStringList Layout(QWidget* window)
{
    QStringList places;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || !(dynamic_cast<TNXHCustomFrameSet*>(w) || qobject_cast<QPlainTextEdit*>(w)
                                 || w->objectName() == QLatin1String("ChapterTree")))
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        places << NameOf(w) + QStringLiteral(" %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return places;
}

// The toolbar that holds the control out of sight, behind its overflow
// button ("»"), where the window is too narrow for it: the toolbar is
// shown, and its entry for the control is shown and enabled.
inline QToolBar* OverflowBarOf(const QWidget* w)
{
    auto* bar = qobject_cast<QToolBar*>(w->parentWidget());
    if (!bar || !bar->isVisible() || !bar->isEnabled() || w->isVisible())
        return nullptr;
    for (QAction* entry : bar->actions())
        if (bar->widgetForAction(entry) == w)
            return entry->isVisible() && entry->isEnabled() ? bar : nullptr;
    return nullptr;
}

// A place of the window where Tab stops: a control of the window that takes
// the keys by Tab itself (not through another widget), shown (or held by
// a toolbar behind its overflow button), enabled and not hidden by the
// page it stands on; not a control drawn on the page, a page view or a
// table as a whole, which show no focus.
inline bool IsWalkStop(const QWidget* w, const QWidget* window)
{
    if (w->window() != window || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy()
        || !w->isEnabled())
        return false;
    if (!w->isVisible())
        return OverflowBarOf(w) != nullptr;
    if (OnPageControl(w) || dynamic_cast<const TNXHCustomFrameSet*>(w) || dynamic_cast<const TMyyTable*>(w))
        return false;
    return !w->visibleRegion().isEmpty();
}

// The control stands on a page view (the window's or a floating frame's).
inline bool InPageView(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (dynamic_cast<const TNXHCustomFrameSet*>(w))
            return true;
    return false;
}

// Every place of the window where Tab should stop, read from its widgets.
inline std::vector<QWidget*> WalkStops(QWidget* window)
{
    std::vector<QWidget*> stops;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (IsWalkStop(w, window))
            stops.push_back(w);
    return stops;
}

// The keyboard is at the control: it has the focus, or the page view
// around it has it and hands the keys on to it.
inline bool KeyboardAt(QWidget* control)
{
    QWidget* focus = Focus();
    return focus && (focus == control || focus->isAncestorOf(control));
}

// The widget with the keyboard and the widgets around it, inside out.
inline std::string FocusChain()
{
    QStringList names;
    for (QWidget* w = Focus(); w; w = w->parentWidget())
        names << NameOf(w);
    return names.join(QStringLiteral(" < ")).toStdString();
}

// Scrolls the page of the box until the control on it shows.
inline void BringIntoView(TNXHbox* box, QWidget* control)
{
    if (!control->visibleRegion().isEmpty() || !box->Page())
        return;
    box->Page()->SetVertPosition(std::max(0, control->mapTo(box, QPoint(0, 0)).y() - 40));
    waitUntil([&] { return !control->visibleRegion().isEmpty(); }, 5000);
}

// A real click of the left button at the point of the widget.
inline void RealClick(QWidget* w, QPoint at)
{
    const QPoint global = w->mapToGlobal(at);
    tometest::WindowManager::clickAt(global.x(), global.y());
}

// The condition holds over twelve rounds of events in a row.
inline bool HoldsSteadily(const std::function<bool()>& condition)
{
    int rounds = 0;
    return waitUntil(
        [&] {
            QTest::qWait(40);
            rounds = condition() ? rounds + 1 : 0;
            return rounds >= 12;
        },
        10000);
}

// The node of the chapter tree that shows the page.
inline QTreeWidgetItem* TreeNodeOf(TNXHorderedTree& tree, int32_t page)
{
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        const int32_t id = TNXHorderedTree::NodeId(*it);
        TNXHoggetto* shown = id < 0 || !tree.LinkedNXHset() ? nullptr : tree.LinkedNXHset()->FindObjectById(id);
        if (shown && shown->Index() == page)
            return *it;
    }
    return nullptr;
}

// Presses the key (Tab or Shift+Tab) until the focus has met every wanted
// control and has come back to the first place of the round where Tab
// stops, or has gone round more than twice; the controls met, where the
// keyboard was first. A focus that stays after a press, leaves the window
// or goes to a hidden control is noted in `problems`, and so is a wanted
// control never met and a round that never comes back.
// With `settled`, a control counts as met only when the keys stay there
// once the press and its release have been taken (a control that hands
// them on at once is passed over, not reached).
inline std::vector<QWidget*> WalkUntilAllMet(const char* key, const std::vector<QWidget*>& wanted, QStringList& problems,
                                             bool settled = false, QWidget* window = nullptr)
{
    // The focus stays where it is over several rounds of events, longer
    // than the program's short timers after a key (a third of a second).
    const auto settle = [settled] {
        if (!settled)
            return;
        QWidget* last = Focus();
        int rounds = 0;
        waitUntil(
            [&] {
                QTest::qWait(40);
                rounds = Focus() == last ? rounds + 1 : 0;
                last = Focus();
                return rounds >= 8;
            },
            10000);
    };
    const QString name = QString::fromLatin1(key);
    settle();
    std::vector<QWidget*> met{Focus()};
    // The wanted controls may go with a page laid out again meanwhile.
    std::vector<QPointer<QWidget>> missing;
    for (QWidget* w : wanted)
        if (w != Focus())
            missing.emplace_back(w);
    const auto stillMissing = [&] {
        return std::any_of(missing.begin(), missing.end(), [](const QPointer<QWidget>& w) { return !w.isNull(); });
    };
    // The first place of the round where Tab stops: where the keys were,
    // or the first control they went to from a place that is no stop (a
    // picture, a page view).
    QWidget* first = window && met.front() && IsWalkStop(met.front(), window) ? met.front() : nullptr;
    bool closed = false;
    for (int presses = 0; presses < 80; ++presses) {
        // Without the window, the walk ends once every control is met.
        if (!window && !stillMissing())
            break;
        QWidget* at = Focus();
        if (!KeyMovesFocus(key)) {
            problems << name + " stays in " + NameOf(at) + " after " + NamesOf(met);
            return met;
        }
        settle();
        if (Focus() == at) {
            problems << name + " comes back to " + NameOf(at) + " after " + NamesOf(met);
            return met;
        }
        QWidget* now = Focus();
        if (window && (!now || now->window() != window)) {
            problems << name + " takes the keys out of the window, to " + PlaceOf(now) + ", after " + NamesOf(met);
            return met;
        }
        if (window && !now->isVisible())
            problems << name + " gives the keys to the hidden " + NameOf(now) + " after " + NamesOf(met);
        const bool again = std::find(met.begin() + 1, met.end(), now) != met.end();
        met.push_back(now);
        missing.erase(std::remove(missing.begin(), missing.end(), now), missing.end());
        // A control that the window disables or hides as the keys move on
        // to a control of the page (a toolbar that follows the control
        // edited on the page) is no longer a place to stop; one that goes
        // as the keys go through the toolbars and the panels is passed over.
        if (window)
            missing.erase(std::remove_if(missing.begin(), missing.end(),
                                         [&](const QPointer<QWidget>& w) {
                                             if (!w || IsWalkStop(w, window))
                                                 return false;
                                             if (!InPageView(now))
                                                 problems << name + " passes over " + NameOf(w)
                                                                 + ", which goes as the keys go to " + NameOf(now)
                                                                 + " after " + NamesOf(met);
                                             return true;
                                         }),
                          missing.end());
        if (!first)
            first = now;
        else if (window && now == first) {
            closed = true;
            if (!stillMissing())
                break;
        }
        // Round a third time: the keys go round without the controls
        // still missing.
        if (std::count(met.begin(), met.end(), now) >= 3)
            break;
        if (window && again && now != first && !stillMissing()) {
            problems << name + " goes round again at " + NameOf(now) + " and never comes back to " + NameOf(first)
                        + ": " + NamesOf(met);
            break;
        }
    }
    for (const QPointer<QWidget>& w : missing)
        if (w)
            problems << name + " never reaches " + NameOf(w) + " in " + NamesOf(met);
    if (window && !closed && !stillMissing() && problems.isEmpty())
        problems << name + " never comes back to " + NameOf(first) + ": " + NamesOf(met);
    return met;
}

// The controls in the order Tab met them go in screen order: the toolbars'
// boxes row by row, left to right (behind a toolbar's overflow button in
// the order the toolbar holds them), then the panels beside the page and
// the page itself, left to right; Shift+Tab the other way. What stands on
// the page has orders of its own: the page is one place. Empty when in
// order.
inline QString ScreenOrderProblem(const TMainWindow& main, const std::vector<QWidget*>& met, bool forward)
{
    const int viewTop = main.view->mapToGlobal(QPoint(0, 0)).y();
    struct TPlace {
        QWidget* w;
        std::tuple<int, int, int> key;
    };
    std::vector<TPlace> round;
    for (QWidget* met1 : met) {
        QWidget* w = main.view->isAncestorOf(met1) ? main.view : met1;
        if (!round.empty() && round.back().w == w)
            continue;
        if (std::any_of(round.begin(), round.end(), [w](const TPlace& p) { return p.w == w; }))
            break; // round once
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        // A toolbar's controls stand in its row, in the toolbar's order.
        QWidget* item = w;
        while (item->parentWidget() && !qobject_cast<QToolBar*>(item->parentWidget()))
            item = item->parentWidget();
        auto* bar = qobject_cast<QToolBar*>(item->parentWidget());
        if (!bar) {
            round.push_back({w, r.bottom() <= viewTop ? std::make_tuple(0, r.y(), r.x() * 4096)
                                                      : std::make_tuple(1, r.x(), r.y())});
            continue;
        }
        const QPoint barAt = bar->mapToGlobal(QPoint(0, 0));
        int index = 0;
        const QList<QAction*> entries = bar->actions();
        while (index < entries.size() && bar->widgetForAction(entries[index]) != item)
            ++index;
        // Within a row, toolbar by toolbar (a squeezed toolbar may slide
        // under the next), then the control's place in its toolbar.
        round.push_back({w, std::make_tuple(0, barAt.y(), barAt.x() * 4096 + index)});
    }
    if (!forward)
        std::reverse(round.begin(), round.end());
    if (round.size() < 2)
        return {};
    // Going round, the order may start anywhere: it rises but once wraps.
    int falls = 0;
    for (size_t i = 0; i < round.size(); ++i)
        if (round[(i + 1) % round.size()].key < round[i].key)
            ++falls;
    if (falls <= 1)
        return {};
    QStringList names;
    for (const TPlace& p : round)
        names << NameOf(p.w);
    return QStringLiteral("goes round the window's controls out of screen order: ") + names.join(QStringLiteral(", "));
}

// Goes round the window with Tab, then with Shift+Tab, from where the
// keyboard is, in the state named; checks that the focus never stays, meets
// every place of the window where Tab stops and comes back, stops at no
// control of the page, page view or table as a whole, and leaves the layout,
// and what the caller watches, as it was.
inline void WalkRound(const TMainWindow& main, const QString& state, bool settled = false,
                      const std::function<QString()>& watched = {})
{
    QWidget* window = main.window;
    const std::string from = (main.name + QStringLiteral(", ") + state).toStdString();
    const QStringList layout = Layout(window);
    const QString before = watched ? watched() : QString();
    const std::vector<QWidget*> wanted = WalkStops(window);
    QElapsedTimer clock;
    clock.start();
    for (const char* key : {"Tab", "shift+Tab"}) {
        QStringList problems;
        const std::vector<QWidget*> met = WalkUntilAllMet(key, wanted, problems, settled, window);
        std::cout << "[ walk ] " << from << " " << key << ": " << NamesOf(met).toStdString() << " (" << clock.restart()
                  << " ms)\n";
        for (const QString& p : problems)
            ADD_FAILURE() << from << ": " << p.toStdString();
        for (QWidget* w : met) {
            EXPECT_TRUE(!OnPageControl(w) || w == met.front()) << from << ": " << key << " stops at " << NameOf(w).toStdString() << " in "
                                           << NamesOf(met).toStdString();
            // A page view (the window's, or a floating frame's inside the
            // page) and a table as a whole show no focus: a stop there is
            // a Tab the user sees do nothing (a click on a read-only page
            // may leave the keyboard in the window's view, to scroll).
            EXPECT_TRUE(!dynamic_cast<const TNXHCustomFrameSet*>(w) || w == met.front())
                << from << ": " << key << " stops at a page view (" << NameOf(w).toStdString() << ") in "
                << NamesOf(met).toStdString();
            EXPECT_TRUE(!dynamic_cast<const TMyyTable*>(w) || w == met.front())
                << from << ": " << key << " stops at the table as a whole in " << NamesOf(met).toStdString();
        }
        const QString order = ScreenOrderProblem(main, met, std::string(key) == "Tab");
        EXPECT_TRUE(order.isEmpty()) << from << ": " << key << " " << order.toStdString();
        EXPECT_EQ(Layout(window), layout) << from << ": " << key << " changed the layout";
        if (watched) {
            EXPECT_EQ(watched().toStdString(), before.toStdString()) << from << ": " << key << " changed the page";
        }
    }
}

// Shift+F10 opens the menu that a right click opens at the place: `put`
// gives the place the keys (a click there), the pointer moves away, and
// the menu the keys open is the one, with the same entries, that a right
// click at the point of the screen opens.
inline void MenuKeyOpensTheClickMenu(const TMainWindow& main, const QString& state, QPoint at,
                                     const std::function<bool()>& put)
{
    const std::string from = (main.name + QStringLiteral(", ") + state).toStdString();
    // A move onto where the pointer already is makes no motion for --sync
    // to wait for: it is not made.
    const auto moveTo = [](QPoint to) {
        return QCursor::pos() == to
            || tometest::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(to.x()),
                                  QString::number(to.y())});
    };
    ASSERT_TRUE(put()) << from << ": the keys did not get to the place: " << FocusChain();
    const QPoint away = main.window->mapToGlobal(QPoint(main.window->width() - 4, main.window->height() - 4));
    ASSERT_TRUE(moveTo(away)) << from;
    const tometest::TShownMenu byKeys = tometest::MenuOpenedByKeys("shift+F10");
    const tometest::TShownMenu byClick = tometest::MenuOpenedBy(
        [&] { return moveTo(at) && tometest::xdotool({QStringLiteral("click"), QStringLiteral("3")}); });
    std::cout << "[ menus ] " << from << ": Shift+F10 " << byKeys.name.toStdString() << ", right click "
              << byClick.name.toStdString() << " (" << byClick.entries.join(QStringLiteral(", ")).toStdString()
              << ")\n";
    EXPECT_NE(byClick.name, QStringLiteral("(none)")) << from << ": a right click opened no menu";
    EXPECT_EQ(byKeys.name.toStdString(), byClick.name.toStdString()) << from << ": Shift+F10 and a right click";
    EXPECT_EQ(byKeys.entries.join(QStringLiteral(", ")).toStdString(),
              byClick.entries.join(QStringLiteral(", ")).toStdString())
        << from << ": the entries of the menus that Shift+F10 and a right click open";
}

} // namespace mainwindowbykeys
