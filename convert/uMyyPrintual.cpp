/*
 * Prints the objects embedded in a page's text: pictures, the values of single-line fields, and
 * tables. A picture or field is given its object through SetObject, sizes itself in ObjectChanged
 * and draws in Print. A table needs a longer sequence: SetTable builds the cell boxes, LoadCells
 * fills them from the text stream and supplies the job, SetAvailableWidth lays out the columns,
 * and Print draws the cells that touch the current sheet. Tables nested in cells share one nesting
 * state, which decides whether a width request is answered with a least width or with a real
 * layout.
 */
#include "convert/uMyyPrintual.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHset.h"
#include "convert/uNXHparagP.h"
#include "pageview/uNXHvisu_tableLayout.h"
#include "platform/Streams.h"
#include "textengine/uTextCanvas.h"

#include <QFileInfo>
#include <QImage>
#include <algorithm>

// --- TMyyPrintual -------------------------------------------------------------------------

TMyyPrintual::TMyyPrintual(QObject* owner) : TPrintual(owner)
{
    // The size to start with. A TMyyRectangleP whose object is not a single-line field is never
    // resized by its own UpdateSize, so this is the room it holds until its bounds are set from
    // outside.
    m_width = 105;
    m_height = 105;
}

void TMyyPrintual::SetObject(TNXHoggetto* object)
{
    // Setting the same object again does not measure it again; after a change to its record,
    // UpdateSize has to be called.
    if (object == m_object)
        return;
    // Stored before the hook runs, because the ObjectChanged overrides read m_object.
    m_object = object;
    ObjectChanged();
}

// --- TMyyImageP ------------------------------------------------------------------------------

namespace {

// Finds the image object a picture's record refers to. A negative index or a picture without an
// owner gives null, and callers then turn to the picture the object holds itself.
TNXHoggetto* MainImage(TNXHoggetto& picture)
{
    const int32_t index = picture.Rec().Get(RecPicture::MainImage);
    if (index < 0 || !picture.Owner())
        return nullptr;
    return picture.Owner()->FindObject(T(TOggettiHel::immagine), index);
}

} // namespace

bool TMyyImageP::IsOpaque() const
{
    if (m_object)
        if (TNXHoggetto* image = MainImage(*m_object))
            return image->IsPictureOpaque();
    return true;
}

void TMyyImageP::ObjectChanged()
{
    if (m_object)
        UpdateSize();
}

// Brings the object's record up to date with its picture and takes the printable's size from it,
// so measuring can write to the book object. The available width plays no part.
void TMyyImageP::Measure(int32_t)
{
    if (!m_object)
        return;
    TObjectRecord& rec = m_object->Rec();
    if (TNXHoggetto* image = MainImage(*m_object)) {
        const int16_t w = image->Rec().Get(RecImage::Width);
        const int16_t h = image->Rec().Get(RecImage::Height);
        // The shown size is reset only when the image's natural size has changed, which keeps a
        // scaling chosen earlier. A 200 x 100 image shown at 50 x 25 stays so; if the image
        // becomes 300 x 100, it is shown at 300 x 100.
        if (rec.Get(RecPicture::UnscaledWidth) != w || rec.Get(RecPicture::UnscaledHeight) != h) {
            rec.Set(RecPicture::UnscaledWidth, w);
            rec.Set(RecPicture::UnscaledHeight, h);
            rec.Set(RecPicture::Width, w);
            rec.Set(RecPicture::Height, h);
        }
    } else if (TNXHpicture* own = m_object->OwnPicture(); own && !own->Empty()) {
        rec.Set(RecPicture::Width, static_cast<int16_t>(own->Width()));
        rec.Set(RecPicture::Height, static_cast<int16_t>(own->Height()));
    }
    m_width = rec.Get(RecPicture::Width);
    m_height = rec.Get(RecPicture::Height);
}

// Draws the picture at its shown size scaled to the printer, loading it from an external file
// first if the object has none, and reports a picture that crosses the sheet's bottom so that
// Paginate can move it.
void TMyyImageP::Print()
{
    if (!m_object || !m_job)
        return;
    TObjectRecord& rec = m_object->Rec();
    TNXHpicture* picture = m_object->GetPicture();
    // The external file is a last resort, tried only when there is neither a loaded picture nor a
    // main image. A missing file or one that yields an empty picture leaves the object as it was.
    if ((!picture || picture->Empty()) && !MainImage(*m_object)) {
        const std::string path = m_object->GetAttribute("externalfile");
        if (!path.empty() && QFileInfo::exists(QString::fromStdString(path))) {
            auto loaded = std::make_unique<TNXHpicture>();
            loaded->SetImageNameL(path);
            if (!loaded->Empty()) {
                // The size is read before the picture is handed over, since the pointer is empty
                // after the move.
                const auto w = static_cast<int16_t>(loaded->Width());
                const auto h = static_cast<int16_t>(loaded->Height());
                m_object->TakeOwnPicture(std::move(loaded));
                rec.Set(RecPicture::UnscaledWidth, w);
                rec.Set(RecPicture::UnscaledHeight, h);
                rec.Set(RecPicture::Width, w);
                rec.Set(RecPicture::Height, h);
                // Fetched again because the earlier pointer was null or led to an empty picture.
                picture = m_object->GetPicture();
            }
        }
    }
    if (!picture || picture->Empty())
        return;
    TNXHpageP& job = *m_job;
    TTextCanvas& canvas = job.Canvas();
    const int x = job.LeftMarginPx() + AbsoluteLeft();
    const int y = job.TopOffset() + AbsoluteTop();
    int naturalW = rec.Get(RecPicture::UnscaledWidth);
    int naturalH = rec.Get(RecPicture::UnscaledHeight);
    int shownW = rec.Get(RecPicture::Width);
    int shownH = rec.Get(RecPicture::Height);
    // A picture without a natural size prints at its own size.
    if (naturalW <= 0 || naturalH <= 0) {
        naturalW = picture->Width();
        naturalH = picture->Height();
    }
    if (shownW <= 0 || shownH <= 0) {
        shownW = naturalW;
        shownH = naturalH;
    }
    if (naturalW <= 0 || naturalH <= 0)
        return;
    // Percents of the natural size, one for each axis. A picture 200 wide shown at 100 with a
    // multiplier of 300 gives 100 * 300 / 200 = 150, so it prints 200 * 150 / 100 = 300 wide. The
    // product is formed in 64 bits so that it cannot overflow.
    const int h = static_cast<int>(static_cast<int64_t>(shownW) * job.XMultiplier / naturalW);
    const int v = static_cast<int>(static_cast<int64_t>(shownH) * job.YMultiplier / naturalH);
    const QImage image = picture->Image();
    // The picture's pixels are scaled to its natural size first, so that
    // the percents apply to that size.
    const QImage natural = image.size() == QSize(naturalW, naturalH)
                               ? image
                               : image.scaled(naturalW, naturalH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    switch (picture->GetKind()) {
    case TPicture::Kind::Gif: PrintGraphicOnWhite(canvas, x, y, natural, h, v); break;
    case TPicture::Kind::Jpeg: PrintGraphicAsBitmap(canvas, x, y, natural, h, v); break;
    default:
        canvas.StretchDraw(TRect{x, y, x + naturalW * h / 100, y + naturalH * v / 100}, OnWhite(natural));
        break;
    }
    const int printedH = naturalH * v / 100;
    const int pageH = job.Printer().PageHeightPx();
    TPrintContext& c = PrintContext();
    // A picture crossing the sheet's bottom is moved whole to the next sheet if it is shorter than
    // two thirds of the sheet; a taller one is cut. On a sheet of 3000, a picture at 2500 with
    // height 900 ends at 3400 and is below 2000 in height, so OverflowTop becomes 2500. The
    // smallest top wins, so the next sheet starts above every picture that has to move.
    if (y + printedH > pageH && printedH < pageH * 2 / 3 && y < c.OverflowTop)
        c.OverflowTop = y;
}

// --- TMyyRectangleP -------------------------------------------------------------------------

namespace {
// Accepts null, so callers can pass m_object without testing it.
bool IsSingleLineField(const TNXHoggetto* o)
{
    return o && o->Type() == T(TOggettiHel::inputStat) && (o->Subtype() == 1 || o->Subtype() == 3);
}
} // namespace

void TMyyRectangleP::ObjectChanged()
{
    if (m_object)
        UpdateSize();
}

// A field's record stores its width in characters: 20 characters give 160 x 21 pixels. Other
// objects keep the size they have.
void TMyyRectangleP::UpdateSize()
{
    if (IsSingleLineField(m_object)) {
        m_width = kFieldCharWidth * m_object->Rec().Get(RecFormField::Width);
        m_height = kFieldHeight;
    }
}

void TMyyRectangleP::Print()
{
    if (!m_job || !IsSingleLineField(m_object))
        return;
    // The value the field showed on the page printed; a page printed from
    // the book shows the value its field starts with on the screen.
    std::string value;
    // The attribute wins by being present, even when it is empty: a field that was empty on the
    // printed page prints nothing instead of falling back to the stored value.
    if (m_object->HasAttribute("thevaluetoprint"))
        value = m_object->GetAttribute("thevaluetoprint");
    else if (m_object->Rec().Get(RecFormField::ShowValue) == 1)
        value = m_object->Rec().Get(RecFormField::Value);
    if (value.empty())
        return;
    m_job->Canvas().TextOut(m_job->LeftMarginPx() + AbsoluteLeft(), m_job->TopOffset() + AbsoluteTop(), value);
}

// --- TMyyTableP -------------------------------------------------------------------------------

TMyyTableP::TMyyTableP(QObject* owner) : TNXHboxP(owner) {}

TNXHboxP* TMyyTableP::Cell(int row, int col) const
{
    if (row < 0 || row >= static_cast<int>(m_cells.size()))
        return nullptr;
    const auto& r = m_cells[static_cast<size_t>(row)];
    return col >= 0 && col < static_cast<int>(r.size()) ? r[static_cast<size_t>(col)] : nullptr;
}

// Replaces the table and builds one box per cell, with its background but no text yet. The old
// cells are deleted here because, as Qt children, they would otherwise live as long as this
// printable. Null leaves a table without rows, and setting the same table again changes nothing.
void TMyyTableP::SetTable(TNXHoggetto* table)
{
    if (table == m_table)
        return;
    m_table = table;
    for (auto& row : m_cells)
        for (TNXHboxP* cell : row)
            delete cell;
    m_cells.clear();
    if (!table)
        return;
    const TObjectRecord& rec = table->Rec();
    const int rows = rec.Get(RecTable::Rows);
    // The limit also bounds the column kinds and sizes PrintGrid reads from the record, since it
    // takes its column count from the cells built here.
    const int cols = std::min<int>(rec.Get(RecTable::Columns), RecTable::MaxColumns);
    std::string data;
    if (table->DataStream())
        data = table->ReadDataBytes();
    for (int r = 0; r < rows; ++r) {
        std::vector<TNXHboxP*> row;
        for (int c = 0; c < cols; ++c) {
            auto* cell = new TNXHboxP(this);
            cell->TableObject = table;
            cell->CellPadding = rec.Get(RecTable::CellPadding);
            // The data holds four bytes for each cell, row by row. In a table of 3 columns, row 1,
            // column 2 starts at (1 * 3 + 2) * 4 = 20. Cells beyond the end of the data become
            // transparent.
            const size_t at = static_cast<size_t>(r * cols + c) * 4;
            if (at + 4 <= data.size()) {
                // Assembled with the low byte first. The top byte is widened to unsigned before
                // its shift, as shifting it in a signed int could run into the sign bit.
                const uint32_t v = static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1]) << 8 |
                                   static_cast<uint8_t>(data[at + 2]) << 16 |
                                   static_cast<uint32_t>(static_cast<uint8_t>(data[at + 3])) << 24;
                const uint32_t top = v >> 24;
                // The top byte chooses how the low 24 bits are read: 0 or 1 makes them a colour, 3
                // the index of an image, and other values mean no background. So 0x03000007 is
                // image 7, provided the table has an owner to look it up in.
                if (top == 0 || top == 1) {
                    cell->BackgroundColor = v & 0xFFFFFF;
                } else if (top == 3 && table->Owner()) {
                    cell->BackgroundPicture =
                        table->Owner()->FindObject(T(TOggettiHel::immagine), static_cast<int32_t>(v & 0xFFFFFF));
                } else {
                    cell->Transparent = true;
                }
            } else {
                cell->Transparent = true;
            }
            row.push_back(cell);
        }
        m_cells.push_back(std::move(row));
    }
}

// Call after SetTable. It ties the table to its host box and job, without which SetAvailableWidth
// and Print do nothing.
void TMyyTableP::LoadCells(TNXHboxP& box, TMemoryStream& stream)
{
    m_job = box.Job();
    m_parentP = &box;
    TableObject = m_table;
    // No longer -1, which SetAvailableWidth takes to mean that there is nothing to lay out yet.
    m_lastAvailable = 30000;
    m_width = box.Width();
    // The cells share one stream and each reads on from where the one before stopped, so this
    // order must match the order of the stored text.
    for (auto& row : m_cells)
        for (TNXHboxP* cell : row) {
            cell->SetBounds(cell->Left(), cell->Top(), 3000, cell->Height());
            // PrintCell finds the table, and with it the border, through this parent.
            cell->SetParentP(this);
            cell->SetJob(m_job);
            cell->LoadText(&stream, nullptr, nullptr);
        }
}

namespace {

// The printed tables laid out inside one another.
TableLayout::TNesting g_printNesting;
// Stored as the last width after a measurement. It equals neither a real width nor the -1 of an
// unloaded table, so the next normal request always leads to a layout.
constexpr int32_t kPrintRefit = -2;

} // namespace

// The table width on a line of width w. A percentage follows the line, so 50 percent of 2000 is
// 1000, and anything above 100 takes the whole line. A width in pixels ignores the line.
int32_t TMyyTableP::RequestedWidth(int32_t w) const
{
    const TObjectRecord& rec = m_table->Rec();
    if (rec.Get(RecTable::WidthInPercent) != 0) {
        const int percent = rec.Get(RecTable::WidthPercent);
        return percent > 100 ? w : percent * w / 100;
    }
    // A table of fixed width is scaled once, 600 pixels at a multiplier of 300 giving 1800; later
    // requests return the width it was laid out at.
    if (m_laidOutWidth < 30) // like every other size: width x multiplier div 100
        return static_cast<int32_t>(static_cast<int64_t>(rec.Get(RecTable::WidthPixels)) * m_job->XMultiplier / 100);
    return m_laidOutWidth;
}

// Returns the cell's least width, measured once and kept until the nesting state reports the kept
// values as stale. Measuring lays the cell's text out, and nested tables measure their own cells
// in turn, so repeating it at every level would be costly.
int TMyyTableP::LeastCellWidth(int row, int col)
{
    const int cols = m_cells.empty() ? 0 : static_cast<int>(m_cells.front().size());
    if (g_printNesting.Stale(m_leastRun)) {
        m_leastRun = g_printNesting.Current();
        m_least.assign(static_cast<size_t>(RowCount() * cols), -1);
    }
    const size_t at = static_cast<size_t>(row * cols + col);
    if (at >= m_least.size())
        return 0;
    if (m_least[at] < 0) {
        // While this scope lives, a table inside the cell answers SetAvailableWidth with its least
        // extent instead of laying itself out.
        TableLayout::TNesting::TMeasuring least(g_printNesting);
        m_least[at] = m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)]->MinimumWidth();
    }
    return m_least[at];
}

namespace {

// Builds the column description for the layout routines from the table's record. Only fixed
// columns are scaled to the printer, 120 pixels at 300 becoming 360; the values of other kinds
// pass through unchanged.
TableLayout::TGrid PrintGrid(const TObjectRecord& rec, int rows, int cols, int multiplier)
{
    TableLayout::TGrid grid;
    grid.rows = rows;
    grid.cols = cols;
    grid.spacing = rec.Get(RecTable::CellSpacing);
    for (int c = 0; c < grid.cols; ++c) {
        const uint8_t kind = rec.ByteAt(RecTable::ColumnKinds.offset + c);
        const int value = rec.Int16At(RecTable::ColumnSizes + 2 * c);
        grid.kinds.push_back(kind);
        grid.values.push_back(kind == TableLayout::Fixed ? value * multiplier / 100 : value);
    }
    grid.cells.resize(static_cast<size_t>(grid.rows * grid.cols));
    return grid;
}

} // namespace

void TMyyTableP::KeepLeastWidths(TableLayout::TGrid& grid, int width)
{
    // A sheet does not scroll: a proportional column whose share of the
    // free width is narrower than its cells' least width keeps that least
    // width, and the other proportional columns share what is left. A
    // table nested in a cell then takes the room its words need instead
    // of twice its widest column at every level, and fits its cell.
    std::vector<int> least(static_cast<size_t>(grid.cols), 0);
    // A column is as narrow as its widest cell allows.
    for (int c = 0; c < grid.cols; ++c)
        for (int r = 0; r < grid.rows; ++r)
            least[static_cast<size_t>(c)] = std::max(least[static_cast<size_t>(c)], LeastCellWidth(r, c));
    int free = width - (grid.cols + 1) * grid.spacing;
    if (free < 0)
        free = 10;
    // Fixing a column leaves less for the others, so the shares are worked out again until none is
    // too narrow. With 600 free, equal weights and least widths 300, 180 and 100, the share is
    // first 200 and fixes 300, then 150 and fixes 180, then 120, which suffices. Each repeat has
    // fixed at least one more column, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        int shared = free;
        int64_t weights = 0;
        for (int c = 0; c < grid.cols; ++c) {
            const uint8_t kind = grid.kinds[static_cast<size_t>(c)];
            if (kind == TableLayout::Proportional)
                weights += grid.values[static_cast<size_t>(c)];
            else if (kind == TableLayout::Fixed)
                shared -= grid.values[static_cast<size_t>(c)];
            else
                shared -= std::max(30, least[static_cast<size_t>(c)]);
        }
        // No proportional column with any weight is left, and the division below would be by zero.
        if (weights <= 0)
            return;
        for (int c = 0; c < grid.cols; ++c) {
            if (grid.kinds[static_cast<size_t>(c)] != TableLayout::Proportional)
                continue;
            const int64_t share = int64_t(grid.values[static_cast<size_t>(c)]) * shared / weights;
            if (least[static_cast<size_t>(c)] > share) {
                grid.kinds[static_cast<size_t>(c)] = TableLayout::Fixed;
                grid.values[static_cast<size_t>(c)] = least[static_cast<size_t>(c)];
                changed = true;
            }
        }
    }
}

// The narrowest line the table fits in, found from trial measurements that place no cells.
int TMyyTableP::LeastExtent()
{
    const int cols = m_cells.empty() ? 0 : static_cast<int>(m_cells.front().size());
    const TableLayout::TGrid start = PrintGrid(m_table->Rec(), RowCount(), cols, m_job->XMultiplier);
    auto measure = [this](int row, int col, int preferred) { return std::max(preferred, LeastCellWidth(row, col)); };
    auto widthAt = [&](int available) {
        // Each trial needs a fresh copy, because KeepLeastWidths rewrites column kinds and values
        // for the width it is given.
        TableLayout::TGrid grid = start;
        const int width = RequestedWidth(available);
        KeepLeastWidths(grid, width);
        return TableLayout::Measure(grid, width, measure).width;
    };
    if (m_table->Rec().Get(RecTable::WidthInPercent) == 0)
        return widthAt(0); // as wide whatever the line
    // A percentage table changes with its line, so the least line has to be searched for by trying
    // widths.
    return TableLayout::LeastLine(widthAt);
}

// Either measures or lays out, depending on whether a surrounding cell is being measured. Asking
// for the same width twice costs nothing the second time.
void TMyyTableP::SetAvailableWidth(int32_t w)
{
    if (!m_table || !m_job)
        return;
    if (g_printNesting.Measuring()) {
        // A cell around the table is measured: the table reports the least
        // line it fits in, and lays itself out at the next width asked.
        if (m_lastAvailable == -1)
            return;
        if (g_printNesting.Stale(m_extentRun)) {
            m_extentRun = g_printNesting.Current();
            m_extent = LeastExtent();
        }
        TNXHboxP::SetBounds(m_left, m_top, m_extent, Height());
        m_lastAvailable = kPrintRefit;
        return;
    }
    if (w == m_lastAvailable)
        return;
    m_busy = true;
    if (m_lastAvailable != -1)
        LayoutCells(RequestedWidth(w));
    m_lastAvailable = w;
    m_busy = false;
}

// Lays out the cells' text at the column widths, then places the cells in the grid and sizes the
// table around them.
void TMyyTableP::LayoutCells(int32_t width)
{
    if (!m_table || !m_job)
        return;
    TableLayout::TNesting::TRun run(g_printNesting);
    // The columns as the screen lays them out (proportional shares of the
    // free width, fixed pixels at the printer's scale, automatic columns as
    // wide as their content), so that a printed table has the screen's rows
    // and columns whatever widths it stores; each cell is laid out once at
    // its column's width.
    m_laidOutWidth = width;
    const int cols = m_cells.empty() ? 0 : static_cast<int>(m_cells.front().size());
    TableLayout::TGrid grid = PrintGrid(m_table->Rec(), RowCount(), cols, m_job->XMultiplier);
    KeepLeastWidths(grid, width);
    const TableLayout::TSize size = TableLayout::LayoutOnce(
        grid, width, [this](int row, int col, int preferred) { return std::max(preferred, LeastCellWidth(row, col)); },
        [this](int row, int col, int preferred) {
            TNXHboxP* cell = m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
            cell->LayoutWidth = std::max(preferred, 1);
            // Sets the text at the new width and gives the height this needs; the cell's place is
            // not known yet, so it stays where it is.
            cell->Relayout(cell->Left(), cell->Top());
            return TableLayout::TSize{cell->Width(), cell->Height()};
        });
    // Row heights are known only after every cell is laid out. This pass moves and stretches the
    // boxes without breaking the text into lines again.
    for (int row = 0; row < grid.rows; ++row)
        for (int col = 0; col < grid.cols; ++col) {
            const TableLayout::TCellBox& box = grid.Cell(row, col);
            TNXHboxP* cell = m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
            cell->LayoutWidth = box.width;
            cell->SetBounds(box.x, box.y, box.width, box.height);
        }
    TNXHboxP::SetBounds(m_left, m_top, size.width, size.height);
}

void TMyyTableP::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    TNXHboxP::SetBounds(left, top, width, height);
}

void TMyyTableP::Print()
{
    if (!m_job)
        return;
    const TRect& window = m_job->PrintWindow();
    for (auto& row : m_cells)
        for (TNXHboxP* cell : row) {
            const int32_t l = cell->AbsoluteLeft();
            const int32_t t = cell->AbsoluteTop();
            // A cell is printed on each sheet it touches. With a window from 3000 to 6000, a cell
            // at 2800 with height 400 ends at 3200 and appears here as well as on the sheet
            // before.
            if (l < l + cell->Width() && t < window.Bottom && t + cell->Height() > window.Top)
                cell->Print();
        }
}
