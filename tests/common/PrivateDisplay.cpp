#include "PrivateDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tometest {

namespace {

std::string findProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (!candidate.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace

bool PrivateDisplay::start(const std::string& geometry, std::string& why)
{
    const std::string server = findProgram("Xvfb");
    if (server.empty()) {
        why = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        why = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // It ends with the test process, however that ends (a sanitizer's
        // abort, a kill at a time-out), and never outlives it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(0);
        // The server writes the number of the display it took to this pipe.
        dup2(fds[1], 3);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        std::string screen = geometry + "x24";
        // No key repeats ("-r"): a test's key is pressed and released by
        // another process, and on a busy machine the release may come after
        // the repeat delay; the key would then arrive twice or more.
        execl(server.c_str(), "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(),
              "-nolisten", "tcp", "-noreset", "-r", "+extension", "XTEST", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    pid_ = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (true) {
        // A server that has not answered in a minute is not going to.
        const int ready = poll(&p, 1, 60000);
        if (ready <= 0)
            break;
        char c = 0;
        const ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        why = "Xvfb did not start";
        return false;
    }
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    return true;
}

PrivateDisplay::~PrivateDisplay()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // A server that does not end within ten seconds is killed.
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, &status, WNOHANG) != 0)
            return;
        poll(nullptr, 0, 50);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

} // namespace tometest
