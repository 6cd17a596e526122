#pragma once
// How a new table is made: the record of a table of rows and columns in
// one of the background layouts, and the cell words of that layout.
#include <cstdint>
#include <memory>
#include <vector>

class TNXHoggetto;
class TNXHset;

namespace NewTable {

constexpr int kMaxRows = 200;
constexpr int kMaxColumns = 50;
constexpr int kLayoutCount = 12;
// A table or cell word: -1 transparent; 0x3000000 or an image index for a
// picture; a colour below 0x2000000.
constexpr int32_t kTransparent = -1;
constexpr int32_t kPictureWord = 0x3000000;

// The list text of each layout; entry n draws pattern n.
const char* LayoutText(int layout);

// A colour as a table stores it: the top byte cleared.
inline int32_t ColorWord(uint32_t color) { return static_cast<int32_t>(color & 0xFFFFFFu); }

// The cell words of a layout, row by row; empty for layout 0 ("Simple")
// and for a layout out of range.
std::vector<int32_t> CellWords(int rows, int columns, int layout, int32_t mainWord, int32_t secondWord);

struct TChoice {
    int rows = 3;
    int columns = 3;
    int layout = 0;
    bool border = false;
    uint32_t mainColor = 16760992;
    uint32_t secondColor = 16773344;
    // The image index of the main background, -1 for the main colour.
    int32_t pictureIndex = -1;
};

// Rows and columns brought into 1..200 and 1..50.
TChoice Clamped(TChoice choice);

// A new table object of `book`, unregistered and handed over.
std::unique_ptr<TNXHoggetto> MakeTable(TNXHset& book, const TChoice& choice);

} // namespace NewTable
