// Every tab of the special-links dialog ("Enlaces especiales:") is reached
// by the mouse at the size the dialog opens with: Insertar > Enlace
// Especial on a word of the examples book, then the tab bar's right arrow
// pressed with the real pointer until the last tab shown ("Otro", which
// holds "print current frame") lies whole in the bar, and that tab
// clicked. The arrow stays pressable while a shown tab lies past the bar's
// end.
#include "AuthoringWindow.h"
#include "WordClicks.h"
#include "Xdotool.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "dialogs/u3linkSpecF.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <sstream>

namespace specialLinkTabsReachTest {

using namespace authwin;

// The tab bar's scroll arrow that points that way; nullptr when the bar
// shows none.
QToolButton* ScrollArrow(QTabBar* bar, Qt::ArrowType way)
{
    for (QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (b->arrowType() == way && b->isVisible())
            return b;
    return nullptr;
}

// The part of the bar where tabs show: left of its scroll arrows.
int TabRoomRight(QTabBar* bar)
{
    int right = bar->width();
    for (QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (b->isVisible())
            right = std::min(right, b->x());
    return right;
}

// A click of the real pointer there. The server takes the move and the
// click in that order (a move made "--sync" to where the pointer already
// stands would wait for a motion that never comes).
bool ClickOnScreen(QWidget* widget, QPoint point)
{
    const QPoint at = widget->mapToGlobal(point);
    return tometest::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

class SpecialLinkTabsReachTest : public AuthoringWindowTest {
protected:
    SpecialLinkTabsReachTest() : AuthoringWindowTest("speclinktabs") {}
};

TEST_F(SpecialLinkTabsReachTest, TheLastTabIsReachedByTheBarsArrowAndAClick)
{
    if (!tometest::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed: no pointer to move";
    const std::string file = authtest::S(env.dir + "/ejemplos.nxh");
    {
        TNXHset examples;
        BuildExamplesBook(examples);
        ASSERT_TRUE(SaveBook(examples, file, 2, false));
    }
    OpenWindowOn(file);
    tometest::DoubleClickWord(Box(), "libro");
    if (HasFatalFailure())
        return;

    std::ostringstream seen; // what the answer met, for the failure
    bool reached = false;
    bool opened = false;
    tometest::ModalAnswer answer(tometest::modalOf<TFLinkSpec>(), [&](QWidget* w) {
        auto* d = qobject_cast<TFLinkSpec*>(w);
        opened = true;
        QTabWidget* tabs = d->PageControl1;
        QTabBar* bar = tabs->tabBar();
        const int last = tabs->indexOf(d->TSvarie);
        for (int i = last + 1; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                seen << "a tab after \"Otro\" is shown: " << tabs->tabText(i).trimmed().toStdString() << "\n";
        auto shownWhole = [&] {
            const QRect r = bar->tabRect(last);
            return r.left() >= 0 && r.right() < TabRoomRight(bar);
        };
        for (int press = 0; press < 20 && !shownWhole(); ++press) {
            QToolButton* right = ScrollArrow(bar, Qt::RightArrow);
            if (!right) {
                seen << "the bar shows no right arrow with \"Otro\" at " << bar->tabRect(last).x() << " in a bar "
                     << bar->width() << " wide\n";
                break;
            }
            if (!right->isEnabled()) {
                seen << "the right arrow greyed out after " << press << " presses with \"Otro\" at "
                     << bar->tabRect(last).left() << ".." << bar->tabRect(last).right() << " and the tabs' room ending at "
                     << TabRoomRight(bar) << "\n";
                break;
            }
            const int before = bar->tabRect(last).x();
            if (!ClickOnScreen(right, right->rect().center())) {
                seen << "xdotool failed\n";
                break;
            }
            if (!tometest::waitUntil([&] { return bar->tabRect(last).x() != before; }, 5000)) {
                seen << "press " << press + 1 << " on the right arrow moved no tab\n";
                break;
            }
        }
        if (shownWhole()) {
            ClickOnScreen(bar, bar->tabRect(last).center());
            reached = tometest::waitUntil([&] { return tabs->currentWidget() == d->TSvarie; }, 5000);
            if (!reached)
                seen << "a click on \"Otro\" left the tab " << tabs->tabText(tabs->currentIndex()).trimmed().toStdString()
                     << " shown\n";
        }
        d->reject();
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "Enlace Especial"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered() && !QApplication::activeModalWidget(); }, 15000))
        << "the special-links dialog did not open and close";
    ASSERT_TRUE(opened);
    EXPECT_TRUE(reached) << seen.str();
}

} // namespace specialLinkTabsReachTest
