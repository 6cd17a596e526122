#include "foundation/u3Utils_settings.h"
#include "platform/FileFaults.h"
#include "platform/MessageBox.h"
#include "platform/ProgramKind.h"
#include "platform/Registry.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace settingsTest {

namespace {

// Each test gets a store of its own in a fresh folder.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tometest::newScratchSubdir("settings");
        setenv("TOME_CONFIG_DIR", dir.toUtf8().constData(), 1);
        SettingsStore::reset();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }
    void TearDown() override
    {
        platform::filefaults::ClearRules();
        SettingsStore::reset();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }
    QString dbPath() const { return dir + "/settings.db"; }
    QString dir;
};

bool keyExists(const std::string& path)
{
    TRegistry reg;
    return reg.KeyExists(path);
}

QByteArray digestOf(const QString& path)
{
    return QCryptographicHash::hash(tometest::readFile(path), QCryptographicHash::Sha256);
}

// Where the damaged store is set aside first.
std::string AsideOf(const QString& dir)
{
    return (QFileInfo(dir).absoluteFilePath() + QStringLiteral("/settings.db.dañado")).toStdString();
}

QStringList entriesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The store's file refuses writes, or its folder refuses new files, as for
// a user without the right to them (CI runs as root, where rights do not
// stop writes).
enum class Refused { File, Folder };

void Refuse(Refused what, const QString& dir)
{
    platform::filefaults::Rule rule;
    rule.error = EACCES;
    if (what == Refused::File) {
        rule.op = platform::filefaults::Op::Write;
        rule.pathContains = (dir + "/settings.db").toStdString();
    } else {
        rule.op = platform::filefaults::Op::Create;
        rule.pathContains = (dir + "/").toStdString();
        platform::filefaults::AddRule(rule);
        rule.op = platform::filefaults::Op::Rename;
    }
    platform::filefaults::AddRule(rule);
}

// What the user is told about the store (answered with Ok).
std::vector<std::string> Told(platform::MessageBoxAnswerer& boxes)
{
    std::vector<std::string> texts;
    for (const auto& box : boxes.shown())
        texts.push_back(box.text);
    return texts;
}

} // namespace

TEST_F(Settings, MissingOptionReadsEmptyAndLeavesTheOptionsKey)
{
    EXPECT_FALSE(keyExists("\\SOFTWARE\\BM\\Tomescribe_S\\options"));
    EXPECT_EQ(ReadOption("LastFile"), "");
    EXPECT_TRUE(keyExists("\\SOFTWARE\\BM\\Tomescribe_S\\options"));
}

TEST_F(Settings, ByteWritersAndCaseInsensitiveNames)
{
    WriteOptionByte("AutoHideTip", 1);
    WriteOptionByte("formLim", 0);
    WriteOptionByte("undoDeep", 200);
    EXPECT_EQ(ReadOption("autoHideTip"), "1");
    EXPECT_EQ(ReadOption("FormLim"), "0");
    EXPECT_EQ(ReadOption("UNDODEEP"), "200");
    WriteOption("tipOfTheDay", "x");
    WriteOption("TipOfTheDay", "y");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\software\\bm\\TOMESCRIBE_S\\Options", false));
    EXPECT_EQ(reg.ReadString("tipoftheday"), "y");
    EXPECT_EQ(reg.GetValueNames().size(), 4u);
}

TEST_F(Settings, SectionsWithInnerBackslashesNameDeeperKeys)
{
    WriteSetting("ext\\.Pdf", "appPath", "/usr/bin/evince");
    WriteSettingByte("exp\\3", "runHcp", 1);
    EXPECT_EQ(ReadSetting("EXT\\.pdf", "APPPATH"), "/usr/bin/evince");
    EXPECT_EQ(GetExtensionAppPath(".PDF"), "/usr/bin/evince");
    EXPECT_EQ(ReadSetting("exp\\3", "runHcp"), "1");
    std::vector<std::string> subkeys{"stale"};
    ListSettingsSubkeys("ext", subkeys);
    EXPECT_EQ(subkeys, std::vector<std::string>{".Pdf"});
    ListSettingsSubkeys("nothing", subkeys);
    EXPECT_TRUE(subkeys.empty());
}

TEST_F(Settings, ReadRegStringAndAccessRegistryValue)
{
    EXPECT_EQ(ReadRegString("\\SOFTWARE\\BM\\VortaRD\\", "cddrive"), "");
    WriteRegString("\\SOFTWARE\\BM\\VortaRD\\", "cddrive", "/media/cd/");
    EXPECT_EQ(ReadRegString("\\software\\bm\\vortard", "CDDRIVE"), "/media/cd/");

    EXPECT_EQ(AccessRegistryValue("\\SOFTWARE\\BM\\VortaRD\\cddrive", "", true), "/media/cd/");
    AccessRegistryValue("\\SOFTWARE\\Other\\prog", "/bin/true", false);
    EXPECT_EQ(ReadRegString("\\SOFTWARE\\Other\\", "prog"), "/bin/true");
    // No backslash, or an empty value name: nothing happens.
    EXPECT_EQ(AccessRegistryValue("cddrive", "v", false), "");
    EXPECT_EQ(AccessRegistryValue("\\SOFTWARE\\Nothing\\", "v", false), "");
    EXPECT_FALSE(keyExists("\\SOFTWARE\\Nothing"));
}

TEST_F(Settings, ExtensionActions)
{
    WriteSetting("ext\\.pdf", "comp", "1");
    WriteSetting("ext\\.doc", "nam", "Writer");
    WriteSetting("ext\\.bad", "comp", "abc");
    WriteSetting("ext\\.big", "comp", "258");
    WriteSetting("ext\\.neg", "comp", "-1");
    struct Case {
        const char* ext;
        uint8_t def;
        uint8_t want;
    } cases[] = {
        {".PDF", 2, 1},  // case is ignored
        {".pdf", 0, 1},
        {".txt", 2, 2},  // no entry: the default
        {".doc", 2, 0},  // entry without "comp": ask
        {".bad", 3, 3},  // not a number: the default
        {".big", 0, 2},  // taken as a byte
        {".neg", 0, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetExtensionAction(c.ext, c.def), c.want) << c.ext;
}

TEST_F(Settings, DeleteSettingsSectionRemovesTheWholeTree)
{
    WriteSetting("forms\\TFopzioni", "Left", "10");
    WriteSetting("forms\\TFfind", "Top", "20");
    WriteSetting("formsX", "keep", "1");
    DeleteSettingsSection("forms\\");
    EXPECT_FALSE(keyExists("\\SOFTWARE\\BM\\Tomescribe_S\\forms"));
    EXPECT_FALSE(keyExists("\\SOFTWARE\\BM\\Tomescribe_S\\forms\\TFfind"));
    EXPECT_EQ(ReadSetting("formsX", "keep"), "1");
    DeleteSettingsSection("never");  // nothing to do
}

TEST_F(Settings, EachProgramHasItsKeyAndSeesTheOthersWrites)
{
    WriteOption("LastFile", "/books/a.nxh");
    platform::setProgramKind(platform::ProgramKind::Reading);
    EXPECT_EQ(SettingsKey(), "\\SOFTWARE\\BM\\Tomeviewer_S\\");
    EXPECT_EQ(ReadOption("LastFile"), "");
    WriteOption("LastFile", "/books/b.nxh");
    EXPECT_EQ(ReadRegString("\\SOFTWARE\\BM\\Tomescribe_S\\options\\", "LastFile"), "/books/a.nxh");

    // A second connection to the same file (the other program) sees writes at once.
    SettingsStore other(SettingsStore::defaultFileName());
    ASSERT_TRUE(other.available());
    ASSERT_TRUE(other.writeValue(SettingsStore::normalizeKey(TRegRoot::CurrentUser, "\\SOFTWARE\\BM\\Tomeviewer_S\\options"),
                                 "LastFile", TRegDataType::String, "/books/c.nxh"));
    EXPECT_EQ(ReadOption("LastFile"), "/books/c.nxh");
}

TEST_F(Settings, SectionNamesNeverLeaveTheirRoot)
{
    WriteSetting("..\\..\\Tomeviewer_S\\options", "Secret", "1");
    WriteSetting("../../x", "v", "2");
    platform::setProgramKind(platform::ProgramKind::Reading);
    EXPECT_EQ(ReadOption("Secret"), "");
    platform::setProgramKind(platform::ProgramKind::Authoring);
    EXPECT_EQ(ReadSetting("..\\..\\Tomeviewer_S\\options", "Secret"), "1");
    EXPECT_EQ(ReadSetting("../../x", "v"), "2");
    EXPECT_TRUE(keyExists("\\SOFTWARE\\BM\\Tomescribe_S\\..\\..\\Tomeviewer_S\\options"));
}

TEST_F(Settings, ValuesOfAnotherTypeRaise)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\BM\\Tomescribe_S\\options", true));
    reg.WriteInteger("Bak", 1);
    EXPECT_EQ(reg.ReadInteger("Bak"), 1);
    EXPECT_THROW(ReadOption("Bak"), ERegistryException);
    reg.WriteBinaryData("blob", std::string("\0\1\2", 3));
    EXPECT_EQ(reg.ReadBinaryData("blob"), std::string("\0\1\2", 3));
}

// Bytes that are no database in the store's place are set aside whole
// under another name, and a new store keeps the settings; a second damaged
// store is set aside beside the first.
TEST_F(Settings, AFileThatIsNotADatabaseIsSetAsideAndANewStoreMade)
{
    const QByteArray junk = "this is not a settings database\n";
    tometest::writeFile(dbPath(), junk);
    platform::MessageBoxAnswerer boxes;
    boxes.answerNext({platform::msgresult::Ok, platform::msgresult::Ok});
    EXPECT_EQ(ReadOption("LastFile"), "");
    WriteOption("LastFile", "x");
    WriteSetting("ext\\.a", "comp", "1");
    EXPECT_EQ(GetExtensionAction(".a", 2), 1);
    const std::string aside = AsideOf(dir);
    EXPECT_EQ(SettingsStore::instance().setAsideName(), aside);
    EXPECT_FALSE(SettingsStore::instance().keptForTheRunOnly());
    ASSERT_EQ(boxes.shown().size(), 1u) << "the setting aside was not told once";
    EXPECT_EQ(boxes.shown()[0].text, "Los ajustes del programa en " + dbPath().toStdString()
                                         + " estaban dañados: se apartaron como " + aside
                                         + " y el programa empieza con ajustes nuevos.");
    SettingsStore::reset();
    EXPECT_EQ(ReadOption("LastFile"), "x");
    EXPECT_EQ(tometest::readFile(QString::fromStdString(aside)), junk);
    EXPECT_TRUE(SettingsStore::instance().setAsideName().empty());

    // Damaged again: set aside beside the first, which stays as it was.
    SettingsStore::reset();
    tometest::writeFile(dbPath(), QByteArray(5000, '\x7f'));
    EXPECT_EQ(ReadOption("LastFile"), "");
    EXPECT_EQ(SettingsStore::instance().setAsideName(), aside + "-2");
    EXPECT_EQ(tometest::readFile(QString::fromStdString(aside + "-2")), QByteArray(5000, '\x7f'));
    EXPECT_EQ(tometest::readFile(QString::fromStdString(aside)), junk);
}

TEST_F(Settings, ACorruptDatabaseIsSetAsideWholeAndANewOneKeepsTheSettings)
{
    for (int i = 0; i < 400; ++i)
        WriteSetting("s" + std::to_string(i), "value", std::string(200, 'a' + i % 26));
    SettingsStore::reset();  // the last connection checkpoints the log into the file
    QByteArray bytes = tometest::readFile(dbPath());
    ASSERT_GT(bytes.size(), 3 * 4096);
    for (int i = 2 * 4096 + 8; i < 2 * 4096 + 200; ++i)
        bytes[i] = char(0x5A);
    tometest::writeFile(dbPath(), bytes);
    const QByteArray before = digestOf(dbPath());

    platform::MessageBoxAnswerer boxes;
    boxes.answerNext(platform::msgresult::Ok);
    EXPECT_EQ(ReadSetting("s1", "value"), "");
    WriteSetting("s1", "value", "new");
    WriteOption("LastFile", "x");
    EXPECT_EQ(boxes.shown().size(), 1u);
    SettingsStore::reset();
    EXPECT_EQ(digestOf(QString::fromStdString(AsideOf(dir))), before);
    EXPECT_EQ(ReadSetting("s1", "value"), "new");
    EXPECT_EQ(ReadOption("LastFile"), "x");
}

// A store the user may not write is read; what the run changes is kept
// for the run, the file and its folder stay as they were, and the user is
// told once with the cause. A damaged store in a folder that refuses new
// files cannot be set aside: the run starts from nothing and keeps its
// changes in memory.
TEST_F(Settings, AStoreThatCannotBeWrittenIsReadAndTheRunKeepsItsChanges)
{
    struct Case {
        const char* name;
        Refused refused;
        bool damaged;
        std::string cause;
    };
    const std::string folder = QFileInfo(dir).absoluteFilePath().toStdString();
    const Case cases[] = {
        {"read-only file", Refused::File, false, "el archivo es de solo lectura"},
        {"read-only folder", Refused::Folder, false, "la carpeta " + folder + " es de solo lectura"},
        {"damaged in a read-only folder", Refused::Folder, true,
         "el archivo está dañado y no se puede apartar: la carpeta " + folder + " es de solo lectura"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::filefaults::ClearRules();
        SettingsStore::reset();
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        if (c.damaged) {
            tometest::writeFile(dbPath(), QByteArray("SQLite format 3") + QByteArray(4000, '\x01'));
        } else {
            WriteOption("LastFile", "/a.nxh");
            WriteSetting("forms\\MainForm", "Left", "40");
            SettingsStore::reset();
        }
        const QByteArray before = digestOf(dbPath());
        const QStringList entries = entriesOf(dir);
        Refuse(c.refused, dir);

        platform::MessageBoxAnswerer boxes;
        boxes.answerNext({platform::msgresult::Ok, platform::msgresult::Ok});
        EXPECT_EQ(ReadOption("LastFile"), c.damaged ? "" : "/a.nxh");
        EXPECT_EQ(ReadSetting("forms\\MainForm", "Left"), c.damaged ? "" : "40");
        EXPECT_TRUE(SettingsStore::instance().keptForTheRunOnly());
        EXPECT_EQ(SettingsStore::instance().notKeptCause(), c.cause);
        // The run's changes are seen for the rest of the run.
        WriteOption("LastFile", "/b.nxh");
        WriteSetting("forms\\MainForm", "Left", "90");
        WriteSetting("ext\\.pdf", "comp", "3");
        DeleteSettingsSection("forms");
        EXPECT_EQ(ReadOption("LastFile"), "/b.nxh");
        EXPECT_EQ(ReadSetting("forms\\MainForm", "Left"), "");
        EXPECT_EQ(GetExtensionAction(".pdf", 0), 3);
        EXPECT_EQ(ReadRegString("\\SOFTWARE\\BM\\Tomescribe_S\\options\\", "LastFile"), "/b.nxh");
        EXPECT_EQ(AccessRegistryValue("\\SOFTWARE\\BM\\VortaRD\\cddrive", "/media/cd", false), "");
        EXPECT_EQ(AccessRegistryValue("\\SOFTWARE\\BM\\VortaRD\\cddrive", "", true), "/media/cd");
        // Told once, with the file and the cause.
        EXPECT_EQ(Told(boxes), std::vector<std::string>{"No se pueden guardar los ajustes del programa en "
                                                        + dbPath().toStdString() + ": " + c.cause
                                                        + ".\nEl programa sigue, pero no conservará los cambios de los ajustes."});
        TellWhereSettingsAreNotKept();
        EXPECT_EQ(boxes.shown().size(), 1u);

        SettingsStore::reset();
        EXPECT_EQ(digestOf(dbPath()), before) << "the store was written";
        EXPECT_EQ(entriesOf(dir), entries) << "files were made beside the store";
    }
    // Once the store can be written again, it holds what it held.
    platform::filefaults::ClearRules();
    SettingsStore::reset();
}

TEST_F(Settings, AStoreThatCanBeWrittenAgainHoldsWhatItHeld)
{
    WriteOption("LastFile", "/a.nxh");
    SettingsStore::reset();
    Refuse(Refused::File, dir);
    platform::MessageBoxAnswerer boxes;
    boxes.answerNext(platform::msgresult::Ok);
    WriteOption("LastFile", "/b.nxh");
    EXPECT_EQ(ReadOption("LastFile"), "/b.nxh");
    platform::filefaults::ClearRules();
    SettingsStore::reset();
    EXPECT_EQ(ReadOption("LastFile"), "/a.nxh");
    EXPECT_FALSE(SettingsStore::instance().keptForTheRunOnly());
}

// A write the file refuses during the run (here a limit on the size of
// files, set in a child process) leaves the store in memory from what the
// file held: every setting of the run is kept for the run, and the user is
// told once, with the cause.
TEST_F(Settings, AStoreThatTakesNoMoreDuringTheRunKeepsTheRunsSettings)
{
    WriteOption("LastFile", "/a.nxh");
    SettingsStore::reset();
    const QByteArray before = digestOf(dbPath());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit {64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        platform::MessageBoxAnswerer boxes;
        boxes.answerNext({platform::msgresult::Ok, platform::msgresult::Ok});
        int bad = 0;
        for (int i = 0; i < 300; ++i)
            WriteSetting("s" + std::to_string(i), "value", std::string(400, char('a' + i % 26)));
        for (int i = 0; i < 300; ++i)
            if (ReadSetting("s" + std::to_string(i), "value") != std::string(400, char('a' + i % 26)))
                ++bad;
        if (ReadOption("LastFile") != "/a.nxh")
            bad += 1000;
        if (!SettingsStore::instance().keptForTheRunOnly())
            _exit(3);
        if (boxes.shown().size() != 1
            || boxes.shown()[0].text.find("el archivo supera el tamaño máximo permitido") == std::string::npos) {
            for (const auto& box : boxes.shown())
                std::fprintf(stderr, "told: %s\n", box.text.c_str());
            _exit(4);
        }
        _exit(bad == 0 ? 0 : 5);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the store did not go on in memory; 4: not told once with the cause; "
                                         "5: settings of the run were lost";
    EXPECT_EQ(ReadOption("LastFile"), "/a.nxh") << "the store was damaged: " << digestOf(dbPath()).toHex().toStdString()
                                                << " was " << before.toHex().toStdString();
}
// An empty file in the store's place (a full disk or a crash while the
// store was first made leaves one) is an empty store: the settings of the
// run are kept in it.
TEST_F(Settings, AnEmptyStoreFileIsMadeWholeAndKeepsTheSettings)
{
    tometest::writeFile(dbPath(), QByteArray());
    WriteOption("LastFile", "/libros/a.nxh");
    WriteSetting("ext\\.pdf", "appPath", "/usr/bin/evince");
    SettingsStore::reset();
    EXPECT_EQ(ReadOption("LastFile"), "/libros/a.nxh");
    EXPECT_EQ(ReadSetting("ext\\.pdf", "appPath"), "/usr/bin/evince");
    EXPECT_TRUE(tometest::readFile(dbPath()).startsWith("SQLite format 3"));
}

TEST_F(Settings, AFolderInPlaceOfTheStoreIsHandled)
{
    const QString blocked = tometest::newScratchSubdir("blocked");
    tometest::writeFile(blocked + "/file", "x");
    // TOME_CONFIG_DIR names a file: the folder cannot be made.
    setenv("TOME_CONFIG_DIR", (blocked + "/file").toUtf8().constData(), 1);
    SettingsStore::reset();
    platform::MessageBoxAnswerer boxes;
    boxes.answerNext(platform::msgresult::Ok);
    WriteOption("LastFile", "x");
    EXPECT_EQ(ReadOption("LastFile"), "x");
    EXPECT_TRUE(SettingsStore::instance().keptForTheRunOnly());
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(tometest::readFile(blocked + "/file"), QByteArray("x"));
}

TEST_F(Settings, TheStoreFolderIsPrivateOnlyWhenTheStoreMadeIt)
{
    struct stat st {};
    // A folder the store makes is private, and so is the file.
    setenv("TOME_CONFIG_DIR", (dir + "/made/tome").toUtf8().constData(), 1);
    SettingsStore::reset();
    WriteOption("LastFile", "x");
    ASSERT_EQ(::stat((dir + "/made/tome").toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((dir + "/made/tome/settings.db").toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A folder that was already there keeps its permissions.
    const QString shared = tometest::newScratchSubdir("shared");
    ASSERT_EQ(::chmod(shared.toUtf8().constData(), 0755), 0);
    setenv("TOME_CONFIG_DIR", shared.toUtf8().constData(), 1);
    SettingsStore::reset();
    WriteOption("LastFile", "y");
    EXPECT_EQ(ReadOption("LastFile"), "y");
    ASSERT_EQ(::stat(shared.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(Settings, TwoProcessesWritingAtOnceLoseNothing)
{
    WriteOption("start", "1");  // the file exists before the writers start
    SettingsStore::reset();
    constexpr int kValues = 150;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            for (int i = 0; i < kValues; ++i) {
                WriteSetting("proc" + std::to_string(c), "v" + std::to_string(i), std::to_string(i));
                WriteOption("shared" + std::to_string(i % 10), std::to_string(c));
            }
            _exit(0);
        }
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kValues; ++i)
            ASSERT_EQ(ReadSetting("proc" + std::to_string(c), "v" + std::to_string(i)), std::to_string(i));
}

} // namespace settingsTest
