// The background spell check of a page surface: marks of misspelled words,
// which paragraphs a pass visits, and ending it when the page goes.
#include "PageSurfaceFakes.h"

#include "book/uKoSpellChecker.h"
#include "pageview/uKoSpellThread.h"
#include "pageview/uNXHpar.h"
#include "platform/Streams.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"
#include "textengine/uNXHtextPos.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <set>
#include <thread>

namespace pageSpellTest {

using namespace fakepage;

namespace {

// Flags the words of its list, and notes a call off the GUI thread.
class ListSpeller : public TKoSpellChecker {
public:
    // The tests' texts take their misspelled words from this list, and a word outside it counts as
    // right.
    std::set<std::string> wrong{"malxx", "erorr"};
    bool open = true;
    // Mutable because CheckWord is const, and atomic because a call from a worker thread would
    // write it while the GUI thread may read it.
    mutable std::atomic<bool> offGuiThread{false};
    bool IsOpen() const override { return open; }
    bool CheckWord(const std::string& word) const override
    {
        // The flag is set here and not cleared, so a single call from another thread still shows
        // at the end of a test.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offGuiThread = true;
        return wrong.count(word) == 0;
    }
};

// Runs a hook when it meets the word "alto": an edit made at that moment.
class StoppingSpeller : public ListSpeller {
public:
    std::function<void()> onAlto;
    bool CheckWord(const std::string& word) const override
    {
        // The hook runs inside CheckWord, before the word is judged, so whatever it stops is
        // stopped with this word unanswered and the later ones still ahead.
        if (word == "alto" && onAlto)
            onAlto();
        return ListSpeller::CheckWord(word);
    }
};

// Holds each condition for starting a check as a plain field, so a test can switch one without
// touching the others. The speller is borrowed and may be null.
class SpellView : public FakePageView {
public:
    using FakePageView::FakePageView;
    bool autoSpell = true;
    bool readOnly = false;
    TKoSpellChecker* speller = nullptr;
    bool AutoSpellCheckOn() const override { return autoSpell; }
    bool ReadOnly() const override { return readOnly; }
    TKoSpellChecker* PageSpellChecker() const override { return speller; }
};

// Lets the GUI thread serve a condition's worker until it holds; gives up
// after many rounds so a fault fails instead of hanging.
template <class F>
bool ServeUntil(F done)
{
    // The condition is tested before each round, so one that already holds returns without serving
    // events. A thousand rounds of 10 ms make the wait at least ten seconds before it gives up.
    for (int round = 0; round < 1000 && !done(); ++round) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Asked once more, so a condition met in the very last round still counts. It may therefore be
    // evaluated twice after coming true and must have no side effects.
    return done();
}

// The surface gets spellView, not the view of PageTestBase. That base is constructed first and
// destroyed last, so its fake services stay installed for as long as the surface lives.
class PageSpellTest : public PageTestBase, public ::testing::Test {
protected:
    PageSpellTest() : spellView(&book)
    {
        book.NewBook();
        spellView.speller = &speller;
        surface = std::make_unique<TNXHpage>();
        surface->SetPageView(&spellView);
        surface->resize(500, 400);
    }
    ~PageSpellTest() override
    {
        // The surface goes first, then events are served until no spell thread is left, because
        // speller and spellView must still exist while a thread can call them. A timeout here is
        // not reported as a failure.
        surface.reset();
        ServeUntil([] { return TKoSpellThread::LiveCount() == 0; });
    }

    // Leaves exactly the given paragraphs on the surface: the box is fetched after ShowPage, and
    // Clear drops what the model held. The returned model belongs to that box, so it must not be
    // used once the surface is gone.
    TNXHboxModel& Show(const std::vector<std::string>& paragraphs)
    {
        surface->ShowPage(nullptr);
        TNXHboxModel& model = surface->TextBox()->Model();
        model.Clear();
        for (const std::string& text : paragraphs) {
            TNXHparag& paragraph = model.AddParagraph();
            // The tag in front is markup and not text: "<Z S0 >bien" gives a paragraph of four
            // characters, and marks are counted on those.
            TMemoryStream markup("<Z S0 >" + text);
            ReadParagraphMarkup(paragraph, markup, 0);
        }
        // The last index is included, hence the minus one. The paragraphs were put into the model
        // directly, so the reflow is asked for here.
        model.ReflowParagraphs(0, model.ParagraphCount() - 1);
        return model;
    }
    // Runs one pass in the mode to its end.
    void Check(int mode)
    {
        // Mode 0 visits the paragraphs that have no marks yet, mode 1 visits them all. Calling
        // SpellTimerFired directly starts the pass without waiting for a timer.
        surface->ScheduleSpellCheck(mode);
        surface->SpellTimerFired();
        // A fatal assertion leaves only this helper, so after a timeout the calling test still
        // runs its own expectations.
        ASSERT_TRUE(ServeUntil([this] { return !surface->SpellThreadRunning(); }));
    }

    // Declared before the surface, as spellView is, so that both outlive it when members are
    // destroyed in reverse order.
    ListSpeller speller;
    SpellView spellView;
    std::unique_ptr<TNXHpage> surface;
};

TEST_F(PageSpellTest, AMisspelledWordIsMarkedInEveryParagraphHeaderIncluded)
{
    TNXHboxModel& model = Show({"cabeza erorr", "una malxx yz", "bien", "fin"});
    // Changes the kind before the pass, to show that a header paragraph is visited like the
    // others.
    model.Paragraph(0).kind = kParagHeader;
    Check(0);
    // The marks hold one character per text character, "!" under a misspelled word and a blank
    // elsewhere. In "cabeza erorr" the word starts at 7, so seven blanks precede five marks.
    EXPECT_EQ(model.Paragraph(0).spelling, "       !!!!!");
    EXPECT_EQ(model.Paragraph(1).spelling, "    !!!!!   ");
    // A paragraph without mistakes gets blanks rather than an empty string, and that is what tells
    // it apart from one not yet checked.
    EXPECT_EQ(model.Paragraph(2).spelling, "    ");
    EXPECT_EQ(model.Paragraph(3).spelling, "   ");
    EXPECT_FALSE(speller.offGuiThread) << "the speller was called off the GUI thread";
}

TEST_F(PageSpellTest, MarkedParagraphsAreSkippedUnlessEveryParagraphIsChecked)
{
    TNXHboxModel& model = Show({"una malxx yz", "otra malxx"});
    // Twelve blanks match the twelve characters of the text. Mode 0 goes by the string not being
    // empty, so it leaves "malxx" unmarked here.
    model.Paragraph(0).spelling = "            "; // checked before the word went wrong
    Check(0);
    EXPECT_EQ(model.Paragraph(0).spelling, "            ");
    EXPECT_EQ(model.Paragraph(1).spelling, "     !!!!!");

    // Mode 1 works out the marks anew: the stale blanks are replaced, and the paragraph already
    // marked comes out the same.
    Check(1);
    EXPECT_EQ(model.Paragraph(0).spelling, "    !!!!!   ");
    EXPECT_EQ(model.Paragraph(1).spelling, "     !!!!!");
}

struct StartCase {
    bool autoSpell;
    bool readOnly;
    bool speller;
    bool open;
    bool starts;
};

TEST_F(PageSpellTest, ACheckStartsOnlyWithAReadySpellerOnAnEditedView)
{
    // The first row meets every condition and starts. Each later row changes just one of them:
    // automatic check off, read-only, no speller, speller not open.
    const StartCase cases[] = {
        {true, false, true, true, true},   {false, false, true, true, false}, {true, true, true, true, false},
        {true, false, false, true, false}, {true, false, true, false, false},
    };
    Show({"una malxx yz"});
    for (const StartCase& c : cases) {
        spellView.autoSpell = c.autoSpell;
        spellView.readOnly = c.readOnly;
        spellView.speller = c.speller ? &speller : nullptr;
        speller.open = c.open;
        // Mode 1 keeps marks left by an earlier row from having a say in this one.
        surface->ScheduleSpellCheck(1);
        surface->SpellTimerFired();
        EXPECT_EQ(surface->SpellThreadRunning(), c.starts) << c.autoSpell << c.readOnly << c.speller << c.open;
        // Called in every row, so it must also return when no thread was started. It leaves
        // nothing running for the next row.
        surface->WaitSpellThread();
        EXPECT_FALSE(surface->SpellThreadRunning());
    }
}

TEST_F(PageSpellTest, ClosingOrDestroyingThePageMidCheckEndsTheThread)
{
    std::vector<std::string> many(50, "otra malxx");
    TNXHboxModel& model = Show(many);
    surface->ScheduleSpellCheck(0);
    surface->SpellTimerFired();
    // Marks on the first paragraph prove that the pass is under way, with the rest of the fifty
    // queued behind it.
    ASSERT_TRUE(ServeUntil([&] { return !model.Paragraph(0).spelling.empty(); }));
    surface->ClosePage();
    // The surface lets go of the check at once, while the thread itself may need more events to
    // finish. That is why the live count is awaited separately.
    EXPECT_FALSE(surface->SpellThreadRunning());
    EXPECT_TRUE(ServeUntil([] { return TKoSpellThread::LiveCount() == 0; }));

    // Destroyed while the thread waits for its first paragraph.
    Show(many);
    surface->ScheduleSpellCheck(0);
    surface->SpellTimerFired();
    ASSERT_TRUE(surface->SpellThreadRunning());
    // No events are served between the start and this reset. Afterwards only the class-wide count
    // can tell that the thread has ended.
    surface.reset();
    EXPECT_TRUE(ServeUntil([] { return TKoSpellThread::LiveCount() == 0; }));
}

TEST_F(PageSpellTest, AnEditStopsTheCheckBeforeItReachesTheParagraphs)
{
    TNXHboxModel& model = Show({"una malxx yz"});
    surface->ScheduleSpellCheck(0);
    surface->SpellTimerFired();
    // The stop comes before any event is served, so no result can have reached the model.
    surface->StopSpellThread();
    EXPECT_FALSE(surface->SpellThreadRunning());
    EXPECT_TRUE(ServeUntil([] { return TKoSpellThread::LiveCount() == 0; }));
    // Empty means unchecked, so a later pass in mode 0 would still visit this paragraph.
    EXPECT_EQ(model.Paragraph(0).spelling, "");
}

TEST_F(PageSpellTest, AParagraphWhoseCheckWasStoppedMidwayIsCheckedAgain)
{
    StoppingSpeller stopping;
    spellView.speller = &stopping;
    // The order of words matters: "una" is checked, "alto" fires the hook, and "malxx" at 9 is
    // left unchecked.
    TNXHboxModel& model = Show({"una alto malxx"});
    // An edit stops the check in the middle of the paragraph.
    stopping.onAlto = [this] { surface->StopSpellThread(); };
    surface->ScheduleSpellCheck(0);
    surface->SpellTimerFired();
    // The hook's stop makes SpellThreadRunning false while the thread may still be winding down,
    // so the wait is on the live count.
    ASSERT_TRUE(ServeUntil([] { return TKoSpellThread::LiveCount() == 0; }));
    EXPECT_EQ(model.Paragraph(0).spelling, "") << "not checked to its end";

    // The next check of changed paragraphs takes it up again.
    stopping.onAlto = nullptr;
    // Mode 0 is enough because the stopped pass left the marks empty. With the hook still set,
    // this pass would stop at "alto" again.
    Check(0);
    EXPECT_EQ(model.Paragraph(0).spelling, "         !!!!!");
    EXPECT_FALSE(stopping.offGuiThread) << "the speller was called off the GUI thread";
    // The surface outlives this test body and the local speller does not, so the view must stop
    // pointing to it here.
    spellView.speller = &speller;
}

TEST_F(PageSpellTest, TheSpellDialogWalksFromTheStartWordAndReplacesInPlace)
{
    TNXHboxModel& model = Show({"cabeza", "una malxx yz", "", "fin"});
    TNXHbox& box = *surface->TextBox();
    std::string text;
    int offset = 0;

    surface->PrepareSpellCheck();
    // Paragraph 1, character 7 is the first "x" of "malxx", which spans 4 to 8. Both here and
    // below the start is set after PrepareSpellCheck.
    surface->SetSearchStart(&box, TNXHcharPos{1, 7}, TNXHcharPos{1, 7});
    surface->SpellDialogNextParagraph(text, offset);
    EXPECT_EQ(text, "una malxx yz");
    // The offset is the character before the start word: 4 - 1 = 3, and -1 for a word that begins
    // the paragraph.
    EXPECT_EQ(offset, 3) << "the word holding the start character begins at 4";

    // Position 4 and length 5 select from 4 up to 9, the end being the character after the word.
    surface->SpellDialogMisspelling(4, 5);
    ASSERT_TRUE(box.Selection().hasSelection);
    EXPECT_EQ(box.Selection().OrderedStart().character, 4);
    EXPECT_EQ(box.Selection().OrderedEnd().character, 9);

    // The replacement may differ in length: five characters give way to four, the rest of the text
    // moves up, and the selection is dropped.
    surface->SpellDialogTextChange(4, 5, "malo");
    EXPECT_EQ(model.Paragraph(1).text, "una malo yz");
    EXPECT_FALSE(box.Selection().hasSelection);

    surface->SpellDialogNextParagraph(text, offset);
    EXPECT_EQ(text, "fin") << "empty paragraphs are passed over";
    EXPECT_EQ(offset, -1);
    surface->SpellDialogNextParagraph(text, offset);
    // Empty text signals the end of the walk. It cannot be mistaken for an empty paragraph, since
    // those are passed over.
    EXPECT_EQ(text, "");
    surface->SpellDialogEnd();

    surface->PrepareSpellCheck();
    surface->SetSearchStart(&box, TNXHcharPos{1, 0}, TNXHcharPos{1, 0});
    surface->SpellDialogNextParagraph(text, offset);
    EXPECT_EQ(text, "una malo yz");
    EXPECT_EQ(offset, -1) << "the start word begins the paragraph";
    surface->SpellDialogEnd();
}

} // namespace

// The thread by itself: a stop during its first wait ends it with one end
// call and no paragraph asked for; a paragraph with two misspelled words
// gives two reports counted from the paragraph's start.
TEST(SpellThread, AStopInTheFirstWaitEndsOnceAndReportsCountFromTheParagraph)
{
    ListSpeller speller;
    QObject context;
    auto target = std::make_shared<TSpellCallTarget>(&context);
    int asked = 0, ended = 0;
    std::vector<std::pair<int, int>> reports;
    // The paragraph list is copied into the callback, but the counters and reports are captured by
    // reference. They must outlive the thread, so each half waits for the live count to reach
    // zero.
    auto calls = [&](std::vector<std::string> paragraphs) {
        TKoSpellThread::TCallbacks c;
        // Hands out the paragraphs in turn and then an empty string for "no more". Only paragraphs
        // really handed out are counted in asked.
        c.nextParagraph = [&asked, paragraphs](TParInfoForThread&) {
            return asked < static_cast<int>(paragraphs.size()) ? paragraphs[static_cast<size_t>(asked++)]
                                                               : std::string();
        };
        c.misspelling = [&](TParInfoForThread&, int position, int length) { reports.emplace_back(position, length); };
        c.paragraphDone = [](TParInfoForThread&) {};
        c.ended = [&](TParInfoForThread&) { ++ended; };
        return c;
    };
    auto thread = TKoSpellThread::Start(speller, std::make_unique<TParInfoForThread>(), target, calls({"x"}));
    // Terminated before any event is served, so the thread has had no paragraph from the GUI side.
    thread->Terminate();
    thread.reset();
    ASSERT_TRUE(ServeUntil([] { return TKoSpellThread::LiveCount() == 0; }));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(asked, 0);

    // Only ended is put back. The check above proved asked is still 0, so the second list is read
    // from its beginning.
    ended = 0;
    thread = TKoSpellThread::Start(speller, std::make_unique<TParInfoForThread>(), target,
                                   calls({"una malxx y erorr.", "bien"}));
    ASSERT_TRUE(ServeUntil([&] { return ended == 1; }));
    thread.reset();
    ASSERT_TRUE(ServeUntil([] { return TKoSpellThread::LiveCount() == 0; }));
    // In "una malxx y erorr." the words start at 4 and 12. The full stop is not part of the word,
    // or "erorr." would miss the speller's list; "bien" adds no report.
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{4, 5}, {12, 5}}));
    // Asked again after the thread is gone, so a second end call would show.
    EXPECT_EQ(ended, 1);
    target->Release();
}

} // namespace pageSpellTest
