#include "foundation/u3Utils_settings.h"
#include "platform/MessageBox.h"
#include "platform/ProgramKind.h"
#include "platform/Registry.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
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
        SettingsStore::setForceReadOnly(false);
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }
    void TearDown() override
    {
        SettingsStore::reset();
        SettingsStore::setForceReadOnly(false);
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

TEST_F(Settings, AFileThatIsNotADatabaseIsLeftAlone)
{
    const QByteArray junk = "this is not a settings database\n";
    tometest::writeFile(dbPath(), junk);
    EXPECT_EQ(ReadOption("LastFile"), "");
    EXPECT_EQ(ReadRegString("\\SOFTWARE\\BM\\VortaRD\\", "cddrive"), "notfound");
    WriteOption("LastFile", "x");
    WriteSetting("ext\\.a", "comp", "1");
    DeleteSettingsSection("ext");
    EXPECT_EQ(GetExtensionAction(".a", 2), 2);
    EXPECT_EQ(tometest::readFile(dbPath()), junk);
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

TEST_F(Settings, ACorruptDatabaseIsNotWritten)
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

    EXPECT_EQ(ReadSetting("s1", "value"), "");
    WriteSetting("s1", "value", "new");
    WriteOption("LastFile", "x");
    SettingsStore::reset();
    EXPECT_EQ(digestOf(dbPath()), before);
}

TEST_F(Settings, AStoreThatCannotBeWrittenReadsDefaultsAndWritesNothing)
{
    WriteOption("LastFile", "/a.nxh");
    SettingsStore::reset();
    const QByteArray before = digestOf(dbPath());
    SettingsStore::setForceReadOnly(true);
    EXPECT_EQ(ReadOption("LastFile"), "");
    EXPECT_EQ(ReadRegString("\\SOFTWARE\\BM\\Tomescribe_S\\options\\", "LastFile"), "notfound");
    WriteOption("LastFile", "/b.nxh");
    SettingsStore::reset();
    EXPECT_EQ(digestOf(dbPath()), before);
    SettingsStore::setForceReadOnly(false);
    EXPECT_EQ(ReadOption("LastFile"), "/a.nxh");
}

TEST_F(Settings, AFolderInPlaceOfTheStoreIsHandled)
{
    const QString blocked = tometest::newScratchSubdir("blocked");
    tometest::writeFile(blocked + "/file", "x");
    // TOME_CONFIG_DIR names a file: the folder cannot be made.
    setenv("TOME_CONFIG_DIR", (blocked + "/file").toUtf8().constData(), 1);
    SettingsStore::reset();
    WriteOption("LastFile", "x");
    EXPECT_EQ(ReadOption("LastFile"), "");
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

TEST_F(Settings, AccessRegistryValueReportsAKeyThatCannotBeOpened)
{
    SettingsStore::setForceReadOnly(true);
    SettingsStore::reset();
    platform::MessageBoxAnswerer answerer;
    answerer.answerNext(platform::msgresult::Ok);
    EXPECT_EQ(AccessRegistryValue("\\SOFTWARE\\BM\\VortaRD\\cddrive", "", true), "");
    ASSERT_EQ(answerer.shown().size(), 1u);
    EXPECT_EQ(answerer.shown()[0].text, "Key not found in registry:\\SOFTWARE\\BM\\VortaRD\\, (string \"cddrive\")");
    EXPECT_EQ(answerer.shown()[0].buttons, std::vector<int>{platform::msgresult::Ok});
}

} // namespace settingsTest
