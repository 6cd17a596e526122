/*
 * Works out which cells of a table an "apply to" choice covers, and converts between a table
 * object's byte streams and usable values. Cell words and target indexes share one row-by-row
 * order, so an index from Targets addresses the same cell in the vector that ReadWords returns and
 * WriteWords stores. The parameter text lives in a separate attribute stream, behind a header
 * whose length must be read first.
 */
#include "dialogs/uTableCellTargets.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "platform/Streams.h"

#include <algorithm>
#include <memory>

namespace TableCells {

const std::vector<const char*>& ApplyTexts()
{
    // A text's position is its TApplyTo value: position 4 is RowEvenColumns, position 7 is
    // ColumnOddRows.
    static const std::vector<const char*> texts = {
        "NO APLICAR",
        "Celda",
        "Fila",
        "Columna",
        "Fila con columnas alternativas",
        "Columna con filas alternativas",
        "Fila con columnas alternativas 1",
        "Columna con filas alternativas 1",
    };
    return texts;
}

std::vector<int> Targets(int rows, int columns, int row, int col, int applyTo)
{
    std::vector<int> cells;
    if (row < 0 || col < 0 || row >= rows || col >= columns)
        return cells;
    // With 4 columns, row 1 and column 2 give 1 * 4 + 2 = 6.
    auto at = [columns](int r, int c) { return r * columns + c; };
    switch (applyTo) {
    case Cell: cells.push_back(at(row, col)); break;
    case Row:
    case RowEvenColumns:
    case RowOddColumns:
        // Columns count from 0 whatever cell was given: RowOddColumns in row 1 of 4 columns yields
        // 5 and 7.
        for (int c = 0; c < columns; ++c)
            if (applyTo == Row || (c % 2 == 0) == (applyTo == RowEvenColumns))
                cells.push_back(at(row, c));
        break;
    case Column:
    case ColumnEvenRows:
    case ColumnOddRows:
        for (int r = 0; r < rows; ++r)
            if (applyTo == Column || (r % 2 == 0) == (applyTo == ColumnEvenRows))
                cells.push_back(at(r, col));
        break;
    default: break;
    }
    return cells;
}

std::vector<int32_t> ReadWords(const TNXHoggetto& table, int rows, int columns, bool& hadWords)
{
    // Negative dimensions count as 0 and give an empty vector.
    std::vector<int32_t> words(static_cast<size_t>(std::max(0, rows) * std::max(0, columns)), -1);
    hadWords = table.Rec().Get(RecTable::Byte219) == 2 && table.HasData();
    if (!hadWords)
        return words;
    const std::string bytes = table.ReadDataBytes();
    // A short stream leaves the remaining words at -1, and a trailing part of a word is ignored.
    for (size_t i = 0; i < words.size() && 4 * i + 4 <= bytes.size(); ++i) {
        uint32_t v = 0;
        // The lowest byte comes first: 01 02 00 00 reads as 513.
        for (int k = 3; k >= 0; --k)
            v = (v << 8) | static_cast<uint8_t>(bytes[4 * i + static_cast<size_t>(k)]);
        words[i] = static_cast<int32_t>(v);
    }
    return words;
}

void WriteWords(TNXHoggetto& table, const std::vector<int32_t>& words)
{
    TMemoryStream stream;
    for (int32_t w : words)
        stream.WriteInteger(w);
    table.SetMemoryData(std::make_unique<TMemoryStream>(stream.Bytes()));
    // Without this mark ReadWords would not take the data for cell words.
    table.Rec().Set(RecTable::Byte219, 2);
}

namespace {

// The header of an attribute stream: its size in the first 4 bytes, then
// the header bytes; 0 when the stream has none or cannot hold it.
size_t TableParameterStart(const std::string& bytes)
{
    if (bytes.size() < 4)
        return 0;
    uint32_t header = 0;
    for (int k = 3; k >= 0; --k)
        header = (header << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(k)]);
    // Compared with the size less 4, so a huge header value cannot overflow a sum. A header size
    // of 2 gives start 6, and an empty header gives 4, which keeps 0 free to mean none.
    return header <= bytes.size() - 4 ? 4 + static_cast<size_t>(header) : 0;
}

} // namespace

std::string ParameterText(const TNXHoggetto& table)
{
    const TMemoryStream* attributes = table.AttrStream();
    if (!attributes)
        return {};
    const std::string& bytes = attributes->Bytes();
    const size_t start = TableParameterStart(bytes);
    if (start == 0)
        return {};
    std::string text = bytes.substr(start);
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

void SetParameterText(TNXHoggetto& table, const std::string& text)
{
    const TMemoryStream* attributes = table.AttrStream();
    std::string bytes = attributes ? attributes->Bytes() : std::string();
    const size_t start = TableParameterStart(bytes);
    // Without a usable header the old bytes are dropped, and four zero bytes stand for a header of
    // length 0.
    bytes = start == 0 ? std::string(4, '\0') : bytes.substr(0, start);
    table.SetAttrStream(std::make_unique<TMemoryStream>(bytes + text));
}

uint8_t PercentByte(int value) { return static_cast<uint8_t>(std::clamp(value, 1, 100)); }

uint8_t PlainByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

} // namespace TableCells
