// The reading program started as a user starts it, under a real window
// manager that stacks its windows: each box that a start raises while the
// start-up splash still stands (a password of the start page or of a
// frame of it, the refusal of a password on the command line, a damaged
// book) is the window on top, one at a time and in order, and takes the
// keys typed at it; once they are answered the main window is on top.
#include "ReaderProcess.h"
#include "ProtectedSplitBook.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowManager.h"
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHframeTree.h"
#include "platform/Streams.h"

#include <QFile>

#include <gtest/gtest.h>

namespace desktopStartBoxesTest {

using readerprocess::TReaderProcess;
using tometest::WindowManager;

// A box to answer: the title of its window and the keys that answer it.
struct TBox {
    const char* title;
    const char* typed; // typed before Return; nullptr: Return alone
};

TEST(DesktopStartBoxesTest, EachStartBoxIsOnTopInTurnAndTakesTheKeys)
{
    std::string why;
    WindowManager* wm = WindowManager::shared(why);
    if (!wm)
        GTEST_SKIP() << "no window manager: " << why;
    if (!readerprocess::WhyNotRunnable().isEmpty())
        GTEST_SKIP() << readerprocess::WhyNotRunnable().toStdString();

    const QString dir = tometest::newScratchSubdir("desktopstart");
    // "marcos" is split: its left frame shows the protected page.
    readertest::TBookPlan plan = tometest::ProtectedSplitBookPlan();
    plan.title = "Libro protegido";
    const QString book = dir + "/protegido.nxh";
    const std::vector<int> pages = readertest::WriteBook(book, plan);
    ASSERT_EQ(pages.size(), 4u);
    // A book cut short after its header.
    const QString damaged = dir + "/cortado.nxh";
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tometest::readFile(book).left(2100));
    }

    struct Case {
        QStringList args;
        std::vector<TBox> boxes;
    } cases[] = {
        {{book, "/RESETPASS", "/PAGE=" + QString::number(pages[1])}, {{"Tomescribe", "CLAVE"}}},
        {{book, "/RESETPASS", "/PAGE=" + QString::number(pages[2]), "/PASS1=CLAVE"},
         {{"Information", nullptr}, {"Tomescribe", "CLAVE"}}},
        {{book, "/RESETPASS", "/PAGE=" + QString::number(pages[2])}, {{"Tomescribe", "OTRA"}, {"Information|Warning!|Error!", nullptr}}},
        {{damaged}, {{"Information|Warning!|Error!", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        TReaderProcess reader(c.args, dir);
        ASSERT_TRUE(reader.Running());
        for (const TBox& box : c.boxes) {
            QString seen;
            ASSERT_TRUE(wm->waitForTopmost(box.title, &seen))
                << "the box \"" << box.title << "\" is not on top; stacked: " << seen.toStdString();
            // Answered with the keyboard, as the window manager gave it.
            if (box.typed)
                WindowManager::typeKeys(box.typed);
            WindowManager::pressKey("Return");
            ASSERT_TRUE(tometest::waitUntil([&] { return WindowManager::title(wm->topmost()) != seen; }))
                << "the box \"" << seen.toStdString() << "\" took no keys";
        }
        // Answered: the main window is on top and no box is left.
        QString seen;
        const bool mainOnTop = wm->waitForTopmost("(protegido|cortado|Sin Título).nxh - Tomescribe|Sin Título - Tomescribe", &seen,
                                       40000);
        EXPECT_TRUE(mainOnTop) << "screen: " << (mainOnTop ? QString() : tometest::saveScreenOfTest("start")).toStdString()
            << "; stacked: " << seen.toStdString() << "; the program's windows: "
            << reader.WindowTitles().join(" | ").toStdString() << "; it said: " << reader.Errors().toStdString();
        EXPECT_TRUE(reader.Running());
    }
}

} // namespace desktopStartBoxesTest
