#pragma once
// A virtual X display of this test process's own (Xvfb), started before
// the application object so that window tests run on the xcb platform as
// a user's programs do: real window sizes, real activation, drops that
// arrive through the X drag protocol.
#include <string>
#include <sys/types.h>

namespace tometest {

class PrivateDisplay {
public:
    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay();

    // Starts the server; on success sets DISPLAY for this process and the
    // programs it starts. Returns false, with a reason, when no server could
    // be started (no Xvfb installed, say).
    bool start(const std::string& geometry, std::string& why);
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

} // namespace tometest
