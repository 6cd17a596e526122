// Tables nested in table cells: each table is laid out a bounded number of
// times however deep the nesting, and a hostile depth opens.
#include "PageViewFakes.h"
#include "PageViewTestUtil.h"

#include "TablePages.h"
#include "TestEnv.h"
#include "book/uNXHfile.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uMyyVisualFactory.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHundo_visual.h"
#include "pageview/uNXHvisu_table.h"
#include "pageview/uNXHvisu_tableLayout.h"

#include <gtest/gtest.h>

namespace nestedTableTest {

namespace {

// Opens pages of nested tables and checks both what the opening costs in layout passes and whether
// the resulting cells fit together. Show builds the page, links a view to the book and returns the
// rise in the pass counter along with the tables found. The tests hold that rise to three passes
// per table and run GridFaults on the tables. Book and view are local to each round, so one mode
// or depth leaves no controls behind for the next.
class NestedTableTest : public ::testing::Test {
protected:
    NestedTableTest()
    {
        RegisterObjectControls();
        RegisterVisualUndo();
    }

    struct TShown {
        uint64_t passes = 0;
        QList<TMyyTable*> tables;
    };
    // Shows a page nested `depth` deep in a page view of the given mode.
    TShown Show(TInsiemeCornici& view, TNXHset& book, int depth, bool readOnly)
    {
        book.NewBook();
        const int32_t page = tometest::NestedTablesPage(book, depth);
        view.resize(600, 400);
        view.SetLinkedNXHset(&book);
        view.SetReadOnly(readOnly);
        view.show();
        TShown shown;
        // The counter is read through the class and keeps what earlier pages added, so only the
        // difference taken around the page change means anything.
        const uint64_t before = TableLayout::LayoutPasses();
        view.SetMainPageNumber(page);
        // Queued work has to run before the count and the tables are read, or late layouts would
        // go uncounted.
        pvtest::RunQueued();
        shown.passes = TableLayout::LayoutPasses() - before;
        // findChildren searches recursively, so inner tables are found too. The pointers belong to
        // the view and die with it.
        shown.tables = view.findChildren<TMyyTable*>();
        return shown;
    }

    MessagesScope scope;
    PageBoxesScope boxes;
};

// Every cell of a column as wide as the column and at its place, every
// cell inside its table.
std::string GridFaults(TMyyTable& t)
{
    // Faults are gathered as text so that a failed comparison with "" prints each bad cell.
    std::string faults;
    for (int c = 0; c < t.GetColCount(); ++c)
        for (int r = 1; r < t.GetRowCount(); ++r)
            if (t.CellBox(r, c)->x() != t.CellBox(0, c)->x() || t.CellBox(r, c)->width() != t.CellBox(0, c)->width())
                faults += " column " + std::to_string(c) + " row " + std::to_string(r);
    for (int r = 0; r < t.GetRowCount(); ++r)
        for (int c = 0; c < t.GetColCount(); ++c) {
            const QRect cell = t.CellBox(r, c)->geometry();
            // QRect::right() is left + width - 1: in a table 100 wide, a cell ending at 99 passes
            // and one ending at 100 is outside.
            if (cell.right() >= t.width() || cell.bottom() >= t.height())
                faults += " cell " + std::to_string(r) + "," + std::to_string(c) + " outside";
            if (c > 0 && cell.left() <= t.CellBox(r, c - 1)->geometry().right())
                faults += " cell " + std::to_string(r) + "," + std::to_string(c) + " overlaps";
        }
    return faults;
}

TEST_F(NestedTableTest, EachTableIsLaidOutAFewTimesWhateverTheDepth)
{
    for (const int depth : {2, 6, 12}) {
        for (const bool readOnly : {false, true}) {
            // The book is declared before the view, so it is destroyed after it.
            TNXHset book;
            TInsiemeCornici view;
            const TShown shown = Show(view, book, depth, readOnly);
            ASSERT_EQ(shown.tables.size(), depth) << depth;
            // The bound grows linearly: depth 12 allows 36 passes, while work doubling at each
            // level would reach 2048 for the innermost table alone.
            EXPECT_LE(shown.passes, static_cast<uint64_t>(3 * depth))
                << "depth " << depth << (readOnly ? " reading" : " editing") << ": the page was opened with "
                << shown.passes << " table layouts";
            for (TMyyTable* t : shown.tables) {
                EXPECT_EQ(GridFaults(*t), "") << "depth " << depth;
                EXPECT_GT(t->width(), 0);
            }
        }
    }
}

TEST_F(NestedTableTest, APageNestedHundredsDeepOpensInBothModes)
{
    for (const bool readOnly : {false, true}) {
        TNXHset book;
        TInsiemeCornici view;
        const TShown shown = Show(view, book, 300, readOnly);
        ASSERT_EQ(shown.tables.size(), 300);
        EXPECT_LE(shown.passes, 3u * 300u);
        TMyyTable* deepest = nullptr;
        // The deepest table is found by its text, not by its place in the list. Levels count from
        // 0, so the last of 300 is 299.
        for (TMyyTable* t : shown.tables)
            if (pvtest::Texts(t->CellBox(0, 0)) == "nivel 299|")
                deepest = t;
        ASSERT_NE(deepest, nullptr);
        EXPECT_EQ(pvtest::Texts(deepest->CellBox(0, 1)), "fondo|");
        EXPECT_EQ(GridFaults(*deepest), "");
    }
}

} // namespace

} // namespace nestedTableTest
