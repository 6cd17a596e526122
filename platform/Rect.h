#pragma once
#include <cstdint>

// A rectangle as the window system gives it: the right and bottom edges lie
// just outside the area (a rectangle from 0 to 8 is 8 pixels wide).
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
