// A dialog's front timer moves the focus to its first field when it ticks,
// unless the user has already moved it. A key or mouse button the user is
// holding on a button at that moment is not undone by the tick: the button
// is pressed when let go, and the tick comes after.
#include "foundation/KoTimer.h"
#include "foundation/uFrontTimer.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace frontTimerTest {

// A dialog with a field the tick gives the focus to, and an Ok button.
struct Dialog {
    QDialog dialog;
    QLineEdit* field = new QLineEdit(&dialog);
    QPushButton* ok = new QPushButton(QStringLiteral("&Ok"), &dialog);
    int clicks = 0;
    TFrontTimer front{dialog, 600, [this] { field->setFocus(); }};

    Dialog()
    {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(field);
        layout->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, &dialog, [this] { ++clicks; });
    }
    bool Show()
    {
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            return false;
        front.Start();
        return true;
    }
    // The tick of the timer, as the shared timer gives it.
    void Tick()
    {
        TKoSingleTimer* timer = front.Timer();
        timer->OnTimer()(timer);
    }
};

struct Hold {
    const char* name;
    std::function<void(QPushButton*)> press;
    std::function<void(QPushButton*)> release;
};

TEST(FrontTimerTest, AButtonHeldByKeyOrMouseAtTheTickIsPressedWhenLetGo)
{
    const Hold holds[] = {
        {"space bar", [](QPushButton* b) { QTest::keyPress(b, Qt::Key_Space); },
         [](QPushButton* b) { QTest::keyRelease(b, Qt::Key_Space); }},
        {"mouse", [](QPushButton* b) { QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center()); },
         [](QPushButton* b) { QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center()); }},
    };
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.name);
        Dialog d;
        ASSERT_TRUE(d.Show());
        d.ok->setFocus();
        hold.press(d.ok);
        ASSERT_TRUE(d.ok->isDown());

        d.Tick(); // while the button is held
        EXPECT_TRUE(d.ok->isDown()) << "the tick let the button go";
        EXPECT_EQ(QApplication::focusWidget(), d.ok);
        EXPECT_TRUE(d.front.Pending()) << "the tick did not wait for the button";

        hold.release(d.ok);
        EXPECT_EQ(d.clicks, 1);
        d.Tick(); // the tick after: it leaves the focus where the user put it
        EXPECT_FALSE(d.front.Pending());
        EXPECT_EQ(QApplication::focusWidget(), d.ok);
    }
}

// A key pressed before the tick and let go moves nothing back; the tick
// with no key used gives the field the focus.
TEST(FrontTimerTest, TheTickAfterAKeyLetGoKeepsTheFocusAndWithoutOneMovesIt)
{
    {
        Dialog d;
        ASSERT_TRUE(d.Show());
        d.ok->setFocus();
        QTest::keyClick(d.ok, Qt::Key_A);
        d.Tick();
        EXPECT_FALSE(d.front.Pending());
        EXPECT_EQ(QApplication::focusWidget(), d.ok);
    }
    {
        Dialog d;
        ASSERT_TRUE(d.Show());
        d.ok->setFocus();
        d.Tick();
        EXPECT_FALSE(d.front.Pending());
        EXPECT_EQ(QApplication::focusWidget(), d.field);
    }
}

} // namespace frontTimerTest
