#pragma once
// The hourglass cursor for the length of a scope, while a GUI runs (a
// program without one, like a test of the model alone, shows nothing).
namespace platform {

class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool m_set = false;
};

} // namespace platform
