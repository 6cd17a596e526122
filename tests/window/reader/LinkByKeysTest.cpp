// A link of a read page is followed by keys as by a double click: the
// quick search puts the found word of the link under the keys, Tab brings
// the keys to the page and F2 follows the link there, to the page that a
// double click on the word shows. Real keys under a window manager.
#include "ReaderTestUtil.h"
#include "ReaderWindowFixture.h"
#include "TestEnv.h"
#include "WindowManager.h"
#include "WindowTest.h"
#include "tests/window/common/WordClicks.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "book/uNXHset.h"
#include "dialogs/uRegisterTools.h"
#include "book/uNXHfile.h"
#include "pageview/uNXHCornice.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace linkByKeysTest {

using tometest::WindowManager;

class LinkByKeysTest : public readerwindow::ReaderWindowFixture {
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
        path = tometest::newScratchSubdir("linkbykeys") + "/ejemplos.nxh";
        TNXHset book;
        BuildExamplesBook(book);
        ASSERT_TRUE(SaveBook(book, path.toStdString(), 2, false));
    }
    TNXHbox* Box() { return form->Editor->GetMainTextBox(); }
    // Presses Tab until the keys are at the widget.
    static bool TabTo(QWidget* widget)
    {
        for (int presses = 0; presses < 8 && QApplication::focusWidget() != widget; ++presses) {
            QWidget* at = QApplication::focusWidget();
            WindowManager::pressKey(QStringLiteral("Tab"));
            tometest::waitUntil([&] { return QApplication::focusWidget() != at; }, 3000);
        }
        return QApplication::focusWidget() == widget;
    }
    void ShowCover()
    {
        form->Editor->SetMainPageNumber(0);
        readertest::Settle(*form);
        ASSERT_EQ(form->Editor->MainPageNumber(), 0);
    }

    QString path;
};

TEST_F(LinkByKeysTest, F2FollowsTheLinkOfTheWordTheQuickSearchFound)
{
    ASSERT_NO_FATAL_FAILURE(Start({path.toStdString()}));
    form->resize(1000, 700);
    readertest::Settle(*form);
    ASSERT_NO_FATAL_FAILURE(ShowCover());

    // What a double click on the word shows.
    const QPoint word = tometest::PointOfWord(Box(), "Escribir");
    ASSERT_GE(word.x(), 0) << "the word is not on the cover";
    tometest::DoubleClickAt(Box(), word);
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() != 0; }, 10000))
        << "the double click followed no link";
    const int32_t target = form->Editor->MainPageNumber();

    ASSERT_NO_FATAL_FAILURE(ShowCover());
    QLineEdit* search = form->QuickSearch();
    ASSERT_TRUE(search && search->isEnabled());
    ASSERT_TRUE(tometest::waitUntil([&] { return search->isVisible(); }, 3000)) << "the toolbar hides the box";
    // The page shown takes the keys; Tab brings them to the box.
    Steadily([&] { return QApplication::focusWidget() == Box(); });
    ASSERT_TRUE(TabTo(search)) << "Tab never reached the quick search: " << Focused().toStdString();
    WindowManager::typeKeys(QStringLiteral("Escribir"));
    ASSERT_TRUE(tometest::waitUntil([&] { return search->text() == QStringLiteral("Escribir"); }, 3000));
    WindowManager::pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(tometest::waitUntil([&] { return Box() && Box()->Selection().hasSelection; }, 10000))
        << "the search selected nothing";
    ASSERT_EQ(form->Editor->MainPageNumber(), 0) << "the word is on the cover";

    ASSERT_TRUE(TabTo(Box())) << "Tab never reached the page: " << Focused().toStdString();
    ASSERT_TRUE(Box()->Selection().hasSelection) << "Tab lost the word found";
    WindowManager::pressKey(QStringLiteral("F2"));
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == target; }, 10000))
        << "F2 showed page " << form->Editor->MainPageNumber() << ", the double click " << target;
}

} // namespace linkByKeysTest
