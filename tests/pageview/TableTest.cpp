// Tables: the layout of the grid as a pure function (a table of cases
// against hand-worked widths), and the table control on a real page in an
// offscreen page view: cells read from the stored text, typed into, rows
// and columns inserted and deleted and undone, a column widened by its
// header, the page stored, saved and read back.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "TestEnv.h"
#include "book/uNXHfile.h"
#include "book/uNXHundo.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uMyyVisualFactory.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHundo_visual.h"
#include "pageview/uNXHvisu_table.h"
#include "pageview/uNXHvisu_tableLayout.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tableTest {

namespace {

using namespace TableLayout;

// Works on two levels. The layout tests build a TGrid by hand and let Layout ask a Content object
// for cell sizes, so no widget is needed. The TableTest fixture puts a table record and a page
// text that names it by id into a book, and Shown opens that page and hands out the table control.
// Edits made through the control go into the book's undo list, and typed text reaches the stored
// page when the view leaves it. Deletions are queued, so RunQueued has to run before their result
// is read.
const std::string kZero(1, '\0');

// Cells whose content needs the given widths and heights (row by row).
struct Content {
    int cols;
    std::vector<int> widths;
    std::vector<int> heights;
    int calls = 0;
    // Never answers with less than the preferred width: a cell that needs 20 takes 50 when offered
    // 50, one that needs 80 answers 80 and so forces its column wider. With 2 columns, cell (1, 0)
    // is entry 2 of both lists.
    TSize operator()(int r, int c, int preferred)
    {
        ++calls;
        const size_t at = static_cast<size_t>(r * cols + c);
        return {std::max(preferred, widths[at]), heights[at]};
    }
};

std::vector<int> RowWidths(TGrid& g, int row)
{
    std::vector<int> w;
    for (int c = 0; c < g.cols; ++c)
        w.push_back(g.Cell(row, c).width);
    return w;
}

// The number of columns comes from kinds, so values needs as many entries. The cells are allocated
// here, rows times columns, before Layout and RowWidths reach into them.
TGrid Grid(int rows, std::vector<uint8_t> kinds, std::vector<int> values, int spacing)
{
    TGrid g;
    g.rows = rows;
    g.cols = static_cast<int>(kinds.size());
    g.spacing = spacing;
    g.kinds = std::move(kinds);
    g.values = std::move(values);
    g.cells.resize(static_cast<size_t>(g.rows * g.cols));
    return g;
}

TEST(TableLayoutTest, ColumnWidthsByKind)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> kinds;
        std::vector<int> values;
        int spacing;
        int width;
        std::vector<int> content; // one row
        std::vector<int> expected;
        std::vector<int> valuesAfter;
    } cases[] = {
        // P = 100: 1000 div 30 = 33 each, remainders 10, 20, 30 never pass 30.
        {"shares of 100", {Proportional, Proportional, Proportional}, {10, 10, 10}, 0, 100, {1, 1, 1},
         {33, 33, 33}, {10, 10, 10}},
        // P = 101: remainders 20, 40 -> one pixel more in the middle, 10.
        {"shares of 101", {Proportional, Proportional, Proportional}, {10, 10, 10}, 0, 101, {1, 1, 1},
         {33, 34, 33}, {10, 10, 10}},
        // F = 400 - 3 x 2 spacing = 394; the automatic column takes what the fixed one leaves.
        {"fixed and automatic", {Fixed, Automatic}, {100, 0}, 2, 400, {60, 20}, {100, 294}, {100, 30}},
        {"automatic beside a share", {Fixed, Automatic, Proportional}, {100, 0, 10}, 0, 400, {60, 20, 1},
         {100, 30, 270}, {100, 30, 10}},
        // All fixed: a cell wider than its column widens it; the record keeps the fixed values.
        {"all fixed", {Fixed, Fixed}, {50, 80}, 0, 400, {70, 10}, {70, 80}, {50, 80}},
        // A negative free width becomes 10.
        {"too narrow", {Proportional, Proportional}, {10, 10}, 10, 5, {1, 1}, {5, 5}, {10, 10}},
    };
    for (Case& c : cases) {
        TGrid g = Grid(1, c.kinds, c.values, c.spacing);
        Content content{g.cols, c.content, std::vector<int>(c.content.size(), 12)};
        const TSize size = Layout(g, c.width, std::ref(content));
        EXPECT_EQ(RowWidths(g, 0), c.expected) << c.name;
        // Layout also writes to the values: an automatic column's 0 comes back as 30, while a
        // fixed 50 stays 50 even where its cell was widened to 70.
        EXPECT_EQ(g.values, c.valuesAfter) << c.name;
        // There is spacing before the first column and after each one. In the "too narrow" case
        // that gives 10 + 5 + 10 + 5 + 10 = 40, more than the width of 5 asked for: the table
        // overflows rather than losing its columns.
        int total = c.spacing;
        for (int w : c.expected)
            total += w + c.spacing;
        EXPECT_EQ(size.width, total) << c.name;
    }
}

TEST(TableLayoutTest, RowsTakeTheirTallestCellAndColumnsTheirWidestCell)
{
    // Three gaps of 3 leave 100 of the 109, so each share is 50. Cell (0, 1) needs 80 and widens
    // its whole column, and the table grows to 139 without taking anything from the first column.
    TGrid g = Grid(2, {Proportional, Proportional}, {10, 10}, 3);
    Content content{2, {10, 80, 10, 10}, {20, 12, 15, 40}};
    const TSize size = Layout(g, 109, std::ref(content));
    EXPECT_EQ(RowWidths(g, 0), (std::vector<int>{50, 80}));
    EXPECT_EQ(RowWidths(g, 1), (std::vector<int>{50, 80})) << "equalized with the widest cell of the column";
    EXPECT_EQ(g.Cell(0, 0).height, 20);
    EXPECT_EQ(g.Cell(0, 1).height, 20);
    EXPECT_EQ(g.Cell(1, 0).height, 40);
    EXPECT_EQ(g.Cell(1, 1).y, 3 + 20 + 3);
    EXPECT_EQ(g.Cell(1, 1).x, 3 + 50 + 3);
    EXPECT_EQ(size.width, 3 + 50 + 3 + 80 + 3);
    EXPECT_EQ(size.height, 3 + 20 + 3 + 40 + 3);
}

// A page whose text holds a 2 x 2 table of proportional columns, 100 %
// wide, between two paragraphs.
class TableTest : public ::testing::Test {
protected:
    TableTest()
    {
        RegisterObjectControls();
        RegisterVisualUndo();
        book.NewBook();
        TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
        TObjectRecord& r = table->Rec();
        r.Set(RecTable::Rows, 2);
        r.Set(RecTable::Columns, 2);
        r.Set(RecTable::WidthInPercent, 1);
        r.Set(RecTable::WidthPercent, 100);
        r.Set(RecTable::CellPadding, 1);
        r.Set(RecTable::CellSpacing, 2);
        r.Set(RecTable::Border, 1);
        r.Set(RecTable::Background, -1);
        r.Set(RecTable::Byte219, 0);
        // All fifty column slots are filled, not just the two in use, so columns added by a test
        // find valid entries. Sizes are 16-bit values, hence the step of 2 bytes; kinds are single
        // bytes.
        for (int c = 0; c < 50; ++c) {
            r.SetByteAt(RecTable::ColumnKinds.offset + c, Proportional);
            r.SetInt16At(RecTable::ColumnSizes + 2 * c, 10);
        }
        tableIndex = table->Index();
        page = book.NewObject(TOggettiHel::testoHtml);
        char mark[16];
        std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(table->GetId()));
        // The table's mark stands in a paragraph of its own and its cells follow it row by row,
        // each closed by <T>. Their number has to agree with Rows times Columns in the record,
        // here four. The table is created before the page because the mark carries its id.
        page->SetMemoryData(std::make_unique<TMemoryStream>(
            "<Z S0 >antes<Z S0 >" + std::string(mark) + "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >a2<T><Z S0 >b2<T><Z S0 >despues"
            + kZero));
        pageIndex = page->Index();
        // A second page to go to: leaving the first one is what stores its edits and frees its
        // controls.
        other = book.NewObject(TOggettiHel::testoHtml);
        other->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >otra" + kZero));
        view.resize(600, 400);
        view.SetLinkedNXHset(&book);
        view.SetReadOnly(false);
        view.SetSaveOnExit(true);
        view.show();
    }
    // The recorder is static and would outlast this test. The destructor's body runs before the
    // members are destroyed, so it is already cleared when the view and the book go.
    ~TableTest() override { TMyyVisual::SetUndoRecorder({}); }

    // Gives null when the page holds no table or more than one, so callers assert on it first. The
    // queued events are run before the search so that the page has settled.
    TMyyTable* Shown()
    {
        view.SetMainPageNumber(pageIndex);
        pvtest::RunQueued();
        const QList<TMyyTable*> all = view.findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    static std::string CellText(TMyyTable& t, int r, int c)
    {
        TNXHbox* cell = t.CellBox(r, c);
        // A missing cell reads "(none)", which keeps it apart from an empty cell, whose text comes
        // out as a lone "|".
        return cell ? pvtest::Texts(cell) : "(none)";
    }
    std::string CellsOf(TMyyTable& t)
    {
        std::string s;
        for (int r = 0; r < t.GetRowCount(); ++r) {
            for (int c = 0; c < t.GetColCount(); ++c)
                s += CellText(t, r, c);
            s += "/";
        }
        return s;
    }
    TNXHoggetto* StoredTable(TNXHset& in)
    {
        for (int i = 0; i < in.ObjectCount(8); ++i)
            if (TNXHoggetto* o = in.ObjectAt(8, i); o && !o->IsFree())
                return o;
        return nullptr;
    }

    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TNXHoggetto* page = nullptr;
    TNXHoggetto* other = nullptr;
    int32_t pageIndex = -1;
    int32_t tableIndex = -1;
    // Declared after the book so that it is destroyed first, while the book it is linked to still
    // exists.
    TInsiemeCornici view;
};

TEST_F(TableTest, TheTableShowsItsCellsLaidOutInItsHost)
{
    TMyyTable* table = Shown();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(CellsOf(*table), "a1|b1|/a2|b2|/");
    EXPECT_NE(table->parentWidget(), nullptr);
    EXPECT_GT(table->width(), 100) << "a 100 % table fills its line";
    TNXHbox* a1 = table->CellBox(0, 0);
    TNXHbox* b1 = table->CellBox(0, 1);
    EXPECT_EQ(a1->x(), 2);
    EXPECT_EQ(b1->x(), 2 + a1->width() + 2);
    EXPECT_EQ(a1->height(), b1->height());
    EXPECT_EQ(table->width(), 2 + a1->width() + 2 + b1->width() + 2);
    EXPECT_EQ(TableControlOf(table->TableObject()), table);
}

TEST_F(TableTest, RowsAndColumnsInsertedAndDeletedAreUndoneAndStored)
{
    TMyyTable* table = Shown();
    ASSERT_NE(table, nullptr);
    table->InsertColumns(0, 1);
    EXPECT_EQ(table->GetColCount(), 3);
    EXPECT_EQ(CellsOf(*table), "|a1|b1|/|a2|b2|/");
    const TObjectRecord& r = table->TableObject()->Rec();
    EXPECT_EQ(r.ByteAt(RecTable::ColumnKinds.offset), Proportional);
    EXPECT_EQ(r.Int16At(RecTable::ColumnSizes), 10);
    // Captions are compared byte by byte in a one-byte encoding, with E9 for the accented e. The
    // hex escape ends by itself before the g, which is no hex digit.
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Agr\xE9gue columnas");

    table->InsertRows(2, 2);
    EXPECT_EQ(table->GetRowCount(), 4);
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Agr\xE9gue filas");
    // Each insertion is one undo step, whatever its size: this call takes back both rows, the next
    // one the column.
    book.UndoList().Undo();
    EXPECT_EQ(table->GetRowCount(), 2);
    EXPECT_EQ(CellsOf(*table), "|a1|b1|/|a2|b2|/");
    book.UndoList().Undo();
    EXPECT_EQ(table->GetColCount(), 2);
    EXPECT_EQ(CellsOf(*table), "a1|b1|/a2|b2|/");

    // Deleting runs after the present event and is undone with the text.
    table->DeleteRowOfCell(table->CellBox(0, 1));
    EXPECT_EQ(table->GetRowCount(), 2);
    // The call only queues the deletion, which is why the count above is still 2; the row goes
    // when the queued events run.
    pvtest::RunQueued();
    EXPECT_EQ(CellsOf(*table), "a2|b2|/");
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Borre filas");
    table->DeleteColumnOfCell(table->CellBox(0, 0));
    pvtest::RunQueued();
    EXPECT_EQ(CellsOf(*table), "b2|/");
    book.UndoList().Undo();
    EXPECT_EQ(CellsOf(*table), "a2|b2|/");
    book.UndoList().Undo();
    EXPECT_EQ(CellsOf(*table), "a1|b1|/a2|b2|/");

    // The last column or row is never deleted.
    table->DeleteColumns(0, 1, true);
    EXPECT_EQ(table->GetColCount(), 2);

    // Typed text in a cell and a new row survive storing, saving and reading.
    table->InsertRows(1, 1);
    TNXHbox* cell = table->CellBox(1, 1);
    cell->StoreSelection({0, 0}, {0, 0});
    for (char ch : std::string("xyz"))
        if (cell->GetTextAttributes()->InsertChar(ch))
            cell->MoveCaretNext();
    // SaveBook writes the book, not the controls on screen, so the page must be left first for the
    // new row and the typed text to get into its stored text.
    view.SetMainPageNumber(other->Index());
    const std::string file = (tometest::newScratchSubdir("tablas") + "/tablas.nxh").toStdString();
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    TNXHset loaded;
    ASSERT_TRUE(LoadBook(loaded, file));
    TInsiemeCornici again;
    again.resize(600, 400);
    again.SetLinkedNXHset(&loaded);
    again.SetMainPageNumber(pageIndex);
    const QList<TMyyTable*> all = again.findChildren<TMyyTable*>();
    ASSERT_EQ(all.size(), 1);
    // The new row's first cell was left empty and must come back as an empty cell; were it
    // dropped, "xyz" would move into the first column.
    EXPECT_EQ(CellsOf(*all[0]), "a1|b1|/|xyz|/a2|b2|/");
}

TEST_F(TableTest, ColumnAndRowLimitsAreRefused)
{
    TMyyTable* table = Shown();
    ASSERT_NE(table, nullptr);
    platform::MessageBoxAnswerer answers;
    // Each refusal opens a message box, so two answers are laid ready before the calls that need
    // them.
    answers.answerNext({platform::msgresult::Ok, platform::msgresult::Ok});
    // 2 + 49 = 51 columns, one more than the fifty the record has room for.
    table->InsertColumns(0, 49);
    EXPECT_EQ(table->GetColCount(), 2);
    // 2 + 254 = 256 rows, one past the limit; held in a single byte, that count would become 0.
    table->InsertRows(0, 254);
    EXPECT_EQ(table->GetRowCount(), 2) << "rows past 255 are refused, not wrapped round";
    ASSERT_EQ(answers.shown().size(), 2u);
    EXPECT_EQ(answers.shown()[0].text, "Il numero massimo di colonne è limitato.");
}

TEST_F(TableTest, AStoredColumnCountAbove50AndAShortBackgroundStreamReadSafely)
{
    TNXHoggetto* object = book.FindObject(8, tableIndex);
    // The control is built straight from this record, without a page. The count must be cut to 50,
    // or reading kinds and sizes would run past their fifty slots.
    object->Rec().Set(RecTable::Columns, 200);
    object->Rec().Set(RecTable::Rows, 1);
    object->Rec().Set(RecTable::Byte219, 2);
    TMemoryStream words;
    words.WriteInteger(0x0000FF); // one word for fifty cells
    object->SetMemoryData(std::make_unique<TMemoryStream>(words.Bytes()));
    // Declared before the table so that it outlives it.
    QWidget surface;
    TMyyTable table(&surface, *object);
    EXPECT_EQ(table.GetColCount(), 50);
    ASSERT_NE(table.CellBox(0, 49), nullptr);
    EXPECT_EQ(table.CellBox(0, 50), nullptr);
    EXPECT_FALSE(table.CellBox(0, 0)->Transparent());
    EXPECT_EQ(table.CellBox(0, 0)->BackColor(), 0x0000FFu);
    // The stream ended after the first cell's word, so this cell has no colour of its own and
    // stays transparent instead of taking a stray value.
    EXPECT_TRUE(table.CellBox(0, 1)->Transparent());
}

TEST_F(TableTest, AColumnWidenedByItsHeaderChangesItsShare)
{
    TMyyTable* table = Shown();
    ASSERT_NE(table, nullptr);
    const int before = table->CellBox(0, 0)->width();
    const int tableWidth = table->width();
    table->SetSelected(true);
    TTableHeader& header = table->Header();
    EXPECT_TRUE(header.isVisible()) << "shown above a selected table";
    EXPECT_EQ(header.height(), 12);
    ASSERT_EQ(header.Sections().size(), 2u);
    const int section = header.Sections()[0].width;
    // Drives the header by its own calls in the order a mouse would: begin, move, end.
    // DragSectionTo takes the section's new width, not the distance moved.
    header.BeginSectionDrag(0);
    header.DragSectionTo(section + 40);
    header.EndSectionDrag();
    EXPECT_EQ(header.GuideX(), -100) << "the guide line is erased";
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Cambiar tama\xF1o de las celdas");
    EXPECT_GT(table->CellBox(0, 0)->width(), before);
    EXPECT_GT(table->TableObject()->Rec().Int16At(RecTable::ColumnSizes), 10) << "its share grew";
    // With the total width tied to the line, what the first column gains the second one gives up.
    EXPECT_EQ(table->width(), tableWidth) << "a 100 % table still fills its line";
    book.UndoList().Undo();
    EXPECT_EQ(table->TableObject()->Rec().Int16At(RecTable::ColumnSizes), 10);
}

TEST_F(TableTest, ACellWithTheFocusSelectsItsTableWhoseHeaderWidensAColumnByMouse)
{
    TMyyTable* table = Shown();
    ASSERT_NE(table, nullptr);
    view.activateWindow();
    // Qt gives a widget the keyboard focus only in an active window, so without this wait hasFocus
    // below could fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    TNXHbox* cell = table->CellBox(0, 0);
    cell->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(cell->hasFocus());
    EXPECT_TRUE(table->Selected()) << "a cell with the focus selects its table";
    TTableHeader& header = table->Header();
    ASSERT_TRUE(header.isVisible());
    ASSERT_EQ(header.Sections().size(), 2u);

    // The mouse on the first section's border, as the window system
    // delivers it: the cell keeps the focus, so the header stays.
    const int before = cell->width();
    const int border = header.Sections()[0].width;
    // The press lands exactly on the right edge of the first section, at a height inside the 12
    // pixel header. If it took the focus from the cell, the table would lose its selection and the
    // header would vanish in the middle of the drag.
    QTest::mousePress(&header, Qt::LeftButton, Qt::NoModifier, QPoint(border, 5));
    EXPECT_TRUE(cell->hasFocus());
    EXPECT_TRUE(header.isVisible());
    QTest::mouseMove(&header, QPoint(border + 40, 5));
    QTest::mouseRelease(&header, Qt::LeftButton, Qt::NoModifier, QPoint(border + 40, 5));
    EXPECT_GT(table->CellBox(0, 0)->width(), before);
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Cambiar tama\xF1o de las celdas");

    // The page's own text takes the focus: the table is no longer selected.
    TNXHbox* main = view.GetMainTextBox();
    ASSERT_NE(main, nullptr);
    main->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(table->Selected());
    EXPECT_FALSE(header.isVisible());

    // Left while a cell has the focus, the page frees the table safely.
    table->CellBox(1, 1)->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(table->Selected());
    // QPointer turns null when the object is deleted, so the end of the table can be checked
    // without touching freed memory. The focus is put back into a cell first, to cover deletion
    // while a child of the table holds it.
    const QPointer<TMyyTable> gone(table);
    view.SetMainPageNumber(other->Index());
    pvtest::RunQueued();
    EXPECT_TRUE(gone.isNull());
}

} // namespace

} // namespace tableTest
