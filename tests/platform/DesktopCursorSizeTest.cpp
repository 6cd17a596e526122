// The size of the pointers the desktop asks for: the variable first, then
// the X resource, then the themes' 24 pixels times the screen's ratio.
#include "platform/DesktopCursorSize.h"

#include <gtest/gtest.h>

namespace desktopCursorSizeTest {

TEST(DesktopCursorSize, TheVariableThenTheResourceThenTheScreensRatio)
{
    const std::string resources = "Xft.dpi:\t192\nXcursor.theme:\tAdwaita\nXcursor.size:\t40\n";
    struct Case {
        const char* variable;
        std::string resources;
        double ratio;
        int size;
    };
    const Case cases[] = {
        {"48", resources, 1.0, 48},     // the variable wins
        {nullptr, resources, 2.0, 40},  // then the resource
        {"", resources, 1.0, 40},       // an empty variable names nothing
        {"grande", resources, 1.0, 40}, // nor one that is no number
        {"0", resources, 1.0, 40},
        {nullptr, "Xft.dpi:\t96\n", 1.0, 24}, // the themes' size at 96 dots
        {nullptr, "", 2.0, 48},
        {nullptr, "", 1.25, 30},
        {nullptr, "", 1.5, 36},
        {nullptr, "Xcursor.size:\t-3\n", 1.0, 24},
        {nullptr, "Xcursor.size: 32", 1.0, 32}, // the last line, no line end
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::DesktopCursorSize(c.variable, c.resources, c.ratio), c.size)
            << (c.variable ? c.variable : "(unset)") << " / " << c.resources << " / " << c.ratio;
}

} // namespace desktopCursorSizeTest
