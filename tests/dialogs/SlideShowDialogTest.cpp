// The slide show editor on a small book: the chain it reads from the page
// records, the edits of its list, and the chain written back, saved and
// read again.
#include "DialogFixture.h"

#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "dialogs/u3slidesF.h"
#include "foundation/KoSpin.h"
#include "foundation/u3Utils_settings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <string>
#include <utility>
#include <vector>

namespace slideShowDialogTest {

using namespace dialogfixture;

namespace {

struct Link {
    int page;  // index into the fixture's pages
    int time;  // seconds
    int next;  // index into the fixture's pages, -1 none, -2 a slot with no page
};

class SlideShowDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPageViewServices();
        book.NewBook();
        for (const char* name : {"Portada", "Uno", "Dos", "Tres", "Cuatro", "Cinco"})
        {
            pages.push_back(NewPage(book, name, std::string("<Z S0 >") + name));
            ids.push_back(pages.back()->GetId());
            names.push_back(name);
        }
        for (TNXHtesto* p : pages) {
            p->Rec().Set(RecPage::SlideDelay, 5);
            p->Rec().Set(RecPage::NextSlide, -1);
        }
        editor.SetLinkedNXHset(&book);
        editor.resize(400, 300);
    }
    void TearDown() override { editor.ClearView(); }

    void Chain(const std::vector<Link>& links)
    {
        for (const Link& l : links) {
            pages[l.page]->Rec().Set(RecPage::SlideDelay, static_cast<int16_t>(l.time));
            pages[l.page]->Rec().Set(RecPage::NextSlide, l.next >= 0 ? pages[l.next]->GetId() : l.next == -1 ? -1 : 777);
        }
    }
    std::unique_ptr<TFslides> Open(int start = 0)
    {
        auto d = std::make_unique<TFslides>(nullptr, &editor);
        d->SetStartPage(start >= 0 ? pages[start] : nullptr);
        d->show();
        QCoreApplication::processEvents();
        return d;
    }
    // The rows as "name time", one a line.
    static std::string Rows(const TFslides& d)
    {
        std::string all;
        for (int i = 0; i < d.ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = d.ListView1->topLevelItem(i);
            all += row->text(0).toStdString() + " " + row->text(1).toStdString() + " #" + row->text(2).toStdString() +
                   (row->isSelected() ? " *" : "") + "\n";
        }
        return all;
    }
    std::string Row(int page, int time, bool selected = false) const
    {
        return names[page] + " " + std::to_string(time) + " #" + std::to_string(ids[page]) +
               (selected ? " *" : "") + "\n";
    }
    void SelectRow(TFslides& d, int row)
    {
        d.ListView1->clearSelection();
        d.ListView1->topLevelItem(row)->setSelected(true);
        d.ListView1->setCurrentItem(d.ListView1->topLevelItem(row));
    }
    void PickPage(TFslides& d, int page) { d.NXHListViewPag->SelectObject(pages[page]->GetId()); }
    // The chain as the records hold it: start, then "id:time" per step.
    std::string StoredChain(TNXHset& from, int start)
    {
        std::string walk;
        TNXHoggetto* p = from.FindObjectById(ids[start]);
        for (int guard = 0; p && guard < 10; ++guard) {
            walk += p->GetName() + ":" + std::to_string(p->Rec().Get(RecPage::SlideDelay)) + ">";
            const int32_t next = p->Rec().Get(RecPage::NextSlide);
            if (next < 0) {
                walk += "end";
                break;
            }
            p = from.FindObjectById(next);
            if (p == from.FindObjectById(ids[start])) {
                walk += "loop";
                break;
            }
        }
        return walk;
    }

    TNXHset book;
    TInsiemeCornici editor;
    std::vector<TNXHtesto*> pages;
    std::vector<int32_t> ids;
    std::vector<std::string> names;
};

} // namespace

TEST_F(SlideShowDialog, TheChainIsReadFromTheStartPage)
{
    struct Case {
        const char* what;
        std::vector<Link> links;
        std::vector<std::pair<int, int>> rows; // page, time shown
    };
    const Case cases[] = {
        {"a chain that ends: the last slide shows 0", {{0, 5, 1}, {1, 3, 2}, {2, 4, -1}}, {{1, 3}, {2, 0}}},
        {"the start page's own negative time: no slide", {{0, -1, 1}, {1, 3, 2}}, {}},
        {"a page with a negative time ends it, shown with 0", {{0, 5, 1}, {1, 3, 2}, {2, -1, 3}, {3, 7, -1}},
         {{1, 3}, {2, 0}}},
        {"a next page that is not there ends it", {{0, 5, 1}, {1, 3, -2}}, {{1, 3}}},
        {"a loop back to the start closes with the start page", {{0, 6, 1}, {1, 3, 2}, {2, 4, 0}},
         {{1, 3}, {2, 4}, {0, 6}}},
        {"a cycle that misses the start shows each page once", {{0, 5, 1}, {1, 3, 2}, {2, 4, 3}, {3, 2, 1}},
         {{1, 3}, {2, 4}, {3, 2}}},
        {"a page that names itself", {{0, 5, 1}, {1, 3, 1}}, {{1, 3}}},
        {"no next page at all", {{0, 5, -1}}, {}},
    };
    for (const Case& c : cases) {
        for (TNXHtesto* p : pages) {
            p->Rec().Set(RecPage::SlideDelay, 5);
            p->Rec().Set(RecPage::NextSlide, -1);
        }
        Chain(c.links);
        auto d = Open();
        std::string expected;
        for (const auto& [page, time] : c.rows)
            expected += Row(page, time);
        EXPECT_EQ(Rows(*d), expected) << c.what;
        EXPECT_EQ(d->LpagCorr->text().toStdString(), "Portada") << c.what;
    }
}

TEST_F(SlideShowDialog, WithoutAStartPageItClosesAtOnce)
{
    auto d = std::make_unique<TFslides>(nullptr, &editor);
    EXPECT_EQ(d->exec(), QDialog::Rejected);
    EXPECT_EQ(d->ListView1->topLevelItemCount(), 0);
}

TEST_F(SlideShowDialog, AddingPagesFollowsTheListRules)
{
    auto d = Open();
    // The start page cannot open the chain.
    d->AddSlide(pages[0], 5, true);
    EXPECT_EQ(Rows(*d), "");
    d->Etempo->SetValue(7);
    PickPage(*d, 2);
    d->BAddPage->click();
    PickPage(*d, 3);
    d->BAddPage->click(); // before the selected row, selected
    EXPECT_EQ(Rows(*d), Row(3, 7, true) + Row(2, 7));
    // A page already listed only has its row selected.
    PickPage(*d, 2);
    d->BAddPage->click();
    EXPECT_EQ(Rows(*d), Row(3, 7) + Row(2, 7, true));
    // Appended after the others the start page closes the loop.
    d->ListView1->clearSelection();
    d->AddSlide(pages[0], 2, false);
    EXPECT_EQ(Rows(*d), Row(3, 7) + Row(2, 7) + Row(0, 2));
}

TEST_F(SlideShowDialog, TheFillButtonsTakeThePagesInIndexOrNameOrder)
{
    pages[4]->ResetToFree();
    auto d = Open(2);
    d->Etempo->SetValue(9);
    d->Btutte->click(); // after the start page, in index order, live pages only
    EXPECT_EQ(Rows(*d), Row(3, 9) + Row(5, 9));
    d->SpeedButton4->click(); // every live page by name; the start page is not first
    EXPECT_EQ(Rows(*d), Row(5, 9) + Row(2, 9) + Row(0, 9) + Row(3, 9) + Row(1, 9));
}

TEST_F(SlideShowDialog, DraggingPlacesASlideAfterALowerTargetAndBeforeAHigherOne)
{
    Chain({{0, 5, 1}, {1, 1, 2}, {2, 2, 3}, {3, 3, 4}, {4, 4, -1}});
    auto d = Open();
    ASSERT_EQ(d->ListView1->topLevelItemCount(), 4);
    // "Uno" dropped on "Tres": after it.
    SelectRow(*d, 0);
    EXPECT_FALSE(d->AcceptsDrag(d->ListView1, d->ListView1->topLevelItem(0)));
    ASSERT_TRUE(d->AcceptsDrag(d->ListView1, d->ListView1->topLevelItem(2)));
    d->MoveByDrag(d->ListView1, d->ListView1->topLevelItem(2));
    EXPECT_EQ(Rows(*d), Row(2, 2) + Row(3, 3) + Row(1, 1, true) + Row(4, 0));
    // "Cuatro" dropped on "Dos": before it.
    SelectRow(*d, 3);
    d->MoveByDrag(d->ListView1, d->ListView1->topLevelItem(0));
    EXPECT_EQ(Rows(*d), Row(4, 0, true) + Row(2, 2) + Row(3, 3) + Row(1, 1));
    // A page from the page list goes before the row it is dropped on.
    d->Etempo->SetValue(8);
    PickPage(*d, 5);
    EXPECT_TRUE(d->AcceptsDrag(d->NXHListViewPag, nullptr));
    d->MoveByDrag(d->NXHListViewPag, d->ListView1->topLevelItem(2));
    EXPECT_EQ(Rows(*d), Row(4, 0) + Row(2, 2) + Row(5, 8, true) + Row(3, 3) + Row(1, 1));
    // The page list takes no drop.
    EXPECT_FALSE(d->AcceptsDrag(nullptr, d->ListView1->topLevelItem(0)));
}

TEST_F(SlideShowDialog, ButtonsAndKeysMoveAndRemoveSlides)
{
    Chain({{0, 5, 1}, {1, 1, 2}, {2, 2, 3}, {3, 3, -1}});
    auto d = Open();
    SelectRow(*d, 1);
    d->Bup->click();
    EXPECT_EQ(Rows(*d), Row(2, 2, true) + Row(1, 1) + Row(3, 0));
    QKeyEvent down(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(d->ListView1, &down);
    EXPECT_EQ(Rows(*d), Row(1, 1) + Row(2, 2, true) + Row(3, 0));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::sendEvent(d->ListView1, &up);
    EXPECT_EQ(Rows(*d), Row(2, 2, true) + Row(1, 1) + Row(3, 0));
    // Delete takes the row; the next one is selected, or the one before
    // when it was the last.
    QKeyEvent del(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(d->ListView1, &del);
    EXPECT_EQ(Rows(*d), Row(1, 1, true) + Row(3, 0));
    SelectRow(*d, 1);
    d->BCanc->click();
    EXPECT_EQ(Rows(*d), Row(1, 1, true));
}

TEST_F(SlideShowDialog, EditedChainIsSavedAndReadBack)
{
    Chain({{0, 5, 1}, {1, 3, 2}, {2, 4, 3}, {3, 6, -1}});
    auto d = Open();
    // Add "Cinco" before "Dos", drag "Uno" below "Tres", remove "Dos", and
    // give "Cinco" a time that is no number.
    SelectRow(*d, 1);
    d->Etempo->SetValue(12);
    PickPage(*d, 5);
    d->BAddPage->click();
    SelectRow(*d, 0);
    d->MoveByDrag(d->ListView1, d->ListView1->topLevelItem(3));
    EXPECT_EQ(Rows(*d), Row(5, 12) + Row(2, 4) + Row(3, 0) + Row(1, 3, true));
    SelectRow(*d, 1);
    d->BCanc->click();
    SelectRow(*d, 0);
    d->ListView1Click();
    EXPECT_EQ(d->EtempoCorr->text().toStdString(), "12");
    d->EtempoCorr->setText("pronto");
    SelectRow(*d, 2);
    d->ListView1Click();
    d->EtempoCorr->setText("9");
    d->BOk->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(d->Saved());
    d.reset();

    const std::string file = Folder("slides") + "diapositivas.nxh";
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    // Saving may move the objects about: from here on pages go by id.
    pages.clear();
    TNXHset again;
    ASSERT_TRUE(LoadBook(again, file));
    // The start page keeps its time; the last slide ends the chain.
    EXPECT_EQ(StoredChain(again, 0), "Portada:5>Cinco:1>Tres:0>Uno:9>end");
    // "Dos" is out of the chain but keeps its record.
    TNXHoggetto* dos = again.FindObjectById(ids[2]);
    EXPECT_EQ(dos->Rec().Get(RecPage::SlideDelay), 4);
    EXPECT_EQ(dos->Rec().Get(RecPage::NextSlide), ids[3]);

    // Opened on the saved book the dialog shows the same list.
    editor.SetLinkedNXHset(&again);
    auto reread = std::make_unique<TFslides>(nullptr, &editor);
    reread->SetStartPage(again.FindObjectById(ids[0]));
    reread->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(*reread), Row(5, 1) + Row(3, 0) + Row(1, 0));
    editor.SetLinkedNXHset(&book);
}

TEST_F(SlideShowDialog, ALoopSurvivesOkAndAnEmptyListEndsAtTheStart)
{
    Chain({{0, 6, 1}, {1, 3, 2}, {2, 4, 0}});
    {
        auto d = Open();
        d->BOk->click();
    }
    EXPECT_EQ(StoredChain(book, 0), "Portada:6>Uno:3>Dos:4>loop");
    {
        // The loop closed by hand after the last slide.
        auto d = Open();
        SelectRow(*d, 2);
        d->BCanc->click();
        d->BOk->click();
    }
    EXPECT_EQ(StoredChain(book, 0), "Portada:6>Uno:3>Dos:4>end");
    {
        auto d = Open();
        d->ListView1->clearSelection();
        d->AddSlide(pages[0], 8, false);
        d->BOk->click();
    }
    // "Dos" ended the chain and showed 0: the list's time is written.
    EXPECT_EQ(StoredChain(book, 0), "Portada:8>Uno:3>Dos:0>loop");
    {
        auto d = Open();
        d->ListView1->clear();
        d->BOk->click();
    }
    EXPECT_EQ(StoredChain(book, 0), "Portada:8>end");
}

TEST_F(SlideShowDialog, CancelStoresNothing)
{
    Chain({{0, 5, 1}, {1, 3, 2}, {2, 4, -1}});
    auto d = Open();
    d->ListView1->clear();
    d->BAnnulla->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->Saved());
    EXPECT_EQ(StoredChain(book, 0), "Portada:5>Uno:3>Dos:4>end");
}

TEST_F(SlideShowDialog, ThePreviewFollowsTheListsWhenCheckedAndIsRemembered)
{
    WriteOption("SlidePreview", "0");
    Chain({{0, 5, 1}, {1, 3, 2}, {2, 4, -1}});
    {
        auto d = Open();
        EXPECT_FALSE(d->CBpreview->isChecked());
        SelectRow(*d, 1);
        d->ListView1Click();
        EXPECT_EQ(d->PreviewPage(), pages[2]->GetId());
        EXPECT_LT(d->Preview->MainPageNumber(), 0);
        d->CBpreview->click();
        EXPECT_EQ(d->Preview->MainPageNumber(), pages[2]->Index());
        PickPage(*d, 4);
        d->NXHListViewPagClick();
        EXPECT_EQ(d->Preview->MainPageNumber(), pages[4]->Index());
        // A page link followed in the preview selects its page.
        d->PreviewDoLink(pages[3]);
        EXPECT_EQ(d->NXHListViewPag->SelectedObjectId(), pages[3]->GetId());
        EXPECT_EQ(d->Preview->MainPageNumber(), pages[3]->Index());
        EXPECT_FALSE(d->Preview->focusPolicy() & Qt::TabFocus);
    }
    EXPECT_EQ(ReadOption("SlidePreview"), "1");
    auto d = Open();
    EXPECT_TRUE(d->CBpreview->isChecked());
}

} // namespace slideShowDialogTest
