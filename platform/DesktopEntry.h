#pragma once
#include <optional>
#include <string>
#include <vector>

// Freedesktop desktop entries (".desktop" files), the shortcuts of the Linux
// desktop: a launcher of a program with its arguments (Type=Application) or
// a link to a file, folder or URL (Type=Link).

namespace platform {

struct DesktopEntry {
    std::string type = "Application";  // "Application" or "Link"
    std::string name;                  // UTF-8 display name
    std::vector<std::string> exec;     // program and arguments (Application)
    std::string url;                   // target (Link)
    std::string path;                  // working folder (Application), may be empty

    // File associations of a launcher (Application).
    std::vector<std::string> mimeTypes; // MimeType list, may be empty
    std::string execFieldCode;          // appended to Exec as it is ("%f"), may be empty
    bool noDisplay = false;             // NoDisplay: kept out of the menus
};

// The Exec value for a program and its arguments: each argument that holds
// a reserved character is put in double quotes with '"', '`', '$' and '\'
// escaped, an empty one becomes "", and every '%' is doubled so that no
// field code is seen. This is the value before the file's own escapes.
std::string desktopExecValue(const std::vector<std::string>& argv);

// The program and arguments of an Exec value: quotes and escapes undone,
// "%%" turned back into '%', arguments that are only a field code ("%f",
// "%U", ...) dropped.
std::vector<std::string> parseDesktopExecValue(const std::string& value);

// Writes the entry (group "[Desktop Entry]", UTF-8, the value escapes of
// the format). The file is replaced as a whole and made executable for its
// owner, as desktops want of launchers. False when it cannot be written.
bool writeDesktopEntry(const std::string& file, const DesktopEntry& entry);

// Reads the "[Desktop Entry]" group of a file; nothing when the file cannot
// be read or has no such group.
std::optional<DesktopEntry> readDesktopEntry(const std::string& file);

} // namespace platform
