#pragma once
// Line layout: a paragraph is broken into lines at blanks over the widths
// its characters were measured with, each line is aligned or justified,
// embedded objects are measured, and the paragraph gets its vertical
// extent in the box. Characters are measured when they enter a paragraph;
// layout measures only the embedded objects.
#include <cstdint>

class TNXHparag;

// The largest page text height a page scroll range could once reach; kept
// for the height-capped flag, which no longer caps anything.
inline constexpr int32_t kScrollHeightCap = 32600;

// Lays the paragraph out with its top at `top` (box coordinates) in the
// layout width of its box; returns the y where the next paragraph starts.
// The first paragraph of a page's text starts at its top space whatever
// `top` says.
int32_t LayoutParagraph(TNXHparag& paragraph, int32_t top);
