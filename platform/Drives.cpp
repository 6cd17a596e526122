/*
 * Lists the file-system root and the volumes a user has mounted, and measures the space on a
 * volume. presentDrives picks mounts by their path, gives each a type from its file system's name
 * and sorts them by root folder. While a DrivesOverride exists, the optional behind overrideList
 * replaces that whole list; driveSpace does not consult it and still asks the system.
 */
#include "platform/Drives.h"

#include <QStorageInfo>
#include <algorithm>

namespace platform {

namespace {

std::optional<std::vector<DriveInfo>>& overrideList()
{
    static std::optional<std::vector<DriveInfo>> list;
    return list;
}

bool startsWith(const QString& s, const char* prefix)
{
    return s.startsWith(QLatin1String(prefix));
}

// Where a person's own volumes are mounted.
bool isUserMount(const QString& root)
{
    return startsWith(root, "/media/") || startsWith(root, "/run/media/") || startsWith(root, "/mnt/");
}

// Only the file system's name decides: a FAT stick is Removable, but so is a FAT partition on an
// internal disk, and an ext4 stick counts as Fixed.
int typeOf(const QStorageInfo& info)
{
    const QByteArray fs = info.fileSystemType().toLower();
    if (fs == "iso9660" || fs == "udf")
        return drivetype::CdRom;
    if (fs == "nfs" || fs == "nfs4" || fs == "cifs" || fs == "smb3" || fs == "smbfs" || fs.startsWith("fuse.sshfs"))
        return drivetype::Remote;
    if (fs == "tmpfs" || fs == "ramfs")
        return drivetype::RamDisk;
    if (fs == "vfat" || fs == "exfat" || fs == "msdos" || fs == "fuseblk")
        return drivetype::Removable;
    return drivetype::Fixed;
}

std::string withSlash(QString root)
{
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root.toStdString();
}

} // namespace

std::vector<DriveInfo> presentDrives()
{
    // An override holding an empty list still counts and gives no drives at all, not even the
    // root.
    if (overrideList())
        return *overrideList();
    std::vector<DriveInfo> drives;
    drives.push_back({"/", "/", drivetype::Fixed});
    std::vector<DriveInfo> mounted;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        const QString root = info.rootPath();
        if (!info.isValid() || !isUserMount(root))
            continue;
        DriveInfo drive;
        drive.root = withSlash(root);
        QString name = info.name();
        // Without a label the last folder of the path is shown: "/media/user/stick" gives "stick".
        if (name.isEmpty())
            name = root.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        drive.displayName = name.toStdString();
        drive.type = typeOf(info);
        mounted.push_back(std::move(drive));
    }
    std::sort(mounted.begin(), mounted.end(), [](const DriveInfo& a, const DriveInfo& b) { return a.root < b.root; });
    drives.insert(drives.end(), mounted.begin(), mounted.end());
    return drives;
}

bool driveSpace(const std::string& root, int64_t& total, int64_t& free)
{
    total = -1;
    free = -1;
    const QStorageInfo info(QString::fromStdString(root));
    if (!info.isValid() || !info.isReady())
        return false;
    total = info.bytesTotal();
    free = info.bytesAvailable();
    return total >= 0;
}

// Keeps whatever was in force, so overrides can nest; they must end in the reverse order of their
// making.
DrivesOverride::DrivesOverride(std::vector<DriveInfo> drives) : m_previous(overrideList())
{
    overrideList() = std::move(drives);
}

DrivesOverride::~DrivesOverride()
{
    overrideList() = std::move(m_previous);
}

} // namespace platform
