// The page view offscreen with real page surfaces: pages shown and switched,
// edits stored or dropped when a page is left, the back history.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "TestEnv.h"
#include "book/uNXHfile.h"
#include "book/uNXHundo.h"
#include "pageview/uNXHCornice.h"
#include "foundation/WKoSplit.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"

#include <QCoreApplication>
#include <stdexcept>
#include <functional>
#include <QPointer>
#include <gtest/gtest.h>

namespace pageViewShowTest {

namespace {

// Ends the page data the tests store. It must be built from a count and a character, as a "\0"
// literal would be read as an empty C string.
const std::string kZero(1, '\0');

using pvtest::RunQueued;

using pvtest::Texts;

using pvtest::TypeOverFirstParagraph;

// Three stored pages and a view linked to their book, with no page shown until a test chooses one.
// Page numbers given to the view are the indexes the book returned, kept in order in the pages
// vector.
class PageViewShowTest : public ::testing::Test {
protected:
    PageViewShowTest()
    {
        book.NewBook();
        for (const char* text : {"uno", "dos", "tres"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >") + text + kZero));
            pages.push_back(page->Index());
        }
        view.resize(500, 400);
        view.SetLinkedNXHset(&book);
    }
    // Reads the book and not the view, so a test can tell what was stored from what is merely
    // shown. An index without a page gives "(none)" instead of a null access.
    std::string Stored(int32_t index)
    {
        TNXHoggetto* page = book.FindObject(0, index);
        return page ? page->ReadDataBytes() : std::string("(none)");
    }
    TNXHbox* MainBox() { return view.GetMainTextBox(); }

    // Destruction runs from the last member to the first: the view goes while its book still
    // exists, and the scopes for messages and boxes end after both.
    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TInsiemeCornici view;
    std::vector<int32_t> pages;
};

TEST_F(PageViewShowTest, ShowsAPageInItsRootFrameAndSwitches)
{
    view.SetMainPageNumber(pages[0]);
    ASSERT_NE(view.RootFrame(), nullptr);
    TNXHpage* surface = view.RootFrame()->PageSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetFrameSet(), &view);
    EXPECT_EQ(surface->GetFrame(), view.RootFrame());
    EXPECT_EQ(surface->NumberInView(), 0) << "numbered in the view's page numbering";
    EXPECT_EQ(Texts(MainBox()), "uno|");
    EXPECT_EQ(view.GetActiveTextBox(), MainBox());
    // A page shown alone gives a list of exactly one surface, the one in the root frame.
    EXPECT_EQ(view.GetPageList(), std::vector<TNXHpage*>{surface});

    view.SetMainPageNumber(pages[2]);
    EXPECT_EQ(Texts(MainBox()), "tres|");
    EXPECT_EQ(view.RootFrame()->FrameName(), "Pag" + std::to_string(pages[2]));
    EXPECT_EQ(view.GetMainPageObject(), book.FindObject(0, pages[2]));
    EXPECT_FALSE(view.ErrorLatch());
    EXPECT_TRUE(scope.messages.shown.empty());

    // The number -1 means no page: the root frame is taken down, and there is no active text box
    // either.
    view.SetMainPageNumber(-1);
    EXPECT_EQ(view.RootFrame(), nullptr);
    EXPECT_EQ(view.GetActiveTextBox(), nullptr);
}

// A number without a page is not an error for SetMainPageNumber. The book gets one new page, the
// view takes that page's own number instead of 500, and the text is a single empty paragraph.
TEST_F(PageViewShowTest, AMissingPageIsShownAsANewEmptyPage)
{
    const int before = book.LiveObjectCount(0);
    view.SetMainPageNumber(500);
    EXPECT_NE(view.MainPageNumber(), 500);
    EXPECT_EQ(book.LiveObjectCount(0), before + 1);
    EXPECT_EQ(Texts(MainBox()), "|");
}

// The same edit is made twice, with storing on and off. Typing changes only the shown copy; the
// book changes when the page is left, and only if SaveOnExit is on at that time.
TEST_F(PageViewShowTest, EditsAreStoredWhenLeavingOnlyWithSaveOnExit)
{
    view.SetSaveOnExit(true);
    view.SetMainPageNumber(pages[1]);
    TypeOverFirstParagraph(MainBox(), "<Z S0 >dos cambiado");
    EXPECT_TRUE(view.Modified());
    view.SetMainPageNumber(pages[0]);
    EXPECT_FALSE(view.Modified()) << "cleared when a page is built";
    EXPECT_NE(Stored(pages[1]).find("dos cambiado"), std::string::npos) << Stored(pages[1]);
    view.SetMainPageNumber(pages[1]);
    EXPECT_EQ(Texts(MainBox()), "dos cambiado|");

    // Without SaveOnExit the edits are dropped with the page.
    view.SetSaveOnExit(false);
    TypeOverFirstParagraph(MainBox(), "<Z S0 >perdido");
    view.SetMainPageNumber(pages[2]);
    EXPECT_EQ(Stored(pages[1]).find("perdido"), std::string::npos);
    view.SetMainPageNumber(pages[1]);
    EXPECT_EQ(Texts(MainBox()), "dos cambiado|");
}

TEST_F(PageViewShowTest, LinksAndGoBackWalkRealPagesWithTheirEdits)
{
    view.SetSaveOnExit(true);
    view.SetMainPageNumber(pages[0]);
    TypeOverFirstParagraph(MainBox(), "<Z S0 >uno editado");
    // A page link activated in the text box: the jump runs after the event.
    view.PostLink(MainBox(), book.FindObject(0, pages[2]));
    // Still the old page: the link is only queued, so the text box that sent it is not replaced
    // while it handles its own event.
    EXPECT_EQ(view.MainPageNumber(), pages[0]);
    RunQueued();
    EXPECT_EQ(view.MainPageNumber(), pages[2]);
    EXPECT_EQ(Texts(MainBox()), "tres|");
    view.PostLink(MainBox(), book.FindObject(0, pages[1]));
    RunQueued();
    // The history holds the pages that were left, oldest first: page 0, then page 2. The page now
    // shown, page 1, is not in it.
    EXPECT_EQ(view.History(), (std::vector<int32_t>{pages[0], pages[2]}));

    // Takes the newest entry off the history, shows that page and returns its number. Two calls
    // therefore empty the two entries.
    EXPECT_EQ(view.GoBack(), pages[2]);
    EXPECT_EQ(Texts(MainBox()), "tres|");
    EXPECT_EQ(view.GoBack(), pages[0]);
    EXPECT_EQ(Texts(MainBox()), "uno editado|") << "the page left was stored, then shown again";
    EXPECT_TRUE(view.History().empty());
}

TEST_F(PageViewShowTest, AReloadShowsWhatTheBookHoldsNow)
{
    view.SetMainPageNumber(pages[1]);
    // A plain widget will do as the source of the link; the jump depends on the object posted.
    QWidget box;
    view.PostLink(&box, book.FindObject(0, pages[2]));
    RunQueued();
    ASSERT_FALSE(view.History().empty());
    // A dialog changed the stored page behind the view's back.
    book.FindObject(0, pages[2])->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >tres nuevo" + kZero));
    // With -1 the page now shown is loaded again. The call is queued as well, so the old text is
    // still there on the next line.
    view.PostReload(-1);
    EXPECT_EQ(Texts(MainBox()), "tres|");
    RunQueued();
    EXPECT_EQ(view.MainPageNumber(), pages[2]);
    EXPECT_EQ(Texts(MainBox()), "tres nuevo|");
    EXPECT_TRUE(view.History().empty()) << "a reload clears the view first";
}

TEST_F(PageViewShowTest, ShowNestedDecidesTheBarsOfThePageShownAlone)
{
    view.SetMainPageNumber(pages[0]);
    EXPECT_EQ(view.RootFrame()->SplitMode(), 2);
    // The view itself is never shown, so isVisible would be false for every bar. isVisibleTo asks
    // whether the bar would appear if the view did.
    EXPECT_TRUE(view.RootFrame()->TopBar()->isVisibleTo(&view));
    EXPECT_FALSE(view.HasFrames());
    TNXHpage* before = view.RootFrame()->PageSurface();

    view.SetShowNested(false); // builds the page again
    EXPECT_NE(view.RootFrame()->PageSurface(), before);
    EXPECT_EQ(Texts(MainBox()), "uno|");
    EXPECT_FALSE(view.RootFrame()->TopBar()->isVisibleTo(&view));
    EXPECT_FALSE(view.RootFrame()->LeftBar()->isVisibleTo(&view));

    // The result says that a frame of that name exists, whatever its case. Whether the frame is
    // also selected depends on frame editing, which is off here.
    EXPECT_TRUE(view.SelectFrameByName("PAG" + std::to_string(pages[0])));
    EXPECT_EQ(view.SelectedFrame(), nullptr) << "selected only in frame editing";
    EXPECT_FALSE(view.SelectFrameByName("otro"));

    // No frame is selected, so there is nothing to split: the request gives a message and no
    // change.
    view.SetSplitMode(1);
    ASSERT_EQ(scope.messages.shown.size(), 1u);
    EXPECT_EQ(scope.messages.shown[0], "I:err");
}

// The mode reaches a surface already shown, without building it again, and also the surfaces built
// afterwards. The same pointer is asked before and after to show the first.
TEST_F(PageViewShowTest, ReadOnlyPassesToThePagesShown)
{
    view.SetMainPageNumber(pages[0]);
    TNXHpage* surface = view.RootFrame()->PageSurface();
    EXPECT_FALSE(surface->ReadOnly());
    view.SetReadOnly(true);
    EXPECT_TRUE(surface->ReadOnly());
    view.SetMainPageNumber(pages[1]);
    EXPECT_TRUE(view.RootFrame()->PageSurface()->ReadOnly());
    EXPECT_FALSE(view.RootFrame()->TopBar()->isVisibleTo(&view));
}

// Follows a new link from page to book. On the page it has an id that only this surface can
// resolve; storing the page turns it into a command link of the book, and the target stays the
// same object throughout.
TEST_F(PageViewShowTest, ALinkMadeOnThePageIsKeptByThePageAndRegisteredWhenStored)
{
    view.SetSaveOnExit(true);
    view.SetMainPageNumber(pages[0]);
    TNXHbox* box = MainBox();
    ASSERT_NE(box, nullptr);
    TNXHpage* surface = view.RootFrame()->PageSurface();
    TNXHoggetto* target = book.FindObject(0, pages[2]);
    EXPECT_EQ(surface->PageLocalId(*target), target->GetId()) << "a book object keeps its id";

    const int commandLinksBefore = book.LiveObjectCount(T(TOggettiHel::speclink));
    // At the end of the text, so that "uno" stays the first paragraph and the link is found in the
    // one after it.
    box->MoveCaretTo(box->Navigator().TextEnd());
    box->GetTextAttributes()->InsertIndex({{"a tres", target}}, kIndexLinkSameWindow, "");
    const std::string edited = Texts(box);
    ASSERT_EQ(edited.rfind("uno|", 0), 0u) << edited;
    ASSERT_GE(box->Model().ParagraphCount(), 2);
    const int32_t localId = box->Model().Paragraph(1).Records().front().linkId;
    // The type part of the id marks it as local to the page, so it has to be resolved through the
    // surface and not through the book.
    ASSERT_EQ(IdType(localId), 0x6F) << "the new command link is a page-local link";
    TNXHoggetto* local = surface->ResolveId(localId);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->Rec().Get(RecCommand::Target), target->GetId());
    // The two lookups are inverses of each other for a link the page keeps: id to object above,
    // object to id here.
    EXPECT_EQ(surface->PageLocalId(*local), localId);
    TNXHoggetto stranger;
    stranger.SetType(TOggettiHel::speclink);
    EXPECT_EQ(surface->PageLocalId(stranger), -1) << "a link the page does not keep has no id here";

    // Leaving the page stores it: the link becomes a command link of the
    // book, and the page shown again follows it to the same target.
    view.SetMainPageNumber(pages[1]);
    // Exactly one more: leaving the page registered the new link once.
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::speclink)), commandLinksBefore + 1);
    view.SetMainPageNumber(pages[0]);
    // The earlier box went with the page that was left, so it must be fetched again before it is
    // used.
    box = MainBox();
    ASSERT_EQ(Texts(box), edited);
    const int32_t storedId = box->Model().Paragraph(1).Records().front().linkId;
    TNXHoggetto* link = view.RootFrame()->PageSurface()->ResolveId(storedId);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Type(), T(TOggettiHel::speclink));
    EXPECT_EQ(link->Rec().Get(RecCommand::Target), target->GetId());
    EXPECT_TRUE(scope.messages.shown.empty());
}

// An exception from the owner's handler puts the view in its error state, and the book is then
// emptied beneath it in two ways, as a new book and by loading a file. Both must clear the view
// without storing its edits.
TEST_F(PageViewShowTest, ABookReplacedUnderAViewInItsErrorStateTakesTheViewDown)
{
    // However the book is emptied, a latched view keeps nothing of it: its
    // frames and page surfaces go unstored and the view can show again.
    std::string other;
    {
        // Writes an empty book to a scratch file for the second replacement. The block ends the
        // book's life before the test proper begins.
        TNXHset saved;
        saved.NewBook();
        other = (tometest::newScratchSubdir("latched") + "/otro.nxh").toStdString();
        ASSERT_TRUE(SaveBook(saved, other, 2, false));
    }
    const std::function<void(TNXHset&)> replacements[] = {
        [](TNXHset& b) { b.NewBook(); },
        [&other](TNXHset& b) { ASSERT_TRUE(b.SetNXHFileName(other)); },
    };
    // Pages are made anew in each round, as the one before left a different book in place. The
    // view stays the same, so the second round also shows that it recovered fully from the first.
    for (const auto& replace : replacements) {
        std::vector<int32_t> shown;
        for (const char* text : {"uno", "dos"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >") + text + kZero));
            shown.push_back(page->Index());
        }
        view.SetSaveOnExit(true);
        view.SetMainPageNumber(shown[0]);
        // The view catches what its handler throws and latches the error, so the exception does
        // not reach the test. Removing the handler afterwards does not release the latch.
        view.OnPageChanged = [](QObject*) { throw std::runtime_error("roto"); };
        view.SetMainPageNumber(shown[1]);
        view.OnPageChanged = nullptr;
        ASSERT_TRUE(view.ErrorLatch());
        // Typed with SaveOnExit on, so that only the error state keeps this text from being
        // stored. The slot is searched for it at the end of the round.
        TypeOverFirstParagraph(MainBox(), "<Z S0 >perdido" + kZero);
        QPointer<TNXHFrame> root(view.RootFrame());
        ASSERT_TRUE(root);

        replace(book);
        EXPECT_FALSE(root) << "the old frames are gone";
        EXPECT_EQ(view.RootFrame(), nullptr);
        EXPECT_EQ(view.MainPageNumber(), -1);
        EXPECT_FALSE(view.ErrorLatch());
        EXPECT_TRUE(view.History().empty());
        view.repaint();

        // The view shows the new book's pages again.
        // Leaving the page stores its shown copy in the page's slot, in
        // place of the page object: the slot is what stays.
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >nuevo" + kZero));
        const int32_t slot = page->Index();
        view.SetMainPageNumber(slot);
        EXPECT_EQ(Texts(MainBox()), "nuevo|");
        // Leaving for no page makes the view store what it shows, which proves that storing works
        // again after the error.
        view.SetMainPageNumber(-1);
        EXPECT_EQ(Stored(slot).find("perdido"), std::string::npos);
        EXPECT_NE(Stored(slot).find("nuevo"), std::string::npos);
    }
}

// Linking to another book also ends the error state and takes the old frames down, so the view can
// show pages again once it is linked back to the first book.
TEST_F(PageViewShowTest, AViewInItsErrorStateLinkedToAnotherBookLetsTheOldPagesGo)
{
    view.SetMainPageNumber(pages[0]);
    view.OnPageChanged = [](QObject*) { throw std::runtime_error("roto"); };
    view.SetMainPageNumber(pages[1]);
    view.OnPageChanged = nullptr;
    ASSERT_TRUE(view.ErrorLatch());
    // A link into a frame shows nothing new either.
    EXPECT_FALSE(view.ShowInTargetFrame(view.RootFrame()->FrameName(), book.FindObject(0, pages[2]), -1, 0));
    EXPECT_FALSE(view.IsShowingTmpFrameSet());
    {
        TNXHset other;
        other.NewBook();
        view.SetLinkedNXHset(&other);
        EXPECT_EQ(view.RootFrame(), nullptr);
        EXPECT_FALSE(view.ErrorLatch());
        // The other book is local to this block, so the view is unlinked before the closing brace
        // destroys it.
        view.SetLinkedNXHset(nullptr);
    }
    view.SetLinkedNXHset(&book);
    view.SetMainPageNumber(pages[2]);
    EXPECT_EQ(Texts(MainBox()), "tres|");
}

} // namespace

} // namespace pageViewShowTest
