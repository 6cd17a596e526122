// The selection path: a selection in the page's box, in a table cell and
// on an object, taken before the page is shown again and put back after;
// a path that no longer matches the page puts nothing back.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "book/uNXHrecord.h"
#include "pageview/uMyyVisualFactory.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_table.h"
#include "pageview/uNXHvisu_tableLayout.h"
#include "textengine/uNXHbox.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace selectionPathTest {

namespace {

const std::string kZero(1, '\0');

class SelectionPathTest : public ::testing::Test {
protected:
    SelectionPathTest()
    {
        RegisterObjectControls();
        book.NewBook();
        TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
        TObjectRecord& r = table->Rec();
        r.Set(RecTable::Rows, 2);
        r.Set(RecTable::Columns, 2);
        r.Set(RecTable::WidthInPercent, 1);
        r.Set(RecTable::WidthPercent, 100);
        r.Set(RecTable::Background, -1);
        for (int c = 0; c < 50; ++c) {
            r.SetByteAt(RecTable::ColumnKinds.offset + c, TableLayout::Proportional);
            r.SetInt16At(RecTable::ColumnSizes + 2 * c, 10);
        }
        char mark[16];
        std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(table->GetId()));
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        pageId = page->GetId();
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >antes del cuadro<Z S0 >" + std::string(mark)
                                                            + "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >a2 dos<T><Z S0 >b2<T>"
                                                              "<Z S0 >despues"
                                                            + kZero));
        view.resize(600, 400);
        view.SetLinkedNXHset(&book);
        view.SetSaveOnExit(true);
        view.show();
        Show();
    }
    // The view stores the page it leaves, which replaces the page's object:
    // the page is found again by its id each time.
    void Show()
    {
        view.SetMainPageNumber(-1);
        TNXHoggetto* page = book.FindObjectById(pageId);
        ASSERT_NE(page, nullptr);
        view.SetMainPageNumber(page->Index());
        pvtest::RunQueued();
    }
    TMyyTable* Table()
    {
        const auto all = view.findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    static std::string Sel(TNXHbox* box)
    {
        const TNXHcharPos a = box->GetSelStart(), b = box->GetSelEnd();
        return std::to_string(a.paragraph) + "," + std::to_string(a.character) + "-" + std::to_string(b.paragraph)
               + "," + std::to_string(b.character);
    }
    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    int32_t pageId = 0;
    TInsiemeCornici view;
};

TEST_F(SelectionPathTest, ASelectionInATableCellComesBackToTheSameCell)
{
    TMyyTable* table = Table();
    ASSERT_NE(table, nullptr);
    TNXHbox* cell = table->CellBox(1, 0);
    ASSERT_NE(cell, nullptr);
    view.SelectControl(cell);
    cell->SetSelection({0, 3}, {0, 6});
    TSelectionPath path;
    view.SaveSelectionPath(path);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].row, 1);
    EXPECT_EQ(path[0].column, 0);
    EXPECT_EQ(path[1].row, -1);
    EXPECT_EQ(path[1].start.paragraph, 1); // the table's anchor in the page
    EXPECT_EQ(path[1].start, path[1].end);

    Show(); // the page is built again: every box is new
    ASSERT_NE(Table(), nullptr);
    view.RestoreSelectionPath(path);
    TNXHbox* again = Table()->CellBox(1, 0);
    EXPECT_EQ(view.SelectedControl(), again);
    EXPECT_EQ(Sel(again), "0,3-0,6");
    EXPECT_TRUE(path.empty());
}

TEST_F(SelectionPathTest, ASelectionInThePageAndAPathThatNoLongerMatches)
{
    TNXHbox* box = view.GetMainTextBox();
    view.SelectControl(box);
    box->SetSelection({0, 6}, {0, 9});
    TSelectionPath path;
    view.SaveSelectionPath(path);
    ASSERT_EQ(path.size(), 1u);
    Show();
    view.RestoreSelectionPath(path);
    EXPECT_EQ(view.SelectedControl(), view.GetMainTextBox());
    EXPECT_EQ(Sel(view.GetMainTextBox()), "0,6-0,9");

    // A cell path that no longer matches the page (no such cell, no such
    // paragraph): nothing is selected.
    TNXHbox* cell = Table()->CellBox(0, 1);
    view.SelectControl(cell);
    cell->SetSelection({0, 1}, {0, 2});
    for (int fault = 0; fault < 2; ++fault) {
        view.SaveSelectionPath(path);
        ASSERT_EQ(path.size(), 2u);
        if (fault == 0)
            path[0].row = 7;
        else
            path[1].start.paragraph = path[1].end.paragraph = 40;
        Show();
        QWidget* before = view.SelectedControl();
        view.RestoreSelectionPath(path);
        EXPECT_EQ(view.SelectedControl(), before) << fault;
        view.SelectControl(Table()->CellBox(0, 1));
    }
}

} // namespace

} // namespace selectionPathTest
