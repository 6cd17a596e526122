// The chapter tree: the node stream it keeps in the book, the placement of
// stored lines, and the author's edits (moves, drops, deletions, renames).
#include "BookFakes.h"
#include "book/uNXHorderedTree.h"

#include <QKeyEvent>
#include <algorithm>
#include <QApplication>
#include <gtest/gtest.h>

namespace orderedTreeTest {

namespace {

// Each test starts from a fresh book of four pages, P0 to P3, with the tree already linked to it.
// Tests feed the tree raw stream text through Store, act on it, and compare the outcome as text
// through Shape.
class OrderedTreeTest : public ::testing::Test, public BookTestBase {
protected:
    OrderedTreeTest()
    {
        // The root's caption comes from this name without its folder: "libro.nxh".
        book.SetFileNameField("/libros/libro.nxh");
        // Counts up to four instead of adding four, so pages a new book might already hold are
        // included and the indexes stay 0 to 3.
        while (book.ObjectCount(0) < 4)
            book.NewObject(TOggettiHel::testoHtml);
        // The name repeats the index, so a stream line with id 3 can be matched to the caption P3
        // by eye.
        for (int i = 0; i < 4; ++i)
            book.ObjectAt(0, i)->SetName("P" + std::to_string(i));
        tree.SetLinkedNXHset(&book);
    }
    void Store(const std::string& stream)
    {
        book.GetChapterTreeObject()->SetMemoryData(std::make_unique<TMemoryStream>(stream));
        tree.Reload();
    }
    // The tree as "caption/caption..." lines in pre-order, children indented.
    std::string Shape() const
    {
        std::string out;
        // A std::function, because the lambda has to call itself by name.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* n, int depth) {
            out += std::string(static_cast<size_t>(depth) * 2, ' ') + tree.Caption(n) + "\n";
            for (int i = 0; i < n->childCount(); ++i)
                walk(n->child(i), depth + 1);
        };
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            walk(tree.topLevelItem(i), 0);
        return out;
    }
    QTreeWidgetItem* Find(const std::string& caption) const
    {
        // Captions are single-byte Latin-1, hence fromLatin1. The search covers every level; when
        // two nodes share a caption the first one found is returned.
        const auto found = tree.findItems(QString::fromLatin1(caption.c_str()), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    void Press(int key)
    {
        // sendEvent delivers at once and straight to the tree, so neither keyboard focus nor a
        // running event loop is needed.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&tree, &e);
    }

    // Declared before the tree, so the tree is destroyed first, while its book still exists.
    TNXHset book;
    TNXHorderedTree tree;
};

// Each line is "a" and the level, an id, and a caption, ended by CR LF. Here -2 marks the root and
// -3 a chapter; other ids are pages, so "a2,3,x" is page 3 under the chapter. The "x" is not
// shown, since a live page supplies its own name. A letter from a to f right after \xED would be
// swallowed by the escape.
const char* const kChapterStream = "a0,-2,libro.nxh\r\na1,0,x\r\na1,-3,Cap\xEDtulo 1\r\na2,3,x\r\na2,1,x\r\na1,2,x\r\n";

} // namespace

TEST_F(OrderedTreeTest, BookWithoutStoredTreeListsItsPages)
{
    // Deleting page 2 leaves a gap: the remaining pages keep the ids 0, 1 and 3 and are not
    // renumbered.
    book.ObjectAt(0, 2)->Delete();
    tree.Reload();
    EXPECT_EQ(Shape(), "libro.nxh\n  P0\n  P1\n  P3\n");
    // StoreTree was not called: after Reload the default list is already in the book's stream.
    EXPECT_EQ(book.GetChapterTreeObject()->ReadDataBytes(), "a0,-2,libro.nxh\r\na1,0,x\r\na1,1,x\r\na1,3,x\r\n");
}

TEST_F(OrderedTreeTest, StoredTreeRoundTrip)
{
    // Renamed so that the node of page 3 shows that captions come from the page and not from the
    // stream.
    book.ObjectAt(0, 3)->SetName("Intro");
    Store(kChapterStream);
    EXPECT_EQ(Shape(), "libro.nxh\n  P0\n  Cap\xEDtulo 1\n    Intro\n    P1\n  P2\n");
    EXPECT_TRUE(messages.shown.empty());
    tree.StoreTree();
    // Byte for byte the same, so page lines are written with "x" again and not with the page's
    // name.
    EXPECT_EQ(book.GetChapterTreeObject()->ReadDataBytes(), kChapterStream);

    std::vector<TNXHoggetto*> pages;
    // Pre-order, pages without chapters: P0, Intro, P1, P2. Page 3 therefore comes second.
    tree.GetPagesInOrder(pages);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[1], book.ObjectAt(0, 3));
    std::vector<std::pair<std::string, TNXHoggetto*>> outline;
    // The outline leaves out the root but includes chapters, with a null object. The number before
    // the dot is the node's level, not its position: the chapter is at level 1 and Intro, below
    // it, at level 2.
    tree.GetOutline(outline);
    ASSERT_EQ(outline.size(), 5u);
    EXPECT_EQ(outline[1].first, "1.Cap\xEDtulo 1");
    EXPECT_EQ(outline[1].second, nullptr);
    EXPECT_EQ(outline[2].first, "2.Intro");

    // Discarding the stored tree brings back the default one.
    tree.DiscardStoredTree();
    tree.Reload();
    EXPECT_EQ(Shape(), "libro.nxh\n  P0\n  P1\n  P2\n  Intro\n");
}

TEST_F(OrderedTreeTest, StoredLinesOfMissingOrForeignObjects)
{
    // Page 7 is gone: the node keeps the stored caption.
    Store("a0,-2,libro.nxh\r\na1,7,Vieja\r\na1,-1,suelto\r\n");
    // A line with id -1 also keeps the caption it was stored with.
    EXPECT_EQ(Shape(), "libro.nxh\n  Vieja\n  suelto\n");
    EXPECT_EQ(TNXHorderedTree::KindOf(Find("Vieja")), TNXHnodeKind::Page);

    // In a prototype tree a page id is of another type.
    TNXHorderedTree protos;
    // Prototype trees work on objects of type 12 and have a stream object of their own, so the
    // Store helper, which writes the chapter tree's, cannot be used here.
    protos.SetObjects(12);
    protos.SetLinkedNXHset(&book);
    book.GetPrototypeTreeObject()->SetMemoryData(std::make_unique<TMemoryStream>("a0,-2,libro.nxh\r\na1,1,x\r\n"));
    protos.Reload();
    ASSERT_EQ(protos.topLevelItem(0)->childCount(), 1);
    // The line is not dropped: its node stays in place, captioned "*" and without a kind.
    EXPECT_EQ(protos.topLevelItem(0)->child(0)->text(0), "*");
    EXPECT_EQ(TNXHorderedTree::KindOf(protos.topLevelItem(0)->child(0)), TNXHnodeKind::None);
}

TEST_F(OrderedTreeTest, DamagedStreamIsReportedOnceAndBadLinesSkipped)
{
    // Three bad lines: "a3" skips a level after "a1", and the next two are no node lines at all.
    // They give one message between them, and the good line after them is still read.
    Store("a0,-2,libro.nxh\r\na1,0,x\r\na3,1,x\r\nbasura\r\nzz\r\na1,2,x\r\n");
    EXPECT_EQ(Shape(), "libro.nxh\n  P0\n  P2\n");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "E:error loading nodes");

    messages.shown.clear();
    // This line counts as a decoding error, which has its own message, and reading goes on after
    // it as well.
    Store("a0,-2,libro.nxh\r\n?\r\na1,1,x\r\n");
    EXPECT_EQ(Shape(), "libro.nxh\n  P1\n");
    EXPECT_EQ(messages.shown, std::vector<std::string>{"E:error decoding nodes"});
}

TEST_F(OrderedTreeTest, ACaptionWithALineBreakIsStoredOnItsOwnLine)
{
    // The book's file name, and so the root's caption, may hold line
    // breaks; a chapter's caption edited in may too.
    for (const char* name : {"/libros/libro\nuno.nxh", "/libros/libro\r\nuno.nxh", "/libros/libro\runo.nxh"}) {
        SCOPED_TRACE(name);
        book.SetFileNameField(name);
        // Without this the chapter stored in the previous round would come back, and the line
        // count below would be seven.
        tree.DiscardStoredTree();
        tree.Reload();
        tree.setCurrentItem(tree.topLevelItem(0));
        // The tree was not made editable, yet AddChapter works: being read-only does not hold back
        // this call.
        tree.AddChapter("Cap\ntulo", false);
        tree.StoreTree();
        const std::string stream = book.GetChapterTreeObject()->ReadDataBytes();
        // One line per node: the root, four pages, the chapter.
        EXPECT_EQ(std::count(stream.begin(), stream.end(), '\n'), 6) << stream;
        EXPECT_EQ(std::count(stream.begin(), stream.end(), '\r'), 6) << stream;
        messages.shown.clear();
        tree.Reload();
        EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
        // The line break has become a single space.
        EXPECT_NE(Find("Cap tulo"), nullptr) << Shape();
    }
}

TEST_F(OrderedTreeTest, AVeryDeepStreamIsCutAtTheDepthBoundReportedOnce)
{
    // Chapters nested 30,000 deep, then a page at the first level again.
    std::string stream = "a0,-2,libro.nxh\r\n";
    for (int level = 1; level <= 30000; ++level)
        stream += "a" + std::to_string(level) + ",-3,C" + std::to_string(level) + "\r\n";
    stream += "a1,1,x\r\n";
    Store(stream);
    // Levels 200 to 30000 are cut, 29,801 lines, and still there is one message.
    ASSERT_EQ(messages.shown, std::vector<std::string>{"E:error loading nodes"});

    // The chain holds 200 levels, the root's included; the page after it
    // is read as usual.
    int levels = 0;
    QTreeWidgetItem* deepest = tree.topLevelItem(0);
    // Following first children is enough: each chapter has at most one child chapter, and the page
    // read later is the root's second child.
    for (QTreeWidgetItem* n = deepest; n; n = n->childCount() > 0 ? n->child(0) : nullptr) {
        ++levels;
        deepest = n;
    }
    EXPECT_EQ(levels, 200);
    EXPECT_EQ(tree.Caption(deepest), "C199");
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree.Caption(tree.topLevelItem(0)->child(1)), "P1");

    // Stored again, the tree is what was kept, each level once.
    tree.StoreTree();
    const std::string stored = book.GetChapterTreeObject()->ReadDataBytes();
    // The 200 levels of the chain and the page after it.
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 201);
    EXPECT_NE(stored.find("a199,-3,C199\r\na1,1,x\r\n"), std::string::npos);
    std::vector<std::pair<std::string, TNXHoggetto*>> outline;
    tree.GetOutline(outline);
    // 199 chapters and the page, without the root. C199 is at index 198, while its number is its
    // level, 199.
    ASSERT_EQ(outline.size(), 200u);
    EXPECT_EQ(outline[198].first, "199.C199");
}

TEST_F(OrderedTreeTest, MovesKeepToSiblings)
{
    Store(kChapterStream);
    tree.SetEditable(true);
    tree.setCurrentItem(Find("Cap\xEDtulo 1"));
    // The chapter moves with its whole subtree, one place among its siblings.
    tree.MoveSelectedUp();
    EXPECT_EQ(Shape(), "libro.nxh\n  Cap\xEDtulo 1\n    P3\n    P1\n  P0\n  P2\n");
    tree.MoveSelectedUp(); // already first
    tree.setCurrentItem(Find("P2"));
    tree.MoveSelectedDown(); // already last
    EXPECT_EQ(Shape(), "libro.nxh\n  Cap\xEDtulo 1\n    P3\n    P1\n  P0\n  P2\n");
    tree.setCurrentItem(Find("Cap\xEDtulo 1"));
    // Two steps down, past P0 and then past P2; the chapter does not enter or leave any parent on
    // the way.
    tree.MoveSelectedDown();
    tree.MoveSelectedDown();
    EXPECT_EQ(Shape(), "libro.nxh\n  P0\n  P2\n  Cap\xEDtulo 1\n    P3\n    P1\n");
    // The moved order is what the book keeps.
    tree.StoreTree();
    tree.Reload();
    EXPECT_EQ(Shape(), "libro.nxh\n  P0\n  P2\n  Cap\xEDtulo 1\n    P3\n    P1\n");
    tree.setCurrentItem(tree.topLevelItem(0));
    tree.MoveSelectedDown(); // the root stays
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
}

TEST_F(OrderedTreeTest, DropsMoveTheSelectedNode)
{
    Store(kChapterStream);
    tree.SetEditable(true);
    const std::string before = Shape();
    tree.setCurrentItem(Find("Cap\xEDtulo 1"));
    // Accepting this drop would cut the chapter loose from the root and make it its own
    // descendant.
    tree.DropSelectedOn(Find("P3")); // into its own subtree
    EXPECT_EQ(Shape(), before);
    tree.setCurrentItem(Find("P2"));
    tree.DropSelectedOn(Find("Cap\xEDtulo 1")); // first child of the chapter
    EXPECT_EQ(Shape(), "libro.nxh\n  P0\n  Cap\xEDtulo 1\n    P2\n    P3\n    P1\n");
    tree.setCurrentItem(Find("P0"));
    // Dropping on a page puts the node before it, among that page's siblings, so P0 changes parent
    // here.
    tree.DropSelectedOn(Find("P1")); // before the page
    EXPECT_EQ(Shape(), "libro.nxh\n  Cap\xEDtulo 1\n    P2\n    P3\n    P0\n    P1\n");
}

// SetEditable is not called, so this is the tree's initial state. Each action tried would change
// the shape in an editable tree: P0 has siblings below it, and P2 is dropped on a chapter.
TEST_F(OrderedTreeTest, ReadOnlyTreeChangesNothing)
{
    Store(kChapterStream);
    const std::string before = Shape();
    tree.setCurrentItem(Find("P0"));
    tree.MoveSelectedDown();
    Press(Qt::Key_Delete);
    tree.setCurrentItem(Find("P2"));
    tree.DropSelectedOn(Find("Cap\xEDtulo 1"));
    EXPECT_EQ(Shape(), before);
}

TEST_F(OrderedTreeTest, DeletingNodes)
{
    Store(kChapterStream);
    tree.SetEditable(true);
    int afterDel = 0;
    // Called once for each deletion, not for each node: the chapter takes two pages with it and
    // the count is 1.
    tree.OnAfterDel = [&](TNXHorderedTree*) { ++afterDel; };
    tree.setCurrentItem(Find("Cap\xEDtulo 1"));
    Press(Qt::Key_Delete);
    EXPECT_EQ(Shape(), "libro.nxh\n  P0\n  P2\n");
    EXPECT_EQ(afterDel, 1);
    EXPECT_NE(book.ObjectAt(0, 3), nullptr); // the pages stay in the book
    EXPECT_FALSE(book.ObjectAt(0, 3)->IsFree());
    tree.DeleteNode(tree.topLevelItem(0)); // never the root
    EXPECT_EQ(tree.topLevelItemCount(), 1);

    // A prototype tree deletes only what its owner accepts.
    TNXHoggetto* proto = book.NewObject(TOggettiHel::custom);
    proto->SetName("Reloj");
    TNXHorderedTree protos;
    protos.SetObjects(12);
    protos.SetEditable(true);
    protos.SetLinkedNXHset(&book);
    protos.Reload();
    QTreeWidgetItem* node = protos.topLevelItem(0)->child(0);
    // Without an OnDel handler the deletion is refused, so node is still valid for the second
    // attempt.
    protos.DeleteNode(node);
    EXPECT_EQ(protos.topLevelItem(0)->childCount(), 1);
    bool asked = false;
    // The answer goes back through the accept reference. After the accepted deletion node must not
    // be used again.
    protos.OnDel = [&](TNXHorderedTree*, QTreeWidgetItem* n, bool& accept) {
        asked = n == node;
        accept = true;
    };
    protos.DeleteNode(node);
    EXPECT_TRUE(asked);
    EXPECT_EQ(protos.topLevelItem(0)->childCount(), 0);
}

TEST_F(OrderedTreeTest, AddingAndRenaming)
{
    Store(kChapterStream);
    tree.SetEditable(true);
    tree.setCurrentItem(Find("P1"));
    // The true flag puts the new node first among its siblings, which the index 0 below confirms.
    // The new node also becomes the current one.
    tree.AddPage(MakeObjectId(0, 0), true); // a page's parent takes it
    EXPECT_EQ(tree.currentItem()->parent(), Find("Cap\xEDtulo 1"));
    EXPECT_EQ(Find("Cap\xEDtulo 1")->indexOfChild(tree.currentItem()), 0);
    tree.setCurrentItem(Find("P2"));
    // With false the chapter goes to the end. P2 is a page, so its parent, the root, takes it.
    tree.AddChapter("Anexo", false);
    EXPECT_EQ(tree.SelectedChapterTitle(), "Anexo");
    tree.AddPage(MakeObjectId(0, 99), false); // no such page
    EXPECT_EQ(tree.SelectedChapterTitle(), "Anexo");
    // P0 now stands at two nodes: one page may appear in the tree more than once.
    EXPECT_EQ(Shape(), "libro.nxh\n  P0\n  Cap\xEDtulo 1\n    P0\n    P3\n    P1\n  P2\n  Anexo\n");

    int renamed = 0;
    tree.OnRenameItem = [&](TNXHorderedTree*) { ++renamed; };
    EXPECT_EQ(tree.SelectPage(MakeObjectId(0, 3)), book.ObjectAt(0, 3));
    // Changing the item's text is the rename: it reaches the page's name, converted from Unicode
    // to one Latin-1 byte per letter, and is reported once.
    tree.currentItem()->setText(0, QString::fromUtf8("Pr\xC3\xB3logo"));
    EXPECT_EQ(book.ObjectAt(0, 3)->GetName(), "Pr\xF3logo");
    EXPECT_EQ(renamed, 1);
    EXPECT_EQ(tree.SelectedPage(), book.ObjectAt(0, 3));
}

TEST_F(OrderedTreeTest, ForgetsADestroyedBook)
{
    // On the heap, so that the book can be destroyed while the tree is still alive.
    auto other = std::make_unique<TNXHset>();
    other->NewObject(TOggettiHel::testoHtml);
    tree.SetLinkedNXHset(other.get());
    tree.Reload();
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    // The tree must drop both its link and its nodes, since the nodes stand for objects of the
    // destroyed book.
    other.reset();
    EXPECT_EQ(tree.LinkedNXHset(), nullptr);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    tree.Reload(); // nothing to show, nothing to break
}

} // namespace orderedTreeTest
