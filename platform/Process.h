#pragma once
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

// Opens a document with the program the desktop associates with it: a local
// path (absolute, or relative to the current folder) or a URL with a scheme
// ("http:", "mailto:", "file:", ...). Returns false when nothing could open it.
bool openDocument(const std::string& pathOrUrl);

} // namespace platform
