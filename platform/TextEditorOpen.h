#pragma once
#include <string>
#include <vector>

// Opening a file as text: whatever the file's name or content, it goes to
// the program the desktop names for plain text, never to the program the
// file's own type would start, and the file itself is never run.

namespace platform {

// The desktop's text editor as a program and its arguments before the file
// (from the default application of "text/plain"); empty when none is set.
std::vector<std::string> textEditorCommand();

// Starts the text editor on the file. False when the file is not a regular
// file or no text editor is known.
bool openInTextEditor(const std::string& file);

} // namespace platform
