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
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace {

class NoDisplay : public ::testing::Environment {
public:
    explicit NoDisplay(std::string why) : why_(std::move(why)) {}
    void SetUp() override { GTEST_SKIP() << "window tests skipped: " << why_; }

private:
    std::string why_;
};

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
    if (listingOnly(argc, argv) || !display.start(geometry, why)) {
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
