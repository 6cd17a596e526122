// A table kept in percent of its line, sized with its right size handle by
// the real pointer on the display. Clicks on the handle change nothing: no
// width, no percentage, no undo step, nothing to save. A drag leaves the
// table's right edge where the handle was dropped, as near as a whole
// percentage of the line allows, and the book saved and opened in a new
// main window shows the table as wide as the author left it.
#include "AuthoringWindow.h"
#include "OnlyChild.h"
#include "PointerDrag.h"

#include "book/uNXHrecord.h"
#include "foundation/uKoTransCustom_borders.h"
#include "pageview/uNXHvisu_table.h"

#include <cstdlib>

namespace tableHandleSizeTest {

using namespace authwin;
using namespace pointerdrag;

// The left button pressed on the point and let go dx pixels to its side,
// the pointer taken there in six steps as a hand drags.
void DragSideways(const QPoint& from, int dx)
{
    THeldButton button;
    ASSERT_TRUE(MoveTo(from));
    ASSERT_TRUE(button.Press());
    for (int step = 1; step <= 6; ++step)
        ASSERT_TRUE(MoveTo(from + QPoint(dx * step / 6, 0)));
    ASSERT_TRUE(button.Release());
}

const std::string kZero(1, '\0');
constexpr int kPercent = 50;
// The right-middle handle of the group.
constexpr int kRightHandle = 7;

std::string WriteBookWithTable(const QString& file)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    tometest::TTableShape shape;
    shape.widthPercent = kPercent;
    TNXHoggetto* table = tometest::NewTable(book, shape);
    page->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >la linea de encima<Z S0 >" + authtest::MarkOf(*table) +
        "<Z S0 >alfa<T><Z S0 >beta<T><Z S0 >gamma<T><Z S0 >delta<T><Z S0 >la linea de debajo" + kZero));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// The percentage stored for the book's one table.
int StoredPercent(const std::string& file)
{
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return -1;
    const int tables = static_cast<int>(TOggettiHel::tabellaHtml);
    for (int32_t i = 0; i < book.ObjectCount(tables); ++i)
        if (TNXHoggetto* t = book.FindObject(tables, i); t && !t->IsFree())
            return t->Rec().Get(RecTable::WidthPercent);
    return -1;
}

class TableHandleSizeTest : public AuthoringWindowTest {
protected:
    TableHandleSizeTest() : AuthoringWindowTest("tablehandle") {}

    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        OpenWindowOn(WriteBookWithTable(env.dir + "/tabla.nxh"));
        ASSERT_NE(Table(), nullptr);
        ASSERT_TRUE(WaitStill(Box()));
    }

    TMyyTable* Table() { return tometest::OnlyChild<TMyyTable>(form->Editor()); }
    int Percent() { return Table()->TableObject()->Rec().Get(RecTable::WidthPercent); }

    // A click into the first cell selects the table: its handles show.
    TDragBorder* SelectTable()
    {
        TMyyTable* table = Table();
        TNXHbox* cell = table->CellBox(0, 0);
        if (!ClickAt(cell->mapToGlobal(QPoint(3, cell->height() / 2))))
            return nullptr;
        TDragBorder* handle = nullptr;
        tometest::waitUntil([&] {
            handle = Table()->Borders().Handle(kRightHandle);
            return handle && handle->isVisible();
        });
        return handle && handle->isVisible() && WaitStill(handle) ? handle : nullptr;
    }

    // A point of the handle left of the table's right edge, where the
    // dotted outline does not cover it.
    static QPoint Grip(TDragBorder* handle) { return handle->mapToGlobal(QPoint(2, TDragBorder::kSize / 2)); }

    void SaveAndReopen()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 10000)) << "the book was not saved";
        form.reset();
        QCoreApplication::processEvents();
        OpenWindowOn(file);
        ASSERT_NE(Table(), nullptr);
        ASSERT_TRUE(WaitStill(Box()));
    }
};

TEST_F(TableHandleSizeTest, ClicksOnAHandleChangeNothing)
{
    TDragBorder* handle = SelectTable();
    ASSERT_NE(handle, nullptr) << "the click into the cell did not show the table's handles";
    const int width = Table()->width();
    const int steps = Steps();
    const bool modified = form->IsModified();
    ASSERT_EQ(Percent(), kPercent);

    for (int click = 1; click <= 3; ++click) {
        SCOPED_TRACE(::testing::Message() << "click " << click);
        handle = Table()->Borders().Handle(kRightHandle);
        ASSERT_TRUE(handle && handle->isVisible()) << "the handles went";
        ASSERT_TRUE(ClickAt(Grip(handle)));
        // The pointer then goes into the cell: once the program has seen it
        // there, it has taken the click before it.
        TNXHbox* cell = Table()->CellBox(0, 1);
        ASSERT_TRUE(MoveTo(cell->mapToGlobal(QPoint(3, cell->height() / 2))));
        ASSERT_TRUE(tometest::waitUntil([&] { return Table()->CellBox(0, 1)->underMouse(); }, 10000))
            << "the pointer never reached the cell";
        EXPECT_EQ(Table()->width(), width);
        EXPECT_EQ(Percent(), kPercent);
        EXPECT_EQ(Steps(), steps) << "the click left the undo step " << LastCaption();
        EXPECT_EQ(form->IsModified(), modified);
    }

    // Whatever a save writes, the table is the one the author has.
    form->SaveAll();
    form.reset();
    EXPECT_EQ(StoredPercent(file), kPercent);
    OpenWindowOn(file);
    ASSERT_NE(Table(), nullptr);
    ASSERT_TRUE(WaitStill(Box()));
    EXPECT_EQ(Table()->width(), width);
}

TEST_F(TableHandleSizeTest, ADragLeavesTheTableWhereItWasDropped)
{
    struct TDrag {
        const char* name;
        int dx;
    };
    // Wider, then narrower again: each time the edge stays where it was
    // dropped.
    for (const TDrag& drag : {TDrag{"wider", 180}, TDrag{"narrower", -90}}) {
        SCOPED_TRACE(drag.name);
        TDragBorder* handle = SelectTable();
        ASSERT_NE(handle, nullptr) << "the click into the cell did not show the table's handles";
        const int steps = Steps();
        const QPoint from = Grip(handle);
        const int left = Table()->mapToGlobal(QPoint(0, 0)).x();
        const int dropped = Table()->width() + drag.dx; // the width the handle asks for
        ASSERT_NO_FATAL_FAILURE(DragSideways(from, drag.dx));
        ASSERT_TRUE(tometest::waitUntil([&] { return Steps() > steps && Table() && Table()->isVisible(); }))
            << "the drag changed nothing";
        ASSERT_TRUE(WaitStill(Box()));
        EXPECT_EQ(LastCaption(), "Cambiar tama\xF1o de la tabla");
        // A whole percentage of the line is at most a hundredth of the page
        // wide: the edge stands no further than that from the drop.
        const int grain = Box()->width() / 100 + 2;
        EXPECT_LE(std::abs(Table()->width() - dropped), grain)
            << "dropped at a width of " << dropped << ", the table is " << Table()->width() << " wide ("
            << Percent() << " %)";
        EXPECT_EQ(Table()->mapToGlobal(QPoint(0, 0)).x(), left);
    }

    // Saved, and opened by a new main window: the table as the author left it.
    const int width = Table()->width();
    const int percent = Percent();
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    EXPECT_EQ(StoredPercent(file), percent);
    EXPECT_EQ(Percent(), percent);
    EXPECT_EQ(Table()->width(), width);
}

// A table 300 pixels wide (no percentage) alone in a centred line, between
// two lines of text.
std::string WriteBookWithFixedTable(const QString& file)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    TNXHoggetto* table = tometest::NewTable(book, tometest::TTableShape{});
    table->Rec().Set(RecTable::WidthInPercent, 0);
    table->Rec().Set(RecTable::WidthPixels, 300);
    page->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >la linea de encima<Z S0 A2 >" + authtest::MarkOf(*table) +
        "<Z S0 >alfa<T><Z S0 >beta<T><Z S0 >gamma<T><Z S0 >delta<T><Z S0 >la linea de debajo" + kZero));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

class FixedTableHandleTest : public TableHandleSizeTest {
protected:
    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed";
        OpenWindowOn(WriteBookWithFixedTable(env.dir + "/fija.nxh"));
        ASSERT_NE(Table(), nullptr);
        ASSERT_TRUE(WaitStill(Box()));
    }

    // The table's right handle dragged dx pixels sideways with the pointer;
    // the table is laid out again at its new place.
    void DragRightHandle(int dx)
    {
        TDragBorder* handle = SelectTable();
        ASSERT_NE(handle, nullptr) << "the click into the cell did not show the table's handles";
        const int steps = Steps();
        const QPoint from = Grip(handle);
        ASSERT_NO_FATAL_FAILURE(DragSideways(from, dx));
        ASSERT_TRUE(tometest::waitUntil([&] { return Steps() > steps && Table() && Table()->isVisible(); }))
            << "the drag changed nothing";
        ASSERT_TRUE(WaitStill(Table()));
        ASSERT_EQ(LastCaption(), "Cambiar tama\xF1o de la tabla");
    }

    // The border of the first column in the bar above the selected table
    // dragged dx pixels sideways with the pointer.
    void DragFirstColumnBorder(int dx)
    {
        ASSERT_NE(SelectTable(), nullptr) << "the click into the cell did not select the table";
        ASSERT_TRUE(tometest::waitUntil([&] { return Table()->Header().isVisible(); })) << "no column bar shows";
        TTableHeader& bar = Table()->Header();
        ASSERT_TRUE(WaitStill(&bar));
        const int steps = Steps();
        const QPoint border = bar.mapToGlobal(QPoint(bar.Sections()[0].width, bar.height() / 2));
        ASSERT_NO_FATAL_FAILURE(DragSideways(border, dx));
        ASSERT_TRUE(tometest::waitUntil([&] { return Steps() > steps && Table() && Table()->isVisible(); }))
            << "the drag in the column bar changed nothing";
        ASSERT_TRUE(WaitStill(Box()));
        ASSERT_EQ(LastCaption(), "Cambiar tama\xF1o de las celdas");
    }

    // Editar > Deshacer, until the book is back at the count of steps.
    void UndoTo(int steps)
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Deshacer"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return Steps() == steps; })) << "the drag was not undone";
        ASSERT_TRUE(WaitStill(Box()));
    }

    int FirstColumnWidth() { return Table()->CellBox(0, 0)->width(); }

    // The width the table is drawn at: its own, and the right edge of its
    // last cell with the spacing after it.
    int DrawnWidth()
    {
        TMyyTable* table = Table();
        TNXHbox* last = table->CellBox(0, table->GetColCount() - 1);
        const int edge = last->mapTo(table, QPoint(last->width(), 0)).x()
                         + table->TableObject()->Rec().Get(RecTable::CellSpacing);
        EXPECT_EQ(edge, table->width()) << "the cells do not fill the table";
        return table->width();
    }
};

TEST_F(FixedTableHandleTest, AnUndoneDragLeavesTheTableDrawnAsTheBookHasIt)
{
    const int before = DrawnWidth();
    const int steps = Steps();
    ASSERT_NO_FATAL_FAILURE(DragRightHandle(120));
    ASSERT_GT(DrawnWidth(), before + 60) << "the drag did not widen the table";

    ASSERT_NO_FATAL_FAILURE(UndoTo(steps));
    EXPECT_EQ(DrawnWidth(), before) << "after the undo the table is drawn at another width than the book's";

    // What a save writes and a new main window shows is what was drawn.
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    EXPECT_EQ(DrawnWidth(), before);
}

TEST_F(FixedTableHandleTest, ADraggedWidthIsSavedAsDrawn)
{
    ASSERT_NO_FATAL_FAILURE(DragRightHandle(120));
    const int dragged = DrawnWidth();
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    EXPECT_EQ(DrawnWidth(), dragged) << "the book keeps another width than the one drawn";
}

// The table stands in a centred line: widened by its right handle, it moves
// left. The column bar above it goes with it, each section border over the
// right edge of its column, with no other click.
TEST_F(FixedTableHandleTest, TheColumnBarFollowsTheTableTheDragMoved)
{
    ASSERT_NE(SelectTable(), nullptr);
    const int leftBefore = Table()->mapToGlobal(QPoint(0, 0)).x();
    ASSERT_NO_FATAL_FAILURE(DragRightHandle(120));
    TMyyTable* table = Table();
    ASSERT_LT(table->mapToGlobal(QPoint(0, 0)).x(), leftBefore - 30) << "the centred table did not move left";
    TTableHeader& bar = table->Header();
    ASSERT_TRUE(bar.isVisible()) << "the column bar went";
    const QPoint tableAt = table->mapToGlobal(QPoint(0, 0));
    const QPoint barAt = bar.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(barAt.x(), tableAt.x()) << "the bar stands away from the table";
    EXPECT_EQ(barAt.y() + bar.height(), tableAt.y()) << "the bar is not right above the table";
    ASSERT_EQ(bar.Sections().size(), static_cast<size_t>(table->GetColCount()));
    int border = barAt.x();
    for (int c = 0; c < table->GetColCount(); ++c) {
        border += bar.Sections()[static_cast<size_t>(c)].width;
        TNXHbox* cell = table->CellBox(0, c);
        EXPECT_EQ(border, cell->mapToGlobal(QPoint(cell->width(), 0)).x())
            << "the grip of column " << c << " stands away from its edge";
    }
}

// The first column's border in the column bar dragged 60 pixels right:
// the column, and the table with it, widen by that, and the book keeps
// them so.
TEST_F(FixedTableHandleTest, AColumnDraggedInTheBarIsSavedAsDrawn)
{
    const int tableBefore = DrawnWidth();
    const int columnBefore = FirstColumnWidth();
    ASSERT_NO_FATAL_FAILURE(DragFirstColumnBorder(60));
    const int tableDragged = DrawnWidth();
    const int columnDragged = FirstColumnWidth();
    // The proportional columns share the new width to a pixel.
    EXPECT_NEAR(tableDragged, tableBefore + 60, 1) << "the table did not widen by the drag";
    EXPECT_NEAR(columnDragged, columnBefore + 60, 1) << "the first column did not widen by the drag";

    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    EXPECT_EQ(DrawnWidth(), tableDragged) << "the book keeps another table width than the one drawn";
    EXPECT_EQ(FirstColumnWidth(), columnDragged) << "the book keeps another column width than the one drawn";
}

// Deshacer after a drag in the column bar: the table drawn with its old
// widths, and saved with them.
TEST_F(FixedTableHandleTest, AnUndoneColumnDragLeavesTheTableDrawnAsTheBookHasIt)
{
    const int tableBefore = DrawnWidth();
    const int columnBefore = FirstColumnWidth();
    const int steps = Steps();
    ASSERT_NO_FATAL_FAILURE(DragFirstColumnBorder(60));
    ASSERT_GT(DrawnWidth(), tableBefore + 30) << "the drag did not widen the table";

    ASSERT_NO_FATAL_FAILURE(UndoTo(steps));
    EXPECT_EQ(DrawnWidth(), tableBefore) << "after the undo the table is drawn at another width";
    EXPECT_EQ(FirstColumnWidth(), columnBefore) << "after the undo the column is drawn at another width";

    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    EXPECT_EQ(DrawnWidth(), tableBefore) << "after the undo the book keeps another table width";
    EXPECT_EQ(FirstColumnWidth(), columnBefore) << "after the undo the book keeps another column width";
}

} // namespace tableHandleSizeTest
