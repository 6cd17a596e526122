#pragma once
// The keyboard settings of the X server on the test's display, as the
// server reports them.
#include <optional>

namespace tometest {

// Whether the server repeats a key held down; none when it cannot be read
// (no Xlib in this build, no display).
std::optional<bool> serverRepeatsHeldKeys();

} // namespace tometest
