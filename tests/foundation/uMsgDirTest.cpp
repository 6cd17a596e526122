/*
 * Tests free functions for message boxes, folders, file deletion and copying, shell icons and
 * desktop shortcuts. Boxes are not opened for a user: a MessageBoxAnswerer is given the answers
 * first and keeps what was shown for later checks. Tests that depend on user folders run in
 * ScratchHome, which points the home and temporary folder variables at a fresh scratch folder. The
 * question caption, the error reporter, the lookup count and the remembered icons outlive a single
 * test, so tests put back what they set or compare counts with a value taken at the start.
 */
#include "foundation/uMsgDir.h"

#include "TestEnv.h"
#include "platform/Errors.h"
#include "platform/SystemImageList.h"
#include "platform/TomeApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <cstdlib>
#include <map>
#include <optional>
#include <unistd.h>

namespace uMsgDirTest {

using platform::MessageBoxAnswerer;
using platform::MessageIcon;
using platform::SystemImageList;
using tometest::newScratchSubdir;
using tometest::writeFile;

namespace {

std::string u(const QString& s)
{
    return s.toStdString();
}

// A home of its own: the desktop, documents, menus and temporary folder of
// the tests never touch the real user's.
class ScratchHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = newScratchSubdir("home");
        env.set("HOME", home);
        env.set("XDG_CONFIG_HOME", home + "/.config");
        env.set("XDG_DATA_HOME", home + "/.local/share");
        env.set("TMPDIR", home + "/tmp");
    }
    QString home;
    tometest::ScopedEnv env;
};

} // namespace

// ---- Message boxes ---------------------------------------------------------

TEST(MsgDirBoxes, InformationWarningAndErrorBoxesHaveTheirTitlesIconsAndOk)
{
    MessageBoxAnswerer answerer;
    // Answers are queued before the boxes are raised and used up in order, one for each box.
    answerer.answerNext({idOk, idOk, idOk});
    ShowInfo("Listo.");
    ShowWarning("Cuidado");
    ShowError("Falló: a.nxh");
    ASSERT_EQ(answerer.shown().size(), 3u);
    const struct {
        const char* title;
        MessageIcon icon;
        const char* text;
    } expected[] = {{"Information", MessageIcon::Information, "Listo."},
                    {"Warning!", MessageIcon::Warning, "Cuidado"},
                    {"Error!", MessageIcon::Error, "Falló: a.nxh"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(answerer.shown()[i].title, expected[i].title);
        EXPECT_EQ(answerer.shown()[i].icon, expected[i].icon);
        EXPECT_EQ(answerer.shown()[i].text, expected[i].text);
        EXPECT_EQ(answerer.shown()[i].buttons, std::vector<int>{platform::msgresult::Ok});
    }
}

TEST(MsgDirBoxes, QuestionsUseTheQuestionCaptionAndGiveTheButtonCodes)
{
    MessageBoxAnswerer answerer;
    EXPECT_EQ(GetQuestionCaption(), "");
    SetQuestionCaption("Tomescribe");
    // Used up in order, so the five calls below give 6, 7, 2, 6 and 8.
    answerer.answerNext({idYes, idNo, idCancel, idYes, idAll});
    EXPECT_EQ(AskYesNo("¿Pongo un ícono en el pupitre (desktop)?"), 6);
    EXPECT_EQ(AskYesNo("¿Seguro?"), 7);
    EXPECT_EQ(AskYesNoCancel("¿Guardar?"), 2);
    EXPECT_EQ(AskYesNoAll("¿Reemplazar?"), 6);
    EXPECT_EQ(AskYesNoAll("¿Reemplazar?"), 8);
    // The caption is not tied to any object here, so it is emptied again for tests that expect
    // none, as the first check above does.
    SetQuestionCaption("");

    const auto& shown = answerer.shown();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].title, "Tomescribe");
    EXPECT_EQ(shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(shown[0].buttons, (std::vector<int>{6, 7}));
    EXPECT_EQ(shown[2].title, "Tomescribe");
    EXPECT_EQ(shown[2].buttons, (std::vector<int>{6, 7, 2}));
    // The box with an "all" button keeps its own title and icon: "Information" appears although
    // the question caption is still "Tomescribe".
    EXPECT_EQ(shown[3].title, "Information");
    EXPECT_EQ(shown[3].icon, MessageIcon::Information);
    EXPECT_EQ(shown[3].buttons, (std::vector<int>{6, 7, 8}));
}

TEST(MsgDirBoxes, ExceptionsReachingTheEventLoopAreShownInTheErrorBox)
{
    InstallErrorBoxReporter();
    MessageBoxAnswerer answerer;
    answerer.answerNext(idOk);
    platform::TomeApplication::reportException(std::make_exception_ptr(EFOpenError("No se puede abrir /x/libro.nxh")));
    // Taken out before the assertions, because a failing ASSERT returns at once and would leave
    // the reporter installed for later tests.
    platform::TomeApplication::setErrorReporter({});
    ASSERT_EQ(answerer.shown().size(), 1u);
    EXPECT_EQ(answerer.shown()[0].title, "Error!");
    EXPECT_EQ(answerer.shown()[0].text, "No se puede abrir /x/libro.nxh");
}

// ---- Folders and files -----------------------------------------------------

TEST_F(ScratchHome, TempFolderIsCreatedAndEndsWithSlash)
{
    const std::string folder = GetTempFolder();
    EXPECT_EQ(folder, u(home) + "/tmp/");
    EXPECT_TRUE(QFileInfo(home + "/tmp").isDir());
}

TEST_F(ScratchHome, TempFolderThatCannotBeCreatedIsReportedAndStillReturned)
{
    // A plain file in the middle of the path makes creating the folder fail whatever rights the
    // user running the tests has.
    writeFile(home + "/blocker", "a file where a folder should be");
    env.set("TMPDIR", home + "/blocker/tmp");
    MessageBoxAnswerer answerer;
    answerer.answerNext(idOk);
    // The failure is told in one box, and the caller still gets the path with its closing slash,
    // though no such folder exists.
    EXPECT_EQ(GetTempFolder(), u(home) + "/blocker/tmp/");
    ASSERT_EQ(answerer.shown().size(), 1u);
    EXPECT_EQ(answerer.shown()[0].title, "Error!");
    EXPECT_EQ(answerer.shown()[0].text, "The system can not create a temporary folder (" + u(home)
                                            + "/blocker/tmp/). Please correct and/or increase the powers of "
                                              "your MSWindows user.");
}

TEST_F(ScratchHome, ShellFolderKindsMapToTheirFreedesktopCounterparts)
{
    const std::string h = u(home);
    // Kinds 4 and 7 share one folder. The kinds that give an empty string are listed too, together
    // with 0, 10 and 255, which lie outside 1 to 9, so that an unknown kind is seen to give an
    // empty string as well.
    const struct {
        int kind;
        std::string folder;
    } cases[] = {
        {1, h + "/Desktop"},
        {2, ""},
        {3, ""},
        {4, h + "/.local/share/applications"},
        {5, h + "/Documents"},
        {6, h + "/.config/autostart"},
        {7, h + "/.local/share/applications"},
        {8, ""},
        {9, ""},
        {0, ""},
        {10, ""},
        {255, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetShellFolder(static_cast<uint8_t>(c.kind)), c.folder) << "kind " << c.kind;
    EXPECT_EQ(GetProgramsFolder(), h + "/.local/share/applications");
    EXPECT_EQ(GetWindowsFolder(), "");
}

TEST(MsgDirFiles, DeleteFolderTreeRemovesReadOnlyFilesAndNestedFoldersButLeavesLinkTargets)
{
    const QString outside = newScratchSubdir("outside");
    writeFile(outside + "/keep.txt", "keep");
    const QString root = newScratchSubdir("del");
    writeFile(root + "/ro.txt", "r");
    QFile::setPermissions(root + "/ro.txt", QFileDevice::ReadOwner);
    writeFile(root + "/a/b/c.txt", "c");
    // The link inside the tree points to a folder outside it. A deletion that followed links would
    // take keep.txt with it.
    ASSERT_EQ(::symlink(outside.toUtf8().constData(), (root + "/a/out").toUtf8().constData()), 0);

    DeleteFolderTree(u(root)); // no trailing slash: one is understood
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFileInfo(outside + "/keep.txt").isFile());
    // With a slash added, an empty name would read as the root folder, so it must be handled
    // before that step.
    DeleteFolderTree("");
    DeleteFolderTree(u(root)); // already gone: nothing to report
}

TEST(MsgDirFiles, DeleteFolderFilesLeavesSubfolders)
{
    const QString root = newScratchSubdir("delfiles");
    writeFile(root + "/a.txt", "a");
    writeFile(root + "/.b", "b");
    writeFile(root + "/sub/c.txt", "c");
    DeleteFolderFiles(u(root) + "/");
    // Hidden entries are listed as well, otherwise a leftover ".b" would go unnoticed.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"sub"});
    EXPECT_TRUE(QFileInfo(root + "/sub/c.txt").isFile());
}

TEST(MsgDirFiles, CopyFileOverwriteAndFileSizeByName)
{
    const QString dir = newScratchSubdir("cp");
    // 300 bytes against the 3 of "old", so the size read afterwards tells whether the old file was
    // really replaced.
    writeFile(dir + "/src.bin", QByteArray(300, 'z'));
    writeFile(dir + "/dst.bin", "old");
    EXPECT_TRUE(CopyFileOverwrite(u(dir + "/src.bin"), u(dir + "/dst.bin")));
    EXPECT_EQ(FileSizeByName(u(dir + "/dst.bin")), 300);
    EXPECT_FALSE(CopyFileOverwrite(u(dir + "/none.bin"), u(dir + "/dst.bin")));
    // The mask fits both src.bin and dst.bin. Each has 300 bytes, so the order in which they are
    // found does not matter, while adding them up would give 600.
    EXPECT_EQ(FileSizeByName(u(dir + "/*.bin")), 300);
    EXPECT_EQ(FileSizeByName(u(dir + "/*.nothing")), 0);
    // The file on disk is src.bin: letter case is ignored even where the file system tells cases
    // apart.
    EXPECT_EQ(FileSizeByName(u(dir + "/SRC.BIN")), 300);

    // Only '*' and '?' are wildcards: brackets, braces and the rest are
    // characters of the name.
    writeFile(dir + "/b1.txt", "1");
    // Two bytes against the one of b1.txt, so the size tells which file a mask found, and 0 that
    // it found none. Read as a character set, "b[1].txt" would fit b1.txt and give 1; the table
    // expects 0. In "c?2?{x}.txt" the question marks stand for the two brackets. "b1.tx" gives 0
    // because a mask has to fit the whole name.
    writeFile(dir + "/c[2]{x}.txt", "22");
    const struct {
        const char* name;
        int64_t size;
    } masks[] = {
        {"b[1].txt", 0}, {"b[0-9].txt", 0}, {"b?.txt", 1}, {"c[2]{x}.txt", 2},
        {"C[2]*", 2},    {"c?2?{x}.txt", 2}, {"c2x.txt", 0}, {"b1.tx", 0},
    };
    for (const auto& m : masks)
        EXPECT_EQ(FileSizeByName(u(dir + "/") + m.name), m.size) << m.name;
}

TEST(MsgDirFiles, JoinParamsFromJoinsTheTailOfTheCommandLine)
{
    const std::vector<std::string> three = {"/INIT", "Mis", "libros.nxh"};
    const std::vector<std::string> one = {"libro.nxh"};
    // Positions count from 1, so 2 starts at the second element, "Mis". A position past the end
    // gives an empty string and no error.
    EXPECT_EQ(JoinParamsFrom(1, three), "/INIT Mis libros.nxh");
    EXPECT_EQ(JoinParamsFrom(2, three), "Mis libros.nxh");
    EXPECT_EQ(JoinParamsFrom(3, three), "libros.nxh");
    EXPECT_EQ(JoinParamsFrom(4, three), "");
    EXPECT_EQ(JoinParamsFrom(1, one), "libro.nxh");
    EXPECT_EQ(JoinParamsFrom(2, one), "");
    EXPECT_EQ(JoinParamsFrom(1, {}), "");
}

// ---- Shell icons -----------------------------------------------------------

TEST_F(ScratchHome, ProgramsAndNamesWithoutExtensionAreIconThreeWithoutALookup)
{
    const long long before = ShellLookupCount();
    // In "carpeta.d/archivo" the dot belongs to the folder, so the name counts as one without an
    // extension.
    for (const char* name : {"setup.exe", "SETUP.EXE", "Run.Exe", "README", "/usr/bin/tomeviewer", "carpeta.d/archivo"})
        EXPECT_EQ(ShellIconIndex(name), 3) << name;
    EXPECT_EQ(ShellLookupCount(), before);
}

TEST_F(ScratchHome, OneLookupPerExtensionAndNoProbeFileInTheTemporaryFolder)
{
    const std::string tmp = GetTempFolder();
    // The icon is remembered by extension for the whole process. The step of exactly one below
    // therefore holds only while no earlier test has asked about ".odt".
    const long long before = ShellLookupCount();
    const int first = ShellIconIndex("capitulo.ODT");
    EXPECT_EQ(ShellLookupCount(), before + 1);
    EXPECT_EQ(ShellIconIndex("otro.odt"), first);
    EXPECT_EQ(ShellIconIndex("/no/such/folder/x.Odt"), first);
    EXPECT_EQ(ShellLookupCount(), before + 1);
    EXPECT_EQ(SystemImageList::instance().mimeTypeName(first), "application/vnd.oasis.opendocument.text");
    EXPECT_TRUE(QDir(QString::fromStdString(tmp)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(ScratchHome, AnExistingFileByFullPathIsAskedAboutItself)
{
    writeFile(home + "/page.xhtml", "<html/>");
    const long long before = ShellLookupCount();
    // The path names a real file, so the lookup is made on it. The answer is then kept for the
    // extension, and "again.XHTML", which does not exist, gets the same index without another
    // lookup.
    const int index = ShellIconIndex(u(home) + "/page.xhtml");
    EXPECT_EQ(ShellLookupCount(), before + 1);
    EXPECT_EQ(SystemImageList::instance().mimeTypeName(index), "application/xhtml+xml");
    EXPECT_EQ(ShellIconIndex("again.XHTML"), index);
    EXPECT_EQ(ShellLookupCount(), before + 1);
}

TEST(MsgDirIcons, AddShellIconIndexRecordsOnlyUnknownExtensions)
{
    const long long before = ShellLookupCount();
    // An invented extension that nothing else asks about, so the entry is sure to be new. The
    // first index recorded wins: the later 7 leaves 42 in place.
    AddShellIconIndex("song.tomeaudio1", 42);
    EXPECT_EQ(ShellIconIndex("OTHER.TOMEAUDIO1"), 42);
    AddShellIconIndex("x.tomeaudio1", 7);
    EXPECT_EQ(ShellIconIndex("y.tomeaudio1"), 42);
    EXPECT_EQ(ShellLookupCount(), before);
}

TEST(MsgDirIcons, TempFolderIconIsLookedUpOnceAndIsTheFolderIcon)
{
    const int first = TempFolderIconIndex();
    // Taken after the first call, since that call may or may not look up, depending on whether the
    // index was already known.
    const long long after = ShellLookupCount();
    EXPECT_EQ(first, SystemImageList::FolderIndex);
    EXPECT_EQ(TempFolderIconIndex(), first);
    EXPECT_EQ(ShellLookupCount(), after);
}

TEST(MsgDirIcons, SystemImageListsBelongToTheirOwner)
{
    platform::SystemImageListView* small = nullptr;
    platform::SystemImageListView* large = nullptr;
    {
        // The owner ends with the inner block and deletes both lists as its children, so small and
        // large must not be used after it.
        QObject owner;
        CreateSystemImageLists(small, large, &owner);
        ASSERT_NE(small, nullptr);
        ASSERT_NE(large, nullptr);
        EXPECT_EQ(small->parent(), &owner);
        EXPECT_EQ(small->iconSize(), 16);
        EXPECT_EQ(large->iconSize(), 32);
        EXPECT_FALSE(small->pixmap(ShellIconIndex("a.txt")).isNull());
        EXPECT_EQ(owner.children().size(), 2);
    }
}

// ---- Shortcuts -------------------------------------------------------------

TEST_F(ScratchHome, ShortcutOnTheDesktopResolvesToItsProgram)
{
    // The space and the dollar sign both need quoting in the command line of a desktop entry.
    // Resolving the shortcut must undo that quoting and give back the exact path.
    const QString program = home + "/Mis programas/tome $viewer";
    writeFile(program, "#!/bin/sh\n");
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    EXPECT_TRUE(CreateShortcut(u(program), "Tomescribe", ShellFolderKind::Desktop, ""));
    const QString file = home + "/Desktop/Tomescribe.desktop";
    ASSERT_TRUE(QFileInfo(file).isFile());
    const QByteArray text = tometest::readFile(file);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nName=Tomescribe\n"));
    EXPECT_EQ(ResolveShortcut("Tomescribe.desktop", ShellFolderKind::Desktop), u(program));
    // With a full path the kind is not needed to find the file, so 0 will do.
    EXPECT_EQ(ResolveShortcut(u(file), 0), u(program));
}

TEST_F(ScratchHome, ShortcutNameTakesTheEntryExtensionAndAGivenFolderIsUsedAsItIs)
{
    const QString target = home + "/docs";
    QDir().mkpath(target);
    const QString folder = newScratchSubdir("links") + "/";
    // Only the last extension is replaced: "Mis.libros.lnk" becomes "Mis.libros.desktop". The
    // folder given wins over the Desktop kind, and the desktop folder is not even created.
    EXPECT_TRUE(CreateShortcut(u(target), "Mis.libros.lnk", ShellFolderKind::Desktop, u(folder)));
    EXPECT_TRUE(QFileInfo(folder + "Mis.libros.desktop").isFile());
    EXPECT_FALSE(QFileInfo::exists(home + "/Desktop"));
    EXPECT_EQ(ResolveShortcut(u(folder) + "Mis.libros.desktop", 0), u(target));
}

TEST_F(ScratchHome, ShortcutForAKindWithoutFolderWritesNothing)
{
    for (uint8_t kind : {ShellFolderKind::QuickLaunch, ShellFolderKind::SendTo, ShellFolderKind::Favourites,
                         ShellFolderKind::ProgramFiles, uint8_t(0)})
        EXPECT_FALSE(CreateShortcut("/usr/bin/true", "Tomescribe", kind, ""));
    EXPECT_TRUE(QDir(home).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Joined to an empty folder, the name would become a file in the root folder, so that place is
    // checked too.
    EXPECT_FALSE(QFileInfo::exists("/Tomescribe.desktop"));
}

TEST_F(ScratchHome, ShortcutsInTheAutostartAndMenuFoldersAreCreatedWithTheirFolders)
{
    // The scratch home starts without these folders, so a successful result means they were
    // created on the way.
    EXPECT_TRUE(CreateShortcut("/usr/bin/true", "Inicio", ShellFolderKind::StartUp, ""));
    EXPECT_TRUE(QFileInfo(home + "/.config/autostart/Inicio.desktop").isFile());
    EXPECT_EQ(ResolveShortcut("Inicio.desktop", ShellFolderKind::StartUp), "/usr/bin/true");
    EXPECT_TRUE(CreateShortcut("/usr/bin/true", "Menu", ShellFolderKind::Programs, ""));
    EXPECT_TRUE(QFileInfo(home + "/.local/share/applications/Menu.desktop").isFile());
}

TEST_F(ScratchHome, ResolvingSomethingThatIsNoShortcutGivesEmpty)
{
    writeFile(home + "/Desktop/notes.txt", "hello");
    EXPECT_EQ(ResolveShortcut("notes.txt", ShellFolderKind::Desktop), "");
    EXPECT_EQ(ResolveShortcut("absent.desktop", ShellFolderKind::Desktop), "");
    EXPECT_EQ(ResolveShortcut(u(home) + "/nothing.desktop", 0), "");
    EXPECT_EQ(ResolveShortcut("Tomescribe.desktop", 0), ""); // kind 0 has no folder
}

} // namespace uMsgDirTest
