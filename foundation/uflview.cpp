/*
 * Keeps one list of drives, read at first need, and makes the names, sizes and dates that the file
 * browser shows. Drive lookups go through PresentDrives, so they trigger the first reading
 * themselves; later changes appear only after RefreshPresentDrives.
 */
#include "foundation/uflview.h"

#include "platform/SystemImageList.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>

int FolderMonitor = 0;
bool SuppressDrive = true;

const char* const DriveTypeNames[7] = {"Unknown",       "=======",       "Floppy Disk", "Local Drive",
                                       "Network Drive", "CD-Rom Drive",  "RAM-Disk"};

namespace {

std::vector<platform::DriveInfo>& drives()
{
    static std::vector<platform::DriveInfo> list;
    return list;
}
// A separate flag, since an empty list can also be the result of a reading.
bool drivesRead = false;

std::string general3(double value)
{
    return QLocale().toString(value, 'g', 3).toStdString();
}

} // namespace

const std::vector<platform::DriveInfo>& PresentDrives()
{
    if (!drivesRead)
        return RefreshPresentDrives();
    return drives();
}

const std::vector<platform::DriveInfo>& RefreshPresentDrives()
{
    // The shared list is replaced in place, so pointers got earlier from FindDriveRoot or
    // DriveOfPath must not be used after this.
    drives() = platform::presentDrives();
    drivesRead = true;
    return drives();
}

const platform::DriveInfo* FindDriveRoot(const std::string& path)
{
    for (const auto& drive : PresentDrives())
        if (drive.root == path)
            return &drive;
    return nullptr;
}

const platform::DriveInfo* DriveOfPath(const std::string& path)
{
    const platform::DriveInfo* best = nullptr;
    // With roots "/" and "/media/usb/", the path "/media/usb/a.txt" starts with both and the
    // longer one wins. "/media/usb2/a.txt" belongs to "/", because the closing slash is part of
    // the comparison.
    for (const auto& drive : PresentDrives())
        if (path.compare(0, drive.root.size(), drive.root) == 0 && (!best || drive.root.size() > best->root.size()))
            best = &drive;
    return best;
}

std::string FormatSize(int64_t bytes, bool directory)
{
    if (directory)
        return {};
    if (bytes < 100000)
        return std::to_string(bytes);
    // Whole division drops the fraction: 100000 bytes give "97 KB". At 1048576 bytes k reaches
    // 1024 and the text becomes "1 MB".
    const int64_t k = bytes / 1024;
    if (k < 1024)
        return std::to_string(k) + " KB";
    const double m = double(bytes) / 1024.0 / 1024.0;
    if (m < 1024)
        return general3(m) + " MB";
    return QLocale().toString(m / 1024.0, 'f', 2).toStdString() + " GB";
}

std::string FormatDriveSize(int64_t bytes)
{
    constexpr int64_t mega = 1048576;
    if (bytes < 0)
        return {};
    if (bytes < 100000)
        return std::to_string(bytes) + " Byte(s)";
    if (bytes < 99 * mega)
        return general3(double(bytes) / 1024.0) + " KByte";
    if (bytes < 1024 * mega)
        return general3(double(bytes) / double(mega)) + " MByte";
    return general3(double(bytes) / double(1024 * mega)) + " GByte";
}

std::string FormatFileTime(const QDateTime& time)
{
    const QLocale locale;
    const QDateTime local = time.toLocalTime();
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // Cutting the seconds from the pattern, not from the finished text, keeps what follows them:
    // "h:mm:ss AP" becomes "h:mm AP".
    timeFormat.remove(QLatin1String(":ss"));
    return (locale.toString(local.date(), QLocale::ShortFormat) + QLatin1String("  ") +
            locale.toString(local.time(), timeFormat))
        .toStdString();
}

TShellInfo GetShellInfo(const std::string& path)
{
    TShellInfo info;
    const QString qpath = QString::fromStdString(path);
    // Drive roots are handled first because QFileInfo gives an empty file name for a path ending
    // with '/'.
    if (const platform::DriveInfo* drive = FindDriveRoot(path)) {
        info.displayName = drive->displayName;
        // A type code outside 0 to 6 is shown as "Unknown" instead of reading past the table.
        info.typeName = DriveTypeNames[drive->type >= 0 && drive->type < 7 ? drive->type : 0];
        // With SuppressDrive no drive is asked anything: its icon is the
        // drive icon.
        info.iconIndex = SuppressDrive ? platform::SystemImageList::DriveIndex
                                       : platform::SystemImageList::instance().indexOfFile(path);
        return info;
    }
    const QFileInfo file(qpath);
    info.displayName = file.fileName().toStdString();
    static const QMimeDatabase mimes;
    // The type comes from the name where that settles it; otherwise the file's content may be
    // read.
    info.typeName = mimes.mimeTypeForFile(file).comment().toStdString();
    info.iconIndex = platform::SystemImageList::instance().indexOfFile(path);
    return info;
}

bool IsPlainEntryName(const std::string& name)
{
    // A std::string can hold a zero byte, but system file calls stop at it, so the entry made
    // would have a shorter name than the one checked.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
