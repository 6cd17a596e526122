#pragma once
// What the programs say when the desktop could not open or start a file
// or an address.
#include <string>

// Shows the error box for that result (platform::OpenResult numbers, the
// shell's open results); results that are no failure say nothing.
void ReportShellExecuteError(int result, const std::string& file);
// The text of that box; empty when nothing is said.
std::string ShellExecuteErrorText(int result, const std::string& file);
