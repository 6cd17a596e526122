// The column bar of a table whose cell holds the caret: the line just
// above the table stays visible, and dragging a section border with the
// pointer still widens that column.
#include "AuthoringWindow.h"
#include "PointerDrag.h"

#include "pageview/uNXHvisu_table.h"

#include <QApplication>
#include <QImage>
#include <QTest>

namespace tableColumnBarTest {

using namespace authwin;

const std::string kZero(1, '\0');

std::string WriteBookWithTable(const QString& file)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    TNXHoggetto* table = authtest::AddTable2x2(book);
    page->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >la linea de encima<Z S0 >" + authtest::MarkOf(*table) +
        "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >a2<T><Z S0 >b2<T><Z S0 >la linea de debajo" + kZero));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

class TableColumnBarTest : public AuthoringWindowTest {
protected:
    TableColumnBarTest() : AuthoringWindowTest("columnbar") {}

    TMyyTable* Table()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
};

TEST_F(TableColumnBarTest, TheBarLeavesTheLineAboveVisibleAndResizesAColumn)
{
    if (!pointerdrag::HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    OpenWindowOn(WriteBookWithTable(env.dir + "/tabla.nxh"));
    TMyyTable* table = Table();
    ASSERT_NE(table, nullptr);
    TNXHbox* main = form->Editor()->GetMainTextBox();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(pointerdrag::WaitStill(main));

    // The band of the page text just above the table, where the line
    // before it stands.
    const QPoint tableAt = table->mapTo(main, QPoint(0, 0));
    const int band = TTableHeader::kHeight;
    ASSERT_GE(tableAt.y(), band) << "the line above is not there";
    const QRect above(tableAt.x(), tableAt.y() - band, table->width(), band);

    // The caret in the line below the table: no bar; what the band shows.
    TNXHbox* a2 = table->CellBox(1, 0);
    const QPoint below = a2->mapToGlobal(QPoint(4, a2->height() + 10));
    ASSERT_TRUE(pointerdrag::ClickAt(below));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == main; }))
        << "the click below the table did not put the caret in the page's text";
    TTableHeader& bar = table->Header();
    ASSERT_FALSE(bar.isVisible());
    // The selected table's frame and handles stand just outside its edge:
    // the line's text is compared above them.
    const QRect text = above.adjusted(0, 0, 0, -4);
    const QImage plain = main->grab(text).toImage();

    // A click into the first cell: the bar shows, the band is unchanged.
    TNXHbox* a1 = table->CellBox(0, 0);
    ASSERT_TRUE(pointerdrag::ClickAt(a1->mapToGlobal(QPoint(a1->width() / 2, a1->height() / 2))));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == a1 && bar.isVisible(); }))
        << "the click into the cell did not show the column bar";
    const QRect barRect(bar.mapTo(main, QPoint(0, 0)), bar.size());
    EXPECT_FALSE(barRect.intersects(above)) << "the bar stands over the line above the table";
    EXPECT_TRUE(QRect(tableAt, table->size()).contains(barRect)) << "the bar stands outside the table";
    EXPECT_TRUE(main->grab(text).toImage() == plain) << "the line above the table is covered";

    // The first section's border dragged 40 pixels right widens the
    // first column, with the caret left in its cell.
    ASSERT_EQ(bar.Sections().size(), 2u);
    const int before = a1->width();
    const QPoint border = bar.mapToGlobal(QPoint(bar.Sections()[0].width, bar.height() / 2));
    {
        pointerdrag::THeldButton button;
        ASSERT_TRUE(pointerdrag::MoveTo(border));
        ASSERT_TRUE(button.Press());
        for (int dx = 10; dx <= 40; dx += 10)
            ASSERT_TRUE(pointerdrag::MoveTo(border + QPoint(dx, 0)));
        ASSERT_TRUE(button.Release());
    }
    EXPECT_TRUE(tometest::waitUntil([&] { return Table() && Table()->CellBox(0, 0)->width() > before; }))
        << "the column did not widen: " << before << " -> " << a1->width();
    EXPECT_EQ(form->Editor()->SelectedControl(), Table()->CellBox(0, 0));
    EXPECT_EQ(form->mainNXHset().UndoList().UndoCaptions().back(), "Cambiar tama\xF1o de las celdas");
}

} // namespace tableColumnBarTest
