/*
 * Answers questions about the machine, the user and the program from Linux system calls and /proc.
 * Loaded stores the page size, processor name and processor count; the other queries ask the
 * system anew at each call. Failures show up as empty text, zero or an untouched output argument,
 * not as exceptions thrown here. Version text is parsed into four numbers, which are then packed
 * into the fixed file information. The methods at the end give the same answers as QString.
 */
#include "foundation/tvAPIThing.h"

#include "foundation/u3Utils_files.h"
#include "platform/Folders.h"
#include "platform/QtText.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <fstream>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#ifndef TOME_VERSION
#error "TOME_VERSION must carry the project's version"
#endif

namespace {

using tome::text::qs;

// Leading decimal number of text from pos; advances pos past it. -1 when none.
long long leadingNumber(const std::string& text, size_t& pos)
{
    const size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
        ++pos;
    // More than nine digits also gives -1. The largest result, 999999999, therefore fits an int,
    // which the casts in OSVersion rely on.
    if (pos == start || pos - start > 9)
        return -1;
    long long value = 0;
    std::from_chars(text.data() + start, text.data() + pos, value);
    return value;
}

// The load is a percentage, the other figures are bytes.
struct MemoryFigures {
    int64_t load = 0;
    int64_t totalPhys = 0;
    int64_t availPhys = 0;
    int64_t totalPageFile = 0;
    int64_t availPageFile = 0;
    int64_t totalVirtual = 0;
    int64_t availVirtual = 0;
};

// Size of this process's user address space: its address-space limit when it
// has one, else what the machine's pointers give a user process.
int64_t addressSpaceSize()
{
    rlimit limit {};
    // rlim_t is unsigned, so the upper bound keeps the cast from turning a huge limit negative.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && limit.rlim_cur < static_cast<rlim_t>(INT64_MAX))
        return static_cast<int64_t>(limit.rlim_cur);
    // 2 to the power 47 is 128 TiB, and 3 shifted by 30 is 3 GiB; the 64-bit type keeps both
    // shifts from overflowing.
    if (sizeof(void*) >= 8)
        return int64_t(1) << 47;
    return int64_t(3) << 30;
}

// Bytes of address space this process has mapped (first figure of statm).
int64_t mappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    // With no readable figure nothing counts as mapped, and the available space then equals the
    // total.
    if (!(statm >> pages))
        return 0;
    return static_cast<int64_t>(pages) * sysconf(_SC_PAGESIZE);
}

bool readMemoryFigures(MemoryFigures& m)
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return false;
    // sysinfo counts in blocks of mem_unit bytes; 0 is taken as single bytes.
    const int64_t unit = info.mem_unit ? info.mem_unit : 1;
    m.totalPhys = static_cast<int64_t>(info.totalram) * unit;
    m.availPhys = (static_cast<int64_t>(info.freeram) + static_cast<int64_t>(info.bufferram)) * unit;
    if (m.availPhys > m.totalPhys)
        m.availPhys = m.totalPhys;
    // With 8000 in total and 2000 available this is 6000 * 100 / 8000 = 75. The test avoids
    // dividing by zero.
    m.load = m.totalPhys > 0 ? (m.totalPhys - m.availPhys) * 100 / m.totalPhys : 0;
    // Both page file figures include physical memory, so without swap they equal the physical
    // ones.
    m.totalPageFile = m.totalPhys + static_cast<int64_t>(info.totalswap) * unit;
    m.availPageFile = m.availPhys + static_cast<int64_t>(info.freeswap) * unit;
    m.totalVirtual = addressSpaceSize();
    m.availVirtual = std::max<int64_t>(0, m.totalVirtual - mappedBytes());
    return true;
}

} // namespace

// Accepts one to four numbers separated by dots, with missing ones left at 0: "5.2" gives 5, 2, 0,
// 0. A trailing dot, a fifth number, any other character or a number above 65535 rejects the whole
// text.
std::optional<TVersionNumbers> ParseVersionText(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    uint16_t parts[4] = {0, 0, 0, 0};
    size_t pos = 0;
    for (int i = 0;; ++i) {
        if (i == 4)
            return std::nullopt;
        const long long n = leadingNumber(text, pos);
        if (n < 0 || n > 65535)
            return std::nullopt;
        parts[i] = static_cast<uint16_t>(n);
        if (pos == text.size())
            break;
        if (text[pos] != '.')
            return std::nullopt;
        ++pos;
    }
    return TVersionNumbers {parts[0], parts[1], parts[2], parts[3]};
}

TVSFixedFileInfo FixedFileInfoFor(const TVersionNumbers& v)
{
    TVSFixedFileInfo info;
    info.dwSignature = 0xFEEF04BD;
    info.dwStrucVersion = 0x00010000;
    info.dwFileVersionMS = (uint32_t(v.major) << 16) | v.minor;
    info.dwFileVersionLS = (uint32_t(v.release) << 16) | v.build;
    info.dwProductVersionMS = info.dwFileVersionMS;
    info.dwProductVersionLS = info.dwFileVersionLS;
    info.dwFileFlagsMask = 0x3F;
    info.dwFileFlags = 0;
    info.dwFileOS = 0;   // not tied to a particular system
    info.dwFileType = 1; // an application
    info.dwFileSubtype = 0;
    return info;
}

const char* const kProductWebAddress = "www.tomescribe.example";

std::string PluginWebPage() { return std::string("https://") + kProductWebAddress + "/spa/plugins/"; }

std::string ProgramVersionText()
{
    return TOME_VERSION;
}

std::string ProcessorTypeName(int code)
{
    switch (code) {
    case 386:
        return "386";
    case 486:
        return "486";
    case 586:
        return "Pentium";
    case 4000:
        return "MIPS";
    case 21064:
        return "ALPHA";
    // Codes without a case, 8664 and 0 among them, give an empty name.
    default:
        return "";
    }
}

int ProcessorTypeCode(const std::string& machine)
{
    if (machine == "i386")
        return 386;
    if (machine == "i486")
        return 486;
    if (machine == "i586" || machine == "i686")
        return 586;
    if (machine == "x86_64")
        return 8664;
    // rfind from position 0 tests the beginning, so "mips64" matches as well as "mips".
    if (machine.rfind("mips", 0) == 0)
        return 4000;
    if (machine.rfind("alpha", 0) == 0)
        return 21064;
    return 0;
}

// Linux, 6, 1, 0 and "X" give "Linux Version 6.1" and, on a second line, " (Build 0: X)".
std::string FormatOSVersion(const std::string& platform, int major, int minor, int build,
                            const std::string& servicePack)
{
    return platform + " Version " + std::to_string(major) + "." + std::to_string(minor) + "\r\n (Build "
        + std::to_string(build) + ": " + servicePack + ")";
}

TtvAPIThing::TtvAPIThing(QObject* owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("tvAPIThing"));
}

TtvAPIThing::~TtvAPIThing() = default;

// Run this before reading the processor type, since the constructor does not look it up. If uname
// fails, the type keeps its earlier value.
void TtvAPIThing::Loaded()
{
    const long page = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure; that, or a size too large for int, is stored as 0.
    m_pageSize = page > 0 && page <= INT_MAX ? static_cast<int>(page) : 0;
    utsname names {};
    if (uname(&names) == 0)
        m_processorType = ProcessorTypeName(ProcessorTypeCode(names.machine));
    // Counts the configured processors, including ones that are offline.
    m_numberOfProcessors = get_nprocs_conf();
}

std::string TtvAPIThing::UserName() const
{
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // getpwuid_r puts the strings that entry points to in this buffer, so it must live until the
    // name is copied into the result. The system may give no size hint, hence the fallback of
    // 16384.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_name)
        return "";
    return found->pw_name;
}

std::string TtvAPIThing::ComputerName() const
{
    utsname names {};
    if (uname(&names) != 0)
        return "";
    return names.nodename;
}

// Linux has no Windows folder and no system folder: both are empty.
std::string TtvAPIThing::WindowsDirectory() const
{
    return "";
}

std::string TtvAPIThing::SystemDirectory() const
{
    return "";
}

std::string TtvAPIThing::SystemTime() const
{
    return FormatDateTimeText("c", QDateTime::currentDateTimeUtc());
}

std::string TtvAPIThing::LocalTime() const
{
    return FormatDateTimeText("c", QDateTime::currentDateTime());
}

std::string TtvAPIThing::CurrentDirectory() const
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        // ERANGE means the path did not fit, so the buffer doubles from 4096 bytes. The last size
        // tried is 2 MiB; any other error gives up at once.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return "";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string TtvAPIThing::TempPath() const
{
    return platform::temporaryFolder();
}

// File systems are mounted into one tree here; there are no drive letters.
std::string TtvAPIThing::LogicalDrives() const
{
    return "";
}

std::string TtvAPIThing::OSVersion() const
{
    utsname names {};
    if (uname(&names) != 0)
        return "";
    // The kernel release: "6.1.0-18-amd64" is version 6.1, build 0.
    const std::string release = names.release;
    size_t pos = 0;
    long long numbers[3] = {0, 0, 0};
    // Reading stops at the first part not followed by a dot, and parts not reached stay 0:
    // "6.8-rc1" gives 6, 8 and 0.
    for (int i = 0; i < 3; ++i) {
        const long long n = leadingNumber(release, pos);
        if (n < 0)
            break;
        numbers[i] = n;
        if (pos >= release.size() || release[pos] != '.')
            break;
        ++pos;
    }
    // The kernel's own version text takes the service pack's place.
    return FormatOSVersion(names.sysname, static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                           static_cast<int>(numbers[2]), names.version);
}

// Every call takes a new reading, so figures fetched one after another belong to slightly
// different moments. An unknown index and a failed reading both give 0.
int64_t TtvAPIThing::MemoryStatus(int index) const
{
    MemoryFigures m;
    if (!readMemoryFigures(m))
        return 0;
    switch (index) {
    case 1:
        return m.load;
    case 2:
        return m.totalPhys;
    case 3:
        return m.availPhys;
    case 4:
        return m.totalPageFile;
    case 5:
        return m.availPageFile;
    case 6:
        return m.totalVirtual;
    case 7:
        return m.availVirtual;
    default:
        return 0;
    }
}

// Fills info for the running program's own file alone. In every other case info is left as it was,
// so the caller should give it known contents first.
void TtvAPIThing::GetFixedFileInfo(const std::string& fileName, TVSFixedFileInfo& info) const
{
    struct stat file {};
    struct stat self {};
    if (fileName.empty() || stat(fileName.c_str(), &file) != 0 || stat("/proc/self/exe", &self) != 0)
        return;
    // Device and inode together identify a file, so a relative path or a link to the program
    // matches too.
    if (file.st_dev != self.st_dev || file.st_ino != self.st_ino)
        return;
    const auto version = ParseVersionText(ProgramVersionText());
    if (!version)
        return;
    info = FixedFileInfoFor(*version);
}

// Each of these calls its std::string counterpart again and converts the answer; nothing is cached
// here.
QString TtvAPIThing::userNameQ() const { return qs(UserName()); }
QString TtvAPIThing::computerNameQ() const { return qs(ComputerName()); }
QString TtvAPIThing::windowsDirectoryQ() const { return qs(WindowsDirectory()); }
QString TtvAPIThing::systemDirectoryQ() const { return qs(SystemDirectory()); }
QString TtvAPIThing::systemTimeQ() const { return qs(SystemTime()); }
QString TtvAPIThing::localTimeQ() const { return qs(LocalTime()); }
QString TtvAPIThing::currentDirectoryQ() const { return qs(CurrentDirectory()); }
QString TtvAPIThing::tempPathQ() const { return qs(TempPath()); }
QString TtvAPIThing::logicalDrivesQ() const { return qs(LogicalDrives()); }
QString TtvAPIThing::processorTypeQ() const { return qs(ProcessorType()); }
QString TtvAPIThing::osVersionQ() const { return qs(OSVersion()); }
