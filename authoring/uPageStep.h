#pragma once
// Where the page box leads: a typed page number, or one step of "Página +1"
// and "Página -1", over the page slots of a book, deleted slots included.
// Deleted slots are skipped in the direction of the move; the walk stays
// within the slots 0 to count - 1 and always ends. A page past the last
// slot is the new page (index count), which the box shows in red.
#include <cstdint>
#include <functional>

struct TPageTarget {
    int32_t page = 0;
    bool pastEnd = false; // the box shows its number in red
};

// Whether the slot at an index holds a live page.
using TPageSlotLive = std::function<bool(int32_t index)>;

// A typed number (negative counts as 0) from the page shown: the distance
// jumped is the step over deleted slots; a step of 0 moves by one, a step
// that would pass page 0 stops there.
TPageTarget TypedPageTarget(int32_t value, int32_t shown, int32_t count, const TPageSlotLive& live);

// One step (+1 or -1; 0 counts as +1) from the number in the box.
TPageTarget SteppedPageTarget(int32_t boxValue, int32_t tag, int32_t count, const TPageSlotLive& live);
