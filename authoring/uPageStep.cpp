#include "authoring/uPageStep.h"

namespace {

// Skips deleted slots from `page` by `step` (never 0) while the next slot
// is inside the book; a move that reaches or passes page 0 ends there.
int32_t SkipDeletedSlots(int32_t page, int32_t step, int32_t count, const TPageSlotLive& live)
{
    while (!live(page)) {
        const int64_t next = static_cast<int64_t>(page) + step;
        if (next >= count)
            break;
        if (next <= 0)
            return 0;
        page = static_cast<int32_t>(next);
    }
    return page;
}

// No live page at the slot: the new page past the end.
TPageTarget Settle(int32_t page, bool pastEnd, int32_t count, const TPageSlotLive& live)
{
    if (page < 0 || page >= count || !live(page))
        page = count;
    return {page, pastEnd};
}

} // namespace

TPageTarget TypedPageTarget(int32_t value, int32_t shown, int32_t count, const TPageSlotLive& live)
{
    if (value < 0)
        value = 0;
    if (value >= count)
        return Settle(value, true, count, live);
    int64_t step = static_cast<int64_t>(value) - shown;
    if (step == 0)
        step = 1;
    if (step > count)
        step = count;
    if (step < -static_cast<int64_t>(count))
        step = -static_cast<int64_t>(count);
    return Settle(SkipDeletedSlots(value, static_cast<int32_t>(step), count, live), false, count, live);
}

TPageTarget SteppedPageTarget(int32_t boxValue, int32_t tag, int32_t count, const TPageSlotLive& live)
{
    const int32_t step = tag == 0 ? 1 : tag;
    const int64_t wanted = static_cast<int64_t>(boxValue) + tag;
    if (wanted >= count)
        return Settle(count, true, count, live);
    const int32_t page = wanted < 0 ? 0 : static_cast<int32_t>(wanted);
    if (page == 0)
        return Settle(page, false, count, live);
    return Settle(SkipDeletedSlots(page, step, count, live), false, count, live);
}
