/*
 * Builds a loose table object from a choice of size, layout, border and background. MakeTable
 * clamps the choice, fills the record's size and column fields, and for a layout other than 0 has
 * CellWords compute one background word per cell, which it stores as the object's memory data.
 * LayoutText names the same layout numbers that CellWords draws, so the text list and the switch
 * must be changed together.
 */
#include "dialogs/uNewTableMaker.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"

#include <algorithm>

namespace NewTable {

const char* LayoutText(int layout)
{
    static const char* const texts[kLayoutCount] = {
        "Simple",
        "Filas alternas",
        "Filas de color alternas",
        "Columnas alternas",
        "Columnas de color alternas",
        "Primera columna",
        "Ultima columna",
        "Primera fila y primera columna",
        "Primera fila y \xC3\xBAltima columna",
        "Ultima fila y \xC3\xBAltima columna",
        "Ultima fila y primera columna",
        "Lista",
    };
    return layout >= 0 && layout < kLayoutCount ? texts[layout] : "";
}

// The word of cell (r, c) stands at r * columns + c. Each layout decides whether a cell takes
// mainWord; the rest take `other`, which is transparent unless the layout sets secondWord. Layout
// 2 with 2 rows and 2 columns gives main, main, second, second.
std::vector<int32_t> CellWords(int rows, int columns, int layout, int32_t mainWord, int32_t secondWord)
{
    std::vector<int32_t> words;
    if (layout <= 0 || layout >= kLayoutCount || rows <= 0 || columns <= 0)
        return words;
    const int lastRow = rows - 1;
    const int lastCol = columns - 1;
    words.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const bool evenRow = r % 2 == 0;
            const bool evenCol = c % 2 == 0;
            bool main = false;
            int32_t other = kTransparent;
            switch (layout) {
            case 1: main = evenRow; break;
            case 2: main = evenRow; other = secondWord; break;
            case 3: main = evenCol; break;
            case 4: main = evenCol; other = secondWord; break;
            case 5: main = c == 0; break;
            case 6: main = c == lastCol; break;
            case 7: main = r == 0 || c == 0; break;
            case 8: main = r == 0 || c == lastCol; break;
            case 9: main = r == lastRow || c == lastCol; break;
            case 10: main = r == lastRow || c == 0; break;
            // The last column takes secondWord in each row and the other columns alternate by row:
            // 2 rows of 3 columns give main, main, second, then transparent, transparent, second.
            // A table of one column is all secondWord.
            default: // 11
                if (c == lastCol) {
                    other = secondWord;
                    main = false;
                } else {
                    main = evenRow;
                }
                break;
            }
            words.push_back(main ? mainWord : other);
        }
    return words;
}

TChoice Clamped(TChoice choice)
{
    choice.rows = std::clamp(choice.rows, 1, kMaxRows);
    choice.columns = std::clamp(choice.columns, 1, kMaxColumns);
    choice.layout = std::clamp(choice.layout, 0, kLayoutCount - 1);
    return choice;
}

std::unique_ptr<TNXHoggetto> MakeTable(TNXHset& book, const TChoice& asked)
{
    // Clamping comes first: it keeps the division by columns below from dividing by zero, and 200
    // rows and 50 columns fit the byte fields.
    const TChoice choice = Clamped(asked);
    auto table = book.NewLooseObject(TOggettiHel::tabellaHtml);
    TObjectRecord& r = table->Rec();
    r.Set(RecTable::LayoutPattern, static_cast<uint8_t>(choice.layout));
    r.Set(RecTable::Rows, static_cast<uint8_t>(choice.rows));
    r.Set(RecTable::Columns, static_cast<uint8_t>(choice.columns));
    r.Set(RecTable::Border, choice.border ? 1 : 0);
    // Whole percents are rounded down and the table width is their sum, so 3 columns get 33 each
    // and the table 99, not 100.
    const int size = 100 / choice.columns;
    for (int c = 0; c < choice.columns; ++c) {
        r.SetByteAt(RecTable::ColumnKinds.offset + c, 0);
        r.SetInt16At(RecTable::ColumnSizes + 2 * c, static_cast<int16_t>(size));
    }
    r.Set(RecTable::WidthInPercent, 1);
    r.Set(RecTable::WidthPercent, static_cast<uint8_t>(size * choice.columns));
    if (choice.layout >= 1) {
        r.Set(RecTable::CellSpacing, 0);
        // A picture index from 0 up wins over the main colour; index 5 becomes the word 0x3000005.
        const int32_t mainWord =
            choice.pictureIndex >= 0 ? (choice.pictureIndex | kPictureWord) : ColorWord(choice.mainColor);
        TMemoryStream words;
        for (int32_t w : CellWords(choice.rows, choice.columns, choice.layout, mainWord, ColorWord(choice.secondColor)))
            words.WriteInteger(w);
        table->SetMemoryData(std::make_unique<TMemoryStream>(words.Bytes()));
        r.Set(RecTable::Byte219, 2); // the data holds the cell backgrounds
    }
    return table;
}

} // namespace NewTable
