// The reading window's remarks panel opened from the Ebook menu with the
// keys alone takes the keyboard: what the user types next goes into the
// remark, and closing the panel the same way gives the keyboard back to the
// page.
#include "ReaderTestUtil.h"
#include "ReaderWindowFixture.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "pageview/uNXHCornice.h"
#include "reader/u3MainFormR.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace remarksKeyboardTest {

using tometest::WindowManager;

class RemarksKeyboardTest : public readerwindow::ReaderWindowFixture {
protected:
    void SetUp() override
    {
        ReaderWindowFixture::SetUp();
        if (IsSkipped())
            return;
        path = tometest::newScratchSubdir("remarkskeys") + "/libro.nxh";
        readertest::TBookPlan plan;
        plan.pages = {"portada", "una p\xE1gina para comentar"};
        pages = readertest::WriteBook(path, plan);
    }

    QString path;
    std::vector<int> pages;
};

TEST_F(RemarksKeyboardTest, TheRemarksOpenedFromTheMenuTakeWhatIsTyped)
{
    ASSERT_NO_FATAL_FAILURE(Start({path.toStdString(), "/PAGE=" + std::to_string(pages[1])}));
    auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("RemarksMemo"));
    ASSERT_NE(memo, nullptr);

    // Ebook / elibro, then the remarks item by its mnemonic.
    WindowManager::pressKey(QStringLiteral("alt+e"));
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000))
        << "the Ebook menu did not open";
    WindowManager::pressKey(QStringLiteral("o"));
    ASSERT_TRUE(tometest::waitUntil([&] { return memo->isVisible() && !QApplication::activePopupWidget(); }, 3000))
        << "the remarks did not show";
    WindowManager::typeKeys(QStringLiteral("nota"));
    EXPECT_TRUE(tometest::waitUntil([&] { return memo->toPlainText() == QStringLiteral("nota"); }, 3000))
        << "the remarks hold \"" << memo->toPlainText().toStdString() << "\"; the keyboard is at "
        << Focused().toStdString();

    // Closed the same way: the keyboard goes back to the page.
    WindowManager::pressKey(QStringLiteral("alt+e"));
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000))
        << "the Ebook menu did not open";
    WindowManager::pressKey(QStringLiteral("o"));
    ASSERT_TRUE(tometest::waitUntil([&] { return !memo->isVisible() && !QApplication::activePopupWidget(); }, 3000))
        << "the remarks did not go";
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor->isAncestorOf(QApplication::focusWidget()); }, 3000))
        << "the keyboard is at " << Focused().toStdString();
    EXPECT_EQ(memo->toPlainText().toStdString(), "nota");
}

} // namespace remarksKeyboardTest
