// A table in the header page of a page is drawn with the borders its
// record gives, as the same table in the page's own text is, both while
// editing and while reading.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "EdgeColour.h"
#include "TablePages.h"

#include "pageview/uMyyVisualFactory.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHundo_visual.h"
#include "pageview/uNXHvisu_table.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

namespace headerTableTest {

namespace {

const std::string kZero(1, '\0');

// The table's record: 2 x 2 cells with borders of 2 pixels.
tometest::TTableShape Bordered()
{
    tometest::TTableShape shape;
    shape.cellPadding = 2;
    shape.cellSpacing = 3;
    shape.border = 2;
    return shape;
}

tometest::TEdgeColour EdgeOf(QWidget& box) { return tometest::LeftTopEdgeColour(box.grab().toImage()); }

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
        auto table = [&] { return tometest::TableOfFourWords(*tometest::NewTable(book, Bordered())); };
        header->SetMemoryData(std::make_unique<TMemoryStream>(table() + "<Z S0 >cabecera" + kZero));
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(
            std::make_unique<TMemoryStream>("<Z S0 >texto" + table() + "<Z S0 >fin" + kZero));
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
        const tometest::TEdgeColour text = EdgeOf(*inText);
        ASSERT_GT(text.share, 0.9);
        const tometest::TEdgeColour head = EdgeOf(*inHeader);
        EXPECT_EQ(head.colour, text.colour) << "the header table's edge is not drawn as a border";
        EXPECT_GT(head.share, 0.75) << "the header table's edge is not drawn as a border";
        // And so are its cells.
        const tometest::TEdgeColour textCell = EdgeOf(*inText->CellBox(1, 1));
        const tometest::TEdgeColour headCell = EdgeOf(*inHeader->CellBox(1, 1));
        ASSERT_GT(textCell.share, 0.9);
        EXPECT_EQ(headCell.colour, textCell.colour) << "a header cell's edge is not drawn as a border";
        EXPECT_GT(headCell.share, 0.75) << "a header cell's edge is not drawn as a border";
    }
}

} // namespace

} // namespace headerTableTest
