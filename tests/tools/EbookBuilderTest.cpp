// The stand-alone e-book builder: the licence's first line, the template,
// the checks, and whole builds from a fixture book run by the real stub.
#include "TestEnv.h"
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "platform/FileFaults.h"
#include "platform/Streams.h"
#include "tools/u3EbookBuilder.h"
#include "tools/u3zip.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <iostream>
#include <map>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

namespace ebookBuilderTest {

namespace {

using ebook::TEbookBuilder;
using ebook::TEbookPlan;

// Reads four bytes, lowest first, by going from the last to the first: 01 02 00 00 gives 0x201, or
// 513. The cast to uint8_t matters where char is signed, as 0xFF would otherwise set all the
// higher bits. The caller makes sure that at + 3 is inside the array.
uint32_t ReadLe32(const QByteArray& bytes, qsizetype at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(bytes.at(at + i));
    return v;
}

// The shift binds tighter than the "|", so the second byte becomes the high one: 2E 00 gives 46.
uint16_t ReadLe16(const QByteArray& bytes, qsizetype at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(at)) | static_cast<uint8_t>(bytes.at(at + 1)) << 8);
}

// An e-book with the modification time and date of every archive entry
// zeroed in its central and local headers, so that two builds of the same
// files compare equal whatever the clock said while each ran; nothing when
// the archive's headers cannot be walked. Gives the number of entries.
std::optional<std::pair<QByteArray, int>> WithoutEntryTimes(QByteArray exe)
{
    // Searched from the back, because the end record closes the archive and the program in front
    // of it may contain the same four bytes by chance.
    const qsizetype end = exe.lastIndexOf(QByteArray("PK\x05\x06"));
    // 22 bytes is the size of the end record without a comment; the reads below stay within it.
    if (end < 0 || end + 22 > exe.size())
        return std::nullopt;
    const int count = ReadLe16(exe, end + 10);
    // The directory ends where the end record begins, so its start comes from its size and not
    // from the recorded offset, which need not count the bytes in front of the archive.
    const qsizetype directory = end - qsizetype(ReadLe32(exe, end + 12));
    // The difference between the real and the recorded start is what precedes the archive. With
    // 1000 bytes in front, a directory found at 1500 and recorded at 500 give 1000; if the offsets
    // counted from the file's start, the result would be 0. Both kinds can be walked.
    const qsizetype zipStart = directory - qsizetype(ReadLe32(exe, end + 16));
    qsizetype at = directory;
    for (int i = 0; i < count; ++i) {
        // 46 bytes is the fixed part of a central header, so the field reads below stay before the
        // end record.
        if (at < 0 || at + 46 > end || exe.mid(at, 4) != QByteArray("PK\x01\x02"))
            return std::nullopt;
        const qsizetype local = zipStart + qsizetype(ReadLe32(exe, at + 42));
        // A local header has a fixed part of 30 bytes and must lie before the directory.
        if (local < 0 || local + 30 > directory || exe.mid(local, 4) != QByteArray("PK\x03\x04"))
            return std::nullopt;
        // Time and date are two bytes each and adjacent, at 12 in the central header and at 10 in
        // the local one. Four bytes replace four, so the offsets found so far stay valid.
        exe.replace(at + 12, 4, QByteArray(4, '\0'));
        exe.replace(local + 10, 4, QByteArray(4, '\0'));
        // Name, extra field and comment follow the fixed part, with their lengths at 28, 30 and
        // 32. An entry "!!licenseE.txt" with neither extra field nor comment takes 46 + 14 = 60
        // bytes.
        at += 46 + ReadLe16(exe, at + 28) + ReadLe16(exe, at + 30) + ReadLe16(exe, at + 32);
    }
    return std::make_pair(exe, count);
}

// Returns void because ASSERT_TRUE needs that. A failed save ends this function but not its
// caller, which goes on with the test marked as failed.
void WriteFixtureBook(const QString& path)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Libro autoejecutable"));
    std::vector<int> pages;
    for (const std::string text : {"primera", "segunda"}) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        // The page's data ends in a zero byte. It is appended as a one-character string, since the
        // literal "\0" would count as empty and add nothing.
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + text + std::string(1, '\0')));
        page->Rec().Set(RecPage::Title, "Pagina " + text);
        pages.push_back(page->Index());
    }
    book.Header().Set(BookHdr::CoverPage, pages.front());
    ASSERT_TRUE(SaveBook(book, path.toStdString(), 2, false));
}

// Empty when the tool is not installed, so callers can leave out their check; otherwise the exit
// code and the output, with the error stream merged in so that complaints are seen too.
std::optional<std::pair<int, QString>> RunZipTool(const QString& tool, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    process.waitForFinished(60000);
    return std::make_pair(process.exitCode(), QString::fromLocal8Bit(process.readAll()));
}

// A utils folder, a user folder, a saved book and a target, all in one
// scratch folder.
struct EbookFixture {
    QString dir;
    TEbookPlan plan;
    // Two folders are left for the build to deal with: "usuario" is not made here, while "salida"
    // is made but stays empty, so whatever Outputs() lists was put there by the test or the build.
    explicit EbookFixture(const QString& name, bool withPrograms = true)
    {
        dir = tometest::newScratchSubdir(name);
        QDir().mkpath(dir + "/EbookUtils");
        QDir().mkpath(dir + "/libros");
        // Both folder paths end in a slash because file names are appended to them directly.
        plan.UtilsFolder = (dir + "/EbookUtils/").toStdString();
        plan.UserFolder = (dir + "/usuario/EbookUtils/").toStdString();
        plan.BookPath = (dir + "/libros/mi libro.nxh").toStdString();
        plan.Target = (dir + "/salida/mi libro.exe").toStdString();
        QDir().mkpath(dir + "/salida");
        WriteFixtureBook(QString::fromStdString(plan.BookPath));
        plan.FirstLine = ebook::LicenceFirstLine("1", "0", "mi libro.nxh");
        // 0xED is a single byte that is not valid UTF-8 before an "n"; it shows whether the
        // licence text is written byte for byte.
        plan.LicenceBody = "Licencia de prueba\r\nSegunda l\xEDnea\r\n";
#if defined(TOMEVIEWER_PATH) && defined(TOMESFX_PATH)
        if (withPrograms) {
            tometest::writeFile(dir + "/EbookUtils/!!licenseE.txt", "a=tomeviewer /INIT x.nxh\r\nPlantilla\r\n");
            QFile::copy(QStringLiteral(TOMEVIEWER_PATH), dir + "/EbookUtils/tomeviewer");
            QFile::copy(QStringLiteral(TOMESFX_PATH), dir + "/EbookUtils/tomesfx");
        }
#else
        (void)withPrograms;
#endif
    }
    QString Q(const std::string& path) const { return QString::fromStdString(path); }
    // What the target's folder holds.
    QStringList Outputs() const { return QDir(dir + "/salida").entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
};

// The processes whose program is that file.
std::vector<pid_t> EbookProcessesOf(const QString& program)
{
    // Goes through the numbered entries of /proc and compares the program each one links to. The
    // link holds a resolved path, hence the canonical form of the name to look for.
    std::vector<pid_t> found;
    const QString target = QFileInfo(program).canonicalFilePath();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int n = pid.toInt(&ok);
        if (ok && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == target)
            found.push_back(static_cast<pid_t>(n));
    }
    return found;
}

// Gives an empty array while the file does not exist, so that a loop can poll for it.
QByteArray EbookReadIfThere(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(EbookBuilderTest, TheLicencesFirstLineFollowsTheBookProperties)
{
    // The two values act independently: "0" for the first turns "a=" into "v=", and "1" for the
    // second turns /INIT into /INITV. Empty values count as "1" and "0".
    const struct {
        const char* showlic;
        const char* delonex;
        const char* line;
    } cases[] = {
        {"", "", "a=tomeviewer /INIT libro.nxh"},
        {"1", "0", "a=tomeviewer /INIT libro.nxh"},
        {"0", "", "v=tomeviewer /INIT libro.nxh"},
        {"", "1", "a=tomeviewer /INITV libro.nxh"},
        {"0", "1", "v=tomeviewer /INITV libro.nxh"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ebook::LicenceFirstLine(c.showlic, c.delonex, "libro.nxh"), c.line) << c.showlic << c.delonex;
    // A line break in the book's name would put a second line into the licence file, whose first
    // line holds the command, so such names are refused.
    EXPECT_THROW(ebook::LicenceFirstLine("1", "0", "libro\n/INITV otro.nxh"), ebook::EEbookBuild);
    EXPECT_THROW(ebook::LicenceFirstLine("1", "0", "libro\r.nxh"), ebook::EEbookBuild);
}

TEST(EbookBuilderTest, TheTemplateIsTheAuthorsLastLicenceElseTheShippedOneWithoutItsFirstLine)
{
    const QString dir = tometest::newScratchSubdir("ebook-template");
    QDir().mkpath(dir + "/utils");
    QDir().mkpath(dir + "/user");
    const std::string utils = (dir + "/utils/").toStdString();
    const std::string user = (dir + "/user/").toStdString();
    // With a file in neither folder the template is empty and nothing is thrown.
    EXPECT_EQ(ebook::LoadLicenceTemplate(user, utils), "");
    tometest::writeFile(dir + "/utils/!!licenseE.txt", "a=tomeviewer /INIT x.nxh\r\nPlantilla\nsin CR\r\n");
    // The first line is dropped and the bare LF after "Plantilla" becomes CR LF, while the line
    // ends that were CR LF already are not doubled.
    EXPECT_EQ(ebook::LoadLicenceTemplate(user, utils), "Plantilla\r\nsin CR\r\n");
    tometest::writeFile(dir + "/user/!!licenseE.txt", "v=tomeviewer /INITV y.nxh\r\nMi licencia\r\n");
    // The shipped file is still there, so this shows that the one in the user's folder is taken
    // first.
    EXPECT_EQ(ebook::LoadLicenceTemplate(user, utils), "Mi licencia\r\n");
}

TEST(EbookBuilderTest, NamesComeFromTheTarget)
{
    TEbookPlan plan;
    plan.Target = "/tmp/a.b/libro.exe";
    TEbookBuilder builder(plan);
    // Only the extension of the file name is exchanged; the dot in the folder "a.b" stays.
    EXPECT_EQ(builder.ArchiveName(), "/tmp/a.b/libro.zip");
    EXPECT_EQ(builder.TmpName(), "/tmp/a.b/libro.tmp");
    EXPECT_EQ(builder.ExecutableName(), "/tmp/a.b/libro.exe");
    plan.Target = "/tmp/a.b/libro";
    // Without an extension ".exe" is added. Cutting at the last dot of the whole path would give
    // "/tmp/a.exe" here.
    EXPECT_EQ(TEbookBuilder(plan).ExecutableName(), "/tmp/a.b/libro.exe");
}

#if defined(TOMEVIEWER_PATH) && defined(TOMESFX_PATH)

TEST(EbookBuilderTest, AStubThatIsNotExactlyItsImageOrAMissingReaderStopsTheBuildFirst)
{
    {
        EbookFixture fx("ebook-badstub");
        QFile stub(fx.dir + "/EbookUtils/tomesfx");
        ASSERT_TRUE(stub.open(QIODevice::Append));
        // The stub keeps its beginning intact and just grows, so a check of its first bytes would
        // not notice the change.
        stub.write("trailing bytes");
        stub.close();
        TEbookBuilder builder(fx.plan);
        EXPECT_THROW(builder.Build(), ebook::EEbookBuild);
        EXPECT_TRUE(fx.Outputs().isEmpty()) << fx.Outputs().join(' ').toStdString();
    }
    for (const char* missing : {"tomeviewer", "!!licenseE.txt", "tomesfx"}) {
        EbookFixture fx("ebook-missing");
        QFile::remove(fx.dir + "/EbookUtils/" + missing);
        TEbookBuilder builder(fx.plan);
        EXPECT_THROW(builder.Build(), ebook::EEbookBuild) << missing;
        EXPECT_TRUE(fx.Outputs().isEmpty()) << fx.Outputs().join(' ').toStdString();
        // The build normally saves the licence in the user's folder; its absence shows that the
        // required files are checked before anything is written there.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(fx.plan.UserFolder + ebook::kLicenceName))) << missing;
    }
}

TEST(EbookBuilderTest, AnUnwritableUserFolderGivesOneWarningAndTheBuildPacksItsOwnLicence)
{
    EbookFixture fx("ebook-nouser");
    // A file where the folder would be: the folder cannot be made.
    tometest::writeFile(fx.dir + "/usuario", "no soy una carpeta");
    // The author's own licence beside the target stays as it is.
    tometest::writeFile(fx.dir + "/salida/!!licenseE.txt", "la mía");
    TEbookBuilder builder(fx.plan);
    std::vector<std::string> warnings;
    builder.OnWarning = [&warnings](const std::string& text) { warnings.push_back(text); };
    // The licence that cannot be saved for next time costs a warning but does not fail the build.
    ASSERT_EQ(builder.Build(), TEbookBuilder::TResult::Built);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], std::string(ebook::kCannotCreate) + fx.plan.UserFolder + ebook::kLicenceName);
    EXPECT_EQ(fx.Outputs(), (QStringList{"!!licenseE.txt", "mi libro.exe"}));
    EXPECT_EQ(tometest::readFile(fx.dir + "/salida/!!licenseE.txt"), "la mía");
    // "-p" prints the entry's content. The comparison stops before the accented letter, as the
    // tool's output is decoded by the local character set.
    const auto listed = RunZipTool("unzip", {"-p", fx.Q(builder.ExecutableName()), "!!licenseE.txt"});
    if (listed) {
        EXPECT_TRUE(listed->second.contains("a=tomeviewer /INIT mi libro.nxh\r\nLicencia de prueba"))
            << listed->second.toStdString();
    }
}

TEST(EbookBuilderTest, AnExecutableThatCannotBeReplacedLeavesTheTmpFileBesideTheAuthorsOwn)
{
    EbookFixture fx("ebook-tmp");
    // A folder with a file in it takes the executable's name.
    QDir().mkpath(fx.dir + "/salida/mi libro.exe");
    tometest::writeFile(fx.dir + "/salida/mi libro.exe/dentro", "x");
    TEbookBuilder builder(fx.plan);
    // A folder that is not empty cannot be replaced by renaming a file over it, so the finished
    // e-book stays under its ".tmp" name and the result says so.
    EXPECT_EQ(builder.Build(), TEbookBuilder::TResult::BuiltAsTmp);
    EXPECT_EQ(builder.ResultName(), builder.TmpName());
    EXPECT_TRUE(QFileInfo(fx.dir + "/salida/mi libro.tmp").isExecutable());
    EXPECT_FALSE(QFile::exists(fx.dir + "/salida/mi libro.zip"));

    // A ".tmp" file of that name is the author's: the e-book goes beside it.
    TEbookBuilder again(fx.plan);
    EXPECT_EQ(again.Build(), TEbookBuilder::TResult::BuiltAsTmp);
    EXPECT_EQ(fx.Q(again.ResultName()), fx.dir + "/salida/mi libro-1.tmp");
    // The same e-book: the entries' times aside, as the licence is written
    // again during each build.
    const auto first = WithoutEntryTimes(tometest::readFile(fx.dir + "/salida/mi libro.tmp"));
    const auto second = WithoutEntryTimes(tometest::readFile(fx.dir + "/salida/mi libro-1.tmp"));
    ASSERT_TRUE(first && second);
    // The three entries are the reading program, the book and the licence. Without this count, two
    // archives with no entries would also compare equal.
    EXPECT_EQ(first->second, 3);
    EXPECT_TRUE(second->first == first->first);
    EXPECT_EQ(fx.Outputs(), (QStringList{"mi libro-1.tmp", "mi libro.exe", "mi libro.tmp"}));
}

// The default target lies in the book's folder, where the author keeps
// files named like the build's own work files: none of them is touched,
// and an earlier e-book is replaced only by a complete one.
TEST(EbookBuilderTest, TheAuthorsFilesBesideTheTargetAreNeverTouched)
{
    EbookFixture fx("ebook-authors");
    fx.plan.Target = (fx.dir + "/libros/mi libro.exe").toStdString();
    const std::map<QString, QByteArray> own = {
        {"mi libro.zip", "PK el libro comprimido del autor"},
        {"mi libro.tmp", "notas del autor"},
        {"mi libro-test.zip", "PK pruebas del autor"},
        {"!!licenseE.txt", "su licencia"},
        {"mi libro.exe", "el ebook anterior"},
    };
    for (const auto& [name, bytes] : own)
        tometest::writeFile(fx.dir + "/libros/" + name, bytes);
    const QByteArray book = tometest::readFile(fx.Q(fx.plan.BookPath));
    // With exeToo the earlier executable must also be as it was, which holds after a failed build;
    // after a successful one it is the single file allowed to differ.
    auto unchanged = [&](const char* what, bool exeToo) {
        for (const auto& [name, bytes] : own)
            if (exeToo || name != "mi libro.exe") {
                EXPECT_EQ(tometest::readFile(fx.dir + "/libros/" + name), bytes) << what << ": " << name.toStdString();
            }
        EXPECT_EQ(tometest::readFile(fx.Q(fx.plan.BookPath)), book) << what;
        QStringList names;
        for (const auto& [name, bytes] : own)
            names << name;
        names << "mi libro.nxh";
        names.sort();
        // The whole listing is compared, hidden files included, so a work file left behind under
        // whatever name fails the test.
        EXPECT_EQ(QDir(fx.dir + "/libros").entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                                     QDir::Name),
                  names)
            << what;
    };

    // Failures: a write that stops half-way, a rename that fails.
    for (bool compress : {false, true}) {
        fx.plan.Compress = compress;
        {
            // Set inside its own block, because the builds further down write the same executable
            // and need the fault to be gone.
            platform::filefaults::Scope faults;
            platform::filefaults::FailWriteAfter("mi libro.exe", 5000);
            EXPECT_THROW(TEbookBuilder(fx.plan).Build(), ebook::EEbookBuild);
        }
        unchanged(compress ? "a failed write, compressed" : "a failed write", true);
    }

    // Built, stored and compressed: only the executable changed.
    for (bool compress : {false, true}) {
        fx.plan.Compress = compress;
        TEbookBuilder builder(fx.plan);
        ASSERT_EQ(builder.Build(), TEbookBuilder::TResult::Built);
        unchanged(compress ? "compressed" : "stored", false);
        const QByteArray exe = tometest::readFile(fx.Q(builder.ExecutableName()));
        ASSERT_GT(exe.size(), 8);
        // The four bytes right behind the stub hold the size of the finished file, lowest byte
        // first.
        EXPECT_EQ(ReadLe32(exe, QFileInfo(fx.dir + "/EbookUtils/tomesfx").size()), static_cast<uint32_t>(exe.size()));
        // Looks at the text and not at the exit code, which may be 1 for the stub's bytes in front
        // of the archive.
        const auto tested = RunZipTool("unzip", {"-t", fx.Q(builder.ExecutableName())});
        if (tested) {
            EXPECT_TRUE(tested->second.contains("No errors detected")) << tested->second.toStdString();
        }
    }
}

TEST(EbookBuilderTest, StoppingTheCompressionLeavesNoPartialFile)
{
    EbookFixture fx("ebook-stop");
    fx.plan.Compress = true;
    // "&Parar" pressed as the zipping starts.
    ZipDriver().Stop = true;
    TEbookBuilder builder(fx.plan);
    EXPECT_EQ(builder.Build(), TEbookBuilder::TResult::Stopped);
    // The driver is shared, so the build has to take the request back; left set, it would stop the
    // next compressed build as well.
    EXPECT_FALSE(ZipDriver().Stop.load());
    EXPECT_TRUE(fx.Outputs().isEmpty()) << fx.Outputs().join(' ').toStdString();
}

// Builds, checks the file with Info-ZIP, then runs it unattended into a
// temporary folder: the reading program installs and opens the book.
void BuildCheckAndRun(bool compress)
{
    EbookFixture fx(compress ? "ebook-deflated" : "ebook-stored");
    fx.plan.Compress = compress;
    TEbookBuilder builder(fx.plan);
    ASSERT_EQ(builder.Build(), TEbookBuilder::TResult::Built);
    const QString exe = fx.Q(builder.ExecutableName());
    // Only the executable is left beside the target: no archive, no
    // ".tmp", no write probe.
    EXPECT_EQ(fx.Outputs(), QStringList{"mi libro.exe"});
    // The folder did not exist before, so the build made it. The file holds the first line for
    // this book and then the given text, its 0xED byte unchanged.
    EXPECT_EQ(tometest::readFile(fx.dir + "/usuario/EbookUtils/!!licenseE.txt"),
              QByteArray("a=tomeviewer /INIT mi libro.nxh\r\nLicencia de prueba\r\nSegunda l\xEDnea\r\n"));

    const QByteArray bytes = tometest::readFile(exe);
    const qsizetype stubSize = QFileInfo(QStringLiteral(TOMESFX_PATH)).size();
    ASSERT_GT(bytes.size(), stubSize + 8);
    EXPECT_EQ(bytes.left(stubSize), tometest::readFile(QStringLiteral(TOMESFX_PATH)));
    EXPECT_EQ(ReadLe32(bytes, stubSize), static_cast<uint32_t>(bytes.size()));
    const QString cut = fx.dir + "/cortado.zip";
    // The executable is the stub, eight bytes beginning with the total size, and then the archive.
    // Cutting off the first two parts gives a file that must stand as a zip by itself.
    tometest::writeFile(cut, bytes.mid(stubSize + 8));

    const auto testExe = RunZipTool("unzip", {"-t", exe});
    const auto testZip = RunZipTool("unzip", {"-t", cut});
    const auto info = RunZipTool("zipinfo", {"-v", cut});
    if (testExe && testZip && info) {
        // 1 is unzip's warning: the leading bytes of the stub.
        EXPECT_TRUE(testExe->first == 0 || testExe->first == 1) << testExe->second.toStdString();
        EXPECT_FALSE(testExe->second.contains("error", Qt::CaseInsensitive) &&
                     !testExe->second.contains("No errors detected"))
            << testExe->second.toStdString();
        // Here no warning is accepted: if the recorded offsets counted the stub, unzip would
        // complain about the cut archive.
        EXPECT_EQ(testZip->first, 0) << testZip->second.toStdString();
        // The wording and blanks are those of zipinfo's verbose listing; three matches mean that
        // none of the three entries has an extra field.
        EXPECT_EQ(info->second.count("length of extra field:                          0 bytes"), 3)
            << info->second.toStdString();
        const char* method = compress ? "compression method:                             deflated"
                                      : "compression method:                             none (stored)";
        EXPECT_EQ(info->second.count(method), 3) << info->second.toStdString();
        for (const char* name : {"tomeviewer", "mi libro.nxh", "!!licenseE.txt"})
            EXPECT_TRUE(info->second.contains("  " + QString::fromLatin1(name) + "\n"))
                << name << info->second.toStdString();
    } else {
        // Printed instead of using GTEST_SKIP, which would return from this function and leave out
        // the run below.
        std::cout << "[ SKIPPED  ] Info-ZIP unzip and zipinfo are not installed: the archive checks skip\n";
    }

    const QString install = fx.dir + "/instalado";
    const QString home = fx.dir + "/home";
    QDir().mkpath(home);
    QProcess stub;
    // The home, data and configuration folders are all turned into the scratch folder, so the run
    // does not touch the user's own settings, and the list of recent documents appears where it is
    // looked for below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOMESFX_AUTO", "1");
    env.insert("TOMESFX_INSTALLDIR", install);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_DIRS", home + "/nodata");
    env.insert("TOME_CONFIG_DIR", home + "/tome");
    env.insert("TMPDIR", fx.dir);
    stub.setProcessEnvironment(env);
    // The output goes to a file because the reading program can outlive the stub, and the file can
    // be read for failure messages while that program still runs.
    const QString log = fx.dir + "/salida.log";
    stub.setStandardOutputFile(log);
    stub.setStandardErrorFile(log);
    stub.start(exe, {});
    ASSERT_TRUE(stub.waitForFinished(60000));
    EXPECT_EQ(stub.exitCode(), 0) << EbookReadIfThere(log).toStdString();

    // The book opened: only a successful open lists it among the recent
    // documents.
    const QString recent = home + "/data/recently-used.xbel";
    // The list holds addresses, not paths, so the blank in the name has to be searched for as
    // "%20".
    const QByteArray href = QUrl::fromLocalFile(install + "/mi libro.nxh").toString(QUrl::FullyEncoded).toUtf8();
    // The stub's end does not mean that the book is open yet, so the list is polled every 100 ms
    // for up to a minute.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && !EbookReadIfThere(recent).contains(href))
        QThread::msleep(100);
    EXPECT_TRUE(EbookReadIfThere(recent).contains(href)) << EbookReadIfThere(log).toStdString();
    // The reading program stays open after the check. It is found by its path in this test's
    // install folder, so another copy running elsewhere is left alone.
    for (pid_t pid : EbookProcessesOf(install + "/tomeviewer"))
        ::kill(pid, SIGTERM);
}

TEST(EbookBuilderTest, AStoredEbookInstallsAndOpensTheBook) { BuildCheckAndRun(false); }

TEST(EbookBuilderTest, ACompressedEbookInstallsAndOpensTheBook) { BuildCheckAndRun(true); }

#endif

} // namespace ebookBuilderTest
