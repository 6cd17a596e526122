// The column bar of a table whose cell holds the caret, with the real
// pointer: the line just above the table stays fully in sight, a click on
// a word of the first row still puts the caret there, and dragging a
// section border widens that column, as the book saved and opened again
// by a new main window shows.
#include "AuthoringWindow.h"
#include "OnlyChild.h"
#include "PointerDrag.h"

#include "book/uNXHrecord.h"
#include "pageview/uNXHvisu_table.h"

#include <QImage>

namespace tableColumnBarTest {

using namespace authwin;
using namespace pointerdrag;

const std::string kZero(1, '\0');

std::string WriteBookWithTable(const QString& file)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    TNXHoggetto* table = authtest::AddTable2x2(book);
    page->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >la linea de encima<Z S0 >" + authtest::MarkOf(*table) +
        "<Z S0 >alfa beta<T><Z S0 >gamma<T><Z S0 >delta<T><Z S0 >epsilon<T><Z S0 >la linea de debajo" + kZero));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// The screen point just inside a character place of a box.
QPoint PointOf(TNXHbox* box, TNXHcharPos place)
{
    const TNXHtextPos at = box->Navigator().Resolve(place);
    return box->mapToGlobal(QPoint(at.x + 1, at.y + at.lineHeight / 2));
}

// The stored weight of the table's first column.
int FirstColumnValue(TMyyTable* table) { return table->TableObject()->Rec().Int16At(RecTable::ColumnSizes); }

class TableColumnBarTest : public AuthoringWindowTest {
protected:
    TableColumnBarTest() : AuthoringWindowTest("columnbar") {}

    TMyyTable* Table() { return tometest::OnlyChild<TMyyTable>(form->Editor()); }
};

TEST_F(TableColumnBarTest, TheBarLeavesTheLineAboveAndTheFirstRowAndResizesAColumn)
{
    if (!tometest::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    OpenWindowOn(WriteBookWithTable(env.dir + "/tabla.nxh"));
    TMyyTable* table = Table();
    ASSERT_NE(table, nullptr);
    TNXHbox* main = Box();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitStill(main));

    // The caret in the line below the table: no bar shows. The line above
    // the table, whole, as it looks then.
    TNXHbox* a1 = table->CellBox(0, 0);
    ASSERT_TRUE(ClickAt(PointOf(main, {2, 3})));
    ASSERT_TRUE(tometest::waitUntil([&] { return main->hasFocus() && main->GetSelStart() == (TNXHcharPos{2, 3}); }))
        << "the click below the table left the caret at " << main->GetSelStart().paragraph << ":"
        << main->GetSelStart().character;
    ASSERT_TRUE(WaitStill(main));
    TTableHeader& bar = table->Header();
    ASSERT_FALSE(bar.isVisible());
    const TNXHtextPos lineAbove = main->Navigator().Resolve(TNXHcharPos{0, 0});
    const QRect above(0, lineAbove.y, main->width(), lineAbove.lineHeight);
    ASSERT_LE(above.bottom(), table->mapTo(main, QPoint(0, 0)).y()) << "the line above overlaps the table";
    const QImage plain = main->grab(above).toImage();

    // A click on the "t" of "beta" in the first cell: the caret stands
    // there and the bar shows, between the line above and the first row.
    ASSERT_TRUE(ClickAt(PointOf(a1, {0, 7})));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == a1 && bar.isVisible(); }))
        << "the click on the first row's word did not give the cell the caret and show the column bar";
    ASSERT_TRUE(WaitStill(main));
    EXPECT_TRUE(a1->GetSelStart() == (TNXHcharPos{0, 7}) && a1->GetSelEnd() == (TNXHcharPos{0, 7}))
        << "the caret went to " << a1->GetSelStart().paragraph << ":" << a1->GetSelStart().character;
    const QRect barRect(bar.mapTo(main, QPoint(0, 0)), bar.size());
    const QRect tableRect(table->mapTo(main, QPoint(0, 0)), table->size());
    EXPECT_FALSE(barRect.intersects(above)) << "the bar stands over the line above the table";
    EXPECT_FALSE(barRect.intersects(tableRect)) << "the bar stands over the table's first row";
    EXPECT_TRUE(main->grab(above).toImage() == plain) << "the line above the table is covered";

    // The first section's border dragged 40 pixels right widens the first
    // column, with the caret left in its cell.
    ASSERT_EQ(bar.Sections().size(), 2u);
    const int widthBefore = a1->width();
    const int valueBefore = FirstColumnValue(table);
    const QPoint border = bar.mapToGlobal(QPoint(bar.Sections()[0].width, bar.height() / 2));
    {
        THeldButton button;
        ASSERT_TRUE(MoveTo(border));
        ASSERT_TRUE(button.Press());
        for (int dx = 10; dx <= 40; dx += 10)
            ASSERT_TRUE(MoveTo(border + QPoint(dx, 0)));
        ASSERT_TRUE(button.Release());
    }
    ASSERT_TRUE(tometest::waitUntil([&] { return Table() && Table()->CellBox(0, 0)->width() > widthBefore; }))
        << "the column did not widen: " << widthBefore << " -> " << a1->width();
    EXPECT_EQ(form->Editor()->SelectedControl(), Table()->CellBox(0, 0));
    EXPECT_EQ(LastCaption(), "Cambiar tama\xF1o de las celdas");
    const int valueAfter = FirstColumnValue(Table());
    EXPECT_GT(valueAfter, valueBefore);

    // Saved, and opened by a new main window: the column keeps its width.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 10000)) << "the book was not saved";
    form.reset();
    QCoreApplication::processEvents();
    OpenWindowOn(file);
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(FirstColumnValue(Table()), valueAfter);
    EXPECT_GT(Table()->CellBox(0, 0)->width(), widthBefore);
}

} // namespace tableColumnBarTest
