#pragma once
// The percent sizes of on-page controls: a width in percent of the
// reference width, a height in percent of the visible height (the page
// surface's client height in the page's own text box, the host box's
// height in a text object's box), and back when a resize ends.
class TMyyVisual;

struct TPercentBase {
    int referenceWidth = 0;
    int visibleHeight = 0;
    // The control stands in the page's own text box (not a text object's).
    bool inPageBox = true;
};
TPercentBase PercentBaseOf(const TMyyVisual& control);

// percent of base.
int PercentOf(int base, int percent);
// value as a percent of base; the fallback when base is 0.
int ToPercent(int value, int base, int fallback);
