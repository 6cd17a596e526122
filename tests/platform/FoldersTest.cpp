/*
 * Runs the folder and file helpers of the platform layer on real scratch folders and checks what
 * is left on disk afterwards. The removal and copy tests plant symbolic links to an Outside
 * folder, act on the linking side, then check that the linked files are still whole. Other tests
 * look up file sizes by name or mask and create nested folders. Those for the temporary and
 * desktop folders set environment variables through a ScopedEnv before asking, because the answers
 * are derived from them.
 */
#include "platform/Folders.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <cstdlib>
#include <map>
#include <optional>
#include <unistd.h>

namespace foldersTest {

using tometest::newScratchSubdir;
using tometest::writeFile;

namespace {

std::string u(const QString& s)
{
    return s.toStdString();
}

// QFileInfo::exists follows a link and answers false when its target is gone. The second test
// catches such a dangling link, which would otherwise pass for removed.
bool exists(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// The target need not exist, which is how the dangling link is made. A failed ASSERT here returns
// from this helper only; the calling test goes on, marked as failed.
void makeLink(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(target.toUtf8().constData(), link.toUtf8().constData()), 0);
}

// Outside the folder that is cleared: must survive.
struct Outside {
    // Members are initialised in the order they are declared, so folder has to stay above file,
    // which is built from it.
    QString folder = newScratchSubdir("outside");
    QString file = folder + "/keep.txt";
    Outside()
    {
        writeFile(file, "keep");
        writeFile(folder + "/sub/deep.txt", "deep");
    }
    // Looks at both levels, so a removal that went through a link is noticed even if it took only
    // the files at the top or only those in the subfolder.
    void expectWhole() const
    {
        EXPECT_TRUE(QFileInfo(file).isFile());
        EXPECT_TRUE(QFileInfo(folder + "/sub/deep.txt").isFile());
    }
};

} // namespace

TEST(Folders, RemoveFolderTreeRemovesEverythingAndFollowsNoLink)
{
    const Outside outside;
    const QString root = newScratchSubdir("tree");
    writeFile(root + "/a.txt", "a");
    writeFile(root + "/.hidden", "h");
    writeFile(root + "/ro.txt", "r");
    // On Unix, deleting a file needs write permission on its folder, not on the file, so a
    // read-only file must not stop the removal.
    QFile::setPermissions(root + "/ro.txt", QFileDevice::ReadOwner);
    writeFile(root + "/n1/n2/n3/deep.bin", "d");
    makeLink(outside.folder, root + "/linkToFolder");
    makeLink(outside.file, root + "/n1/linkToFile");
    // Nothing creates root/missing, so this link points nowhere from the start.
    makeLink(root + "/missing", root + "/n1/n2/dangling");

    // The trailing slash is part of the test: the path must work with it here and without it in
    // the next test.
    platform::removeFolderTree(u(root) + "/");
    EXPECT_FALSE(exists(root));
    outside.expectWhole();
}

TEST(Folders, RemoveFolderTreeOfALinkRemovesOnlyTheLink)
{
    const Outside outside;
    const QString link = newScratchSubdir("holder") + "/link";
    makeLink(outside.folder, link);
    platform::removeFolderTree(u(link));
    EXPECT_FALSE(exists(link));
    outside.expectWhole();
    platform::removeFolderTree("");  // nothing at all
    platform::removeFolderTree(u(outside.file)); // a file is no folder: left alone
    EXPECT_TRUE(QFileInfo(outside.file).isFile());
}

TEST(Folders, RemoveFolderFilesKeepsSubfoldersAndUnlinksLinks)
{
    const Outside outside;
    const QString root = newScratchSubdir("files");
    writeFile(root + "/a.txt", "a");
    writeFile(root + "/.hidden", "h");
    writeFile(root + "/sub/inner.txt", "i");
    makeLink(outside.folder, root + "/linkToFolder");
    makeLink(outside.file, root + "/linkToFile");

    platform::removeFolderFiles(u(root));
    EXPECT_TRUE(QFileInfo(root).isDir());
    // Hidden makes a leftover .hidden show up, and System makes Qt list broken links too, so the
    // expected single entry really means that nothing else remains.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"sub"});
    EXPECT_TRUE(QFileInfo(root + "/sub/inner.txt").isFile());
    outside.expectWhole();
}

TEST(Folders, CopyFileReplacingReplacesTargetsAndLinksButNeverWritesThroughThem)
{
    const QString dir = newScratchSubdir("copy");
    writeFile(dir + "/src", "new contents");
    // The execute bit is set on the source alone, so finding it on old after the copy shows that
    // permissions travel with the contents.
    QFile::setPermissions(dir + "/src", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(dir + "/old", "old");

    EXPECT_TRUE(platform::copyFileReplacing(u(dir + "/src"), u(dir + "/old")));
    EXPECT_EQ(tometest::readFile(dir + "/old"), "new contents");
    EXPECT_TRUE(QFileInfo(dir + "/old").isExecutable());

    const Outside outside;
    makeLink(outside.file, dir + "/link");
    EXPECT_TRUE(platform::copyFileReplacing(u(dir + "/src"), u(dir + "/link")));
    // The link itself has become a regular file, while the file it pointed to keeps its text.
    EXPECT_FALSE(QFileInfo(dir + "/link").isSymLink());
    EXPECT_EQ(tometest::readFile(outside.file), "keep");

    // Three ways to fail: a source that is missing, a source that is a folder, and a target whose
    // folder does not exist. The first two aim at old, which must keep the contents of the earlier
    // copy.
    EXPECT_FALSE(platform::copyFileReplacing(u(dir + "/absent"), u(dir + "/old")));
    EXPECT_FALSE(platform::copyFileReplacing(u(dir), u(dir + "/old")));
    EXPECT_FALSE(platform::copyFileReplacing(u(dir + "/src"), u(dir + "/no/such/folder/x")));
    // The files counted below are src, old and link; a temporary file left by any of the copies,
    // hidden or not, would make it four.
    EXPECT_EQ(tometest::readFile(dir + "/old"), "new contents");
    // No half-written copies are left behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(Folders, FirstMatchingFileSizeTakesExactNamesMasksAndNamesWithoutCase)
{
    const QString dir = newScratchSubdir("sizes");
    // The size 1234 belongs to this file alone, so a result of 1234 also tells which file was
    // matched. The folder sub must give -1 even when named exactly.
    writeFile(dir + "/Picture.JPG", QByteArray(1234, 'x'));
    writeFile(dir + "/sub/other.txt", "12");
    const std::string d = u(dir);
    struct Case {
        std::string path;
        int64_t size;
    } cases[] = {
        {d + "/Picture.JPG", 1234}, {d + "/picture.jpg", 1234}, {d + "/*.jpg", 1234},
        {d + "/Pic???e.*", 1234},   {d + "/*.*", 1234},         {d + "/*.png", -1},
        {d + "/sub", -1},           {d + "/missing.txt", -1},   {"", -1},
        {d + "/P[a-z]cture.jpg", -1}, {d + "/Pic*\\.JPG", -1}, // only '*' and '?' are wildcards
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::firstMatchingFileSize(c.path), c.size) << c.path;
}

TEST(Folders, TemporaryFolderComesFromTheEnvironmentAndEndsWithSlash)
{
    tometest::ScopedEnv env;
    const QString tmp = newScratchSubdir("tmp");
    env.set("TMPDIR", tmp);
    EXPECT_EQ(platform::temporaryFolder(), u(tmp) + "/");
}

TEST(Folders, ProgramFolderIsTheRunningExecutablesFolder)
{
    const std::string file = platform::programFile();
    const std::string folder = platform::programFolder();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(file)).isExecutable());
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The folder, its final slash included, must be the literal beginning of the executable's
    // path, so that adding a file name to it gives a valid path.
    EXPECT_EQ(file.substr(0, folder.size()), folder);
}

TEST(Folders, FreedesktopFoldersFollowHomeAndXdgVariables)
{
    tometest::ScopedEnv env;
    const QString home = newScratchSubdir("home");
    env.set("HOME", home);
    env.set("XDG_CONFIG_HOME", home + "/cfg");
    env.set("XDG_DATA_HOME", home + "/data");
    // Only the desktop is named here, so Documents shows the fallback to a folder under HOME. The
    // $HOME inside the value is plain text in the file and has to be expanded by the reader.
    writeFile(home + "/cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");

    EXPECT_EQ(platform::freedesktopFolder(platform::FreedesktopFolder::Desktop), u(home) + "/Escritorio");
    EXPECT_EQ(platform::freedesktopFolder(platform::FreedesktopFolder::Documents), u(home) + "/Documents");
    EXPECT_EQ(platform::freedesktopFolder(platform::FreedesktopFolder::ApplicationsMenu),
              u(home) + "/data/applications");
    EXPECT_EQ(platform::freedesktopFolder(platform::FreedesktopFolder::Autostart), u(home) + "/cfg/autostart");
}

TEST(Folders, MakeFolderPathCreatesParentsAndReportsFailure)
{
    const QString dir = newScratchSubdir("mk");
    // Neither a nor a/b exists yet, and the trailing slash must not matter.
    EXPECT_TRUE(platform::makeFolderPath(u(dir) + "/a/b/c/"));
    EXPECT_TRUE(platform::folderExists(u(dir) + "/a/b/c"));
    writeFile(dir + "/file", "x");
    // A file in the way fails even for root.
    EXPECT_FALSE(platform::makeFolderPath(u(dir) + "/file/sub"));
    EXPECT_FALSE(platform::makeFolderPath(""));
}

} // namespace foldersTest
