#pragma once
// The size layout of the child frames of a frame: pixel children take their
// size, "*" children share what is left after the pixel and percent ones,
// percent children share the rest in proportion to their percents.
#include <cstdint>
#include <vector>

// The size unit of a frame record.
enum class TFrameUnit : uint8_t { Percent = 0, Pixels = 1, Star = 2 };

struct TFrameSizeEntry {
    TFrameUnit unit = TFrameUnit::Percent;
    int32_t percent = 100;  // read for percent children, written for pixel children
    int32_t pixelSize = 20; // pixel children may be shrunk to fit
    int32_t size = 0;       // result: the width or height given to the child
};

// No frame is wider or taller than this; larger stored sizes are damage.
constexpr int32_t kMaxFrameExtent = 32767;

// Lays out the children along a dimension of `available` pixels (the frame's
// width or height less the spacing between children). `shrinkPixels` lets
// pixel children that do not fit shrink in proportion (the editor does it,
// the reading program does not). Sizes never go below 0, and no space (zero
// or less) gives the percent and "*" children nothing rather than a fault.
// Percents are taken between 0 and 100 and pixel sizes between 0 and
// kMaxFrameExtent, so that a damaged record lays out and writes back sound
// values.
void ArrangeFrameSizes(int32_t available, std::vector<TFrameSizeEntry>& children, bool shrinkPixels);
