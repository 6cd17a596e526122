// What the program options reach beyond the book and the page view: the
// find window and the link explorer on top of other windows or not
// ("CercaTop"), and the mouse-cursor set ("Cursors") from the main
// window's loading of the options.
#include "AuthoringFixture.h"

#include "authoring/u3MainForm.h"
#include "authoring/uSearchCommands.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "platform/MessageBox.h"
#include "platform/ScreenCursors.h"
#include "tools/uRegisterTools.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <gtest/gtest.h>

namespace programOptionsWindowsTest {

using namespace authtest;

namespace {

struct TOptionsToolDialogs {
    TOptionsToolDialogs() { RegisterToolDialogs(); }
    ~TOptionsToolDialogs()
    {
        for (const char* name : {"TFcerca", "TFricerca", "TFopzProg", "TFwordcount"})
            DialogFactories::Unregister(name);
    }
};

class ProgramOptionsWindowsTest : public ::testing::Test, public TBookWindow {
protected:
    ProgramOptionsWindowsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        WriteOption("CercaTop", "");
        WriteOption("Cursors", "");
        StartWindow(WriteBook(env.dir + "/opciones.nxh", {"uno dos tres", "cuatro"}));
        Reopen();
    }
    ~ProgramOptionsWindowsTest() override
    {
        WriteOption("CercaTop", "");
        WriteOption("Cursors", "");
        if (form)
            form->LoadProgramOptions();
    }
    TOptionsToolDialogs tools;
    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
};

} // namespace

TEST_F(ProgramOptionsWindowsTest, CercaTopReachesTheFindWindowAndTheLinkExplorer)
{
    Reopen(); // the commands see the registered windows
    WriteOption("CercaTop", "1");
    form->Item("Cercaconoperatori1")->trigger();
    QDialog* find = form->SearchCommands()->FindDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "taken when made";
    EXPECT_TRUE(find->isVisible());

    form->Item("Ricercheipertestualiecancellazioni1")->trigger();
    auto explorers = [&] {
        QDialog* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("TFricerca"))
                found = qobject_cast<QDialog*>(w);
        return found;
    };
    QDialog* explorer = explorers();
    ASSERT_NE(explorer, nullptr);
    EXPECT_TRUE(explorer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // new options: the find window is hidden and becomes a normal window;
    // the link explorer follows and stays shown
    WriteOption("CercaTop", "0");
    form->LoadProgramOptions();
    EXPECT_FALSE(find->isVisible());
    EXPECT_FALSE(find->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(explorer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(explorer->isVisible());

    WriteOption("CercaTop", "1");
    form->LoadProgramOptions();
    EXPECT_TRUE(find->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(explorer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(ProgramOptionsWindowsTest, TheCursorSetFollowsTheOption)
{
    WriteOption("Cursors", "3");
    form->LoadProgramOptions();
    EXPECT_EQ(platform::ScreenCursor(2, Qt::ArrowCursor).pixmap().width(), 32);
    EXPECT_EQ(platform::EditCursorId(), 9);
    WriteOption("Cursors", "0");
    form->LoadProgramOptions();
    EXPECT_EQ(platform::ScreenCursor(2, Qt::ArrowCursor).pixmap().width(), 16);
    EXPECT_EQ(platform::EditCursorId(), platform::kSystemTextCursor);
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace programOptionsWindowsTest
