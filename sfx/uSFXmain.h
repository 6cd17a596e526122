#pragma once
// The stub program around its engine: the window's states and commands,
// the start of the installed reading program, and the program entry.
#include "uSFXstub.h"

#include <functional>
#include <string>
#include <vector>

namespace sfx {

// Starts a program with an argument list (never through a shell) from a
// working folder, without waiting for it. False when it did not start.
using TProgramStarter =
    std::function<bool(const std::string& program, const std::vector<std::string>& args, const std::string& dir)>;

// The starter of the real program: QProcess::startDetached.
bool StartDetached(const std::string& program, const std::vector<std::string>& args, const std::string& dir);

// What the main window does, without its widgets.
class TStubProgram {
public:
    enum TState { psWaiting = 0, psInstalling = 1, psFinished = 2 };

    TStubProgram(TSFXStub& stub, TStubWindow& window) : m_stub(stub), m_window(window) {}

    // The window opens: ask before overwriting, list the archive, mark every entry.
    void Opening();
    // "&Instalar" (waiting state only): installs into folderText (the
    // current folder when empty; a relative folder is taken from the
    // current one; folderText then shows the folder used) and starts the
    // reading program when the install went through; a start that fails is
    // reported. Returns false when the command did nothing.
    bool Install(std::string& folderText);
    // "S&alir" (waiting state only).
    bool Quit();

    TState State() const { return m_state; }
    // Whether the reading program was started.
    bool Started() const { return m_started; }
    // Whether the install went through and the reading program, when
    // there is one, was started.
    bool Completed() const { return m_completed; }

    TProgramStarter Starter = StartDetached;

private:
    TSFXStub& m_stub;
    TStubWindow& m_window;
    TState m_state = psWaiting;
    bool m_started = false;
    bool m_completed = false;
};

// The install folder the field shows at first: "/tsc/" below the home
// folder (a "tsc" folder at the root of the system drive on Windows).
std::string DefaultInstallFolder();

// The program entry of tomesfx. With TOMESFX_AUTO set it runs unattended
// (see uSFXmain.cpp).
int RunStubProgram(int argc, char** argv);

} // namespace sfx
