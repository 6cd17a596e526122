// The size layout of child frames.
#include "pageview/uNXHCornice_arrange.h"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>

namespace frameArrangeTest {

namespace {

using U = TFrameUnit;

// One number serves both sized units, and the unit decides which entry field receives it. A star
// needs no number, so the tables give it 0.
struct Child {
    U unit;
    int32_t value; // percent or pixel size
};

// Runs the layout on fresh entries and returns just the sizes, in child order. The percent written
// back for pixel children is dropped here, so tests that check it build their entries themselves.
std::vector<int32_t> Arrange(int32_t available, const std::vector<Child>& children, bool shrink = true)
{
    std::vector<TFrameSizeEntry> entries;
    for (const Child& c : children) {
        TFrameSizeEntry e;
        e.unit = c.unit;
        // Stars take the other branch too, so their 0 lands in the percent field.
        if (c.unit == U::Pixels)
            e.pixelSize = c.value;
        else
            e.percent = c.value;
        entries.push_back(e);
    }
    // The layout works in place: it reads unit, pixelSize and percent from each entry and leaves
    // the result in size.
    ArrangeFrameSizes(available, entries, shrink);
    std::vector<int32_t> sizes;
    for (const auto& e : entries)
        sizes.push_back(e.size);
    return sizes;
}

TEST(FrameArrangeTest, SizesByUnit)
{
    // Percents are weights against their own sum, not against 100: 30 and 30 in 400 pixels give
    // 200 each. In the crowded row 90 pixels leave 10, of which the star keeps 1 and the percent
    // child gets 9. With half to even, 2.5 becomes 2 twice, so one of the 5 pixels stays unused.
    struct Case {
        const char* what;
        int32_t available;
        std::vector<Child> children;
        // When false, pixel children keep their sizes even past the space: 300 and 100 stay in a
        // frame of 200.
        bool shrink;
        std::vector<int32_t> sizes;
    } cases[] = {
        {"pixels that do not fit shrink", 200, {{U::Pixels, 300}, {U::Pixels, 100}}, true, {150, 50}},
        {"the reading program keeps them", 200, {{U::Pixels, 300}, {U::Pixels, 100}}, false, {300, 100}},
        {"percents share all the space", 400, {{U::Percent, 30}, {U::Percent, 30}}, true, {200, 200}},
        {"percents share in proportion", 400, {{U::Percent, 25}, {U::Percent, 75}}, true, {100, 300}},
        {"a star takes the rest", 497, {{U::Pixels, 200}, {U::Star, 0}}, true, {200, 297}},
        {"stars share the rest", 500, {{U::Pixels, 100}, {U::Star, 0}, {U::Star, 0}}, true, {100, 200, 200}},
        {"percents beside pixels", 300, {{U::Pixels, 100}, {U::Percent, 50}, {U::Percent, 50}}, true, {100, 100, 100}},
        {"a crowded star keeps one percent", 100, {{U::Pixels, 90}, {U::Percent, 50}, {U::Star, 0}}, true, {90, 9, 1}},
        {"half rounds to even", 5, {{U::Percent, 50}, {U::Percent, 50}}, true, {2, 2}},
        {"no space gives nothing", 0, {{U::Percent, 50}, {U::Star, 0}, {U::Pixels, 10}}, true, {0, 0, 0}},
        {"negative space gives nothing", -6, {{U::Percent, 50}, {U::Star, 0}}, true, {0, 0}},
        {"zero percents", 100, {{U::Percent, 0}, {U::Percent, 0}}, true, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Arrange(c.available, c.children, c.shrink), c.sizes) << c.what;
}

TEST(FrameArrangeTest, ADamagedRecordsSizesAreHeldToWhatAFrameCanBe)
{
    // Sizes and percents from a damaged frame map: every child gets a size
    // inside the frame, together they do not run past it, and the percent
    // written back for a pixel child is a percent.
    struct Case {
        const char* what;
        int32_t available;
        std::vector<Child> children;
        bool shrink;
    } cases[] = {
        {"negative percent", 400, {{U::Percent, -50}, {U::Percent, 150}}, true},
        {"huge percents", 400, {{U::Percent, INT_MAX}, {U::Percent, INT_MAX}, {U::Star, 0}}, true},
        {"lowest percent", 400, {{U::Percent, INT_MIN}, {U::Star, 0}}, false},
        {"negative pixels", 400, {{U::Pixels, INT_MIN}, {U::Pixels, INT_MIN + 1}, {U::Percent, 100}}, true},
        {"negative pixels, reading", 400, {{U::Pixels, -300}, {U::Star, 0}}, false},
        {"huge pixels, reading", 400, {{U::Pixels, INT_MAX}, {U::Star, 0}}, false},
        {"huge pixels", 400, {{U::Pixels, INT_MAX}, {U::Pixels, INT_MAX}, {U::Percent, 50}}, true},
        {"huge space", INT_MAX, {{U::Percent, 50}, {U::Percent, 50}, {U::Pixels, 7}}, true},
    };
    // These rows check limits rather than exact sizes, so they hold however the damaged values are
    // corrected.
    for (const Case& c : cases) {
        std::vector<TFrameSizeEntry> entries;
        for (const Child& child : c.children) {
            TFrameSizeEntry e;
            e.unit = child.unit;
            (child.unit == U::Pixels ? e.pixelSize : e.percent) = child.value;
            entries.push_back(e);
        }
        ArrangeFrameSizes(c.available, entries, c.shrink);
        // 64 bits wide, so that adding several very large sizes cannot overflow and hide an
        // overrun.
        int64_t total = 0;
        for (const TFrameSizeEntry& e : entries) {
            EXPECT_GE(e.size, 0) << c.what;
            // Without shrinking, a pixel child may be larger than the space, so the greater of the
            // two limits applies.
            EXPECT_LE(e.size, std::max(c.available, kMaxFrameExtent)) << c.what;
            if (e.unit == U::Pixels) {
                EXPECT_GE(e.percent, 0) << c.what;
                EXPECT_LE(e.percent, 100) << c.what;
            }
            total += e.size;
        }
        // Unshrunk pixel sizes may together exceed the frame, so the sum is limited only when
        // shrinking.
        if (c.shrink) {
            EXPECT_LE(total, std::min<int64_t>(c.available, kMaxFrameExtent)) << c.what;
        }
    }
}

TEST(FrameArrangeTest, PixelChildrenGetTheirPercentWritten)
{
    std::vector<TFrameSizeEntry> entries(2);
    entries[0].unit = U::Pixels;
    entries[0].pixelSize = 120;
    entries[1].unit = U::Star;
    // 120 of 400 pixels is 30 percent, and the star takes the remaining 280.
    ArrangeFrameSizes(400, entries, true);
    EXPECT_EQ(entries[0].percent, 30);
    EXPECT_EQ(entries[1].size, 280);
}

} // namespace

} // namespace frameArrangeTest
