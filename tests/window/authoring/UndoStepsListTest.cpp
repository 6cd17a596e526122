// The undo commands follow the undo list: "Deshacer varios" closed with
// Escape undoes nothing and is at once available again, and its list opens
// a second time and undoes what is chosen there. "Enlazar a la página
// siguiente" is one command and one undo step: one "Deshacer" gives the
// page back as it was, and the undo list holds as many steps as before.
#include "AuthoringWindow.h"

#include "RealKeys.h"
#include "book/uUndoBox.h"
#include "platform/Streams.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace undoStepsListTest {

using namespace authwin;

// Waits, while the program runs, for the list of undo steps to drop, notes
// how many steps it offers and presses the key on the keyboard. A list
// still open 10 s after it dropped is closed as a click elsewhere closes
// it, and says so.
class TStepListAnswer {
public:
    explicit TStepListAnswer(QString key) : m_key(std::move(key))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    bool seen() const { return m_rows >= 0; }
    int rows() const { return m_rows; }
    std::string trouble;

private:
    void Poll()
    {
        auto* box = dynamic_cast<TUndoBox*>(QApplication::activePopupWidget());
        if (!box || !box->isVisible())
            return;
        if (m_pressing)
            return;
        if (m_rows < 0) {
            m_rows = box->count();
            m_shown.start();
            m_pressing = true;
            if (!tometest::PressKeys({m_key}))
                trouble = "xdotool could not press " + m_key.toStdString();
            m_pressing = false;
            return;
        }
        if (m_shown.elapsed() > 10000) {
            trouble = "the list was still open 10 s after " + m_key.toStdString();
            box->hide();
        }
    }

    QString m_key;
    QTimer m_timer;
    QElapsedTimer m_shown;
    int m_rows = -1;
    bool m_pressing = false;
};

class UndoStepsListTest : public AuthoringWindowTest {
protected:
    UndoStepsListTest() : AuthoringWindowTest("undosteps") {}

    void SetUp() override
    {
        if (!tometest::HaveRealKeys())
            GTEST_SKIP() << "xdotool is not installed: no keyboard to press";
        std::vector<int32_t> pages;
        OpenWindowOn(authtest::WriteBook(env.dir + "/deshacer.nxh", {"primera linea", "segunda"}, &pages));
        ASSERT_EQ(pages.size(), 2u);
        ASSERT_NE(Box(), nullptr);
        ASSERT_EQ(Steps(), 0);
    }

    // The page's whole text as the box writes it into the book.
    std::string PageMarkup()
    {
        TMemoryStream stream;
        Box()->WriteParagraphs(stream);
        return stream.Bytes();
    }

    // The caret after the character, by a click on the text.
    void ClickAfter(int character)
    {
        TNXHbox* box = Box();
        const TNXHtextPos at = box->Navigator().Resolve(TNXHcharPos{0, character});
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(at.x + 1, at.y + 4));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == box; }, 5000))
            << "the click did not select the page's text";
    }

    // The "Deshacer varios" button of the toolbar.
    QToolButton* DropButton()
    {
        QAction* item = form->Item("UndoDrop");
        for (QToolBar* bar : form->findChildren<QToolBar*>())
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item)); button && bar->isVisible())
                return button;
        return nullptr;
    }

    std::string UndoCommands()
    {
        std::string all;
        for (const char* name : {"EditUndoItem", "UndoButton", "UndoDrop"}) {
            QAction* item = form->Item(name);
            all += std::string(name) + (item && item->isEnabled() ? " on; " : " off; ");
        }
        QToolButton* button = DropButton();
        all += std::string("button ") + (!button ? "none" : button->isEnabled() ? "on" : "off");
        return all;
    }
};

TEST_F(UndoStepsListTest, TheStepListClosedWithEscapeLeavesDeshacerVariosAvailable)
{
    // Two steps: typing, then typing again after the caret was placed.
    ClickAfter(7);
    tometest::typeText(Box(), QStringLiteral("XY"));
    ClickAfter(2);
    tometest::typeText(Box(), QStringLiteral("Z"));
    ASSERT_EQ(Steps(), 2) << LastCaption();
    const std::string typed = authtest::Texts(Box());
    const std::string allOn = "EditUndoItem on; UndoButton on; UndoDrop on; button on";
    ASSERT_EQ(UndoCommands(), allOn);
    QToolButton* button = DropButton();
    ASSERT_NE(button, nullptr) << "no toolbar shows \"Deshacer varios\"";

    {
        TStepListAnswer escape(QStringLiteral("Escape"));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ASSERT_TRUE(tometest::waitUntil([&] { return escape.seen() && !QApplication::activePopupWidget(); }))
            << "the list of steps did not drop and close";
        EXPECT_EQ(escape.trouble, "");
        EXPECT_EQ(escape.rows(), 2);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Steps(), 2) << "Escape undid a step";
    EXPECT_EQ(authtest::Texts(Box()), typed);
    EXPECT_EQ(UndoCommands(), allOn) << "after Escape";

    // The list drops again; Enter undoes the newest step.
    {
        TStepListAnswer enter(QStringLiteral("Return"));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ASSERT_TRUE(tometest::waitUntil([&] { return enter.seen() && !QApplication::activePopupWidget(); }, 5000))
            << "the list of steps did not drop again; " << UndoCommands();
        EXPECT_EQ(enter.trouble, "");
    }
    ASSERT_TRUE(tometest::waitUntil([&] { return Steps() == 1; })) << "Enter did not undo one step: " << Steps();
    EXPECT_EQ(authtest::Texts(Box()), "primeraXY linea|");
    EXPECT_EQ(UndoCommands(), allOn);
}

TEST_F(UndoStepsListTest, OneDeshacerTakesTheLinkToTheNextPageAwayWhole)
{
    ClickAfter(7);
    const std::string before = PageMarkup();
    const int steps = Steps();

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", QString::fromUtf8("Enlazar a la página siguiente")}));
    ASSERT_TRUE(tometest::waitUntil([&] { return Box()->Model().ParagraphCount() == 3; })) << authtest::Texts(Box());
    EXPECT_EQ(authtest::Texts(Box()), "primera|(contin\xFA" "a...)| linea|");
    EXPECT_EQ(Steps(), steps + 1) << "one command, one step";

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Deshacer"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return Steps() <= steps; })) << "Deshacer undid nothing";
    QCoreApplication::processEvents();
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(PageMarkup(), before);
    EXPECT_EQ(authtest::Texts(Box()), "primera linea|");
}

} // namespace undoStepsListTest
