/*
 * Checks the folder tree, the file list and the folder drop-down against a small folder structure
 * built for each test. The fixture replaces the machine's drives by three known ones and creates
 * the folders on one of them. Tests then set a directory, pick an entry or rename a node, and
 * compare captions, keys and current folders. Where two controls are linked, a change is made in
 * one and read from the other. Folders come back with a closing slash whether or not they were
 * given with one.
 */
#include "foundation/uflview.h"
#include "foundation/uflview_controls.h"

#include "TestEnv.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace folderTreeTest {

using tometest::newScratchSubdir;

namespace {

std::string u(const QString& s)
{
    return s.toStdString();
}

// A drive of its own: a scratch folder standing as a mounted volume beside
// the file-system root, so that levels and roots do not depend on the machine.
class FolderControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = newScratchSubdir("home");
        env.set("HOME", home);
        env.set("XDG_CONFIG_HOME", home + "/.config");
        // The closing slash is part of the drive's path, so folder names are appended directly to
        // it below.
        drive = newScratchSubdir("drive") + "/";
        QDir().mkpath(drive + "Docs/b/c");
        QDir().mkpath(drive + "apps");
        QDir().mkpath(drive + "Zeta");
        QDir().mkpath(drive + ".hidden");
        // The third drive points to a root that does not exist, standing for a reader without a
        // medium; the drop-down test tries to open it.
        drives = std::make_unique<platform::DrivesOverride>(std::vector<platform::DriveInfo> {
            {"/", "/", platform::drivetype::Fixed},
            {u(drive), "Stick", platform::drivetype::Removable},
            {"/nonexistent-medium-xyz/", "Empty", platform::drivetype::CdRom},
        });
        // Has to come after the override is in place, so that the present drives are taken from it
        // before a test creates its controls.
        RefreshPresentDrives();
    }
    void TearDown() override
    {
        // The override goes first and the refresh follows; the other way round, the refresh would
        // read the test's drives again and leave them to later tests.
        drives.reset();
        RefreshPresentDrives();
    }

    // A key is one state letter followed by the path, so the letter is skipped in the comparison.
    // It changes when the drive is expanded, which makes the whole key unfit for a lookup.
    QTreeWidgetItem* stickNode(TKoDirTree& tree)
    {
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            if (TKoDirTree::KeyOf(tree.topLevelItem(i)).substr(1) == u(drive))
                return tree.topLevelItem(i);
        return nullptr;
    }

    QString home;
    QString drive;
    tometest::ScopedEnv env;
    std::unique_ptr<platform::DrivesOverride> drives;
};

std::vector<std::string> childCaptions(const QTreeWidgetItem* node)
{
    std::vector<std::string> result;
    for (int i = 0; i < node->childCount(); ++i)
        result.push_back(u(node->child(i)->text(0)));
    return result;
}

} // namespace

TEST_F(FolderControls, DropDownShowsTheDrivesAndTheChainToTheCurrentFolder)
{
    TKoFileListView list;
    TKoFileComboBox combo;
    combo.ExtraFolder = "/opt/clipart";
    list.SetLinkedCombo(&combo);
    EXPECT_EQ(combo.LinkedFileList(), &list);

    list.SetDirectory(u(drive));
    std::vector<std::string> texts = combo.ItemTexts();
    ASSERT_GE(texts.size(), 5u);
    // Each text is the level, a colon and the path, with a "T" in front of the entry that is the
    // current folder. Only the first four and the last are compared, which leaves room for other
    // entries between them.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4),
              (std::vector<std::string> {"0:Drives", "1:/", "T1:" + u(drive), "1:/nonexistent-medium-xyz/"}));
    EXPECT_EQ(texts.back(), "1:/opt/clipart");
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(combo.itemText(0), "Drives");
    EXPECT_EQ(combo.itemText(2), "Stick");

    list.SetDirectory(u(drive) + "Docs/b");
    texts = combo.ItemTexts();
    // Docs and b are inserted right below their drive at levels 2 and 3, which moves the missing
    // drive from row 3 to row 5 and the "T" to row 4.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 6),
              (std::vector<std::string> {"0:Drives", "1:/", "1:" + u(drive), "2:" + u(drive) + "Docs/",
                                         "T3:" + u(drive) + "Docs/b/", "1:/nonexistent-medium-xyz/"}));
    EXPECT_EQ(combo.currentIndex(), 4);
    EXPECT_EQ(combo.itemText(4), "b");
    EXPECT_EQ(TKoFileComboBox::LevelOf(texts[4]), 3);

    // Picking a level above the current folder opens it.
    combo.Choose(3);
    EXPECT_EQ(list.Directory(), u(drive) + "Docs/");
    // A drive whose root is missing leaves the folder as it was.
    combo.Choose(4);
    // After the move up to Docs the entry for b is gone, so row 4 is now the missing drive.
    EXPECT_EQ(list.Directory(), u(drive) + "Docs/");
    EXPECT_EQ(combo.ItemTexts()[3], "T2:" + u(drive) + "Docs/");
    combo.Choose(0);
    // The top entry, "Drives", is no folder: choosing it leaves the list with an empty directory.
    EXPECT_EQ(list.Directory(), "");
    EXPECT_EQ(combo.ItemTexts()[0], "T0:Drives");
}

TEST_F(FolderControls, ExpandingADriveListsItsFoldersSorted)
{
    TKoDirTree tree;
    QTreeWidgetItem* stick = stickNode(tree);
    ASSERT_NE(stick, nullptr);
    // The state letter is z while the drive has not been listed and u once it has been expanded.
    EXPECT_EQ(TKoDirTree::KeyOf(stick), "z" + u(drive));
    // A placeholder child, because a tree node without children gets no expand arrow; the real
    // folders replace it on expanding.
    EXPECT_EQ(childCaptions(stick), std::vector<std::string> {"drive content"});
    EXPECT_EQ(stick->text(0), "Stick");

    stick->setExpanded(true);
    EXPECT_EQ(TKoDirTree::KeyOf(stick), "u" + u(drive));
    // The order ignores case, otherwise "Docs" and "Zeta" would come before "apps". Hidden folders
    // are listed too.
    EXPECT_EQ(childCaptions(stick), (std::vector<std::string> {".hidden", "apps", "Docs", "Zeta"}));
    // Children know whether they have folders of their own.
    EXPECT_EQ(stick->child(2)->childCount(), 1);
    EXPECT_EQ(stick->child(1)->childCount(), 0);
    EXPECT_EQ(TKoDirTree::KeyOf(stick->child(2)), "u" + u(drive) + "Docs/");
}

TEST_F(FolderControls, SetDirectoryWalksDownAndRespectsRefusedFolders)
{
    TKoDirTree tree;
    int changes = 0;
    tree.OnDirectoryChanged = [&] { ++changes; };
    tree.SetDirectory(u(drive) + "Docs/b/c");
    EXPECT_EQ(tree.GetDirectory(), u(drive) + "Docs/b/c/");
    // One report for the whole walk, although it passed through Docs and b on its way to c.
    EXPECT_EQ(changes, 1);

    tree.SetDirectory(u(drive) + "missing");
    EXPECT_EQ(tree.GetDirectory(), u(drive) + "Docs/b/c/");
    EXPECT_EQ(changes, 1);

    // Refuses any path with "/Zeta/" in it. The handler is set after the tree was filled, so
    // Reload is needed for it to apply, and the current folder has to survive that.
    tree.OnAddDir = [](const std::string& path, bool& doAdd) { doAdd = path.find("/Zeta/") == std::string::npos; };
    QDir().mkpath(drive + "Zeta/inner");
    tree.Reload();
    EXPECT_EQ(tree.GetDirectory(), u(drive) + "Docs/b/c/");
    changes = 0;
    tree.SetDirectory(u(drive) + "Zeta/inner");
    EXPECT_EQ(tree.GetDirectory(), u(drive) + "Docs/b/c/");
    // Unlike the missing folder above, a folder that exists but is refused does count as one
    // change, even though the tree ends up where it was.
    EXPECT_EQ(changes, 1);

    tree.SetDirectory(u(drive) + "Docs");
    EXPECT_EQ(tree.GetDirectory(), u(drive) + "Docs/");
}

TEST_F(FolderControls, TreeAndListFollowEachOther)
{
    TKoFileListView list;
    TKoDirTree tree;
    list.SetLinkedDirTree(&tree);
    EXPECT_EQ(tree.LinkedFileList(), &list);
    list.SetDirectory(u(drive) + "Docs/b");
    EXPECT_EQ(tree.GetDirectory(), u(drive) + "Docs/b/");

    tree.show();
    tree.SetDirectory(u(drive) + "apps");
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    // Item views receive mouse events through their viewport, so the event is sent there and not
    // to the tree itself.
    QApplication::sendEvent(tree.viewport(), &click);
    EXPECT_EQ(list.Directory(), u(drive) + "apps/");
}

// Renames the selected node through its in-place editor.
void renameSelected(TKoDirTree& tree, const QString& name)
{
    tree.show();
    tree.editItem(tree.currentItem(), 0);
    auto* editor = tree.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(name);
    tree.setFocus();
    // A delegate emits these two signals when the user finishes editing; they are emitted by hand,
    // first to store the text and then to close the editor.
    emit static_cast<QAbstractItemDelegate*>(tree.itemDelegate())->commitData(editor);
    emit static_cast<QAbstractItemDelegate*>(tree.itemDelegate())->closeEditor(editor);
    // A closed editor is only scheduled for deletion. Deleting it now keeps the next call from
    // finding the old line edit instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FolderControls, RenamingFoldersInPlace)
{
    TKoDirTree tree;
    tree.setCurrentItem(stickNode(tree));
    renameSelected(tree, "Other");
    // A drive keeps its caption: its node cannot be renamed.
    EXPECT_EQ(stickNode(tree)->text(0), "Stick");

    // Walks down to c and back first, so that the nodes below Docs already exist with their old
    // paths when it is renamed.
    tree.SetDirectory(u(drive) + "Docs/b/c");
    tree.SetDirectory(u(drive) + "Docs");
    QTreeWidgetItem* docs = tree.currentItem();
    // In turn: the name of an existing sibling, a name with a separator, the parent folder and no
    // name at all. Each has to leave both the caption and the folder on disk alone.
    for (const char* refused : {"Zeta", "a/b", "..", ""}) {
        renameSelected(tree, refused);
        EXPECT_EQ(docs->text(0), "Docs") << refused;
        EXPECT_TRUE(QFileInfo(drive + "Docs/b/c").isDir()) << refused;
    }

    renameSelected(tree, "Papers");
    EXPECT_EQ(docs->text(0), "Papers");
    EXPECT_EQ(tree.GetDirectory(), u(drive) + "Papers/");
    EXPECT_TRUE(QFileInfo(drive + "Papers/b/c").isDir());
    // What was listed below it moved along.
    tree.SetDirectory(u(drive) + "Papers/b/c");
    EXPECT_EQ(tree.GetDirectory(), u(drive) + "Papers/b/c/");
    // The key of a node further down holds the new path as well, so the rename also rewrote the
    // keys below the renamed folder.
    EXPECT_EQ(TKoDirTree::KeyOf(tree.currentItem()->parent()), "u" + u(drive) + "Papers/b/");
}

TEST_F(FolderControls, NewFolderNeedsASelectedFolder)
{
    TKoDirTree tree;
    std::string path = "untouched";
    ASSERT_EQ(tree.currentItem(), nullptr);
    tree.NewFolder("Nueva carpeta", path);
    // Without a selected folder nothing is created and the caller's path is not written.
    EXPECT_EQ(path, "untouched");

    tree.show();
    tree.SetDirectory(u(drive) + "apps");
    tree.NewFolder("Nueva carpeta", path);
    EXPECT_EQ(path, u(drive) + "apps/Nueva carpeta/");
    EXPECT_TRUE(QFileInfo(drive + "apps/Nueva carpeta").isDir());
    // The new node goes straight into its in-place editor, ready for the user to type another
    // name.
    EXPECT_TRUE(tree.IsEditing());
}

} // namespace folderTreeTest
