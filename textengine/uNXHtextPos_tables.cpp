/*
 * Searches a table's grid for a cell box and steps from one cell to another, holding still at the
 * edges instead of leaving the grid.
 */
#include "textengine/uNXHtextPos_tables.h"

#include "textengine/uParagraphBox.h"

bool FindCell(TTableControl& table, const TParagraphBox* cell, int& row, int& col)
{
    // The search runs row by row and stops at the first match; a null cell matches nothing, even
    // where GetCell answers null.
    for (int r = 0; r < table.GetRowCount(); ++r)
        for (int c = 0; c < table.GetColCount(); ++c)
            if (cell && table.GetCell(r, c) == cell) {
                row = r;
                col = c;
                return true;
            }
    return false;
}

TParagraphBox* GetNeighbourCell(TTableControl& table, int row, int col, int move)
{
    const int rows = table.GetRowCount();
    const int cols = table.GetColCount();
    // Without this check the moves that use rows - 1 or cols - 1 would ask for index -1.
    if (rows <= 0 || cols <= 0)
        return nullptr;
    int r = row, c = col;
    switch (move) {
    case 1:
        if (c > 0)
            --c;
        else if (r > 0) {
            // In a table of three columns, a step left from (1, 0) lands on (0, 2).
            --r;
            c = cols - 1;
        }
        break;
    case 2:
        if (c < cols - 1)
            ++c;
        else if (r < rows - 1) {
            ++r;
            c = 0;
        }
        break;
    case 3:
        if (r > 0)
            --r;
        break;
    case 4:
        if (r < rows - 1)
            ++r;
        break;
    case 5:
        r = rows - 1;
        c = cols - 1;
        break;
    case 6:
    case 8:
        r = 0;
        c = 0;
        break;
    case 7:
        r = rows - 1;
        c = 0;
        break;
    default:
        break;
    }
    return table.GetCell(r, c);
}
