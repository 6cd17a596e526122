#pragma once
// A component that answers questions about the running system through
// read-only properties, and reads the fixed version block of a program file.
#include <QObject>

#include <cstdint>
#include <optional>
#include <string>

// The fixed version block: eleven 32-bit values, 44 bytes.
struct TVSFixedFileInfo {
    uint32_t dwSignature = 0;
    uint32_t dwStrucVersion = 0;
    uint32_t dwFileVersionMS = 0; // major (high half), minor (low half)
    uint32_t dwFileVersionLS = 0; // release (high half), build (low half)
    uint32_t dwProductVersionMS = 0;
    uint32_t dwProductVersionLS = 0;
    uint32_t dwFileFlagsMask = 0;
    uint32_t dwFileFlags = 0;
    uint32_t dwFileOS = 0;
    uint32_t dwFileType = 0;
    uint32_t dwFileSubtype = 0;
};
static_assert(sizeof(TVSFixedFileInfo) == 44);

// Major, minor, release and build numbers of a version.
struct TVersionNumbers {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t release = 0;
    uint16_t build = 0;
};

// "3", "3.1", "3.1.2" or "3.1.2.7" (missing numbers are 0). Nothing for an
// empty text, a part that is not a plain number, a number past 65535 or more
// than four parts.
std::optional<TVersionNumbers> ParseVersionText(const std::string& text);

// The fixed version block of a program with the given numbers.
TVSFixedFileInfo FixedFileInfoFor(const TVersionNumbers& version);

// The build's own version ("3.0.0").
std::string ProgramVersionText();

// The product's web address (no scheme), as the captions and the about box
// show it.
extern const char* const kProductWebAddress;
// The maker's page about plug-in programs (with its scheme).
std::string PluginWebPage();

// "386", "486", "Pentium", "MIPS" or "ALPHA" for the processor type codes
// 386, 486, 586, 4000 and 21064; empty for any other code.
std::string ProcessorTypeName(int code);

// The processor type code for a machine name as uname gives it ("i686" is
// 586, "x86_64" is 8664, ...); 0 when unknown.
int ProcessorTypeCode(const std::string& machine);

// "<platform> Version <major>.<minor>\r\n (Build <build>: <service pack>)".
std::string FormatOSVersion(const std::string& platform, int major, int minor, int build,
                            const std::string& servicePack);

class TtvAPIThing : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString UserName READ userNameQ)
    Q_PROPERTY(QString ComputerName READ computerNameQ)
    Q_PROPERTY(QString WindowsDirectory READ windowsDirectoryQ)
    Q_PROPERTY(QString SystemDirectory READ systemDirectoryQ)
    Q_PROPERTY(QString SystemTime READ systemTimeQ)
    Q_PROPERTY(QString LocalTime READ localTimeQ)
    Q_PROPERTY(QString CurrentDirectory READ currentDirectoryQ)
    Q_PROPERTY(QString TempPath READ tempPathQ)
    Q_PROPERTY(QString LogicalDrives READ logicalDrivesQ)
    Q_PROPERTY(int PageSize READ PageSize)
    Q_PROPERTY(QString ProcessorType READ processorTypeQ)
    Q_PROPERTY(int NumberOfProcessors READ NumberOfProcessors)
    Q_PROPERTY(QString OSVersion READ osVersionQ)
    Q_PROPERTY(qint64 dwMemoryLoad READ dwMemoryLoad)
    Q_PROPERTY(qint64 dwTotalPhys READ dwTotalPhys)
    Q_PROPERTY(qint64 dwAvailPhys READ dwAvailPhys)
    Q_PROPERTY(qint64 dwTotalPageFile READ dwTotalPageFile)
    Q_PROPERTY(qint64 dwAvailPageFile READ dwAvailPageFile)
    Q_PROPERTY(qint64 dwTotalVirtual READ dwTotalVirtual)
    Q_PROPERTY(qint64 dwAvailVirtual READ dwAvailVirtual)

public:
    explicit TtvAPIThing(QObject* owner = nullptr);
    ~TtvAPIThing() override;

    // Called once the component has been read from a form: fills the page
    // size, the processor type and the number of processors.
    virtual void Loaded();

    std::string UserName() const;
    std::string ComputerName() const;
    std::string WindowsDirectory() const;
    std::string SystemDirectory() const;
    std::string SystemTime() const;
    std::string LocalTime() const;
    std::string CurrentDirectory() const;
    std::string TempPath() const;
    std::string LogicalDrives() const;
    int PageSize() const { return m_pageSize; }
    std::string ProcessorType() const { return m_processorType; }
    int NumberOfProcessors() const { return m_numberOfProcessors; }
    std::string OSVersion() const;

    // The global memory status, index 1-7: memory load (percent), total and
    // available physical memory, total and available page file, total and
    // available virtual address space, in bytes. 0 for other indexes or when
    // the system does not answer.
    int64_t MemoryStatus(int index) const;
    qint64 dwMemoryLoad() const { return MemoryStatus(1); }
    qint64 dwTotalPhys() const { return MemoryStatus(2); }
    qint64 dwAvailPhys() const { return MemoryStatus(3); }
    qint64 dwTotalPageFile() const { return MemoryStatus(4); }
    qint64 dwAvailPageFile() const { return MemoryStatus(5); }
    qint64 dwTotalVirtual() const { return MemoryStatus(6); }
    qint64 dwAvailVirtual() const { return MemoryStatus(7); }

    // Fills the record from the file's fixed version block. Only our own
    // running program carries one here (the build's version); for any other
    // file, or one that cannot be read, the record is left unchanged.
    void GetFixedFileInfo(const std::string& fileName, TVSFixedFileInfo& info) const;

private:
    QString userNameQ() const;
    QString computerNameQ() const;
    QString windowsDirectoryQ() const;
    QString systemDirectoryQ() const;
    QString systemTimeQ() const;
    QString localTimeQ() const;
    QString currentDirectoryQ() const;
    QString tempPathQ() const;
    QString logicalDrivesQ() const;
    QString processorTypeQ() const;
    QString osVersionQ() const;

    int m_pageSize = 0;
    std::string m_processorType;
    int m_numberOfProcessors = 0;
};
