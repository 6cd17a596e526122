// Entry of the window test executables: each test process starts a
// virtual X display of its own and runs Qt on the xcb platform, with a
// private settings store as in every other test. Without Xvfb the tests
// are skipped with a message. A watchdog fails any test that leaves a
// modal window open without an answer (WindowTest.h).
#include "PrivateDisplay.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class NoDisplay : public ::testing::Environment {
public:
    explicit NoDisplay(std::string why) : why_(std::move(why)) {}
    void SetUp() override { GTEST_SKIP() << "window tests skipped: " << why_; }

private:
    std::string why_;
};

// The monitors TOME_TEST_MONITORS names ("1280x900+1024x768"), side by
// side from the left, their tops in a line; empty for one.
std::vector<std::pair<int, int>> MonitorsAsked()
{
    std::vector<std::pair<int, int>> monitors;
    const char* asked = std::getenv("TOME_TEST_MONITORS");
    for (std::string rest = asked ? asked : ""; !rest.empty();) {
        const size_t plus = rest.find('+');
        const std::string one = rest.substr(0, plus);
        rest = plus == std::string::npos ? std::string() : rest.substr(plus + 1);
        int width = 0, height = 0;
        if (std::sscanf(one.c_str(), "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
            monitors.emplace_back(width, height);
    }
    return monitors;
}

// Lays the monitors out on the display's one screen, as a desktop lays out
// two outputs (RandR monitors, which the window manager and Qt read as the
// desktop's monitors); false, with the reason, when the display cannot.
bool LayOutMonitors(const std::vector<std::pair<int, int>>& monitors, std::string& why)
{
    const std::string tool = "xrandr";
    if (std::system("command -v xrandr >/dev/null 2>&1") != 0) {
        why = "xrandr is not installed (x11-xserver-utils): no second monitor";
        return false;
    }
    int left = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const auto [width, height] = monitors[i];
        // A monitor of 96 dots an inch; the first takes the screen's output.
        const std::string command = tool + " --setmonitor tome" + std::to_string(i) + " " + std::to_string(width) + "/"
                                    + std::to_string(width * 254 / 960) + "x" + std::to_string(height) + "/"
                                    + std::to_string(height * 254 / 960) + "+" + std::to_string(left) + "+0 "
                                    + (i == 0 ? "screen" : "none") + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            why = "the display took no monitor (" + command + ")";
            return false;
        }
        left += width;
    }
    return true;
}

bool listingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// Under the leak checker no library is unloaded before the process ends:
// the graphics driver that the video output loads is unloaded at exit,
// and the blocks it never freed would be reported with no library name,
// which no suppression can match and no one can trace.
extern "C" int dlclose(void*)
{
    return 0;
}
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("TOME_TEST_DATA", TOME_TEST_DATA_DIR, 0);
    const QByteArray config = (tometest::scratchDir() + "/config").toUtf8();
    setenv("TOME_CONFIG_DIR", config.constData(), 1);
    unsetenv("WAYLAND_DISPLAY");

    tometest::PrivateDisplay display;
    std::string why;
    // The screen's size: 1280 x 900, or the one TOME_TEST_SCREEN names
    // ("800x600"), for the tests that check what a small screen shows.
    const char* screen = std::getenv("TOME_TEST_SCREEN");
    std::string geometry = screen && *screen ? screen : "1280x900";
    // The program's scale: TOME_TEST_SCALE ("2", "1.25") runs Qt at that
    // factor, on a screen as large in the program's pixels as the usual one.
    if (const char* scale = std::getenv("TOME_TEST_SCALE"); scale && *scale && !(screen && *screen)) {
        const double factor = std::atof(scale);
        if (factor > 0) {
            geometry = std::to_string(static_cast<int>(1280 * factor)) + "x"
                       + std::to_string(static_cast<int>(900 * factor));
            setenv("QT_SCALE_FACTOR", scale, 1);
        }
    }
    // Two monitors side by side: one screen that holds them both.
    const std::vector<std::pair<int, int>> monitors = MonitorsAsked();
    if (monitors.size() > 1) {
        int width = 0, height = 0;
        for (const auto& [w, h] : monitors) {
            width += w;
            height = std::max(height, h);
        }
        geometry = std::to_string(width) + "x" + std::to_string(height);
    }
    if (listingOnly(argc, argv) || !display.start(geometry, why)
        || (monitors.size() > 1 && !LayOutMonitors(monitors, why))) {
        if (!listingOnly(argc, argv))
            std::cerr << "window tests skipped: " << why << "\n";
        // Listing and skipping need no window system.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!listingOnly(argc, argv))
            ::testing::AddGlobalTestEnvironment(new NoDisplay(why));
    } else {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        tometest::startModalWatchdog();
        result = RUN_ALL_TESTS();
    }
    return result;
}
