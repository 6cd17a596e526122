// The page view's rules that need no window: showing pages, the error
// latch, the back history, the timed advance, follow-link calls, the
// routing of editing commands and the focus hand-back.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "book/uNXHrecord.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace pageViewControllerTest {

namespace {

using pvtest::RunQueued;

class PageViewControllerTest : public ::testing::Test {
protected:
    PageViewControllerTest() : view(host)
    {
        AddPages(book, 5);
        view.SetBook(&book);
        view.SetReadingBuild(false);
        view.SetAdvanceSource(&viewObject);
        host.pageViews.insert(&viewObject);
    }
    TNXHoggetto* Page(int i) { return book.FindObject(0, i); }
    // Shows a page and forgets what the host saw so far.
    void Show(int32_t page)
    {
        view.SetMainPageNumber(page);
        host.log.clear();
    }

    MessagesScope scope;
    TNXHset book;
    FakeHost host;
    QObject viewObject;
    TPageViewController view;
};

// --- showing a page ----------------------------------------------------------

TEST_F(PageViewControllerTest, ShowingTheSamePageOnlyRefocuses)
{
    Show(2);
    view.SetMainPageNumber(2);
    EXPECT_EQ(host.log, std::vector<std::string>{"changing"});
    EXPECT_EQ(host.shownPage, 2);
}

TEST_F(PageViewControllerTest, SwitchingLeavesTheOldPageAndShowsTheNew)
{
    Show(1);
    view.SetModified(true);
    view.SetMainPageNumber(3);
    EXPECT_EQ(host.log, (std::vector<std::string>{"changing", "leave", "close", "show 3", "changed"}));
    EXPECT_EQ(view.MainPageNumber(), 3);
    EXPECT_FALSE(view.Modified());
    EXPECT_FALSE(view.PageSwitching());
    EXPECT_NE(view.PageNumbering(), nullptr);

    view.SetSaveOnExit(true);
    host.log.clear();
    view.SetMainPageNumber(0);
    EXPECT_EQ(host.log[1], "save");
}

TEST_F(PageViewControllerTest, APageTheBookDoesNotHaveIsMadeNew)
{
    const int before = book.ObjectCount(0);
    view.SetMainPageNumber(40);
    EXPECT_EQ(view.MainPageNumber(), before);
    ASSERT_NE(view.GetMainPageObject(), nullptr);
    EXPECT_EQ(view.GetMainPageObject()->Index(), before);
    EXPECT_EQ(host.shownPage, before);

    // A freed slot counts as missing too; the new page takes the slot.
    Page(1)->Delete();
    view.SetMainPageNumber(1);
    EXPECT_EQ(view.MainPageNumber(), 1);
    EXPECT_FALSE(book.FindObject(0, 1)->IsFree());
}

TEST_F(PageViewControllerTest, NoPageFreesTheFramesAndKeepsTheHistory)
{
    Show(0);
    view.FollowLink(nullptr, Page(2));
    ASSERT_EQ(view.History().size(), 1u);
    host.log.clear();
    view.SetMainPageNumber(-1);
    EXPECT_EQ(host.log, (std::vector<std::string>{"changing", "leave", "close", "free", "changed"}));
    EXPECT_FALSE(host.rootFrame);
    EXPECT_EQ(view.GetMainPageObject(), nullptr);
    EXPECT_EQ(view.History().size(), 1u);
}

TEST_F(PageViewControllerTest, LeavingAPageTheBookLostWarnsAndShowsTheNewOne)
{
    Show(1);
    book.EmptySlot(0, 1);
    view.SetMainPageNumber(2);
    ASSERT_EQ(scope.messages.shown.size(), 1u);
    EXPECT_EQ(scope.messages.shown[0], std::string("E:") + PageViewText::NoMasterFrame);
    EXPECT_EQ(host.shownPage, 2);
}

TEST_F(PageViewControllerTest, AnErrorWhileShowingLatchesTheView)
{
    Show(0);
    host.throwOnShow = true;
    EXPECT_NO_THROW(view.SetMainPageNumber(3));
    EXPECT_TRUE(view.ErrorLatch());
    EXPECT_FALSE(view.PageSwitching());
    ASSERT_EQ(scope.messages.shown.size(), 1u);
    EXPECT_EQ(scope.messages.shown[0], std::string("E:") + PageViewText::UnknownError);

    // Every later change is ignored, even once showing would work again.
    host.throwOnShow = false;
    host.log.clear();
    view.SetMainPageNumber(1);
    view.SetMainPageNumber(-1);
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(scope.messages.shown.size(), 1u);
}

TEST_F(PageViewControllerTest, TheLatchShowsNoBoxWhileTheProgramCloses)
{
    BookServices::SetProgramClosing(true);
    host.throwOnShow = true;
    view.SetMainPageNumber(3);
    BookServices::SetProgramClosing(false);
    EXPECT_TRUE(view.ErrorLatch());
    EXPECT_TRUE(scope.messages.shown.empty());
}

TEST_F(PageViewControllerTest, CoverAndSummaryPagesComeFromTheHeader)
{
    book.Header().Set(BookHdr::CoverPage, 3);
    book.Header().Set(BookHdr::SummaryPage, 4);
    EXPECT_EQ(view.ShowCoverPage(), 3);
    EXPECT_EQ(host.shownPage, 3);
    EXPECT_EQ(view.ShowSummaryPage(), 4);
    EXPECT_EQ(host.shownPage, 4);
}

// --- back history ------------------------------------------------------------

TEST_F(PageViewControllerTest, PageLinksFollowAndRecordByTheJumpModes)
{
    struct Case {
        bool autoJump, recordHistory;
        int32_t shownAfter;
        size_t recorded;
    } cases[] = {
        {true, false, 3, 1},
        {true, true, 3, 1},
        {false, true, 1, 1},
        {false, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoJump << c.recordHistory);
        view.SetAutoJump(true);
        Show(1);
        view.SetAutoJump(c.autoJump); // a change empties the history
        view.SetRecordHistory(c.recordHistory);
        QWidget box;
        view.FollowLink(&box, Page(3));
        EXPECT_EQ(view.MainPageNumber(), c.shownAfter);
        EXPECT_EQ(view.History().size(), c.recorded);
        ASSERT_FALSE(host.links.empty());
        EXPECT_EQ(host.links.back().second, Page(3)) << "the owner always hears of the link";
        view.SetAutoJump(!view.AutoJump());
        EXPECT_TRUE(view.History().empty());
    }
}

TEST_F(PageViewControllerTest, GoBackWalksTheUnboundedHistory)
{
    Show(0);
    QWidget box;
    for (int32_t p : {1, 2, 1, 1, 4})
        view.FollowLink(&box, Page(p));
    // Not de-duplicated: 0 1 2 1 1 were shown before 4.
    EXPECT_EQ(view.History(), (std::vector<int32_t>{0, 1, 2, 1, 1}));

    EXPECT_EQ(view.GoBack(), 1);
    EXPECT_EQ(view.MainPageNumber(), 1);
    EXPECT_EQ(view.History().size(), 4u) << "going back records nothing";

    EXPECT_EQ(view.ShowLastVisited(), 1);
    EXPECT_EQ(view.History().size(), 4u) << "the last visited page stays on the history";

    // A page the book lost is taken off and not shown.
    book.EmptySlot(0, 2);
    view.GoBack(); // 1 again: the page already shown
    // Showing the last visited page, now lost, shows nothing and makes no
    // new page in its place.
    const int live = book.LiveObjectCount(0);
    EXPECT_EQ(view.ShowLastVisited(), 2);
    EXPECT_EQ(view.MainPageNumber(), 1);
    EXPECT_EQ(book.FindObject(0, 2), nullptr);
    EXPECT_EQ(book.LiveObjectCount(0), live);
    EXPECT_EQ(view.GoBack(), 2);
    EXPECT_EQ(view.MainPageNumber(), 1);
    EXPECT_EQ(view.GoBack(), 1);
    EXPECT_EQ(view.GoBack(), 0);
    EXPECT_EQ(view.MainPageNumber(), 0);

    // An empty history answers with the page shown and shows nothing new.
    host.log.clear();
    EXPECT_EQ(view.GoBack(), 0);
    EXPECT_EQ(view.ShowLastVisited(), 0);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(PageViewControllerTest, ClearViewEmptiesHistoryAndSelection)
{
    Show(0);
    QWidget control;
    view.FollowLink(&control, Page(1));
    view.SelectControl(&control);
    view.ClearView();
    EXPECT_TRUE(view.History().empty());
    EXPECT_EQ(view.SelectedControl(), nullptr);
    EXPECT_EQ(view.MainPageNumber(), -1);
}

TEST_F(PageViewControllerTest, TheReadingProgramHasNoGoBackNorJump)
{
    view.SetReadingBuild(true);
    Show(0);
    QWidget box;
    view.FollowLink(&box, Page(2));
    EXPECT_EQ(view.GoBack(), 2);
    EXPECT_EQ(view.History().size(), 1u);
    view.JumpToPage(4, &viewObject);
    RunQueued();
    EXPECT_EQ(view.MainPageNumber(), 2);
}

// --- follow-link calls -------------------------------------------------------

TEST_F(PageViewControllerTest, APostedLinkRunsAfterThePresentEvent)
{
    Show(0);
    QWidget box;
    view.PostLink(&box, Page(2));
    EXPECT_EQ(view.MainPageNumber(), 0);
    RunQueued();
    EXPECT_EQ(view.MainPageNumber(), 2);
    EXPECT_EQ(view.LastLinkSource(), &box);
}

TEST_F(PageViewControllerTest, APostedLinkWhoseObjectWentIsDropped)
{
    Show(0);
    QWidget box;
    view.PostLink(&box, Page(2));
    book.TakeObject(0, 2); // the object is freed before the call arrives
    RunQueued();
    EXPECT_EQ(view.MainPageNumber(), 0);
    EXPECT_TRUE(host.links.empty());

    // An object of another book is dropped as well.
    TNXHset other;
    AddPages(other, 1);
    view.PostLink(&box, other.FindObject(0, 0));
    RunQueued();
    EXPECT_TRUE(host.links.empty());
}

TEST_F(PageViewControllerTest, APostedLinkOutlivesItsSource)
{
    Show(0);
    auto box = std::make_unique<QWidget>();
    view.PostLink(box.get(), Page(3));
    box.reset();
    RunQueued();
    EXPECT_EQ(view.MainPageNumber(), 3);
    ASSERT_EQ(host.links.size(), 1u);
    EXPECT_EQ(host.links[0].first, nullptr);
}

TEST_F(PageViewControllerTest, AnUnregisteredLinkMustStillBeOnItsSourcesPage)
{
    Show(0);
    QWidget box;
    TNXHoggetto local;
    local.SetOwner(&book);
    local.SetType(TOggettiHel::internetLink);
    host.localLinks[&box] = &local;
    view.PostLink(&box, &local);
    RunQueued();
    ASSERT_EQ(host.links.size(), 1u);
    EXPECT_EQ(host.links[0].second, &local);

    host.localLinks.clear();
    view.PostLink(&box, &local);
    RunQueued();
    EXPECT_EQ(host.links.size(), 1u);
}

TEST_F(PageViewControllerTest, SpecialLinksJumpToTheirPageTheFirstOneIncluded)
{
    Show(2);
    TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
    QWidget box;
    struct Case {
        int32_t resolved;
        int32_t shownAfter;
    } cases[] = {{0, 0}, {4, 4}, {-1, 4}, {0x1000000, 4}};
    for (const Case& c : cases) {
        host.specialLink = [&](QObject*, TNXHoggetto&) { return c.resolved; };
        view.FollowLink(&box, link);
        EXPECT_EQ(view.MainPageNumber(), c.shownAfter) << c.resolved;
    }
    EXPECT_EQ(view.History(), (std::vector<int32_t>{2, 0}));
    // The owner hears of the page jumped to, or of the link itself.
    ASSERT_EQ(host.links.size(), 4u);
    EXPECT_EQ(host.links[0].second, Page(0));
    EXPECT_EQ(host.links[2].second, link);
}

TEST_F(PageViewControllerTest, LinksFromAPageViewNeverJump)
{
    Show(0);
    view.FollowLink(&viewObject, Page(2));
    EXPECT_EQ(view.MainPageNumber(), 0);
    EXPECT_TRUE(view.History().empty());
    ASSERT_EQ(host.links.size(), 1u);
}

TEST_F(PageViewControllerTest, OnclickPrintsAndStillHandsOverTheLink)
{
    Show(0);
    TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
    link->SetAttribute("onclick", "if (ok) { Window.Print(); }");
    QWidget box;
    host.throwOnLink = true;
    EXPECT_NO_THROW(view.FollowLink(&box, link));
    EXPECT_EQ(host.Count("print"), 1);
    EXPECT_EQ(host.links.size(), 1u);

    link->SetAttribute("onclick", "history.back()");
    view.FollowLink(&box, link);
    EXPECT_EQ(host.Count("print"), 1);
}

// --- timed advance -----------------------------------------------------------

TEST_F(PageViewControllerTest, TheTimedAdvanceStartsOnlyInAReadOnlyActivePreview)
{
    struct Case {
        bool readOnly, activePreview;
        int32_t next;
        int16_t delay;
        bool starts;
        int interval;
    } cases[] = {
        {true, true, 3, 2, true, 2000},
        {true, true, 3, 0, true, 100},
        // A negative time ends the chain on the page.
        {true, true, 3, -1, false, 0},
        {true, true, 3, -5, false, 0},
        {true, true, -1, 2, false, 0},
        {false, true, 3, 2, false, 0},
        {true, false, 3, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.readOnly << c.activePreview << " " << c.next << " " << c.delay);
        view.SetMainPageNumber(-1);
        Page(1)->Rec().Set(RecPage::NextSlide, c.next);
        Page(1)->Rec().Set(RecPage::SlideDelay, c.delay);
        view.SetReadOnly(c.readOnly);
        view.SetActivePreview(c.activePreview);
        view.SetMainPageNumber(1);
        EXPECT_EQ(view.AdvanceTimerActive(), c.starts);
        if (c.starts) {
            EXPECT_EQ(view.AdvanceInterval(), c.interval);
        }
    }
}

TEST_F(PageViewControllerTest, TheTimedAdvancePostsTheNextPageToTheOwner)
{
    Page(1)->Rec().Set(RecPage::NextSlide, Page(4)->GetId());
    Page(1)->Rec().Set(RecPage::SlideDelay, int16_t(1));
    view.SetReadOnly(true);
    view.SetActivePreview(true);
    Show(1);
    ASSERT_TRUE(view.AdvanceTimerActive());
    view.AdvanceTick(&viewObject);
    EXPECT_FALSE(view.AdvanceTimerActive());
    EXPECT_TRUE(view.PreviewLinkPending());
    EXPECT_EQ(view.History(), std::vector<int32_t>{1});
    RunQueued();
    EXPECT_FALSE(view.PreviewLinkPending());
    // The owner decides: the view itself does not jump.
    EXPECT_EQ(view.MainPageNumber(), 1);
    ASSERT_EQ(host.links.size(), 1u);
    EXPECT_EQ(host.links[0].first, &viewObject);
    EXPECT_EQ(host.links[0].second, Page(4));
}

// A box over the view holds the show on its page: neither the timer nor a
// slide posted just before the box opened changes the page until it closes.
TEST_F(PageViewControllerTest, ABoxOverTheViewHoldsTheTimedAdvanceUntilItCloses)
{
    Page(1)->Rec().Set(RecPage::NextSlide, Page(4)->GetId());
    Page(1)->Rec().Set(RecPage::SlideDelay, int16_t(1));
    view.SetReadOnly(true);
    view.SetActivePreview(true);
    Show(1);
    host.heldByModal = true;
    view.AdvanceTick(&viewObject);
    RunQueued();
    EXPECT_TRUE(view.AdvanceTimerActive()) << "the show stopped instead of waiting";
    EXPECT_FALSE(view.PreviewLinkPending());
    EXPECT_TRUE(view.History().empty());
    EXPECT_TRUE(host.links.empty());

    // The slide posted before the box opened waits as well.
    host.heldByModal = false;
    view.AdvanceTick(&viewObject);
    host.heldByModal = true;
    RunQueued();
    EXPECT_TRUE(host.links.empty()) << "the slide went on behind the box";
    EXPECT_EQ(view.LinksInFlight(), 1);
    host.heldByModal = false;
    QElapsedTimer waited;
    waited.start();
    while (host.links.empty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(host.links.empty()) << "the slide did not go on after the box";
    EXPECT_EQ(host.links[0].second, Page(4));
    EXPECT_EQ(view.LinksInFlight(), 0);
}

TEST_F(PageViewControllerTest, GoingBackStopsTheTimedAdvance)
{
    Page(1)->Rec().Set(RecPage::NextSlide, Page(2)->GetId());
    Page(1)->Rec().Set(RecPage::SlideDelay, int16_t(1));
    view.SetReadOnly(true);
    view.SetActivePreview(true);
    Show(0);
    QWidget box;
    view.FollowLink(&box, Page(1));
    ASSERT_TRUE(view.AdvanceTimerActive());
    view.GoBack();
    EXPECT_FALSE(view.AdvanceTimerActive());
    view.FollowLink(&box, Page(1));
    view.ShowLastVisited();
    EXPECT_FALSE(view.AdvanceTimerActive());
}

// --- editing commands --------------------------------------------------------

TEST(RouteEditCommandTest, RoutesByTheClassOfTheSelectedControl)
{
    using A = TEditAction;
    using K = TSelectedKind;
    using C = TEditCommand;
    struct Case {
        C command;
        K kind;
        bool wrapper;
        std::vector<A> actions;
    } cases[] = {
        {C::Cut, K::TextBox, false, {A::MarkModified, A::BoxCut}},
        {C::Cut, K::TextBox, true, {A::MarkModified, A::BoxCut}},
        {C::Cut, K::Zone, false, {A::MarkModified, A::ZoneCopy, A::DeleteSelectedZone}},
        {C::Cut, K::Zone, true, {}},
        {C::Cut, K::Picture, false, {A::MarkModified, A::SelectAnchorAndCopy, A::DeleteTextSelection}},
        {C::Cut, K::Picture, true, {A::MarkModified}},
        {C::Cut, K::Visual, true, {A::MarkModified, A::CopyObject, A::DeleteTextSelection}},
        {C::Cut, K::None, false, {}},
        {C::Copy, K::TextBox, false, {A::BoxCopy}},
        {C::Copy, K::Zone, false, {A::ZoneCopy}},
        {C::Copy, K::Zone, true, {}},
        {C::Copy, K::Picture, true, {A::CopyObject}},
        {C::Copy, K::Visual, false, {A::CopyObject}},
        {C::Paste, K::TextBox, false, {A::MarkModified, A::BoxPaste}},
        {C::Paste, K::Zone, false, {A::MarkModified, A::PasteObject}},
        {C::Paste, K::Zone, true, {}},
        {C::Paste, K::Picture, false, {A::MarkModified, A::PasteObject}},
        {C::Paste, K::Picture, true, {}},
        {C::Paste, K::Visual, false, {}},
        {C::Paste, K::None, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RouteEditCommand(c.command, c.kind, c.wrapper), c.actions)
            << int(c.command) << " " << int(c.kind) << " " << c.wrapper;
}

TEST_F(PageViewControllerTest, CommandsGoToTheSelectedControl)
{
    Show(0);
    QWidget picture;
    host.kinds[&picture] = TSelectedKind::Picture;
    view.SelectControl(&picture);
    view.CutSelection();
    EXPECT_TRUE(view.Modified());
    EXPECT_EQ(host.log, (std::vector<std::string>{"action " + std::to_string(int(TEditAction::SelectAnchorAndCopy)),
                                                  "action " + std::to_string(int(TEditAction::DeleteTextSelection))}));

    // The reading program's view, and a read-only view (the preview), only
    // copy.
    for (const bool reading : {true, false}) {
        view.SetReadingBuild(reading);
        view.SetReadOnly(!reading);
        view.SetModified(false);
        host.log.clear();
        view.CutSelection();
        view.PasteClipboard();
        EXPECT_TRUE(host.log.empty()) << reading;
        EXPECT_FALSE(view.Modified()) << reading;
        view.CopySelection();
        EXPECT_EQ(host.log, std::vector<std::string>{"action " + std::to_string(int(TEditAction::CopyObject))})
            << reading;
    }
}

TEST_F(PageViewControllerTest, SelectAllAndClearSelectionNeedASelectedTextBox)
{
    QWidget box, picture;
    host.textBoxes.insert(&box);
    view.SelectControl(&picture);
    EXPECT_FALSE(view.SelectAll());
    EXPECT_FALSE(view.ClearSelection());
    view.SelectControl(&box);
    EXPECT_TRUE(view.SelectAll());
    EXPECT_TRUE(view.ClearSelection());
    EXPECT_EQ(host.Count("select all"), 1);
    EXPECT_EQ(host.Count("clear selection"), 1);
}

TEST_F(PageViewControllerTest, EditStartClearsTheTextSelectionOfTheBoxLeft)
{
    QWidget box, other;
    host.textBoxes = {&box, &other};
    view.DoEditStart(&box);
    view.DoEditStart(&box);
    EXPECT_EQ(host.Count("clear selection"), 0);
    view.DoEditStart(&other);
    EXPECT_EQ(host.Count("clear selection"), 1);
    EXPECT_EQ(view.SelectedControl(), &other);
}

TEST_F(PageViewControllerTest, TheLastTextBoxIsKeptOnlyWhenReadOnly)
{
    QWidget a, b;
    view.SwitchSelectionBox(&a);
    EXPECT_EQ(view.LastTextBox(), nullptr);
    view.SetReadOnly(true);
    view.SwitchSelectionBox(&a);
    EXPECT_EQ(view.LastTextBox(), &a);
    view.SwitchSelectionBox(&b);
    EXPECT_EQ(view.LastTextBox(), &b);
    EXPECT_EQ(host.Count("clear selection"), 1);
}

// --- focus -------------------------------------------------------------------

TEST_F(PageViewControllerTest, TheFocusLandsAfterTwoPassesThroughTheQueue)
{
    QWidget box;
    box.show();
    host.activeTextBox = &box;
    host.focusable.insert(&box);
    view.Refocus();
    EXPECT_EQ(view.SelectedControl(), &box) << "the active text box becomes the selected control";
    EXPECT_EQ(host.focusTries, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(host.focusTries, 0);
    RunQueued();
    EXPECT_EQ(host.focusTries, 1);
    EXPECT_EQ(host.focused, &box);
}

TEST_F(PageViewControllerTest, AFailedFocusIsTriedSevenTimesMore)
{
    QWidget box;
    box.show();
    host.activeTextBox = &box;
    host.focusable.insert(&box);
    host.focusFails = true;
    view.Refocus();
    RunQueued();
    EXPECT_EQ(host.focusTries, 8);
}

TEST_F(PageViewControllerTest, NoFocusIsTakenByPreviewsOrWhileSwitching)
{
    QWidget box;
    box.show();
    host.activeTextBox = &box;
    host.focusable.insert(&box);
    view.SetNoAutoFocus(true);
    view.Refocus();
    RunQueued();
    EXPECT_EQ(host.focusTries, 0);
    EXPECT_EQ(view.LastTextBox(), &box);

    // A hidden control is shown again.
    view.SetNoAutoFocus(false);
    box.hide();
    view.Refocus();
    EXPECT_TRUE(box.isVisible());
    RunQueued();
    EXPECT_EQ(host.focusTries, 1);
}

// While a show runs, its slides leave the keys where the user put them
// outside the view, also when the user put them there between a slide and
// the showing of its page; keys that were on the page, or that the page
// let fall to a control outside while it went, go on to the next page.
TEST_F(PageViewControllerTest, TheSlidesLeaveTheKeysWhereTheUserPutThemOutsideTheView)
{
    enum class Keys { TreeBeforeSlide, TreeBetweenSlideAndPage, TreeThenPage, OnPage, FellOutWithPage };
    struct Case {
        const char* what;
        Keys keys;
        bool staysOnTree;
    };
    const Case cases[] = {
        {"put in the tree before the slide", Keys::TreeBeforeSlide, true},
        {"put in the tree after the slide, before its page", Keys::TreeBetweenSlideAndPage, true},
        {"put in the tree, then back on the page", Keys::TreeThenPage, false},
        {"on the page", Keys::OnPage, false},
        {"fallen to the tree while the page went", Keys::FellOutWithPage, false},
    };
    Page(1)->Rec().Set(RecPage::NextSlide, Page(2)->GetId());
    Page(2)->Rec().Set(RecPage::NextSlide, Page(1)->GetId());
    for (int i : {1, 2})
        Page(i)->Rec().Set(RecPage::SlideDelay, int16_t(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost keysHost;
        QObject source;
        TPageViewController show(keysHost);
        show.SetBook(&book);
        show.SetReadingBuild(false);
        show.SetAdvanceSource(&source);
        show.SetReadOnly(true);
        show.SetActivePreview(true);
        keysHost.pageViews.insert(&source);
        QWidget box, tree;
        box.show();
        tree.show();
        keysHost.activeTextBox = &box;
        keysHost.focusable.insert(&box);
        keysHost.inView.insert(&box);
        // The keys go to a control (none: they fell with the page that had them).
        auto keysTo = [&](QWidget* w) {
            if (w)
                show.KeysMoved(w);
            keysHost.windowKeys = w;
            keysHost.focused = w;
        };
        // The first page takes the keys; a slide has gone on since.
        show.SetMainPageNumber(1);
        RunQueued();
        ASSERT_EQ(keysHost.focused, &box);
        keysTo(&box);
        show.AdvanceTick(&source);
        RunQueued();
        keysTo(nullptr);
        show.SetMainPageNumber(2);
        RunQueued();
        ASSERT_EQ(keysHost.focused, &box);
        ASSERT_TRUE(show.AdvanceTimerActive()) << "the show stopped";
        keysTo(&box);
        keysHost.focusTries = 0;

        if (c.keys == Keys::TreeBeforeSlide || c.keys == Keys::TreeThenPage)
            keysTo(&tree);
        if (c.keys == Keys::TreeThenPage)
            keysTo(&box);
        show.AdvanceTick(&source);
        RunQueued();
        if (c.keys == Keys::TreeBetweenSlideAndPage)
            keysTo(&tree);
        if (keysHost.windowKeys == &box)
            keysTo(nullptr);
        if (c.keys == Keys::FellOutWithPage)
            keysHost.whileShowing = [&] { keysTo(&tree); };
        show.SetMainPageNumber(1);
        keysHost.whileShowing = nullptr;
        RunQueued();
        EXPECT_EQ(show.MainPageNumber(), 1);
        if (c.staysOnTree) {
            EXPECT_EQ(keysHost.focusTries, 0) << "the slide took the keys from the tree";
        } else {
            EXPECT_EQ(keysHost.focusTries, 1);
            EXPECT_EQ(keysHost.focused, &box) << "the keys did not go on to the slide's page";
        }
    }
}

} // namespace

} // namespace pageViewControllerTest
