/*
 * Works out a window layout from a mode number and the "rdwindow" text, as plain values, with no
 * window touched and no state kept.
 */
#include "reader/uReaderLayout.h"

#include "book/uRdWindow.h"

#include <cstddef>

namespace {

// Only a field without a value takes the fallback; a given 0 is kept, so a width of 0 does not
// become 100.
int RdField(const TRdWindowText& t, std::size_t i, int fallback) { return t.fields[i].value_or(fallback); }

} // namespace

TRdWindow ParseRdWindow(const std::string& text)
{
    const TRdWindowText f = ParseRdWindowText(text);
    TRdWindow w;
    w.sizeFlag = RdField(f, 0, 0) != 0;
    w.noMenu = RdField(f, 1, 0) != 0;
    w.noToolbars = RdField(f, 2, 0) != 0;
    w.borderless = RdField(f, 3, 0) != 0;
    w.width = RdField(f, 4, 100);
    w.height = RdField(f, 5, 100);
    w.left = RdField(f, 6, 0);
    w.top = RdField(f, 7, 0);
    return w;
}

TReaderLayout ComputeReaderLayout(int mode, const std::string& rdwindow)
{
    TReaderLayout l;
    l.maximised = mode == 1 || mode == 10;
    if (!rdwindow.empty()) {
        const TRdWindow w = ParseRdWindow(rdwindow);
        l.sizeFlag = w.sizeFlag;
        l.noMenu = w.noMenu;
        l.noToolbars = w.noToolbars;
        l.borderless = w.borderless;
        l.width = w.width;
        l.height = w.height;
        l.left = w.left;
        l.top = w.top;
    } else {
        // Without "rdwindow" text the mode alone decides: 1 and 10 hide menu, toolbars and border,
        // other modes keep them, and the sizes stay 0, not ParseRdWindow's 100. With text, its
        // flags win even in a maximised mode.
        l.noMenu = l.noToolbars = l.borderless = l.maximised;
    }
    switch (mode) {
    case 1:
        l.fullScreenMode = true;
        break;
    case 2:
        l.placement = TLayoutPlacement::Centre;
        break;
    case 3:
        l.placement = TLayoutPlacement::AtPosition;
        break;
    case 10:
        l.forcedFullScreen = true;
        l.systemMenuOnly = true;
        break;
    default:
        break;
    }
    return l;
}
