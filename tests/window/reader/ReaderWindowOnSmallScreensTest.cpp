// The reading program started on a book as a user starts it on a small
// screen (800x600; 1024x768 with the desktop's scale of one and a half),
// under openbox and under icewm: whatever size the book's author gave its
// window on a larger screen, the main window's frame, title bar and status
// bar lie whole in the room the window manager leaves to windows, and stay
// there. Read from the window system, never from the program.
#include "OwnDesktop.h"
#include "ReaderProcess.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <optional>

namespace readerWindowOnSmallScreensTest {

using owndesktop::TWindowOnScreen;
using readerprocess::TReaderProcess;

struct TDesktopKind {
    const char* manager;
    const char* screen;
    const char* scale; // QT_SCALE_FACTOR, empty for none
};

void PrintTo(const TDesktopKind& kind, std::ostream* out)
{
    *out << kind.manager << " on " << kind.screen << (*kind.scale ? " at the scale " : "") << kind.scale;
}

std::string NameOf(const ::testing::TestParamInfo<TDesktopKind>& info)
{
    std::string name = std::string(info.param.manager) + "_" + info.param.screen;
    if (*info.param.scale)
        name += "_scale" + std::string(info.param.scale);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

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

class ReaderWindowOnSmallScreensTest : public ::testing::TestWithParam<TDesktopKind> {
protected:
    owndesktop::TOwnDesktop desktop;
};

TEST_P(ReaderWindowOnSmallScreensTest, TheMainWindowOfABookLiesWholeOnTheScreen)
{
    if (!readerprocess::WhyNotRunnable().isEmpty())
        GTEST_SKIP() << readerprocess::WhyNotRunnable().toStdString();
    std::string why;
    if (!desktop.Start(GetParam().screen, QString::fromLatin1(GetParam().manager), why))
        GTEST_SKIP() << "no desktop with " << GetParam().manager << ": " << why;
    const QRect screen = desktop.Screen();
    const std::vector<int> area = owndesktop::Cardinals(QStringLiteral("-root"), "_NET_WORKAREA");
    const QRect room = area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : screen;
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
        TWindowOnScreen seen;
        const auto whole = [&] {
            return owndesktop::WindowOnScreen(window, seen) && seen.framed && room.contains(seen.outside);
        };
        const std::string where = " in the room " + owndesktop::Text(room) + " of the screen " + owndesktop::Text(screen);
        ASSERT_TRUE(tometest::waitUntil(whole, 30000)) << "the main window stands " << owndesktop::Text(seen) << where;
        for (int i = 0; i < 8; ++i) {
            tometest::waitUntil([] { return false; }, 750);
            ASSERT_TRUE(whole()) << "the main window went from the room: " << owndesktop::Text(seen) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, ReaderWindowOnSmallScreensTest,
                         ::testing::Values(TDesktopKind{"openbox", "800x600", ""},
                                           TDesktopKind{"icewm", "800x600", ""},
                                           TDesktopKind{"openbox", "1024x768", "1.5"},
                                           TDesktopKind{"icewm", "1024x768", "1.5"}),
                         NameOf);

} // namespace readerWindowOnSmallScreensTest
