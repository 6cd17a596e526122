// The stub engine on e-books made here: licence, passwords, overwrite
// questions, damage and unsafe names.
#include "SfxTestUtil.h"
#include "TestEnv.h"
#include "sfx/uSFXmain.h"
#include "sfx/uSFXstub.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>

namespace stubEngineTest {

using namespace sfx;
using namespace sfxtest;

namespace {

// Runs the stub engine in process on e-books put together in scratch folders, with a window that
// records calls and gives prepared answers instead of showing dialogs. A test usually writes and
// opens the e-book, lists it with ProcessArchive(w, true), which also takes up the licence and its
// command, then marks the entries, sets InstallDir and installs with ProcessArchive(w, false). The
// marks come from the listing, so that order matters. Results are read from the window's records,
// with messages kept as "caption|text", from the stub's state and from the files on disk. The
// TStubProgram tests go through the same steps by way of Opening and Install, with a Starter that
// records the start instead of running anything.
class TFakeWindow : public TStubWindow {
public:
    void MessageBox(const std::string& text, const std::string& caption) override
    {
        messages.push_back(caption + "|" + text);
    }
    std::string AskPassword() override
    {
        ++passwordAsks;
        // Once the prepared passwords are used up the answer is an empty string, while
        // passwordAsks goes on counting, so a test can tell how often the engine asked even past
        // the end of the list.
        return nextPassword < passwords.size() ? passwords[nextPassword++] : std::string();
    }
    bool AskOverwrite(const std::string& name, bool& dontAskAgain) override
    {
        asked.push_back(name);
        // The tick goes back through the reference and the answer through the result, as two
        // separate things: a test can say "no" and "don't ask again" at once.
        dontAskAgain = dontAsk;
        return overwrite;
    }
    void SetStatus(const std::string& text) override { status = text; }
    void SetLicence(const std::string& text) override
    {
        licence = text;
        ++licenceShown;
    }
    void SetLabel(int id, const std::string& text) override { labels[id] = text; }
    void PostInstall() override { ++posted; }

    std::vector<std::string> messages;
    std::vector<std::string> passwords;
    size_t nextPassword = 0;
    int passwordAsks = 0;
    bool overwrite = false, dontAsk = false;
    std::vector<std::string> asked;
    std::string status, licence;
    int licenceShown = 0;
    std::map<int, std::string> labels;
    int posted = 0;
};

const std::string kStub(4000, 'S');
// Offset of the first zip byte: 4000 stub bytes, then the 8-byte size field, so 4008. It is handed
// to OpenOwnFile because kStub is plain filler, not an executable whose length could be measured.
// Change the length of kStub and this together.
constexpr uint64_t kStart = 4000 + 8;

std::string S(const QString& q) { return q.toStdString(); }

// Writes the e-book and opens it in the engine.
QString WriteEbook(TSFXStub& stub, const std::string& zip, int64_t sizeAdjust = 0)
{
    const QString path = tometest::newScratchSubdir("ebook") + "/libro.exe";
    WriteAll(path, MakeEbook(kStub, zip, sizeAdjust));
    // EXPECT rather than ASSERT, since the ASSERT macros return without a value and so do not
    // compile in a function that returns a string.
    EXPECT_TRUE(stub.OpenOwnFile(S(path), kStart));
    return path;
}

// An archive made by Info-ZIP zip from name/content pairs.
std::string InfoZip(const std::vector<std::pair<std::string, std::string>>& files, const QStringList& options = {})
{
    const QString dir = tometest::newScratchSubdir("zipsrc");
    QStringList names;
    for (const auto& f : files) {
        WriteAll(dir + "/" + QString::fromStdString(f.first), f.second);
        names << QString::fromStdString(f.first);
    }
    // The names are passed in the order of the pairs, which is then the order of the entries;
    // tests that look at Marks() by index or at the last status depend on it. -X leaves out extra
    // file attributes.
    EXPECT_EQ(RunTool("zip", QStringList{"-q", "-X"} + options + QStringList{"a.zip"} + names, dir), 0);
    return ReadAll(dir + "/a.zip");
}

// The first line holds the command and the rest is the text to show. \xed is a single-byte
// accented i, not UTF-8, and the test expects that byte to reach SetLicence unconverted. The
// escape ends at the n because n is no hex digit.
const std::string kLicenceA = "a=tomeviewer /INIT mi libro.nxh\r\nLicencia de uso\r\nSegunda l\xednea\r\n";

} // namespace

// Follows one e-book through both passes. The listing must give the licence, the command and three
// marks; the install must then write every entry and split the command into a program and its
// arguments.
TEST(StubEngine, ListsShowsLicenceInstallsAndComposesTheCommand)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    const std::string program = "#!/bin/sh\necho hola\n";
    const std::string book = MixedBytes(90000, 31);
    TSFXStub stub;
    const QString exe = WriteEbook(stub, InfoZip({{"tomeviewer", program}, {"mi libro.nxh", book}, {"!!licenseE.txt", kLicenceA}},
                                                 {"-9"}));
    TFakeWindow w;
    stub.OverwriteMode = 2;
    stub.ProcessArchive(w, true);
    EXPECT_TRUE(w.messages.empty());
    EXPECT_EQ(w.licence, "Licencia de uso\r\nSegunda l\xednea\r\n");
    EXPECT_EQ(stub.RunCommand, "tomeviewer /INIT mi libro.nxh");
    ASSERT_EQ(stub.Marks().size(), 3u);
    EXPECT_EQ(stub.Marks()[1].first, "mi libro.nxh");
    EXPECT_EQ(w.posted, 0);
    stub.SetAllMarks();

    // The folder "destino" is not made here, so the install has to create it. InstallDir gets a
    // trailing slash on purpose: the paths expected below hold a single one.
    const QString dir = tometest::newScratchSubdir("inst") + "/destino";
    stub.InstallDir = S(dir) + "/";
    stub.ProcessArchive(w, false);
    EXPECT_TRUE(w.messages.empty());
    EXPECT_TRUE(stub.InstallSucceeded());
    // Compared inside EXPECT_TRUE so that a mismatch does not print 90000 bytes of content, as
    // EXPECT_EQ would.
    EXPECT_TRUE(ReadAll(dir + "/mi libro.nxh") == book);
    EXPECT_EQ(ReadAll(dir + "/tomeviewer"), program);
    // The execute permission goes to the program the command names and not to the book beside it.
    EXPECT_TRUE(QFileInfo(dir + "/tomeviewer").isExecutable());
    EXPECT_FALSE(QFileInfo(dir + "/mi libro.nxh").isExecutable());
    // The status keeps the last text set, so it names the last entry of the archive. It also shows
    // that the licence is extracted like the other entries.
    EXPECT_EQ(w.status, "Se extrae: " + S(dir) + "/!!licenseE.txt");
    EXPECT_EQ(stub.RunProgram(), S(dir) + "/tomeviewer");
    // The command has no quotes, yet "mi libro.nxh" must stay one argument: what follows /INIT is
    // not split at its blank.
    EXPECT_EQ(stub.RunArguments(), (std::vector<std::string>{"/INIT", "mi libro.nxh"}));
    EXPECT_EQ(w.passwordAsks, 0);
    EXPECT_TRUE(w.asked.empty());
}

// A command without arguments is completed during the install. The licence is found here inside a
// folder and in other letter case, and the program it names lies in bin/ under a name that differs
// in case.
TEST(StubEngine, BareProgramNameGetsInitAndSelf)
{
    // Line ends without a carriage return: nothing is cut from the name.
    for (const char* licence : {"a=TomeViewer\r\nTexto", "a=TomeViewer\nTexto"}) {
        TSFXStub stub;
        const QString exe = WriteEbook(stub, StoredZip({{"docs/!!LICENSEe.TXT", licence}, {"bin/tomeviewer", "x"}}));
        TFakeWindow w;
        stub.ProcessArchive(w, true);
        // After the listing the command is still as written in the licence. The install then turns
        // it into the full path with /INIT and /SELF=, keeping the written case, while RunProgram
        // gives the name the file really has on disk.
        EXPECT_EQ(stub.RunCommand, "TomeViewer");
        EXPECT_EQ(w.licence, "Texto");
        stub.SetAllMarks();
        const QString dir = tometest::newScratchSubdir("inst");
        stub.InstallDir = S(dir);
        stub.ProcessArchive(w, false);
        EXPECT_TRUE(stub.InstallSucceeded());
        EXPECT_EQ(stub.RunCommand, S(dir) + "/bin/TomeViewer /INIT /SELF=" + S(exe));
        EXPECT_EQ(stub.RunProgram(), S(dir) + "/bin/tomeviewer") << "the installed file, whatever the case";
        EXPECT_EQ(stub.RunArguments(), (std::vector<std::string>{"/INIT", "/SELF=" + S(exe)}));
        EXPECT_TRUE(QFileInfo(dir + "/bin/tomeviewer").isExecutable());
        EXPECT_EQ(w.licenceShown, 1) << "the licence is shown once";
    }
}

// The letter before "=" decides what happens: "a" and "v" give a command, and "v" also calls
// PostInstall during the listing. With "d" the line is cut from the shown text but gives no
// command, and a first line without such a prefix is shown as part of the licence.
TEST(StubEngine, LicenceKinds)
{
    struct {
        const char* text;
        const char* shown;
        const char* command;
        int posted;
    } cases[] = {
        {"v=tomeviewer /INITV b.nxh\r\nL", "L", "tomeviewer /INITV b.nxh", 1},
        {"d=nada\r\nL", "L", "", 0},
        {"Sin primera linea\r\nL", "Sin primera linea\r\nL", "", 0},
    };
    for (const auto& c : cases) {
        TSFXStub stub;
        WriteEbook(stub, StoredZip({{"!!licenseE.txt", c.text}}));
        TFakeWindow w;
        // Starts at 2 so that the 0 expected for the "v" case can only have been set by the
        // engine.
        stub.OverwriteMode = 2;
        stub.ProcessArchive(w, true);
        EXPECT_EQ(w.licence, c.shown);
        EXPECT_EQ(stub.RunCommand, c.command);
        EXPECT_EQ(w.posted, c.posted);
        if (c.posted) {
            EXPECT_EQ(stub.OverwriteMode, 0);
            EXPECT_EQ(w.labels[132], "ESPERE POR FAVOR. Cargando...");
            EXPECT_EQ(w.labels[100], "");
            EXPECT_EQ(w.labels[121], "");
        }
    }
}

TEST(StubEngine, PasswordsAreAskedOnceAndThreeFailuresStop)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    std::string zip;
    // Each wrong password passes the one-byte check of an entry once in 256 times. Four words
    // against two entries make about 8 in 256, or 3%, per archive, so twenty tries all but rule
    // out an unusable one. The words listed must be those the blocks below use as wrong passwords.
    for (int attempt = 0; attempt < 20; ++attempt) {
        zip = InfoZip({{"a.txt", "uno"}, {"b.txt", MixedBytes(5000, 2)}}, {"-e", "-P", "clave"});
        if (WrongPasswordsFailTheCheck(zip, {"mal", "x", "y", "z"}))
            break;
    }
    {
        TSFXStub stub;
        WriteEbook(stub, zip);
        TFakeWindow w;
        w.passwords = {"mal", "clave"};
        stub.ProcessArchive(w, true);
        stub.SetAllMarks();
        const QString dir = tometest::newScratchSubdir("inst");
        stub.InstallDir = S(dir);
        stub.ProcessArchive(w, false);
        // One refused and one accepted password make two questions over both passes, although both
        // entries are encrypted.
        EXPECT_EQ(w.passwordAsks, 2) << "the second entry takes the same password";
        EXPECT_TRUE(stub.InstallSucceeded());
        EXPECT_EQ(ReadAll(dir + "/a.txt"), "uno");
        EXPECT_TRUE(w.messages.empty());
    }
    {
        TSFXStub stub;
        WriteEbook(stub, zip);
        TFakeWindow w;
        // The right password stands fourth, where it must not be reached: the third failure ends
        // the pass with one message, and b.txt is not tried with a new round of questions.
        w.passwords = {"x", "y", "z", "clave"};
        stub.ProcessArchive(w, true);
        stub.SetAllMarks();
        const QString dir = tometest::newScratchSubdir("inst");
        stub.InstallDir = S(dir);
        stub.ProcessArchive(w, false);
        EXPECT_EQ(w.passwordAsks, 3);
        EXPECT_FALSE(stub.InstallSucceeded());
        EXPECT_EQ(w.messages, std::vector<std::string>{"Error|Contraseña incorrecta"});
        EXPECT_TRUE(ListFiles(dir).isEmpty());
    }
}

// With OverwriteMode 2 the engine asks before it replaces a file. A "no" with the tick moves the
// mode to 1, which keeps the remaining old files without asking.
TEST(StubEngine, OverwriteQuestionAndDontAskAgain)
{
    TSFXStub stub;
    WriteEbook(stub, StoredZip({{"a.txt", "A nuevo"}, {"b.txt", "B nuevo"}, {"c.txt", "C nuevo"}}));
    const QString dir = tometest::newScratchSubdir("inst");
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        WriteAll(dir + "/" + n, "viejo");
    TFakeWindow w;
    stub.OverwriteMode = 2;
    stub.ProcessArchive(w, true);
    stub.SetAllMarks();
    stub.InstallDir = S(dir);
    w.overwrite = false;
    w.dontAsk = true;
    stub.ProcessArchive(w, false);
    EXPECT_EQ(w.asked, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(stub.OverwriteMode, 1);
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(ReadAll(dir + "/" + n), "viejo");
    // Files kept at the user's wish do not count as failures.
    EXPECT_TRUE(stub.InstallSucceeded());

    TSFXStub again;
    WriteEbook(again, StoredZip({{"a.txt", "A nuevo"}, {"b.txt", "B nuevo"}}));
    TFakeWindow w2;
    again.OverwriteMode = 2;
    again.ProcessArchive(w2, true);
    again.SetAllMarks();
    again.InstallDir = S(dir);
    // A "yes" without the tick settles only the file in question, so two existing files bring two
    // questions.
    w2.overwrite = true;
    again.ProcessArchive(w2, false);
    EXPECT_EQ(w2.asked.size(), 2u);
    EXPECT_EQ(ReadAll(dir + "/b.txt"), "B nuevo");
}

// Sets two kinds of failure against each other: a CRC error spoils its own entry and the pass goes
// on to c.txt, while an unsupported method ends the pass, so that the good y.txt is not written
// either.
TEST(StubEngine, DamageIsReported)
{
    // One damaged entry among good ones; the damaged one keeps the old file.
    std::string zip = StoredZip({{"a.txt", "bueno"}, {"b.txt", "dañado aquí"}, {"c.txt", "bueno"}});
    // Offset 2 is the first byte of the two-byte ñ, which goes from C3 to E3. The length stays the
    // same and the CRC-32 was computed before, so the checksum alone gives the damage away.
    zip[zip.find("dañado") + 2] ^= 0x20;
    TSFXStub stub;
    WriteEbook(stub, zip);
    const QString dir = tometest::newScratchSubdir("inst");
    WriteAll(dir + "/b.txt", "anterior");
    TFakeWindow w;
    stub.ProcessArchive(w, true);
    stub.SetAllMarks();
    stub.InstallDir = S(dir);
    // Says yes to replacing b.txt, so if the old text survives it is because of the damage and not
    // because of the answer.
    w.overwrite = true;
    stub.ProcessArchive(w, false);
    EXPECT_EQ(w.messages, std::vector<std::string>{"Error|Error CRC"});
    EXPECT_EQ(w.status, "Error CRC");
    EXPECT_FALSE(stub.InstallSucceeded());
    EXPECT_EQ(ReadAll(dir + "/a.txt"), "bueno");
    EXPECT_EQ(ReadAll(dir + "/c.txt"), "bueno");
    EXPECT_EQ(ReadAll(dir + "/b.txt"), "anterior");
    // An exact list, so a partly written or temporary file left beside the three would show.
    EXPECT_EQ(ListFiles(dir), (QStringList{"a.txt", "b.txt", "c.txt"}));

    // Unknown method: the pass ends, nothing is left behind.
    TSFXStub m;
    WriteEbook(m, StoredZip({{"x.txt", "datos", 6}, {"y.txt", "datos"}}));
    TFakeWindow w2;
    m.ProcessArchive(w2, true);
    m.SetAllMarks();
    const QString dir2 = tometest::newScratchSubdir("inst");
    m.InstallDir = S(dir2);
    m.ProcessArchive(w2, false);
    EXPECT_EQ(w2.messages, std::vector<std::string>{"Error|Método no apoyado de compresión"});
    EXPECT_FALSE(m.InstallSucceeded());
    EXPECT_TRUE(ListFiles(dir2).isEmpty());
}

TEST(StubEngine, SizeFieldArchiveAndHeaderMessages)
{
    const std::string zip = StoredZip({{"a.txt", "x"}});
    struct {
        int64_t adjust;
        bool sizeMessage;
    } cases[] = {{0, false}, {1023, false}, {1024, true}, {-5, false}};
    for (const auto& c : cases) {
        TSFXStub stub;
        WriteEbook(stub, zip, c.adjust);
        TFakeWindow w;
        stub.ProcessArchive(w, true);
        // Looks at the first message only, and checks for an empty list first because indexing one
        // is undefined.
        const bool has = !w.messages.empty() &&
                         w.messages[0] == "Error|Error en el tamaño del directorio. Repítase el download";
        EXPECT_EQ(has, c.sizeMessage) << c.adjust;
    }
    TSFXStub empty;
    WriteEbook(empty, "no es un zip");
    TFakeWindow w;
    empty.ProcessArchive(w, true);
    EXPECT_EQ(w.messages, std::vector<std::string>{"Error|No se puede leer el \"header\""});

    TSFXStub unknown;
    const QString path = tometest::newScratchSubdir("nostub") + "/x.exe";
    WriteAll(path, "not an executable image at all");
    // No start offset is given here, so the engine must find the archive from the image itself.
    // Opening still succeeds on a file that is no executable; the fault is told by the listing.
    ASSERT_TRUE(unknown.OpenOwnFile(S(path)));
    TFakeWindow w2;
    unknown.ProcessArchive(w2, true);
    EXPECT_EQ(w2.messages, std::vector<std::string>{"Error|Error al encontrar el directorio adjunto"});

    TSFXStub noname;
    // The nameless entry comes second, so the listing must notice it after a good one.
    WriteEbook(noname, StoredZip({{"a.txt", "x"}, {"", "y"}}));
    TFakeWindow w3;
    noname.ProcessArchive(w3, true);
    EXPECT_EQ(w3.messages, std::vector<std::string>{"Error|Error - nombre del archivo del directorio"});
}

TEST(StubEngine, NothingIsWrittenOutsideTheInstallFolder)
{
    const QString base = tometest::newScratchSubdir("jail");
    const QString outside = base + "/fuera";
    QDir().mkpath(outside);
    // From the install folder base/dentro the first two names lead to base/fuera, the second after
    // first going down into sub. The drive letter and the backslash names must be refused too,
    // although a backslash is an ordinary character in file names here.
    for (const char* name : {"../fuera/malo.txt", "sub/../../fuera/malo.txt", "/tmp/malo-absoluto.txt",
                             "c:\\malo.txt", "..\\fuera\\malo.txt"}) {
        SCOPED_TRACE(name);
        TSFXStub stub;
        WriteEbook(stub, StoredZip({{"bien.txt", "x"}, {name, "malo"}}));
        TFakeWindow w;
        stub.ProcessArchive(w, true);
        stub.SetAllMarks();
        const QString dir = base + "/dentro";
        stub.InstallDir = S(dir);
        stub.ProcessArchive(w, false);
        // The window is not cleared between the passes, so the listing and the install together
        // give this message exactly once.
        EXPECT_EQ(w.messages, std::vector<std::string>{"Error|Error - nombre del archivo del directorio"});
        EXPECT_FALSE(stub.InstallSucceeded());
        EXPECT_TRUE(ListFiles(outside).isEmpty());
        EXPECT_FALSE(QFile::exists("/tmp/malo-absoluto.txt"));
    }
    // A folder of the install folder that is a link to elsewhere.
    const QString dir = base + "/conenlace";
    QDir().mkpath(dir);
    // The entry name sub/malo.txt is harmless as text; only the link on disk leads outside.
    // Checking names is therefore not enough, and the install must look at the folders it goes
    // through.
    ASSERT_TRUE(QFile::link(outside, dir + "/sub"));
    TSFXStub stub;
    WriteEbook(stub, StoredZip({{"sub/malo.txt", "malo"}}));
    TFakeWindow w;
    stub.ProcessArchive(w, true);
    stub.SetAllMarks();
    stub.InstallDir = S(dir);
    stub.ProcessArchive(w, false);
    ASSERT_EQ(w.messages.size(), 2u);
    EXPECT_EQ(w.messages[0], "Error al cambiar de directorio|" + S(dir) + "/sub");
    // The same closing message as for a CRC error, though the data is intact: the entry could not
    // be written and counts as failed.
    EXPECT_EQ(w.messages[1], "Error|Error CRC");
    EXPECT_FALSE(stub.InstallSucceeded());
    EXPECT_TRUE(ListFiles(outside).isEmpty());
    // An unsafe licence name is refused in the listing as well.
    TSFXStub lic;
    WriteEbook(lic, StoredZip({{"../!!licenseE.txt", "a=x\r\n"}}));
    TFakeWindow w4;
    lic.ProcessArchive(w4, true);
    // A refused licence entry must not supply a command either, or an unsafe name could still
    // decide what is started.
    EXPECT_EQ(lic.RunCommand, "");
    EXPECT_EQ(w4.messages, std::vector<std::string>{"Error|Error - nombre del archivo del directorio"});
}

TEST(StubEngine, FolderEntriesAndDescriptorsFromZip)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    const QString src = tometest::newScratchSubdir("tree");
    WriteAll(src + "/libros/uno.nxh", MixedBytes(70000, 5));
    WriteAll(src + "/!!licenseE.txt", "a=tomeviewer\r\n");
    // -r adds an entry for the folder libros itself, and -fd puts sizes and CRC-32 in a descriptor
    // behind the data, so the engine cannot take them from the local header before it unpacks.
    ASSERT_EQ(RunTool("zip", {"-q", "-r", "-fd", "a.zip", "libros", "!!licenseE.txt"}, src), 0);
    TSFXStub stub;
    WriteEbook(stub, ReadAll(src + "/a.zip"));
    TFakeWindow w;
    stub.ProcessArchive(w, true);
    EXPECT_EQ(stub.RunCommand, "tomeviewer");
    stub.SetAllMarks();
    const QString dir = tometest::newScratchSubdir("inst");
    stub.InstallDir = S(dir);
    stub.ProcessArchive(w, false);
    EXPECT_TRUE(w.messages.empty());
    // Success here speaks of the entries only: the command names a tomeviewer that this archive
    // does not hold.
    EXPECT_TRUE(stub.InstallSucceeded());
    EXPECT_TRUE(ReadAll(dir + "/libros/uno.nxh") == MixedBytes(70000, 5));
}

TEST(StubProgram, InstallQuitAndStates)
{
    TSFXStub stub;
    WriteEbook(stub, StoredZip({{"!!licenseE.txt", "a=tomeviewer /INIT b.nxh\r\nL"}, {"tomeviewer", "#!/bin/sh\n"}}));
    TFakeWindow w;
    TStubProgram program(stub, w);
    std::vector<std::string> started;
    program.Starter = [&](const std::string& p, const std::vector<std::string>& args, const std::string& dir) {
        started.push_back(p + "|" + args.at(0) + "|" + args.at(1) + "|" + dir);
        return true;
    };
    // Opening does the listing, sets OverwriteMode to 2 and marks the entries, so this test makes
    // none of those calls itself.
    program.Opening();
    EXPECT_EQ(stub.OverwriteMode, 2);
    EXPECT_TRUE(stub.Marks()[0].second);
    const QString old = QDir::currentPath();
    const QString dir = tometest::newScratchSubdir("cwd");
    // The folder passed to Install is empty, which stands for the current folder; Install writes
    // the full path back into the string. The current folder belongs to the whole process, so it
    // is put back before the checks.
    QDir::setCurrent(dir);
    std::string folder;
    EXPECT_TRUE(program.Install(folder));
    QDir::setCurrent(old);
    EXPECT_EQ(folder, S(dir));
    EXPECT_EQ(program.State(), TStubProgram::psFinished);
    EXPECT_EQ(started, std::vector<std::string>{S(dir) + "/tomeviewer|/INIT|b.nxh|" + S(dir)});
    EXPECT_TRUE(program.Completed());
    // Once the state is psFinished, Install and Quit both refuse and return false.
    EXPECT_FALSE(program.Install(folder));
    EXPECT_FALSE(program.Quit());

    // Quitting first writes nothing; a failed install starts nothing.
    TSFXStub stub2;
    // Method 9 is not supported, so the program entry fails and the install with it.
    WriteEbook(stub2, StoredZip({{"!!licenseE.txt", "a=tomeviewer\r\n"}, {"tomeviewer", "x", 9}}));
    TFakeWindow w2;
    TStubProgram p2(stub2, w2);
    bool any = false;
    p2.Starter = [&](const std::string&, const std::vector<std::string>&, const std::string&) { return any = true; };
    p2.Opening();
    std::string f2 = S(tometest::newScratchSubdir("inst"));
    // Install returns true even though the entry failed: the result tells that the install ran,
    // not that it worked. Started and Completed tell the rest.
    EXPECT_TRUE(p2.Install(f2));
    EXPECT_FALSE(any);
    EXPECT_FALSE(p2.Started());
    TSFXStub stub3;
    WriteEbook(stub3, StoredZip({{"tomeviewer", "x"}}));
    TStubProgram p3(stub3, w2);
    EXPECT_TRUE(p3.Quit());
    EXPECT_EQ(p3.State(), TStubProgram::psFinished);
}

// The test program measures itself. Without a tail the image size must equal the file size, and
// with bytes appended it must stay the same, since that end is where an archive would begin.
TEST(StubImage, SizeComesFromTheElfHeaders)
{
    const QString self = QCoreApplication::applicationFilePath();
    TZipFile file;
    ASSERT_TRUE(file.Open(S(self)));
    EXPECT_EQ(ExecutableImageSize(file), static_cast<uint64_t>(QFileInfo(self).size()));
    const QString copy = tometest::newScratchSubdir("elf") + "/con-cola";
    WriteAll(copy, ReadAll(self) + std::string(12345, 'z'));
    TZipFile tail;
    ASSERT_TRUE(tail.Open(S(copy)));
    EXPECT_EQ(ExecutableImageSize(tail), static_cast<uint64_t>(QFileInfo(self).size()));
    // A stripped image is measured just as well.
    if (HaveTool("strip")) {
        const QString stripped = tometest::newScratchSubdir("elf") + "/stripped";
        ASSERT_TRUE(QFile::copy(self, stripped));
        ASSERT_EQ(RunTool("strip", {stripped}, QFileInfo(stripped).path()), 0);
        // The tail begins with the signature of a zip local header, as behind a real stub. The
        // expected size is that of the stripped file without the tail.
        WriteAll(stripped + "-cola", ReadAll(stripped) + "PK\x03\x04 y mas");
        TZipFile s;
        ASSERT_TRUE(s.Open(S(stripped + "-cola")));
        EXPECT_EQ(ExecutableImageSize(s), static_cast<uint64_t>(QFileInfo(stripped).size()));
    }
}

// Entries lost from the archive (cut short inside a later header, by less
// than the size field notices, or stepped over by the walk) are reported
// with the size message, and the install is not complete; what came before
// is installed.
TEST(StubEngine, EntriesLostFromTheArchiveMakeTheInstallIncomplete)
{
    const std::vector<TRawEntry> entries = {
        {"!!licenseE.txt", kLicenceA}, {"mi libro.nxh", "libro"}, {"tomeviewer", "#!/bin/sh\n"}, {"c.txt", "c"}};
    const std::string zip = StoredZip(entries);
    // "c.txtc" is the name followed directly by its data, which happens only in the local record
    // and not in the central directory. The fixed part of a local header is 30 bytes, so going
    // back 30 gives its start.
    const size_t last = zip.find("c.txtc") - 30;
    const std::string sizeMessage = "Error|Error en el tamaño del directorio. Repítase el download";
    struct {
        const char* label;
        std::string zip;
        int64_t sizeAdjust;
        QStringList installed;
    } cases[] = {
        {"cut inside the last header", zip.substr(0, last + 20), static_cast<int64_t>(zip.size() - last - 20),
         {"!!licenseE.txt", "mi libro.nxh", "tomeviewer"}},
        {"an entry the walk never reached", ZipHidingSecondEntry({entries[0], entries[2], entries[1], entries[3]}), 0,
         {"!!licenseE.txt", "c.txt", "mi libro.nxh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_LT(c.sizeAdjust, 1023); // the size field alone says nothing
        TSFXStub stub;
        WriteEbook(stub, c.zip, c.sizeAdjust);
        TFakeWindow w;
        stub.ProcessArchive(w, true);
        EXPECT_EQ(w.messages, std::vector<std::string>{sizeMessage});
        EXPECT_EQ(stub.RunCommand, "tomeviewer /INIT mi libro.nxh");
        stub.SetAllMarks();
        const QString dir = tometest::newScratchSubdir("inst");
        stub.InstallDir = S(dir);
        // Cleared so that the install has to report the loss by itself and not lean on the message
        // from the listing.
        w.messages.clear();
        stub.ProcessArchive(w, false);
        EXPECT_EQ(w.messages, std::vector<std::string>{sizeMessage});
        EXPECT_FALSE(stub.InstallSucceeded());
        EXPECT_EQ(ListFiles(dir), c.installed);
    }
}

// Only the part of the licence that is shown is taken from the archive: a
// long licence is neither decoded nor copied past it.
TEST(StubEngine, LongLicenceIsTakenOnlyAsFarAsItIsShown)
{
    const std::string head = "a=tomeviewer\r\nLicencia larga\r\n";
    // 8 MiB of zeros pack into about 53 KB at 13 bits per 258 bytes, so the archive stays small
    // while decoding all of it would be plain to see.
    const uint64_t zeros = 8u << 20;
    std::string licence = head + std::string(zeros, '\0');
    const std::string packed = DeflateTextAndZeros(head, zeros);
    tometest::ScopedEnv env;
    const QString temp = tometest::newScratchSubdir("temp");
    env.set("TMPDIR", temp);
    TSFXStub stub;
    // Method 8 is Deflate. Size and CRC-32 are given for the whole unpacked text, because the
    // defaults would describe the packed bytes. Stopping early must still bring no message.
    WriteEbook(stub, StoredZip({{"!!licenseE.txt", packed, 8, static_cast<int64_t>(licence.size()),
                                 Crc32(licence.data(), licence.size())},
                                {"tomeviewer", "x"}}));
    TFakeWindow w;
    stub.ProcessArchive(w, true);
    EXPECT_TRUE(w.messages.empty());
    EXPECT_EQ(stub.RunCommand, "tomeviewer");
    // The first 20000 bytes are taken. The command line "a=tomeviewer" with its line end uses 14
    // of them, which leaves 19986 to show, zero bytes included.
    EXPECT_TRUE(w.licence == licence.substr(14, 20000 - 14));
    const QStringList copies = ListFiles(temp);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].endsWith("/!!licenseE.txt"));
    EXPECT_EQ(QFileInfo(temp + "/" + copies[0]).size(), 20000);
}

// A relative folder is made absolute before anything uses it, so the
// reading program starts from the folder it was installed into; a start
// that fails is reported and the install is not complete.
TEST(StubProgram, RelativeFolderAndAFailedStart)
{
    TSFXStub stub;
    WriteEbook(stub, StoredZip({{"!!licenseE.txt", "a=tomeviewer /INIT b.nxh\r\nL"}, {"tomeviewer", "#!/bin/sh\n"}}));
    TFakeWindow w;
    TStubProgram program(stub, w);
    std::vector<std::string> started;
    program.Starter = [&](const std::string& p, const std::vector<std::string>&, const std::string& dir) {
        // Also records the current folder at the moment of the start, which must be the install
        // folder by then.
        started.push_back(p + "|" + dir + "|" + S(QDir::currentPath()));
        return false;
    };
    program.Opening();
    const QString old = QDir::currentPath();
    const QString cwd = tometest::newScratchSubdir("cwd");
    // Changed only after Opening, so the relative folder is resolved when Install is called.
    QDir::setCurrent(cwd);
    std::string folder = "sub/inst";
    program.Install(folder);
    QDir::setCurrent(old);
    const std::string inst = S(cwd) + "/sub/inst";
    EXPECT_EQ(folder, inst);
    EXPECT_EQ(stub.InstallDir, inst);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(inst) + "/tomeviewer"));
    EXPECT_EQ(started, std::vector<std::string>{inst + "/tomeviewer|" + inst + "|" + inst});
    EXPECT_EQ(w.messages, std::vector<std::string>{"No se pudo ejecutar...|" + inst + "/tomeviewer"});
    // The files are all in place, so the stub reports success; Completed also needs the reading
    // program to have started, and stays false.
    EXPECT_TRUE(stub.InstallSucceeded());
    EXPECT_FALSE(program.Started());
    EXPECT_FALSE(program.Completed());
}

} // namespace stubEngineTest
