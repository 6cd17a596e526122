#pragma once
// The window layout a book asks of the reading program: its reader window
// mode and its "rdwindow" property.
#include <string>

// The fields of "rdwindow": comma-terminated, size flag, no-menu flag,
// no-toolbars flag, borderless flag, width, height, left, top, page-title
// flag (the last has no effect here).
struct TRdWindow {
    bool sizeFlag = false;
    bool noMenu = false;
    bool noToolbars = false;
    bool borderless = false;
    int width = 100;
    int height = 100;
    int left = 0;
    int top = 0;
};
TRdWindow ParseRdWindow(const std::string& text);

// Where the window goes in a layout pass.
enum class TLayoutPlacement {
    RestoreTop, // modes 0, 1 and 10: the designed top comes back
    Centre,     // mode 2
    AtPosition  // mode 3: left and top of "rdwindow"
};

// What a layout pass does with the window, from the mode (0 normal,
// 1 full screen, 2 centred, 3 at a position, 10 forced full screen) and
// the "rdwindow" text.
struct TReaderLayout {
    bool maximised = false;
    bool sizeFlag = false;
    bool noMenu = false;
    bool noToolbars = false;
    bool borderless = false;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    bool fullScreenMode = false;  // mode 1
    bool forcedFullScreen = false; // mode 10
    bool systemMenuOnly = false;  // mode 10: no minimise and maximise buttons
    TLayoutPlacement placement = TLayoutPlacement::RestoreTop;
};
TReaderLayout ComputeReaderLayout(int mode, const std::string& rdwindow);
