#pragma once
// The file browser of the program's dialogs: a file list, a drive and folder
// drop-down and a folder tree. The drop-down and the tree are linked to a
// list: they follow its folder and set it when the user picks one.
// Paths are UTF-8 with '/'; the list's Directory ends with '/' once listed;
// an empty Directory is the drives view.
#include "foundation/EnumSet.h"

#include <QComboBox>
#include <QPointer>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class QFileInfo;
class TKoSingleTimer;
class TKoFileComboBox;
class TKoDirTree;
namespace platform {
class SystemImageListView;
}

enum TFileSortType { fsName, fsSize, fsType, fsDate };
enum TAFLVviewOption { flSeeHidden, flSeeDir, flSeeFiles, flSeeSystem, flSeeReadOnly };
using TAFLVviewOptions = TEnumSet<TAFLVviewOption>;

using TFileNotifyEvent = std::function<void()>;

class TKoFileListView : public QTreeWidget {
    Q_OBJECT
public:
    // Sub-items of an item (column n + 1 holds sub-item n).
    enum SubItem { siSize = 0, siType = 1, siDate = 2, siKind = 3, siPath = 4, siBytes = 5 };
    // What a shell folder entry of the drives view passes as its position:
    // it always reads full information.
    static constexpr int ShellFolderEntry = -1;

    explicit TKoFileListView(QWidget* parent = nullptr);
    ~TKoFileListView() override;

    const std::string& Directory() const { return m_directory; }
    void SetDirectory(const std::string& path);
    const std::string& Mask() const { return m_mask; }
    // Stores the patterns; the list is read again only by Reload.
    void SetMask(const std::string& mask);
    const std::vector<std::string>& Patterns() const { return m_patterns; }
    TFileSortType FileSortType() const { return m_fileSortType; }
    void SetFileSortType(TFileSortType value);
    TAFLVviewOptions Options() const { return m_options; }
    void SetOptions(TAFLVviewOptions value) { m_options = value; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    TKoFileComboBox* LinkedCombo() const { return m_linkedCombo; }
    void SetLinkedCombo(TKoFileComboBox* combo);
    TKoDirTree* LinkedDirTree() const { return m_linkedDirTree; }
    void SetLinkedDirTree(TKoDirTree* tree);

    TFileNotifyEvent OnDirectoryChanged;
    TFileNotifyEvent OnDblClick;
    // A folder shown in the drives view beside the documents and desktop folders.
    std::string ExtraFolder;

    void GoUp();
    // The file an item stands for: its path for a file, the existing target
    // of a shortcut; empty for anything else.
    std::string GetItemPath(const QTreeWidgetItem* item) const;
    void Reload();
    // Ends an in-place rename: keeping the typed name (true) or the old one.
    void StopEditing(bool keep);
    // Creates Directory + baseName, or baseName + " (n)" with the first free
    // n, and renames it in place once the next listing shows it.
    void NewFolder(const std::string& baseName, std::string& path);
    // Opens the selected item (double click, Enter).
    void Activate();
    // One pass of the folder monitor: drops vanished entries, appends new ones.
    void MonitorFolder();
    // Sorts the items by a compare key (0 name, 1 size, 2 type, 3 date in a
    // folder, 4 date in the drives view) without changing FileSortType.
    void SortByKey(int key);
    // < 0, 0 or > 0: item 1 before, beside or after item 2 under key.
    static int CompareEntries(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2, int key);

    static std::string SubItemText(const QTreeWidgetItem* item, int subItem);
    int DriveCount() const { return m_driveCount; }
    int ShellFolderCount() const { return m_shellFolderCount; }
    TKoSingleTimer* MonitorTimer() const { return m_monitorTimer; }
    platform::SystemImageListView* SmallImages() const { return m_smallImages; }

    // An item's name is being edited in place.
    bool IsEditing() const { return state() == EditingState; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class TFileItem;
    void LoadContents();
    void ListFolder();
    void ListDrives(bool monitorRefresh);
    QTreeWidgetItem* AddEntry(const std::string& kind, const QFileInfo& entry, int position);
    void SetFolderColumns();
    void SetDriveColumns();
    void EndRename(QTreeWidgetItem* item, const std::string& text);
    bool CanRename(const QTreeWidgetItem* item) const;
    void EnableMonitor();
    void SelectFirst();
    int SortKeyFor(TFileSortType type) const;
    bool MatchesPattern(const QString& name) const;

    std::string m_directory;
    std::string m_mask = "*.*;";
    std::vector<std::string> m_patterns {"*.*"};
    TFileSortType m_fileSortType = fsType;
    TAFLVviewOptions m_options {flSeeHidden, flSeeDir, flSeeFiles, flSeeReadOnly};
    bool m_readOnly = false;
    QPointer<TKoFileComboBox> m_linkedCombo;
    QPointer<TKoDirTree> m_linkedDirTree;
    int m_driveCount = 0;
    int m_shellFolderCount = 0;
    platform::SystemImageListView* m_smallImages = nullptr;
    platform::SystemImageListView* m_largeImages = nullptr;
    std::string m_pendingRename;
    QTreeWidgetItem* m_pendingEdit = nullptr;
    bool m_renameGuard = false;
    bool m_stopping = false;
    bool m_monitoring = false;
    bool m_sorting = false;
    int m_sortKey = 2;
    bool m_showingDrives = false;
    class TRenameDelegate* m_renamer = nullptr;
    TKoSingleTimer* m_monitorTimer = nullptr;
};

class TKoFileComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TKoFileComboBox(QWidget* parent = nullptr);
    ~TKoFileComboBox() override;

    TKoFileListView* LinkedFileList() const { return m_linkedFileList; }
    void SetLinkedFileList(TKoFileListView* list);
    // A folder shown at the end, after the documents and desktop folders.
    std::string ExtraFolder;

    void Rebuild();
    // The item texts: a level, ':' and a path ending with '/'; the current
    // item starts with "T".
    const std::vector<std::string>& ItemTexts() const { return m_itemTexts; }
    // Does what choosing item index does (a click or Enter in the list).
    void Choose(int index);

    static int LevelOf(const std::string& itemText);

private:
    QPointer<TKoFileListView> m_linkedFileList;
    std::vector<std::string> m_itemTexts;
    bool m_rebuilding = false;
};

// Lets the owner of a folder tree refuse a folder or drive.
using TAddFileEvent = std::function<void(const std::string& path, bool& doAdd)>;

class TKoDirTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TKoDirTree(QWidget* parent = nullptr);
    ~TKoDirTree() override;

    TKoFileListView* LinkedFileList() const { return m_linkedFileList; }
    void SetLinkedFileList(TKoFileListView* list) { m_linkedFileList = list; }
    TAddFileEvent OnAddDir;
    TFileNotifyEvent OnDirectoryChanged;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);

    bool IsEditing() const { return state() == EditingState; }

    void SetDirectory(const std::string& path);
    // The selected node's folder, ending with '/'; empty without selection.
    std::string GetDirectory() const;
    void Reload();
    void NewFolder(const std::string& baseName, std::string& path);
    void BuildRoots();

    // The node's key: 'z' (not listed yet) or 'u' (listed), then its folder
    // ending with '/'.
    static std::string KeyOf(const QTreeWidgetItem* node);
    static constexpr const char* Placeholder = "drive content";

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void Expand(QTreeWidgetItem* node);
    void ListSubfolders(QTreeWidgetItem* node);
    // Adds the subfolders made since the node was listed.
    void AddNewSubfolders(QTreeWidgetItem* node);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const std::string& path, char state);
    void SetKey(QTreeWidgetItem* node, const std::string& key);
    void SelectionChanged();
    void PickedByUser();
    void EndRename(QTreeWidgetItem* node, const std::string& text);
    bool Offer(const std::string& path);

    QPointer<TKoFileListView> m_linkedFileList;
    std::map<std::string, QTreeWidgetItem*> m_keys;   // folder keys below the roots
    std::map<std::string, std::string> m_lastFolder;  // per drive root
    bool m_built = false;
    bool m_readOnly = false;
    class TRenameDelegate* m_renamer = nullptr;
};
