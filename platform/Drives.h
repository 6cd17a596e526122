#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The "drives" of the file browser: the file-system root and the volumes a
// person mounts (under /media, /run/media and /mnt). Each has a root folder
// ending with '/', a name to show and a drive type code.
namespace platform {

namespace drivetype {
constexpr int Unknown = 0;
constexpr int NoRootDir = 1;
constexpr int Removable = 2;
constexpr int Fixed = 3;
constexpr int Remote = 4;
constexpr int CdRom = 5;
constexpr int RamDisk = 6;
} // namespace drivetype

struct DriveInfo {
    std::string root;         // "/" or "/media/user/stick/"
    std::string displayName;  // the volume's label, else its folder name; "/" for the root
    int type = drivetype::Fixed;
};

// The present drives, the file-system root first, then the mounted volumes
// sorted by root.
std::vector<DriveInfo> presentDrives();

// Total and free bytes of the volume holding root; false (and both -1) when
// the system cannot tell.
bool driveSpace(const std::string& root, int64_t& total, int64_t& free);

// Test seam: while one exists, presentDrives() answers with its list.
class DrivesOverride {
public:
    explicit DrivesOverride(std::vector<DriveInfo> drives);
    ~DrivesOverride();
    DrivesOverride(const DrivesOverride&) = delete;
    DrivesOverride& operator=(const DrivesOverride&) = delete;

private:
    std::optional<std::vector<DriveInfo>> m_previous;
};

} // namespace platform
