#pragma once
// Choosing an entry of a pop-up menu as a user does: a right click on a
// widget, then the entry taken from the menu that opens.
#include "WindowTest.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tometest {

// Right-clicks the widget at the point and chooses the entry (its object
// name) of the pop-up menu that opens, which must be `popup`, with the
// keyboard; fails, naming the entries offered, when the menu does not
// open or offers the entry disabled or hidden (the menu is then closed).
inline void ChooseFromPopup(QMenu* popup, QWidget* widget, QPoint at, const char* entry)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(popup, nullptr) << "no pop-up menu for " << entry;
    struct TState {
        bool done = false, chosen = false;
        QStringList offered;
    };
    auto state = std::make_shared<TState>();
    const QMetaObject::Connection c = QObject::connect(popup, &QMenu::aboutToShow, popup, [popup, entry, state] {
        QMetaObject::invokeMethod(
            popup,
            [popup, entry, state] {
                for (QAction* a : popup->actions()) {
                    state->offered << a->objectName() + (a->isEnabled() ? "" : "(off)");
                    if (a->objectName() == QLatin1String(entry) && a->isEnabled() && a->isVisible()) {
                        state->chosen = true;
                        popup->setActiveAction(a);
                    }
                }
                state->done = true;
                QTest::keyClick(popup, state->chosen ? Qt::Key_Return : Qt::Key_Escape);
            },
            Qt::QueuedConnection);
    });
    QTest::mouseClick(widget, Qt::RightButton, Qt::NoModifier, at);
    const bool shown = waitUntil([&] { return state->done; });
    QObject::disconnect(c);
    const std::string name = popup->objectName().toStdString();
    ASSERT_TRUE(shown) << "no pop-up menu " << name;
    ASSERT_TRUE(state->chosen) << entry << " is not offered in " << name << ": "
                               << state->offered.join(' ').toStdString();
    QCoreApplication::processEvents();
}

} // namespace tometest
