#pragma once
// A real window manager on the test process's display, as on a user's
// desktop: it draws frames, stacks the windows and gives the focus. One is
// started for the whole test process, the first time a test asks for it,
// with a configuration of its own (no user's settings), and stays until the
// process ends. Tests that need it skip with a message when it is missing.
//
// What the window manager stacks is read from the root window
// (_NET_CLIENT_LIST_STACKING) with xprop, as another program sees it.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <string>
#include <sys/types.h>
#include <vector>

class QWidget;

namespace tometest {

class WindowManager {
public:
    // The process's window manager, started on first use; nullptr, with a
    // reason, when it cannot run (openbox or xprop missing, no display).
    static WindowManager* shared(std::string& why);

    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager();

    // The managed windows from the bottom to the top.
    std::vector<unsigned long> stacking() const;
    // The window on top of all (0 when none).
    unsigned long topmost() const;
    // The title of a window (its _NET_WM_NAME, else WM_NAME).
    static QString title(unsigned long window);
    // What a window asks of its frame (its _MOTIF_WM_HINTS: flags,
    // functions, decorations, input mode, status); empty without them.
    static std::vector<unsigned long> motifHints(unsigned long window);
    // The atoms a window's ATOM property lists (_NET_WM_STATE,
    // _NET_WM_ALLOWED_ACTIONS, _NET_WM_WINDOW_TYPE); empty without it.
    static QStringList atoms(unsigned long window, const char* property);
    // The window a WINDOW property names (WM_TRANSIENT_FOR); 0 without it.
    static unsigned long windowProperty(unsigned long window, const char* property);
    // Where the window manager put the outer corner of a window's frame:
    // the window's place on the screen (xwininfo) less the frame's left and
    // top extents (_NET_FRAME_EXTENTS); false while it has drawn no frame.
    static bool frameTopLeft(unsigned long window, QPoint& corner);
    // Where the window's inside stands on the screen (xwininfo); false when
    // the window system cannot tell.
    static bool insideTopLeft(unsigned long window, QPoint& corner);
    // The whole window as the screen shows it: its inside (xwininfo) with
    // the frame around it (_NET_FRAME_EXTENTS; none where no window manager
    // framed it). `framed` says whether a frame was announced; false when
    // the window system cannot tell where the window is.
    static bool outerRect(unsigned long window, QRect& outer, bool& framed);
    // The titles of the managed windows from the bottom to the top.
    QStringList stackingTitles() const;
    // The window the window manager shows active (_NET_ACTIVE_WINDOW on the
    // root window); 0 when none.
    static unsigned long activeWindow();
    // The X window of a top-level widget of this process.
    static unsigned long windowOf(const QWidget* widget);

    // Waits until the window on top has this title (a regular expression
    // over the whole title); false, saying what is stacked, when it has not
    // within the limit.
    bool waitForTopmost(const QString& titlePattern, QString* seen = nullptr, int limitMs = 20000) const;

    // Real key events to whatever window has the keyboard focus, as a
    // keyboard sends them (xdotool's key names: "Return", "Escape",
    // "alt+f4"); and a text typed key by key.
    static void pressKey(const QString& key);
    static void typeKeys(const QString& text);
    // Drags a window's title bar with the left button, as a user moves a
    // window, so that its frame's corner goes to `to` (taken by the part
    // of the title bar on the screen); false when the window has no frame
    // or xdotool failed.
    static bool dragTitleBar(unsigned long window, const QPoint& to);
    // A real click of the left button at a point of the screen.
    static void clickAt(int x, int y);

private:
    WindowManager() = default;
    bool start(std::string& why);

    pid_t pid_ = -1;
};

} // namespace tometest
