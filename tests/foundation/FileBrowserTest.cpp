/*
 * Checks the file list of the browser: the text it shows for sizes, its order and filters, the
 * drives view, keys, renaming, new folders and the monitor pass, and also the list of recent
 * documents. Most tests build a real folder in a scratch directory, point a TKoFileListView at it
 * and compare rows, hidden sub-items and the disk itself. An empty directory name stands for the
 * drives view. The list depends on program-wide switches and on the default locale, which the
 * fixture puts back, and FolderMonitor must be set before a list is constructed.
 */
#include "foundation/uflview.h"
#include "foundation/uflview_controls.h"
#include "foundation/uflview_path.h"

#include "TestEnv.h"
#include "foundation/KoTimer.h"
#include "foundation/uMsgDir.h"
#include "platform/FileFaults.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace fileBrowserTest {

using tometest::newScratchSubdir;
using tometest::readFile;
using tometest::writeFile;

namespace {

std::string u(const QString& s)
{
    return s.toStdString();
}

// Switches and locale put back after each test.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The home and the XDG folders lie in a scratch folder, so that the recent documents test
        // writes its list there and not into the home of whoever runs the tests.
        home = newScratchSubdir("home");
        env.set("HOME", home);
        env.set("XDG_CONFIG_HOME", home + "/.config");
        env.set("XDG_DATA_HOME", home + "/.local/share");
    }
    void TearDown() override
    {
        // These globals outlive a test. TearDown also runs after a failed assertion, so the next
        // test starts with quick information, hidden drive details and the C locale.
        FolderMonitor = 0;
        SuppressDrive = true;
        QLocale::setDefault(QLocale::c());
    }
    QString home;
    tometest::ScopedEnv env;
};

using FileBrowserFormat = BrowserTest;
using FileList = BrowserTest;

// Reads the first column from top to bottom, so a comparison checks both which rows there are and
// their order.
std::vector<std::string> captions(const TKoFileListView& list)
{
    std::vector<std::string> result;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        result.push_back(u(list.topLevelItem(i)->text(0)));
    return result;
}

QTreeWidgetItem* itemNamed(const TKoFileListView& list, const QString& caption)
{
    const auto found = list.findItems(caption, Qt::MatchExactly, 0);
    // Null means that no row has this caption, and some tests use it to prove that an entry is
    // gone.
    return found.isEmpty() ? nullptr : found.front();
}

void sendKey(QWidget& widget, int key)
{
    // Both events are delivered at once and not queued, so the caller can check the effect on its
    // next line.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// A folder with two subfolders, three files of different sizes, types and
// ages, a hidden file and a shortcut.
QString makeFolder()
{
    const QString dir = newScratchSubdir("listing");
    QDir().mkpath(dir + "/b_dir");
    QDir().mkpath(dir + "/A_dir");
    // By size the files run z, m, a, the reverse of their names, so the two sort keys cannot be
    // mixed up.
    writeFile(dir + "/z.txt", QByteArray(10, 'z'));
    writeFile(dir + "/a.bmp", QByteArray(300, 'a'));
    writeFile(dir + "/m.TXT", QByteArray(20, 'm'));
    writeFile(dir + "/.hidden", "h");
    // Asked for as "to z.lnk", the shortcut is listed as "to z.desktop", which is the name the
    // tests expect.
    EXPECT_TRUE(CreateShortcut(u(dir + "/z.txt"), "to z.lnk", 0, u(dir) + "/"));
    // The hidden file and the shortcut are the newest.
    const QDateTime base = QDateTime::currentDateTime().addDays(-10);
    // Each file is an hour younger than the one before: a.bmp is the oldest and z.txt the youngest
    // of the three. All lie about ten days back, behind the two entries that keep their time of
    // creation.
    int age = 0;
    for (const char* name : {"a.bmp", "m.TXT", "z.txt"}) {
        QFile f(dir + "/" + name);
        // Qt sets a file time only on an open file.
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(base.addSecs(3600 * age++), QFileDevice::FileModificationTime);
    }
    return dir;
}

} // namespace

TEST_F(FileBrowserFormat, SizesOfFilesAndDrives)
{
    // Below 100000 the plain number of bytes is shown. From there on whole kilobytes are shown,
    // cut and not rounded: 100000 / 1024 is 97.66 and gives "97 KB".
    const int64_t mega = 1048576;
    const std::pair<int64_t, const char*> files[] = {
        {0, "0"},           {5000, "5000"},          {99999, "99999"},          {100000, "97 KB"},
        {200000, "195 KB"}, {3 * mega, "3 MB"},      {3 * mega / 2, "1.5 MB"},  {200 * mega, "200 MB"},
        {1536 * mega, "1.50 GB"},
    };
    for (const auto& [bytes, text] : files)
        EXPECT_EQ(FormatSize(bytes, false), text) << bytes;
    // With the flag set, the size column stays blank.
    EXPECT_EQ(FormatSize(5000, true), "");

    // Drives use longer unit names and no padding zeros: 1536 megabytes are "1.5 GByte" here but
    // "1.50 GB" for a file. A size of -1 gives no text.
    const std::pair<int64_t, const char*> drives[] = {
        {-1, ""},           {500, "500 Byte(s)"},     {200000, "195 KByte"},
        {200 * mega, "200 MByte"}, {1536 * mega, "1.5 GByte"}, {500 * 1024 * mega, "500 GByte"},
    };
    for (const auto& [bytes, text] : drives)
        EXPECT_EQ(FormatDriveSize(bytes), text) << bytes;

    // The decimal sign follows the default locale, which TearDown sets back.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatSize(1536 * mega, false), "1,50 GB");
    EXPECT_EQ(FormatSize(3 * mega / 2, false), "1,5 MB");
}

TEST_F(FileList, FoldersComeFirstThenFilesThenShortcutsUnderEverySortKey)
{
    FolderMonitor = 1;   // full information: types and dates
    platform::MessageBoxAnswerer answers;
    // The answer must be queued before the list is made, because the message comes up inside its
    // constructor.
    answers.answerNext(platform::msgresult::Ok);
    const QString dir = makeFolder();
    TKoFileListView list;
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, "Programmer wake up! Multitimer not active!");
    list.SetDirectory(u(dir));
    // The directory is kept with a closing slash, whether or not the caller gave one.
    EXPECT_EQ(list.Directory(), u(dir) + "/");

    struct Case {
        TFileSortType type;
        std::vector<std::string> order;
    };
    // Sizes rise (1, 10, 20, 300 bytes) while dates run from the newest to the oldest. The
    // shortcut stays last even by date, where it would otherwise be near the top, so the group
    // counts before the key.
    const Case cases[] = {
        {fsName, {"A_dir", "b_dir", ".hidden", "a.bmp", "m.TXT", "z.txt", "to z.desktop"}},
        {fsSize, {"A_dir", "b_dir", ".hidden", "z.txt", "m.TXT", "a.bmp", "to z.desktop"}},
        {fsDate, {"A_dir", "b_dir", ".hidden", "z.txt", "m.TXT", "a.bmp", "to z.desktop"}},
        {fsType, {"A_dir", "b_dir", "a.bmp", ".hidden", "m.TXT", "z.txt", "to z.desktop"}},
    };
    for (const Case& c : cases) {
        list.SetFileSortType(c.type);
        EXPECT_EQ(captions(list), c.order) << int(c.type);
    }
    QTreeWidgetItem* txt = itemNamed(list, "z.txt");
    ASSERT_NE(txt, nullptr);
    EXPECT_EQ(TKoFileListView::SubItemText(txt, TKoFileListView::siKind), "file");
    EXPECT_EQ(TKoFileListView::SubItemText(txt, TKoFileListView::siPath), u(dir) + "/z.txt");
    EXPECT_EQ(TKoFileListView::SubItemText(txt, TKoFileListView::siBytes), "10");
    EXPECT_FALSE(TKoFileListView::SubItemText(txt, TKoFileListView::siType).empty());
    EXPECT_FALSE(TKoFileListView::SubItemText(txt, TKoFileListView::siDate).empty());
    EXPECT_EQ(list.headerItem()->text(0), "Nombre");
    EXPECT_EQ(list.headerItem()->text(1), "Tamaño");
    EXPECT_EQ(list.headerItem()->text(3), "Modificado");
}

TEST_F(FileList, MaskAndOptionsChooseTheEntries)
{
    const QString dir = makeFolder();
    TKoFileListView list;
    // The closing semicolon must not produce an empty third pattern.
    list.SetMask("*.txt;*.none;");
    EXPECT_EQ(list.Patterns(), (std::vector<std::string> {"*.txt", "*.none"}));
    list.SetDirectory(u(dir));
    // Quick information: names only, no type or date; patterns match without case.
    EXPECT_EQ(captions(list), (std::vector<std::string> {"A_dir", "b_dir", "m.TXT", "z.txt", "to z.desktop"}));
    EXPECT_EQ(TKoFileListView::SubItemText(itemNamed(list, "z.txt"), TKoFileListView::siType), "");

    list.SetMask("*.*");
    // With this single option the folders, the shortcut and the hidden file all drop out, even
    // under a mask for everything.
    list.SetOptions({flSeeFiles});
    list.Reload();
    EXPECT_EQ(captions(list), (std::vector<std::string> {"a.bmp", "m.TXT", "z.txt"}));
}

TEST_F(FileList, DirectoryTakesExistingFoldersAndTheDrivesView)
{
    const QString dir = makeFolder();
    // One made-up drive replaces those of the machine, so the count of 1 below holds wherever the
    // test runs.
    platform::DrivesOverride drives({{"/", "/", platform::drivetype::Fixed}});
    TKoFileListView list;
    int changes = 0;
    list.OnDirectoryChanged = [&] { ++changes; };
    list.SetDirectory(u(dir));
    EXPECT_EQ(changes, 1);
    // A missing folder is refused without notice: the directory stays and the handler is not
    // called.
    list.SetDirectory(u(dir) + "/missing");
    EXPECT_EQ(list.Directory(), u(dir) + "/");
    EXPECT_EQ(changes, 1);

    // Set before the drives view is opened, where the folder then appears as a row of its own.
    list.ExtraFolder = u(dir) + "/A_dir";
    list.SetDirectory("");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.headerItem()->text(0), "Nombre");
    EXPECT_EQ(list.headerItem()->text(1), "Tipo");
    EXPECT_EQ(list.headerItem()->text(2), "Dimensión del Disco");
    EXPECT_EQ(list.headerItem()->text(3), "Espacio Libre");
    EXPECT_EQ(list.DriveCount(), 1);
    QTreeWidgetItem* root = list.topLevelItem(0);
    EXPECT_EQ(TKoFileListView::SubItemText(root, 0), "Local Drive");
    EXPECT_EQ(TKoFileListView::SubItemText(root, 1), "");   // SuppressDrive
    EXPECT_EQ(TKoFileListView::SubItemText(root, 2), "");
    EXPECT_EQ(TKoFileListView::SubItemText(root, TKoFileListView::siKind), "drive");
    EXPECT_EQ(TKoFileListView::SubItemText(root, TKoFileListView::siPath), "/");
    QTreeWidgetItem* extra = itemNamed(list, "A_dir");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(TKoFileListView::SubItemText(extra, TKoFileListView::siKind), "dir");
    // Rows of this view are either drives or shell folders, so with one drive the rest must be
    // shell folders, the extra one among them.
    EXPECT_EQ(list.ShellFolderCount(), list.topLevelItemCount() - 1);

    // The view is left and opened again so that its rows are built anew with the switch off.
    SuppressDrive = false;
    list.SetDirectory(u(dir));
    list.SetDirectory("");
    EXPECT_NE(TKoFileListView::SubItemText(list.topLevelItem(0), 1), "");
}

TEST_F(FileList, KeysOpenFoldersGoUpAndRenameOnlyFilesAndFolders)
{
    const QString dir = makeFolder();
    platform::DrivesOverride drives({{"/", "/", platform::drivetype::Fixed}});
    TKoFileListView list;
    list.show();
    list.SetDirectory(u(dir));
    list.setCurrentItem(itemNamed(list, "A_dir"));
    sendKey(list, Qt::Key_Return);
    EXPECT_EQ(list.Directory(), u(dir) + "/A_dir/");
    sendKey(list, Qt::Key_Backspace);
    EXPECT_EQ(list.Directory(), u(dir) + "/");

    list.setCurrentItem(itemNamed(list, "to z.desktop"));
    sendKey(list, Qt::Key_F2);
    EXPECT_FALSE(list.IsEditing());
    // For a shortcut the path is that of its target; a folder gives none.
    EXPECT_EQ(list.GetItemPath(list.currentItem()), u(dir) + "/z.txt");
    EXPECT_EQ(list.GetItemPath(itemNamed(list, "A_dir")), "");

    // The same key on the same file fails while the list is read-only and works afterwards, which
    // shows that the refusal comes from the setting and not from a lost key press.
    list.SetReadOnly(true);
    list.setCurrentItem(itemNamed(list, "z.txt"));
    sendKey(list, Qt::Key_F2);
    EXPECT_FALSE(list.IsEditing());
    list.SetReadOnly(false);
    sendKey(list, Qt::Key_F2);
    EXPECT_TRUE(list.IsEditing());

    // The editor from the step above is still open here, so the last check also proves that
    // changing the view ended it.
    list.SetDirectory("");
    list.setCurrentItem(list.topLevelItem(0));
    sendKey(list, Qt::Key_F2);
    EXPECT_FALSE(list.IsEditing());
}

TEST_F(FileList, GoUpShowsTheNearestFolderThatStillExists)
{
    const QString dir = newScratchSubdir("climb");
    QDir().mkpath(dir + "/a/b/c");
    platform::DrivesOverride drives({{"/", "/", platform::drivetype::Fixed}});
    TKoFileListView list;
    list.SetDirectory(u(dir) + "/a/b/c");
    // Both the folder shown and its parent vanish without the list being told, so going up one
    // level is not enough: it has to climb on to "a".
    QDir(dir + "/a/b").removeRecursively();
    list.GoUp();
    EXPECT_EQ(list.Directory(), u(dir) + "/a/");
    EXPECT_EQ(list.currentItem(), nullptr);   // "a" is empty now

    // Above the root there is just the drives view, whose directory is empty.
    list.SetDirectory("/");
    list.GoUp();
    EXPECT_EQ(list.Directory(), "");
}

// Types a new name into the open editor and ends the edit.
void renameSelected(TKoFileListView& list, const QString& name, bool keep = true)
{
    list.editItem(list.currentItem(), 0);
    // Finds the editor by type among the children of the list, which works as long as no earlier
    // one is left over.
    auto* editor = list.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(name);
    list.StopEditing(keep);
    // Qt deletes a closed editor later, from the event loop, which does not run here. Without this
    // line the next call could find the old editor and type into it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FileList, RenameInPlaceRefusesOtherFoldersAndExistingNames)
{
    const QString dir = makeFolder();
    TKoFileListView list;
    list.show();
    list.SetDirectory(u(dir));
    // Makes the row both current and selected, and hands it back so that its caption can be
    // checked after the edit.
    auto select = [&](const char* name) {
        QTreeWidgetItem* item = itemNamed(list, name);
        list.setCurrentItem(item);
        item->setSelected(true);
        return item;
    };

    // Empty and dot names, names with a folder part, and names already taken. Content is compared
    // as well as captions, since a rename to "m.TXT" could overwrite that file.
    const QString refused[] = {"", "..", ".", "sub/z2.txt", "../outside.txt", "m.TXT", "A_dir"};
    for (const QString& name : refused) {
        QTreeWidgetItem* item = select("z.txt");
        renameSelected(list, name);
        EXPECT_EQ(item->text(0), "z.txt") << u(name);
        EXPECT_EQ(readFile(dir + "/z.txt"), QByteArray(10, 'z')) << u(name);
        EXPECT_EQ(readFile(dir + "/m.TXT"), QByteArray(20, 'm')) << u(name);
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dir).path() + "/outside.txt"));

    // A folder is never moved onto another one, even an empty one.
    QTreeWidgetItem* folder = select("b_dir");
    // "A_dir" is empty on purpose: a POSIX rename would replace an empty folder without an error,
    // so the list must refuse by itself.
    renameSelected(list, "A_dir");
    EXPECT_EQ(folder->text(0), "b_dir");
    EXPECT_TRUE(QFileInfo(dir + "/b_dir").isDir());

    // Ended without keeping: nothing moves.
    QTreeWidgetItem* item = select("z.txt");
    renameSelected(list, "kept.txt", false);
    EXPECT_EQ(item->text(0), "z.txt");
    EXPECT_TRUE(QFileInfo::exists(dir + "/z.txt"));

    {
        // The system refuses the move: the old name stays.
        platform::filefaults::Scope faults;
        // The fault is tied to the full target path, so the refusal comes at the move, after the
        // name itself has passed.
        platform::filefaults::FailRename(u(dir) + "/denied.txt");
        renameSelected(list, "denied.txt");
        EXPECT_EQ(item->text(0), "z.txt");
        EXPECT_TRUE(QFileInfo::exists(dir + "/z.txt"));
    }
    // The fault scope has ended and "z.txt" is still the current row, so this rename succeeds. The
    // row is kept and its hidden path must follow, or later actions would use the old file.
    renameSelected(list, "renamed.txt");
    EXPECT_EQ(item->text(0), "renamed.txt");
    EXPECT_EQ(TKoFileListView::SubItemText(item, TKoFileListView::siPath), u(dir) + "/renamed.txt");
    EXPECT_EQ(readFile(dir + "/renamed.txt"), QByteArray(10, 'z'));
    EXPECT_FALSE(QFileInfo::exists(dir + "/z.txt"));
}

TEST_F(FileList, NewFolderTakesTheFirstFreeNumberAndOpensItsNameForEditing)
{
    const QString dir = newScratchSubdir("newfolder");
    QDir().mkpath(dir + "/Nueva carpeta");
    QDir().mkpath(dir + "/Nueva carpeta (1)");
    TKoFileListView list;
    list.show();
    // A marker value: if it is still there after the call, the path was not written.
    std::string path = "untouched";
    list.NewFolder("Nueva carpeta", path);   // the drives view: nothing
    EXPECT_EQ(path, "untouched");

    list.SetDirectory(u(dir));
    list.NewFolder("Nueva carpeta", path);
    // The plain name and "(1)" are taken, so 2 is the first free number.
    EXPECT_EQ(path, u(dir) + "/Nueva carpeta (2)");
    EXPECT_TRUE(QFileInfo(dir + "/Nueva carpeta (2)").isDir());
    list.Reload();
    // Looked at after a reload, because the rows are rebuilt there and the new folder has to be
    // the current one with its editor open.
    EXPECT_TRUE(list.IsEditing());
    EXPECT_EQ(list.currentItem()->text(0), "Nueva carpeta (2)");
}

TEST_F(FileList, MonitorPassFollowsTheFolder)
{
    FolderMonitor = 1;
    platform::MessageBoxAnswerer answers;
    answers.answerNext(platform::msgresult::Ok);
    const QString dir = makeFolder();
    platform::DrivesOverride drives({{"/", "/", platform::drivetype::Fixed}});
    QWidget form;
    // The form is the parent and deletes the list. The pass depends on whether this form is shown,
    // so the list cannot stand alone here.
    auto* list = new TKoFileListView(&form);
    ASSERT_NE(list->MonitorTimer(), nullptr);
    // The test does not wait for the interval; it calls the pass directly below.
    EXPECT_EQ(list->MonitorTimer()->Interval(), 5000);
    list->SetDirectory(u(dir));
    // One file is removed and a file and a folder are added behind the list's back; a single pass
    // has to pick up all three.
    QFile::remove(dir + "/a.bmp");
    writeFile(dir + "/new.png", "p");
    QDir().mkpath(dir + "/c_dir");

    // A form that is not shown is left alone.
    list->MonitorFolder();
    EXPECT_NE(itemNamed(*list, "a.bmp"), nullptr);

    form.show();
    list->MonitorFolder();
    EXPECT_EQ(itemNamed(*list, "a.bmp"), nullptr);
    EXPECT_NE(itemNamed(*list, "new.png"), nullptr);
    ASSERT_NE(itemNamed(*list, "c_dir"), nullptr);
    EXPECT_EQ(TKoFileListView::SubItemText(itemNamed(*list, "c_dir"), TKoFileListView::siKind), "dir");
    // The timer must be running after a pass, or later changes would go unnoticed.
    EXPECT_TRUE(list->MonitorTimer()->Enabled());

    // When the folder itself is gone, the pass falls back to the drives view.
    QDir(dir).removeRecursively();
    list->MonitorFolder();
    EXPECT_EQ(list->Directory(), "");
    EXPECT_EQ(list->DriveCount(), 1);
}

TEST_F(FileList, RecentDocumentsListTheFileOnce)
{
    const QString dir = newScratchSubdir("recent");
    writeFile(dir + "/book one.tbk", "x");
    // This place follows from XDG_DATA_HOME as set by the fixture.
    const QString xbel = home + "/.local/share/recently-used.xbel";
    // An entry of another program is already there and must survive in first place.
    writeFile(xbel, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n"
                    "  <bookmark href=\"file:///other/file.txt\" added=\"2020-01-01T00:00:00Z\"/>\n</xbel>\n");
    AddToRecentDocuments(u(dir) + "/book one.tbk");
    // Adding the same file again must not give it a second bookmark.
    AddToRecentDocuments(u(dir) + "/book one.tbk");

    QXmlStreamReader reader(readFile(xbel));
    QStringList hrefs;
    // atEnd is also true after a parse error, so the loop ends on a damaged file, and the check
    // after it tells the two cases apart.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("bookmark"))
            hrefs << reader.attributes().value("href").toString();
    }
    ASSERT_FALSE(reader.hasError()) << u(reader.errorString());
    // The blank in the file name must be written as "%20", since the entry is a URL and not a
    // path.
    EXPECT_EQ(hrefs, QStringList({"file:///other/file.txt", "file://" + dir + "/book%20one.tbk"}));
}

} // namespace fileBrowserTest
