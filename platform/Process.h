#pragma once
#include <functional>
#include <string>
#include <vector>

// Starting other programs and opening documents. A program always gets its
// arguments as a list, each passed as it is: no shell ever parses a line, so
// nothing in a file name or a book can change the command.

namespace platform {

// Starts the program detached from this one with the given arguments, in
// the given working folder (the current one when empty). Returns the new
// process id, or -1 when the program could not be started.
long long startProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingFolder = {});

// What became of a document handed to the desktop, in the numbers of the
// shell's open operation that the programs' messages go by: above 32 it
// opened; 2 the file is not there; 31 no program opens it; 29 the opener
// failed otherwise.
namespace OpenResult {
constexpr int Opened = 42;
constexpr int FileNotFound = 2;
constexpr int NoProgram = 31;
constexpr int Failed = 29;
} // namespace OpenResult

// Opens a document with the program the desktop associates with it: a local
// path (absolute, or relative to the current folder) or a URL with a scheme
// ("http:", "mailto:", "file:", ...). Returns false when nothing could take
// it; the desktop's answer is not waited for.
bool openDocument(const std::string& pathOrUrl);

// The same, and `answered` hears the desktop's answer (an OpenResult
// number) once, on the GUI thread. In a desktop session the opener
// (xdg-open) is a program of its own that answers when it ends, so the
// answer may come after this returns; otherwise it comes before.
void openDocument(const std::string& pathOrUrl, const std::function<void(int result)>& answered);

// The opener's exit code in OpenResult numbers (xdg-open: 0 done,
// 2 a file missing, 3 no tool or handler, 4 the action failed).
int openResultOfExitCode(int exitCode);

} // namespace platform
