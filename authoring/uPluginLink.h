#pragma once
// What a plug-in link hands to its plug-in program. The program and its
// fixed parameters come only from the user's plug-in settings; the page's
// exported file name and the plug-in id come from the book and travel as
// elements of their own in the argument list, never inside a command text.
#include <string>
#include <vector>

struct TPluginLinkRun {
    std::string program;                // empty: no plug-in of that id
    std::vector<std::string> arguments; // in order, each one argument
};

// The plug-in settings of that id (user settings), with "/html=" and the
// page's file name, the id, then the fixed parameters split as a shell
// would split them (the settings are the user's own).
TPluginLinkRun PluginLinkRun(const std::string& pluginId, const std::string& pageFile);

// The settings key of a link plug-in.
std::string PluginLinkKey(const std::string& pluginId);

// "debug" (any case) names no program: the run is only shown.
bool IsDebugPlugin(const std::string& program);
// The information text of a debug run: the program, " | ", then each
// argument on a line of its own.
std::string DebugPluginText(const TPluginLinkRun& run);
