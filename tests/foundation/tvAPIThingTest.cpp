/*
 * Checks the system information component against the operating system itself: sysconf, uname,
 * getpwuid, getcwd and sysinfo supply the expected values at run time, so no machine's figures are
 * written in. Version texts, processor names and the format of the system version come from plain
 * functions and are checked with literals. Several values are also read as Qt properties by name
 * and must agree with the methods. Page size, processor type and processor count stay empty until
 * Loaded runs, while clock times and free memory are compared within a tolerance because they move
 * between readings.
 */
#include "foundation/tvAPIThing.h"

#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace tvAPIThingTest {

namespace {

std::string selfPath()
{
    // Qt needs the application object for this path, so the function may be called only while the
    // tests run, not from a static initialiser.
    return QCoreApplication::applicationFilePath().toStdString();
}

// Fills three fields with recognisable values, so that a record left alone can be told from one
// that was written or zeroed.
TVSFixedFileInfo marked()
{
    TVSFixedFileInfo info;
    info.dwSignature = 0x11111111;
    info.dwFileVersionMS = 0x22222222;
    info.dwFileSubtype = 0x33333333;
    return info;
}

bool sameRecord(const TVSFixedFileInfo& a, const TVSFixedFileInfo& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(VersionText, ParsesUpToFourNumbers)
{
    // Missing numbers at the end count 0, and each must fit 16 bits, so 65535 passes and 65536
    // does not. An empty part, a fifth number or any other character refuses the whole text.
    struct Case {
        const char* text;
        bool ok;
        uint16_t major, minor, release, build;
    } const cases[] = {
        {"3.0.0", true, 3, 0, 0, 0},
        {"3", true, 3, 0, 0, 0},
        {"3.1", true, 3, 1, 0, 0},
        {"1.2.3.4", true, 1, 2, 3, 4},
        {"65535.0.0.65535", true, 65535, 0, 0, 65535},
        {"", false, 0, 0, 0, 0},
        {"1.2.3.4.5", false, 0, 0, 0, 0},
        {"65536", false, 0, 0, 0, 0},
        {"1..2", false, 0, 0, 0, 0},
        {"1.2.", false, 0, 0, 0, 0},
        {".1", false, 0, 0, 0, 0},
        {"1.2-beta", false, 0, 0, 0, 0},
        {"-1.0", false, 0, 0, 0, 0},
        {"99999999999999999999", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = ParseVersionText(c.text);
        ASSERT_EQ(v.has_value(), c.ok);
        // A refused text leaves the optional empty, and reading through it would be undefined.
        if (!c.ok)
            continue;
        EXPECT_EQ(v->major, c.major);
        EXPECT_EQ(v->minor, c.minor);
        EXPECT_EQ(v->release, c.release);
        EXPECT_EQ(v->build, c.build);
    }
}

TEST(VersionText, TheBuildCarriesAValidVersion)
{
    // The test of the own program dereferences this result without a check, so it relies on the
    // build's text being valid.
    EXPECT_TRUE(ParseVersionText(ProgramVersionText()).has_value()) << ProgramVersionText();
}

TEST(FixedFileInfo, OwnProgramAnswersTheBuildVersionInTheHalves)
{
    TtvAPIThing thing;
    TVSFixedFileInfo info = marked();
    thing.GetFixedFileInfo(selfPath(), info);
    const auto v = *ParseVersionText(ProgramVersionText());
    EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info.dwFileVersionMS >> 16, v.major);
    EXPECT_EQ(info.dwFileVersionMS & 0xFFFF, v.minor);
    EXPECT_EQ(info.dwFileVersionLS >> 16, v.release);
    EXPECT_EQ(info.dwFileVersionLS & 0xFFFF, v.build);
    EXPECT_EQ(info.dwProductVersionMS, info.dwFileVersionMS);
    EXPECT_EQ(info.dwProductVersionLS, info.dwFileVersionLS);
    // The marker in this field must be gone too, which shows that more than the version fields is
    // written.
    EXPECT_EQ(info.dwFileSubtype, 0u);

    // Each 32-bit half holds two numbers, the first in the high 16 bits: 1 and 2 make 0x00010002,
    // 3 and 4 make 0x00030004.
    const TVSFixedFileInfo packed = FixedFileInfoFor({1, 2, 3, 4});
    EXPECT_EQ(packed.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(packed.dwFileVersionLS, 0x00030004u);
}

TEST(FixedFileInfo, OwnProgramIsFoundThroughALink)
{
    // The process id keeps parallel runs from colliding, as symlink fails when the name exists.
    // The link's path differs from the program's, so comparing the two texts alone would not find
    // it.
    const std::string link = platform::temporaryFolder() + "tvapithing_self_" + std::to_string(getpid());
    ASSERT_EQ(symlink(selfPath().c_str(), link.c_str()), 0);
    TtvAPIThing thing;
    TVSFixedFileInfo info = marked();
    thing.GetFixedFileInfo(link, info);
    unlink(link.c_str());
    EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
}

TEST(FixedFileInfo, FilesWithoutVersionLeaveTheRecordAsItWas)
{
    const std::string plain = platform::temporaryFolder() + "tvapithing_plain_" + std::to_string(getpid());
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is examined.
    std::ofstream(plain) << "no version here";
    TtvAPIThing thing;
    // Besides a plain file, the names cover an executable other than this one, a path that does
    // not exist and an empty name.
    for (const std::string& name : {plain, std::string("/bin/sh"), std::string("/no/such/file"), std::string()}) {
        SCOPED_TRACE(name);
        TVSFixedFileInfo info = marked();
        thing.GetFixedFileInfo(name, info);
        EXPECT_TRUE(sameRecord(info, marked()));
    }
    std::remove(plain.c_str());
}

TEST(ProcessorType, CodesAndMachineNames)
{
    // The name is looked up from the code, not from the machine text. i686 shares the code of
    // i586, x86_64 has a code but no name, and unknown machines give 0 and an empty name.
    struct Case {
        const char* machine;
        int code;
        const char* name;
    } const cases[] = {
        {"i386", 386, "386"},   {"i486", 486, "486"},     {"i586", 586, "Pentium"},
        {"i686", 586, "Pentium"}, {"mips", 4000, "MIPS"}, {"alpha", 21064, "ALPHA"},
        {"x86_64", 8664, ""},    {"aarch64", 0, ""},      {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        EXPECT_EQ(ProcessorTypeCode(c.machine), c.code);
        EXPECT_EQ(ProcessorTypeName(c.code), c.name);
    }
}

TEST(TtvAPIThing, FieldsAreFilledOnlyByLoaded)
{
    TtvAPIThing thing;
    EXPECT_EQ(thing.PageSize(), 0);
    EXPECT_EQ(thing.ProcessorType(), "");
    EXPECT_EQ(thing.NumberOfProcessors(), 0);

    // Code that creates the object by hand has to call this before reading the three values.
    thing.Loaded();
    EXPECT_EQ(thing.PageSize(), sysconf(_SC_PAGESIZE));
    EXPECT_EQ(thing.NumberOfProcessors(), get_nprocs_conf());
    utsname names {};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(thing.ProcessorType(), ProcessorTypeName(ProcessorTypeCode(names.machine)));
    EXPECT_EQ(thing.property("PageSize").toInt(), thing.PageSize());
    EXPECT_EQ(thing.property("NumberOfProcessors").toInt(), thing.NumberOfProcessors());
}

TEST(TtvAPIThing, TextPropertiesMatchTheSystem)
{
    TtvAPIThing thing;
    EXPECT_EQ(thing.objectName(), "tvAPIThing");

    // A user without an entry in the user database has no name to give.
    const passwd* pw = getpwuid(geteuid());
    // getpwuid returns static storage that a later call may overwrite, so the name is copied
    // before UserName is called.
    const std::string user = pw && pw->pw_name ? pw->pw_name : "";
    EXPECT_EQ(thing.UserName(), user);
    EXPECT_EQ(thing.property("UserName").toString().toStdString(), user);

    utsname names {};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(thing.ComputerName(), names.nodename);

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(thing.CurrentDirectory(), cwd);
    EXPECT_EQ(thing.TempPath(), platform::temporaryFolder());
    // The closing slash is part of the contract: the link and file names above are appended to
    // this folder directly.
    EXPECT_EQ(thing.TempPath().back(), '/');

    EXPECT_EQ(thing.WindowsDirectory(), "");
    EXPECT_EQ(thing.SystemDirectory(), "");
    EXPECT_EQ(thing.LogicalDrives(), "");

    const std::string os = thing.OSVersion();
    // With position 0, rfind tries only the beginning, so a result of 0 means the text starts with
    // this prefix.
    EXPECT_EQ(os.rfind(std::string(names.sysname) + " Version ", 0), 0u) << os;
    EXPECT_NE(os.find("\r\n (Build "), std::string::npos) << os;
    EXPECT_NE(os.find(names.version), std::string::npos) << os;
    EXPECT_EQ(os.back(), ')');
    EXPECT_EQ(FormatOSVersion("Linux", 6, 1, 76, "#1 SMP"), "Linux Version 6.1\r\n (Build 76: #1 SMP)");
}

TEST(TtvAPIThing, TimesAreTheClassLibraryDateTimeText)
{
    TtvAPIThing thing;
    // Both have the shape dd/mm/yyyy hh:nn:ss (or just the date at midnight).
    for (const std::string& t : {thing.SystemTime(), thing.LocalTime()}) {
        SCOPED_TRACE(t);
        ASSERT_GE(t.size(), 10u);
        const QDate date = QDate::fromString(QString::fromStdString(t.substr(0, 10)), "dd/MM/yyyy");
        EXPECT_TRUE(date.isValid());
    }
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    const std::string sys = thing.SystemTime();
    const QDateTime parsed = QDateTime::fromString(QString::fromStdString(sys), "dd/MM/yyyy hh:mm:ss");
    // Just at midnight the text has no time part and does not parse, so the comparison is left
    // out.
    if (parsed.isValid()) {
        QDateTime asUtc = parsed;
        // fromString yields a local time. Setting the zone keeps the clock reading and declares it
        // UTC; without this the difference would contain the machine's offset.
        asUtc.setTimeZone(QTimeZone::utc());
        EXPECT_LE(std::abs(asUtc.secsTo(utc)), 5) << sys;
    }
}

TEST(TtvAPIThing, MemoryStatusMatchesSysinfo)
{
    TtvAPIThing thing;
    struct sysinfo info {};
    ASSERT_EQ(sysinfo(&info), 0);
    // sysinfo counts in units of mem_unit bytes; widening to 64 bits before multiplying keeps
    // large sizes from overflowing.
    const int64_t unit = info.mem_unit;
    const int64_t total = static_cast<int64_t>(info.totalram) * unit;
    EXPECT_EQ(thing.dwTotalPhys(), total);
    // The page file figure covers physical memory plus swap, not swap alone.
    EXPECT_EQ(thing.dwTotalPageFile(), total + static_cast<int64_t>(info.totalswap) * unit);
    const int64_t load = thing.dwMemoryLoad();
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
    EXPECT_GT(thing.dwAvailPhys(), 0);
    EXPECT_LE(thing.dwAvailPhys(), total);
    // Free memory moves between readings (other processes allocate and free),
    // so the figure must lie between a reading taken just before and one just after.
    auto availNow = [] {
        struct sysinfo now {};
        sysinfo(&now);
        return (static_cast<int64_t>(now.freeram) + static_cast<int64_t>(now.bufferram)) * now.mem_unit;
    };
    // On a busy machine (a parallel build) the figure can swing by more
    // than the slack between two readings: a few tries find a quiet moment.
    const int64_t slack = 256LL * 1024 * 1024;
    // Declared outside the loop so that the checks after it judge the last attempt, whether it
    // matched early or all 20 were used up.
    int64_t before = 0, reported = 0, after = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        before = availNow();
        reported = thing.dwAvailPhys();
        after = availNow();
        // Free memory may rise or fall between the readings, so the smaller and the larger of the
        // two form the range.
        if (reported >= std::min(before, after) - slack && reported <= std::max(before, after) + slack)
            break;
    }
    EXPECT_GE(reported, std::min(before, after) - slack);
    EXPECT_LE(reported, std::max(before, after) + slack);
    // Two readings, taken one after the other, of memory that others use too.
    const int64_t availPhys = thing.dwAvailPhys();
    // Memory may be taken between these two calls, so the second figure is allowed to fall short
    // by the slack.
    EXPECT_GE(thing.dwAvailPageFile() + slack, availPhys);
    EXPECT_LE(thing.dwAvailPageFile(), thing.dwTotalPageFile());
    EXPECT_GT(thing.dwTotalVirtual(), 0);
    EXPECT_GT(thing.dwAvailVirtual(), 0);
    EXPECT_LT(thing.dwAvailVirtual(), thing.dwTotalVirtual());

    // The properties are the seven figures selected by index 1-7.
    const char* names[] = {"dwMemoryLoad", "dwTotalPhys", "dwAvailPhys", "dwTotalPageFile",
                           "dwAvailPageFile", "dwTotalVirtual", "dwAvailVirtual"};
    // The array counts from 0 and MemoryStatus from 1, so names[1] goes with index 2. Only totals
    // are compared, as available memory could change between the two calls.
    EXPECT_EQ(thing.property(names[1]).toLongLong(), thing.MemoryStatus(2));
    EXPECT_EQ(thing.property(names[3]).toLongLong(), thing.MemoryStatus(4));
    EXPECT_EQ(thing.property(names[5]).toLongLong(), thing.MemoryStatus(6));
    // property() gives an invalid value for a name the object does not have, so this catches a
    // missing or misspelt property.
    for (const char* name : names)
        EXPECT_TRUE(thing.property(name).isValid()) << name;
    // 0 and 8 lie just outside the valid range on either side and give 0.
    EXPECT_EQ(thing.MemoryStatus(0), 0);
    EXPECT_EQ(thing.MemoryStatus(8), 0);
}

} // namespace tvAPIThingTest
