// Places in a text box: hit testing, caret movements by character, word,
// line and paragraph, crossing into, between and out of table cells, and
// the selection, over a small page laid out with 7-pixel characters.
#include "FakeBox.h"

#include "book/uPageSurfaceServices.h"
#include "platform/Streams.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHtextPos_tables.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace navigationTest {

using namespace faketext;

namespace {

class FakePage : public QWidget, public TPageSurfaceServices {
public:
    // The children go while the page can still answer them, as a real page's do.
    ~FakePage() override
    {
        while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }
    TPageViewServices* GetFrameSet() override { return nullptr; }
    int ClientWidth() const override { return 100; }
    int ClientHeight() const override { return 400; }
    int OuterWidth() const override { return 117; }
    int HorzRange() const override { return 0; }
    void SetHorzRange(int) override {}
    int HorzPosition() const override { return 0; }
    void SetHorzPosition(int) override {}
    int VertRange() const override { return vRange; }
    void SetVertRange(int r) override { vRange = r; }
    int VertPosition() const override { return 0; }
    void SetVertPosition(int) override {}
    void SuspendAutoScroll() override {}
    void ResumeAutoScroll() override {}
    void StopSpellThread() override {}
    void ScheduleSpellCheck(int) override {}
    int vRange = 0;
};


// A table whose cells are text boxes of their own.
class CellTable : public QObject, public TTableControl, public TInlineControl {
public:
    CellTable(TNXHset* book, TTextMeasurer& m, int rows, int cols) : m_rows(rows), m_cols(cols)
    {
        for (int i = 0; i < rows * cols; ++i) {
            auto* cell = new TNXHbox(&holder, book, &m);
            cell->Model().SetLayoutWidth(60);
            cells.push_back(cell);
        }
    }
    int GetRowCount() const override { return m_rows; }
    int GetColCount() const override { return m_cols; }
    TParagraphBox* GetCell(int r, int c) override
    {
        if (r < 0 || c < 0 || r >= m_rows || c >= m_cols)
            return nullptr;
        return &cells[static_cast<size_t>(r * m_cols + c)]->Model();
    }
    TNXHoggetto* BackgroundPicture() const override { return nullptr; }
    void LoadInBox(TParagraphBox&, TMemoryStream&, const TMarkupIdMaps&, uint8_t) override {}
    TParagraphBox* HostBox() const override { return host; }
    bool Hosted() const override { return true; }
    void ApplyObject() override {}
    void SetReferenceWidth(int32_t) override {}
    TNXHbox* Cell(int r, int c) { return cells[static_cast<size_t>(r * m_cols + c)]; }

    QWidget holder;
    std::vector<TNXHbox*> cells; // children of the holder
    TParagraphBox* host = nullptr;

private:
    int m_rows, m_cols;
};

class CellTables : public TObjectControlFactory {
public:
    CellTables() { BookServices::SetControls(this); }
    ~CellTables() override { BookServices::SetControls(nullptr); }
    QObject* CreateControl(TControlKind kind, TNXHoggetto&, TNXHpage&) override
    {
        return kind == TControlKind::Table ? new CellTable(book, *measurer, 2, 2) : nullptr;
    }
    int ControlNumber(QObject*) override { return -1; }
    void ControlExtent(QObject*, int, int& width, int& height, bool& reapply) override
    {
        width = 80;
        height = 40;
        reapply = false;
    }
    TNXHset* book = nullptr;
    TTextMeasurer* measurer = nullptr;
};

// The page: a greeting, a paragraph wrapped in two lines, a 2 x 2 table
// whose cells hold "a1" "b1" / "a2" "b2", and a last paragraph.
class NavigationTest : public ::testing::Test {
protected:
    NavigationTest()
    {
        tables.book = &book;
        tables.measurer = &measurer;
        // No top space: the page's lines start at y 0, 20, 40...
        book.SetGlobalMargin(0);
        box = new TNXHbox(&page, &book, &measurer);
        box->SetPage(&page);
        Fill(box->Model().AddParagraph(), "Hello, big world");
        Fill(box->Model().AddParagraph(), "one two three four five");
        TNXHparag& t = box->Model().AddParagraph();
        Fill(t, " ");
        tableObject = book.NewObject(TOggettiHel::tabellaHtml);
        tableObject->CreateControl(reinterpret_cast<TNXHpage*>(&book)); // only passed through
        table = dynamic_cast<CellTable*>(tableObject->Control());
        table->host = &box->Model();
        t.Records()[0].object = 0;
        t.Objects().push_back(tableObject);
        const char* texts[] = {"a1", "b1", "a2", "b2"};
        for (int i = 0; i < 4; ++i) {
            TNXHbox* cell = table->cells[static_cast<size_t>(i)];
            cell->Model().SetOwnerObject(tableObject);
            Fill(cell->Model().AddParagraph(), texts[i]);
            cell->Model().LayoutAll();
        }
        Fill(box->Model().AddParagraph(), "end");
        box->SetBounds(0, 0, 100, 10);
    }
    ~NavigationTest() override { box->Model().Paragraph(2).Objects().clear(); }

    TTextNavigator& Nav() { return box->Navigator(); }
    TNXHtextPos At(int paragraph, int character) { return Nav().Resolve(TNXHcharPos{paragraph, character}); }
    int Top(int paragraph) { return box->Model().Paragraph(paragraph).top; }

    CountingMessages messages;
    CellTables tables;
    TNXHset book;
    TFixedTextMeasurer measurer;
    FakePage page;
    TNXHbox* box; // child of the page
    TNXHoggetto* tableObject = nullptr;
    CellTable* table = nullptr;
};

// p0 "Hello, big world": lines [0, 11) and [11, 16) at y 0 and 20;
// p1 "one two three four five": [0, 14) and [14, 23) at y 40 and 60;
// p2 the table, 40 high at y 80; p3 "end" at y 120.

TEST_F(NavigationTest, HitTestingFindsThePlaceBeforeTheCharacterUnderThePoint)
{
    struct Case {
        int mode, x, y;
        int paragraph, line, character, left;
    };
    const Case cases[] = {
        {0, 10, 5, 0, 0, 1, 7},     // right half of character 1: before it
        {0, 3, 5, 0, 0, 0, 0},      // left half of character 0
        {0, 7, 5, 0, 0, 1, 7},      // the first pixel column of character 1
        {0, 13, 5, 0, 0, 1, 7},     // its last one
        {0, 14, 5, 0, 0, 2, 14},    // the first one of character 2
        {0, 0, 5, 0, 0, 0, 0},      // the first column of the line
        {0, 200, 5, 0, 0, 10, 70},  // right of a wrapped line: its last character
        {0, 200, 25, 0, 1, 16, 35}, // right of the last line: the paragraph end
        {0, 24, 65, 1, 1, 17, 21},  // second line of the second paragraph
        {0, 3, -50, 0, 0, 0, 0},    // above everything: the first paragraph
        {0, 3, 500, 3, 0, 0, 0},    // below everything: the last one
        {5, 8, 125, 3, 0, 1, 7},
        {0, -20, 25, 0, 1, 11, 0},  // left of a wrapped line: its first character
    };
    for (const Case& c : cases) {
        const TNXHtextPos p = Nav().HitTest(c.mode, c.x, c.y);
        EXPECT_EQ(p.paragraph, c.paragraph) << c.x << "," << c.y;
        EXPECT_EQ(p.line, c.line) << c.x << "," << c.y;
        EXPECT_EQ(p.character, c.character) << c.x << "," << c.y;
        EXPECT_EQ(p.x, c.left) << c.x << "," << c.y;
        EXPECT_EQ(p.y, Top(c.paragraph) + 20 * c.line) << c.x << "," << c.y;
        EXPECT_TRUE(TTextNavigator::IsPointOnPosition(std::max(c.x, 0) > p.xEnd ? p.xEnd : p.x, p.y, p));
    }
    for (int mode : {1, 2, 7}) {
        const TNXHtextPos p = Nav().HitTest(mode, 3, 5);
        EXPECT_EQ(p.paragraph, -1);
        EXPECT_EQ(p.character, -1);
        EXPECT_EQ(p.paragraphRef, nullptr);
    }
}

TEST_F(NavigationTest, HeaderAndFooterParagraphsAreOutOfTheCaretsReach)
{
    box->Model().SetHeaderCount(1);
    box->Model().SetFooterCount(1);
    EXPECT_EQ(Nav().HitTest(0, 3, 5).paragraph, 1);     // the header is not hit
    EXPECT_EQ(Nav().HitTest(0, 3, 130).paragraph, 2);   // nor the footer
    EXPECT_EQ(Nav().HitTest(5, 3, 130).paragraph, 3);
    EXPECT_EQ(Nav().TextStart().CharPos(), (TNXHcharPos{1, 0}));
    EXPECT_EQ(Nav().FirstPlace().CharPos(), (TNXHcharPos{0, 0}));
    EXPECT_EQ(Nav().LastPlace().CharPos(), (TNXHcharPos{3, 3}));
    Nav().CharLeft(At(1, 0));
    EXPECT_EQ(Nav().Boundary(), TBoundary::Left);
    Nav().LineUp(At(1, 3));
    EXPECT_EQ(Nav().Boundary(), TBoundary::Top);
}

// Twelve paragraphs "ab" in bands 20 high with 10-pixel gaps: the search
// halves its range until few paragraphs are left.
TEST(HitTestSearch, BandsAndGapsOfALongPage)
{
    TNXHset book;
    FakeBox page(&book);
    for (int i = 0; i < 12; ++i) {
        TNXHparag& p = page.AddParagraph();
        Fill(p, "ab");
        p.top = 30 * i;
        p.bottom = 30 * i + 19;
        TNXHline& line = p.AddLine();
        line.first = 0;
        line.count = 2;
        line.height = 20;
        line.indent = 0;
    }
    TTextNavigator nav(page);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(nav.HitTest(5, 3, 30 * i).paragraph, i);
        EXPECT_EQ(nav.HitTest(5, 3, 30 * i + 19).paragraph, i);
    }
    struct Case {
        int y, paragraph;
    };
    for (const Case c : {Case{25, 1}, Case{205, 7}, Case{265, 9}, Case{295, 10}, Case{-5, 0}, Case{999, 11}})
        EXPECT_EQ(nav.HitTest(5, 3, c.y).paragraph, c.paragraph) << c.y; // a gap gives the paragraph below
}

// Paragraphs with space above and below, laid out by the fixed-width
// measurer: a title with a large size and both margins, text without a
// top margin under it, and a note with a top margin only. Every pixel row
// of every line, and every row of a paragraph's margins, hits that
// paragraph; a line's rows hit that line.
TEST_F(NavigationTest, EveryRowOfALineHitsThatLineWhateverTheMarginsAround)
{
    TNXHboxModel& model = box->Model();
    model.Paragraph(2).Objects().clear();
    model.Clear();
    std::string markup = "<Z S0 s20 t12 b14 >Welcome to the book"
                         "<Z S0 t0 b8 >This examples book is the first thing the program opens"
                         "<Z S0 t6 b0 >A note";
    markup += '\0';
    TMemoryStream s(markup);
    for (;;) {
        const int64_t before = s.Position();
        TNXHparag& p = model.AddParagraph();
        if (ReadParagraphMarkup(p, s, 0) || s.Position() == before)
            break;
    }
    model.LayoutAll();
    ASSERT_EQ(model.ParagraphCount(), 3);
    ASSERT_GT(model.Paragraph(1).Lines().size(), 1u) << "the text should wrap";

    int rows = 0;
    for (int k = 0; k < model.ParagraphCount(); ++k) {
        const TNXHparag& p = model.Paragraph(k);
        const int32_t textTop = p.top + p.Style().GetTopMargin();
        for (int l = 0; l < static_cast<int>(p.Lines().size()); ++l) {
            const TNXHline& line = *p.Lines()[static_cast<size_t>(l)];
            for (int32_t dy = 0; dy < line.height; ++dy, ++rows) {
                const TNXHtextPos hit = Nav().HitTest(4, 3, textTop + line.top + dy);
                ASSERT_EQ(hit.paragraph, k) << "row " << dy << " of line " << l << " of paragraph " << k;
                ASSERT_EQ(hit.line, l) << "row " << dy << " of line " << l << " of paragraph " << k;
                EXPECT_EQ(hit.y, textTop + line.top);
            }
        }
        // The margins belong to their paragraph: above its first line, below its last.
        for (int32_t y = p.top; y <= p.bottom; ++y)
            ASSERT_EQ(Nav().HitTest(4, 3, y).paragraph, k) << "y " << y;
    }
    EXPECT_GT(rows, 60);
}

enum class Op { CharLeft, CharRight, WordLeft, WordRight, WordLeftW, WordRightW, LineUp, LineDown, ParaUp, ParaDown, LineStart, LineEnd };

TNXHtextPos Move(TTextNavigator& nav, Op op, const TNXHtextPos& p)
{
    switch (op) {
    case Op::CharLeft: return nav.CharLeft(p);
    case Op::CharRight: return nav.CharRight(p);
    case Op::WordLeft: return nav.WordLeft(p, false);
    case Op::WordRight: return nav.WordRight(p, false);
    case Op::WordLeftW: return nav.WordLeft(p, true);
    case Op::WordRightW: return nav.WordRight(p, true);
    case Op::LineUp: return nav.LineUp(p);
    case Op::LineDown: return nav.LineDown(p);
    case Op::ParaUp: return nav.ParagraphUp(p);
    case Op::ParaDown: return nav.ParagraphDown(p);
    case Op::LineStart: nav.ClearBoundary(); return nav.LineStart(p);
    case Op::LineEnd: nav.ClearBoundary(); return nav.LineEnd(p);
    }
    return p;
}

TEST_F(NavigationTest, CaretMovements)
{
    struct Case {
        Op op;
        int paragraph, character;
        int toParagraph, toCharacter, toLine;
        TBoundary code;
    };
    using B = TBoundary;
    const Case cases[] = {
        {Op::CharRight, 0, 16, 1, 0, 0, B::None},       // paragraph end to the next start
        {Op::CharRight, 0, 10, 0, 11, 1, B::None},      // onto the next line
        {Op::CharRight, 1, 23, 2, 0, 0, B::TableRight}, // into the table paragraph
        {Op::CharRight, 3, 3, 3, 3, 0, B::Right},       // end of the text
        {Op::CharLeft, 1, 14, 1, 13, 0, B::None},       // back onto the first line
        {Op::CharLeft, 1, 0, 0, 16, 1, B::None},
        {Op::CharLeft, 3, 0, 2, 1, 0, B::TableLeft},
        {Op::CharLeft, 0, 0, 0, 0, 0, B::Left},
        {Op::WordRight, 0, 1, 0, 7, 0, B::None},        // to the next word, over ", "
        {Op::WordRight, 0, 12, 0, 16, 1, B::None},      // inside the last word: its end
        {Op::WordRight, 0, 16, 1, 0, 0, B::None},       // at the end: the next paragraph
        {Op::WordRight, 3, 3, 3, 3, 0, B::Right},
        {Op::WordRightW, 0, 0, 0, 5, 0, B::None},       // word mode stops at the comma
        {Op::WordRightW, 0, 7, 0, 11, 1, B::None},      // and takes the blanks after a word
        {Op::WordLeft, 0, 9, 0, 7, 0, B::None},
        {Op::WordLeft, 0, 7, 0, 0, 0, B::None},         // over ", " to the word before
        {Op::WordLeft, 1, 1, 0, 16, 1, B::None},        // from character 1: the previous end
        {Op::WordLeft, 0, 1, 0, 1, 0, B::Left},
        {Op::WordLeftW, 0, 9, 0, 7, 0, B::None},
        {Op::WordLeftW, 0, 7, 0, 7, 0, B::None},       // a double click on a word's first character
        {Op::WordLeftW, 0, 1, 0, 0, 0, B::None},       // on the box's first word: its first letter too
        {Op::WordLeftW, 1, 1, 1, 0, 0, B::None},       // a later paragraph's first word: not the break before
        {Op::WordLeftW, 1, 0, 1, 0, 0, B::None},
        {Op::WordRightW, 0, 16, 0, 16, 1, B::None},    // nor the break after the last word
        {Op::WordRightW, 1, 20, 1, 23, 1, B::None},
        {Op::LineDown, 0, 2, 0, 13, 1, B::None},        // same x on the next line
        {Op::LineDown, 0, 13, 1, 2, 0, B::None},
        {Op::LineDown, 1, 16, 1, 16, 1, B::TableDown},
        {Op::LineDown, 3, 1, 3, 1, 0, B::Bottom},
        {Op::LineUp, 1, 2, 0, 13, 1, B::None},
        {Op::LineUp, 3, 1, 3, 1, 0, B::TableUp},
        {Op::LineUp, 0, 3, 0, 3, 0, B::Top},
        {Op::ParaDown, 1, 5, 2, 0, 0, B::None},
        {Op::ParaDown, 3, 1, 3, 1, 0, B::Bottom},
        {Op::ParaUp, 1, 5, 0, 0, 0, B::None},
        {Op::ParaUp, 0, 3, 0, 3, 0, B::Top},
        {Op::LineEnd, 1, 2, 1, 14, 0, B::None},         // the end of a wrapped line stays on it
        {Op::LineStart, 1, 20, 1, 14, 1, B::None},
    };
    for (const Case& c : cases) {
        const TNXHtextPos from = At(c.paragraph, c.character);
        const TNXHtextPos to = Move(Nav(), c.op, from);
        const std::string what = std::to_string(static_cast<int>(c.op)) + " from " + std::to_string(c.paragraph) +
                                 "," + std::to_string(c.character);
        EXPECT_EQ(to.paragraph, c.toParagraph) << what;
        EXPECT_EQ(to.character, c.toCharacter) << what;
        EXPECT_EQ(to.line, c.toLine) << what;
        EXPECT_EQ(Nav().Boundary(), c.code) << what;
        if (c.code == B::None) {
            const TNXHtextPos r = At(to.paragraph, to.character);
            EXPECT_EQ(to.y, Top(to.paragraph) + 20 * c.toLine) << what;
            if (r.line == to.line) {
                EXPECT_EQ(to.x, r.x) << what;
            }
        }
        if (c.code >= B::TableLeft) {
            EXPECT_EQ(Nav().BoundaryTableParagraph(), 2) << what;
        }
    }
    EXPECT_EQ(Nav().TextStart().CharPos(), (TNXHcharPos{0, 0}));
    EXPECT_EQ(Nav().TextEnd().CharPos(), (TNXHcharPos{3, 3}));
}

TEST_F(NavigationTest, CrossingIntoBetweenAndOutOfTableCells)
{
    enum Where { Host = -1 };
    struct Case {
        int row, col; // Host: the caret starts in the page box
        Op op;
        int paragraph, character;
        int toRow, toCol; // Host: the page box's caret
        int toParagraph, toCharacter;
    };
    const Case cases[] = {
        {Host, 0, Op::CharRight, 1, 23, 0, 0, 0, 0},    // going right enters the first cell
        {Host, 0, Op::CharLeft, 3, 0, 1, 1, 0, 2},      // going left: the last cell's end
        {Host, 0, Op::LineUp, 3, 1, 1, 0, 0, 2},        // going up: the last row's first cell
        {Host, 0, Op::LineDown, 1, 16, 0, 0, 0, 0},
        {0, 1, Op::CharRight, 0, 2, 1, 0, 0, 0},        // wraps to the next row
        {1, 0, Op::CharLeft, 0, 0, 0, 1, 0, 2},         // wraps to the previous row's end
        {0, 1, Op::LineDown, 0, 1, 1, 1, 0, 0},
        {1, 1, Op::LineUp, 0, 1, 0, 1, 0, 2},
        {1, 1, Op::CharRight, 0, 2, Host, 0, 3, 0},     // out after the last cell
        {0, 0, Op::CharLeft, 0, 0, Host, 0, 1, 23},     // out before the first one
        {0, 1, Op::LineUp, 0, 0, Host, 0, 1, 0},        // out upwards: the previous start
        {1, 0, Op::LineDown, 0, 1, Host, 0, 3, 0},
    };
    for (const Case& c : cases) {
        for (TNXHbox* cell : table->cells)
            cell->Caret().SetPosition(TNXHtextPos{});
        box->Caret().SetPosition(TNXHtextPos{});
        TNXHbox* from = c.row == Host ? box : table->Cell(c.row, c.col);
        const TNXHtextPos start = from->Navigator().Resolve(TNXHcharPos{c.paragraph, c.character});
        from->MoveCaretTo(Move(from->Navigator(), c.op, start));
        from->CrossTableBoundary();
        TNXHbox* to = c.toRow == Host ? box : table->Cell(c.toRow, c.toCol);
        const std::string what = std::to_string(c.row) + "," + std::to_string(c.col) + " op " +
                                 std::to_string(static_cast<int>(c.op));
        EXPECT_EQ(to->Caret().Place().paragraph, c.toParagraph) << what;
        EXPECT_EQ(to->Caret().Place().character, c.toCharacter) << what;
        EXPECT_GE(to->Caret().Place().lineHeight, 0) << what;
        EXPECT_EQ(from->Navigator().Boundary(), TBoundary::None) << what;
    }
}

TEST_F(NavigationTest, NeighbourCellsWrapAndStopAtTheEdges)
{
    struct Case {
        int row, col, move, toRow, toCol;
    };
    for (const Case c : {Case{0, 0, 1, 0, 0}, Case{1, 0, 1, 0, 1}, Case{0, 1, 2, 1, 0}, Case{1, 1, 2, 1, 1},
                         Case{0, 1, 3, 0, 1}, Case{0, 1, 4, 1, 1}, Case{1, 1, 4, 1, 1}, Case{0, 0, 5, 1, 1},
                         Case{1, 1, 6, 0, 0}, Case{0, 1, 7, 1, 0}, Case{1, 1, 8, 0, 0}}) {
        TParagraphBox* cell = GetNeighbourCell(*table, c.row, c.col, c.move);
        int row = -1, col = -1;
        ASSERT_TRUE(FindCell(*table, cell, row, col));
        EXPECT_EQ(row, c.toRow) << c.row << "," << c.col << " move " << c.move;
        EXPECT_EQ(col, c.toCol) << c.row << "," << c.col << " move " << c.move;
    }
    int row = 7, col = 7;
    EXPECT_FALSE(FindCell(*table, &box->Model(), row, col));
    EXPECT_EQ(row, 7);
}

TEST_F(NavigationTest, StoringASelectionOrdersItsPlacesAndEqualPlacesClearIt)
{
    box->StoreSelection({1, 3}, {0, 2});
    ASSERT_TRUE(box->Selection().hasSelection);
    EXPECT_EQ(box->Selection().anchor.CharPos(), (TNXHcharPos{0, 2}));
    EXPECT_EQ(box->Selection().end.CharPos(), (TNXHcharPos{1, 3}));
    EXPECT_EQ(box->Selection().anchor.x, 14);
    EXPECT_EQ(box->Caret().Place().CharPos(), (TNXHcharPos{1, 3})); // the caret stays at "from"
    EXPECT_EQ(box->GetSelStart(), (TNXHcharPos{0, 2}));
    EXPECT_EQ(box->GetSelEnd(), (TNXHcharPos{1, 3}));
    EXPECT_TRUE(box->IsInSelection({0, 2}));
    EXPECT_TRUE(box->IsInSelection({1, 3}));
    EXPECT_FALSE(box->IsInSelection({1, 4}));
    EXPECT_FALSE(box->IsInSelection({0, 99})); // not a place

    box->StoreSelection({1, 5}, {1, 5});
    EXPECT_FALSE(box->Selection().hasSelection);
    EXPECT_FALSE(box->IsSelectionShown());
    EXPECT_EQ(box->GetSelStart(), (TNXHcharPos{1, 5}));
    EXPECT_EQ(box->GetSelEnd(), (TNXHcharPos{1, 5}));

    box->SelectAll();
    EXPECT_TRUE(box->Selection().hasSelection);
    EXPECT_EQ(box->GetSelStart(), (TNXHcharPos{0, 0}));
    EXPECT_EQ(box->GetSelEnd(), (TNXHcharPos{3, 3}));
    box->ClearSelection();
    EXPECT_FALSE(box->Selection().hasSelection);
    EXPECT_FALSE(box->IsSelectionShown());

    TNXHbox empty(nullptr, &book, &measurer);
    Fill(empty.Model().AddParagraph(), "");
    empty.Model().LayoutAll();
    empty.SelectAll();
    EXPECT_FALSE(empty.Selection().hasSelection);
}

TEST_F(NavigationTest, LineSelectionStates)
{
    struct Case {
        TNXHcharPos start, end;
        int paragraph, line, state;
    };
    const Case cases[] = {
        {{0, 13}, {1, 3}, 0, 0, 0}, // before the selection
        {{0, 13}, {1, 3}, 0, 1, 4}, // starts there and goes on
        {{0, 13}, {1, 3}, 1, 0, 3}, // ends there
        {{0, 13}, {1, 3}, 1, 1, 0}, // after it
        {{0, 2}, {1, 16}, 1, 0, 1}, // the whole line
        {{0, 2}, {1, 16}, 0, 1, 1},
        {{0, 2}, {0, 5}, 0, 0, 2},  // starts and ends there
        {{0, 11}, {1, 0}, 0, 0, 0}, // it starts at the next line's first character
        {{0, 11}, {1, 0}, 0, 1, 1},
        {{0, 2}, {1, 3}, 7, 0, 0},  // no such paragraph
        {{0, 2}, {1, 3}, 0, 5, 0},  // no such line
    };
    for (const Case& c : cases)
        EXPECT_EQ(box->LineSelectionState(c.paragraph, c.line, c.end, c.start), c.state)
            << c.paragraph << "/" << c.line << " of " << c.start.paragraph << "," << c.start.character << "-"
            << c.end.paragraph << "," << c.end.character;
}

TEST_F(NavigationTest, ARangeRepaintsItsLinesOnly)
{
    const auto rects = Nav().RangeRects(At(1, 3), At(0, 2), 0, 400);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].left, 13); // from "l" to the end of the first line
    EXPECT_EQ(rects[0].right, 78);
    EXPECT_EQ(rects[0].top, 0);
    EXPECT_EQ(rects[1].top, 20); // the whole second line
    EXPECT_EQ(rects[1].right, 36);
    EXPECT_EQ(rects[2].left, -1); // up to "e" in the next paragraph
    EXPECT_EQ(rects[2].right, 22);
    EXPECT_EQ(rects[2].top, 40);
    EXPECT_EQ(rects[2].bottom, 60);

    // A paragraph in between is taken only where it can be seen.
    EXPECT_EQ(Nav().RangeRects(At(0, 2), At(3, 1), 0, 400).size(), 6u);
    EXPECT_EQ(Nav().RangeRects(At(0, 2), At(3, 1), 200, 400).size(), 3u);
}

TEST_F(NavigationTest, TheSelectionStateComesBackFromItsRecord)
{
    box->StoreSelection({0, 2}, {1, 16});
    TMemoryStream s;
    box->SaveSelectionState(s);
    EXPECT_EQ(s.Size(), TTextSelection::kRecordSize);

    box->ClearSelection();
    box->Caret().SetPosition(At(3, 1));
    s.Seek(0, TSeekOrigin::soBeginning);
    box->RestoreSelectionState(s);
    EXPECT_TRUE(box->Selection().hasSelection);
    EXPECT_EQ(box->Selection().anchor.CharPos(), (TNXHcharPos{0, 2}));
    EXPECT_EQ(box->Selection().end.CharPos(), (TNXHcharPos{1, 16}));
    EXPECT_EQ(box->Selection().end.paragraphRef, &box->Model().Paragraph(1));
    EXPECT_EQ(box->Selection().end.line, 1);
    EXPECT_EQ(box->Caret().Place().CharPos(), (TNXHcharPos{0, 2}));
}

TEST_F(NavigationTest, SelectingTheLinkAtTheCaret)
{
    TNXHparag& p = box->Model().Paragraph(0);
    for (int i = 7; i < 10; ++i)
        p.Records()[static_cast<size_t>(i)].linkId = 42;
    box->Caret().SetPosition(At(0, 8));
    EXPECT_EQ(box->SelectLinkAtCaret(), 42);
    EXPECT_EQ(box->GetSelStart(), (TNXHcharPos{0, 7}));
    EXPECT_EQ(box->GetSelEnd(), (TNXHcharPos{0, 10}));
    EXPECT_EQ(Nav().GetLinkIdAt(At(0, 9)), 42);
    EXPECT_EQ(Nav().GetLinkIdAt(At(0, 10)), -1);

    box->ClearSelection();
    box->Caret().SetPosition(At(0, 2));
    EXPECT_EQ(box->SelectLinkAtCaret(), -1);
    EXPECT_FALSE(box->Selection().hasSelection);
}

} // namespace

} // namespace navigationTest
