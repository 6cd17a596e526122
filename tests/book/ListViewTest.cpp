// The object list: filling, sorting, renaming, deleting and finding.
#include "BookFakes.h"
#include "book/uNXHListView.h"
#include "platform/ProgramKind.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <gtest/gtest.h>

namespace listViewTest {

namespace {

// Gives each test a book with at least three pages and a list already linked to it. The book is
// declared before the list, so the list is destroyed first and never outlives the book it points
// to.
class ListViewTest : public ::testing::Test, public BookTestBase {
protected:
    ListViewTest()
    {
        // Tops the book up to three pages instead of adding three, so the row counts below do not
        // depend on how many pages a new book starts with.
        while (book.ObjectCount(0) < 3)
            book.NewObject(TOggettiHel::testoHtml);
        list.SetLinkedNXHset(&book);
    }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            out.push_back(list.Caption(list.topLevelItem(i)));
        return out;
    }
    TNXHoggetto* Image(const std::string& name, const std::string& file, int32_t size)
    {
        TNXHoggetto* o = book.NewObject(TOggettiHel::immagine);
        o->SetName(name);
        o->Rec().Set(RecImage::FileName, file);
        o->Rec().Set(RecImage::DataSize, size);
        return o;
    }
    void Press(int key)
    {
        // sendEvent delivers the key before it returns, so a test can check the result on the next
        // line without running an event loop.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&list, &e);
    }

    TNXHset book;
    TNXHListView list;
};

} // namespace

TEST_F(ListViewTest, PageListShowsPageNumbers)
{
    list.SetObjects(0);
    list.Reload();
    ASSERT_EQ(list.topLevelItemCount(), 3);
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* item = list.topLevelItem(i);
        seen.push_back(item->text(3).toStdString() + "/" + item->text(4).toStdString());
    }
    // Sorting the collected texts makes the comparison independent of the order in which the list
    // shows its rows.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"0/000000", "1/000001", "2/000002"}));
}

TEST_F(ListViewTest, FillingFiltersAndOrdersBySize)
{
    for (const char* address : {"http://a/", "vorta://otro.nxh|3", "mailto:b@c"}) {
        TNXHoggetto* link = book.NewObject(TOggettiHel::internetLink);
        link->SetName(address);
    }
    list.SetObjects(1);
    int reloads = 0;
    list.OnReload = [&](TNXHListView*) { ++reloads; };
    list.Reload();
    // Three links went in but two rows are expected: the list for type 1 leaves one of these
    // addresses out.
    EXPECT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(reloads, 1);

    // Parameter objects of kind 11 only; the owner's filter has the last word.
    for (uint8_t kind : {11, 3, 11}) {
        TNXHoggetto* p = book.NewObject(TOggettiHel::dbloc);
        p->Rec().Set(RecParam::Kind, kind);
    }
    list.SetObjects(13);
    list.Reload();
    const int shownParams = list.topLevelItemCount();
    EXPECT_EQ(shownParams, 2);
    list.OnFilter = [](TNXHListView*, TNXHoggetto*, bool& show) { show = false; };
    list.Reload();
    EXPECT_EQ(list.topLevelItemCount(), 0);
    list.OnFilter = nullptr;

    // Only the size order gives chica, media, grande (20, 300, 900). By name it would be chica,
    // grande, media, and by file name media, grande, chica.
    Image("grande", "b.gif", 900);
    Image("chica", "c.gif", 20);
    Image("media", "a.gif", 300);
    list.SetObjects(5);
    list.Reload();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"chica", "media", "grande"}));
}

TEST_F(ListViewTest, ColumnSorting)
{
    Image("Zeta", "b.gif", 5);
    Image("alfa", "C.gif", 10);
    Image("Beta", "a.gif", 7);
    list.SetObjects(5);
    list.Reload();
    // File names are compared without regard to case: a.gif, b.gif, C.gif. A plain byte comparison
    // would put C.gif, and so alfa, first.
    list.SortByColumn(2);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Beta", "Zeta", "alfa"}));
    list.SortByColumn(0);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"alfa", "Beta", "Zeta"}));
    list.SortByColumn(4); // no order of its own
    EXPECT_EQ(Captions(), (std::vector<std::string>{"alfa", "Beta", "Zeta"}));
    // Sizes must compare as numbers, 5, 7, 10. Compared as text, "10" would come first and put
    // alfa at the top.
    list.SortByColumn(1);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Zeta", "Beta", "alfa"}));
}

TEST_F(ListViewTest, RenamingKeywordsKeepsNamesUnique)
{
    TNXHoggetto* a = book.NewObject(TOggettiHel::keyword);
    a->SetName("perro");
    TNXHoggetto* b = book.NewObject(TOggettiHel::keyword);
    b->SetName("gato");
    list.SetObjects(4);
    list.Reload();
    int starts = 0, stops = 0;
    list.OnEditStart = [&](TNXHListView*) { ++starts; };
    list.OnEditStop = [&](TNXHListView*) { ++stops; };
    QTreeWidgetItem* item = list.findItems("gato", Qt::MatchExactly).first();
    // Setting the text of column 0 acts as a user's edit. The name is already taken by the other
    // keyword, so a number is appended.
    item->setText(0, "perro");
    EXPECT_EQ(b->GetName(), "perro 1");
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
    // The object's own name must not count as a clash, or this would get another number.
    item->setText(0, "PERRO 1"); // only the case differs
    EXPECT_EQ(b->GetName(), "PERRO 1");

    // The reading program renames nothing.
    platform::setProgramKind(platform::ProgramKind::Reading);
    item->setText(0, "rata");
    // The program kind is set through a free function and not on the list, so it has to be put
    // back before other tests run.
    platform::setProgramKind(platform::ProgramKind::Authoring);
    EXPECT_EQ(b->GetName(), "PERRO 1");
}

TEST_F(ListViewTest, DeleteAsksTheOwner)
{
    list.SetObjects(0);
    list.Reload();
    list.setCurrentItem(list.topLevelItem(0));
    // No OnDel handler is set yet, so nobody accepts the deletion and all three rows stay.
    Press(Qt::Key_Delete);
    EXPECT_EQ(list.topLevelItemCount(), 3);
    int after = 0;
    list.OnDel = [](TNXHListView*, QTreeWidgetItem*, bool& accept) { accept = true; };
    list.OnAfterDel = [&](TNXHListView*) { ++after; };
    Press(Qt::Key_Delete);
    EXPECT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(book.LiveObjectCount(0), 3); // the object is the owner's business
}

TEST_F(ListViewTest, SelectionsLeavePageZeroOutUnlessAsked)
{
    list.SetObjects(0);
    list.Reload();
    // Page 0 can be selected and reported as the current id, yet GetSelectedObjects leaves it out.
    // Only SelectAll with true hands it over.
    list.SelectObject(MakeObjectId(0, 0));
    EXPECT_EQ(list.SelectedObjectId(), MakeObjectId(0, 0));
    std::vector<TNXHoggetto*> chosen;
    list.GetSelectedObjects(chosen);
    EXPECT_TRUE(chosen.empty());
    list.SelectAll(chosen, false);
    EXPECT_EQ(chosen.size(), 2u);
    chosen.clear();
    list.SelectAll(chosen, true);
    EXPECT_EQ(chosen.size(), 3u);
    chosen.clear();
    list.GetSelectedObjects(chosen);
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(ListViewTest, FindNextItem)
{
    Image("Casa", "a.gif", 1);
    Image("perro", "b.gif", 2);
    Image("casita", "c.gif", 3);
    list.SetObjects(5);
    list.Reload();
    FindNextListItem(&list, "CAS");
    EXPECT_EQ(list.Caption(list.currentItem()), "Casa");
    // The search goes on after the current row, so it passes Casa and perro. It does not wrap
    // round, which is why the third call ends with nothing selected.
    FindNextListItem(&list, "cas");
    EXPECT_EQ(list.Caption(list.currentItem()), "casita");
    FindNextListItem(&list, "cas"); // no later match
    EXPECT_TRUE(list.selectedItems().isEmpty());
}

TEST_F(ListViewTest, ForgetsADestroyedBook)
{
    auto other = std::make_unique<TNXHset>();
    other->NewObject(TOggettiHel::testoHtml);
    list.SetLinkedNXHset(other.get());
    list.Reload();
    EXPECT_EQ(list.topLevelItemCount(), 1);
    // The list holds a plain pointer to the book, so destroying the book must clear both the link
    // and the rows that refer to its objects.
    other.reset();
    EXPECT_EQ(list.LinkedNXHset(), nullptr);
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

} // namespace listViewTest
