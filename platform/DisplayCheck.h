#pragma once
// Whether the windowing system can be reached before the application
// object is made: without a display the toolkit aborts, so the program
// says in one line what is missing and how to run anyway, and ends with a
// failure code.
#include <functional>
#include <string>

namespace platform {

// The environment as the check reads it: the value of a variable, nullptr
// when it is not set.
using EnvironmentReader = std::function<const char*(const char*)>;

// The line to print for the program when no display can be found from the
// environment and the arguments; empty when the windows have somewhere to
// go (a display, or a platform plugin chosen that needs none).
std::string missingDisplayMessage(const std::string& program, int argc, char** argv,
                                  const EnvironmentReader& environment);

// The exit code of a run that found no display.
constexpr int kNoDisplayExitCode = 2;

// Called before the application object: prints the line and ends the
// program when no display is set. While the application object is made,
// the toolkit's messages are held back; a display that is named but cannot
// be reached ends the program with the same line instead of an abort.
void checkDisplayBeforeStart(int argc, char** argv);
// The application object exists: the held messages go out as usual.
void displayFound();

} // namespace platform
