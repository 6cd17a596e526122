// Self-installation for a stand-alone e-book: menu entries, the book file
// type, the installation counter, removal and the deleting stage.
#include "ReaderTestUtil.h"
#include "TestEnv.h"

#include "foundation/u3Utils_settings.h"
#include "platform/DesktopEntry.h"
#include "platform/MessageBox.h"
#include "tools/uATShell.h"
#include "reader/uReaderInstall.h"
#include "reader/uReaderStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace installTest {

namespace {

std::string S(const QString& q) { return q.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The name of a path's installation record: "=" and the path's bytes in
// hexadecimal, which the settings keep apart whatever their case.
std::string ExactRecord(const std::string& path) { return "=" + QByteArray::fromStdString(path).toHex().toStdString(); }

// Runs desktop-file-validate; empty when the file passes. The setup script
// installs the tool, so a machine without it reports a fault rather than
// letting every entry through unchecked.
std::string Validate(const std::string& file)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (tool.isEmpty())
        return "desktop-file-validate is not installed (scripts/tome installs it with desktop-file-utils)";
    QProcess p;
    p.start(tool, {Q(file)});
    // waitForFinished also returns false when the tool could not be started. The exit status is
    // checked as well, because after a crash the exit code read below would mean nothing.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit)
        return "desktop-file-validate did not run to its end";
    // Both output streams are joined, so a complaint is found whichever of the two the tool writes
    // it to.
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // Hints are advice, not faults.
    QStringList faults;
    for (const QString& line : out.split('\n'))
        if (line.contains(QStringLiteral("error:")) || line.contains(QStringLiteral("warning:")))
            faults << line;
    // A warning need not change the exit code, so the file has to pass both tests: exit code 0 and
    // no fault line. On a fault the whole output is returned, hints included, and the EXPECT_EQ
    // against "" prints it as the failure message.
    return p.exitCode() == 0 && faults.isEmpty() ? std::string() : out.toStdString();
}

// Gives each test its own folder tree and emptied settings. Everything InstallReader and
// UninstallReader need to know about the machine comes through places, so menu entries, file types
// and temporary copies land below root instead of in the user's own folders.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter and the records of installed folders and books live in the settings. Left
        // over from an earlier test they would change which removal counts as the last one.
        readertest::ClearReaderSettings();
        root = tometest::newScratchSubdir("install");
        // programFile and dataHome are used without a closing slash, while tempFolder carries one:
        // the tests append names straight to it.
        places.programFile = S(root) + "/libros/tomeviewer";
        places.dataHome = S(root) + "/data";
        places.tempFolder = S(root) + "/tmp/";
        QDir().mkpath(root + "/libros");
        QDir().mkpath(root + "/tmp");
        // The program has to exist as a real file, because the last removal copies it and a test
        // compares the copy with it byte for byte.
        tometest::writeFile(Q(places.programFile), "#!/bin/sh\n");
        QFile::setPermissions(Q(places.programFile), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Points the system-wide data folders at a folder that is not created, and the
        // configuration at the scratch tree, so that file associations of the machine running the
        // tests do not decide who owns the book type.
        env.set("XDG_DATA_DIRS", root + "/nodata");
        env.set("XDG_CONFIG_HOME", root + "/config");
    }
    // Keeps the closing slash. This is the form in which a folder is recorded at installation and
    // handed over after "/DELETE", so comparisons without the slash would fail.
    std::string Folder() const { return S(root) + "/libros/"; }
    // Passes the raw arguments along with the switches parsed from them, because InstallReader
    // takes both. It is bound to places; a test that installs into a second folder calls
    // InstallReader itself.
    void Install(const std::vector<std::string>& args)
    {
        InstallReader(args, ParseReaderSwitches(args), places);
    }

    tometest::ScopedEnv env;
    // Answers are queued before the call that asks. shown() collects the boxes from the start of
    // the test, so its size counts all questions and messages so far unless clearShown is called.
    platform::MessageBoxAnswerer boxes;
    QString root;
    TReaderInstallPlaces places;
};

TEST_F(InstallTest, InstallWritesMenuEntriesTypeAndCounter)
{
    tometest::writeFile(Q(Folder() + "mi_primer_libro.nxh"), "x");
    Install({"/INIT", "mi_primer_libro.nxh"});
    // The last argument picks the item: false for the one that opens the book, true for the one
    // that uninstalls it.
    const auto item = platform::readDesktopEntry(BookMenuEntryFile(places, "mi_primer_libro.nxh", false));
    ASSERT_TRUE(item.has_value());
    // The visible name drops the extension and turns underscores into blanks, so
    // mi_primer_libro.nxh reads "mi primer libro". The command below keeps the file name
    // untouched, since it has to find the file.
    EXPECT_EQ(item->name, "mi primer libro");
    EXPECT_EQ(item->exec, (std::vector<std::string>{places.programFile, "mi_primer_libro.nxh"}));
    const auto uninstall = platform::readDesktopEntry(BookMenuEntryFile(places, "mi_primer_libro.nxh", true));
    ASSERT_TRUE(uninstall.has_value());
    EXPECT_EQ(uninstall->name, "Uninstall mi primer libro");
    EXPECT_EQ(uninstall->exec, (std::vector<std::string>{places.programFile, "/DEINST", "mi_primer_libro.nxh"}));
    EXPECT_EQ(Validate(BookMenuEntryFile(places, "mi_primer_libro.nxh", false)), "");
    EXPECT_EQ(Validate(BookMenuEntryFile(places, "mi_primer_libro.nxh", true)), "");

    // The book type now belongs to this program.
    TATShell shell(places.dataHome);
    // Asks through the same data home the installation wrote to. The answer is the bare program
    // path, without the arguments of the launcher's command.
    shell.SetExtension(".nxh");
    EXPECT_EQ(shell.GetAssociatedProgram(), places.programFile);
    const std::string launcher = places.dataHome + "/applications/tomeviewer-books.desktop";
    const auto opener = platform::readDesktopEntry(launcher);
    ASSERT_TRUE(opener.has_value());
    EXPECT_EQ(opener->mimeTypes, std::vector<std::string>{"application/x-nxh-ebook"});
    EXPECT_EQ(Validate(launcher), "");
    EXPECT_TRUE(QFile::exists(Q(places.dataHome + "/mime/packages/tomeviewer-books.xml")));
    EXPECT_EQ(ReadOption("inst"), "1");
    // The record is made from the folder with its closing slash; the same path without it would
    // give another hexadecimal name.
    EXPECT_EQ(ReadSetting(kInstalledFoldersSection, ExactRecord(Folder())), "1");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(InstallTest, WithoutGroupAndAfterTheStubsSelfSwitch)
{
    // The switch is accepted in lower case. This form registers the book type and counts the
    // installation but writes no menu items, and the book file itself does not have to exist.
    Install({"/initv", "libro.nxh"});
    EXPECT_FALSE(QFile::exists(Q(BookMenuEntryFile(places, "libro.nxh", false))));
    EXPECT_TRUE(QFile::exists(Q(places.dataHome + "/applications/tomeviewer-books.desktop")));
    EXPECT_EQ(ReadOption("inst"), "1");

    // A bare program name in the licence: "/SELF=" follows, the book is the
    // one beside the program.
    tometest::writeFile(Q(Folder() + "guia.nxh"), "x");
    // What follows "/INIT" is another switch, so no book name is given. libro.nxh was never
    // written to the folder, which leaves guia.nxh as the one book to be found there.
    Install({"/INIT", "/SELF=/home/x/guia.exe"});
    const auto item = platform::readDesktopEntry(BookMenuEntryFile(places, "guia.nxh", false));
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->exec, (std::vector<std::string>{places.programFile, "guia.nxh"}));
    // guia.nxh is a second book in the folder, so the counter goes from 1 to 2 although the
    // program is the same.
    EXPECT_EQ(ReadOption("inst"), "2");
}

TEST_F(InstallTest, AnotherProgramKeepsTheBookType)
{
    // The pattern is written in capitals while the question below is about ".nxh", so the existing
    // owner has to be recognised whatever the case of the pattern.
    tometest::writeFile(root + "/data/mime/packages/otro.xml",
                        "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
                        "<mime-type type=\"application/x-otro\"><glob pattern=\"*.NXH\"/></mime-type></mime-info>\n");
    QDir().mkpath(root + "/data/applications");
    platform::DesktopEntry other;
    other.name = "Otro lector";
    other.exec = {"/usr/bin/otro"};
    other.fieldCode = "%f";
    other.mimeTypes = {"application/x-otro"};
    // Ownership needs two halves: the type that claims the pattern and an entry that opens this
    // type. The lookup runs from .nxh to application/x-otro to otro.desktop and ends at
    // /usr/bin/otro.
    ASSERT_TRUE(platform::writeDesktopEntry(S(root) + "/data/applications/otro.desktop", other));
    Install({"/INIT", "libro.nxh"});
    EXPECT_FALSE(QFile::exists(Q(places.dataHome + "/applications/tomeviewer-books.desktop")));
    TATShell shell(places.dataHome);
    shell.SetExtension(".nxh");
    EXPECT_EQ(shell.GetAssociatedProgram(), "/usr/bin/otro");
    EXPECT_TRUE(QFile::exists(Q(BookMenuEntryFile(places, "libro.nxh", false)))) << "the menu items all the same";
}

TEST_F(InstallTest, BookNamesCannotReachTheCommand)
{
    // The names cover what a desktop entry's command line treats specially: quotes, semicolons,
    // dollar signs, backticks, and percent signs including the field code %f. Tabs and line breaks
    // threaten a format made of lines, leading and double blanks could be trimmed, and backslashes
    // could be unescaped once too often.
    const std::vector<std::string> names = {"it's \"my\" book; $(rm -rf ~) `x` 100% %f.nxh", "tab\tand\nline.nxh",
                                            "  blanks  .nxh", "back\\slash=%%u.nxh"};
    for (const std::string& book : names) {
        Install({"/INIT", book});
        for (bool uninstallItem : {false, true}) {
            const std::string file = BookMenuEntryFile(places, book, uninstallItem);
            const auto entry = platform::readDesktopEntry(file);
            ASSERT_TRUE(entry.has_value()) << book;
            // The command is compared as a list after reading the entry back, so escaping and
            // unescaping must cancel out exactly: the book stays one argument, and the uninstall
            // item merely has "/DEINST" in front of it.
            const std::vector<std::string> expected =
                uninstallItem ? std::vector<std::string>{places.programFile, "/DEINST", book}
                              : std::vector<std::string>{places.programFile, book};
            EXPECT_EQ(entry->exec, expected) << book;
            EXPECT_EQ(Validate(file), "") << book;
        }
    }
}

TEST_F(InstallTest, TwoBooksInOneFolderThenRemoval)
{
    tometest::writeFile(Q(Folder() + "uno.nxh"), "1");
    tometest::writeFile(Q(Folder() + "dos.nxh"), "2");
    Install({"/INIT", "uno.nxh"});
    Install({"/INIT", "dos.nxh"});
    EXPECT_EQ(ReadOption("inst"), "2");

    // First removal: only its own book and items go.
    TAfterExitCommand after;
    boxes.answerNext(platform::msgresult::Yes);
    UninstallReader({"/DEINST", "uno.nxh"}, places, after);
    // An empty program means that nothing is to be started after exit: dos.nxh is still installed
    // in the folder, so the folder has to stay.
    EXPECT_TRUE(after.program.empty());
    EXPECT_FALSE(QFile::exists(Q(Folder() + "uno.nxh")));
    EXPECT_TRUE(QFile::exists(Q(Folder() + "dos.nxh")));
    EXPECT_FALSE(QFile::exists(Q(BookMenuEntryFile(places, "uno.nxh", false))));
    EXPECT_TRUE(QFile::exists(Q(BookMenuEntryFile(places, "dos.nxh", false))));
    EXPECT_EQ(ReadOption("inst"), "1");
    EXPECT_EQ(ReadOption("LastFile"), "uno.nxh");

    // The last removal prepares a private copy that deletes the folder.
    boxes.answerNext(platform::msgresult::Yes);
    UninstallReader({"/DEINST", "dos.nxh"}, places, after);
    ASSERT_FALSE(after.program.empty());
    EXPECT_TRUE(Q(after.program).startsWith(Q(places.tempFolder + "tomeviewer-remove-")));
    // The program cannot count on its own folder while deleting it, so the job goes to a copy in
    // the temporary folder. The copy must be identical, as it is the one that understands
    // "/DELETE".
    EXPECT_EQ(tometest::readFile(Q(after.program)), tometest::readFile(Q(places.programFile)));
    EXPECT_EQ(after.args, (std::vector<std::string>{"/DELETE", Folder()}));
    EXPECT_FALSE(QDir(Q(EbooksMenuFolder(places))).exists()) << "the empty group goes";
    // The last removal leaves the book in place. Deleting it is part of deleting the folder, which
    // the copy does after a question of its own.
    EXPECT_TRUE(QFile::exists(Q(Folder() + "dos.nxh")));

    // The copy asks and removes the folder.
    boxes.answerNext(platform::msgresult::Yes);
    DeleteInstalledFolder(after.args);
    // Two questions from the two removals and one from the copy.
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[2].text, "¿Puedo borrar la carpeta? " + Folder() + "?");
    EXPECT_FALSE(QDir(Q(Folder())).exists());
    // Once only.
    QDir().mkpath(Q(Folder()));
    // The folder exists again, yet the same call neither asks nor deletes: the first deletion has
    // used up the installation that allowed it. No answer is queued, and the count of boxes stays
    // at 3.
    DeleteInstalledFolder(after.args);
    EXPECT_TRUE(QDir(Q(Folder())).exists());
    EXPECT_EQ(boxes.shown().size(), 3u);
}

// Installed again into its folder, a book is one installation: its one
// uninstall item removes the folder. Installed into two folders, each
// folder's last removal removes that folder.
TEST_F(InstallTest, AReinstalledBookIsRemovedWithItsFolder)
{
    tometest::writeFile(Q(Folder() + "libro.nxh"), "x");
    Install({"/INIT", "libro.nxh"});
    Install({"/INITV", "libro.nxh"});
    Install({"/INIT", "libro.nxh"});
    // Three runs count as one, with or without menu items. The counter stands for books in
    // folders, not for how often the installer ran.
    EXPECT_EQ(ReadOption("inst"), "1");
    TAfterExitCommand after;
    boxes.answerNext(platform::msgresult::Yes);
    UninstallReader({"/DEINST", "libro.nxh"}, places, after);
    EXPECT_EQ(after.args, (std::vector<std::string>{"/DELETE", Folder()}));
    EXPECT_EQ(ReadOption("inst"), "0");
    EXPECT_FALSE(QFile::exists(Q(BookMenuEntryFile(places, "libro.nxh", true))));

    // The same book in another folder too.
    TReaderInstallPlaces other = places;
    other.programFile = S(root) + "/otros/tomeviewer";
    QDir().mkpath(root + "/otros");
    tometest::writeFile(Q(other.programFile), "#!/bin/sh\n");
    // The copy was not run above, so the folder is still there and can be installed into again.
    Install({"/INIT", "libro.nxh"});
    // Uses the same settings and data home but another program folder. That makes it a second
    // installation of a book with the same name.
    InstallReader({"/INIT", "libro.nxh"}, ParseReaderSwitches({"/INIT"}), other);
    Install({"/INIT", "libro.nxh"});
    EXPECT_EQ(ReadOption("inst"), "2");
    // The first pass lowers the counter from 2 to 1 and must still hand over its folder. So the
    // folder's own last book decides, not the counter reaching 0; compare the two books sharing
    // one folder above, where the first removal starts nothing.
    for (const TReaderInstallPlaces& p : {places, other}) {
        TAfterExitCommand removal;
        boxes.answerNext(platform::msgresult::Yes);
        UninstallReader({"/DEINST", "libro.nxh"}, p, removal);
        // The + 1 keeps the closing slash, as in Folder().
        const std::string folder = p.programFile.substr(0, p.programFile.rfind('/') + 1);
        EXPECT_EQ(removal.args, (std::vector<std::string>{"/DELETE", folder})) << folder;
    }
    EXPECT_EQ(ReadOption("inst"), "0");
}

TEST_F(InstallTest, RemovalRefusesWhatItDidNotInstall)
{
    // A hostile folder on the command line: nothing asked, nothing removed.
    const QString victim = tometest::newScratchSubdir("victima");
    tometest::writeFile(victim + "/datos.txt", "importante");
    for (const std::string& folder : {S(victim), S(victim) + "/", std::string("/"), std::string("relativo/")})
        DeleteInstalledFolder({"/DELETE", folder});
    EXPECT_TRUE(QFile::exists(victim + "/datos.txt"));
    EXPECT_TRUE(boxes.shown().empty());

    // Installed once: the last removal still may not remove a folder it
    // never installed into.
    TReaderInstallPlaces stranger = places;
    stranger.programFile = S(victim) + "/tomeviewer";
    // Sets the counter without any record of a folder. By the counter alone this would be the last
    // removal, so it is the missing record that has to stop it.
    WriteOption("inst", "1");
    TAfterExitCommand after;
    // Two boxes follow: the question whether to uninstall, and the message that the folder must be
    // removed by hand.
    boxes.answerNext({platform::msgresult::Yes, platform::msgresult::Ok});
    UninstallReader({"/DEINST", "x.nxh"}, stranger, after);
    EXPECT_TRUE(after.program.empty());
    EXPECT_EQ(boxes.shown().back().text, "Something to remove manually!");
    // Tries the deleting stage directly once more, in case the refused removal left behind a
    // record that would permit it.
    DeleteInstalledFolder({"/DELETE", S(victim) + "/"});
    EXPECT_TRUE(QFile::exists(victim + "/datos.txt"));

    // With other installations left, only a plain book name inside the
    // folder is deleted.
    tometest::writeFile(root + "/fuera.nxh", "x");
    tometest::writeFile(Q(Folder() + "notas.txt"), "x");
    // One name climbs out of the folder, one is an absolute path, and one lies inside the folder
    // but is not a book.
    for (const std::string& book : {std::string("../fuera.nxh"), S(root) + "/fuera.nxh", std::string("notas.txt")}) {
        // Set anew in each pass, so that an earlier removal cannot bring the counter down to the
        // last installation and lead into the other branch.
        WriteOption("inst", "3");
        boxes.answerNext(platform::msgresult::Yes);
        UninstallReader({"/DEINST", book}, places, after);
    }
    EXPECT_TRUE(QFile::exists(root + "/fuera.nxh"));
    EXPECT_TRUE(QFile::exists(Q(Folder() + "notas.txt")));

    // A No leaves everything.
    WriteOption("inst", "1");
    boxes.answerNext(platform::msgresult::No);
    UninstallReader({"/DEINST", "notas.txt"}, places, after);
    EXPECT_EQ(ReadOption("inst"), "1");
    EXPECT_TRUE(after.program.empty());
}

// Two folders whose names differ only in case are two installations: the
// removal of each prepares the removal of its own folder, and the copy
// removes it. A record stored by the folder's path itself, as before, is
// still read for that exact path.
TEST_F(InstallTest, FoldersWhoseNamesDifferOnlyInCaseAreTwoInstallations)
{
    TReaderInstallPlaces upper = places;
    upper.programFile = S(root) + "/Caso/tomeviewer";
    TReaderInstallPlaces lower = places;
    lower.programFile = S(root) + "/caso/tomeviewer";
    // Both folders exist side by side, which needs a file system that tells capitals from small
    // letters.
    for (const TReaderInstallPlaces& p : {upper, lower}) {
        QDir().mkpath(Q(p.programFile.substr(0, p.programFile.rfind('/'))));
        tometest::writeFile(Q(p.programFile), "#!/bin/sh\n");
        InstallReader({"/INIT", "libro.nxh"}, ParseReaderSwitches({"/INIT"}), p);
    }
    EXPECT_EQ(ReadOption("inst"), "2");
    for (const TReaderInstallPlaces& p : {upper, lower}) {
        const std::string folder = p.programFile.substr(0, p.programFile.rfind('/') + 1);
        SCOPED_TRACE(folder);
        TAfterExitCommand removal;
        // Cleared so that the size checked below belongs to this removal alone: one question, and
        // no message about removing something by hand.
        boxes.clearShown();
        boxes.answerNext(platform::msgresult::Yes);
        UninstallReader({"/DEINST", "libro.nxh"}, p, removal);
        EXPECT_EQ(removal.args, (std::vector<std::string>{"/DELETE", folder}));
        ASSERT_EQ(boxes.shown().size(), 1u) << boxes.shown().back().text;
        boxes.answerNext(platform::msgresult::Yes);
        // The deletion runs before the next pass, so the second removal also shows that the first
        // one did not take the other folder's record with it.
        DeleteInstalledFolder(removal.args);
        EXPECT_FALSE(QFileInfo::exists(Q(folder)));
    }

    // As an earlier version recorded an installation: by the path itself.
    readertest::ClearReaderSettings();
    tometest::writeFile(Q(Folder() + "libro.nxh"), "x");
    WriteSetting(kInstalledFoldersSection, Folder(), "1");
    WriteSetting(kInstalledBooksSection, Folder() + "libro.nxh", "1");
    WriteOption("inst", "1");
    TReaderInstallPlaces otherCase = places;
    // Differs from the recorded folder in case alone. A settings lookup that ignores case would
    // find the record, so the exact path has to be compared too.
    otherCase.programFile = S(root) + "/LIBROS/tomeviewer";
    TAfterExitCommand none;
    boxes.clearShown();
    boxes.answerNext({platform::msgresult::Yes, platform::msgresult::Ok});
    UninstallReader({"/DEINST", "libro.nxh"}, otherCase, none);
    EXPECT_TRUE(none.program.empty()) << "an old record of another case was taken for " << otherCase.programFile;
    // Restores the starting point for the matching folder, since the refused removal may have
    // changed the counter.
    WriteOption("inst", "1");
    TAfterExitCommand after;
    boxes.answerNext(platform::msgresult::Yes);
    UninstallReader({"/DEINST", "libro.nxh"}, places, after);
    EXPECT_EQ(after.args, (std::vector<std::string>{"/DELETE", Folder()}));
    boxes.answerNext(platform::msgresult::Yes);
    DeleteInstalledFolder(after.args);
    EXPECT_FALSE(QFileInfo::exists(Q(Folder())));
}

// The copy that a removal starts removes itself and its folder when it is
// done, whatever the user answered; another program file stays.
TEST_F(InstallTest, TheRemovingCopyRemovesItselfAndItsFolder)
{
    tometest::writeFile(Q(Folder() + "libro.nxh"), "x");
    Install({"/INIT", "libro.nxh"});
    TAfterExitCommand after;
    boxes.answerNext(platform::msgresult::Yes);
    UninstallReader({"/DEINST", "libro.nxh"}, places, after);
    ASSERT_FALSE(after.program.empty());
    // Taken before the run, because afterwards the file is gone. The copy lies in a folder of its
    // own, which has to go with it.
    const QString copyFolder = QFileInfo(Q(after.program)).absolutePath();
    ASSERT_TRUE(QFileInfo::exists(Q(after.program)));

    // The copy's run, as the entry makes it: its own file is the program.
    TReaderInstallPlaces copy = places;
    copy.programFile = after.program;
    TAfterExitCommand none;
    boxes.answerNext(platform::msgresult::Yes);
    ReaderPreflight(after.args, none, copy);
    // ReaderPreflight leaves its switches in a state shared by the whole process. They are reset
    // so that later calls and tests do not start with this run's switches.
    ReaderSwitches() = {};
    EXPECT_FALSE(QFileInfo::exists(Q(Folder()))) << "the installation was not removed";
    EXPECT_FALSE(QFileInfo::exists(Q(after.program))) << "the copy stays";
    EXPECT_FALSE(QFileInfo::exists(copyFolder)) << "the copy's folder stays";
    // Comparing the joined names with "" prints whatever was left behind when the check fails.
    EXPECT_EQ(QDir(root + "/tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString(), "");

    // A No to the question: the copy goes all the same.
    tometest::writeFile(Q(Folder() + "libro.nxh"), "x");
    // The first half deleted the installed folder with the program in it. The next removal needs
    // the program again to make its copy.
    tometest::writeFile(Q(places.programFile), "#!/bin/sh\n");
    Install({"/INIT", "libro.nxh"});
    boxes.answerNext(platform::msgresult::Yes);
    UninstallReader({"/DEINST", "libro.nxh"}, places, after);
    ASSERT_FALSE(after.program.empty());
    copy.programFile = after.program;
    boxes.answerNext(platform::msgresult::No);
    ReaderPreflight(after.args, none, copy);
    ReaderSwitches() = {};
    EXPECT_TRUE(QFileInfo::exists(Q(Folder() + "libro.nxh")));
    EXPECT_EQ(QDir(root + "/tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString(), "");

    // The installed program itself, or a file elsewhere in the temporary
    // folder, is never removed by the switch.
    for (const std::string& program : {places.programFile, places.tempFolder + "tomeviewer",
                                       places.tempFolder + "otro/tomeviewer"}) {
        QDir().mkpath(QFileInfo(Q(program)).absolutePath());
        tometest::writeFile(Q(program), "#!/bin/sh\n");
        TReaderInstallPlaces run = places;
        run.programFile = program;
        // The named folder was not installed into, so nothing is asked and the run reaches its end
        // with just the question of its own file left.
        ReaderPreflight({"/DELETE", S(root) + "/nada/"}, none, run);
        ReaderSwitches() = {};
        EXPECT_TRUE(QFileInfo::exists(Q(program))) << program;
    }
}

TEST_F(InstallTest, PreflightInstallsThenUninstalls)
{
    tometest::writeFile(Q(Folder() + "libro.nxh"), "x");
    TAfterExitCommand after;
    ReaderPreflight({"/INIT", "libro.nxh"}, after, places);
    EXPECT_TRUE(ReaderSwitches().install);
    EXPECT_TRUE(QFile::exists(Q(BookMenuEntryFile(places, "libro.nxh", true))));
    boxes.answerNext(platform::msgresult::Yes);
    ReaderPreflight({"/DEINST", "libro.nxh"}, after, places);
    EXPECT_TRUE(ReaderSwitches().uninstall);
    EXPECT_FALSE(QFile::exists(Q(BookMenuEntryFile(places, "libro.nxh", true))));
    // libro.nxh was the one book in the folder, so this first removal is also the last and hands
    // over the folder.
    EXPECT_EQ(after.args, (std::vector<std::string>{"/DELETE", Folder()}));
    EXPECT_EQ(ReadOption("inst"), "0");
    ReaderSwitches() = {};
}

} // namespace

} // namespace installTest
