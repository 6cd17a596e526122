#pragma once
#include <cstdint>

class TNXHparag;

// A character place: paragraph index and character index.
struct TNXHcharPos {
    int32_t paragraph = 0;
    int32_t character = 0;
};

// A place in a text box with where it sits on the screen. A line height
// below 0 means that the place has none.
struct TNXHtextPos {
    TNXHparag* paragraphRef = nullptr;
    int32_t paragraph = 0;
    int32_t line = 0;
    int32_t character = 0;
    int32_t y = 0;
    int32_t lineHeight = -1;
    int32_t x = 0;
    int32_t xEnd = 0;
};
