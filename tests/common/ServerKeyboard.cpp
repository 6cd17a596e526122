#include "ServerKeyboard.h"

#ifdef TOME_HAVE_X11
#include <X11/Xlib.h>
#endif

#include <cstdlib>
#include <memory>

namespace tometest {

std::optional<bool> serverRepeatsHeldKeys()
{
#ifdef TOME_HAVE_X11
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return std::nullopt;
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(name), XCloseDisplay);
    if (!display)
        return std::nullopt;
    XKeyboardState state{};
    XGetKeyboardControl(display.get(), &state);
    return state.global_auto_repeat != AutoRepeatModeOff;
#else
    return std::nullopt;
#endif
}

} // namespace tometest
