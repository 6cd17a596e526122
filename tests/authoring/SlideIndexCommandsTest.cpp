// "&Diapositivas..." and "Contenidos..." in the authoring window with their
// real dialogs, driven as they show: the chain and the contents are kept
// after saving and opening the book again, and the contents' links lead
// to their pages.
#include "AuthoringFixture.h"

#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "dialogs/u3indiceF.h"
#include "dialogs/u3slidesF.h"
#include "dialogs/uRegisterSlideDialogs.h"
#include "foundation/KoSpin.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHpag.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHattr.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace slideIndexCommandsTest {

using namespace authtest;

namespace {

// Runs the slides and contents commands from their menu items with the real dialogs and checks
// what they leave in the book. The fixture saves a book of four pages, opens it in the main window
// and keeps the page ids in the order of these names. A test calls Drive first, which registers
// the dialog's factory and refreshes the menu; triggering the item then makes the dialog, and a
// zero timer runs the test's lambda on it. Results are read from the slide chain or from the
// inserted paragraphs and their links, in several tests again after SaveAndReopen.
const char* const kPageNames[] = {"Portada", "Cap\xEDtulo A", "Cap\xEDtulo B", "Ep\xEDlogo"};

// The real dialog of a name, driven by `drive` once it shows.
template <class D>
void RegisterDriven(const char* name, std::function<void(D&)> drive)
{
    // `drive` is captured by value because the factory stays in the table after this function has
    // returned.
    DialogFactories::Register(name, [drive](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        auto dialog = std::make_unique<D>(parent, qobject_cast<TInsiemeCornici*>(view));
        D* shown = dialog.get();
        // The timer fires when events are next processed, after the command has received the
        // dialog. With `shown` as its context it is dropped if the dialog is destroyed earlier.
        QTimer::singleShot(0, shown, [shown, drive] { drive(*shown); });
        return dialog;
    });
}

class SlideIndexCommandsTest : public ::testing::Test, public TBookWindow {
protected:
    SlideIndexCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        TNXHset book;
        book.NewBook();
        for (const char* name : kPageNames) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetName(name);
            // The added '\0' becomes part of the string, so the stored page data ends with a zero
            // byte.
            page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >texto de " + std::string(name) + '\0'));
            page->Rec().Set(RecPage::SlideDelay, 5);
            // A negative next slide ends a chain; each page starts out unchained with a delay of
            // 5.
            page->Rec().Set(RecPage::NextSlide, -1);
            ids.push_back(page->GetId());
        }
        const std::string file = S(env.dir) + "/diapositivas.nxh";
        EXPECT_TRUE(SaveBook(book, file, 2, false));
        StartWindow(file);
        Reopen(0);
    }
    ~SlideIndexCommandsTest() override
    {
        // The form lives in the TBookWindow base, which is destroyed after this class's members.
        // Resetting it here ends the window while `env` still exists and before its factories are
        // taken out of the shared table.
        form.reset();
        for (const char* name : {"TFslides", "TFindice"})
            DialogFactories::Unregister(name);
    }
    // Looks the page up afresh by id, so the pointer belongs to the book now open; one taken
    // before a Reopen must not be kept.
    TNXHoggetto* Page(int i) { return form->mainNXHset().FindObjectById(ids[static_cast<size_t>(i)]); }
    std::string Chain(int start)
    {
        std::string walk;
        TNXHoggetto* p = Page(start);
        // Writes "id:delay>" for each page and then "end". The guard stops after 8 steps, twice
        // the number of pages, so a chain that runs in a circle still ends.
        for (int guard = 0; p && guard < 8; ++guard) {
            walk += std::to_string(p->GetId()) + ":" + std::to_string(p->Rec().Get(RecPage::SlideDelay)) + ">";
            const int32_t next = p->Rec().Get(RecPage::NextSlide);
            p = next < 0 ? nullptr : form->mainNXHset().FindObjectById(next);
        }
        return walk + "end";
    }
    template <class D>
    void Drive(const char* name, std::function<void(D&)> drive)
    {
        RegisterDriven<D>(name, std::move(drive));
        // The menu items follow the factory table only when refreshed, and triggering a disabled
        // action does nothing, so this must come before the trigger.
        form->RefreshDialogItems(true);
    }
    std::string Id(int i) { return std::to_string(ids[static_cast<size_t>(i)]); }
    void SaveAndReopen(int32_t page)
    {
        form->Item("FileSaveItem")->trigger();
        // A failed assertion returns from this helper alone: the book is not reopened and the
        // calling test goes on.
        ASSERT_TRUE(form->SaveSucceeded());
        Reopen(page);
    }

    AuthoringEnv env;
    std::vector<int32_t> ids;
};

} // namespace

TEST_F(SlideIndexCommandsTest, TheCommandsWaitForTheirDialogs)
{
    // This relies on the table holding neither dialog yet, which is why the destructor unregisters
    // both names.
    form->RefreshDialogItems(true);
    EXPECT_FALSE(form->Item("Slides1")->isEnabled());
    EXPECT_FALSE(form->Item("Indice1")->isEnabled());
    RegisterSlideDialogs();
    form->RefreshDialogItems(true);
    EXPECT_TRUE(form->Item("Slides1")->isEnabled());
    EXPECT_TRUE(form->Item("Indice1")->isEnabled());
}

TEST_F(SlideIndexCommandsTest, SlidesEditedInTheDialogAreKeptAfterSavingAndOpeningAgain)
{
    Reopen(1); // "Capítulo A" is the start page
    TNXHoggetto* start = nullptr;
    Drive<TFslides>("TFslides", [&](TFslides& d) {
        start = d.StartPage();
        // The delay given to the pages added next; in the expected chain it is still the 4 of
        // "Capítulo B".
        d.Etempo->SetValue(4);
        d.SpeedButton4->click(); // by name: B, Epílogo, Portada
        ASSERT_EQ(d.ListView1->topLevelItemCount(), 3);
        d.ListView1->setCurrentItem(d.ListView1->topLevelItem(0));
        // The order goes from B, Epílogo, Portada to Epílogo, Portada, B.
        d.MoveByDrag(d.ListView1, d.ListView1->topLevelItem(2)); // B after Portada
        d.ListView1->setCurrentItem(d.ListView1->topLevelItem(0));
        d.BCanc->click(); // Epílogo out: Portada, B
        d.ListView1->setCurrentItem(d.ListView1->topLevelItem(0));
        // Choosing a row in code sends no click, so the handler is called by hand before the delay
        // field is set for that row.
        d.ListView1Click();
        d.EtempoCorr->setText("11");
        d.BOk->click();
    });
    form->Item("Slides1")->trigger();
    EXPECT_EQ(start, Page(1));
    EXPECT_EQ(form->Editor()->MainPageNumber(), Page(1)->Index()) << "the start page is shown again";
    // The start page keeps its stored delay of 5, Portada has the 11 typed for it, and B the 4 it
    // was added with.
    const std::string expected = Id(1) + ":5>" + Id(0) + ":11>" + Id(2) + ":4>end";
    EXPECT_EQ(Chain(1), expected);
    SaveAndReopen(1);
    EXPECT_EQ(Chain(1), expected);
    // Epílogo was added and taken out again, so it must still be unchained.
    EXPECT_EQ(Page(3)->Rec().Get(RecPage::NextSlide), -1);
}

TEST_F(SlideIndexCommandsTest, ContentsLinkEachPageAndAreKeptAfterSaving)
{
    Drive<TFindice>("TFindice", [](TFindice& d) {
        d.PageControl1->setCurrentWidget(d.TSlineare);
        d.BOk->click(); // every page, the current frame
    });
    // The caret stands after the 5 letters of "texto", so the insertion splits "texto de Portada"
    // in two.
    Box()->SetSelection({0, 5}, {0, 5});
    const int steps = Steps();
    form->Item("Indice1")->trigger();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastCaption(), "Inserci\xF3n del p\xE1rrafo ");
    // By name, after the caret's paragraph, whose text went on after them.
    const std::string entries = "texto|Cap\xEDtulo A|Cap\xEDtulo B|Ep\xEDlogo|Portada| de Portada|";
    EXPECT_EQ(Texts(Box()), entries);
    SaveAndReopen(0);
    ASSERT_EQ(Texts(Box()), entries);

    // Each entry is one link: a command link of this page that shows its
    // page in the current window.
    const int targets[] = {1, 2, 3, 0};
    // Entry i is paragraph i + 1, as paragraph 0 holds "texto". `targets` maps the order by name
    // back to the page order, in which Portada comes first.
    for (int i = 0; i < 4; ++i) {
        TNXHbox* box = Box();
        const TNXHparag& p = box->Model().Paragraph(i + 1);
        const int32_t id = p.Records().front().linkId;
        // One id on every character means that the link covers the whole title.
        for (size_t c = 0; c < p.text.size(); ++c)
            EXPECT_EQ(p.Records()[c].linkId, id);
        TNXHoggetto* link = box->Page()->ResolveId(id);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->Type(), 10);
        const TObjectRecord& rec = link->Rec();
        EXPECT_EQ(rec.Get(RecCommand::Kind), RecCommand::GoToPage);
        EXPECT_EQ(rec.Get(RecCommand::Anchor), -1);
        EXPECT_EQ(rec.Get(RecCommand::ShowAs), 0);
        EXPECT_EQ(rec.Get(RecCommand::WindowMode), 0);
        EXPECT_EQ(rec.Get(RecCommand::WindowName), "");
        // The target is stored as an id and must resolve to the very page object of the open book.
        EXPECT_EQ(box->Page()->ResolveId(rec.Get(RecCommand::Target)), Page(targets[i]));
        // Followed, the link shows its page.
        box->SetSelection({i + 1, 2}, {i + 1, 2});
        box->FollowLinkAtCaret();
        for (int n = 0; n < 5; ++n)
            QCoreApplication::processEvents();
        EXPECT_EQ(form->Editor()->MainPageNumber(), Page(targets[i])->Index()) << i;
        // Following the link has left the contents page, so it is opened again, and the next turn
        // fetches a new box.
        Reopen(0);
    }
}

TEST_F(SlideIndexCommandsTest, ContentsOfSelectedPagesInANamedFrameOrOfNoPage)
{
    struct Case {
        const char* what;
        bool selectTwo;
        int mode;
        const char* frame;
        // The window name the link should hold, or null where nothing may be inserted. The 26
        // letters of the long name are cut to 19, and an empty name becomes "vorta_default".
        const char* stored;
    };
    const Case cases[] = {
        {"two chosen pages, a named frame", true, 2, "derecha_de_la_pagina_larga", "derecha_de_la_pagin"},
        {"no frame name given", true, 2, "", "vorta_default"},
        {"nothing chosen: nothing inserted", false, 2, "", nullptr},
    };
    for (const Case& c : cases) {
        Reopen(0);
        // Registered again for each case under the same name, so that the command runs the lambda
        // with this case's values.
        Drive<TFindice>("TFindice", [&c](TFindice& d) {
            d.PageControl1->setCurrentWidget(d.TSlineare);
            d.CBsel->setChecked(true);
            d.NXHListViewPag->clearSelection();
            if (c.selectTwo)
                for (int row : {1, 3}) // "Capítulo B" and "Portada"
                    d.NXHListViewPag->topLevelItem(row)->setSelected(true);
            d.RGcoll->button(c.mode)->setChecked(true);
            d.Eframe->setText(QString::fromUtf8(c.frame));
            d.BOk->click();
        });
        // With the caret at the very start, the part before the entries is an empty paragraph,
        // hence the leading "|" below.
        Box()->SetSelection({0, 0}, {0, 0});
        const int steps = Steps();
        form->Item("Indice1")->trigger();
        if (!c.stored) {
            // An empty choice must not leave an undo step either.
            EXPECT_EQ(Steps(), steps) << c.what;
            EXPECT_EQ(Texts(Box()), "texto de Portada|") << c.what;
            continue;
        }
        EXPECT_EQ(Texts(Box()), "|Cap\xEDtulo B|Portada|texto de Portada|") << c.what;
        for (int i : {1, 2}) {
            TNXHoggetto* link = Box()->Page()->ResolveId(Box()->Model().Paragraph(i).Records().front().linkId);
            ASSERT_NE(link, nullptr) << c.what;
            // Mode 1 goes with a named frame; the links to the current window above have 0 and an
            // empty name.
            EXPECT_EQ(link->Rec().Get(RecCommand::WindowMode), 1) << c.what;
            EXPECT_EQ(link->Rec().Get(RecCommand::WindowName), c.stored) << c.what;
        }
        form->Item("EditUndoItem")->trigger();
        EXPECT_EQ(Texts(Box()), "texto de Portada|") << c.what << ": one undo step takes it all";
    }
}

TEST_F(SlideIndexCommandsTest, TheChapterTreeGivesLevelsAndUnlinkedChapters)
{
    // A stored chapter tree: Portada, a chapter holding B, then A.
    form->mainNXHset().GetChapterTreeObject()->SetMemoryData(std::make_unique<TMemoryStream>(
        "a0,-2,diapositivas.nxh\r\na1," + Id(0) + ",x\r\na1,-3,Parte uno\r\na2," + Id(2) + ",x\r\na1," + Id(1) +
        ",x\r\n"));
    // In the tree stored above, the number after "a" is the depth, and -3 stands where a page line
    // has its id. The page lines carry the caption "x", yet the inserted entries show the pages'
    // own names.
    Drive<TFindice>("TFindice", [](TFindice& d) {
        d.PageControl1->setCurrentWidget(d.TSpredef);
        d.RGcoll->button(0)->setChecked(true); // the pages' own ids
        d.BOk->click();
    });
    // Position 16 is the end of "texto de Portada", so the split leaves an empty last paragraph.
    Box()->SetSelection({0, 16}, {0, 16});
    form->Item("Indice1")->trigger();
    TNXHbox* box = Box();
    EXPECT_EQ(Texts(box), "texto de Portada|Portada|Parte uno|Cap\xEDtulo B|Cap\xEDtulo A||");
    // With this choice the text carries the page's id itself, with no command link object in
    // between.
    EXPECT_EQ(box->Model().Paragraph(1).Records().front().linkId, ids[0]);
    EXPECT_EQ(box->Model().Paragraph(2).Records().front().linkId, -1) << "a chapter has no page";
    EXPECT_EQ(box->Model().Paragraph(3).Records().front().linkId, ids[2]);
    // The margin follows the depth: B at depth 2 is indented further than its chapter, and A, back
    // at depth 1, lines up with that chapter again.
    EXPECT_GT(box->Model().Paragraph(3).Style().GetLeftMargin(), box->Model().Paragraph(2).Style().GetLeftMargin());
    EXPECT_EQ(box->Model().Paragraph(4).Style().GetLeftMargin(), box->Model().Paragraph(2).Style().GetLeftMargin());
}

} // namespace slideIndexCommandsTest
