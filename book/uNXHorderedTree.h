#pragma once
// The chapter tree: the pages of a book (or the prototypes of its component
// library) in the author's order of chapters, kept as a node stream in the
// data of one of the book's storage objects.
#include <QPointer>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TNXHset;
class TNXHoggetto;

// What a node of the tree stands for. A chapter node and a page node carry
// their own data (the page's object id); the root's data is the book.
enum class TNXHnodeKind { None, Root, Chapter, Page };

class TNXHorderedTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TNXHorderedTree(QWidget* parent = nullptr);
    ~TNXHorderedTree() override;

    using TNotifyEvent = std::function<void(TNXHorderedTree*)>;
    using TKoDelEvent = std::function<void(TNXHorderedTree*, QTreeWidgetItem*, bool& accept)>;
    using TDragDropEvent = std::function<void(TNXHorderedTree*, QObject* source, QTreeWidgetItem* target)>;
    TNotifyEvent OnRenameItem;
    TKoDelEvent OnDel;
    TNotifyEvent OnAfterDel;
    TDragDropEvent OnDragDrop;

    TNXHset* LinkedNXHset() const;
    void SetLinkedNXHset(TNXHset* book);
    int Objects() const { return m_objects; }
    void SetObjects(int type) { m_objects = type; }
    bool Editable() const { return m_editable; }
    void SetEditable(bool on) { m_editable = on; }
    bool LeftMouseSelect() const { return m_leftMouseSelect; }
    void SetLeftMouseSelect(bool on) { m_leftMouseSelect = on; }

    static TNXHnodeKind KindOf(const QTreeWidgetItem* node);
    static int32_t NodeId(const QTreeWidgetItem* node); // -1 for nodes that are not pages
    // The node's caption as book text.
    std::string Caption(const QTreeWidgetItem* node) const;

    void ClearNodes();
    void Reload();
    void StoreTree();
    void DiscardStoredTree();
    // The node stream of the tree as it stands.
    std::string NodeStream() const;

    TNXHoggetto* SelectPage(int32_t id);
    void GetPagesInOrder(std::vector<TNXHoggetto*>& list) const;
    void GetOutline(std::vector<std::pair<std::string, TNXHoggetto*>>& list) const;
    std::string SelectedChapterTitle() const;
    TNXHoggetto* SelectedPage() const;

    void AddChapter(const std::string& title, bool first);
    void AddPage(int32_t id, bool first);
    void MoveSelectedUp();
    void MoveSelectedDown();
    void DeleteNode(QTreeWidgetItem* node);
    // A drop of the tree's own selected node onto target.
    void DropSelectedOn(QTreeWidgetItem* target);

protected:
    void NodeEdited(QTreeWidgetItem* node);
    using QTreeWidget::edit;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Item;
    bool CanEditCaption(const QTreeWidgetItem* node) const;
    bool AcceptsDrag(QObject* source, QTreeWidgetItem* target) const;
    TNXHoggetto* StorageObject() const;
    int CodePage() const;
    QString ToText(const std::string& bytes) const;
    Item* MakeNode(QTreeWidgetItem* parent, int index, TNXHnodeKind kind, int32_t id, const std::string& caption,
                   const char* iconName);
    void ReadNodeStream(const std::string& text);
    const char* ObjectIconName() const;

    QPointer<TNXHset> m_book;
    bool m_bound = false; // the storage object was looked up for the book
    int m_objects = 0;
    bool m_editable = false;
    bool m_leftMouseSelect = true;
    int m_building = 0; // captions set by the tree itself are no edits
};
