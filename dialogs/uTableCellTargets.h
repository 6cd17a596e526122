#pragma once
// Which cells of a table a background goes to ("Aplicar a"), and the
// cell-word stream of a table object.
#include <cstdint>
#include <string>
#include <vector>

class TNXHoggetto;

namespace TableCells {

constexpr int32_t kTransparentWord = -1;

enum TApplyTo : int {
    NotApplied = 0,
    Cell = 1,
    Row = 2,
    Column = 3,
    RowEvenColumns = 4,
    ColumnEvenRows = 5,
    RowOddColumns = 6,
    ColumnOddRows = 7,
};

// The item texts of the choice, in order.
const std::vector<const char*>& ApplyTexts();

// The indexes (row by row) of the cells that receive the value, for the
// cell at `row`, `col` of a table of `rows` x `columns`.
std::vector<int> Targets(int rows, int columns, int row, int col, int applyTo);

// The table's cell words, row by row: its data stream when it holds cell
// backgrounds, else none; always rows x columns words, missing ones -1.
std::vector<int32_t> ReadWords(const TNXHoggetto& table, int rows, int columns, bool& hadWords);
// The words become the table's data stream of cell backgrounds.
void WriteWords(TNXHoggetto& table, const std::vector<int32_t>& words);

// The HTML parameters of the table's attribute stream (the text after the
// stream's header), carried as text: nothing here reads or runs them.
std::string ParameterText(const TNXHoggetto& table);
// Replaces the text and keeps the header (an empty one when there was none).
void SetParameterText(TNXHoggetto& table, const std::string& text);

// A spin value as a byte field keeps it: percent 1..100, others 0..255.
uint8_t PercentByte(int value);
uint8_t PlainByte(int value);

} // namespace TableCells
