// Tables of an imported HTML page: the table object with its columns and
// cell backgrounds, and the cell separators of the markup, with placeholder
// cells where a row lacks cells.
#include "convert/uHtmlImport.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"
#include "convert/uConvertText.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Set on an image's index to make a background word, so a picture can be told from a plain colour.
constexpr int32_t kPictureBackground = 0x3000000;

using convtext::Int32Bytes;

// The number a value begins with, or the fallback.
int LeadingNumber(const std::string& value, int fallback)
{
    // Leading spaces are skipped and at most nine digits are read, so atoi cannot overflow an int.
    // "50%" gives 50; "*" or "-5" has no leading digit and gives the fallback.
    size_t k = 0;
    while (k < value.size() && value[k] == ' ')
        ++k;
    size_t end = k;
    while (end < value.size() && end - k < 9 && value[end] >= '0' && value[end] <= '9')
        ++end;
    return end == k ? fallback : std::atoi(value.substr(k, end - k).c_str());
}

} // namespace

THtmlImport::TTableBuild* THtmlImport::CurrentBuild()
{
    // The state of the innermost open table, or null outside a table. The pointer leads into
    // m_tables and is dead once FinishTable has erased the entry.
    const TNXHoggetto* table = m_stack.Current() ? m_stack.Current()->ImportTable : nullptr;
    if (!table)
        return nullptr;
    const auto it = m_tables.find(table);
    return it == m_tables.end() ? nullptr : &it->second;
}

int32_t THtmlImport::BackgroundWord(int32_t fallback)
{
    // A picture wins over a colour; when AddImage yields no object, BGCOLOR is still tried. Cells
    // pass their row's word as the fallback, so a cell without a background of its own takes the
    // row's.
    if (m_attrs.HasAttr("BACKGROUND"))
        if (TNXHoggetto* image = AddImage(m_attrs.GetAttr("BACKGROUND")))
            return image->Index() | kPictureBackground;
    if (m_attrs.HasAttr("BGCOLOR"))
        return static_cast<int32_t>(m_attrs.GetAttrColor("BGCOLOR", static_cast<uint32_t>(fallback)));
    return fallback;
}

void THtmlImport::TableStart()
{
    // The object for m_ownTable exists already: only width, padding and spacing are taken from the
    // tag, and no reference is written here.
    if (m_ownExport && m_ownTable) {
        m_stack.PushTag(0);
        TObjectRecord& r = m_ownTable->Rec();
        if (m_attrs.HasAttr("WIDTH")) {
            const std::string w = m_attrs.GetAttr("WIDTH");
            r.Set(RecTable::WidthInPercent, w.find('%') != std::string::npos ? 1 : 0);
            if (w.find('%') != std::string::npos)
                r.Set(RecTable::WidthPercent, static_cast<uint8_t>(std::clamp(LeadingNumber(w, 100), 0, 255)));
            else
                r.Set(RecTable::WidthPixels, static_cast<int16_t>(std::clamp(LeadingNumber(w, 100), 0, 32767)));
        }
        // The fallback -1 fails the range test, so a missing or out-of-range value leaves the
        // record's setting as it is.
        const int padding = m_attrs.GetAttrInt("CELLPADDING", -1);
        if (padding >= 0 && padding < 20)
            r.Set(RecTable::CellPadding, static_cast<uint8_t>(padding));
        const int spacing = m_attrs.GetAttrInt("CELLSPACING", -1);
        if (spacing >= 0 && spacing < 20)
            r.Set(RecTable::CellSpacing, static_cast<uint8_t>(spacing));
        State().ImportTable = m_ownTable;
        // Cleared so that a table nested in this one does not take the same object again.
        m_ownTable = nullptr;
        StartCellParagraph();
        return;
    }
    std::unique_ptr<TNXHoggetto> table = MakeObject(T(TOggettiHel::tabellaHtml), RecTable::Live);
    TObjectRecord& r = table->Rec();
    // The size is unknown until the cells have been read; FinishTable writes the final counts.
    r.Set(RecTable::Rows, 0);
    r.Set(RecTable::Columns, 0);
    const std::string width = m_attrs.GetAttr("WIDTH");
    const int number = LeadingNumber(width, -1);
    if (width.find('%') != std::string::npos) {
        r.Set(RecTable::WidthInPercent, 1);
        r.Set(RecTable::WidthPercent, static_cast<uint8_t>(std::clamp(number < 0 ? 100 : number, 0, 255)));
    } else if (number < 0 || width.find('*') != std::string::npos) {
        // A missing width, one without a leading number and a relative one such as "3*" all become
        // 100 percent.
        r.Set(RecTable::WidthInPercent, 1);
        r.Set(RecTable::WidthPercent, 100);
    } else {
        r.Set(RecTable::WidthInPercent, 0);
        r.Set(RecTable::WidthPixels, static_cast<int16_t>(std::min(number, 32767)));
    }
    r.Set(RecTable::Border, static_cast<uint8_t>(std::clamp(m_attrs.GetAttrInt("BORDER", 1), 0, 20)));
    r.Set(RecTable::Background, BackgroundWord(0xFFFFFF));
    const int spacing = m_attrs.GetAttrInt("CELLSPACING", -1);
    if (spacing >= 0 && spacing < 20)
        r.Set(RecTable::CellSpacing, static_cast<uint8_t>(spacing));
    const int padding = m_attrs.GetAttrInt("CELLPADDING", -1);
    if (padding >= 0 && padding < 20)
        r.Set(RecTable::CellPadding, static_cast<uint8_t>(padding));
    r.Set(RecTable::Byte219, 2); // the data holds the cell backgrounds
    // An empty stream for now; FinishTable replaces it with the collected background words.
    table->SetMemoryData(std::make_unique<TMemoryStream>());
    table->Register(-1);
    // On failure the unique_ptr still owns the object and frees it, and neither the tag stack nor
    // ImportTable has been touched.
    if (!table->Registered())
        return;
    TNXHoggetto* made = table.release(); // the book owns it
    WriteReference(*made);
    // The level is pushed before ImportTable is set, so that popping it in FinishTable can bring
    // an enclosing table back.
    m_stack.PushTag(0);
    State().ImportTable = made;
    m_tables[made] = TTableBuild();
    StartCellParagraph();
}

void THtmlImport::RowStart()
{
    TTableBuild* build = CurrentBuild();
    if (!build)
        return;
    if (build->cellOpen)
        CellEnd(); // the cell before it had no end tag
    if (build->rowOpen && !build->own)
        RowEnd(); // the row before it had no end tag
    build->cellsInRow = 0;
    // -1 stands for no background; its four 0xFF bytes are also what FinishTable pads with.
    build->rowBackground = BackgroundWord(-1);
    build->rowOpen = true;
}

void THtmlImport::CellStart()
{
    TTableBuild* build = CurrentBuild();
    if (!build)
        return;
    if (build->cellOpen) {
        CellEnd(); // the cell before it had no end tag
        // CellEnd pops a tag level, so the current table is looked up again before use.
        build = CurrentBuild();
        if (!build)
            return;
    }
    TNXHoggetto* table = State().ImportTable;
    // A cell without a row tag before it opens a row itself.
    if (!build->rowOpen) {
        build->rowOpen = true;
        build->cellsInRow = 0;
        build->rowBackground = -1;
    }
    if (!build->own) {
        // Columns that a cell of a row above still spans stay empty here.
        while (build->cellsInRow < RecTable::MaxColumns &&
               static_cast<size_t>(build->cellsInRow) < build->coveredUntil.size() &&
               build->coveredUntil[static_cast<size_t>(build->cellsInRow)] >= build->rows)
            EmptyCell(*build);
        // The spans are kept in the build because CellEnd needs them at a time when m_attrs may
        // belong to another tag.
        build->cellSpan = std::clamp(m_attrs.GetAttrInt("COLSPAN", 1), 1, RecTable::MaxColumns);
        build->rowSpan = std::clamp(m_attrs.GetAttrInt("ROWSPAN", 1), 1, 255);
    }
    m_stack.PushTag(1);
    build->cellOpen = true;
    StartCellParagraph();
    if (build->own)
        return;
    // CellEnd raises the column count, so here it is still this cell's index. A width of "25%"
    // stores kind 0 and size 25, "120" stores kind 1 and size 120, and an empty width or "2*"
    // stores kind 2 and size 100.
    if (build->rows == 0 && build->columns < RecTable::MaxColumns) {
        // The first row gives the columns their kinds: 0 proportional,
        // 1 fixed, 2 automatic.
        const std::string width = m_attrs.GetAttr("WIDTH");
        int kind = 1;
        int value = LeadingNumber(width, 100);
        if (width.empty() || width.find('*') != std::string::npos) {
            kind = 2;
            value = 100;
        } else if (width.find('%') != std::string::npos) {
            kind = 0;
        }
        TObjectRecord& r = table->Rec();
        r.SetByteAt(RecTable::ColumnKinds.offset + build->columns, static_cast<uint8_t>(kind));
        r.SetInt16At(RecTable::ColumnSizes + 2 * build->columns, static_cast<int16_t>(std::min(value, 32767)));
    }
    // One four-byte word per cell, in reading order. It is added at the cell's start, while its
    // attributes are at hand.
    build->backgrounds += Int32Bytes(BackgroundWord(build->rowBackground));
}

void THtmlImport::CellEnd()
{
    TTableBuild* build = CurrentBuild();
    if (!build)
        return;
    if (!build->cellOpen)
        return; // an end tag without its cell
    build->cellOpen = false;
    m_stack.PopTag(1);
    if (build->own) {
        m_markup += "<T>";
        // Own tables only count down the cells still due; FinishTable fills up what remains.
        --build->cellsToCome;
        m_lineLength = -1;
        return;
    }
    // Counted before the separator test below, so that in the first row a new cell widens the
    // table first and then fits into it. Later rows cannot add columns.
    ++build->cellsInRow;
    if (build->rows == 0)
        build->columns = std::min(build->columns + 1, RecTable::MaxColumns);
    // Every cell holds a paragraph; one whose block ended has its own.
    if (!m_cellParagraph)
        StartParagraph();
    // A cell beyond the last column gets no separator, though its text stays in the markup.
    if (build->cellsInRow <= build->columns)
        m_markup += "<T>";
    m_lineLength = -1;
    // The book's cells span nothing: a cell over several columns is
    // followed by empty cells, and one over several rows leaves its
    // column empty in the rows below, so that every later cell keeps its
    // column.
    const int first = build->cellsInRow - 1;
    // With COLSPAN 3 in column 1, first is 1 and c runs over 1, 2 and 3; columns 2 and 3 get empty
    // cells.
    for (int c = first; c < first + build->cellSpan && c < RecTable::MaxColumns; ++c) {
        if (build->rowSpan > 1) {
            // New entries start at -1, which is below every row number and so covers nothing.
            if (build->coveredUntil.size() <= static_cast<size_t>(c))
                build->coveredUntil.resize(static_cast<size_t>(c) + 1, -1);
            // Holds the last row covered. ROWSPAN 3 in row 0 stores 2, so CellStart skips the
            // column in rows 1 and 2 and uses it again in row 3.
            build->coveredUntil[static_cast<size_t>(c)] = build->rows + build->rowSpan - 1;
        }
        if (c > first)
            EmptyCell(*build);
    }
    build->cellSpan = 1;
    build->rowSpan = 1;
}

// Adds a placeholder and counts it like a real cell: in the first row it also creates a column,
// automatic with size 100. CellStart relies on the raised cellsInRow to end its loop over covered
// columns.
void THtmlImport::EmptyCell(TTableBuild& build)
{
    TNXHoggetto* table = State().ImportTable;
    if (build.rows == 0 && build.columns < RecTable::MaxColumns && table) {
        TObjectRecord& r = table->Rec();
        r.SetByteAt(RecTable::ColumnKinds.offset + build.columns, 2);
        r.SetInt16At(RecTable::ColumnSizes + 2 * build.columns, 100);
    }
    ++build.cellsInRow;
    if (build.rows == 0)
        build.columns = std::min(build.columns + 1, RecTable::MaxColumns);
    if (build.cellsInRow <= build.columns)
        m_markup += "<Z S0 ><T>";
    build.backgrounds += Int32Bytes(-1);
    m_lineLength = -1;
}

void THtmlImport::RowEnd()
{
    TTableBuild* build = CurrentBuild();
    if (build && build->cellOpen) {
        CellEnd(); // the last cell had no end tag
        build = CurrentBuild();
    }
    if (!build || build->own || !build->rowOpen)
        return;
    // The first row defines the column count and is never short. A later row with 2 cells in a
    // table of 4 columns gets 2 placeholders, each with its background word.
    if (build->rows > 0) {
        for (; build->cellsInRow < build->columns; ++build->cellsInRow) {
            m_markup += "<Z S0 ><patchtr><T>";
            build->backgrounds += Int32Bytes(-1);
        }
    }
    // The cap keeps the count within the byte that FinishTable stores.
    build->rows = std::min(build->rows + 1, 255);
    build->rowOpen = false;
    m_lineLength = -1;
}

void THtmlImport::FinishTable(const char* placeholder)
{
    TTableBuild* build = CurrentBuild();
    TNXHoggetto* table = State().ImportTable;
    if (!build || !table)
        return;
    // A copy, because the map entry is erased below while the counts and backgrounds are still
    // needed.
    TTableBuild b = *build;
    if (!b.own) {
        // A row opened without any cell is not counted.
        if (b.rowOpen && b.cellsInRow > 0) {
            // The last row had no end tag.
            if (b.rows > 0)
                for (; b.cellsInRow < b.columns; ++b.cellsInRow) {
                    m_markup += std::string("<Z S1 >") + placeholder + "<T>";
                    b.backgrounds += Int32Bytes(-1);
                }
            b.rows = std::min(b.rows + 1, 255);
        }
        if (b.columns > 0 && b.rows == 0)
            b.rows = 1;
    }
    for (; b.cellsToCome > 0; --b.cellsToCome)
        m_markup += "<Z S1 ><patchm><T>";
    m_tables.erase(table);
    // If no level could be popped, the table is detached by hand; otherwise CloseOpenTables would
    // meet it again.
    if (!m_stack.PopTag(0))
        State().ImportTable = nullptr;
    if (!b.own) {
        // A table that ends without cells becomes one row and one column, with the single
        // separator this needs.
        if (b.rows == 0 || b.columns == 0) {
            m_markup += "<T>";
            b.rows = 1;
            b.columns = 1;
        }
        TObjectRecord& r = table->Rec();
        r.Set(RecTable::Rows, static_cast<uint8_t>(b.rows));
        r.Set(RecTable::Columns, static_cast<uint8_t>(b.columns));
        std::string words = b.backgrounds;
        // Cuts or pads the words to exactly one per cell: 2 rows of 3 columns make 24 bytes, and
        // padded cells have no background.
        words.resize(static_cast<size_t>(b.rows * b.columns) * 4, '\xFF');
        table->SetMemoryData(std::make_unique<TMemoryStream>(words));
    }
    // The style is reset only when no enclosing table is current after the pop.
    if (!State().ImportTable)
        State().ImportStyleId = 0;
    m_lineLength = -1;
    m_cellParagraph = false; // what follows a table begins a paragraph
}

void THtmlImport::TableEnd()
{
    // Must come before FinishTable, which completes an open row but does not close an open cell.
    if (TTableBuild* build = CurrentBuild(); build && build->cellOpen)
        CellEnd(); // the last cell had no end tag
    FinishTable("<patchc>");
}

void THtmlImport::CloseOpenTables()
{
    // Each pass finishes the innermost table and then looks at the one around it. The guard bounds
    // the loop should the stack fail to shrink.
    for (int guard = 0; guard < 10000 && m_stack.Current() && m_stack.Current()->ImportTable; ++guard) {
        TTableBuild* build = CurrentBuild();
        // Without a build there is nothing to finish, so the table is only detached and the loop
        // ends.
        if (!build) {
            State().ImportTable = nullptr;
            break;
        }
        // Cells the open row still lacks.
        if (!build->own && build->rows > 0 && build->rowOpen) {
            for (; build->cellsInRow < build->columns; ++build->cellsInRow) {
                m_markup += "<Z S0 ><T>";
                build->backgrounds += Int32Bytes(-1);
            }
            // The row is counted and closed here so that FinishTable does not count it a second
            // time. A first row still open is left to FinishTable.
            build->rows = std::min(build->rows + 1, 255);
            build->rowOpen = false;
        }
        // Brings the count to zero, so FinishTable adds no placeholders of its own.
        for (; build->cellsToCome > 0; --build->cellsToCome)
            m_markup += "<Z S0 ><T>";
        FinishTable("<patchc>");
    }
}
