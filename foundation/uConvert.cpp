/*
 * Converts a length between metric units, inch-based units and screen pixels. Each source family
 * is first brought to one base unit, millimetres for the metric ones and points for inches and
 * picas, and the inner switch goes on from there to the target. Only the steps to or from pixels
 * use the screen resolution.
 */
#include "foundation/uConvert.h"

#include <cmath>

namespace {
constexpr double kInchPerMm = 0.03937007874;
}

int ScreenPixelsPerInch()
{
    return 96;
}

float ConvertUnits(TUnitOfMeasure from, TUnitOfMeasure to, float value)
{
    if (value == 0.0f)
        return value;
    const int fromUnit = static_cast<int>(from), toUnit = static_cast<int>(to);
    // An enum value outside the list comes back unconverted, so the switches below need no
    // default.
    if (fromUnit < umCentimetres || fromUnit > umPixel || toUnit < umCentimetres || toUnit > umPixel)
        return value;
    const double ppi = ScreenPixelsPerInch();
    float v = value;
    switch (from) {
    case umCentimetres:
    case umMillimeters:
        if (from == umCentimetres)
            v = static_cast<float>(v * 10.0);
        switch (to) {
        case umCentimetres:
            v = static_cast<float>(v * 0.1);
            break;
        case umMillimeters:
            break;
        case umInches:
        case umPoints:
        case umPica:
            // Inches and picas are reached through points: 25.4 mm gives 72 points, then 12 picas
            // or 1 inch.
            v = static_cast<float>(v * kInchPerMm * 72.0);
            if (to == umPica)
                v = static_cast<float>(v * (1.0 / 6.0));
            else if (to == umInches)
                v = static_cast<float>(v * (1.0 / 72.0));
            break;
        case umPixel:
            v = static_cast<float>(v * kInchPerMm * ppi);
            if (!std::isfinite(v))
                v = 1.0f; // a failed millimetre to pixel step gives 1
            break;
        }
        break;
    case umInches:
    case umPoints:
    case umPica:
        if (from == umPica)
            v = static_cast<float>(v * 6.0);
        else if (from == umInches)
            v = static_cast<float>(v * 72.0);
        switch (to) {
        case umMillimeters:
        case umCentimetres:
            // 36 points make 12.7 mm, then 1.27 cm.
            v = static_cast<float>(v * (1.0 / 72.0) * 25.4);
            if (to == umCentimetres)
                v = static_cast<float>(v * 0.1);
            break;
        case umPoints:
            break;
        case umPica:
            v = static_cast<float>(v * (1.0 / 6.0));
            break;
        case umInches:
            v = static_cast<float>(v * (1.0 / 72.0));
            break;
        case umPixel:
            // At 96 pixels per inch, 12 points give 16 pixels.
            v = static_cast<float>(v * (1.0 / 72.0) * ppi);
            break;
        }
        break;
    case umPixel:
        switch (to) {
        case umMillimeters:
        case umCentimetres: {
            if (ppi == 0)
                return value; // a failed pixel to millimetre step leaves the value
            const float mm = static_cast<float>(v / ppi * 25.4);
            // An infinite or NaN result hands back the caller's value, unlike the opposite
            // direction, which falls back to 1.
            if (!std::isfinite(mm))
                return value;
            v = mm;
            if (to == umCentimetres)
                v = static_cast<float>(v * 0.1);
            break;
        }
        case umInches:
        case umPoints:
        case umPica:
            // 48 pixels give 36 points, then 6 picas or half an inch.
            v = static_cast<float>(v / ppi * 72.0);
            if (to == umPica)
                v = static_cast<float>(v * (1.0 / 6.0));
            else if (to == umInches)
                v = static_cast<float>(v * (1.0 / 72.0));
            break;
        case umPixel:
            break;
        }
        break;
    }
    return v;
}
