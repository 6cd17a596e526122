// Where the page box leads over a book with deleted page slots.
#include "authoring/uPageStep.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pageStepTest {

// Ten slots; 2, 3, 4, 7 and 9 deleted.
const std::set<int32_t> kDeleted = {2, 3, 4, 7, 9};
// The bounds test makes this usable for whatever index a search asks about: outside 0 to 9 nothing
// is live.
bool Live(int32_t i) { return i >= 0 && i < 10 && !kDeleted.count(i); }
// The same book with its cover deleted as well.
bool LiveNoCover(int32_t i) { return i != 0 && Live(i); }
// For the searches that can find nothing; they have to end instead of running for ever.
bool NoneLive(int32_t) { return false; }

// One row: value is the number typed and shown the page left. Their difference gives the direction
// and the step size of the search.
struct TTypedCase {
    const char* what;
    int32_t value, shown;
    bool (*live)(int32_t);
    int32_t page;
    bool red;
};

// The search starts at the typed number and goes on by the distance from the shown page. From 0 to
// 2 the step is 2: 2 and 4 are deleted, 6 is live. From 8 to 3 it is -5, which would reach -2 and
// stops at 0.
TEST(PageStep, TypedNumberSkipsDeletedSlotsWithinTheBookAndEnds)
{
    const TTypedCase cases[] = {
        {"live page", 5, 0, Live, 5, false},
        {"deleted, jump of 2 lands on a live page", 3, 1, Live, 5, false},
        {"deleted run, step 1", 2, 1, Live, 5, false},
        {"big forward step", 2, 0, Live, 6, false},
        {"last slot deleted: the new page", 9, 8, Live, 10, false},
        {"backwards to page 0", 4, 6, Live, 0, false},
        {"a step that would pass page 0 stops there", 3, 8, Live, 0, false},
        {"a step of 0 moves by one", 3, 3, Live, 5, false},
        {"past the end is red and the new page", 12, 1, Live, 10, true},
        {"exactly the count", 10, 1, Live, 10, true},
        {"negative counts as 0", -4, 5, Live, 0, false},
        {"a live page of a book without cover", 1, 5, LiveNoCover, 1, false},
        {"down to a deleted cover: the new page", 0, 1, LiveNoCover, 10, false},
        {"no live page at all ends", 5, 5, NoneLive, 10, false},
        {"no live page, backwards, ends", 3, 9, NoneLive, 10, false},
    };
    for (const TTypedCase& c : cases) {
        // The count, 10, is also the answer for "new page", one past the last slot.
        const TPageTarget t = TypedPageTarget(c.value, c.shown, 10, c.live);
        EXPECT_EQ(t.page, c.page) << c.what;
        EXPECT_EQ(t.pastEnd, c.red) << c.what;
    }
}

struct TStepCase {
    const char* what;
    int32_t box, tag;
    bool (*live)(int32_t);
    int32_t page;
    bool red;
};

// Here the walk goes one slot at a time in the direction of tag. Red depends on the first target:
// 9 + 1 is already 10 and red, while 8 + 1 is the deleted 9 and reaches 10 by skipping, so it is
// not.
TEST(PageStep, StepsSkipDeletedSlotsInTheirDirection)
{
    const TStepCase cases[] = {
        {"+1 to a live page", 0, 1, Live, 1, false},
        {"+1 over a deleted run", 1, 1, Live, 5, false},
        {"-1 over a deleted run", 5, -1, Live, 1, false},
        {"-1 on page 0 stays", 0, -1, Live, 0, false},
        {"+1 onto the deleted last slot: the new page", 8, 1, Live, 10, false},
        {"+1 on the last slot: the new page in red", 9, 1, Live, 10, true},
        {"+1 past the new page stays on it", 10, 1, Live, 10, true},
        {"-1 from the new page", 10, -1, Live, 8, false},
        {"-1 onto a deleted cover: the new page", 1, -1, LiveNoCover, 10, false},
        {"a step of 0 stays on a live page", 1, 0, Live, 1, false},
        {"a step of 0 on a deleted page moves on", 2, 0, Live, 5, false},
        {"nothing live, ends", 4, 1, NoneLive, 10, false},
        {"nothing live, backwards, ends", 6, -1, NoneLive, 10, false},
    };
    for (const TStepCase& c : cases) {
        const TPageTarget t = SteppedPageTarget(c.box, c.tag, 10, c.live);
        EXPECT_EQ(t.page, c.page) << c.what;
        EXPECT_EQ(t.pastEnd, c.red) << c.what;
    }
}

} // namespace pageStepTest
