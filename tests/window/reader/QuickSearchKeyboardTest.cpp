// The reading window's quick-search box keeps the keyboard while its
// searches show one page after another: each Return goes on from the page
// shown, with the keys alone.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowManager.h"
#include "WindowTest.h"
#include "tests/window/authoring/PointerDrag.h"

#include "dialogs/uRegisterTools.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace quickSearchKeyboardTest {

using tometest::WindowManager;

class QuickSearchKeyboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterPageViewServices();
        RegisterToolDialogs();
    }
    void SetUp() override
    {
        std::string why;
        wm = WindowManager::shared(why);
        if (!wm)
            GTEST_SKIP() << "no window manager: " << why;
        if (!pointerdrag::HaveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no keyboard to type with";
        readertest::ClearReaderSettings();
        path = tometest::newScratchSubdir("quicksearchkeys") + "/libro.nxh";
        readertest::TBookPlan plan;
        plan.pages = {"portada", "uno con gato", "dos sin nada", "tres con gato", "cuatro gato"};
        pages = readertest::WriteBook(path, plan);
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    // The condition holds over ten rounds of events in a row.
    static bool Steadily(const std::function<bool()>& condition)
    {
        int rounds = 0;
        return tometest::waitUntil(
            [&] {
                QTest::qWait(30);
                rounds = condition() ? rounds + 1 : 0;
                return rounds >= 10;
            },
            5000);
    }
    static QString Focused()
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w->metaObject()->className() + QStringLiteral(":") + w->objectName() : QStringLiteral("(none)");
    }

    WindowManager* wm = nullptr;
    QString path;
    std::vector<int> pages;
};

TEST_F(QuickSearchKeyboardTest, EachReturnInTheBoxGoesOnToTheNextPageThatHoldsTheWord)
{
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    // Wide enough for the whole toolbar, the box included.
    form->resize(1000, 600);
    QLineEdit* box = form->QuickSearch();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    ASSERT_TRUE(tometest::waitUntil([&] { return box->isVisible(); }, 3000)) << "the toolbar hides the box";
    // The user puts the keyboard into the box once the window is active
    // and its first page has taken the keyboard.
    ASSERT_TRUE(Steadily([&] { return form->isActiveWindow() && form->Editor->isAncestorOf(QApplication::focusWidget()); }))
        << Focused().toStdString();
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
