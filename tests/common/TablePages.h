#pragma once
// Tables and pages of tables built straight into a book, for the tests
// and benchmarks that show them in a page view: a table's record, the
// mark that places a table in a page's text, and a page of tables nested
// in each other's cells.
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHvisu_tableLayout.h"
#include "platform/Streams.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tometest {

// What a new table's record says; the rest stays as a new object's.
struct TTableShape {
    int rows = 2;
    int columns = 2;
    int widthPercent = 100;
    int cellPadding = 1;
    int cellSpacing = 2;
    int border = 1;
    // Every column proportional with the same weight, as a table laid out
    // before has them; false keeps a new object's columns (fixed, no size).
    bool proportionalColumns = true;
};

// A new table object of the book with the shape given (width in percent,
// no background).
inline TNXHoggetto* NewTable(TNXHset& book, const TTableShape& shape = {})
{
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    TObjectRecord& r = table->Rec();
    r.Set(RecTable::Rows, shape.rows);
    r.Set(RecTable::Columns, shape.columns);
    r.Set(RecTable::WidthInPercent, 1);
    r.Set(RecTable::WidthPercent, shape.widthPercent);
    r.Set(RecTable::CellPadding, shape.cellPadding);
    r.Set(RecTable::CellSpacing, shape.cellSpacing);
    r.Set(RecTable::Border, shape.border);
    r.Set(RecTable::Background, -1);
    if (shape.proportionalColumns) {
        for (int c = 0; c < 50; ++c) {
            r.SetByteAt(RecTable::ColumnKinds.offset + c, TableLayout::Proportional);
            r.SetInt16At(RecTable::ColumnSizes + 2 * c, 10);
        }
    }
    return table;
}

// The mark that places an object (a table) in a page's text: "<$0000002A>".
inline std::string ObjectMark(const TNXHoggetto& object)
{
    char mark[16];
    std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(object.GetId()));
    return mark;
}

// The text of a table of two rows of two cells: its mark and the words
// "uno", "dos", "tres" and "cuatro" in its cells, row by row.
inline std::string TableOfFourWords(const TNXHoggetto& table)
{
    return "<Z S0 >" + ObjectMark(table) + "<Z S0 >uno<T><Z S0 >dos<T><Z S0 >tres<T><Z S0 >cuatro<T>";
}

// A new page of tables nested `depth` deep between the words "antes" and
// "despues"; returns its index. Each table has two rows of two cells: the
// first row holds "nivel N" (N from 0, outermost) and the next table, or
// "fondo" in the deepest; the second row "a" and "b".
inline int32_t NestedTablesPage(TNXHset& book, int depth)
{
    std::vector<TNXHoggetto*> tables;
    for (int d = 0; d < depth; ++d)
        tables.push_back(NewTable(book));
    std::string inner = "<Z S0 >fondo";
    for (int d = depth - 1; d >= 0; --d)
        inner = "<Z S0 >" + ObjectMark(*tables[static_cast<size_t>(d)]) + "<Z S0 >nivel " + std::to_string(d) + "<T>"
                + inner + "<T><Z S0 >a<T><Z S0 >b<T>";
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(
        std::make_unique<TMemoryStream>("<Z S0 >antes" + inner + "<Z S0 >despues" + std::string(1, '\0')));
    return page->Index();
}

} // namespace tometest
