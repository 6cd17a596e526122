// The size layout of child frames.
#include "pageview/uNXHCornice_arrange.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {
// Rounds half to even (the default rounding mode of the floating point
// unit), held inside the range of the result.
int32_t RoundHalfEven(double v)
{
    const double r = std::nearbyint(v);
    if (!(r > INT32_MIN)) // NaN too
        return r > 0 ? INT32_MAX : INT32_MIN;
    return r >= double(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(r);
}
} // namespace

void ArrangeFrameSizes(int32_t available, std::vector<TFrameSizeEntry>& children, bool shrinkPixels)
{
    if (children.empty())
        return;
    // A damaged record may hold any number: sizes and percents are taken
    // inside what a frame can be.
    available = std::clamp(available, -kMaxFrameExtent, kMaxFrameExtent);
    for (auto& c : children) {
        c.percent = std::clamp(c.percent, 0, 100);
        c.pixelSize = std::clamp(c.pixelSize, 0, kMaxFrameExtent);
    }
    if (shrinkPixels) {
        int64_t fixed = 0;
        for (const auto& c : children)
            fixed += c.unit == TFrameUnit::Pixels ? c.pixelSize : 5;
        if (fixed > available && fixed > 0)
            for (auto& c : children)
                if (c.unit == TFrameUnit::Pixels)
                    c.pixelSize = static_cast<int32_t>(int64_t(c.pixelSize) * std::max(available, 0) / fixed);
    }

    int64_t remaining = available;
    double pctSum = 0;
    int starCount = 0;
    for (auto& c : children) {
        switch (c.unit) {
        case TFrameUnit::Pixels:
            if (available > 0)
                c.percent = static_cast<int32_t>(std::min<int64_t>(int64_t(c.pixelSize) * 100 / available, 100));
            remaining -= c.pixelSize;
            c.size = std::max(0, c.pixelSize);
            break;
        case TFrameUnit::Percent: pctSum += c.percent; break;
        case TFrameUnit::Star: ++starCount; break;
        }
    }

    if (available <= 0) {
        // No room: what is not sized in pixels gets nothing.
        for (auto& c : children)
            if (c.unit != TFrameUnit::Pixels)
                c.size = 0;
        return;
    }
    // When percents and stars ask for more than is left, the stars keep a
    // share of one percent each; the percent children then share the rest
    // in proportion to their own percents, so that together they fill it
    // and never run past the frame.
    const double percentTotal = pctSum;
    if (remaining < (starCount + pctSum) * 0.01 * available)
        pctSum = double(remaining) / available * 100 - starCount;

    int32_t starSize = 0;
    if (starCount > 0) {
        starSize = RoundHalfEven(double(remaining) - pctSum * 0.01 * available) / starCount;
        remaining -= int64_t(starSize) * starCount;
    }
    for (auto& c : children) {
        if (c.unit == TFrameUnit::Percent)
            c.size = percentTotal > 0 ? RoundHalfEven(c.percent / percentTotal * double(remaining)) : 0;
        else if (c.unit == TFrameUnit::Star)
            c.size = starSize;
        c.size = std::max(0, c.size);
    }
}
