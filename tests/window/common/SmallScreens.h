#pragma once
// The small screens a main window must fit whole on: 800x600, and 1024x768
// with the desktop's scale of one and a half, each under openbox and under
// icewm. A test of them runs once per kind on a desktop of its own, and
// reads the screen, the room the window manager leaves to windows
// (_NET_WORKAREA) and the window's frame from the window system.
#include "OwnDesktop.h"
#include "WindowTest.h"

#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace owndesktop {

struct TDesktopKind {
    const char* manager;
    const char* screen;
    const char* scale; // QT_SCALE_FACTOR, empty for none
};

inline void PrintTo(const TDesktopKind& kind, std::ostream* out)
{
    *out << kind.manager << " on " << kind.screen << (*kind.scale ? " at the scale " : "") << kind.scale;
}

inline std::string NameOf(const ::testing::TestParamInfo<TDesktopKind>& info)
{
    std::string name = std::string(info.param.manager) + "_" + info.param.screen;
    if (*info.param.scale)
        name += "_scale" + std::string(info.param.scale);
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

inline const std::vector<TDesktopKind> kSmallScreens{
    {"openbox", "800x600", ""},
    {"icewm", "800x600", ""},
    {"openbox", "1024x768", "1.5"},
    {"icewm", "1024x768", "1.5"},
};

class SmallScreenTest : public ::testing::TestWithParam<TDesktopKind> {
protected:
    // Starts the desktop of the kind; skips when it cannot stand here.
    void SetUp() override
    {
        std::string why;
        if (!desktop.Start(GetParam().screen, QString::fromLatin1(GetParam().manager), why))
            GTEST_SKIP() << "no desktop with " << GetParam().manager << ": " << why;
        screen = desktop.Screen();
        const std::vector<int> area = Cardinals(QStringLiteral("-root"), "_NET_WORKAREA");
        room = area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : screen;
    }

    // The window, once its frame lies whole in the room; it must stay there
    // (a fitting that comes late, or a place the program takes again, shows
    // within a few seconds). Where it stood is left in lastSeen.
    void ExpectWholeInTheRoom(const QString& window)
    {
        TWindowOnScreen seen;
        const auto whole = [&] { return WindowOnScreen(window, seen) && seen.framed && room.contains(seen.outside); };
        const std::string where = " in the room " + Text(room) + " of the screen " + Text(screen);
        ASSERT_TRUE(tometest::waitUntil(whole, 30000)) << "the main window stands " << Text(seen) << where;
        for (int i = 0; i < 8; ++i) {
            tometest::waitUntil([] { return false; }, 750);
            ASSERT_TRUE(whole()) << "the main window went from the room: " << Text(seen) << where;
        }
        lastSeen = seen;
    }

    TOwnDesktop desktop;
    QRect screen;
    QRect room;
    TWindowOnScreen lastSeen;
};

} // namespace owndesktop
