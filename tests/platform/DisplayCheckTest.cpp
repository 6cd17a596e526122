// The display check before the toolkit starts: which environments and
// arguments leave the windows somewhere to go.
#include "platform/DisplayCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace displayCheckTest {

namespace {

TEST(DisplayCheckTest, ADisplayOrAPluginThatNeedsNoneIsEnough)
{
    // The plugin named decides which variable counts: with xcb a set WAYLAND_DISPLAY does not
    // help, with wayland a set DISPLAY does not, and offscreen needs neither. The last row has
    // both sources disagree: the argument xcb wins over offscreen in the environment, and as no
    // DISPLAY is set the message must appear.
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::vector<std::string> args;
        bool found;
    } cases[] = {
        {"nothing set", {}, {}, false},
        {"empty DISPLAY", {{"DISPLAY", ""}}, {}, false},
        {"X display", {{"DISPLAY", ":0"}}, {}, true},
        {"Wayland display", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {"offscreen plugin", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        {"xcb plugin without X", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
        {"wayland plugin without Wayland", {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, {}, false},
        {"xcb plugin with X", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, {}, true},
        {"offscreen argument", {}, {"-platform", "offscreen"}, true},
        {"offscreen argument form two", {}, {"-platform=offscreen"}, true},
        {"argument over environment", {{"QT_QPA_PLATFORM", "offscreen"}}, {"-platform", "xcb"}, false},
    };
    for (const Case& c : cases) {
        // The strings must all be in argStore before argv takes pointers into them, since a later
        // insert could move them. The first entry stands for the program's own path, as in a real
        // argv.
        std::vector<std::string> argStore{"/usr/bin/tomescribe"};
        argStore.insert(argStore.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& a : argStore)
            argv.push_back(a.data());
        const auto env = c.env;
        const std::string line = platform::missingDisplayMessage(
            "tomescribe", static_cast<int>(argv.size()), argv.data(), [&env](const char* name) -> const char* {
                // An unset variable gives null and an empty one gives "", so the first two rows
                // take different paths to the same answer.
                const auto it = env.find(name);
                return it == env.end() ? nullptr : it->second.c_str();
            });
        EXPECT_EQ(line.empty(), c.found) << c.what << ": " << line;
        if (!c.found) {
            EXPECT_EQ(line.find('\n'), std::string::npos) << c.what;
            // rfind with position 0 can match only at the start, so this checks the prefix.
            EXPECT_EQ(line.rfind("tomescribe: no display found", 0), 0u) << line;
            EXPECT_NE(line.find("xvfb-run"), std::string::npos) << line;
            EXPECT_NE(line.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << line;
        }
    }
}

} // namespace

} // namespace displayCheckTest
