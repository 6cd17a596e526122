#pragma once
// Finding one's way through a table's grid of cells.
class TParagraphBox;
class TTableControl;

// The row and column of a cell box; row and col stay unchanged and the
// answer is false when the box is not one of the table's cells.
bool FindCell(TTableControl& table, const TParagraphBox* cell, int& row, int& col);

// The cell next to (row, col): 1 left (from column 0 to the last column of
// the previous row), 2 right (from the last column to column 0 of the next
// row), 3 up, 4 down, 5 the last cell, 6 and 8 the first cell, 7 the first
// cell of the last row. At an edge of the table, the same cell.
TParagraphBox* GetNeighbourCell(TTableControl& table, int row, int col, int move);
