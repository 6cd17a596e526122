#pragma once
// Shared state and routines of the file browser controls (uflview_controls.h)
// and the folder dialog (uflview_path.h): the program-wide switches, the
// present drives and the texts shown for sizes and dates.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Drives.h"

class QDateTime;

// File lists check their folder every 5 seconds (1 = on) and read full
// information for the first 200 entries of a folder. Read at start from the
// option "FolderMonitor" (default 0).
extern int FolderMonitor;
// The drives view shows no total or free space (option "SuppressDrive",
// default on).
extern bool SuppressDrive;

// Type names by drive type code 0 to 6; drives of type 1 are never shown.
extern const char* const DriveTypeNames[7];

// The present drives, as last read; RefreshPresentDrives reads them again.
const std::vector<platform::DriveInfo>& PresentDrives();
const std::vector<platform::DriveInfo>& RefreshPresentDrives();
// The present drive whose root (ending with '/') is path, or null.
const platform::DriveInfo* FindDriveRoot(const std::string& path);
// The present drive holding path: the one with the longest root it starts with.
const platform::DriveInfo* DriveOfPath(const std::string& path);

// Size of a file: empty for a folder; the number alone below 100000 bytes,
// then " KB", " MB" (3 significant digits) and " GB" (2 decimals), in the
// user's locale.
std::string FormatSize(int64_t bytes, bool directory);
// Size of a drive: empty when unknown (negative), else " Byte(s)", " KByte",
// " MByte" or " GByte" with 3 significant digits.
std::string FormatDriveSize(int64_t bytes);
// Local date and time in the user's short formats, two blanks between them,
// without seconds.
std::string FormatFileTime(const QDateTime& time);

// What the file browser shows for a path: its name, its type name and its
// icon index in the system image list (each call is one shell lookup).
struct TShellInfo {
    std::string displayName;
    std::string typeName;
    int iconIndex = 0;
};
TShellInfo GetShellInfo(const std::string& path);

// A new name typed for a file or folder may only name an entry of the same
// folder: not empty, no '/', not "." or "..".
bool IsPlainEntryName(const std::string& name);
