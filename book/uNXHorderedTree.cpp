/*
 * Shows a book's chapters and pages as an editable tree and turns that tree into lines of text and
 * back. Reload fills the widget from the text in the book's storage object, or builds a flat tree
 * from the book's objects when there is none. Moves, additions and deletions change only the
 * widget, so StoreTree must be called to keep them, while a new page caption goes straight to the
 * object's name. A book has to be linked first, and then Reload or DiscardStoredTree has to run,
 * before the methods that need the storage object do anything.
 */
#include "book/uNXHorderedTree.h"
#include "book/uLettersNotHeld.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"
#include "platform/SystemImageList.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdlib>

// Kind and id live in the item itself, so deleting an item frees everything that belongs to it.
// Any other QTreeWidgetItem counts as None.
class TNXHorderedTree::Item : public QTreeWidgetItem {
public:
    Item(TNXHnodeKind kind, int32_t id) : kind(kind), id(id) {}
    TNXHnodeKind kind;
    int32_t id;
};

namespace {

// The most levels a tree holds (the top level counts as one): a line that
// would go deeper is left out like a damaged one.
constexpr size_t kMaxNodeDepth = 200;

// Succeeds only when strtoll stops at the end of the text, so "12x" fails. It has then already
// written 12 to value, which is why callers set their default again after a failure.
bool ParseNumber(const std::string& text, int64_t& value)
{
    // Twelve characters cannot overflow int64_t, yet they leave room for every 32-bit number,
    // signed or unsigned: -2147483648 takes eleven.
    if (text.empty() || text.size() > 12)
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0';
}

// Visits the node and its subtree in pre-order with each node's depth
// (the node's own depth given), on a stack of its own rather than the
// call stack.
void PreOrder(QTreeWidgetItem* top, int topDepth, const std::function<void(QTreeWidgetItem*, int)>& visit)
{
    struct Next {
        QTreeWidgetItem* node;
        int depth;
    };
    std::vector<Next> pending{{top, topDepth}};
    while (!pending.empty()) {
        const Next next = pending.back();
        pending.pop_back();
        // The children are read after the visit, so a visitor must not delete the node it is
        // given.
        visit(next.node, next.depth);
        // Pushed last to first, because the stack hands back the latest entry: for children A and
        // B it takes B, then A, and A's whole subtree is visited before B.
        for (int i = next.node->childCount(); i-- > 0;)
            pending.push_back({next.node->child(i), next.depth + 1});
    }
}

// Takes the node from where it stands and puts it at position `index` among
// the children of parent (top level when parent is null).
void Place(QTreeWidget* tree, QTreeWidgetItem* node, QTreeWidgetItem* parent, int index)
{
    // The view keeps the expanded state, and it is lost when the item is taken out. It is read
    // here and set again once the item is back in the tree.
    const bool expanded = node->isExpanded();
    if (QTreeWidgetItem* old = node->parent())
        old->removeChild(node);
    else
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
    // The index counts the children as they stand after the node was taken out.
    if (parent)
        parent->insertChild(index, node);
    else
        tree->insertTopLevelItem(index, node);
    node->setExpanded(expanded);
}

} // namespace

TNXHorderedTree::TNXHorderedTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("TNXHorderedTree");
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setIconSize(QSize(16, 16));
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int) {
        if (m_building == 0)
            NodeEdited(node);
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        // Undoes the opening of a page at once, in step with MakeNode, which gives pages no expand
        // indicator.
        if (KindOf(node) == TNXHnodeKind::Page)
            node->setExpanded(false);
    });
}

TNXHorderedTree::~TNXHorderedTree()
{
    // A tree that goes tells no one about the nodes it drops: whoever
    // listens may be half destroyed already (a dialog deletes its children
    // after its own members).
    blockSignals(true);
    ClearNodes();
}

TNXHnodeKind TNXHorderedTree::KindOf(const QTreeWidgetItem* node)
{
    // The cast gives null for a null node, so None also means "no node". Callers rely on this and
    // pass currentItem() or parent() unchecked.
    const auto* item = dynamic_cast<const Item*>(node);
    return item ? item->kind : TNXHnodeKind::None;
}

int32_t TNXHorderedTree::NodeId(const QTreeWidgetItem* node)
{
    const auto* item = dynamic_cast<const Item*>(node);
    return item && item->kind == TNXHnodeKind::Page ? item->id : -1;
}

void TNXHorderedTree::SetLinkedNXHset(TNXHset* book)
{
    if (book == m_book.data())
        return;
    ClearNodes();
    // Without this, the end of the former book would later clear the nodes of the new one.
    if (m_book)
        disconnect(m_book.data(), nullptr, this, nullptr);
    m_book = book;
    // The tree stays empty and unbound until Reload or DiscardStoredTree is called.
    m_bound = false;
    if (book)
        connect(book, &QObject::destroyed, this, [this] {
            // Runs while the book is being destroyed, so it touches only the tree's own state.
            m_bound = false;
            ClearNodes();
        });
}

int TNXHorderedTree::CodePage() const
{
    return BookCodePage(m_book);
}

QString TNXHorderedTree::ToText(const std::string& bytes) const
{
    // Captions outside the widget are bytes in the book's code page. This converts them for
    // display, and Caption converts them back.
    return QString::fromStdString(platform::CodePageToUtf8(bytes, CodePage()));
}

std::string TNXHorderedTree::Caption(const QTreeWidgetItem* node) const
{
    return node ? platform::Utf8ToCodePage(node->text(0).toStdString(), CodePage()) : std::string();
}

TNXHoggetto* TNXHorderedTree::StorageObject() const
{
    // The m_bound test keeps StoreTree from writing a tree that was linked but not yet loaded,
    // which would replace the stored one with nothing.
    if (!m_book || !m_bound)
        return nullptr;
    return m_objects == 0 ? m_book->GetChapterTreeObject() : m_book->GetPrototypeTreeObject();
}

const char* TNXHorderedTree::ObjectIconName() const { return m_objects == 0 ? "i.txt" : "i.ini"; }

// A negative index appends, and a null parent puts the node at the top level. The tree owns the
// node that is returned.
TNXHorderedTree::Item* TNXHorderedTree::MakeNode(QTreeWidgetItem* parent, int index, TNXHnodeKind kind, int32_t id,
                                                 const std::string& caption, const char* iconName)
{
    auto node = std::make_unique<Item>(kind, id);
    node->setFlags(node->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    // A count rather than a flag, so one building step may run inside another without switching
    // edit handling back on too early.
    ++m_building;
    node->setText(0, ToText(caption));
    if (iconName) {
        const int icon = ShellIconIndex(iconName);
        node->setData(0, Qt::UserRole, icon);
        node->setIcon(0, platform::SystemImageList::instance().icon(icon));
    }
    if (kind == TNXHnodeKind::Page)
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    Item* raw = node.release();
    if (parent)
        parent->insertChild(index < 0 ? parent->childCount() : index, raw);
    else
        insertTopLevelItem(index < 0 ? topLevelItemCount() : index, raw);
    --m_building;
    return raw;
}

void TNXHorderedTree::ClearNodes()
{
    // The nodes carry their data: clearing them frees it.
    ++m_building;
    clear();
    --m_building;
}

void TNXHorderedTree::Reload()
{
    if (!m_book) {
        m_bound = false;
        return;
    }
    // Must come before StorageObject, which returns null while the tree is unbound.
    m_bound = true;
    TNXHoggetto* storage = StorageObject();
    ClearNodes();
    // Any existing stream is taken as the tree, even an empty one, which leaves the widget empty.
    // Only without a stream is the default tree below built.
    if (storage && storage->DataStream()) {
        ReadNodeStream(storage->ReadDataBytes());
        return;
    }
    // The default tree is one root with all objects in use directly beneath it, in the book's own
    // order. It is stored at once.
    Item* root = MakeNode(nullptr, -1, TNXHnodeKind::Root, -1, BookText::BaseName(m_book->NXHFileName()), "i.nxh");
    for (int i = 0; i < m_book->ObjectCount(m_objects); ++i) {
        TNXHoggetto* o = m_book->FindObject(m_objects, i);
        if (!o || o->IsFree())
            continue;
        MakeNode(root, -1, TNXHnodeKind::Page, o->GetId(), o->GetName(), ObjectIconName());
    }
    root->setExpanded(true);
    StoreTree();
}

// Each line is 'a', level, comma, number, comma, caption. The number is -3 for a chapter, -2 for
// the root, -1 for a node of no kind, and otherwise a page's object id. Lines come in pre-order,
// so the parent of each is found among the nodes still open.
void TNXHorderedTree::ReadNodeStream(const std::string& text)
{
    struct Open {
        int64_t level;
        QTreeWidgetItem* node;
    };
    // The open nodes from the top level down to the last one read, each exactly one level below
    // the one before it.
    std::vector<Open> path;
    bool reported = false;
    const auto report = [&](const char* message) {
        // A damaged stream is told once; the bad lines are left out.
        if (!reported)
            BookServices::Messages().ShowError(message);
        reported = true;
    };
    setUpdatesEnabled(false);
    try {
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            // A last line without a line break is still read; pos then passes the end and stops
            // the loop.
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            if (line[0] != 'a') {
                report("error decoding nodes");
                continue;
            }
            const size_t c1 = line.find(',');
            const size_t c2 = c1 == std::string::npos ? std::string::npos : line.find(',', c1 + 1);
            int64_t level = 1;
            int64_t number = 1;
            // For "a1,-3,Intro" the commas are at 2 and 5, so the level is "1", the number "-3"
            // and the caption starts at 6. A level or number that is missing or unreadable counts
            // as 1.
            if (!ParseNumber(line.substr(1, c1 == std::string::npos ? std::string::npos : c1 - 1), level))
                level = 1;
            if (c1 != std::string::npos
                && !ParseNumber(line.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1), number))
                number = 1;
            // Everything after the second comma is caption, so commas inside it survive.
            const std::string caption = c2 == std::string::npos ? std::string() : line.substr(c2 + 1);

            QTreeWidgetItem* parent = nullptr;
            // With 200 nodes open a child would be level 201. The skipped line is not put on the
            // path, so lines deeper than it fail the level check below and are left out too.
            if (!path.empty() && level == path.back().level + 1 && path.size() >= kMaxNodeDepth) {
                report("error loading nodes");
                continue;
            }
            if (!path.empty()) {
                // A line may go down one level at most: after level 1, a level 3 line has no
                // parent to hang from.
                if (level > path.back().level + 1) {
                    report("error loading nodes");
                    continue;
                }
                if (level == path.back().level + 1) {
                    parent = path.back().node;
                } else {
                    // With levels 0, 1 and 2 open, a line of level 1 closes 2 and then its sibling
                    // 1, which leaves the node of level 0 as parent. When nothing is left open,
                    // the line starts a new top-level node.
                    while (!path.empty() && path.back().level > level)
                        path.pop_back();
                    if (!path.empty() && path.back().level == level)
                        path.pop_back();
                    parent = path.empty() ? nullptr : path.back().node;
                }
            }

            Item* node = nullptr;
            if (number == -3) {
                node = MakeNode(parent, -1, TNXHnodeKind::Chapter, -1, caption, "i.nxh");
            } else if (number == -2) {
                // The root is named after the book's file as it is now (a
                // book saved under another name, or first saved, since).
                const std::string name =
                    m_book && !m_book->NXHFileName().empty() ? BookText::BaseName(m_book->NXHFileName()) : caption;
                node = MakeNode(parent, -1, TNXHnodeKind::Root, -1, name, "i.nxh");
            } else if (number == -1 || number < INT32_MIN || number > UINT32_MAX) {
                node = MakeNode(parent, -1, TNXHnodeKind::None, -1, caption, nullptr);
            } else {
                // An id may be written signed or unsigned: 4294967290 and -6 both give id -6.
                const auto id = static_cast<int32_t>(static_cast<uint32_t>(number));
                if (IdType(id) == m_objects) {
                    const TNXHoggetto* o = m_book ? m_book->FindObjectById(id) : nullptr;
                    // The object's present name wins over the stored caption, which serves only
                    // when the book does not have the object.
                    node = MakeNode(parent, -1, TNXHnodeKind::Page, id, o ? o->GetName() : caption, ObjectIconName());
                } else {
                    // An object of another type becomes a placeholder, so the lines beneath it
                    // still find their parent.
                    node = MakeNode(parent, -1, TNXHnodeKind::None, -1, "*", nullptr);
                }
            }
            path.push_back({level, node});
        }
    } catch (...) {
        // Without this, an exception would leave the widget no longer repainting.
        setUpdatesEnabled(true);
        throw;
    }
    expandAll();
    setUpdatesEnabled(true);
}

// Writes each node before its children, the order ReadNodeStream depends on. A root with chapter
// Intro holding page 5 gives "a0,-2,Book", "a1,-3,Intro" and "a2,5,x".
std::string TNXHorderedTree::NodeStream() const
{
    // A caption is the rest of its line: a line break in it (a file name
    // may hold one) would end the line early and make the rest a damaged
    // line of its own, so it is stored as a blank.
    const auto oneLine = [this](const QTreeWidgetItem* node) {
        std::string caption = Caption(node);
        for (char& c : caption)
            if (c == '\r' || c == '\n')
                c = ' ';
        return caption;
    };
    std::string out;
    for (int i = 0; i < topLevelItemCount(); ++i)
        PreOrder(topLevelItem(i), 0, [&](QTreeWidgetItem* node, int depth) {
            const std::string level = std::to_string(depth);
            switch (KindOf(node)) {
            // The caption is a fixed "x", since a page's name is read from its object when the
            // stream is loaded.
            case TNXHnodeKind::Page: out += "a" + level + "," + std::to_string(NodeId(node)) + ",x"; break;
            case TNXHnodeKind::Chapter: out += "a" + level + ",-3," + oneLine(node); break;
            case TNXHnodeKind::Root: out += "a" + level + ",-2," + oneLine(node); break;
            case TNXHnodeKind::None: out += "a" + level + ",-1," + oneLine(node); break;
            }
            out += "\r\n";
        });
    return out;
}

void TNXHorderedTree::StoreTree()
{
    if (TNXHoggetto* storage = StorageObject())
        storage->SetMemoryData(std::make_unique<TMemoryStream>(NodeStream()));
}

void TNXHorderedTree::DiscardStoredTree()
{
    if (!m_book)
        return;
    // Binds without reading, so the stored tree can be dropped before any Reload. The nodes in the
    // widget stay as they are.
    m_bound = true;
    if (TNXHoggetto* storage = StorageObject())
        storage->DropData();
}

TNXHoggetto* TNXHorderedTree::SelectPage(int32_t id)
{
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < topLevelItemCount() && !found; ++i)
        PreOrder(topLevelItem(i), 0, [&](QTreeWidgetItem* node, int) {
            // PreOrder cannot be stopped early, so this test keeps the first match when a page
            // stands in the tree more than once.
            if (!found && KindOf(node) == TNXHnodeKind::Page && NodeId(node) == id)
                found = node;
        });
    if (!found)
        return nullptr;
    setCurrentItem(found);
    return m_book ? m_book->FindObjectById(id) : nullptr;
}

// Appends to the list without emptying it. A page that stands twice is listed twice, and an id the
// book does not know may give a null entry.
void TNXHorderedTree::GetPagesInOrder(std::vector<TNXHoggetto*>& list) const
{
    if (!StorageObject())
        return;
    for (int i = 0; i < topLevelItemCount(); ++i)
        PreOrder(topLevelItem(i), 0, [&](QTreeWidgetItem* node, int) {
            if (KindOf(node) == TNXHnodeKind::Page)
                list.push_back(m_book->FindObjectById(NodeId(node)));
        });
}

// Each entry is depth, dot, caption, such as "1.Intro" for a chapter right under the root.
// Chapters come with a null object; the root and nodes of no kind are left out, but their children
// are still visited.
void TNXHorderedTree::GetOutline(std::vector<std::pair<std::string, TNXHoggetto*>>& list) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        PreOrder(topLevelItem(i), 0, [&](QTreeWidgetItem* node, int depth) {
            const TNXHnodeKind kind = KindOf(node);
            if (kind != TNXHnodeKind::Chapter && kind != TNXHnodeKind::Page)
                return;
            TNXHoggetto* o = kind == TNXHnodeKind::Page && m_book ? m_book->FindObjectById(NodeId(node)) : nullptr;
            list.emplace_back(std::to_string(depth) + "." + Caption(node), o);
        });
}

std::string TNXHorderedTree::SelectedChapterTitle() const
{
    QTreeWidgetItem* node = currentItem();
    return KindOf(node) == TNXHnodeKind::Chapter ? Caption(node) : std::string();
}

TNXHoggetto* TNXHorderedTree::SelectedPage() const
{
    QTreeWidgetItem* node = currentItem();
    if (KindOf(node) != TNXHnodeKind::Page || !m_book)
        return nullptr;
    return m_book->FindObjectById(NodeId(node));
}

void TNXHorderedTree::AddChapter(const std::string& title, bool first)
{
    QTreeWidgetItem* selected = currentItem();
    // None covers an empty selection too, so selected is not null from here on.
    if (!StorageObject() || KindOf(selected) == TNXHnodeKind::None)
        return;
    const TNXHnodeKind k = KindOf(selected);
    // With a page selected, the new chapter goes among that page's siblings.
    QTreeWidgetItem* parent = k == TNXHnodeKind::Chapter || k == TNXHnodeKind::Root ? selected : selected->parent();
    // A page at the top level has a null parent, which gives None and is refused below.
    const TNXHnodeKind pk = KindOf(parent);
    if (pk != TNXHnodeKind::Chapter && pk != TNXHnodeKind::Root)
        return;
    Item* node = MakeNode(parent, first ? 0 : -1, TNXHnodeKind::Chapter, -1, title, "i.hlp");
    parent->setExpanded(true);
    setCurrentItem(node);
    if (CanEditCaption(node))
        editItem(node, 0);
}

void TNXHorderedTree::AddPage(int32_t id, bool first)
{
    QTreeWidgetItem* selected = currentItem();
    if (!StorageObject() || KindOf(selected) == TNXHnodeKind::None)
        return;
    QTreeWidgetItem* parent = KindOf(selected) == TNXHnodeKind::Page ? selected->parent() : selected;
    const TNXHnodeKind pk = KindOf(parent);
    if (pk != TNXHnodeKind::Chapter && pk != TNXHnodeKind::Root)
        return;
    // m_book needs no test here, as StorageObject returns null without a book.
    const TNXHoggetto* o = m_book->FindObjectById(id);
    if (!o)
        return;
    Item* node = MakeNode(parent, first ? 0 : -1, TNXHnodeKind::Page, id, o->GetName(), ObjectIconName());
    parent->setExpanded(true);
    setCurrentItem(node);
}

// Moves only among the siblings; the node keeps its parent, and the first one stays where it is.
void TNXHorderedTree::MoveSelectedUp()
{
    QTreeWidgetItem* node = currentItem();
    if (!m_editable || !node || KindOf(node) == TNXHnodeKind::Root)
        return;
    QTreeWidgetItem* parent = node->parent();
    const int i = parent ? parent->indexOfChild(node) : indexOfTopLevelItem(node);
    if (i <= 0)
        return;
    Place(this, node, parent, i - 1);
    // Taking the item out moved the current item elsewhere, so it is set again.
    setCurrentItem(node);
}

void TNXHorderedTree::MoveSelectedDown()
{
    QTreeWidgetItem* node = currentItem();
    if (!m_editable || !node || KindOf(node) == TNXHnodeKind::Root)
        return;
    QTreeWidgetItem* parent = node->parent();
    const int i = parent ? parent->indexOfChild(node) : indexOfTopLevelItem(node);
    const int c = parent ? parent->childCount() : topLevelItemCount();
    if (i >= c - 1)
        return;
    // One step is enough because the node is taken out first: moving A in A, B, C leaves B, C, and
    // inserting at 1 gives B, A, C.
    Place(this, node, parent, i + 1);
    setCurrentItem(node);
}

// Nodes of the chapter tree go without a question. In the other tree OnDel has to set accept, so
// without a handler nothing is deleted.
void TNXHorderedTree::DeleteNode(QTreeWidgetItem* node)
{
    if (!m_editable || !node || KindOf(node) == TNXHnodeKind::Root)
        return;
    // Exceptions from the handlers end here, as this can run inside a key event and Qt does not
    // support exceptions passing through its event handling.
    try {
        if (m_objects != 0) {
            bool accept = false;
            if (OnDel)
                OnDel(this, node, accept);
            if (!accept)
                return;
        }
        // The item takes itself out of the tree when deleted, so an OnDel handler that accepts
        // must not delete it as well.
        delete node; // with its subtree; the pages stay in the book
        if (OnAfterDel)
            OnAfterDel(this);
    } catch (const std::exception&) {
    }
}

// Dropped on a page, the node lands just before it; on a chapter or the root, it becomes the first
// child.
void TNXHorderedTree::DropSelectedOn(QTreeWidgetItem* target)
{
    QTreeWidgetItem* node = currentItem();
    if (!m_editable || !node || !target || node == target || KindOf(node) == TNXHnodeKind::Root
        || KindOf(target) == TNXHnodeKind::None)
        return;
    for (QTreeWidgetItem* p = target->parent(); p; p = p->parent())
        if (p == node)
            return; // not into its own subtree
    if (KindOf(target) == TNXHnodeKind::Page) {
        QTreeWidgetItem* parent = target->parent();
        if (QTreeWidgetItem* old = node->parent())
            old->removeChild(node);
        else
            takeTopLevelItem(indexOfTopLevelItem(node));
        // Looked up after the removal, which may have shifted the target: dropping A on C in A, B,
        // C leaves B, C, so C is at 1 and the result is B, A, C.
        const int at = parent ? parent->indexOfChild(target) : indexOfTopLevelItem(target);
        if (parent)
            parent->insertChild(at, node);
        else
            insertTopLevelItem(at, node);
    } else {
        Place(this, node, target, 0);
        target->setExpanded(true);
    }
    setCurrentItem(node);
}

// Reached only for changes the tree did not make itself. A chapter's new caption lives in its node
// alone until the tree is stored.
void TNXHorderedTree::NodeEdited(QTreeWidgetItem* node)
{
    const TNXHnodeKind kind = KindOf(node);
    if (kind == TNXHnodeKind::Page && m_book)
        if (TNXHoggetto* o = m_book->FindObjectById(NodeId(node)))
            o->SetName(FieldTextInCodePage(node->text(0).toStdString(), CodePage()));
    if (OnRenameItem)
        OnRenameItem(this);
}

// The root's caption can be edited even when the tree is not editable. Page names can be changed
// here only in the tree of the other object type, not in the chapter tree.
bool TNXHorderedTree::CanEditCaption(const QTreeWidgetItem* node) const
{
    switch (KindOf(node)) {
    case TNXHnodeKind::Root: return true;
    case TNXHnodeKind::Chapter: return m_editable;
    case TNXHnodeKind::Page: return m_editable && m_objects != 0;
    default: return false;
    }
}

bool TNXHorderedTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Stops any request for an editor on a fixed caption, whichever way it was made;
    // NoEditTriggers goes on to the base class.
    if (trigger != QAbstractItemView::NoEditTriggers && !CanEditCaption(itemFromIndex(index)))
        return false;
    return QTreeWidget::edit(index, trigger, event);
}

void TNXHorderedTree::keyPressEvent(QKeyEvent* event)
{
    // While a caption is being edited, Delete and F2 are left to the base class.
    if (event->modifiers() == Qt::NoModifier && state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Delete) {
            // The key is used up even when DeleteNode refuses.
            DeleteNode(currentItem());
            return;
        }
        if (event->key() == Qt::Key_F2) {
            if (QTreeWidgetItem* node = currentItem(); node && CanEditCaption(node))
                editItem(node, 0);
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void TNXHorderedTree::mousePressEvent(QMouseEvent* event)
{
    // A right click makes the node under the pointer current before the base class handles the
    // press.
    if (event->button() == Qt::RightButton && m_leftMouseSelect)
        if (QTreeWidgetItem* node = itemAt(event->position().toPoint()))
            setCurrentItem(node);
    QTreeWidget::mousePressEvent(event);
}

bool TNXHorderedTree::AcceptsDrag(QObject* source, QTreeWidgetItem* target) const
{
    // The source is null for a drag from another application, and the target is null over empty
    // space; both are refused.
    if (!m_editable || !source || KindOf(target) == TNXHnodeKind::None)
        return false;
    // Nodes of a tree and objects of a list view are the drags the tree takes.
    return source == this || source->inherits("TNXHorderedTree") || source->inherits("TNXHListView");
}

void TNXHorderedTree::dragEnterEvent(QDragEnterEvent* event)
{
    // The target is not looked at yet: Qt sends move events only after an accepted enter, and the
    // pointer may come in over empty space. Each move then checks the node beneath it.
    if (m_editable && event->source() && (event->source()->inherits("TNXHorderedTree")
                                          || event->source()->inherits("TNXHListView")))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TNXHorderedTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (AcceptsDrag(event->source(), itemAt(event->position().toPoint())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TNXHorderedTree::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    QObject* source = event->source();
    // The tree moves its nodes itself; the view's own move is not used.
    event->setDropAction(Qt::IgnoreAction);
    // With IgnoreAction as the result, the view where the drag began does not remove its selected
    // rows, which would delete the node just moved.
    event->accept();
    try {
        if (!AcceptsDrag(source, target))
            return;
        // The handler runs before the tree's own move and for other sources too. It must leave
        // target alive, because the move still uses it.
        if (OnDragDrop)
            OnDragDrop(this, source, target);
        if (source == this)
            DropSelectedOn(target);
    } catch (const std::exception&) {
    }
}

// Null once the book is destroyed, as QPointer clears itself.
TNXHset* TNXHorderedTree::LinkedNXHset() const { return m_book.data(); }
