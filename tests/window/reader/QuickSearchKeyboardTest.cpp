// The reading window's quick-search box keeps the keyboard while its
// searches show one page after another: each Return goes on from the page
// shown, with the keys alone.
#include "ReaderTestUtil.h"
#include "ReaderWindowFixture.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "dialogs/uRegisterTools.h"
#include "pageview/uNXHCornice.h"
#include "reader/u3MainFormR.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace quickSearchKeyboardTest {

using tometest::WindowManager;

class QuickSearchKeyboardTest : public readerwindow::ReaderWindowFixture {
protected:
    static void SetUpTestSuite()
    {
        ReaderWindowFixture::SetUpTestSuite();
        RegisterToolDialogs();
    }
    void SetUp() override
    {
        ReaderWindowFixture::SetUp();
        if (IsSkipped())
            return;
        path = tometest::newScratchSubdir("quicksearchkeys") + "/libro.nxh";
        readertest::TBookPlan plan;
        plan.pages = {"portada", "uno con gato", "dos sin nada", "tres con gato", "cuatro gato"};
        pages = readertest::WriteBook(path, plan);
    }

    QString path;
    std::vector<int> pages;
};

TEST_F(QuickSearchKeyboardTest, EachReturnInTheBoxGoesOnToTheNextPageThatHoldsTheWord)
{
    // The user puts the keyboard into the box once the window is active
    // and its first page has taken the keyboard.
    ASSERT_NO_FATAL_FAILURE(Start({path.toStdString()}));
    // Wide enough for the whole toolbar, the box included.
    form->resize(1000, 600);
    QLineEdit* box = form->QuickSearch();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    ASSERT_TRUE(tometest::waitUntil([&] { return box->isVisible(); }, 3000)) << "the toolbar hides the box";
    box->setFocus(Qt::ShortcutFocusReason);
    ASSERT_TRUE(Steadily([&] { return box->hasFocus(); })) << Focused().toStdString();
    WindowManager::typeKeys(QStringLiteral("gato"));
    ASSERT_TRUE(tometest::waitUntil([&] { return box->text() == QStringLiteral("gato"); }, 3000))
        << "the box holds \"" << box->text().toStdString() << "\"; the keyboard is at " << Focused().toStdString()
        << (form->isActiveWindow() ? "" : " (the window is not active)");

    for (int expected : {pages[1], pages[3], pages[4]}) {
        SCOPED_TRACE(expected);
        WindowManager::pressKey(QStringLiteral("Return"));
        EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == expected; }, 5000))
            << "page " << form->Editor->MainPageNumber() << " shown";
        // What the page shown does with the keyboard once it is built.
        for (int round = 0; round < 20; ++round) {
            QTest::qWait(20);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(box->hasFocus()) << "the keyboard went to " << Focused().toStdString();
    }
}

} // namespace quickSearchKeyboardTest
