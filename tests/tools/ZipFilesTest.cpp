// ZipFiles over libzip, checked with Info-ZIP's own tools and with the
// stub's zip reader: names without folders, deflated entries, no extra
// field; the progress and stop traffic of the callback.
#include "TestEnv.h"
#include "sfx/uSFXderzip.h"
#include "tools/u3zip.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <optional>
#include <utility>

#include <gtest/gtest.h>

namespace zipFilesTest {

namespace {

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Such bytes hardly
// compress, which keeps the compressor's output about as large as its input.
QByteArray RandomBytes(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(12345);
    for (char& c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

// The output of an Info-ZIP tool; nullopt when it is not installed.
std::optional<std::pair<int, QString>> RunTool(const QString& tool, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return std::nullopt;
    QProcess process;
    // Error output is merged in, so the tool's complaints appear in the message of a failed check.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    process.waitForFinished(60000);
    return std::make_pair(process.exitCode(), QString::fromLocal8Bit(process.readAll()));
}

// The files lie at three different depths, and their order in the list is the order in which the
// test expects the archive's entries.
struct ZipFilesFixture {
    QString dir = tometest::newScratchSubdir("zipfiles");
    std::vector<std::string> files;
    ZipFilesFixture()
    {
        QDir().mkpath(dir + "/sub/deeper");
        tometest::writeFile(dir + "/uno.txt", QByteArray("uno dos tres ").repeated(200));
        tometest::writeFile(dir + "/sub/deeper/libro.nxh", RandomBytes(5000));
        tometest::writeFile(dir + "/sub/!!licenseE.txt", "a=tomeviewer /INIT libro.nxh\r\nLicencia\r\n");
        for (const char* name : {"/uno.txt", "/sub/deeper/libro.nxh", "/sub/!!licenseE.txt"})
            files.push_back((dir + name).toStdString());
    }
};

} // namespace

TEST(ZipFilesTest, EntriesAreDeflatedNamedWithoutFoldersAndCarryNoExtraField)
{
    ZipFilesFixture fx;
    const std::string archive = (fx.dir + "/salida.zip").toStdString();
    // The old content is no zip at all, so this succeeds when the file is replaced rather than
    // opened and extended.
    tometest::writeFile(QString::fromStdString(archive), "an old archive that is replaced");
    ASSERT_EQ(ZipFiles(archive, fx.files), TZipOutcome::Done);

    // The stub's reader finds the three entries and their bytes.
    std::vector<std::string> names;
    sfx::ListZipEntries(archive, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"uno.txt", "libro.nxh", "!!licenseE.txt"}));
    const QString out = tometest::newScratchSubdir("zipfiles-out");
    std::string written;
    // The entry is asked for by its bare name, although the file came from sub/deeper.
    ASSERT_EQ(sfx::ExtractZipEntry(archive, "libro.nxh", (out + "/libro.nxh").toStdString(), written, true, ""),
              sfx::TExtractResult::erOk);
    EXPECT_EQ(tometest::readFile(out + "/libro.nxh"), tometest::readFile(fx.dir + "/sub/deeper/libro.nxh"));

    const auto test = RunTool("unzip", {"-t", QString::fromStdString(archive)});
    const auto info = RunTool("zipinfo", {"-v", QString::fromStdString(archive)});
    // The checks above have already run at this point; a skip leaves out just those that need the
    // Info-ZIP tools.
    if (!test || !info)
        GTEST_SKIP() << "Info-ZIP unzip and zipinfo are not installed";
    EXPECT_EQ(test->first, 0) << test->second.toStdString();
    EXPECT_TRUE(info->second.contains("number of entries in this zip file:  3") ||
                info->second.contains("entries in this zip file: 3") || info->second.contains("3 entries"))
        << info->second.toStdString();
    // Three matches mean that the random libro.nxh is deflated too, although storing it would take
    // no more room.
    EXPECT_EQ(info->second.count("compression method:                             deflated"), 3)
        << info->second.toStdString();
    EXPECT_EQ(info->second.count("length of extra field:                          0 bytes"), 3)
        << info->second.toStdString();
    EXPECT_FALSE(info->second.contains("sub/")) << info->second.toStdString();
}

TEST(ZipFilesTest, AMissingFileFailsWithTheLibrarysTextAndLeavesNoArchive)
{
    ZipFilesFixture fx;
    const std::string archive = (fx.dir + "/fallido.zip").toStdString();
    // The missing file comes last, after three good ones, so the failure must also leave nothing
    // behind of the entries already accepted.
    fx.files.push_back((fx.dir + "/no-existe.txt").toStdString());
    try {
        ZipFiles(archive, fx.files);
        FAIL() << "no failure";
    } catch (const EZipFailure& e) {
        const std::string text = e.what();
        // Searching backwards from position 0 can match at the very start alone, so this tests for
        // a prefix.
        EXPECT_EQ(text.rfind("Fatal error in DLL: ", 0), 0u) << text;
        EXPECT_NE(text.find("No such file"), std::string::npos) << text;
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(archive)));
}

TEST(ZipFilesTest, TheBarStepsOnceEveryTwentyProgressCallsAndStopAnswersMinusOne)
{
    int steps = 0;
    // The driver's state is shared and outlasts a test. A count left by earlier zipping would
    // shift the steps: from 0, 100 calls make 100 / 20 = 5, while from 10 the first step would
    // come after 10 calls.
    ZipDriver().ProgressCalls = 0;
    ZipDriver().StepProgress = [&steps] { ++steps; };
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ZipCallback(kZipActionProgress), 0);
    EXPECT_EQ(steps, 5);
    ZipCallback(7); // another action code is no progress
    EXPECT_EQ(steps, 5);
    // A stop is answered with -1 for any action code tried here, progress or not.
    ZipDriver().Stop = true;
    EXPECT_EQ(ZipCallback(kZipActionProgress), -1);
    EXPECT_EQ(ZipCallback(0), -1);
    // Both are put back because the driver lives on: a stop left set would end later work, and the
    // lambda refers to the local step counter.
    ZipDriver().Stop = false;
    ZipDriver().StepProgress = nullptr;
}

TEST(ZipFilesTest, AStopDuringTheWorkEndsItWithoutAnArchiveAndTheNextZippingRuns)
{
    ZipFilesFixture fx;
    // 16 MiB of bytes that hardly compress make the work long enough for the bar to step at least
    // once, which the stop below depends on.
    tometest::writeFile(fx.dir + "/grande.bin", RandomBytes(16 * 1024 * 1024));
    fx.files.push_back((fx.dir + "/grande.bin").toStdString());
    const std::string archive = (fx.dir + "/parado.zip").toStdString();
    int steps = 0;
    // The stop button pressed while the bar moves.
    ZipDriver().StepProgress = [&steps] {
        ++steps;
        // The flag is raised from inside the progress callback, while ZipFiles is still running,
        // and is acted on when the callback answers -1.
        ZipDriver().Stop = true;
    };
    EXPECT_EQ(ZipFiles(archive, fx.files), TZipOutcome::Stopped);
    ZipDriver().StepProgress = nullptr;
    EXPECT_GE(steps, 1);
    // The test does not clear the flag itself: ZipFiles must have done so, or the second run below
    // would stop as well.
    EXPECT_FALSE(ZipDriver().Stop.load());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(archive)));

    // The same list, large file included, now runs to its end with no step function set.
    EXPECT_EQ(ZipFiles(archive, fx.files), TZipOutcome::Done);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(archive)));
}

} // namespace zipFilesTest
