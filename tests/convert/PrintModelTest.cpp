// The print model on a recording printer: line breaks and justification,
// pagination, numbering, tables, borders, pictures and the print document
// over runs of jobs.
#include "PrintFixture.h"

#include "book/uNXHpicture.h"
#include "convert/uRegisterPrint.h"
#include "pageview/uNXHvisu_tableLayout.h"
#include "platform/MessageBox.h"

#include <QImage>
#include <gtest/gtest.h>

namespace printModelTest {

using namespace printtest;
using faketext::CanvasOp;

namespace {

// A paragraph tag of style 0 with its margins and indents set to 0, so that
// lines are as wide as the box; `keys` come first (alignment, numbering).
std::string P(const std::string& keys = "")
{
    return "<Z S0 " + keys + "I0 l0 r0 t0 b0 >";
}

class PrintModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPrintServices();
        book.NewBook();
        margin = book.GetGlobalMargin() == -1 ? 8 : book.GetGlobalMargin();
        setup.Printer = &printer;
        Sheet(2000, 3000);
    }
    // The printable area W × H at the sheet's top left corner plus the
    // left margin (in printer pixels, 10 per millimetre).
    void Sheet(int w, int h)
    {
        setup.MarginLeft = (printer.widthPx - w) * 10;
        setup.MarginRight = 0;
        setup.MarginTop = 0;
        setup.MarginBottom = (printer.heightPx - h) * 10;
    }
    int Left() const { return setup.MarginLeft / 10; }
    void Print(TNXHoggetto* page, bool first = true, bool last = true)
    {
        TNXHpageP job;
        job.Riempi(page, &setup, first, last);
    }
    std::vector<std::string> AllTexts() const
    {
        std::vector<std::string> out;
        for (const auto& op : printer.canvas.ops)
            if (op.kind == CanvasOp::Text)
                out.push_back(op.text);
        return out;
    }
    // The x (relative to the left margin) and y of each text op in order.
    std::vector<std::pair<int, int>> Places() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& op : printer.canvas.ops)
            if (op.kind == CanvasOp::Text)
                out.emplace_back(op.x - Left(), op.y);
        return out;
    }

    TNXHset book;
    RecordingPrinter printer;
    TPrintSetup setup;
    int margin = 8;
};

TEST_F(PrintModel, LineBreaksAtTheLastBlankThatFits)
{
    struct Case {
        int width;
        const char* text;
        std::vector<std::string> lines; // texts as drawn, blanks alone
    } cases[] = {
        // A word longer than the line overflows alone; the next starts a line.
        {50, "abcdefgh ij", {"abcdefgh", " ", "ij"}},
        // A character that would leave exactly 0 pixels does not fit.
        {40, "ab c", {"ab", " ", "c"}},
        {41, "ab c", {"ab", " ", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        printer.canvas.ops.clear();
        Sheet(c.width, 1000);
        Print(NewPage(book, "p", P() + c.text));
        EXPECT_EQ(AllTexts(), c.lines);
    }
    // Where the lines start tells the breaks apart.
    printer.canvas.ops.clear();
    Sheet(40, 1000);
    Print(NewPage(book, "p", P() + "ab c"));
    ASSERT_EQ(Places().size(), 3u);
    EXPECT_EQ(Places()[2].first, 0);          // "c" starts the second line
    EXPECT_EQ(Places()[2].second, margin + 20);
    printer.canvas.ops.clear();
    Sheet(41, 1000);
    Print(NewPage(book, "p", P() + "ab c"));
    EXPECT_EQ(Places()[2], std::make_pair(30, margin)); // all on one line
}

TEST_F(PrintModel, JustifiedLinesShareTheirSpareWidthOverTheirBlanks)
{
    // "ab cd ef gh " is 120 pixels on a 127-pixel line: 7 spare pixels over
    // 3 blanks (the line's last blank takes none) give 3, 2, 2; the last
    // line keeps its natural spacing.
    Sheet(127, 1000);
    Print(NewPage(book, "p", P("A3 ") + "ab cd ef gh ij kl"));
    const std::vector<std::pair<int, int>> expected = {
        {0, margin},  {20, margin},  {33, margin},      {53, margin},      {65, margin},      {85, margin},
        {97, margin}, {117, margin}, {0, margin + 20}, {20, margin + 20}, {30, margin + 20},
    };
    EXPECT_EQ(Places(), expected);
}

TEST_F(PrintModel, AlignmentMovesTheLineBySpareWidth)
{
    struct Case {
        int align;
        int x;
    } cases[] = {{0, 0}, {1, 80}, {2, 40}};
    for (const Case& c : cases) {
        printer.canvas.ops.clear();
        Sheet(100, 1000);
        Print(NewPage(book, "p", P("A" + std::to_string(c.align) + " ") + "ab"));
        ASSERT_EQ(Places().size(), 1u);
        EXPECT_EQ(Places()[0].first, c.x) << c.align;
    }
}

TEST_F(PrintModel, AParagraphEndingOnTheSheetBottomStaysOnItsSheet)
{
    // Two one-line paragraphs of 20 pixels from the book's margin: the
    // second ends at margin + 39.
    struct Case {
        int height;
        size_t sheets;
    } cases[] = {{0, 1}, {-1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        printer = RecordingPrinter{};
        Sheet(500, margin + 39 + c.height);
        Print(NewPage(book, "p", P() + "aa" + P() + "bb"));
        ASSERT_EQ(printer.sheetStarts.size(), c.sheets);
        if (c.sheets == 2) {
            EXPECT_EQ(printer.SheetTexts(0), std::vector<std::string>{"aa"});
            EXPECT_EQ(printer.SheetTexts(1), std::vector<std::string>{"bb"});
            // The moved paragraph starts at the top of its sheet.
            EXPECT_EQ(printer.FindText("bb")->y, 0);
        }
        EXPECT_EQ(printer.events.back(), "end");
    }
}

TEST_F(PrintModel, AParagraphTallerThanASheetIsSplitByLines)
{
    // Ten lines of 20 pixels on sheets of 100: three sheets, every line
    // printed, the ones across a sheet's edge on both.
    Sheet(30, 100);
    Print(NewPage(book, "p", P() + "l0 l1 l2 l3 l4 l5 l6 l7 l8 l9"));
    ASSERT_EQ(printer.sheetStarts.size(), 3u);
    std::vector<std::string> seen;
    for (size_t s = 0; s < 3; ++s)
        for (const std::string& t : printer.SheetTexts(s))
            if (t != " " && std::find(seen.begin(), seen.end(), t) == seen.end())
                seen.push_back(t);
    EXPECT_EQ(seen, (std::vector<std::string>{"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9"}));
    EXPECT_EQ(printer.SheetTexts(0).front(), "l0");
    EXPECT_EQ(printer.SheetTexts(2).back(), "l9");
}

TEST_F(PrintModel, MarginsWithoutRoomAreRefusedAndNoDocumentBegins)
{
    platform::MessageBoxAnswerer answerer;
    answerer.answerNext(platform::msgresult::Ok);
    setup.MarginLeft = 10000;
    setup.MarginRight = 10000; // 200 mm on a sheet of 200 mm
    Print(NewPage(book, "p", "<Z S0 >a"));
    EXPECT_TRUE(printer.events.empty());
    ASSERT_EQ(answerer.shown().size(), 1u);
}

TEST_F(PrintModel, NumberedParagraphsRestartAfterAnUnnumberedOne)
{
    Print(NewPage(book, "p", P("N6 ") + "a" + P("N6 ") + "b" + P() + "c" + P("N6 ") + "d"));
    std::vector<std::string> numbers;
    for (const std::string& t : AllTexts())
        if (t.size() > 1 && t.back() == ' ')
            numbers.push_back(t);
    EXPECT_EQ(numbers, (std::vector<std::string>{"1. ", "2. ", "1. "}));
}

class PrintTables : public PrintModel {
protected:
    // A table of one row per text, `cols` columns, proportional columns of
    // the given weight, full width, no spacing or padding.
    TNXHoggetto* Table(int rows, int cols, int percent, int border = 0)
    {
        TNXHoggetto* t = book.NewObject(TOggettiHel::tabellaHtml);
        TObjectRecord& r = t->Rec();
        r.Set(RecTable::Rows, static_cast<uint8_t>(rows));
        r.Set(RecTable::Columns, static_cast<uint8_t>(cols));
        r.Set(RecTable::WidthInPercent, 1);
        r.Set(RecTable::WidthPercent, 100);
        r.Set(RecTable::CellPadding, 0);
        r.Set(RecTable::CellSpacing, 0);
        r.Set(RecTable::Border, static_cast<uint8_t>(border));
        for (int c = 0; c < cols; ++c) {
            r.SetByteAt(RecTable::ColumnKinds.offset + c, 0);
            r.SetInt16At(RecTable::ColumnSizes + 2 * c, static_cast<int16_t>(percent));
        }
        return t;
    }
    std::string Cells(const std::vector<std::string>& texts)
    {
        std::string s;
        for (const std::string& t : texts)
            s += P() + t + "<T>";
        return s;
    }
};

TEST_F(PrintTables, ProportionalColumnsShareTheWidthAsOnTheScreen)
{
    // The columns' values are weights of the free width, as the screen lays
    // them out: 33, 33, 33 of 600 is 200 each; 10, 10, 10 of 600 too (not
    // 10 % each); of 100 they get 33, 33, 33 and of 101 33, 34, 33 (the
    // remainders 10, 20, 30 pass the weight sum 30 once, at the second).
    struct Case {
        int width, weight;
        int second, third;
    } cases[] = {{600, 33, 200, 400}, {600, 10, 200, 400}, {100, 10, 33, 66}, {101, 10, 33, 67}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.weight));
        printer.canvas.ops.clear();
        Sheet(c.width, 1000);
        TNXHoggetto* t = Table(1, 3, c.weight);
        Print(NewPage(book, "p", P() + Mark(*t) + Cells({"a", "b", "c"})));
        ASSERT_NE(printer.FindText("b"), nullptr);
        EXPECT_EQ(printer.FindText("a")->x - Left(), 0);
        EXPECT_EQ(printer.FindText("b")->x - Left(), c.second);
        EXPECT_EQ(printer.FindText("c")->x - Left(), c.third);
    }
}

TEST_F(PrintTables, TablesNestedInCellsAreEachLaidOutAFewTimesWhateverTheDepth)
{
    // Each table two rows of two cells, 100 % wide, with spacing and
    // padding; the first row holds a word and the next table. Printing
    // lays each table out a few times, not twice as often as the table
    // around it.
    for (const int depth : {3, 8, 14}) {
        SCOPED_TRACE(depth);
        printer.canvas.ops.clear();
        Sheet(800, 2900);
        std::vector<TNXHoggetto*> tables;
        for (int d = 0; d < depth; ++d) {
            TNXHoggetto* t = Table(2, 2, 10, 1);
            t->Rec().Set(RecTable::CellPadding, 2);
            t->Rec().Set(RecTable::CellSpacing, 2);
            tables.push_back(t);
        }
        std::string inner = P() + "fondo";
        for (int d = depth - 1; d >= 0; --d)
            inner = P() + Mark(*tables[static_cast<size_t>(d)]) + P() + "n" + std::to_string(d) + "<T>" + inner
                    + "<T>" + Cells({"a", "b"});
        const uint64_t before = TableLayout::LayoutPasses();
        Print(NewPage(book, "p", P() + "antes" + inner + P() + "despues"));
        const uint64_t passes = TableLayout::LayoutPasses() - before;
        EXPECT_LE(passes, static_cast<uint64_t>(3 * depth)) << passes << " table layouts";
        // Every level's word is printed, in order (a narrow cell may print
        // a word a character at a time).
        std::string printed;
        for (const std::string& t : AllTexts())
            printed += t;
        std::string expected = "antes";
        for (int d = 0; d < depth; ++d)
            expected += "n" + std::to_string(d);
        expected += "fondo";
        EXPECT_EQ(printed.substr(0, expected.size()), expected);
        EXPECT_EQ(printed.substr(printed.size() - 7), "despues");
    }
}

TEST_F(PrintTables, ATableAcrossSheetsPrintsEachRowWhereItFalls)
{
    // Rows of 20 pixels from the book's margin on sheets of margin + 30:
    // the first row on the first sheet, the second across both, the third
    // on the second.
    Sheet(300, margin + 30);
    TNXHoggetto* t = Table(3, 1, 100);
    Print(NewPage(book, "p", P() + Mark(*t) + Cells({"r1", "r2", "r3"})));
    ASSERT_EQ(printer.sheetStarts.size(), 2u);
    EXPECT_EQ(printer.SheetTexts(0), (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(printer.SheetTexts(1), (std::vector<std::string>{"r2", "r3"}));
}

TEST_F(PrintTables, CellBordersUseAPenScaledToThePrinterWidth)
{
    // A border of 2 on a sheet 4800 pixels wide: 2 × 4800 div 1024 = 9.
    printer.widthPx = 4800;
    printer.widthMm = 200;
    setup.MarginLeft = setup.MarginRight = setup.MarginTop = setup.MarginBottom = 0;
    TNXHoggetto* t = Table(1, 2, 50, 2);
    Print(NewPage(book, "p", P() + Mark(*t) + Cells({"a", "b"})));
    int outlines = 0;
    for (const auto& op : printer.canvas.ops)
        if (op.kind == CanvasOp::Rectangle) {
            ++outlines;
            EXPECT_EQ(op.pen.Width, 9);
            EXPECT_EQ(op.brush.Style, TBrushStyle::bsClear);
        }
    EXPECT_EQ(outlines, 2);
}

TEST_F(PrintTables, AFixedWidthTablePrintsAtItsScaledWidth)
{
    // 400 screen pixels at the multiplier of 250 (scale 2500 at 10 pixels
    // per millimetre): 1000 printer pixels, two columns of 50 %.
    TNXHoggetto* t = Table(1, 2, 50);
    t->Rec().Set(RecTable::WidthInPercent, 0);
    t->Rec().Set(RecTable::WidthPixels, 400);
    Sheet(1500, 1000);
    Print(NewPage(book, "p", P() + Mark(*t) + Cells({"a", "b"})));
    ASSERT_NE(printer.FindText("b"), nullptr);
    EXPECT_EQ(printer.FindText("b")->x - Left(), 500);
}

TEST_F(PrintModel, PicturesPrintAtTheImageScale)
{
    // A picture object of 100 × 50 screen pixels showing an image of the
    // book: 25 mm by 12.5 mm at the default scale (10 printer pixels a
    // millimetre). A record without a natural size prints the picture at
    // its own size instead of dividing by 0.
    struct Case {
        int natural;
    } cases[] = {{100}, {0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.natural);
        printer.canvas.ops.clear();
        TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
        image->Rec().Set(RecImage::Width, static_cast<int16_t>(c.natural));
        image->Rec().Set(RecImage::Height, static_cast<int16_t>(c.natural / 2));
        QImage red(100, 50, QImage::Format_RGB32);
        red.fill(Qt::red);
        auto own = std::make_unique<TNXHpicture>();
        own->AssignImage(red);
        book.CachePicture(image, std::move(own));
        TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
        TObjectRecord& r = picture->Rec();
        r.Set(RecPicture::MainImage, image->Index());
        r.Set(RecPicture::UnscaledWidth, static_cast<int16_t>(c.natural));
        r.Set(RecPicture::UnscaledHeight, static_cast<int16_t>(c.natural / 2));
        r.Set(RecPicture::Width, 100);
        r.Set(RecPicture::Height, 50);
        Print(NewPage(book, "p", P() + Mark(*picture)));
        const CanvasOp* drawn = nullptr;
        for (const auto& op : printer.canvas.ops)
            if (op.kind == CanvasOp::StretchPicture)
                drawn = &op;
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->rect.Width(), 250);
        EXPECT_EQ(drawn->rect.Height(), 125);
    }
}

TEST_F(PrintModel, APictureWiderThanTheSheetShrinksToThePrintableWidth)
{
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    PrintContext().PrintableWidth = 1000;
    PrintBitmap(printer.canvas, 0, 0, wide, 500, 500);
    ASSERT_FALSE(printer.canvas.ops.empty());
    EXPECT_EQ(printer.canvas.ops.back().rect.Width(), 1000);
    EXPECT_EQ(printer.canvas.ops.back().rect.Height(), 250);
}

TEST_F(PrintModel, TransparentPixelsPrintWhite)
{
    QImage gif(2, 1, QImage::Format_ARGB32);
    gif.setPixel(0, 0, qRgba(0, 0, 0, 0));
    gif.setPixel(1, 0, qRgba(0, 0, 255, 255));
    const QImage white = OnWhite(gif);
    EXPECT_EQ(white.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(white.pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(PrintModel, HeaderAndFooterPrintOnceAroundThePage)
{
    TNXHtesto* header = NewPage(book, "h", P() + "head");
    TNXHtesto* footer = NewPage(book, "f", P() + "foot");
    TNXHtesto* page = NewPage(book, "p", P() + "body1" + P() + "body2");
    page->Rec().Set(RecPage::HeaderPage, header->GetId());
    page->Rec().Set(RecPage::FooterPage, footer->GetId());
    Sheet(500, margin + 40); // two paragraphs a sheet
    Print(page);
    ASSERT_EQ(printer.sheetStarts.size(), 2u);
    EXPECT_EQ(printer.SheetTexts(0), (std::vector<std::string>{"head", "body1"}));
    EXPECT_EQ(printer.SheetTexts(1), (std::vector<std::string>{"body2", "foot"}));
}

TEST_F(PrintModel, PrintingLeavesTheBookUnchanged)
{
    TNXHoggetto* t = book.NewObject(TOggettiHel::tabellaHtml);
    t->Rec().Set(RecTable::Rows, 1);
    t->Rec().Set(RecTable::Columns, 1);
    const std::string markup = "<Z S0 >x" + Mark(*t) + "<Z S0 >c<T>";
    TNXHtesto* page = NewPage(book, "p", markup);
    Print(page);
    EXPECT_EQ(page->ReadDataBytes(), Z(markup));
    EXPECT_EQ(page->PrintObject(), nullptr);
}

TEST_F(PrintModel, OldMarkupPrintsUpgraded)
{
    // Format 1 markup is brought to the current form and printed, not
    // refused with a message.
    platform::MessageBoxAnswerer answerer;
    TNXHtesto* page = NewPage(book, "p", "<B>Uno dos</B>");
    page->Rec().Set(RecPage::MarkupFormat, 1);
    Print(page);
    std::string all;
    for (const std::string& t : AllTexts())
        all += t;
    EXPECT_EQ(all, "Uno dos");
    EXPECT_TRUE(answerer.shown().empty());
}

TEST_F(PrintModel, TheReaderStopsAtTheStreamEnd)
{
    // Text without its zero byte, a block without its end; entities on both
    // sides of a zero byte that a block closed after it passes over; the
    // zero byte right after "&&" and inside a paragraph tag.
    const std::string zero(1, '\0');
    struct Case {
        std::string bytes;
        std::vector<std::string> texts;
    } cases[] = {
        {P() + "abc", {"abc"}},
        {P() + "ab<D x>cd", {"ab"}},
        {P() + "ab<Z x", {"ab"}},
        {P() + "a&amp;<D>" + zero + "<d>&amp;b", {"a&&b"}},
        {P() + "x&&" + zero + P() + "y", {"x&"}},
        {P() + "x<Z" + zero + " S0 >y", {"x"}},
    };
    for (const Case& c : cases) {
        printer.canvas.ops.clear();
        TNXHtesto* page = NewPage(book, "p", "");
        page->SetMemoryData(std::make_unique<TMemoryStream>(c.bytes));
        Print(page);
        EXPECT_EQ(AllTexts(), c.texts) << c.bytes;
    }
}

// --- the print document over runs of jobs ---------------------------------------------

class PrintRuns : public PrintModel {
protected:
    TNXHtesto* P(const char* name) { return NewPage(book, name, "<Z S0 >x"); }
};

TEST_F(PrintRuns, OneDocumentOverARunOfJobs)
{
    Print(P("a"), true, false);
    Print(P("b"), false, false);
    Print(P("c"), false, true);
    EXPECT_EQ(printer.events, (std::vector<std::string>{"begin:Tomescribe,  from pag: a", "page", "page", "end"}));
}

TEST_F(PrintRuns, JobsThatReturnEarlyNeitherLeaveTheDocumentOpenNorUnbegun)
{
    platform::MessageBoxAnswerer answerer;
    struct Case {
        bool firstEarly, lastEarly;
        std::vector<std::string> events;
    } cases[] = {
        {true, false, {"begin:Tomescribe,  from pag: b", "page", "end"}},
        {false, true, {"begin:Tomescribe,  from pag: a", "page", "end"}},
        {true, true, {"begin:Tomescribe,  from pag: b", "end"}},
    };
    for (const Case& c : cases) {
        printer = RecordingPrinter{};
        for (int k = 0; k < int(c.firstEarly) + int(c.lastEarly); ++k)
            answerer.answerNext(platform::msgresult::Ok);
        Print(c.firstEarly ? nullptr : P("a"), true, false);
        Print(P("b"), false, false);
        Print(c.lastEarly ? nullptr : P("c"), false, true);
        EXPECT_EQ(printer.events, c.events);
        EXPECT_FALSE(TPrintRun::Current().DocumentOpen());
        EXPECT_EQ(answerer.pendingAnswers(), 0);
    }
}

TEST_F(PrintRuns, APrinterErrorAbortsTheDocument)
{
    printer.failNewPage = 0;
    Print(P("a"), true, false);
    EXPECT_THROW(Print(P("b"), false, true), EPrinterError);
    EXPECT_EQ(printer.events, (std::vector<std::string>{"begin:Tomescribe,  from pag: a", "abort"}));
    EXPECT_FALSE(TPrintRun::Current().DocumentOpen());
    // The next run begins its own document.
    Print(P("c"));
    EXPECT_EQ(printer.events.back(), "end");
}

TEST_F(PrintRuns, ARunLeftOpenIsEndedByTheNextRun)
{
    Print(P("a"), true, false);
    Print(P("b"), true, true);
    EXPECT_EQ(printer.events, (std::vector<std::string>{"begin:Tomescribe,  from pag: a", "end",
                                                        "begin:Tomescribe,  from pag: b", "end"}));
}

} // namespace

} // namespace printModelTest
