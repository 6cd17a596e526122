// Links in a page view offscreen with real pages: page and special links,
// AutoJump, targets in named frames, objects presented in a frame, the
// temporary frame-set display and its return, printing a link's page, and
// follow-link calls that arrive too late.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "book/uNXHrecord.h"
#include "foundation/uNXHsplit.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>

namespace pageViewLinksTest {

namespace {

// Page data below ends in one zero byte. The count-and-character constructor makes it, because a
// "\0" literal taken as a C string would give an empty string.
const std::string kZero(1, '\0');

using pvtest::RunQueued;

using pvtest::Texts;

using pvtest::TypeOverFirstParagraph;

// A frame whose children a test sets, as splitting will.
class TestFrame : public TNXHFrame {
public:
    using TNXHFrame::TNXHFrame;
    // Only appends to the child list. The widget parent is given apart, in the constructor, and
    // the order of the calls is the order in which a search meets the children.
    void Adopt(TNXHFrame* child) { m_childFrames.push_back(child); }
};

// A page view whose root frame a test sets.
class TestView : public TNXHframeSet {
public:
    using TNXHframeSet::TNXHframeSet;
    // Sets the root directly and builds no page, so a test can hang its own tree of frames in the
    // view.
    void SetRoot(TNXHFrame* frame) { m_rootFrame = frame; }
};

// Stands in for the printer: it keeps the box it was asked to print, so that a test can tell how
// often printing was asked for and for which page. Each request must ask for the dialog.
class RecordingPrinter : public TPagePrinter {
public:
    // Compared by address and counted, never dereferenced, since the boxes belong to the view's
    // pages and go with them.
    std::vector<TNXHbox*> printed;
    void PrintPage(TNXHCustomFrameSet&, TNXHbox& box, bool withDialog) override
    {
        EXPECT_TRUE(withDialog);
        printed.push_back(&box);
    }
};

// One book of four pages, "uno" to "cuatro", and a view linked to it. Tests name a page by its
// position 0 to 3, and the pages vector turns that into the index the book gave it. A test starts
// with no page shown and has to choose one before it uses MainBox or RootName.
class PageViewLinksTest : public ::testing::Test {
protected:
    PageViewLinksTest()
    {
        book.NewBook();
        for (const char* text : {"uno", "dos", "tres", "cuatro"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            // The stored form of a page with a single paragraph: a paragraph mark, the text and
            // the zero byte. Texts gives such a page back as "uno|", with a bar after the
            // paragraph.
            page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >") + text + kZero));
            pages.push_back(page->Index());
        }
        view.resize(500, 400);
        view.SetLinkedNXHset(&book);
        // Keeps what the owner is told, in order. The tests read the second part, the object, to
        // see whether the view followed the link or passed it on.
        view.OnDoLink = [this](QObject*, QObject* source, TNXHoggetto* object) { links.emplace_back(source, object); };
    }
    // Looks the page up again on each call instead of holding a pointer, so it gives what the book
    // has under that index now, and null when nothing is there.
    TNXHoggetto* Page(int i) { return book.FindObject(0, pages[i]); }
    std::string Stored(int i) { return Page(i)->ReadDataBytes(); }
    TNXHbox* MainBox() { return view.GetMainTextBox(); }
    // The root frame is named after the page shown, so the name is only good until the main page
    // changes. Call it after SetMainPageNumber, not before.
    std::string RootName() { return "Pag" + std::to_string(view.MainPageNumber()); }
    // Makes a command link in the book itself. The target is an object id, not a page index, for
    // kind 1; the other kinds used here pass -1.
    TNXHoggetto* SpecialLink(uint8_t kind, int32_t target)
    {
        TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
        link->Rec().Set(RecCommand::Kind, kind);
        link->Rec().Set(RecCommand::Target, target);
        return link;
    }

    // The order of these members matters. They are destroyed from last to first, so the view goes
    // before the book it is linked to, and the two scopes outlast both.
    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TInsiemeCornici view;
    std::vector<int32_t> pages;
    std::vector<std::pair<QObject*, TNXHoggetto*>> links;
};

// --- links followed by the view ------------------------------------------------

TEST_F(PageViewLinksTest, SpecialLinksFromATextBoxJumpByTheirKind)
{
    // Pages 0, 1 and 3 form a browse sequence; page 2 stands apart.
    for (int i : {0, 1, 3}) {
        // The browse number sets the order inside the group. With 0, 1 and 3 numbered, kind 5 from
        // page 1 has to reach page 3 and pass over page 2, while kind 4 from page 1 reaches page
        // 0.
        Page(i)->Rec().Set(RecPage::BrowseGroup, int16_t(1));
        Page(i)->Rec().Set(RecPage::BrowseNumber, int16_t(i));
    }
    Page(2)->Rec().Set(RecPage::BrowseNumber, int16_t(-1));
    struct Case {
        const char* what;
        int from;
        uint8_t kind;
        int32_t target; // an object id for kind 1
        int shown;      // the page shown afterwards
        // Whether the view took the link as a jump. This decides both the growth of the history
        // and which object the owner receives.
        bool jumped;
    } cases[] = {
        {"kind 1 to a page", 0, 1, Page(2)->GetId(), 2, true},
        {"kind 1 back to the first", 2, 1, Page(0)->GetId(), 0, true},
        {"kind 5, next in the sequence", 1, 5, -1, 3, true},
        {"kind 4, previous in the sequence", 1, 4, -1, 0, true},
        {"kind 5 outside a sequence stays", 2, 5, -1, 2, true},
        {"kind 1 to a non-page", 0, 1, SpecialLink(3, -1)->GetId(), 0, false},
        {"kind 3 is the owner's", 0, 3, -1, 0, false},
    };
    for (const Case& c : cases) {
        // The cases share one view, so each sets its own starting page. The history is not emptied
        // between them, which is why its size is compared with the size before the link.
        view.SetMainPageNumber(pages[c.from]);
        const size_t historyBefore = view.History().size();
        links.clear();
        TNXHoggetto* link = SpecialLink(c.kind, c.target);
        view.PostLink(MainBox(), link);
        // PostLink only queues the work. Without this run of the event queue the view would still
        // be on the starting page.
        RunQueued();
        EXPECT_EQ(view.MainPageNumber(), pages[c.shown]) << c.what;
        // A jump that ends where it began still counts: kind 5 on page 2, outside the sequence,
        // leaves page 2 shown but adds one entry, and the owner hears of page 2. The refused links
        // add none.
        EXPECT_EQ(view.History().size(), historyBefore + (c.jumped ? 1 : 0)) << c.what;
        ASSERT_EQ(links.size(), 1u) << c.what;
        // The owner hears of the page jumped to, or of the link itself.
        EXPECT_EQ(links[0].second, c.jumped ? Page(c.shown) : link) << c.what;
    }
}

// With AutoJump off the view neither moves nor records, and each link goes to the owner unchanged.
// Recording can then be turned on by itself, apart from jumping.
TEST_F(PageViewLinksTest, WithoutAutoJumpEveryLinkIsTheOwners)
{
    // One link followed with AutoJump still on leaves an entry in the history, so that the
    // emptying checked next has something to empty.
    view.SetMainPageNumber(pages[0]);
    view.PostLink(MainBox(), Page(1));
    RunQueued();
    ASSERT_EQ(view.History().size(), 1u);

    view.SetAutoJump(false);
    EXPECT_TRUE(view.History().empty()) << "a change of AutoJump empties the history";
    links.clear();
    view.PostLink(MainBox(), Page(2));
    view.PostLink(MainBox(), SpecialLink(1, Page(3)->GetId()));
    RunQueued();
    EXPECT_EQ(view.MainPageNumber(), pages[1]);
    EXPECT_TRUE(view.History().empty());
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].second, Page(2));
    // The second link was made in the call and not kept, so its type is checked instead of its
    // address.
    EXPECT_EQ(links[1].second->Type(), T(TOggettiHel::speclink));

    // Recorded, not followed.
    view.SetRecordHistory(true);
    view.PostLink(MainBox(), Page(2));
    RunQueued();
    EXPECT_EQ(view.MainPageNumber(), pages[1]);
    // The entry is the page the link was activated on, not its target: the view is on page 1, the
    // link leads to page 2, and page 1 is recorded.
    EXPECT_EQ(view.History(), std::vector<int32_t>{pages[1]});
}

// SetMainPageNumber makes a new empty page for a number the book does not have. A link or a jump
// must not get that far, so the count of live pages is checked along with the page shown.
TEST_F(PageViewLinksTest, ALinkToAPageThatWentNeitherJumpsNorMakesAPage)
{
    view.SetMainPageNumber(pages[0]);
    TNXHoggetto* gone = Page(3);
    // The link takes the page's id here, before the page is deleted, and so goes on naming an
    // object that is no longer live.
    TNXHoggetto* toGone = SpecialLink(1, gone->GetId());
    gone->Delete();
    // Counted after the deletion, so any later difference could only be a page made by one of the
    // calls below.
    const int live = book.LiveObjectCount(0);

    view.PostLink(MainBox(), gone);  // a page link
    view.PostLink(MainBox(), toGone); // a special link to it
    view.JumpToPage(pages[3]);
    // An index the book never gave out must be refused just like that of the deleted page.
    view.JumpToPage(9999);
    RunQueued();
    EXPECT_EQ(view.MainPageNumber(), pages[0]);
    EXPECT_TRUE(view.History().empty());
    EXPECT_EQ(book.LiveObjectCount(0), live);
    ASSERT_EQ(links.size(), 1u) << "only the special link reaches the owner";
    EXPECT_EQ(links[0].second, toGone);

    // As a target: the whole view ignores it, a frame refuses it.
    EXPECT_TRUE(view.ShowInTargetFrame("_root", gone, -1, 0));
    EXPECT_FALSE(view.ShowInTargetFrame(RootName(), gone, -1, 0));
    EXPECT_EQ(view.MainPageNumber(), pages[0]);
    EXPECT_EQ(book.LiveObjectCount(0), live);
    EXPECT_FALSE(view.IsShowingTmpFrameSet());
}

// Queued calls can outlive the view they were meant for. They must then be dropped without
// reaching the owner's handler or touching the book.
TEST_F(PageViewLinksTest, ACallArrivingAfterTheViewWentDoesNothing)
{
    auto doomed = std::make_unique<TInsiemeCornici>();
    doomed->SetLinkedNXHset(&book);
    doomed->SetMainPageNumber(pages[0]);
    bool heard = false;
    doomed->OnDoLink = [&](QObject*, QObject*, TNXHoggetto*) { heard = true; };
    // Both kinds of queued call are left waiting, a link and a jump. Nothing may run the event
    // queue before the view is destroyed, or the test would check ordinary jumps.
    doomed->PostLink(doomed->GetMainTextBox(), Page(2));
    doomed->JumpToPage(pages[1]);
    const int live = book.LiveObjectCount(0);
    doomed.reset();
    RunQueued();
    EXPECT_FALSE(heard);
    EXPECT_EQ(book.LiveObjectCount(0), live);
    EXPECT_TRUE(links.empty()) << "another view of the book hears nothing either";
}

TEST_F(PageViewLinksTest, OnclickPrintPrintsTheLinksPageInReadOnlyViews)
{
    RecordingPrinter printer;
    SetPagePrinter(&printer);
    // The call is recognised among other statements and in capitals. The page carries the
    // attribute, and the link posted below is the page object itself.
    Page(2)->SetAttribute("onclick", "check(); WINDOW.PRINT(); return false");
    view.SetMainPageNumber(pages[0]);

    // An editable view prints nothing; the link is followed all the same.
    view.PostLink(MainBox(), Page(2));
    RunQueued();
    EXPECT_TRUE(printer.printed.empty());
    EXPECT_EQ(view.MainPageNumber(), pages[2]);

    view.SetReadOnly(true);
    // Back to page 0, so that the same link is again a jump to another page. Only the read-only
    // state differs from the first attempt.
    view.SetMainPageNumber(pages[0]);
    links.clear();
    view.PostLink(MainBox(), Page(2));
    RunQueued();
    ASSERT_EQ(printer.printed.size(), 1u);
    // MainBox is read after the jump, so equal addresses show that printing waited until the
    // target page was built.
    EXPECT_EQ(printer.printed[0], MainBox()) << "the page shown after the jump";
    ASSERT_EQ(links.size(), 1u);

    // This text does not count as a request to print: the link is posted in the same read-only
    // view, and the number of prints stays at the one from before.
    Page(1)->SetAttribute("onclick", "print(2)");
    view.PostLink(MainBox(), Page(1));
    RunQueued();
    EXPECT_EQ(printer.printed.size(), 1u);
    SetPagePrinter(nullptr);
}

// --- target frames -----------------------------------------------------------

TEST_F(PageViewLinksTest, TargetsInTheWholeViewAndInNamedFrames)
{
    // Read-only from the start, because entering the temporary display makes the frames of an
    // editable view again, and the root pointer kept below would not survive that.
    view.SetReadOnly(true);
    view.SetMainPageNumber(pages[0]);

    // "_root" in any case is the whole view, which shows pages only.
    EXPECT_TRUE(view.ShowInTargetFrame("_ROOT", Page(1), -1, 0));
    EXPECT_EQ(view.MainPageNumber(), pages[1]);
    // The result tells that the name was a known target, not that something was shown: a special
    // link sent to the whole view gives true, yet page 1 stays.
    EXPECT_TRUE(view.ShowInTargetFrame("_Root", SpecialLink(3, -1), -1, 0));
    EXPECT_EQ(view.MainPageNumber(), pages[1]);
    EXPECT_FALSE(view.IsShowingTmpFrameSet());

    // An unknown frame name and a null object are both refused with false, and neither begins the
    // temporary display.
    EXPECT_FALSE(view.ShowInTargetFrame("ninguno", Page(2), -1, 0));
    EXPECT_FALSE(view.ShowInTargetFrame(RootName(), nullptr, -1, 0));

    // A named frame shows the page for the time of the temporary display;
    // the view's own page stays what it was.
    TNXHFrame* root = view.RootFrame();
    std::string upper = RootName();
    // The name is raised to capitals to show that case is ignored. The cast to unsigned char is
    // needed because std::toupper is undefined for negative values other than EOF.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(view.ShowInTargetFrame(upper, Page(2), -1, 0));
    EXPECT_EQ(view.RootFrame(), root) << "a read-only view keeps its frames";
    EXPECT_TRUE(view.IsShowingTmpFrameSet());
    EXPECT_EQ(Texts(root->PageSurface()->TextBox()), "tres|");
    EXPECT_EQ(view.MainPageNumber(), pages[1]);
    EXPECT_TRUE(scope.messages.shown.empty()) << "a second target needs no second entry";
    // Here the frame is found from a page surface instead of a name. The surface is asked for
    // again at each use, as showing another page may have replaced it.
    EXPECT_TRUE(view.ShowObjectInPageFrame(root->PageSurface(), Page(3), -1, 1));
    EXPECT_EQ(Texts(root->PageSurface()->TextBox()), "cuatro|");
    EXPECT_TRUE(scope.messages.shown.empty());
}

// Showing an object in a frame enters the temporary display first, and for an editable view that
// makes it read-only and builds its frames again. The frame passed in is destroyed on the way, so
// the call can only answer false, though the display has begun.
TEST_F(PageViewLinksTest, AnEditableViewRebuildsItsFramesSoTheFrameIsGone)
{
    view.SetMainPageNumber(pages[0]);
    // A QPointer turns null when its object is destroyed, which lets the test ask about the frame
    // afterwards without touching freed memory.
    QPointer<TNXHFrame> root = view.RootFrame();
    EXPECT_FALSE(view.ShowObjectInFrame(root, Page(2), -1, 0));
    EXPECT_TRUE(root.isNull());
    EXPECT_TRUE(view.IsShowingTmpFrameSet());
    EXPECT_TRUE(view.ReadOnly());
    EXPECT_EQ(Texts(MainBox()), "uno|") << "the page shown again";
}

TEST_F(PageViewLinksTest, AnObjectIsPresentedOnAPageThatLeavesTheBookAndTheObjectStays)
{
    view.SetReadOnly(true);
    view.SetMainPageNumber(pages[0]);
    // A special link is one of the objects a page deletes with itself.
    TNXHoggetto* shown = SpecialLink(3, -1);
    // Taken after the link was made, so that the count can only change through the page generated
    // to present it.
    const int live = book.LiveObjectCount(0);
    ASSERT_TRUE(view.ShowInTargetFrame(RootName(), shown, -1, 0));
    TNXHbox* box = view.RootFrame()->PageSurface()->TextBox();
    ASSERT_NE(box, nullptr);
    // The first paragraph is the fixed sentence checked below; at least one more must follow it.
    ASSERT_GE(box->Model().ParagraphCount(), 2);
    // The two escapes are single bytes, as page text is held one byte to a character. Each escape
    // ends by itself, since neither "n" nor a space is a hexadecimal digit.
    EXPECT_EQ(box->Model().Paragraph(0).text, "Presentaci\xF3n de un objeto. Haga click aqu\xED para revisar el objeto:");
    EXPECT_EQ(book.LiveObjectCount(0), live) << "the generated page is not kept";
    EXPECT_FALSE(shown->IsFree());
    // The object must still be found by its id, not merely be unfreed: the generated page pointed
    // at it and went away without taking it along.
    EXPECT_EQ(book.FindObjectById(shown->GetId()), shown);

    // Leaving the display shows the view's page again and stores nothing.
    view.SetTmpFrameSetMode(false);
    EXPECT_EQ(Texts(MainBox()), "uno|");
    EXPECT_EQ(book.LiveObjectCount(0), live);
    EXPECT_FALSE(shown->IsFree());
}

// Builds a tree by hand in which two names occur twice, so that the frame found tells the order of
// the search. The same tree then serves to show an object in an inner view and in a frame that has
// children.
TEST_F(PageViewLinksTest, FindFrameGoesDepthFirstAndAsksInnerViewsOfLeaves)
{
    TestView tree;
    tree.resize(400, 300);
    tree.SetLinkedNXHset(&book);
    // Top -> [A -> [A1 "x", A2 + inner view "inner"], B "inner", C "x"]
    auto* top = new TestFrame(&tree, &tree);
    auto* a = new TestFrame(&tree, top->InnerPanel());
    auto* a1 = new TestFrame(&tree, a->InnerPanel());
    auto* a2 = new TestFrame(&tree, a->InnerPanel());
    auto* b = new TestFrame(&tree, top->InnerPanel());
    auto* c = new TestFrame(&tree, top->InnerPanel());
    top->SetFrameName("Top");
    a->SetFrameName("A");
    a1->SetFrameName("x");
    a2->SetFrameName("A2");
    b->SetFrameName("inner");
    // The same name as A1's but for its case. A search for "X" that compared case or went level by
    // level would find this frame first.
    c->SetFrameName("X");
    tree.SetRoot(top);
    top->Adopt(a);
    top->Adopt(b);
    top->Adopt(c);
    a->Adopt(a1);
    a->Adopt(a2);
    // The leaf needs a page surface before an inner view can be placed on it.
    a2->ShowPage(Page(0));
    ASSERT_NE(a2->PageSurface(), nullptr);

    // The inner view belongs to a2's page, as an independent frame's does.
    QPointer<TInsiemeCornici> inner = new TInsiemeCornici(a2->PageSurface());
    inner->SetReadOnly(true);
    inner->SetLinkedNXHset(&book);
    inner->SetMainPageNumber(pages[1]);
    // Given by hand, because the root frame would otherwise carry the name made from its page
    // number. It now competes with frame B, which has the same name in the outer tree.
    inner->RootFrame()->SetFrameName("Inner");
    a2->PageSurface()->AddEmbeddedView(inner);

    EXPECT_EQ(tree.FindFrame("TOP"), top);
    EXPECT_EQ(tree.FindFrame("X"), a1) << "parents before children, children in order";
    EXPECT_EQ(tree.FindFrame("a2"), a2);
    EXPECT_EQ(tree.FindFrame("INNER"), inner->RootFrame()) << "a leaf's inner views before its later siblings";
    EXPECT_EQ(tree.FindFrame("none"), nullptr);

    // A target in the inner view shows there; the outer view is left alone.
    tree.SetReadOnly(true);
    EXPECT_TRUE(tree.ShowInTargetFrame("inner", Page(3), -1, 0));
    EXPECT_EQ(Texts(inner->RootFrame()->PageSurface()->TextBox()), "cuatro|");
    EXPECT_TRUE(inner->IsShowingTmpFrameSet());
    EXPECT_FALSE(tree.IsShowingTmpFrameSet());

    // A frame with children that becomes a target is a leaf again.
    QPointer<TNXHFrame> gone = a1;
    // Frame A is passed as a pointer and has two children. To show a page it must drop them, and
    // with A2 go its surface and the inner view on it.
    EXPECT_TRUE(tree.ShowObjectInFrame(a, Page(2), -1, 0));
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(inner.isNull()) << "with the page that held it";
    EXPECT_FALSE(a->HasChildFrames());
    EXPECT_EQ(Texts(a->PageSurface()->TextBox()), "tres|");
    // With A1 and the inner view gone, the same two searches go on to the later siblings: "x" now
    // gives C and "inner" gives B.
    EXPECT_EQ(tree.FindFrame("x"), c);
    EXPECT_EQ(tree.FindFrame("inner"), b);
}

// An embedded view can be reached by the name of the object its holder stands for, and not only by
// the name of its root frame, which here comes from the page number.
TEST_F(PageViewLinksTest, AnIndependentFrameAnswersToTheNameOfItsObject)
{
    view.SetReadOnly(true);
    view.SetMainPageNumber(pages[0]);
    TNXHpage* surface = view.RootFrame()->PageSurface();
    TNXHoggetto* object = book.NewObject(TOggettiHel::inputStat);
    object->SetName("Marco Lateral");
    auto* holder = new TMyyVisual(surface);
    holder->SetFrameSet(&view);
    // This is the link that makes the name work: the holder carries the named object, and the
    // inner view is a child of the holder.
    holder->AttachObject(object);
    auto* inner = new TNXHframeSet(holder);
    inner->SetEmbedded(true);
    inner->SetReadOnly(true);
    inner->SetLinkedNXHset(&book);
    inner->SetMainPageNumber(pages[1]);
    surface->AddEmbeddedView(inner);

    EXPECT_EQ(view.FindFrame("MARCO LATERAL"), inner->RootFrame());
    EXPECT_TRUE(view.ShowInTargetFrame("marco lateral", Page(2), -1, 0));
    EXPECT_EQ(Texts(inner->RootFrame()->PageSurface()->TextBox()), "tres|");
    EXPECT_FALSE(view.IsShowingTmpFrameSet()) << "the outer view shows what it showed";
    EXPECT_EQ(Texts(MainBox()), "uno|");
}

// --- the temporary frame-set display -----------------------------------------

TEST_F(PageViewLinksTest, TheTemporaryDisplayStoresNothingAndGivesTheViewBack)
{
    const int live = book.LiveObjectCount(0);
    // Storing is turned on, so the edits lost below are lost because of the display and not
    // because the view never stores.
    view.SetSaveOnExit(true);
    view.SetMainPageNumber(pages[0]);
    TypeOverFirstParagraph(MainBox(), "<Z S0 >uno antes");

    view.SetTmpFrameSetMode(true);
    EXPECT_TRUE(view.IsShowingTmpFrameSet());
    EXPECT_TRUE(view.ReadOnly());
    EXPECT_FALSE(view.SaveOnExit());
    EXPECT_EQ(view.MainPageNumber(), pages[0]);
    EXPECT_NE(Stored(0).find("uno antes"), std::string::npos) << "edits made before are stored on entering";

    // Setting the property a second time is refused with a message and changes nothing. Showing
    // something in a target frame during the display is allowed and gives no message.
    view.SetTmpFrameSetMode(true);
    ASSERT_EQ(scope.messages.shown.size(), 1u);
    EXPECT_EQ(scope.messages.shown[0], "I:Error: this property must be set true with IsShowingTmpFrameSet false");

    // What the display shows is never stored.
    ASSERT_TRUE(view.ShowInTargetFrame(RootName(), Page(2), -1, 0));
    TypeOverFirstParagraph(view.RootFrame()->PageSurface()->TextBox(), "<Z S0 >tres perdido");
    // A display begun by the property lasts through a change of page, unlike one begun by a link.
    // This is why the view returns to page 0 below and not to page 1.
    view.SetMainPageNumber(pages[1]);
    TypeOverFirstParagraph(MainBox(), "<Z S0 >dos perdido");

    view.SetTmpFrameSetMode(false);
    EXPECT_FALSE(view.IsShowingTmpFrameSet());
    EXPECT_FALSE(view.ReadOnly());
    EXPECT_TRUE(view.SaveOnExit());
    EXPECT_EQ(view.MainPageNumber(), pages[0]);
    EXPECT_EQ(Texts(MainBox()), "uno antes|");
    EXPECT_EQ(Stored(2).find("perdido"), std::string::npos);
    EXPECT_EQ(Stored(1).find("perdido"), std::string::npos);
    EXPECT_EQ(book.LiveObjectCount(0), live);
}

// Three requests end the display. The modes from before it come back first, and the request is
// applied on top of them.
TEST_F(PageViewLinksTest, EditingOrSavingAgainLeavesTheTemporaryDisplay)
{
    struct Case {
        const char* what;
        std::function<void(TInsiemeCornici&)> leave;
        bool readOnlyAfter;
        bool saveOnExitAfter;
    } cases[] = {
        {"ReadOnly off", [](TInsiemeCornici& v) { v.SetReadOnly(false); }, false, false},
        {"SaveOnExit on", [](TInsiemeCornici& v) { v.SetSaveOnExit(true); }, true, true},
        {"mode off", [](TInsiemeCornici& v) { v.SetTmpFrameSetMode(false); }, true, false},
    };
    for (const Case& c : cases) {
        // Each case begins from the same modes, since the one before may have changed them.
        // ReadOnly off thus ends with both false, and SaveOnExit on ends with both true.
        view.SetReadOnly(true);
        view.SetSaveOnExit(false);
        view.SetMainPageNumber(pages[1]);
        ASSERT_TRUE(view.ShowInTargetFrame(RootName(), Page(3), -1, 0)) << c.what;
        ASSERT_TRUE(view.IsShowingTmpFrameSet()) << c.what;
        c.leave(view);
        EXPECT_FALSE(view.IsShowingTmpFrameSet()) << c.what;
        EXPECT_EQ(view.ReadOnly(), c.readOnlyAfter) << c.what;
        EXPECT_EQ(view.SaveOnExit(), c.saveOnExitAfter) << c.what;
        EXPECT_EQ(view.MainPageNumber(), pages[1]) << c.what;
        EXPECT_EQ(Texts(MainBox()), "dos|") << c.what;
    }
    EXPECT_TRUE(scope.messages.shown.empty());
}

TEST_F(PageViewLinksTest, ALinksDisplayEndsWhenTheViewShowsAPage)
{
    // Another page, the same page again, and the back history's page: each
    // ends the display that a link began, and the view keeps its modes.
    struct Case {
        const char* what;
        bool editable;
        std::function<void(TInsiemeCornici&)> show;
        int shown;
    } cases[] = {
        {"another page", false, [this](TInsiemeCornici& v) { v.SetMainPageNumber(pages[2]); }, 2},
        {"the same page", false, [this](TInsiemeCornici& v) { v.SetMainPageNumber(pages[1]); }, 1},
        {"the cover", false, [](TInsiemeCornici& v) { v.ShowCoverPage(); }, 0},
        {"another page, editable before", true, [this](TInsiemeCornici& v) { v.SetMainPageNumber(pages[2]); }, 2},
    };
    // Taken once for all the cases: no round may add or lose a page, so the number must hold from
    // the first to the last.
    const int live = book.LiveObjectCount(0);
    for (const Case& c : cases) {
        view.SetReadOnly(!c.editable);
        view.SetSaveOnExit(c.editable);
        view.SetMainPageNumber(pages[1]);
        QPointer<TNXHFrame> root = view.RootFrame();
        // Read-only, the page is shown at once. Editable, the call begins the display but answers
        // false because its frame was replaced, so that answer is let through here and the page is
        // shown by name below.
        ASSERT_TRUE(view.ShowObjectInFrame(root, Page(3), -1, 0) || c.editable) << c.what;
        if (c.editable) { // the editable view's frames were made again
            ASSERT_TRUE(view.ShowInTargetFrame(RootName(), Page(3), -1, 0)) << c.what;
        }
        ASSERT_TRUE(view.IsShowingTmpFrameSet()) << c.what;
        ASSERT_EQ(Texts(MainBox()), "cuatro|") << c.what;
        // Only the editable case has SaveOnExit on before the display, so only there could a wrong
        // order of leaving and restoring the modes store this text.
        if (c.editable)
            TypeOverFirstParagraph(MainBox(), "<Z S0 >cuatro perdido");
        c.show(view);
        EXPECT_FALSE(view.IsShowingTmpFrameSet()) << c.what;
        EXPECT_EQ(view.MainPageNumber(), pages[c.shown]) << c.what;
        EXPECT_EQ(Texts(MainBox()), std::string(c.shown == 0 ? "uno" : c.shown == 1 ? "dos" : "tres") + "|") << c.what;
        // The modes from before the display are back: the editable case ends editable with
        // SaveOnExit on, the others read-only with it off.
        EXPECT_EQ(view.ReadOnly(), !c.editable) << c.what;
        EXPECT_EQ(view.SaveOnExit(), c.editable) << c.what;
        EXPECT_EQ(Stored(3).find("perdido"), std::string::npos) << c.what << ": the display's page was stored";
        EXPECT_EQ(book.LiveObjectCount(0), live) << c.what;
    }
    EXPECT_TRUE(scope.messages.shown.empty());
}

TEST_F(PageViewLinksTest, ALinksOwnFrameIsTheWholeViewForAPageShownAlone)
{
    view.SetReadOnly(true);
    view.SetMainPageNumber(pages[0]);
    view.SetRecordHistory(true);
    // The page shown alone: its frame is the view, whose page changes.
    EXPECT_TRUE(view.ShowObjectInLinkFrame(view.RootFrame()->PageSurface(), Page(2), -1, 0));
    EXPECT_EQ(view.MainPageNumber(), pages[2]);
    EXPECT_FALSE(view.IsShowingTmpFrameSet());
    EXPECT_EQ(Texts(MainBox()), "tres|");
    // Any other object is presented for the time of the display.
    EXPECT_TRUE(view.ShowObjectInLinkFrame(view.RootFrame()->PageSurface(), SpecialLink(3, -1), -1, 0));
    EXPECT_TRUE(view.IsShowingTmpFrameSet());
    EXPECT_EQ(view.MainPageNumber(), pages[2]);
    // Without a surface there is no frame to find, and the call is refused.
    EXPECT_FALSE(view.ShowObjectInLinkFrame(nullptr, Page(1), -1, 0));
}

// Leaving the display goes back to the page remembered on entering. If that page was deleted
// meanwhile, the view must end with no page, since showing the old number would make a new empty
// one.
TEST_F(PageViewLinksTest, APageThatWentDuringTheDisplayIsNotMadeAgain)
{
    const int live = book.LiveObjectCount(0);
    view.SetReadOnly(true);
    view.SetMainPageNumber(pages[2]);
    view.SetTmpFrameSetMode(true);
    EXPECT_EQ(view.MainPageNumber(), pages[2]);
    Page(2)->Delete(); // a dialog removed it meanwhile
    view.SetTmpFrameSetMode(false);
    // One less, for the deletion alone. A page made again on leaving would bring the count back to
    // its first value.
    EXPECT_EQ(book.LiveObjectCount(0), live - 1);
    EXPECT_EQ(view.MainPageNumber(), -1);
    EXPECT_TRUE(view.ReadOnly());

    // A view that showed nothing shows nothing afterwards either.
    TInsiemeCornici empty;
    empty.SetLinkedNXHset(&book);
    empty.SetTmpFrameSetMode(true);
    empty.SetTmpFrameSetMode(false);
    EXPECT_EQ(book.LiveObjectCount(0), live - 1);
    EXPECT_EQ(empty.RootFrame(), nullptr);
}

} // namespace

} // namespace pageViewLinksTest
