/*
 * Gives a file list two ways to pick a folder. The drop-down shows the drives and, below the
 * current one, the chain of folders down to the list's directory; a choice goes to the list's
 * SetDirectory, which leads back to Rebuild. The tree keeps a key on its nodes, a state letter
 * plus a path with a closing slash, and reads the disk one level ahead of what is open. Picks by
 * the user reach the list through PickedByUser, while the tree's own SetDirectory leaves the list
 * alone, so the two do not chase each other.
 */
#include "foundation/uflview_controls.h"

#include "foundation/uMsgDir.h"
#include "foundation/uflview.h"
#include "foundation/uflview_rename.h"
#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "platform/SystemImageList.h"
#include "platform/WaitCursor.h"
#include "platform/QtText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// QComboBox::addItem stores its user data under Qt::UserRole, so the text that Rebuild passes
// there is what the delegate reads back.
constexpr int ItemTextRole = Qt::UserRole;   // the drop-down item's "level:path" text
constexpr int KeyRole = Qt::UserRole;        // the tree node's key

using tome::text::qs;

using tome::text::ss;

using platform::withSlash;

using platform::withoutSlash;

using platform::folderExists;

// Cuts at the first colon, so a path with colons of its own comes through whole: "T2:/srv/a:b/"
// gives "/srv/a:b/". A text without a colon gives an empty path.
std::string pathOfItemText(const std::string& text)
{
    const auto colon = text.find(':');
    return colon == std::string::npos ? std::string() : text.substr(colon + 1);
}

// The name the browser shows for a folder: a drive's name, else the last
// part of its path.
QString displayNameOf(const std::string& folder)
{
    // Drive roots are matched with the closing slash and shell info is asked for without it, so a
    // caller may pass the folder in either form.
    if (const platform::DriveInfo* drive = FindDriveRoot(withSlash(folder)))
        return qs(drive->displayName);
    return qs(GetShellInfo(withoutSlash(folder)).displayName);
}

QIcon smallIcon(int index)
{
    return QIcon(platform::SystemImageList::instance().icon(index).pixmap(16, 16));
}

QIcon openFolderIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
}

// A folder icon that turns into an open folder while the node is selected.
QIcon nodeIcon(int index)
{
    QIcon icon = smallIcon(index);
    // The view paints a selected row with the icon's Selected pixmap, so no handler has to swap
    // icons when the selection moves.
    icon.addPixmap(openFolderIcon().pixmap(16, 16), QIcon::Selected);
    return icon;
}

// Draws the drop-down's items indented by their level while the list is down.
class TLevelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The option is const, so a copy is moved. Its left edge goes in by 8 pixels a level and
        // the right edge stays: an item of level 3 starts 24 pixels in.
        QStyleOptionViewItem indented(option);
        const int level = TKoFileComboBox::LevelOf(ss(index.data(ItemTextRole).toString()));
        indented.rect.adjust(8 * level, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

} // namespace

// ---- The drive and folder drop-down ----------------------------------------

TKoFileComboBox::TKoFileComboBox(QWidget* parent) : QComboBox(parent)
{
    setIconSize(QSize(16, 16));
    // A view does not take ownership of its delegate; as a child of the view it is deleted along
    // with it.
    view()->setItemDelegate(new TLevelDelegate(view()));
    // activated follows a choice by the user and not a call of setCurrentIndex, so the index set
    // by Rebuild does not run Choose.
    connect(this, &QComboBox::activated, this, &TKoFileComboBox::Choose);
    RefreshPresentDrives();
    Rebuild();
}

TKoFileComboBox::~TKoFileComboBox() = default;

void TKoFileComboBox::SetLinkedFileList(TKoFileListView* list)
{
    // Stored before the list is told: SetLinkedCombo links back when this box does not point at
    // the list yet, so the order here is what ends the mutual calls.
    m_linkedFileList = list;
    if (list && list->LinkedCombo() != this)
        list->SetLinkedCombo(this);
    Rebuild();
}

// Skips a leading "T" and reads digits up to the first other character: "T12:/a/" gives 1, then 1
// * 10 + 2 = 12. A text without digits there has level 0.
int TKoFileComboBox::LevelOf(const std::string& itemText)
{
    std::size_t i = !itemText.empty() && itemText[0] == 'T' ? 1 : 0;
    int level = 0;
    for (; i < itemText.size() && itemText[i] >= '0' && itemText[i] <= '9'; ++i)
        level = level * 10 + (itemText[i] - '0');
    return level;
}

// Works in two passes: first the texts, finding the current one on the way, then the visible items
// made from them. Items and m_itemTexts stay in the same order, which Choose needs to turn an
// index into a path.
void TKoFileComboBox::Rebuild()
{
    if (!m_linkedFileList || m_rebuilding)
        return;
    m_rebuilding = true;
    const QSignalBlocker quiet(this);
    clear();
    m_itemTexts.clear();
    // With the closing slash the directory can be compared directly with drive roots and with the
    // folder prefixes cut out below.
    const std::string current = m_linkedFileList->Directory().empty() ? std::string()
                                                                        : withSlash(m_linkedFileList->Directory());
    const platform::DriveInfo* currentDrive = current.empty() ? nullptr : DriveOfPath(current);
    // An empty directory marks the "Drives" entry at index 0. Otherwise -1 stands until a drive or
    // folder matches, and if none does the box ends with no current item.
    int marked = current.empty() ? 0 : -1;
    m_itemTexts.push_back("0:Drives");
    for (const auto& drive : PresentDrives()) {
        if (drive.type == platform::drivetype::NoRootDir)
            continue;
        if (drive.root == current)
            marked = int(m_itemTexts.size());
        m_itemTexts.push_back("1:" + drive.root);
        if (currentDrive && drive.root == currentDrive->root) {
            // The folders from the drive down to the current one.
            int level = 1;
            // Starts after the drive root and takes one more part each round. With root "/" and
            // "/srv/data/" the slashes at 4 and 9 give "2:/srv/" and "3:/srv/data/", and the
            // second is marked. For the drive root itself the loop does not run.
            for (auto at = current.find('/', drive.root.size()); at != std::string::npos;
                 at = current.find('/', at + 1)) {
                const std::string folder = current.substr(0, at + 1);
                if (folder == current)
                    marked = int(m_itemTexts.size());
                m_itemTexts.push_back(std::to_string(++level) + ":" + folder);
            }
        }
    }
    // The shell folders come after the drives at level 1 and are not compared with the current
    // directory, so the mark stays on the drive's chain.
    for (const std::string& folder : {GetShellFolder(ShellFolderKind::Personal),
                                       GetShellFolder(ShellFolderKind::Desktop), ExtraFolder})
        if (!folder.empty())
            m_itemTexts.push_back("1:" + folder);
    // The "T" goes in front of the level, where LevelOf skips it and pathOfItemText cuts it off
    // with the level.
    if (marked >= 0)
        m_itemTexts[marked] = "T" + m_itemTexts[marked];

    for (std::size_t i = 0; i < m_itemTexts.size(); ++i) {
        const std::string path = pathOfItemText(m_itemTexts[i]);
        const bool isCurrent = int(i) == marked;
        QString text;
        QIcon icon;
        if (i == 0) {
            text = QStringLiteral("Drives");
            icon = smallIcon(platform::SystemImageList::DriveIndex);
        } else {
            text = displayNameOf(path);
            icon = smallIcon(FindDriveRoot(withSlash(path)) ? platform::SystemImageList::DriveIndex
                                                            : TempFolderIconIndex());
        }
        // The open folder marks the current entry; a drive keeps its drive icon even when it is
        // current.
        if (isCurrent && i != 0 && !FindDriveRoot(withSlash(path)))
            icon = openFolderIcon();
        addItem(icon, text, qs(m_itemTexts[i]));
    }
    setCurrentIndex(marked);
    m_rebuilding = false;
}

void TKoFileComboBox::Choose(int index)
{
    if (!m_linkedFileList || index < 0 || index >= int(m_itemTexts.size()))
        return;
    TKoFileListView* list = m_linkedFileList;
    // The path is a copy taken before SetDirectory runs, because that leads to Rebuild, which
    // clears m_itemTexts.
    const std::string path = pathOfItemText(m_itemTexts[std::size_t(index)]);
    // SetDirectory returns early when the directory is unchanged, so the first row is selected
    // here for that case too.
    auto selectFirst = [list] {
        if (QTreeWidgetItem* first = list->topLevelItem(0))
            list->setCurrentItem(first);
    };
    if (index == 0) {
        list->SetDirectory("");
        selectFirst();
        list->setFocus();
        return;
    }
    if (path.empty() || folderExists(path)) {
        list->SetDirectory(path);
        selectFirst();
        if (list->isVisible())
            list->setFocus();
        return;
    }
    // The chosen folder is no longer there. Rebuilding puts the box back on the directory that the
    // list still shows.
    Rebuild();
    list->setFocus();
}

// ---- The folder tree -------------------------------------------------------

TKoDirTree::TKoDirTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSortingEnabled(false);
    setIconSize(QSize(16, 16));
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_renamer = new TRenameDelegate(this, [this](const QModelIndex& index, const QString& text) {
        EndRename(itemFromIndex(index), ss(text));
    });
    setItemDelegate(m_renamer);
    connect(this, &QTreeWidget::itemExpanded, this, &TKoDirTree::Expand);
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    // m_lastFolder holds the last folder visited on a drive, keyed by drive root. It starts at the
    // root, except on the drive of the working directory, and Reload falls back on it.
    for (const auto& drive : PresentDrives())
        m_lastFolder[drive.root] = drive.root;
    const std::string cwd = withSlash(ss(QDir::currentPath()));
    if (const platform::DriveInfo* drive = DriveOfPath(cwd))
        m_lastFolder[drive->root] = cwd;
    BuildRoots();
}

TKoDirTree::~TKoDirTree() = default;

void TKoDirTree::SetReadOnly(bool value)
{
    m_readOnly = value;
    // The triggers stop edits begun by the user. EndRename tests m_readOnly as well, since
    // editItem, as called in NewFolder, opens an editor whatever the triggers are.
    setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

// A key is one state letter and the path: 'z' is a drive that still holds its placeholder, 'u' a
// node whose real subfolders may be listed. A null node, or one without a key such as the
// placeholder, gives an empty string.
std::string TKoDirTree::KeyOf(const QTreeWidgetItem* node)
{
    return node ? ss(node->data(0, KeyRole).toString()) : std::string();
}

void TKoDirTree::SetKey(QTreeWidgetItem* node, const std::string& key)
{
    const std::string old = KeyOf(node);
    // m_keys holds nodes below the drives, not the drives. The entry of the old path goes first,
    // or a renamed folder would still be found under its former name.
    if (!old.empty() && node->parent())
        m_keys.erase(old.substr(1));
    node->setData(0, KeyRole, qs(key));
    if (node->parent())
        m_keys[key.substr(1)] = node;
}

// Without a handler the folder is taken; with one, the handler's doAdd decides whether it gets a
// node.
bool TKoDirTree::Offer(const std::string& path)
{
    bool doAdd = true;
    if (OnAddDir)
        OnAddDir(path, doAdd);
    return doAdd;
}

QTreeWidgetItem* TKoDirTree::AddNode(QTreeWidgetItem* parent, const std::string& path, char state)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    const TShellInfo info = GetShellInfo(parent ? withoutSlash(path) : path);
    node->setText(0, qs(info.displayName));
    node->setIcon(0, nodeIcon(info.iconIndex));
    // Drives get this flag too; EndRename turns them away because they have no parent.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    SetKey(node, std::string(1, state) + path);
    return node;
}

void TKoDirTree::BuildRoots()
{
    m_built = false;
    platform::TWaitCursor hourGlass;
    const QSignalBlocker quiet(this);
    clear();
    // clear has deleted the nodes, so the pointers kept here must go with them.
    m_keys.clear();
    for (const auto& drive : PresentDrives()) {
        if (drive.type == platform::drivetype::NoRootDir || !Offer(drive.root))
            continue;
        QTreeWidgetItem* node = AddNode(nullptr, drive.root, 'z');
        // The placeholder child gives the drive an arrow without reading its disk. Expand and
        // SetDirectory delete it before the first real listing.
        new QTreeWidgetItem(node, QStringList(QString::fromLatin1(Placeholder)));
    }
    m_built = true;
}

// Leaves a node with children as it is, so repeated calls are cheap; a node without children is
// read again. The node must have a key, since substr(1) throws on an empty string.
void TKoDirTree::ListSubfolders(QTreeWidgetItem* node)
{
    if (!node || node->childCount() > 0)
        return;
    const std::string path = KeyOf(node).substr(1);
    QStringList names;
    for (const QString& name : QDir(qs(path)).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                        QDir::NoSort))
        if (Offer(path + ss(name) + "/"))
            names << name;
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& name : names) {
        const std::string folder = path + ss(name) + "/";
        if (m_keys.count(folder))
            break;
        AddNode(node, folder, 'u');
    }
}

void TKoDirTree::Expand(QTreeWidgetItem* node)
{
    const std::string key = KeyOf(node);
    if (!key.empty() && key[0] == 'z') {
        // The placeholder has to go first, because ListSubfolders does nothing while the node has
        // a child.
        while (node->childCount() > 0)
            delete node->takeChild(0);
        SetKey(node, "u" + key.substr(1));
        ListSubfolders(node);
    }
    // Reading the level below the opened one lets a child show its arrow exactly when subfolders
    // were found for it.
    for (int i = 0; i < node->childCount(); ++i)
        ListSubfolders(node->child(i));
}

std::string TKoDirTree::GetDirectory() const
{
    const std::string key = KeyOf(currentItem());
    return key.empty() ? std::string() : key.substr(1);
}

// Walks from the drive down to the folder, listing levels as needed, and makes the last node
// current. An empty path, the directory already current, a missing folder or one on no known drive
// leaves everything as it was.
void TKoDirTree::SetDirectory(const std::string& path)
{
    if (path.empty())
        return;
    const std::string target = withSlash(path);
    if (target == GetDirectory())
        return;
    if (!FindDriveRoot(target) && !folderExists(target))
        return;
    const platform::DriveInfo* drive = DriveOfPath(target);
    if (!drive)
        return;
    {
        // The inner block ends the wait cursor before OnDirectoryChanged runs.
        platform::TWaitCursor hourGlass;
        QTreeWidgetItem* node = nullptr;
        for (int i = 0; i < topLevelItemCount() && !node; ++i)
            if (KeyOf(topLevelItem(i)).substr(1) == drive->root)
                node = topLevelItem(i);
        if (node) {
            // A drive not opened yet is prepared as in Expand, since moving here does not wait for
            // the itemExpanded signal.
            if (KeyOf(node)[0] == 'z') {
                while (node->childCount() > 0)
                    delete node->takeChild(0);
                SetKey(node, "u" + drive->root);
            }
            ListSubfolders(node);
        }
        auto childOf = [this](QTreeWidgetItem* parent, const std::string& folder) -> QTreeWidgetItem* {
            for (int i = 0; i < parent->childCount(); ++i)
                if (KeyOf(parent->child(i)) == "u" + folder)
                    return parent->child(i);
            return nullptr;
        };
        // With root "/" and target "/srv/data/" the steps are "/srv/" and then "/srv/data/". A
        // target that is the root itself has no step, and the drive's node is used.
        for (auto at = target.find('/', drive->root.size()); node && at != std::string::npos;
             at = target.find('/', at + 1)) {
            const std::string folder = target.substr(0, at + 1);
            QTreeWidgetItem* next = childOf(node, folder);
            // A folder made since its parent was listed: the parent is
            // listed again.
            if (!next && folderExists(folder)) {
                AddNewSubfolders(node);
                next = childOf(node, folder);
            }
            // A folder that Offer refused has no node. ListSubfolders accepts the null, the loop
            // ends, and the current node stays.
            node = next;
            ListSubfolders(node);
        }
        if (node) {
            setCurrentItem(node);
            scrollToItem(node, QAbstractItemView::PositionAtTop);
        }
    }
    if (OnDirectoryChanged)
        OnDirectoryChanged();
}

// Adds what is new and keeps the nodes already there with their open branches. Folders gone from
// the disk are not removed here.
void TKoDirTree::AddNewSubfolders(QTreeWidgetItem* node)
{
    const std::string path = KeyOf(node).substr(1);
    const QStringList names =
        QDir(qs(path)).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        const std::string folder = path + ss(name) + "/";
        if (m_keys.count(folder) || !Offer(folder))
            continue;
        // AddNode appends at the end, so the node is taken out again and put before the first
        // greater name: "Beta" among "alpha" and "gamma" goes to index 1. Its entry in m_keys is
        // not touched by the move.
        QTreeWidgetItem* added = AddNode(node, folder, 'u');
        // In its place among the folders listed before, by name.
        node->takeChild(node->indexOfChild(added));
        int at = 0;
        while (at < node->childCount()) {
            const std::string key = KeyOf(node->child(at));
            // The name comes from the key and not from the caption, which is the shell's display
            // name and may differ.
            const QString other = qs(withoutSlash(key.substr(1))).section(QLatin1Char('/'), -1);
            if (other.compare(name, Qt::CaseInsensitive) > 0)
                break;
            ++at;
        }
        node->insertChild(at, added);
    }
}

void TKoDirTree::SelectionChanged()
{
    const std::string folder = GetDirectory();
    if (folder.empty())
        return;
    if (const platform::DriveInfo* drive = DriveOfPath(folder))
        m_lastFolder[drive->root] = folder;
}

void TKoDirTree::Reload()
{
    // Read before BuildRoots, which deletes the current node and leaves none current.
    const std::string remembered = GetDirectory();
    BuildRoots();
    SetDirectory(remembered);
    // Fallbacks run in order: the remembered folder, the root of its drive, the last folder on the
    // first drive, and at last that drive's node.
    if (!currentItem())
        if (const platform::DriveInfo* drive = DriveOfPath(remembered))
            SetDirectory(drive->root);
    if (!currentItem() && topLevelItemCount() > 0) {
        const std::string root = KeyOf(topLevelItem(0)).substr(1);
        const std::string last = m_lastFolder.count(root) ? m_lastFolder[root] : root;
        SetDirectory(last);
        if (GetDirectory() != last) {
            setCurrentItem(topLevelItem(0));
            SelectionChanged();
        }
    }
}

void TKoDirTree::PickedByUser()
{
    // The list calls this tree's SetDirectory in turn, which returns at once because the node is
    // already current. With no node chosen the path is empty and the list shows the drives.
    if (m_linkedFileList)
        m_linkedFileList->SetDirectory(GetDirectory());
    if (OnDirectoryChanged)
        OnDirectoryChanged();
}

void TKoDirTree::mouseReleaseEvent(QMouseEvent* event)
{
    PickedByUser();
    QTreeWidget::mouseReleaseEvent(event);
}

void TKoDirTree::keyReleaseEvent(QKeyEvent* event)
{
    // While a name is being typed, released keys must not send the list elsewhere.
    if (state() != QAbstractItemView::EditingState)
        PickedByUser();
    QTreeWidget::keyReleaseEvent(event);
}

void TKoDirTree::EndRename(QTreeWidgetItem* node, const std::string& text)
{
    // A drive keeps its name; a folder takes a plain name that is free.
    if (!node || !node->parent() || m_readOnly || !IsPlainEntryName(text))
        return;
    const std::string key = KeyOf(node);
    const std::string path = key.substr(1);
    const std::string oldFolder = withoutSlash(path);
    // For "/srv/old" and "new", the part up to the last slash is "/srv/" and the result is
    // "/srv/new".
    const std::string newFolder = oldFolder.substr(0, oldFolder.rfind('/') + 1) + text;
    if (newFolder == oldFolder)
        return;
    if (platform::moveNoReplace(oldFolder, newFolder) != 0)
        return;
    // The node and everything listed below it now live under the new path.
    const std::string newPath = newFolder + "/";
    std::vector<QTreeWidgetItem*> pending {node};
    while (!pending.empty()) {
        QTreeWidgetItem* n = pending.back();
        pending.pop_back();
        const std::string k = KeyOf(n);
        // Keeps the state letter and swaps the front of the path: with "/srv/old/" renamed to
        // "/srv/new/", "u/srv/old/sub/" becomes "u/srv/new/sub/". For the renamed node itself
        // nothing is left after the front.
        if (!k.empty())
            SetKey(n, k.substr(0, 1) + newPath + k.substr(1 + path.size()));
        for (int i = 0; i < n->childCount(); ++i)
            pending.push_back(n->child(i));
    }
    node->setText(0, qs(text));
    // Called by hand, since the current node is the same and no signal comes, though its path may
    // have changed.
    SelectionChanged();
    if (OnDirectoryChanged)
        OnDirectoryChanged();
}

void TKoDirTree::NewFolder(const std::string& baseName, std::string& path)
{
    const std::string selected = GetDirectory();
    if (selected.empty())
        return;
    std::string candidate = selected + baseName;
    // Tries the plain name, then "name (1)", "name (2)" and so on until one is free.
    for (int n = 1; QFileInfo::exists(qs(candidate)); ++n)
        candidate = selected + baseName + " (" + std::to_string(n) + ")";
    QDir().mkpath(qs(candidate));
    Reload();
    SetDirectory(candidate);
    // The caller gets the path before the edit below; a name typed there arrives later through
    // EndRename.
    path = GetDirectory();
    if (QTreeWidgetItem* node = currentItem())
        editItem(node, 0);
}
