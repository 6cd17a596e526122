// The program's start and end: the switches of the first argument, the
// version, the installation into the desktop's menus and file types, and a
// removal that takes away exactly what the installation wrote.
#include "AuthoringFixture.h"
#include "DesktopLocale.h"

#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "platform/DesktopEntry.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <set>

namespace startTest {

using namespace authtest;
namespace msg = platform::msgresult;

namespace {

std::set<std::string> FilesBelow(const QString& dir)
{
    std::set<std::string> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string file = S(QDir(dir).relativeFilePath(it.next()));
        // the desktop's caches of types and launchers, rebuilt by its tools
        const bool cache = (file.rfind(".local/share/mime/", 0) == 0 && file.rfind(".local/share/mime/packages/", 0) != 0)
            || file == ".local/share/applications/mimeinfo.cache";
        if (!cache)
            files.insert(file);
    }
    return files;
}

// On a Turkish desktop too, where the upper case of "i" is not "I".
class StartupFlagsInLocale : public ::testing::TestWithParam<tometest::TDesktopLocale> {};

TEST_P(StartupFlagsInLocale, FromTheFirstArgument)
{
    TOME_USE_DESKTOP_LOCALE(GetParam().locale);
    struct Case {
        std::vector<std::string> args;
        bool install, remove;
    };
    const Case cases[] = {
        {{}, false, false},
        {{"/INIT"}, true, false},
        {{"/init", "/SELF=/opt/x"}, true, false}, // any case
        {{"/INITV"}, true, false},                // further letters still install
        {{"/DEINST"}, false, true},
        {{"/deinst"}, false, true},
        {{"/DEINSTX"}, false, false},             // removal only by the whole word
        {{"/HELP"}, false, false},
        {{"libro.nxh", "/INIT"}, false, false},   // only the first argument counts
        {{"/initial/libro.nxh"}, false, false},   // a path, not a switch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        const TStartupFlags flags = StartupFlagsFor(c.args);
        EXPECT_EQ(flags.install, c.install);
        EXPECT_EQ(flags.remove, c.remove);
        EXPECT_EQ(flags.installOrRemove, c.install || c.remove);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, StartupFlagsInLocale, ::testing::ValuesIn(tometest::desktopLocales()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartupFlags, PackedVersionKeepsThirtyTwoBits)
{
    EXPECT_EQ(PackVersion(3, 0, 0, 0), 0x03000000u);
    EXPECT_EQ(PackVersion(1, 2, 3, 4), 0x01020304u);
    EXPECT_EQ(PackVersion(300, 0, 0, 0), 0x2C000000u);    // higher bits lost
    EXPECT_EQ(PackVersion(0, 0, 1, 300), 256u + 300u);    // sums, not bit fields
}

class RecordingScreens : public TStartScreens {
public:
    std::vector<std::string> log;
    bool splash = false;
    bool tips = false;
    void ShowSplash() override { log.push_back("splash"); splash = true; }
    void ShowWelcomeTips() override { log.push_back("tips"); tips = true; }
    bool SplashExists() const override { return splash; }
    void PrepareSplashForWindow() override { log.push_back("prepare"); }
    void RepaintSplash() override { log.push_back("repaint"); }
    void FreeSplash() override { log.push_back("free splash"); splash = false; }
    bool TipsOpen() const override { return tips; }
    void FreeTips() override { log.push_back("free tips"); tips = false; }
    void SetTipsCaption(const std::string& caption) override { log.push_back("caption " + caption); }
};

TEST(StartScreens, SplashOrWelcomeOnlyAtAPlainStart)
{
    AuthoringEnv env("StartScreens");
    RecordingScreens screens;
    SetStartScreens(&screens);
    ShowSplashOrTips({"libro.nxh"});
    ShowSplashOrTips({"/HELP"});
    EXPECT_TRUE(screens.log.empty());
    ShowSplashOrTips({});
    WriteOption("tipOfTheDay", "1");
    ShowSplashOrTips({});
    EXPECT_EQ(screens.log, (std::vector<std::string>{"splash", "tips"}));
    SetStartScreens(nullptr);
}

class InstallTest : public ::testing::Test {
protected:
    InstallTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        home = env.dir + "/home";
        QDir().mkpath(home);
        env.env.set("HOME", home);
        env.env.set("XDG_DATA_HOME", home + "/.local/share");
        env.env.set("XDG_CONFIG_HOME", home + "/.config");
        env.env.set("TMPDIR", env.dir + "/tmp");
        QDir().mkpath(env.dir + "/tmp");
        // What the user had before: none of it may go.
        tometest::writeFile(home + "/.local/share/applications/otro.desktop", "[Desktop Entry]\n");
        tometest::writeFile(home + "/.local/share/applications/Brightmoor/ajeno.desktop", "[Desktop Entry]\n");
        tometest::writeFile(home + "/.local/share/mime/packages/otro.xml", "<mime-info/>\n");
        tometest::writeFile(home + "/Desktop/nota.txt", "nota");
        before = FilesBelow(home);
    }

    void Place(const QString& program)
    {
        QDir().mkpath(QFileInfo(program).absolutePath());
        tometest::writeFile(program, "#!/bin/sh\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.programPath = S(program);
        SetProgramPathForTests(env.programPath);
    }

    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    QString home;
    std::set<std::string> before;
};

TEST_F(InstallTest, InstallThenRemoveTakesAwayOnlyWhatWasWritten)
{
    // A folder name that needs quoting in a menu entry's command line.
    const QString program = env.dir + "/Mis \"programas\" $HOME/tomescribe";
    Place(program);
    QDir().mkpath(env.dir + "/Mis \"programas\" $HOME/es_nxh");

    boxes.answerNext(msg::Yes); // a desktop icon
    ASSERT_TRUE(StartupPreflight({"/INIT"}));
    EXPECT_EQ(ProgramTitle(), "Tomescribe INST");
    EXPECT_EQ(ReadOption("TryRun"), "1");
    EXPECT_EQ(ReadOption("demoShown"), "0");
    EXPECT_EQ(ReadOption("FolderMonitor"), "0");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "¿Pongo un ícono en el pupitre (desktop)?");

    const QString apps = home + "/.local/share/applications/";
    const auto item = platform::readDesktopEntry(S(apps + "Brightmoor/tomescribe.desktop"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, "Tomescribe BRIO!");
    EXPECT_EQ(item->exec, (std::vector<std::string>{S(program)}));
    const auto remove = platform::readDesktopEntry(S(apps + "Brightmoor/tomescribe-deinst.desktop"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->name, "Desinstalar Tomescribe BRIO!");
    EXPECT_EQ(remove->exec, (std::vector<std::string>{S(program), "/DEINST"}));
    const auto help = platform::readDesktopEntry(S(apps + "Brightmoor/tomescribe-help.desktop"));
    ASSERT_TRUE(help);
    EXPECT_EQ(help->name, "Ayuda sobre Tomescribe BRIO!");
    EXPECT_EQ(help->exec, (std::vector<std::string>{S(program), "/HELP"}));

    const auto opener = platform::readDesktopEntry(S(apps + "tomescribe-nxh.desktop"));
    ASSERT_TRUE(opener);
    EXPECT_EQ(opener->name, "Vorta NXH hypertext");
    EXPECT_EQ(opener->mimeTypes, (std::vector<std::string>{"application/x-tomescribe-nxh"}));
    EXPECT_TRUE(opener->noDisplay);
    const QByteArray launcher = tometest::readFile(apps + "tomescribe-nxh.desktop");
    EXPECT_TRUE(launcher.contains(" %f\n")) << launcher.constData();
    const QByteArray mime = tometest::readFile(home + "/.local/share/mime/packages/tomescribe-nxh.xml");
    EXPECT_TRUE(mime.contains("<glob pattern=\"*.nxh\"/>")) << mime.constData();
    EXPECT_TRUE(mime.contains("<comment>Vorta NXH hypertext</comment>"));
    EXPECT_TRUE(QFileInfo::exists(home + "/.local/share/mime/packages/tomescribe-ftpc.xml"));
    EXPECT_TRUE(QFileInfo::exists(home + "/Desktop/Tomescribe.desktop"));

    EXPECT_EQ(ReadWindowsRegistryValue("App Paths\\tomescribe", "Path"), S(program));
    EXPECT_EQ(ReadWindowsRegistryValue("Uninstall\\Brightmoor_tomescribe", "DisplayName"), "Brightmoor tomescribe");
    EXPECT_EQ(platform::parseDesktopExecValue(
                  ReadWindowsRegistryValue("Uninstall\\Brightmoor_tomescribe", "UninstallString")),
              (std::vector<std::string>{S(program), "/DEINST"}));

    TIniFile tips(S(env.dir + "/Mis \"programas\" $HOME/es_nxh/tomescribe.tip"));
    EXPECT_EQ(tips.ReadString("history", "num", ""), "1");
    EXPECT_EQ(tips.ReadInteger("history", "progress", 0), static_cast<int>(PackedVersion()));

    // A second installation replaces its own files, and records them once.
    boxes.answerNext(msg::No);
    StartupPreflight({"/INIT"});
    const std::vector<std::string> recorded = InstalledFiles();
    EXPECT_EQ(std::set<std::string>(recorded.begin(), recorded.end()).size(), recorded.size());

    // The removal: sure; nothing to copy, so something is left to remove by
    // hand; no feedback.
    boxes.clearShown();
    boxes.answerNext({msg::Yes, msg::Ok, msg::No});
    ASSERT_TRUE(StartupPreflight({"/DEINST"}));
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].text,
              "¿Está seguro que quiere desinstalar? Esta acción borrará todo Tomescribe carpeta. ()");
    EXPECT_EQ(boxes.shown()[1].text, "Something to remove manually!");
    EXPECT_EQ(boxes.shown()[2].text.rfind("Nos esmeramos en mejorar el programa Tomescribe.", 0), 0u);

    std::set<std::string> after = FilesBelow(home);
    // The desktop icon stays, as it always did; everything else written is gone.
    EXPECT_EQ(after.erase("Desktop/Tomescribe.desktop"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(QFileInfo(home + "/.local/share/applications/Brightmoor").isDir()) << "not empty: kept";
    EXPECT_TRUE(InstalledFiles().empty());
    EXPECT_EQ(ReadWindowsRegistryValue("App Paths\\tomescribe", "Path"), "");
    EXPECT_EQ(ReadWindowsRegistryValue("Uninstall\\Brightmoor_tomescribe", "DisplayName"), "");
    EXPECT_TRUE(QFileInfo::exists(program)) << "the program folder is no removal's business here";
    EXPECT_TRUE(AfterExitCommand().params.empty());

    RunAfterExit();
    EXPECT_EQ(ReadOption("TryRun"), "0");
}

TEST_F(InstallTest, AnsweringNoToTheRemovalChangesNothing)
{
    Place(env.dir + "/prog/tomescribe");
    boxes.answerNext(msg::No);
    StartupPreflight({"/INIT"});
    const std::set<std::string> installed = FilesBelow(home);
    boxes.answerNext(msg::No);
    StartupPreflight({"/DEINST"});
    EXPECT_EQ(FilesBelow(home), installed);
    EXPECT_EQ(ReadWindowsRegistryValue("App Paths\\tomescribe", "Path"), env.programPath);
}

TEST_F(InstallTest, TheRemovalProgramGetsTheFolderAsOneArgument)
{
    // The program three levels below its "vorta3pro" folder, in a folder
    // whose name a shell would read as commands.
    const QString root = env.dir + "/it's; touch $(echo hacked) &/VORTA3PRO";
    const QString program = root + "/a/b/c/tomescribe";
    Place(program);
    const QString marker = env.dir + "/argument.txt";
    tometest::writeFile(root + "/a/b/c/vevazuve",
                        ("#!/bin/sh\nprintf '%s' \"$1\" > '" + marker + "'\n").toUtf8());
    tometest::writeFile(env.dir + "/outside.txt", "x");
    boxes.answerNext(msg::No); // no desktop icon
    StartupPreflight({"/INIT"});

    boxes.clearShown();
    boxes.answerNext({msg::Yes, msg::No});
    StartupPreflight({"/DEINST"});
    const std::string folder = S(root) + "/";
    EXPECT_EQ(boxes.shown().at(0).text,
              "¿Está seguro que quiere desinstalar? Esta acción borrará todo Tomescribe carpeta. (" + folder + ")");
    EXPECT_EQ(AfterExitCommand().params, folder) << "the folder keeps its case";
    EXPECT_TRUE(QFileInfo::exists(program)) << "removed later by the removal program";

    // The copy sits in a fresh folder of its own, open to its owner only,
    // never under a fixed name of the shared temporary folder.
    const QFileInfo copy(QString::fromStdString(AfterExitCommand().program));
    EXPECT_TRUE(copy.isFile());
    EXPECT_EQ(copy.fileName(), "vevazuve");
    EXPECT_NE(copy.absolutePath(), QFileInfo(QString::fromStdString(GetTempFolder())).absolutePath());
    EXPECT_EQ(QFileInfo(copy.absolutePath()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                                              QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
              QFile::Permissions());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(GetTempFolder() + "vevazuve")));

    RunAfterExit();
    QElapsedTimer wait;
    wait.start();
    while (!QFileInfo::exists(marker) && wait.elapsed() < 10000)
        QThread::msleep(20);
    QThread::msleep(50);
    EXPECT_EQ(tometest::readFile(marker).toStdString(), folder);
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/hacked"));
    EXPECT_TRUE(QFileInfo::exists(env.dir + "/outside.txt"));
    QDir(copy.absolutePath()).removeRecursively();
}

TEST_F(InstallTest, AFolderNoInstallationRecordedIsNeverRemoved)
{
    // The program sits where an installation would put it, the removal
    // program beside it, but this folder was never installed into.
    const QString root = env.dir + "/x/vorta3pro";
    Place(root + "/a/b/c/tomescribe");
    tometest::writeFile(root + "/a/b/c/vevazuve", "#!/bin/sh\n");
    boxes.answerNext({msg::Yes, msg::Ok, msg::No});
    StartupPreflight({"/DEINST"});
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].text,
              "¿Está seguro que quiere desinstalar? Esta acción borrará todo Tomescribe carpeta. ()");
    EXPECT_EQ(boxes.shown()[1].text, "Something to remove manually!");
    EXPECT_TRUE(QFileInfo::exists(root + "/a/b/c/tomescribe"));
    EXPECT_TRUE(AfterExitCommand().params.empty());
}

TEST_F(InstallTest, WithoutTheRemovalProgramTheFolderGoesOnlyWhenTheUserAgrees)
{
    const QString root = env.dir + "/x/vorta3pro";
    Place(root + "/a/b/c/tomescribe");
    tometest::writeFile(env.dir + "/x/vecino.txt", "x");
    boxes.answerNext(msg::No); // no desktop icon
    StartupPreflight({"/INIT"});
    const std::string folder = S(root) + "/";

    // Not now: the folder stays.
    boxes.clearShown();
    boxes.answerNext({msg::Yes, msg::Ok, msg::No, msg::No});
    StartupPreflight({"/DEINST"});
    ASSERT_EQ(boxes.shown().size(), 4u);
    EXPECT_EQ(boxes.shown()[1].text, "Something to remove manually!");
    EXPECT_EQ(boxes.shown()[2].text, "¿Puedo borrar la carpeta? " + folder + "?");
    EXPECT_TRUE(QFileInfo::exists(root + "/a/b/c/tomescribe"));
    EXPECT_TRUE(AfterExitCommand().params.empty());

    // Agreed: only that folder goes.
    boxes.clearShown();
    boxes.answerNext({msg::Yes, msg::Ok, msg::Yes, msg::No});
    StartupPreflight({"/DEINST"});
    EXPECT_EQ(boxes.shown().at(2).text, "¿Puedo borrar la carpeta? " + folder + "?");
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFileInfo::exists(env.dir + "/x/vecino.txt"));
    EXPECT_TRUE(AfterExitCommand().params.empty());
}

// Two program folders whose names differ only in case are two folders:
// each is removed only by what was recorded for it. The first question of
// a removal names the folder it would remove (answered No here, it ends
// the removal).
TEST_F(InstallTest, FoldersWhoseNamesDifferOnlyInCaseAreRecordedApart)
{
    const QString upper = env.dir + "/Caso/vorta3pro";
    const QString lower = env.dir + "/caso/vorta3pro";
    const std::string upperFolder = S(upper) + "/";
    const std::string lowerFolder = S(lower) + "/";
    const std::string sure = "¿Está seguro que quiere desinstalar? Esta acción borrará todo Tomescribe carpeta. (";

    // Installed into "Caso" only: a removal run from "caso" names no folder.
    Place(upper + "/a/b/c/tomescribe");
    boxes.answerNext(msg::No); // no desktop icon
    StartupPreflight({"/INIT"});
    Place(lower + "/a/b/c/tomescribe");
    boxes.clearShown();
    boxes.answerNext(msg::No);
    StartupPreflight({"/DEINST"});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, sure + ")");

    // Installed into "caso" too, then removed from there with its folder:
    // "Caso" keeps its record and its files.
    boxes.answerNext(msg::No);
    StartupPreflight({"/INIT"});
    boxes.clearShown();
    boxes.answerNext({msg::Yes, msg::Ok, msg::Yes, msg::No});
    StartupPreflight({"/DEINST"});
    ASSERT_EQ(boxes.shown().size(), 4u);
    EXPECT_EQ(boxes.shown()[0].text, sure + lowerFolder + ")");
    EXPECT_EQ(boxes.shown()[2].text, "¿Puedo borrar la carpeta? " + lowerFolder + "?");
    EXPECT_FALSE(QFileInfo::exists(lower));
    EXPECT_TRUE(QFileInfo::exists(upper + "/a/b/c/tomescribe"));

    Place(upper + "/a/b/c/tomescribe");
    boxes.clearShown();
    boxes.answerNext(msg::No);
    StartupPreflight({"/DEINST"});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, sure + upperFolder + ")");
}

// A record of an installation made before, named by the folder itself, is
// still the record of exactly that folder, until that folder is removed.
TEST_F(InstallTest, AnEarlierRecordStandsForItsFolderExactly)
{
    const QString upper = env.dir + "/Caso/vorta3pro";
    const QString lower = env.dir + "/caso/vorta3pro";
    const std::string sure = "¿Está seguro que quiere desinstalar? Esta acción borrará todo Tomescribe carpeta. (";
    WriteSetting("InstalledFolders", S(upper) + "/", "1");

    Place(lower + "/a/b/c/tomescribe");
    boxes.answerNext(msg::No);
    StartupPreflight({"/DEINST"});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, sure + ")");

    Place(upper + "/a/b/c/tomescribe");
    boxes.clearShown();
    boxes.answerNext({msg::Yes, msg::Ok, msg::Yes, msg::No});
    StartupPreflight({"/DEINST"});
    ASSERT_EQ(boxes.shown().size(), 4u);
    EXPECT_EQ(boxes.shown()[0].text, sure + S(upper) + "/)");
    EXPECT_FALSE(QFileInfo::exists(upper));
    EXPECT_TRUE(QFileInfo::exists(lower + "/a/b/c/tomescribe"));

    // Removed: the folder is not recorded any more.
    Place(upper + "/a/b/c/tomescribe");
    boxes.clearShown();
    boxes.answerNext(msg::No);
    StartupPreflight({"/DEINST"});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, sure + ")");
}

TEST_F(InstallTest, APlainStartInstallsNothing)
{
    Place(env.dir + "/prog/tomescribe");
    ASSERT_TRUE(StartupPreflight({"/HELP"}));
    EXPECT_EQ(ProgramTitle(), "Tomescribe BRIO!");
    EXPECT_EQ(FilesBelow(home), before);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(ReadOption("TryRun"), "1");
    EXPECT_EQ(VersionText().size() >= 7, true) << VersionText();
}

} // namespace

} // namespace startTest
