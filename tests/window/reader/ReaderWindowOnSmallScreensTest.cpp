// The reading program started on a book as a user starts it on a small
// screen (800x600; 1024x768 with the desktop's scale of one and a half),
// under openbox and under icewm: whatever size the book's author gave its
// window on a larger screen, the main window's frame, title bar and status
// bar lie whole in the room the window manager leaves to windows, and stay
// there. Read from the window system, never from the program.
#include "ReaderProcess.h"
#include "ReaderTestUtil.h"
#include "SmallScreens.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace readerWindowOnSmallScreensTest {

using readerprocess::TReaderProcess;

// While it lives, the programs this process starts take the desktop's
// scale.
class TScaleForPrograms {
public:
    explicit TScaleForPrograms(const char* scale)
    {
        if (const char* now = std::getenv("QT_SCALE_FACTOR"))
            m_previous = now;
        if (*scale)
            setenv("QT_SCALE_FACTOR", scale, 1);
        else
            unsetenv("QT_SCALE_FACTOR");
    }
    ~TScaleForPrograms()
    {
        if (m_previous)
            setenv("QT_SCALE_FACTOR", m_previous->c_str(), 1);
        else
            unsetenv("QT_SCALE_FACTOR");
    }
    TScaleForPrograms(const TScaleForPrograms&) = delete;
    TScaleForPrograms& operator=(const TScaleForPrograms&) = delete;

private:
    std::optional<std::string> m_previous;
};

class ReaderWindowOnSmallScreensTest : public owndesktop::SmallScreenTest {
protected:
    void SetUp() override
    {
        if (!readerprocess::WhyNotRunnable().isEmpty())
            GTEST_SKIP() << readerprocess::WhyNotRunnable().toStdString();
        SmallScreenTest::SetUp();
    }
};

TEST_P(ReaderWindowOnSmallScreensTest, TheMainWindowOfABookLiesWholeOnTheScreen)
{
    const TScaleForPrograms scale(GetParam().scale);

    struct Case {
        const char* name;
        int mode;             // the book's window mode: 0 normal, 2 centred
        const char* rdwindow; // the size its author gave the window
    };
    const Case cases[] = {
        {"plain", 0, ""},
        {"normal, 1000x700", 0, "1,0,0,0,1000,700,0,0,0,"},
        {"centred, 1000x700", 2, "1,0,0,0,1000,700,0,0,0,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = tometest::newScratchSubdir(QStringLiteral("readersmallscreen"));
        readertest::TBookPlan plan;
        plan.windowMode = c.mode;
        plan.rdwindow = c.rdwindow;
        const QString book = dir + QStringLiteral("/libro.nxh");
        readertest::WriteBook(book, plan);
        TReaderProcess program({book}, dir);
        const QString window = program.MainWindow(QStringLiteral("libro.nxh"), 60000);
        ASSERT_FALSE(window.isEmpty()) << "no main window; " << program.HowItEnded().toStdString();
        ASSERT_NO_FATAL_FAILURE(ExpectWholeInTheRoom(window));
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, ReaderWindowOnSmallScreensTest, ::testing::ValuesIn(owndesktop::kSmallScreens),
                         owndesktop::NameOf);

} // namespace readerWindowOnSmallScreensTest
