#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Folders and files the way the programs need them on Linux: the temporary
// folder, the running program's folder, the freedesktop counterparts of the
// shell folders, and removal that never leaves the folder it clears.
// Paths are UTF-8 with '/' separators.

namespace platform {

// The system's temporary folder (TMPDIR, else /tmp), ending with '/'.
std::string temporaryFolder();

// The running executable and its folder (the folder ends with '/').
std::string programFile();
std::string programFolder();

// The user's own folders of the suite ($XDG_DATA_HOME/tome/ and
// $XDG_CACHE_HOME/tome/), ending with '/'; not created here. What the
// programs write on the user's behalf (default export folders, the private
// profile of an outside converter) lives there, never beside the program.
std::string userDataFolder();
std::string userCacheFolder();

// The freedesktop folders that stand for the shell folders, without a
// trailing '/': the desktop (XDG user dirs), the documents folder, the
// applications menu ($XDG_DATA_HOME/applications) and the autostart folder
// ($XDG_CONFIG_HOME/autostart). Empty when the system gives none.
enum class FreedesktopFolder { Desktop, Documents, ApplicationsMenu, Autostart };
std::string freedesktopFolder(FreedesktopFolder which);

// Creates the folder with its missing parents; true when it exists afterwards.
bool makeFolderPath(const std::string& folder);

bool folderExists(const std::string& folder);
// Whether something stands under the path (a link is followed), and
// whether that is a plain file. The path is taken byte for byte: a name
// need not be UTF-8.
bool pathExists(const std::string& path);
bool isPlainFile(const std::string& path);

// The folder on the way to `path` that this user may not pass (another
// user's folder of mode 0700, say), with its trailing '/'; empty when
// nothing on the way refuses the user.
std::string folderRefusingPath(const std::string& path);
// What the programs tell of a file behind such a folder.
std::string folderRefusalText(const std::string& path, const std::string& folder);

// The folder with one trailing '/' (an empty path gets one too), and
// without it (the root keeps its '/').
inline std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

inline std::string withoutSlash(std::string path)
{
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Removes every entry of the folder, subfolders with their contents, and
// then the folder itself. A symbolic link is removed as a link, never
// followed (also when the folder named is itself a link: the link goes).
// Failures are skipped; the rest is removed all the same.
void removeFolderTree(const std::string& folder);

// Removes every entry directly inside the folder that is not a folder
// (files, symbolic links whatever they point at, other special files).
// Subfolders stay. Failures are skipped.
void removeFolderFiles(const std::string& folder);

// Copies source onto target, replacing an existing target. The copy is
// written beside the target and renamed over it, so a failure leaves the old
// target whole and a link at the target is replaced, not written through.
// The writes and the rename go through the file-system fault seam.
bool copyFileReplacing(const std::string& source, const std::string& target);
// The file name cut to at most `room` bytes, at a character's edge (names
// are UTF-8).
std::string cutFileName(std::string file, size_t room);
// A name beside `target` for a work file: "." + its file name + `suffix`,
// the file name cut (at a character's edge) where the whole would pass the
// longest name a folder entry may have.
std::string siblingName(const std::string& target, const std::string& suffix);

// Whether both paths name one existing file: the same file on the disk,
// whatever links, "." or ".." parts or other names lead to it.
bool sameFile(const std::string& a, const std::string& b);

// Size of the first file (hidden ones included) whose name matches the last
// part of the path, which may hold the wildcards '*' and '?'; names match
// without case when no exact match exists. -1 when none matches.
int64_t firstMatchingFileSize(const std::string& pathOrMask);

// The program's command-line parameters, without the program itself, as
// the bytes the program was given: a file name need not be UTF-8, and the
// toolkit's own strings would turn the bytes it cannot read into others.
std::vector<std::string> commandLineParameters();
// Keeps the parameters the toolkit left in argv (the application object
// calls it once the toolkit took its own options out).
void keepCommandLine(int argc, char** argv);

} // namespace platform
