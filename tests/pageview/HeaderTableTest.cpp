// A table in the header page of a page is drawn with the borders its
// record gives, as the same table in the page's own text is, both while
// editing and while reading.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "pageview/uMyyVisualFactory.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHundo_visual.h"
#include "pageview/uNXHvisu_table.h"
#include "platform/Streams.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace headerTableTest {

namespace {

const std::string kZero(1, '\0');

TNXHoggetto* NewTable(TNXHset& book)
{
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    TObjectRecord& r = table->Rec();
    r.Set(RecTable::Rows, 2);
    r.Set(RecTable::Columns, 2);
    r.Set(RecTable::WidthInPercent, 1);
    r.Set(RecTable::WidthPercent, 100);
    r.Set(RecTable::CellPadding, 2);
    r.Set(RecTable::CellSpacing, 3);
    r.Set(RecTable::Border, 2);
    r.Set(RecTable::Background, -1);
    r.Set(RecTable::Byte219, 0);
    for (int c = 0; c < 50; ++c) {
        r.SetByteAt(RecTable::ColumnKinds.offset + c, 0);
        r.SetInt16At(RecTable::ColumnSizes + 2 * c, 10);
    }
    return table;
}

std::string TableText(const TNXHoggetto& table)
{
    char mark[16];
    std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(table.GetId()));
    return "<Z S0 >" + std::string(mark) + "<Z S0 >uno<T><Z S0 >dos<T><Z S0 >tres<T><Z S0 >cuatro<T>";
}

// The colour most of the pixels along a box's left and top edges have,
// and the share of them that have it.
struct TEdge {
    QRgb colour = 0;
    double share = 0;
};

TEdge EdgeOf(QWidget& box)
{
    const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    int total = 0;
    for (int y = 0; y < image.height(); ++y, ++total)
        ++counts[image.pixel(0, y)];
    for (int x = 0; x < image.width(); ++x, ++total)
        ++counts[image.pixel(x, 0)];
    TEdge edge;
    for (const auto& [colour, count] : counts)
        if (count > edge.share) {
            edge.colour = colour;
            edge.share = count;
        }
    edge.share = total ? edge.share / total : 0;
    return edge;
}

TEST(HeaderTableTest, AHeaderTableIsDrawnWithItsBordersWhileEditingAndReading)
{
    RegisterObjectControls();
    RegisterVisualUndo();
    MessagesScope scope;
    PageBoxesScope boxes;
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "reading" : "editing");
        TNXHset book;
        book.NewBook();
        TNXHoggetto* header = book.NewObject(TOggettiHel::testoHtml);
        header->SetMemoryData(std::make_unique<TMemoryStream>(TableText(*NewTable(book)) + "<Z S0 >cabecera" + kZero));
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(
            std::make_unique<TMemoryStream>("<Z S0 >texto" + TableText(*NewTable(book)) + "<Z S0 >fin" + kZero));
        page->Rec().Set(RecPage::HeaderPage, header->Index());
        TInsiemeCornici view;
        view.resize(600, 500);
        view.SetLinkedNXHset(&book);
        view.SetReadOnly(reading);
        view.show();
        view.SetMainPageNumber(page->Index());
        pvtest::RunQueued();
        view.grab(); // the controls are placed as the text is painted
        pvtest::RunQueued();

        TMyyTable* inHeader = nullptr;
        TMyyTable* inText = nullptr;
        for (TMyyTable* t : view.findChildren<TMyyTable*>())
            (t->Inactive() ? inHeader : inText) = t;
        ASSERT_NE(inHeader, nullptr) << "the header shows no table";
        ASSERT_NE(inText, nullptr);
        ASSERT_LT(inHeader->mapTo(&view, QPoint(0, 0)).y(), inText->mapTo(&view, QPoint(0, 0)).y());

        // The table of the text, as the oracle: its edges are its border.
        const TEdge text = EdgeOf(*inText);
        ASSERT_GT(text.share, 0.9);
        const TEdge head = EdgeOf(*inHeader);
        EXPECT_EQ(head.colour, text.colour) << "the header table's edge is not drawn as a border";
        EXPECT_GT(head.share, 0.75) << "the header table's edge is not drawn as a border";
        // And so are its cells.
        const TEdge textCell = EdgeOf(*inText->CellBox(1, 1));
        const TEdge headCell = EdgeOf(*inHeader->CellBox(1, 1));
        ASSERT_GT(textCell.share, 0.9);
        EXPECT_EQ(headCell.colour, textCell.colour) << "a header cell's edge is not drawn as a border";
        EXPECT_GT(headCell.share, 0.75) << "a header cell's edge is not drawn as a border";
    }
}

} // namespace

} // namespace headerTableTest
