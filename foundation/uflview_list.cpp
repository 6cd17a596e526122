/*
 * Shows either the drives or one folder as rows, and sorts, renames and opens them. SetDirectory
 * is the centre: it stores the path, lists it, then brings the linked tree and drop-down into line
 * and calls the handler. Hidden columns carry a row's kind and path, and navigation, renaming and
 * monitoring read those instead of the caption. With FolderMonitor at 1 a timer runs
 * MonitorFolder, which compares the rows with the disk and changes what differs. A folder made by
 * NewFolder is put into edit mode once a listing or a monitor pass has given it a row.
 */
#include "foundation/uflview_controls.h"

#include "foundation/KoTimer.h"
#include "foundation/uMsgDir.h"
#include "foundation/uflview.h"
#include "foundation/uflview_rename.h"
#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "platform/SystemImageList.h"
#include "platform/WaitCursor.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QKeyEvent>
#include <algorithm>
#include <set>

namespace {

constexpr int DateRole = Qt::UserRole;        // on the date column: the time the date text shows
constexpr int ImageIndexRole = Qt::UserRole + 1; // on the caption: the system image list index
constexpr int ColumnCount = 7;
const char* const LinkExtension = ".desktop";  // shortcuts are desktop entries here

using tome::text::qs;

using tome::text::ss;

using platform::withSlash;

using platform::folderExists;

bool isLinkName(const QString& name)
{
    // Lower case first, so "A.DESKTOP" is a shortcut too.
    return name.toLower().endsWith(QLatin1String(LinkExtension));
}

// Lowers the flag on every way out of the scope, exceptions included. It sets false and does not
// restore an earlier value, so two guards must not be nested on one flag.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }

private:
    bool& m_flag;
};

// "0" in front, then read as a whole number; 0 when it is none.
long long numberOf(const std::string& text)
{
    bool ok = false;
    // The zero in front makes an empty text read as 0 and leaves "512" at 512. A text such as "-5"
    // becomes "0-5", which is no number, and gives 0.
    const long long n = QString(QLatin1Char('0') + qs(text)).toLongLong(&ok);
    return ok ? n : 0;
}

QString extensionOf(const QString& caption)
{
    // Takes the last dot on: "a.tar.gz" gives ".gz" and ".profile" gives ".profile". A caption
    // without a dot gives an empty string, which sorts before the others.
    const int dot = caption.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : caption.mid(dot).toLower();
}

} // namespace

// A list item that sorts by the list's compare key.
class TFileItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The column that sortItems is given plays no part; the list's m_sortKey decides, so it must
    // be set before sorting. An item in no such list compares by key 0, the caption.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const auto* list = qobject_cast<const TKoFileListView*>(treeWidget());
        return TKoFileListView::CompareEntries(this, &other, list ? list->m_sortKey : 0) < 0;
    }
};

TKoFileListView::TKoFileListView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(ColumnCount);
    // These columns hold data for the code, such as kind, path and byte count, and are not meant
    // for the user.
    for (int c = 4; c < ColumnCount; ++c)
        setColumnHidden(c, true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    // Qt's own sorting stays off, so rows keep the order they are added in until SortByKey runs.
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No action of the user opens an editor by itself; editItem does it, after F2 or for a new
    // folder.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    CreateSystemImageLists(m_smallImages, m_largeImages, this);
    m_renamer = new TRenameDelegate(this, [this](const QModelIndex& index, const QString& text) {
        EndRename(itemFromIndex(index), ss(text));
    });
    setItemDelegate(m_renamer);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Columns 0 to 2 share their number with the sort key. The fourth column shows dates in a
        // folder, key 3, but free space among drives, key 4.
        SortByKey(column < 3 ? column : (m_showingDrives ? 4 : 3));
    });
    if (FolderMonitor == 1) {
        if (!Ko100Timer().Enabled())
            ShowInfo("Programmer wake up! Multitimer not active!");
        // The timer belongs to the shared Ko100Timer and its handler keeps this pointer, so the
        // destructor has to hand it back.
        m_monitorTimer = Ko100Timer().AddTimer();
        m_monitorTimer->SetInterval(5000);
        m_monitorTimer->SetOnTimer([this](TKoSingleTimer*) { MonitorFolder(); });
    }
    // Comes last, because listing needs the columns and the image lists, and switches on the timer
    // made above.
    LoadContents();
}

TKoFileListView::~TKoFileListView()
{
    // Without this the shared timer would go on calling MonitorFolder on a deleted list.
    if (m_monitorTimer)
        Ko100Timer().RemoveTimer(m_monitorTimer);
}

// Subitems count from the column after the caption, so subitem 0 is column 1. A null item gives an
// empty text.
std::string TKoFileListView::SubItemText(const QTreeWidgetItem* item, int subItem)
{
    return item ? ss(item->text(subItem + 1)) : std::string();
}

void TKoFileListView::SetDirectory(const std::string& path)
{
    const bool accepted = path.empty() || FindDriveRoot(withSlash(path)) || folderExists(path);
    // The paths are compared as text, so "/srv" is a new directory when "/srv/" is shown. This
    // test also ends the calls that come back from a linked tree.
    if (!accepted || path == m_directory)
        return;
    // Set before the linked controls are told, since they read the directory or call back with it.
    // LoadContents then gives a folder its closing slash.
    m_directory = path;
    LoadContents();
    // The tree ignores an empty path, so it keeps its node while the list shows the drives.
    if (m_linkedDirTree)
        m_linkedDirTree->SetDirectory(m_directory);
    SelectFirst();
    if (m_linkedCombo)
        m_linkedCombo->Rebuild();
    if (OnDirectoryChanged)
        OnDirectoryChanged();
}

// Changes the patterns and leaves the rows alone; they are read at the next listing. An unchanged
// mask returns before the patterns are split again.
void TKoFileListView::SetMask(const std::string& mask)
{
    if (mask == m_mask)
        return;
    m_mask = mask;
    m_patterns.clear();
    if (mask.find(';') == std::string::npos) {
        m_patterns.push_back(mask);
        return;
    }
    std::string::size_type start = 0;
    for (auto at = mask.find(';'); at != std::string::npos; at = mask.find(';', start)) {
        m_patterns.push_back(mask.substr(start, at - start));
        start = at + 1;
    }
}

void TKoFileListView::SetFileSortType(TFileSortType value)
{
    if (value == m_fileSortType)
        return;
    m_fileSortType = value;
    SortByKey(SortKeyFor(value));
}

// Dates are the one sort type whose key depends on the page; the other types are used as keys by
// their own number.
int TKoFileListView::SortKeyFor(TFileSortType type) const
{
    if (type == fsDate)
        return m_showingDrives ? 4 : 3;
    return int(type);
}

void TKoFileListView::SetLinkedCombo(TKoFileComboBox* combo)
{
    // Set before the box is told: the box calls back when the list does not point at it yet, so
    // this order ends the exchange.
    m_linkedCombo = combo;
    if (combo) {
        if (combo->LinkedFileList() != this)
            combo->SetLinkedFileList(this);
        combo->Rebuild();
    }
}

// The tree is moved to the list's directory at once. A null tree ends the link on this side; the
// former tree is not told.
void TKoFileListView::SetLinkedDirTree(TKoDirTree* tree)
{
    m_linkedDirTree = tree;
    if (tree) {
        tree->SetLinkedFileList(this);
        tree->SetDirectory(m_directory);
    }
}

// ---- Listing ---------------------------------------------------------------

void TKoFileListView::LoadContents()
{
    // The monitor pass and the sorts run to their end on this thread, so
    // none of them is half done here.
    if (m_directory.empty())
        ListDrives(false);
    else
        ListFolder();
    // MonitorFolder switches the timer off for its pass, and a listing turns it on again.
    EnableMonitor();
}

void TKoFileListView::SetFolderColumns()
{
    setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Tamaño"), QStringLiteral("Tipo"),
                     QStringLiteral("Modificado"), QString(), QString(), QString()});
    // clear keeps the header, so the alignment that the drives page gave column 1 has to be
    // replaced here, as SetDriveColumns does the other way round.
    headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    headerItem()->setTextAlignment(3, Qt::AlignLeft | Qt::AlignVCenter);
}

void TKoFileListView::SetDriveColumns()
{
    setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Tipo"), QStringLiteral("Dimensión del Disco"),
                     QStringLiteral("Espacio Libre"), QString(), QString(), QString()});
    headerItem()->setTextAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
}

bool TKoFileListView::MatchesPattern(const QString& name) const
{
    for (const std::string& p : m_patterns) {
        // QDir::match would want a dot for "*.*"; taken as "*", it lets a name like "README"
        // through as well.
        const QString pattern = p == "*.*" ? QStringLiteral("*") : qs(p);
        // Letter case never matters; "*.htm" takes ".html" pages too.
        if (QDir::match(pattern, name))
            return true;
        if (pattern.compare(QLatin1String("*.htm"), Qt::CaseInsensitive) == 0
            && QDir::match(QStringLiteral("*.html"), name))
            return true;
    }
    // A name that fits no pattern is left out, so with no patterns there are no files.
    return false;
}

void TKoFileListView::ListFolder()
{
    // A monitor pass walks the rows by index, and clearing them under it would break the walk.
    if (m_monitoring)
        return;
    platform::TWaitCursor hourGlass;
    setUpdatesEnabled(false);
    clear();
    m_showingDrives = false;
    SetFolderColumns();
    m_driveCount = 0;
    m_shellFolderCount = 0;
    // The closing slash is required from here on, because row paths are made as m_directory plus
    // the name.
    m_directory = withSlash(m_directory);
    const QDir dir(qs(m_directory));
    if (m_options.Contains(flSeeDir)) {
        int n = 2;   // after "." and ".."
        // Hidden folders are not listed: the folder search takes plain folders only.
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort))
            AddEntry("dir", entry, n++);
        // Counts afresh for the links, since AddEntry gives full details by position and the
        // folders should not use up the first places.
        n = 0;
        for (const QFileInfo& entry : dir.entryInfoList({QStringLiteral("*") + QLatin1String(LinkExtension)},
                                                        QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
            AddEntry("link", entry, n++);
    }
    if (m_options.Contains(flSeeFiles)) {
        QDir::Filters filters = QDir::Files;
        if (m_options.Contains(flSeeHidden))
            filters |= QDir::Hidden;
        if (m_options.Contains(flSeeSystem))
            filters |= QDir::System;
        // One pass over the folder: a name is listed once, by the same
        // match as the refresh uses ("*.htm" takes ".html" pages too).
        int n = 0;
        for (const QFileInfo& entry : dir.entryInfoList(filters, QDir::NoSort)) {
            // Shortcuts are passed over, as they belong to the folder option and are listed above.
            if (entry.isDir() || isLinkName(entry.fileName()) || !MatchesPattern(entry.fileName()))
                continue;
            AddEntry("file", entry, n++);
        }
    }
    setUpdatesEnabled(true);
    // Sorted once after the rows are in, and before the edit below, so that the editor opens where
    // the row finally stands.
    SortByKey(SortKeyFor(m_fileSortType));
    for (int c = 0; c < 4; ++c)
        resizeColumnToContents(c);
    if (m_linkedCombo)
        m_linkedCombo->Rebuild();
    if (m_pendingEdit) {
        QTreeWidgetItem* item = m_pendingEdit;
        // Cleared before the editor opens, so that one new folder is put into edit mode once.
        m_pendingEdit = nullptr;
        setCurrentItem(item);
        scrollToItem(item);
        editItem(item, 0);
    }
}

QTreeWidgetItem* TKoFileListView::AddEntry(const std::string& kind, const QFileInfo& entry, int position)
{
    const bool isDir = kind == "dir";
    const std::string name = ss(entry.fileName());
    // A shell folder on the drives page lies outside m_directory, which is empty there, so its own
    // absolute path is used.
    const std::string path = position == ShellFolderEntry ? ss(entry.absoluteFilePath()) : m_directory + name;
    int image = isDir ? TempFolderIconIndex() : -1;
    std::string caption = name;
    std::string type;
    std::string date;
    QDateTime time;
    // Files and links get the shell's caption, type and date at positions 0 to 199 while
    // FolderMonitor is 1. Position 200 gets an icon and its plain name, and has no date to sort
    // by. Folders in a listing go without these details too; shell folders get them.
    const bool full = position == ShellFolderEntry || (!isDir && FolderMonitor == 1 && position < 200);
    if (full) {
        const TShellInfo info = GetShellInfo(path);
        caption = info.displayName;
        image = info.iconIndex;
        type = info.typeName;
        if (!isDir)
            AddShellIconIndex(name, image);
        time = entry.lastModified();
        date = FormatFileTime(time);
    } else if (!isDir) {
        image = ShellIconIndex(path);
    }
    const int64_t size = isDir ? 0 : entry.size();

    auto* item = new TFileItem(this);
    item->setText(0, qs(caption));
    item->setData(0, ImageIndexRole, image);
    item->setIcon(0, QIcon(m_smallImages->pixmap(image)));
    item->setText(siSize + 1, qs(FormatSize(size, isDir)));
    item->setTextAlignment(siSize + 1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(siType + 1, qs(type));
    item->setText(siDate + 1, qs(date));
    // A row without a time has no DateRole value, which CompareEntries reads as an invalid date
    // and puts last.
    if (time.isValid())
        item->setData(siDate + 1, DateRole, time);
    item->setText(siKind + 1, qs(kind));
    item->setText(siPath + 1, qs(path));
    // The plain byte count is kept beside the formatted size, because sorting by size needs a
    // number.
    item->setText(siBytes + 1, QString::number(size));
    // Agrees with CanRename: shortcuts do not get the flag, so editItem opens no editor on them.
    if (isDir || kind == "file")
        item->setFlags(item->flags() | Qt::ItemIsEditable);

    // This is the folder that NewFolder made. The row is noted for now, since the listing or pass
    // is still adding rows, and the edit starts when that is done.
    if (!m_pendingRename.empty() && isDir && path == m_pendingRename) {
        m_pendingRename.clear();
        m_pendingEdit = item;
    }
    return item;
}

void TKoFileListView::ListDrives(bool monitorRefresh)
{
    const auto& drives = RefreshPresentDrives();
    // When the drives shown are still the right ones the rows stay, and with them the selection.
    // Otherwise a monitor pass would rebuild the page on each tick.
    if (m_showingDrives) {
        bool allFound = true;
        int shown = 0;
        for (const auto& drive : drives) {
            if (drive.type == platform::drivetype::NoRootDir)
                continue;
            ++shown;
            if (findItems(qs(drive.displayName), Qt::MatchExactly, 0).isEmpty())
                allFound = false;
        }
        // The name search above finds drives that are new; the count finds those that have gone.
        // With 5 rows, 3 of them shell folders, exactly 2 drives must be present.
        if (allFound && topLevelItemCount() - m_shellFolderCount == shown)
            return;
    }
    platform::TWaitCursor hourGlass;
    setUpdatesEnabled(false);
    clear();
    m_showingDrives = true;
    SetDriveColumns();
    m_driveCount = 0;
    m_shellFolderCount = 0;
    // Rows stay in the order added, drives first and shell folders after, as this method does not
    // sort.
    for (const auto& drive : drives) {
        if (drive.type == platform::drivetype::NoRootDir)
            continue;
        // One try for each drive: a failing drive is reported and the next ones are still listed.
        // The row is made after the shell info is in, so a failure there leaves no empty row.
        try {
            const TShellInfo info = GetShellInfo(drive.root);
            auto* item = new TFileItem(this);
            item->setText(0, qs(info.displayName));
            item->setData(0, ImageIndexRole, info.iconIndex);
            item->setIcon(0, QIcon(m_smallImages->pixmap(info.iconIndex)));
            // A type outside 0 to 6 would read past the names, so it shows the first one.
            item->setText(1, QString::fromLatin1(DriveTypeNames[drive.type >= 0 && drive.type < 7 ? drive.type : 0]));
            if (!SuppressDrive && drive.type != platform::drivetype::Removable) {
                int64_t total = -1;
                int64_t free = -1;
                platform::driveSpace(drive.root, total, free);
                item->setText(2, qs(FormatDriveSize(total)));
                item->setText(3, qs(FormatDriveSize(free)));
            }
            item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            // Columns 4 and 5 are the ones Activate reads back as kind and path.
            item->setText(4, QStringLiteral("drive"));
            item->setText(5, qs(drive.root));
            ++m_driveCount;
        } catch (const std::exception&) {
            ShowInfo("[BM]Error getting info on drive " + drive.root);
        }
    }
    try {
        for (const std::string& folder :
             {GetShellFolder(ShellFolderKind::Personal), GetShellFolder(ShellFolderKind::Desktop), ExtraFolder}) {
            if (folder.empty())
                continue;
            AddEntry("dir", QFileInfo(qs(folder)), ShellFolderEntry);
            // Counted after the row exists, so the check at the top subtracts exactly the shell
            // folders that were added.
            ++m_shellFolderCount;
        }
    } catch (const std::exception&) {
        ShowInfo("[BM]Error getting info MyDocs / Desktop");
    }
    setUpdatesEnabled(true);
    for (int c = 0; c < 4; ++c)
        resizeColumnToContents(c);
    if (m_linkedCombo && (!monitorRefresh || m_monitorTimer))
        m_linkedCombo->Rebuild();
}

// ---- Sorting ---------------------------------------------------------------

int TKoFileListView::CompareEntries(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2, int key)
{
    // The kind outranks the sort key, in the order of its text: "dir", "drive", "file", "link".
    // Folders therefore stand before files whatever column was clicked.
    const std::string kind1 = SubItemText(item1, siKind);
    const std::string kind2 = SubItemText(item2, siKind);
    if (kind1 != kind2)
        return kind1 < kind2 ? -1 : 1;
    // Returns -1, 0 or 1 and does not subtract, as a difference of 64-bit byte counts need not fit
    // an int.
    auto three = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    switch (key) {
    case 0:
        return item1->text(0).toLower().compare(item2->text(0).toLower());
    case 1:
        return three(numberOf(SubItemText(item1, siBytes)), numberOf(SubItemText(item2, siBytes)));
    case 2: {
        // By extension and then by name: "b.cpp" comes before "a.h", because ".cpp" is less than
        // ".h".
        const int byExtension = extensionOf(item1->text(0)).compare(extensionOf(item2->text(0)));
        return byExtension != 0 ? byExtension : item1->text(0).toLower().compare(item2->text(0).toLower());
    }
    case 3: {
        // Newest first; entries without a date after every dated one.
        const QDateTime t1 = item1->data(siDate + 1, DateRole).toDateTime();
        const QDateTime t2 = item2->data(siDate + 1, DateRole).toDateTime();
        if (t1.isValid() != t2.isValid())
            return t1.isValid() ? -1 : 1;
        if (!t1.isValid())
            return 0;
        // The arguments are swapped to turn the order round: when t1 is later, t2 < t1 gives -1
        // and item1 goes first.
        return three(t2, t1);
    }
    case 4:
        return three(numberOf(SubItemText(item1, siDate)), numberOf(SubItemText(item2, siDate)));
    default:
        return 0;
    }
}

void TKoFileListView::SortByKey(int key)
{
    FlagGuard sorting(m_sorting);
    // Set before sortItems, whose comparisons read it. A second click on the same column sorts the
    // same way again and does not reverse the order.
    m_sortKey = key;
    sortItems(0, Qt::AscendingOrder);
}

// ---- Navigation ------------------------------------------------------------

void TKoFileListView::SelectFirst()
{
    if (QTreeWidgetItem* first = topLevelItem(0)) {
        setCurrentItem(first);
        first->setSelected(true);
    }
}

void TKoFileListView::GoUp()
{
    if (m_directory.empty())
        return;
    const std::string current = withSlash(m_directory);
    // Above a drive root there is just the drives page.
    if (FindDriveRoot(current)) {
        SetDirectory("");
    } else {
        std::string path = current;
        // Climbs until a folder exists. From "/srv/a/b/" with "/srv/a/" gone as well, it tries
        // "/srv/a/" and then settles on "/srv/". A missing drive root, or no slash left, leads to
        // the drives page.
        for (;;) {
            path.pop_back();   // the trailing '/'
            const auto slash = path.rfind('/');
            if (slash == std::string::npos) {
                SetDirectory("");
                break;
            }
            path.erase(slash + 1);
            if (FindDriveRoot(path)) {
                SetDirectory(folderExists(path) ? path : "");
                break;
            }
            if (folderExists(path)) {
                SetDirectory(path);
                break;
            }
        }
    }
    if (focusPolicy() != Qt::NoFocus && !hasFocus() && isVisible())
        setFocus();
    SelectFirst();
}

// A file gives its own path and a shortcut its target, if that exists. Folders, drives, dead
// shortcuts and a null item give an empty string.
std::string TKoFileListView::GetItemPath(const QTreeWidgetItem* item) const
{
    if (!item)
        return {};
    const std::string kind = SubItemText(item, siKind);
    const std::string path = SubItemText(item, siPath);
    if (kind == "file")
        return path;
    if (kind == "link") {
        const std::string target = ResolveShortcut(path, 0);
        if (!target.empty() && QFileInfo::exists(qs(target)))
            return target;
    }
    return {};
}

void TKoFileListView::Activate()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    const QTreeWidgetItem* item = selected.front();
    // Kind and path are copied out first: SetDirectory clears the rows, and item must not be used
    // after that.
    const std::string kind = SubItemText(item, siKind);
    const std::string path = SubItemText(item, siPath);
    if (kind == "dir") {
        SetDirectory(path);
    } else if (kind == "drive") {
        if (folderExists(path))
            SetDirectory(path);
    } else if (kind == "link") {
        // A shortcut is followed here when it leads to a folder. For one that leads to a file
        // nothing happens, and the caller's OnDblClick still runs.
        const std::string target = ResolveShortcut(path, 0);
        if (!target.empty() && folderExists(target))
            SetDirectory(target);
    }
}

void TKoFileListView::Reload()
{
    LoadContents();
    if (m_linkedDirTree) {
        // Puts the tree on the list's directory first, because the tree's Reload returns to
        // whatever node is current when it starts.
        m_linkedDirTree->SetDirectory(m_directory);
        m_linkedDirTree->Reload();
    }
    if (m_linkedCombo)
        m_linkedCombo->Rebuild();
}

void TKoFileListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (selectedItems().isEmpty())
        return;
    // Comes before OnDblClick, so the handler finds the directory already changed.
    Activate();
    QTreeWidget::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick();
}

void TKoFileListView::keyPressEvent(QKeyEvent* event)
{
    // Enter, Backspace and F2 act when the key is released.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_F2:
        // Accepting the press keeps the base class from acting on it, or the key would count
        // twice. During an edit the press passes through as usual.
        if (state() != QAbstractItemView::EditingState) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

void TKoFileListView::keyReleaseEvent(QKeyEvent* event)
{
    // During an edit Backspace and Enter belong to the name being typed, not to navigation.
    if (state() == QAbstractItemView::EditingState) {
        QTreeWidget::keyReleaseEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        GoUp();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!selectedItems().isEmpty()) {
            Activate();
            if (OnDblClick)
                OnDblClick();
        }
        return;
    case Qt::Key_F2:
        // editItem skips the edit triggers, so the read-only state has to be tested here.
        if (!m_readOnly && !selectedItems().isEmpty() && CanRename(selectedItems().front()))
            editItem(selectedItems().front(), 0);
        return;
    default:
        QTreeWidget::keyReleaseEvent(event);
    }
}

// ---- Renaming and new folders ----------------------------------------------

bool TKoFileListView::CanRename(const QTreeWidgetItem* item) const
{
    const std::string kind = SubItemText(item, siKind);
    return kind == "file" || kind == "dir";
}

void TKoFileListView::EndRename(QTreeWidgetItem* item, const std::string& text)
{
    // m_renameGuard is up while StopEditing drops an edit, so a name handed over at that point
    // does not rename anything.
    if (m_renameGuard || !item || !CanRename(item))
        return;
    const std::string path = SubItemText(item, siPath);
    if (path.empty() || FindDriveRoot(withSlash(path)))
        return;
    // A new name names an entry of the same folder, and never one that exists.
    if (!IsPlainEntryName(text))
        return;
    // Keeps the slash: "/srv/a.txt" gives "/srv/", to which the new name is added.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string newPath = folder + text;
    if (newPath == path)
        return;
    // The disk comes first; if the move fails, the row keeps its caption and path.
    if (platform::moveNoReplace(path, newPath) != 0)
        return;
    // Without the new path the next monitor pass would take the row for a deleted entry, remove it
    // and add the file again.
    item->setText(siPath + 1, qs(newPath));
    item->setText(0, qs(text));
}

void TKoFileListView::StopEditing(bool keep)
{
    // Ending an edit can lead back into this method, and the flag makes the inner call return.
    if (m_stopping || selectedItems().isEmpty())
        return;
    FlagGuard stopping(m_stopping);
    QTreeWidgetItem* item = selectedItems().front();
    if (keep) {
        m_renamer->EndEdit(true);
        scrollToItem(item);
    } else {
        // The guard must be up before EndEdit and come down after the caption is back, so the
        // dropped text reaches neither the disk nor the row.
        m_renameGuard = true;
        const QString caption = item->text(0);
        m_renamer->EndEdit(false);
        item->setText(0, caption);
        m_renameGuard = false;
    }
}

// Makes the folder but adds no row. The next listing or monitor pass finds it, and AddEntry
// recognises it by m_pendingRename. On the drives page nothing is made and path stays as it was.
void TKoFileListView::NewFolder(const std::string& baseName, std::string& path)
{
    if (m_directory.empty())
        return;
    const std::string folder = withSlash(m_directory);
    std::string candidate = folder + baseName;
    for (int n = 1; QFileInfo::exists(qs(candidate)); ++n)
        candidate = folder + baseName + " (" + std::to_string(n) + ")";
    QDir().mkpath(qs(candidate));
    path = candidate;
    // Kept without a closing slash, in the form AddEntry builds, since the two are compared as
    // text.
    m_pendingRename = candidate;
}

// ---- Monitoring ------------------------------------------------------------

void TKoFileListView::EnableMonitor()
{
    // There is no timer unless FolderMonitor was 1 when the list was made.
    if (m_monitorTimer) {
        m_monitorTimer->SetEnabled(true);
        m_monitorTimer->Reset();
    }
}

void TKoFileListView::showEvent(QShowEvent* event)
{
    QTreeWidget::showEvent(event);
    EnableMonitor();
}

void TKoFileListView::hideEvent(QHideEvent* event)
{
    QTreeWidget::hideEvent(event);
    // The timer stays on while the list is hidden; MonitorFolder looks at the window itself and
    // skips its work when that is not visible.
    EnableMonitor();
}

// Takes the paths on show, removes rows whose entry has gone, adds entries that have no row, and
// after that moves to another directory if needed. Rows that still hold are not touched, so
// selection and scroll position survive.
void TKoFileListView::MonitorFolder()
{
    if (m_monitoring)
        return;
    QWidget* form = window();
    if (form != this && !form->isVisible()) {
        EnableMonitor();
        return;
    }
    // Off for the length of the pass; EnableMonitor at the end turns it on again.
    if (m_monitorTimer)
        m_monitorTimer->SetEnabled(false);
    bool vanished = false;
    {
        // While this is up ListFolder returns at once. The inner block lowers it before GoUp or
        // ListDrives is called.
        FlagGuard pass(m_monitoring);
        try {
            std::set<std::string> listed;
            for (int i = 0; i < topLevelItemCount(); ++i)
                listed.insert(SubItemText(topLevelItem(i), siPath));
            if (!m_directory.empty() && !folderExists(m_directory)) {
                // The empty directory sends the code after the pass to the drives page, and
                // vanished skips the row work in between.
                m_directory.clear();
                vanished = true;
            }
            if (!vanished) {
                // Runs from the last row to the first, because deleting a row shifts the ones
                // after it.
                for (int i = topLevelItemCount() - 1; i >= 0; --i) {
                    QTreeWidgetItem* item = topLevelItem(i);
                    const std::string kind = SubItemText(item, siKind);
                    const QFileInfo info(qs(SubItemText(item, siPath)));
                    // A folder row goes as well when a file has taken its name. Drive rows are not
                    // judged here; ListDrives compares those.
                    const bool gone = kind == "dir" ? !info.isDir()
                                                    : (kind == "file" || kind == "link") && !info.exists();
                    if (gone) {
                        // Taken out of the set too, so that a file now standing under a removed
                        // folder's name gets its row in this same pass.
                        listed.erase(SubItemText(item, siPath));
                        delete item;
                    }
                }
            }
            if (!vanished && !m_directory.empty()) {
                const QDir dir(qs(m_directory));
                // Positions go on from the rows present, so the limit of 200 in AddEntry covers
                // the whole list. New rows are not sorted in and stay at the end until the next
                // sort.
                int n = topLevelItemCount();
                if (m_options.Contains(flSeeDir))
                    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort))
                        if (!listed.count(m_directory + ss(entry.fileName())))
                            AddEntry("dir", entry, n++);
                if (m_options.Contains(flSeeFiles)) {
                    QDir::Filters filters = QDir::Files;
                    if (m_options.Contains(flSeeHidden))
                        filters |= QDir::Hidden;
                    if (m_options.Contains(flSeeSystem))
                        filters |= QDir::System;
                    for (const QFileInfo& entry : dir.entryInfoList(filters, QDir::NoSort)) {
                        const std::string path = m_directory + ss(entry.fileName());
                        if (listed.count(path) || entry.isDir() || !MatchesPattern(entry.fileName()))
                            continue;
                        AddEntry(isLinkName(entry.fileName()) ? "link" : "file", entry, n++);
                        listed.insert(path);
                    }
                }
            }
        } catch (...) {
            // A failed pass ends quietly; the next one tries again.
        }
    }
    // The pass is over before the list moves on, so that the new listing runs.
    if (!vanished && !m_directory.empty() && !folderExists(m_directory))
        GoUp();
    else if (m_directory.empty())
        ListDrives(true);
    // Waits until the pass is over, since the row was noted in AddEntry while others were still
    // being added.
    if (m_pendingEdit) {
        QTreeWidgetItem* item = m_pendingEdit;
        m_pendingEdit = nullptr;
        setCurrentItem(item);
        editItem(item, 0);
    }
    EnableMonitor();
}
