// The text box: its model laid out on a page (ranges, reflow after edits,
// cell growth, rebuilds, the update counter) and its caret offscreen.
#include "FakeBox.h"

#include "book/uPageSurfaceServices.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHlayout.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace boxTest {

using namespace faketext;

namespace {

// A page surface: a widget with a client area and scroll ranges.
class FakePage : public QWidget, public TPageSurfaceServices {
public:
    // The children go while the page can still answer them, as a real page's do.
    ~FakePage() override
    {
        // The base class would delete the children too, but only after this class's overrides and
        // fields are gone. Deleting a child takes it off the parent's list, so the search finds
        // the next one until none is left.
        while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }
    TPageViewServices* GetFrameSet() override { return nullptr; }
    int ClientWidth() const override { return clientWidth; }
    int ClientHeight() const override { return clientHeight; }
    // The outer width is 17 pixels more than the client width, the room a vertical bar takes up in
    // these tests.
    int OuterWidth() const override { return clientWidth + 17; }
    int HorzRange() const override { return hRange; }
    void SetHorzRange(int r) override { hRange = r; }
    int HorzPosition() const override { return hPos; }
    void SetHorzPosition(int p) override
    {
        hPos = p;
        // Each horizontal set counts as a scroll, even to the same position, while the vertical
        // setter counts only a real change.
        ++scrolls;
    }
    int VertRange() const override { return vRange; }
    void SetVertRange(int r) override { vRange = r; }
    int VertPosition() const override { return vPos; }
    void SetVertPosition(int p) override
    {
        if (p != vPos)
            ++scrolls;
        vPos = p;
    }
    // Holds go up and down in pairs, so a value other than 0 after a layout means a suspend was
    // left without its resume.
    void SuspendAutoScroll() override { ++holds; }
    void ResumeAutoScroll() override { --holds; }
    void StopSpellThread() override { ++spellStops; }
    void ScheduleSpellCheck(int) override { ++spellPasses; }

    int clientWidth = 300;
    int clientHeight = 200;
    int hRange = 0, hPos = 0, vRange = 0, vPos = 0;
    int holds = 0;
    int scrolls = 0;
    int spellStops = 0;
    int spellPasses = 0;
};


// A one-cell table whose cell is a box model; its extent is its cell's.
class GrowTable : public QObject, public TTableControl, public TInlineControl {
public:
    // The cell shares the outer box's book, measurer and page, so both report to the same page
    // surface.
    GrowTable(TNXHset* book, TTextMeasurer& m, TPageSurfaceServices* page) : cell(book, m) { cell.SetPage(page); }
    int GetRowCount() const override { return 1; }
    int GetColCount() const override { return 1; }
    TParagraphBox* GetCell(int r, int c) override { return r == 0 && c == 0 ? &cell : nullptr; }
    TNXHoggetto* BackgroundPicture() const override { return nullptr; }
    void LoadInBox(TParagraphBox&, TMemoryStream&, const TMarkupIdMaps&, uint8_t) override {}
    TParagraphBox* HostBox() const override { return host; }
    // The requested widths are only recorded; the cell keeps the layout width the test gave it.
    void FitToWidth(int32_t w) override { fitWidths.push_back(w); }
    bool Hosted() const override { return true; }
    void ApplyObject() override {}
    void SetReferenceWidth(int32_t) override {}

    TNXHboxModel cell;
    TParagraphBox* host = nullptr;
    std::vector<int32_t> fitWidths;
};

// Registers itself as the global control factory for as long as it lives and clears the
// registration when it goes. The fixture has to fill in the three pointers before a table control
// is made, because the measurer is dereferenced then.
class GrowControls : public TObjectControlFactory {
public:
    GrowControls() { BookServices::SetControls(this); }
    ~GrowControls() override { BookServices::SetControls(nullptr); }
    QObject* CreateControl(TControlKind kind, TNXHoggetto&, TNXHpage&) override
    {
        // Other kinds of object get no control from this factory. The page argument is ignored,
        // which is why the tests can pass a cast pointer that is no real page.
        if (kind != TControlKind::Table)
            return nullptr;
        return new GrowTable(book, *measurer, page);
    }
    int ControlNumber(QObject*) override { return -1; }
    void ControlExtent(QObject* control, int, int& width, int& height, bool& reapply) override
    {
        auto* t = dynamic_cast<GrowTable*>(control);
        width = 100;
        // The height is read from the cell at each call, so a table grows with its cell as soon as
        // the host line is measured again. The width stays at 100.
        height = t ? t->cell.Height() : 0;
        reapply = false;
    }
    TNXHset* book = nullptr;
    TTextMeasurer* measurer = nullptr;
    TPageSurfaceServices* page = nullptr;
};

class BoxModelTest : public ::testing::Test {
protected:
    BoxModelTest()
    {
        controls.book = &book;
        controls.measurer = &measurer;
        controls.page = &page;
        box.SetPage(&page);
    }
    TNXHparag& Add(const std::string& text)
    {
        TNXHparag& p = box.AddParagraph();
        Fill(p, text);
        return p;
    }

    // Members are destroyed in reverse order, so the box goes first, while its page, measurer and
    // book still exist, and the factory outlives the book whose objects have its controls.
    CountingMessages messages;
    GrowControls controls;
    TNXHset book;
    TFixedTextMeasurer measurer;
    FakePage page;
    TNXHboxModel box{&book, measurer};
};

TEST_F(BoxModelTest, ANarrowRequestStillLaysOutAtThePageWidth)
{
    Add("abc def");
    Add("ghi");
    box.Paragraphs().front()->top = 8;
    // The second paragraph starts at 8 + 20 = 28 and the text ends at 8 + 40 = 48. At 5 pixels
    // wide "abc def" would not fit on one line, so these numbers also show that the width of 300
    // was used.
    box.SetBounds(0, 0, 5, 10);
    EXPECT_EQ(box.PageClientWidth(), 300);
    EXPECT_EQ(box.Width(), 300);
    EXPECT_EQ(box.Height(), 48) << "as tall as its text";
    EXPECT_EQ(box.Paragraph(1).top, 28);
    EXPECT_EQ(page.vRange, 48);
    EXPECT_EQ(page.hRange, 0);
    EXPECT_EQ(box.UpdateCount(), 0);
    EXPECT_EQ(page.holds, 0);

    // Taller than its text on a page that needs no vertical bar: the bar's
    // width is the box's.
    box.SetBounds(0, 0, 5, 100);
    // The text ends at 48 and the box is 100 high, both within the 200 pixels of the view, so the
    // width becomes 300 + 17.
    EXPECT_EQ(box.Width(), 300 + 17);
    EXPECT_EQ(box.Height(), 100);

    // The same bounds again: nothing is laid out.
    TNXHline* line = box.Paragraph(0).Lines()[0].get();
    // The line object from before must still be there, since a new layout would replace the
    // paragraph's lines.
    box.SetBounds(0, 0, 317, 100);
    EXPECT_EQ(box.Paragraph(0).Lines()[0].get(), line);
}

TEST_F(BoxModelTest, ALongPageScrollsToItsEnd)
{
    for (int i = 0; i < 2000; ++i)
        Add("line of text");
    box.SetBounds(0, 0, 300, 10);
    // The text starts at the book's global margin (8 without one).
    EXPECT_EQ(box.TextBottom(), 8 + 40000);
    // 2000 paragraphs of one 20-pixel line make 40000, plus the 8 above the text.
    EXPECT_EQ(page.vRange, 8 + 40000) << "the range is not capped";
    EXPECT_FALSE(box.HeightCapped());

    // Growing the last paragraph raises the range past the old cap too.
    TNXHparag& last = *box.Paragraphs().back();
    // The 60 x's take 420 pixels and overflow a line of their own, and the 30 y's go to a second
    // line. The last paragraph so grows by one line, from 40000 to 40020.
    std::string longer(60, 'x');
    longer += ' ';
    longer.append(30, 'y');
    Fill(last, longer);
    box.ReflowParagraphs(1999, 1999);
    EXPECT_EQ(page.vRange, 8 + 40020);
    EXPECT_FALSE(box.HeightCapped());
}

TEST_F(BoxModelTest, AnEditReflowsItsParagraphAndMovesTheOnesBelow)
{
    Add("first");
    Add("second");
    Add("third");
    Add("fourth");
    box.SetBounds(0, 0, 300, 10);
    TNXHline* above = box.Paragraph(0).Lines()[0].get();
    TNXHline* below = box.Paragraph(3).Lines()[0].get();
    const int32_t oldTop = box.Paragraph(2).top;
    // The range is 8 + 4 * 20 = 88, so the view starts 58 pixels above the bottom. Once the range
    // has grown to 108, the same distance gives the position 50 expected below.
    page.vPos = 30;

    // "second" grows to two lines.
    Fill(box.Paragraph(1), "second " + std::string(40, 'z'));
    box.ReflowParagraphs(1, 1);
    EXPECT_EQ(box.Paragraph(1).Lines().size(), 2u);
    EXPECT_EQ(box.Paragraph(2).top, oldTop + 20);
    // The fourth paragraph was already one line of 20 below the third, hence 20 for the growth and
    // 20 for that line.
    EXPECT_EQ(box.Paragraph(3).top, oldTop + 40);
    EXPECT_EQ(box.Paragraph(0).Lines()[0].get(), above) << "paragraphs above are left alone";
    EXPECT_EQ(box.Paragraph(3).Lines()[0].get(), below) << "paragraphs below are moved, not laid out";
    EXPECT_EQ(page.vRange, 8 + 100); // below the top space
    EXPECT_EQ(page.vPos, 50) << "the view keeps its distance from the bottom";

    // And shrinks back.
    Fill(box.Paragraph(1), "second");
    box.ReflowParagraphs(1, 1);
    EXPECT_EQ(box.Paragraph(2).top, oldTop);
    EXPECT_EQ(page.vRange, 8 + 80);
    EXPECT_EQ(box.UpdateCount(), 0);
}

TEST_F(BoxModelTest, AnOverflowingEditWidensThePage)
{
    Add("short");
    box.SetBounds(0, 0, 300, 10);
    Fill(box.Paragraph(0), std::string(50, 'w')); // 350 pixels, no blank
    box.ReflowParagraphs(0, 0);
    EXPECT_EQ(box.ContentWidth(), 350);
    EXPECT_EQ(page.hRange, 350);
    // A request of 310 is still narrower than the 350 pixels of unbroken text, so the content
    // width wins over both the request and the page.
    box.SetBounds(0, 0, 310, 10);
    EXPECT_EQ(box.Width(), 350);
    EXPECT_EQ(page.hRange, 350);
}

TEST_F(BoxModelTest, AGrowingCellMovesTheParagraphsBelowItsTable)
{
    Add("above");
    TNXHparag& host = Add(" ");
    Add("below");
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    // The control comes from the registered factory, so the table's control is a GrowTable and the
    // cast on the next line succeeds.
    table->CreateControl(reinterpret_cast<TNXHpage*>(&book)); // only passed through
    auto* grid = dynamic_cast<GrowTable*>(table->Control());
    ASSERT_NE(grid, nullptr);
    // The outer box and the cell are linked in two steps: the table knows its host box here, and
    // the cell learns its table object further down. The paragraph's blank carries the table
    // through index 0 of its object list.
    grid->host = &box;
    host.Records()[0].object = 0;
    host.Objects().push_back(table);

    TNXHboxModel& cell = grid->cell;
    cell.SetOwnerObject(table);
    cell.SetLayoutWidth(50);
    Fill(cell.AddParagraph(), "ab cd");
    // The cell is laid out before the outer box, because the host line takes its height from the
    // cell's current height.
    cell.LayoutAll();
    ASSERT_EQ(cell.Height(), 20);

    box.SetBounds(0, 0, 300, 10);
    const int32_t belowTop = box.Paragraph(2).top;
    const int range = page.vRange;
    ASSERT_EQ(box.Paragraph(1).Lines()[0]->height, 20);

    // Eleven characters need 77 pixels. "ab cd" fits in 50 but "ab cd ef" needs 56, so "ef gh"
    // moves to a second line and the cell grows from 20 to 40.
    Fill(cell.Paragraph(0), "ab cd ef gh"); // two lines in 50 pixels
    // Only the cell is asked to reflow. The outer box has to follow by itself: its host line, the
    // paragraph below and the page range all move by the same 20 pixels.
    cell.ReflowParagraphs(0, 0);
    EXPECT_EQ(cell.Height(), 40);
    EXPECT_EQ(box.Paragraph(1).Lines()[0]->height, 40);
    EXPECT_EQ(box.Paragraph(2).top, belowTop + 20);
    EXPECT_EQ(page.vRange, range + 20);
    EXPECT_EQ(box.UpdateCount(), 0);
    EXPECT_EQ(cell.UpdateCount(), 0);
}

TEST_F(BoxModelTest, TheUpdateCounterNestsAndStaysPairedWhenLayoutFails)
{
    box.SetLoaded(true);
    box.BeginUpdate();
    box.BeginUpdate();
    EXPECT_EQ(page.spellStops, 1) << "the spell check stops when the first update opens";
    box.EndUpdate();
    EXPECT_EQ(page.spellPasses, 0);
    box.EndUpdate();
    EXPECT_EQ(page.spellPasses, 1) << "and runs again when the last one closes";
    // If the count could fall to -1, the next BeginUpdate would only bring it back to 0 and the
    // updates after it would be counted wrongly.
    box.EndUpdate();
    EXPECT_EQ(box.UpdateCount(), 0) << "an unpaired end leaves the counter at 0";

    // A control that fails while layout prepares it.
    class Failing : public QObject, public TInlineControl {
    public:
        bool Hosted() const override { return false; }
        void ApplyObject() override { throw std::runtime_error("no"); }
        void SetReferenceWidth(int32_t) override {}
    };
    TNXHparag& p = Add("a b");
    TNXHoggetto* o = book.NewObject(TOggettiHel::immagineNew);
    Failing failing;
    // A factory that hands out a control made beforehand. It is registered just long enough to
    // attach the failing control, then the fixture's own factory is put back for the layout.
    struct Swap : TObjectControlFactory {
        QObject* made;
        QObject* CreateControl(TControlKind, TNXHoggetto&, TNXHpage&) override { return made; }
        int ControlNumber(QObject*) override { return -1; }
        void ControlExtent(QObject*, int, int& w, int& h, bool& r) override { w = h = 10, r = false; }
    } swap;
    swap.made = &failing;
    BookServices::SetControls(&swap);
    o->CreateControl(reinterpret_cast<TNXHpage*>(&book));
    BookServices::SetControls(&controls);
    // The blank at index 1 of "a b" becomes the anchor, pointing at entry 0 of the paragraph's
    // object list.
    p.Records()[1].object = 0;
    p.Objects().push_back(o);
    EXPECT_THROW(box.ReflowParagraphs(0, 0), std::runtime_error);
    // The exception reaches the caller, yet the counter and the page's scroll hold are both
    // released. A count left at 1 would keep later updates from ever being the outermost one.
    EXPECT_EQ(box.UpdateCount(), 0);
    EXPECT_EQ(page.holds, 0);
    p.Objects().clear(); // the book keeps the object
}

TEST_F(BoxModelTest, RebuildKeepsTextStylesAndPlace)
{
    box.SetHeaderCount(1);
    box.SetFooterCount(1);
    Add("header");
    TNXHparag& body = Add("body text");
    body.Style().SetAlignment(2);
    Add("footer");
    box.SetBounds(0, 0, 300, 10);
    const int32_t top = box.Paragraph(1).top;
    const int32_t bottom = box.Paragraph(2).bottom;

    // Rebuilding the body alone must put it back at the same top between its neighbours.
    box.RebuildParagraphs(1, 1);
    EXPECT_EQ(box.Paragraph(1).top, top);

    // The range is clipped to the existing paragraphs 0 to 2, and the header, body and footer
    // kinds must come out as before.
    box.RebuildParagraphs(-5, 99);
    ASSERT_EQ(box.ParagraphCount(), 3);
    EXPECT_EQ(box.Paragraph(0).kind, kParagHeader);
    EXPECT_EQ(box.Paragraph(1).kind, kParagBody);
    EXPECT_EQ(box.Paragraph(2).kind, kParagFooter);
    EXPECT_EQ(box.Paragraph(1).text, "body text");
    EXPECT_EQ(box.Paragraph(1).Style().GetAlignment(), 2);
    EXPECT_EQ(box.Paragraph(0).top, 8) << "the page's text starts at its top space";
    EXPECT_EQ(box.Paragraph(2).bottom, bottom);
    EXPECT_EQ(box.UpdateCount(), 0);
}

TEST_F(BoxModelTest, Queries)
{
    // With one footer among the three paragraphs, the last editable paragraph is number 1, "abc".
    box.SetFooterCount(1);
    TNXHparag& t = Add(" x");
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    t.Records()[0].object = 0;
    t.Objects().push_back(table);
    Add("abc");
    Add("footer");

    EXPECT_TRUE(box.IsTableParagraph(0));
    EXPECT_FALSE(box.IsTableParagraph(1));
    // An index past the end answers false instead of failing.
    EXPECT_FALSE(box.IsTableParagraph(7));
    EXPECT_EQ(box.FindAnchorParagraph(table), 0);
    EXPECT_EQ(box.FindAnchorParagraph(nullptr), -1);

    struct Case {
        TNXHcharPos at;
        bool atEnd;
        bool lastEditable;
    };
    // "abc" ends at character 3, so {1, 3} is at the end and {1, 0} is not. A place in the footer
    // or past the last paragraph, such as {2, 9} or {5, 0}, counts as both at the end and in the
    // last editable paragraph.
    for (const Case c : {Case{{1, 0}, false, true}, Case{{1, 3}, true, true}, Case{{0, 1}, false, false},
                         Case{{5, 0}, true, true}, Case{{2, 9}, true, true}}) {
        EXPECT_EQ(box.IsAtParagraphEnd(c.at), c.atEnd) << c.at.paragraph << "," << c.at.character;
        EXPECT_EQ(box.IsInLastEditableParagraph(c.at), c.lastEditable) << c.at.paragraph;
    }
    t.Objects().clear();
}

// --- the widget and its caret ---------------------------------------------------------

class BoxWidgetTest : public ::testing::Test {
protected:
    BoxWidgetTest()
    {
        page.resize(300, 200);
        box = new TNXHbox(&page, &book, &measurer);
        box->SetPage(&page);
        for (const char* t : {"first line", "second line", "third line"})
            Fill(box->Model().AddParagraph(), t);
        box->SetBounds(0, 0, 300, 10);
        page.show();
        page.activateWindow();
        // Keyboard focus needs an active window, and offscreen there may be no window manager to
        // activate one, so the page is made active directly.
        QApplication::setActiveWindow(&page);
    }
    // The place is taken from laid-out lines, so it needs the SetBounds call in the constructor to
    // have run.
    TNXHtextPos At(int paragraph, int character) { return box->Model().PlaceOf({paragraph, character}); }

    CountingMessages messages;
    TNXHset book;
    TFixedTextMeasurer measurer;
    FakePage page;
    // The page's destructor deletes the box. The page is declared after the book and measurer, so
    // it goes first and the box can still use them.
    TNXHbox* box; // child of the page
};

TEST_F(BoxWidgetTest, ThePlaceIsClampedAndANoPlaceIsOnlyStored)
{
    TNXHtextPos p = At(1, 3);
    p.paragraph = -1;
    p.character = -4;
    // Paragraph -1 and character -4 both become 0, and the paragraph pointer is set to match the
    // clamped index, not the one passed in.
    box->Caret().PlaceAt(p, false);
    EXPECT_EQ(box->Caret().Place().paragraph, 0);
    EXPECT_EQ(box->Caret().Place().paragraphRef, &box->Model().Paragraph(0));
    EXPECT_EQ(box->Caret().Place().character, 0);

    TNXHtextPos q = At(2, 5);
    box->Caret().PlaceAt(q, false);
    const QRect placed = box->Caret().geometry();
    // Five characters of 7 pixels give x = 35, and two lines of 20 under the 8 pixels of top space
    // give y = 48.
    EXPECT_EQ(placed, QRect(35, 8 + 40, 3, 20)); // below the top space of the page
    q.character = 7;
    // A line height of -1 marks a place without a position on the page: the character is stored,
    // but the caret widget stays where it was.
    q.lineHeight = -1;
    box->Caret().PlaceAt(q, false);
    EXPECT_EQ(box->Caret().Place().character, 7);
    EXPECT_EQ(box->Caret().geometry(), placed);

    // With no paragraphs there is nothing to clamp to, so the paragraph pointer has to stay null.
    TNXHbox empty(nullptr, &book, &measurer);
    TNXHtextPos none;
    none.paragraph = -1;
    empty.Caret().PlaceAt(none, false);
    EXPECT_EQ(empty.Caret().Place().paragraphRef, nullptr);
}

TEST_F(BoxWidgetTest, TheFocusedCaretBlinksAndAReadOnlyOneNever)
{
    box->setFocus();
    // Lets pending window and focus events arrive before the focus is checked.
    QApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    EXPECT_TRUE(box->Caret().Shown());
    ASSERT_NE(TNXHcursor::BlinkTimer(), nullptr);
    EXPECT_TRUE(TNXHcursor::BlinkTimer()->isActive());
    EXPECT_EQ(TNXHcursor::BlinkTimer()->interval(), 500);
    box->Caret().PlaceAt(At(1, 2), false);
    EXPECT_TRUE(box->Caret().Drawn());
    // Ticks are called by hand, so the test need not wait for the 500 ms timer. Placing the caret
    // draws it, and each tick then flips it.
    box->Caret().BlinkTick();
    EXPECT_FALSE(box->Caret().Drawn());
    box->Caret().BlinkTick();
    EXPECT_TRUE(box->Caret().Drawn());

    box->SetReadOnly(true);
    EXPECT_FALSE(box->Caret().Shown());
    const int scrolls = page.scrolls;
    TNXHtextPos far = At(2, 0);
    // A y of 900 lies far below the 200 pixels of the view, so a scroll would show up in the
    // count; a read-only caret must not cause one.
    far.y = 900;
    box->Caret().PlaceAt(far, true);
    EXPECT_FALSE(box->Caret().Drawn());
    EXPECT_EQ(page.scrolls, scrolls);
}

TEST_F(BoxWidgetTest, ShowingAnotherCaretTakesTheTimer)
{
    // This box is a child of the page but lives on the stack. It is destroyed before the page and
    // leaves the child list then, so the page does not delete it again.
    TNXHbox other(&page, &book, &measurer);
    box->Caret().SetCaretVisible(true);
    EXPECT_TRUE(box->Caret().BlinkOwner());
    other.Caret().SetCaretVisible(true);
    EXPECT_FALSE(box->Caret().BlinkOwner());
    EXPECT_TRUE(other.Caret().BlinkOwner());
    // The timer is shared between carets and has one owner. When the owner hides, the timer stops
    // instead of going back to the first caret.
    other.Caret().SetCaretVisible(false);
    EXPECT_FALSE(TNXHcursor::BlinkTimer()->isActive());
}

TEST_F(BoxWidgetTest, KeepingInViewScrollsForThreeMoreTicks)
{
    TNXHtextPos p = At(2, 0);
    p.y = 1000; // below the view: every scroll moves the page
    box->Caret().SetPosition(p);
    int scrolls = page.scrolls;
    box->Caret().EnsureVisible();
    ++scrolls;
    EXPECT_EQ(page.scrolls, scrolls);
    for (int tick = 0; tick < 5; ++tick) {
        // The fake page counts a vertical scroll only when the position changes. Without this
        // reset, scrolling to the same place again would go unseen.
        page.vPos = 0; // the page settles elsewhere
        box->Caret().BlinkTick();
        // Ticks 0, 1 and 2 scroll again and ticks 3 and 4 do not, which makes four scrolls with
        // the one from EnsureVisible.
        if (tick < 3)
            ++scrolls;
        EXPECT_EQ(page.scrolls, scrolls) << tick;
    }
}

} // namespace

} // namespace boxTest
