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
// book, the page shown), as it was.
#include "DialogByKeys.h"
#include "WindowManager.h"
#include "WindowTest.h"

#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uDragCustomControl.h"
#include "textengine/uNXHbox.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// A place of the window where Tab stops: a control of the window that takes
// the keys by Tab itself (not through another widget), shown, enabled and
// not hidden by the page it stands on; not a control drawn on the page, a
// page view or a table as a whole, which show no focus.
inline bool IsWalkStop(const QWidget* w, const QWidget* window)
{
    if (w->window() != window || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy()
        || !w->isVisible() || !w->isEnabled())
        return false;
    if (OnPageControl(w) || dynamic_cast<const TNXHCustomFrameSet*>(w) || dynamic_cast<const TMyyTable*>(w))
        return false;
    return !w->visibleRegion().isEmpty();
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

// Presses the key (Tab or Shift+Tab) until the focus has met every wanted
// control, or has gone round more than twice; the controls met, where the
// keyboard was first. A focus that stays after a press is noted in
// `problems`, and so is a wanted control never met.
// With `settled`, a control counts as met only when the keys stay there
// once the press and its release have been taken (a control that hands
// them on at once is passed over, not reached).
inline std::vector<QWidget*> WalkUntilAllMet(const char* key, const std::vector<QWidget*>& wanted, QStringList& problems,
                                             bool settled = false)
{
    // The focus stays where it is over several rounds of events, longer
    // than the program's short timers after a key.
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
                return rounds >= 12;
            },
            10000);
    };
    settle();
    std::vector<QWidget*> met{Focus()};
    std::vector<QWidget*> missing;
    for (QWidget* w : wanted)
        if (w != Focus())
            missing.push_back(w);
    for (int presses = 0; presses < 40 && !missing.empty(); ++presses) {
        QWidget* at = Focus();
        if (!KeyMovesFocus(key)) {
            problems << QString::fromLatin1(key) + " stays in " + NameOf(at) + " after " + NamesOf(met);
            return met;
        }
        settle();
        if (Focus() == at) {
            problems << QString::fromLatin1(key) + " comes back to " + NameOf(at) + " after " + NamesOf(met);
            return met;
        }
        met.push_back(Focus());
        // Round a third time: the keys go round without the controls
        // still missing.
        if (settled && std::count(met.begin(), met.end(), Focus()) >= 3)
            break;
        missing.erase(std::remove(missing.begin(), missing.end(), Focus()), missing.end());
    }
    for (QWidget* w : missing)
        problems << QString::fromLatin1(key) + " never reaches " + NameOf(w) + " in " + NamesOf(met);
    return met;
}

// Goes round the window with Tab, then with Shift+Tab, from where the
// keyboard is; checks that the focus never stays, stops at no control of
// the page, meets the panels and each page shown, and leaves the layout as
// it was.
inline void WalkRound(const TMainWindow& main, const QString& from, bool settled = false)
{
    QWidget* window = main.window;
    const QStringList layout = Layout(window);
    std::vector<QWidget*> wanted = PageBoxes(main.view);
    for (const char* name : {"RemarksMemo", "ChapterTree", "QuickSearch", "HistoryCombo"})
        wanted.push_back(window->findChild<QWidget*>(QLatin1String(name)));
    for (const char* key : {"Tab", "shift+Tab"}) {
        QStringList problems;
        const std::vector<QWidget*> met = WalkUntilAllMet(key, wanted, problems, settled);
        std::cout << "[ walk ] " << from.toStdString() << " " << key << ": " << NamesOf(met).toStdString() << "\n";
        for (const QString& p : problems)
            ADD_FAILURE() << from.toStdString() << ": " << p.toStdString();
        for (QWidget* w : met) {
            EXPECT_FALSE(OnPageControl(w)) << from.toStdString() << ": " << key << " stops at " << NameOf(w).toStdString()
                                           << " in " << NamesOf(met).toStdString();
            // A page view (the window's, or a floating frame's inside the
            // page) and a table as a whole show no focus: a stop there is
            // a Tab the user sees do nothing (a click on a read-only page
            // may leave the keyboard in the window's view, to scroll).
            EXPECT_TRUE(!dynamic_cast<const TNXHCustomFrameSet*>(w) || w == met.front())
                << from.toStdString() << ": " << key << " stops at a page view (" << NameOf(w).toStdString()
                << ") in " << NamesOf(met).toStdString();
            EXPECT_TRUE(!dynamic_cast<const TMyyTable*>(w) || w == met.front())
                << from.toStdString() << ": " << key << " stops at the table as a whole in "
                << NamesOf(met).toStdString();
        }
        EXPECT_EQ(Layout(window), layout) << from.toStdString() << ": " << key << " changed the layout";
    }
}

} // namespace mainwindowbykeys
