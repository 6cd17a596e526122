/*
 * Shows a table as a grid of text boxes, with a header bar for dragging column widths and an undo
 * step for its edits. The object's record holds the counts, column kinds and sizes, while m_cells
 * holds the widgets. An edit of rows, columns or widths records a TtaBackup, changes the record
 * and the grid, lays the table out and reflows the paragraph that anchors it in the host.
 * LayoutTable carries the record into a TGrid, lets TableLayout work on it and writes the result
 * back. The tables share g_nesting, which tells whether an enclosing cell is only being measured.
 */
#include "pageview/uNXHvisu_table.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "book/uPageViewServices.h"
#include "foundation/uMsgDir.h"
#include "platform/WaitCursor.h"
#include "platform/XorOverlay.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"
#include "textengine/uNXHundo_steps.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace {

// The layout width a cell has until LayoutTable gives it its real one.
constexpr int kCellStartWidth = 3000;
// The last fit of a table just put into its host. LineWidthForPercent does not take it for a real
// line width.
constexpr int kFirstFit = 30000;
// The last fit of a table that only reported its least width: the next fit
// lays it out whatever the width.
constexpr int kRefit = -2;

// The screen's tables laid out inside one another.
TableLayout::TNesting g_nesting;

// A background word from here up names a picture, with its index in the low 24 bits: picture 5 is
// stored as 0x3000005.
constexpr int32_t kPictureWord = 0x3000000;

// The zero is appended as a character so that it counts in the string's length; inside the literal
// it would only end the text.
std::string EmptyCellMarkup() { return std::string("<Z S1 ><T>") + '\0'; }

// Reads paragraphs into a cell's model up to its "<T>".
void ReadCellParagraphs(TNXHboxModel& model, TMemoryStream& stream, int mode, const TMarkupIdMaps& maps)
{
    for (;;) {
        const int64_t before = stream.Position();
        auto p = std::make_unique<TNXHparag>(&model);
        const bool ended = ReadParagraphMarkup(*p, stream, mode, maps);
        // A paragraph without records is dropped, so a cell that holds only its end mark adds none
        // in this loop.
        if (!p->Records().empty())
            model.Paragraphs().push_back(std::move(p));
        // A read that moves the stream no further would repeat for ever, so it ends the loop like
        // the end mark does.
        if (ended || stream.Position() == before)
            break;
    }
    // No cell is left without a paragraph: an empty one gets a single blank paragraph here.
    if (model.Paragraphs().empty()) {
        TMemoryStream empty(std::string("<Z S1 >") + '\0');
        auto p = std::make_unique<TNXHparag>(&model);
        ReadParagraphMarkup(*p, empty, 0);
        model.Paragraphs().push_back(std::move(p));
    }
}

} // namespace

// --- the header bar --------------------------------------------------------------

TTableHeader::TTableHeader(TMyyTable& table) : m_table(table)
{
    setObjectName("THeaderControl");
    QFont f("Small fonts");
    f.setPixelSize(8);
    setFont(f);
    resize(100, kHeight);
    // Moves must arrive without a pressed button too, so that the cursor can change over a border
    // before a drag begins.
    setMouseTracking(true);
    hide();
}

// The overlay is made on the page widget, not on this bar, so a drag cut short by the bar's end
// would leave it behind.
TTableHeader::~TTableHeader() { delete m_overlay.data(); }

// Adds up the widths before the section. A number past the last section gives the width of them
// all.
int TTableHeader::SectionLeft(int section) const
{
    int x = 0;
    for (int i = 0; i < section && i < static_cast<int>(m_sections.size()); ++i)
        x += m_sections[static_cast<size_t>(i)].width;
    return x;
}

// Gives the section whose right edge lies within 2 pixels of x, else -1. With widths 40 and 60, x
// from 38 to 42 gives 0 and x from 98 to 102 gives 1; the left end of the bar belongs to no
// section.
int TTableHeader::BorderAt(int x) const
{
    int right = 0;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        right += m_sections[i].width;
        if (std::abs(x - right) <= 2)
            return static_cast<int>(i);
    }
    return -1;
}

void TTableHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    int x = 0;
    for (const TSection& s : m_sections) {
        // Qt draws an outline one pixel wider and higher than the size it is given, hence the
        // minus one.
        p.drawRect(x, 0, s.width - 1, height() - 1);
        p.drawText(QRect(x + 1, 0, s.width - 2, height()), Qt::AlignCenter, QString::fromLatin1(s.caption.c_str()));
        x += s.width;
    }
}

// The overlay draws by XOR: the same line drawn twice disappears. So m_guideX must hold the place
// of the line now on screen, with -100 for none, and the old line is erased before the new one is
// drawn. Calling with -100 only erases.
void TTableHeader::DrawGuide(int x)
{
    QWidget* page = m_table.Page() ? dynamic_cast<QWidget*>(m_table.Page()) : nullptr;
    if (!page)
        return;
    if (!m_overlay)
        m_overlay = new TXorOverlay(page);
    const int h = m_table.Page()->ClientHeight();
    if (m_guideX != -100)
        m_overlay->DrawRect(QRect(m_guideX, 0, 1, h)); // erased
    m_guideX = x;
    if (x != -100)
        m_overlay->DrawRect(QRect(x, 0, 1, h));
}

void TTableHeader::BeginSectionDrag(int section)
{
    if (section < 0 || section >= static_cast<int>(m_sections.size()))
        return;
    m_dragSection = section;
    // EndSectionDrag compares the final width with this one, so a click without a move changes
    // nothing in the table.
    m_oldWidth = m_sections[static_cast<size_t>(section)].width;
    m_guideX = -100;
}

void TTableHeader::DragSectionTo(int width)
{
    if (m_dragSection < 0)
        return;
    width = std::max(width, kMinSection);
    // During the drag only the bar's section changes; the table follows at the release, through
    // ColumnResized.
    m_sections[static_cast<size_t>(m_dragSection)].width = width;
    QWidget* page = m_table.Page() ? dynamic_cast<QWidget*>(m_table.Page()) : nullptr;
    if (!page)
        return;
    // The section's right edge in page coordinates. Going by way of the screen works however many
    // widgets lie between the bar and the page.
    const int x = mapToGlobal(QPoint(SectionLeft(m_dragSection) + width, 0)).x() - page->mapToGlobal(QPoint(0, 0)).x();
    if (x < 0 && m_guideX == -100)
        return;
    DrawGuide(x);
}

void TTableHeader::EndSectionDrag()
{
    if (m_dragSection < 0)
        return;
    // The line must be erased while the overlay that drew it still exists.
    if (m_guideX != -100)
        DrawGuide(-100);
    delete m_overlay.data();
    // Section and width are taken and the drag is closed before the table is told, because
    // ColumnResized clears and refills the sections.
    const int section = m_dragSection;
    m_dragSection = -1;
    const int newWidth = m_sections[static_cast<size_t>(section)].width;
    if (newWidth != m_oldWidth)
        m_table.ColumnResized(section, m_oldWidth, newWidth);
}

void TTableHeader::mousePressEvent(QMouseEvent* event)
{
    const int section = BorderAt(event->position().toPoint().x());
    if (event->button() == Qt::LeftButton && section >= 0)
        BeginSectionDrag(section);
}

void TTableHeader::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (m_dragSection >= 0) {
        // The width is counted from the section's left edge, so the border stays under the
        // pointer.
        DragSectionTo(x - SectionLeft(m_dragSection));
        update();
        return;
    }
    setCursor(BorderAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TTableHeader::mouseReleaseEvent(QMouseEvent*) { EndSectionDrag(); }

// --- the table: grid and cells ---------------------------------------------------

TMyyTable::TMyyTable(QWidget* owner, TNXHoggetto& table)
    : TNXHbox(owner, table.Owner()), m_header(new TTableHeader(*this))
{
    m_header->setParent(this);
    m_header->hide();
    // A control on the page, not a place of its own for the keyboard: Tab
    // passes over the table as a whole to its cells, which show where the
    // keys are; a press on it still gives it the keys.
    setFocusPolicy(Qt::ClickFocus);
    // The gaps between the cells, the spacing between the rows and the
    // border are the table's own: the arrow, not the pointer the text
    // around showed last.
    setCursor(Qt::ArrowCursor);
    // Numbered in its page surface's numbering from the start.
    if (auto* surface = dynamic_cast<TPageSurfaceServices*>(owner))
        SetPage(surface);
    // Comes after the page is set, because the cells made here copy the page from the table.
    SetTableObject(&table);
}

TMyyTable::~TMyyTable()
{
    // Nothing points the focus through the table once it goes, and a cell
    // with the focus lets it go while the table is still whole.
    if (m_header)
        m_header->setFocusProxy(nullptr);
    setFocusProxy(nullptr);
    for (auto& row : m_cells)
        for (TNXHbox* cell : row)
            if (cell && cell->hasFocus())
                cell->clearFocus();
    delete m_header.data();
    ClearGrid();
}

// The grid holds bare pointers, so the widgets are deleted before the pointers are dropped. The
// counts in the record stay as they are.
void TMyyTable::ClearGrid()
{
    for (auto& row : m_cells)
        for (TNXHbox* cell : row)
            delete cell;
    m_cells.clear();
}

// The counts come from the record, not from m_cells, so in the middle of an edit the two can
// differ. Code that changes one of them must bring the other into line before the next layout.
int TMyyTable::GetRowCount() const { return m_table ? m_table->Rec().Get(RecTable::Rows) : 0; }

int TMyyTable::GetColCount() const
{
    // Columns past kMaxColumns are not shown, as that is how many entries ShiftColumnRecord
    // handles in the record.
    return m_table ? std::min<int>(m_table->Rec().Get(RecTable::Columns), kMaxColumns) : 0;
}

// Goes by the widgets in m_cells, not by the counts in the record, and gives null for a place
// outside the grid, so callers may ask for any row and column.
TNXHbox* TMyyTable::CellBox(int row, int col) const
{
    if (row < 0 || col < 0 || row >= static_cast<int>(m_cells.size()))
        return nullptr;
    const auto& cells = m_cells[static_cast<size_t>(row)];
    return col < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(col)] : nullptr;
}

TParagraphBox* TMyyTable::GetCell(int row, int col)
{
    TNXHbox* cell = CellBox(row, col);
    return cell ? &cell->Model() : nullptr;
}

// The cell is only compared, never followed, so a null or foreign pointer simply gives false. row
// and col are set only when the cell is found.
bool TMyyTable::FindCell(const TNXHbox* cell, int& row, int& col) const
{
    for (size_t r = 0; r < m_cells.size(); ++r)
        for (size_t c = 0; c < m_cells[r].size(); ++c)
            if (m_cells[r][c] == cell) {
                row = static_cast<int>(r);
                col = static_cast<int>(c);
                return true;
            }
    return false;
}

TNXHoggetto* TMyyTable::BackgroundPicture() const { return BackPicture(); }

// The new cell copies page and states from the table, and padding and border from the record. It
// is a child of the table but not yet part of the grid: the caller has to put it into m_cells.
TNXHbox* TMyyTable::NewCell()
{
    auto* cell = new TNXHbox(this, m_table ? m_table->Owner() : nullptr);
    cell->Model().SetOwnerObject(m_table);
    cell->SetPage(Page());
    cell->SetReadOnly(ReadOnly());
    cell->SetInactive(Inactive());
    cell->Model().SetLayoutWidth(kCellStartWidth);
    if (m_table) {
        cell->Model().SetCellPadding(m_table->Rec().Get(RecTable::CellPadding));
        cell->SetBoundaryWidth(m_table->Rec().Get(RecTable::Border));
    }
    cell->SetTransparent(true);
    cell->show();
    return cell;
}

void TMyyTable::InitEmptyCell(TNXHbox& cell)
{
    cell.setParent(this);
    cell.SetPage(Page());
    cell.SetReadOnly(ReadOnly());
    cell.Model().SetLayoutWidth(kCellStartWidth);
    // ReadCellParagraphs appends, so the paragraphs the cell had must go first.
    cell.Model().Clear();
    TMemoryStream markup(EmptyCellMarkup());
    ReadCellParagraphs(cell.Model(), markup, 0, {});
    cell.show();
}

// A different object throws the old cells away and builds the grid anew from the counts in its
// record; the same object changes nothing. With null the table is left without cells.
void TMyyTable::SetTableObject(TNXHoggetto* table)
{
    if (table == m_table)
        return;
    m_table = table;
    Model().SetOwnerObject(table);
    ClearGrid();
    if (!table)
        return;
    const int rows = GetRowCount(), cols = GetColCount();
    m_cells.resize(static_cast<size_t>(rows));
    for (auto& row : m_cells)
        for (int c = 0; c < cols; ++c)
            row.push_back(NewCell());
    ApplyCellBackgrounds();
}

// Only the direct parent counts, so the result is null until the table has been made a child of a
// text box.
TNXHbox* TMyyTable::HostWidget() const { return qobject_cast<TNXHbox*>(parentWidget()); }

TParagraphBox* TMyyTable::HostBox() const
{
    TNXHbox* host = HostWidget();
    return host ? &host->Model() : nullptr;
}

bool TMyyTable::Hosted() const { return HostWidget() != nullptr; }

// Fills the existing grid row by row from one stream, each cell taking the text up to its end
// mark. The grid must therefore already have the shape the text was written for, or texts land in
// the wrong cells.
void TMyyTable::LoadInBox(TParagraphBox& host, TMemoryStream& stream, const TMarkupIdMaps& maps, uint8_t hostKind)
{
    TNXHbox* hostBox = TNXHbox::BoxOf(&host);
    if (hostBox) {
        SetPage(hostBox->Page());
        setParent(hostBox);
        SetReadOnly(hostBox->ReadOnly());
    }
    // Set before the loop below, where each cell copies the state.
    SetInactive(hostKind == 1 || hostKind == 2);
    Model().SetOwnerObject(m_table);
    // A new host can have another line width, so the previous fit is forgotten and the next
    // FitToWidth lays the table out.
    m_lastFit = kFirstFit;
    if (hostBox)
        resize(hostBox->width(), height());
    for (auto& row : m_cells)
        for (TNXHbox* cell : row) {
            cell->Model().SetLayoutWidth(kCellStartWidth);
            cell->setParent(this);
            cell->SetPage(Page());
            cell->SetReadOnly(ReadOnly());
            cell->SetInactive(Inactive());
            cell->Model().Clear();
            ReadCellParagraphs(cell->Model(), stream, hostKind, maps);
            cell->show();
        }
    UpdateHeader();
}

// The counterpart of LoadInBox for a table without stored text: it takes over the host's page and
// state, and each cell is reset to one blank paragraph.
void TMyyTable::PlaceInBox(TParagraphBox& host)
{
    TNXHbox* hostBox = TNXHbox::BoxOf(&host);
    if (hostBox) {
        SetPage(hostBox->Page());
        setParent(hostBox);
        SetReadOnly(hostBox->ReadOnly());
    }
    Model().SetOwnerObject(m_table);
    m_lastFit = kFirstFit;
    for (auto& row : m_cells)
        for (TNXHbox* cell : row)
            InitEmptyCell(*cell);
    UpdateHeader();
}

// --- layout ----------------------------------------------------------------------

TableLayout::TGrid TMyyTable::GridFromRecord() const
{
    TableLayout::TGrid g;
    // The size comes from the widgets, with the first row speaking for all: each row in m_cells
    // must have the same length when a layout starts.
    g.rows = static_cast<int>(m_cells.size());
    g.cols = g.rows ? static_cast<int>(m_cells[0].size()) : 0;
    const TObjectRecord& r = m_table->Rec();
    g.spacing = r.Get(RecTable::CellSpacing);
    for (int c = 0; c < g.cols; ++c) {
        g.kinds.push_back(r.ByteAt(RecTable::ColumnKinds.offset + c));
        g.values.push_back(r.Int16At(RecTable::ColumnSizes + 2 * c));
    }
    g.cells.resize(static_cast<size_t>(g.rows * g.cols));
    for (int row = 0; row < g.rows; ++row)
        for (int c = 0; c < g.cols; ++c) {
            TableLayout::TCellBox& box = g.Cell(row, c);
            const TNXHbox* cell = m_cells[static_cast<size_t>(row)][static_cast<size_t>(c)];
            box.width = cell->width();
            box.height = cell->height();
            const size_t at = static_cast<size_t>(row * g.cols + c);
            // A preferred width of -1 stands for not known, as after an edit that cleared the
            // list.
            box.preferred = at < m_preferred.size() ? m_preferred[at] : -1;
        }
    return g;
}

void TMyyTable::RecordFromGrid(const TableLayout::TGrid& g)
{
    // The record keeps 16-bit sizes. A larger one is held at the limit: 40000 becomes 32767, where
    // a bare cast would give -25536.
    for (int c = 0; c < g.cols; ++c)
        m_table->Rec().SetInt16At(RecTable::ColumnSizes + 2 * c,
                                  static_cast<int16_t>(std::clamp(g.values[static_cast<size_t>(c)], -32768, 32767)));
    m_preferred.clear();
    for (const TableLayout::TCellBox& box : g.cells)
        m_preferred.push_back(box.preferred);
}

// Keeps the measured widths for one layout run, with -1 for a cell not measured yet. A stale run
// empties the whole list, so each cell is measured at most once per run unless an inner run
// intervenes.
int TMyyTable::LeastCellWidth(int row, int col)
{
    const size_t at = static_cast<size_t>(row * GetColCount() + col);
    if (g_nesting.Stale(m_leastRun)) {
        m_leastRun = g_nesting.Current();
        m_least.assign(static_cast<size_t>(GetRowCount() * GetColCount()), -1);
    }
    if (at >= m_least.size())
        return 0;
    if (m_least[at] < 0) {
        // While this guard lives, tables inside the cell see Measuring() and only report their
        // least width from FitToWidth instead of laying themselves out.
        TableLayout::TNesting::TMeasuring least(g_nesting);
        m_least[at] = m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)]->Model().MinimumWidth();
    }
    return m_least[at];
}

// With a percent width, 50 percent of a line of 600 gives 300, and a stored value above 100 means
// the full line. Otherwise the last layout width is used if it is at least 30, and the record's
// pixel width until there is one.
int TMyyTable::RequestedWidth(int available) const
{
    const TObjectRecord& r = m_table->Rec();
    if (r.Get(RecTable::WidthInPercent)) {
        const int percent = r.Get(RecTable::WidthPercent);
        return percent > 100 ? available : available * percent / 100;
    }
    return m_lastLayoutWidth >= 30 ? m_lastLayoutWidth : r.Get(RecTable::WidthPixels);
}

// Works out the narrowest line the table fits in without moving a cell or changing the record.
int TMyyTable::LeastExtent()
{
    const TableLayout::TGrid start = GridFromRecord();
    auto measure = [this](int row, int col, int preferred) { return std::max(preferred, LeastCellWidth(row, col)); };
    auto widthAt = [&](int available) {
        // Measuring may change the grid it is given, so each try starts from a fresh copy.
        TableLayout::TGrid grid = start;
        return TableLayout::Measure(grid, RequestedWidth(available), measure).width;
    };
    if (!m_table->Rec().Get(RecTable::WidthInPercent))
        return widthAt(0); // as wide whatever the line
    // The width of a percent table depends on the line, so the search gets it as a function of the
    // line's width.
    return TableLayout::LeastLine(widthAt);
}

// The first callback gives the least width a cell can take, the second sets a cell's text to a
// width and reports the size it really took. Sizes go back into the record first, then the widgets
// are placed. With header false the bar keeps its sections as they are.
void TMyyTable::LayoutTable(int width, bool header)
{
    if (!m_table)
        return;
    TableLayout::TNesting::TRun run(g_nesting);
    m_lastLayoutWidth = width;
    // The former value is put back at the end, so a layout started by FitToWidth does not clear
    // the flag before that method is done.
    const bool was = m_layingOut;
    m_layingOut = true;
    TableLayout::TGrid grid = GridFromRecord();
    const TableLayout::TSize size = TableLayout::LayoutOnce(
        grid, width, [this](int row, int col, int preferred) { return std::max(preferred, LeastCellWidth(row, col)); },
        [this](int row, int col, int preferred) {
            TNXHbox* cell = m_cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
            // A layout width below 1 is never passed to the text.
            cell->Model().SetLayoutWidth(std::max(preferred, 1));
            cell->Model().FitToContent(20, 0);
            return TableLayout::TSize{cell->Model().Width(), cell->Model().Height()};
        });
    RecordFromGrid(grid);
    for (int row = 0; row < grid.rows; ++row)
        for (int c = 0; c < grid.cols; ++c) {
            const TableLayout::TCellBox& box = grid.Cell(row, c);
            m_cells[static_cast<size_t>(row)][static_cast<size_t>(c)]->SetBounds(box.x, box.y, box.width, box.height);
        }
    // The base method is called directly, so the header bar is not resized here;
    // UpdateHeaderWidths does that when it is asked for.
    TNXHbox::SetBounds(x(), y(), size.width, size.height);
    if (header)
        UpdateHeaderWidths();
    m_layingOut = was;
}

// Either reports a least width, while an outer cell is being measured, or lays the table out for
// the line. The second is skipped when the line is as wide as last time, unless the table is
// selected or holds the selected control.
void TMyyTable::FitToWidth(int32_t available)
{
    if (!m_table)
        return;
    if (g_nesting.Measuring()) {
        // A cell around the table is measured: the table reports the least
        // line it fits in, and lays itself out at the next fit.
        if (m_lastFit == -1)
            return;
        // Worked out once per run and then reused, since several outer cells or tables may ask for
        // the same extent.
        if (g_nesting.Stale(m_extentRun)) {
            m_extentRun = g_nesting.Current();
            m_extent = LeastExtent();
        }
        TNXHbox::SetBounds(x(), y(), m_extent, height());
        m_lastFit = kRefit;
        return;
    }
    QWidget* selected = nullptr;
    if (TPageViewServices* view = GetFrameSet())
        selected = view->SelectedControl();
    const bool holdsSelected = selected && (selected == this || isAncestorOf(selected));
    if (available == m_lastFit && !Selected() && !holdsSelected)
        return;
    m_layingOut = true;
    // A last fit of -1 skips the layout this time, but the line below replaces it, so a later fit
    // at another width runs normally.
    if (m_lastFit != -1)
        LayoutTable(RequestedWidth(available), true);
    m_lastFit = available;
    m_layingOut = false;
}

void TMyyTable::UpdateLayout() { LayoutTable(m_lastLayoutWidth, true); }

// Reflows only the paragraph that anchors the table, which lets the text around it take up the new
// size. Without a host or an anchor nothing happens.
void TMyyTable::RefreshInHost()
{
    TNXHbox* host = HostWidget();
    if (!host || !m_table)
        return;
    const int anchor = host->Model().FindAnchorParagraph(m_table);
    if (anchor < 0)
        return;
    TPageSurfaceServices* page = host->Page();
    // The reflow can move the page, so its vertical position is noted and put back; the view would
    // otherwise jump during an edit.
    const int keep = page ? page->VertPosition() : 0;
    host->Model().ReflowParagraphs(anchor, anchor);
    if (page && page->VertPosition() != keep)
        page->SetVertPosition(keep);
}

// The paragraphs are rebuilt in all cells first, because the layout that follows measures them.
void TMyyTable::RebuildCells()
{
    for (auto& row : m_cells)
        for (TNXHbox* cell : row)
            cell->Model().RebuildAllParagraphs();
    UpdateLayout();
}

// --- backgrounds -----------------------------------------------------------------

namespace {

// The word picks one of three backgrounds. From 0 to 0x1FFFFFF it is a colour, taken from the low
// 24 bits; from 0x3000000 to 0x3FFFFFF it names a picture, so 0x3000007 is picture 7; any other
// value, such as -1, means transparent.
void ApplyBackground(TNXHbox& box, int32_t word, TNXHset* book)
{
    // Picture and transparency are reset first, so that nothing of an earlier background remains
    // when the word is a colour.
    box.SetBackPicture(nullptr);
    box.SetTransparent(false);
    if (word >= 0 && word < 0x2000000) {
        box.SetBackColor(static_cast<TColor>(word) & 0xFFFFFF);
    } else if (word >= kPictureWord && word <= 0x3FFFFFF) {
        TNXHoggetto* picture = book ? book->FindObject(5, word & 0xFFFFFF) : nullptr;
        // A picture that the book does not have, or that is free, leaves the box transparent.
        if (picture && !picture->IsFree())
            box.SetBackPicture(picture);
        else
            box.SetTransparent(true);
    } else {
        box.SetTransparent(true);
    }
}

} // namespace

void TMyyTable::ApplyCellBackgrounds()
{
    if (!m_table)
        return;
    const TObjectRecord& r = m_table->Rec();
    std::string words;
    // The data stream is read as backgrounds only when this byte is 2, the value
    // SaveCellBackgrounds sets along with the stream. Otherwise the cells all become transparent.
    if (r.Get(RecTable::Byte219) == 2 && m_table->DataStream())
        words = m_table->ReadDataBytes();
    size_t at = 0;
    for (auto& row : m_cells)
        for (TNXHbox* cell : row) {
            // A stream shorter than the grid leaves the last cells
            // transparent.
            int32_t word = -1;
            if (at + 4 <= words.size()) {
                uint32_t v = 0;
                // The low byte comes first in the stream: the bytes 07 00 00 03 give 0x3000007.
                // The loop runs from the last byte down so that it ends up highest.
                for (int i = 3; i >= 0; --i)
                    v = (v << 8) | static_cast<uint8_t>(words[at + static_cast<size_t>(i)]);
                word = static_cast<int32_t>(v);
            }
            at += 4;
            ApplyBackground(*cell, word, m_table->Owner());
            cell->Model().SetCellPadding(r.Get(RecTable::CellPadding));
            cell->SetBoundaryWidth(r.Get(RecTable::Border));
        }
    // Padding belongs to the cells; the box of the table itself has none.
    Model().SetCellPadding(0);
    SetBoundaryWidth(r.Get(RecTable::Border));
    ApplyBackground(*this, r.Get(RecTable::Background), m_table->Owner());
}

// Reads the backgrounds back from the widgets and writes one word per cell, row by row. After a
// change of rows or columns m_cells must already have its new shape, or ApplyCellBackgrounds would
// later give the words to other cells.
void TMyyTable::SaveCellBackgrounds()
{
    if (!m_table)
        return;
    m_table->Rec().Set(RecTable::Byte219, 2);
    TMemoryStream words;
    for (auto& row : m_cells)
        for (TNXHbox* cell : row) {
            int32_t word;
            if (TNXHoggetto* picture = cell->BackPicture())
                word = picture->Index() | kPictureWord;
            else if (cell->Transparent())
                word = -1;
            else
                word = static_cast<int32_t>(cell->BackColor());
            words.WriteInteger(word);
        }
    m_table->SetMemoryData(std::make_unique<TMemoryStream>(words.Bytes()));
}

// --- header ----------------------------------------------------------------------

void TMyyTable::UpdateHeader()
{
    if (!m_table)
        return;
    auto& sections = m_header->Sections();
    // Only the captions are filled in here; the widths follow from UpdateHeaderWidths once the
    // cells have been laid out.
    sections.clear();
    const TObjectRecord& r = m_table->Rec();
    for (int c = 0; c < GetColCount(); ++c) {
        const int value = r.Int16At(RecTable::ColumnSizes + 2 * c);
        const uint8_t kind = r.ByteAt(RecTable::ColumnKinds.offset + c);
        TTableHeader::TSection s;
        // A proportional column of 30 shows 30%, a fixed one of 120 shows 120, and the remaining
        // kind shows a star.
        s.caption = kind == TableLayout::Proportional ? std::to_string(value) + "%"
                    : kind == TableLayout::Fixed    ? std::to_string(value)
                                                    : std::string("*");
        sections.push_back(s);
    }
    m_header->update();
}

// The cells of the first row stand for their columns. It has to run after the cells were placed,
// as it reads their real widths.
void TMyyTable::UpdateHeaderWidths()
{
    if (!m_table || m_cells.empty())
        return;
    auto& sections = m_header->Sections();
    const TObjectRecord& r = m_table->Rec();
    const int spacing = r.Get(RecTable::CellSpacing);
    for (size_t c = 0; c < sections.size() && c < m_cells[0].size(); ++c) {
        const int cellWidth = m_cells[0][c]->width();
        const uint8_t kind = r.ByteAt(RecTable::ColumnKinds.offset + static_cast<int>(c));
        // A section covers the cell and one spacing: spacing 2 and a cell of 80 give 82. The lower
        // limit keeps the section of a very narrow column wide enough to grab.
        sections[c].width = std::max(TTableHeader::kMinSection, spacing + cellWidth);
        sections[c].caption = kind == TableLayout::Proportional
                                  ? std::to_string(r.Int16At(RecTable::ColumnSizes + 2 * static_cast<int>(c))) + "%"
                              : kind == TableLayout::Fixed ? std::to_string(cellWidth)
                                                           : "* (" + std::to_string(cellWidth) + ")";
    }
    m_header->resize(width(), TTableHeader::kHeight);
    m_header->update();
}

void TMyyTable::SaveUndoStep()
{
    TtaBackup::Record(*this, kUndoStep, "Modificar tabla");
    if (TPageViewServices* view = GetFrameSet())
        view->SelectControl(view->SelectedControl());
}

// Carries a dragged section over to the record. The whole table grows or shrinks by the distance
// dragged, T being its new width, and the column's stored size is changed according to its kind.
void TMyyTable::ColumnResized(int column, int oldWidth, int newWidth)
{
    if (!m_table || column < 0 || column >= GetColCount() || newWidth == oldWidth)
        return;
    const int oldTable = width();
    const int T = oldTable + newWidth - oldWidth;
    if (T < 10 || oldTable <= 0)
        return;
    // Recorded after the tests, so a refused drag leaves no undo step, and before the first
    // change, because the step copies the record as it is now.
    TtaBackup::Record(*this, kUndoStep, "Cambiar tama\xF1o de las celdas");
    TObjectRecord& r = m_table->Rec();
    // The percentage grows with the table: 50 percent at 400 wide becomes 60 when T is 480. It
    // stops at 100.
    if (r.Get(RecTable::WidthInPercent))
        r.Set(RecTable::WidthPercent,
              static_cast<uint8_t>(std::min(100, r.Get(RecTable::WidthPercent) * T / oldTable)));
    const int at = RecTable::ColumnSizes + 2 * column;
    const int value = r.Int16At(at);
    switch (r.ByteAt(RecTable::ColumnKinds.offset + column)) {
    case TableLayout::Fixed:
        // The stored size moves by the distance dragged, so the spacing included in both section
        // widths cancels out.
        r.SetInt16At(at, static_cast<int16_t>(value + newWidth - oldWidth));
        break;
    case TableLayout::Automatic:
        // An automatic column becomes fixed once it is dragged. The section includes one spacing,
        // which is taken off: 120 with a spacing of 2 is stored as 118.
        r.SetByteAt(RecTable::ColumnKinds.offset + column, TableLayout::Fixed);
        r.SetInt16At(at, static_cast<int16_t>(newWidth - r.Get(RecTable::CellSpacing)));
        break;
    default: {
        int Wt = 0;
        for (int c = 0; c < GetColCount(); ++c)
            if (r.ByteAt(RecTable::ColumnKinds.offset + c) == TableLayout::Proportional)
                Wt += r.Int16At(RecTable::ColumnSizes + 2 * c);
        // Wt is the sum of the proportional sizes, and the whole change goes to this column. A
        // table of 400 with sizes 30 and 70, where the first is widened by 40, gives 440 * 100 /
        // 400 + 30 - 100 = 40. A result of 0 or less keeps the old size.
        const int v = T * Wt / oldTable + value - Wt;
        if (v > 0)
            r.SetInt16At(at, static_cast<int16_t>(v));
        break;
    }
    }
    UpdateHeader();
    LayoutTable(T, false);
    // A table without a percentage keeps the width it is drawn at.
    if (!r.Get(RecTable::WidthInPercent))
        r.Set(RecTable::WidthPixels, static_cast<int16_t>(std::clamp(LastLayoutWidth(), 0, 32767)));
    RefreshInHost();
    MarkModified();
}

// --- selection and sizing --------------------------------------------------------

void TMyyTable::SetSelected(bool on)
{
    if (on != Selected() && on) {
        TPageViewServices* view = GetFrameSet();
        (void)view;
        QWidget* mainBox = nullptr;
        // The loop runs on to the outermost text box. As its child, the header of a table inside
        // another table's cell is not clipped by that cell.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<TNXHbox*>(w))
                mainBox = w;
        if (mainBox) {
            if (m_header->parentWidget() != mainBox)
                m_header->setParent(mainBox);
            const QPoint at = mapTo(mainBox, QPoint(0, 0));
            m_header->setGeometry(at.x(), at.y() - TTableHeader::kHeight, width(), TTableHeader::kHeight);
            // Qt hides a widget that gets a new parent, so the bar has to be shown again, and
            // raised above its siblings.
            m_header->show();
            m_header->raise();
        }
        // While a cell has the focus, a click on the table, its handles or
        // its header leaves the focus in that cell: handed to the page's
        // box, it would unselect the table under the mouse.
        auto* focused = qobject_cast<TNXHbox*>(QApplication::focusWidget());
        int row = 0, col = 0;
        if (focused && FindCell(focused, row, col)) {
            setFocusProxy(focused);
            m_header->setFocusProxy(this);
        }
    } else if (!on) {
        m_header->hide();
        // The proxies end with the selection; left in place they would keep sending the focus to
        // the cell that had it then.
        m_header->setFocusProxy(nullptr);
        setFocusProxy(nullptr);
    }
    // The base call comes last, since the test above needs the state from before the change.
    TNXHbox::SetSelected(on);
}

// The table as a whole types no Tab: should it have the keys (a press on
// it gives them it until the release hands them to the first cell), Tab
// and Shift+Tab move them on, into its cells or past it.
void TMyyTable::keyPressEvent(QKeyEvent* event)
{
    const bool tab = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
                     && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (tab) {
        // Qt passes an ignored key event on to the parent widget.
        event->ignore();
        return;
    }
    TNXHbox::keyPressEvent(event);
}

// Only a table that can be edited shows its header bar.
int TMyyTable::RoomAbove() const { return ReadOnly() || Inactive() ? 0 : TTableHeader::kHeight; }

// The room for the header bar depends on this state. It is compared before and after, and the host
// is reflowed only when it changed.
void TMyyTable::SetReadOnly(bool on)
{
    const int room = RoomAbove();
    TNXHbox::SetReadOnly(on);
    if (RoomAbove() != room)
        RefreshInHost();
}

// Works as SetReadOnly does; a table that is already read-only has no room above it either way, so
// nothing is reflowed.
void TMyyTable::SetInactive(bool on)
{
    const int room = RoomAbove();
    TNXHbox::SetInactive(on);
    if (RoomAbove() != room)
        RefreshInHost();
}

void TMyyTable::SetBounds(int left, int top, int width, int height)
{
    TNXHbox::SetBounds(left, top, width, height);
    PlaceHeaderAbove();
    if (m_header)
        m_header->resize(width, TTableHeader::kHeight);
}

void TMyyTable::moveEvent(QMoveEvent* event)
{
    TNXHbox::moveEvent(event);
    PlaceHeaderAbove();
}

void TMyyTable::PlaceHeaderAbove()
{
    // A hidden bar needs no care here, because SetSelected places it when it shows it.
    if (!m_header || !m_header->isVisible())
        return;
    QWidget* bar = m_header->parentWidget();
    // mapTo is only valid towards an ancestor, and the bar may still have a parent from an earlier
    // host.
    if (!bar || !bar->isAncestorOf(this))
        return;
    const QPoint at = mapTo(bar, QPoint(0, 0));
    m_header->move(at.x(), at.y() - TTableHeader::kHeight);
}

// Notes what EndSizing needs afterwards: the selected control, the table's place in the host's
// text and the starting width. The undo step is recorded now, while the record still has the old
// size.
void TMyyTable::BeginSizing()
{
    TNXHbox::BeginSizing();
    TtaBackup::Record(*this, kUndoStep, "Cambiar tama\xF1o de la tabla");
    if (TPageViewServices* view = GetFrameSet())
        m_rememberedControl = view->SelectedControl();
    if (TNXHbox* host = HostWidget())
        m_anchorPlace = host->FindObjectPosition(this, m_table);
    m_widthAtSizing = width();
}

int TMyyTable::LineWidthForPercent() const
{
    // The width the line gave the table when it was last laid out: the
    // percentage is taken against the same width it is laid out in.
    if (m_lastFit > 0 && m_lastFit != kFirstFit)
        return m_lastFit;
    // Without a usable fit the first line of the anchor paragraph gives the width, at the place
    // BeginSizing noted. A result of 0 makes EndSizing store pixels instead.
    TNXHbox* host = HostWidget();
    if (!host || m_anchorPlace.paragraph < 0)
        return 0;
    const TNXHparag* p = host->Model().ParagraphAt(m_anchorPlace.paragraph);
    return p ? p->GetFirstLineWidth() : 0;
}

void TMyyTable::EndSizing()
{
    TNXHbox::EndSizing();
    if (!m_table)
        return;
    TObjectRecord& r = m_table->Rec();
    const int lineWidth = r.Get(RecTable::WidthInPercent) ? LineWidthForPercent() : 0;
    // A table left as wide as it was keeps its percentage: taken again
    // from a width that a whole percentage rounded, it would shrink.
    if (lineWidth > 0 && width() == m_widthAtSizing) {
        LayoutTable(RequestedWidth(lineWidth), true);
    } else if (lineWidth > 0) {
        // The table is laid out at the width the rounded percentage gives, the same that
        // RequestedWidth will give for this line: 250 in a line of 600 is 41 percent, which lays
        // out at 246.
        const int percent = std::min(100, width() * 100 / lineWidth);
        r.Set(RecTable::WidthPercent, static_cast<uint8_t>(percent));
        LayoutTable(lineWidth * percent / 100, true);
    } else {
        LayoutTable(width(), true);
        // The book keeps the width the table is drawn at.
        r.Set(RecTable::WidthPixels, static_cast<int16_t>(std::clamp(LastLayoutWidth(), 0, 32767)));
    }
    RefreshInHost();
    if (TPageViewServices* view = GetFrameSet())
        view->SelectControl(m_rememberedControl ? m_rememberedControl.data() : this);
    MarkModified();
}

// --- rows and columns ------------------------------------------------------------

void TMyyTable::ShiftColumnRecord(int from, int by)
{
    TObjectRecord& r = m_table->Rec();
    const int cols = GetColCount();
    std::vector<uint8_t> kinds;
    std::vector<int16_t> values;
    // The entries up to kMaxColumns are all read, used or not, so that they can be written back in
    // full after the shift.
    for (int c = 0; c < kMaxColumns; ++c) {
        kinds.push_back(r.ByteAt(RecTable::ColumnKinds.offset + c));
        values.push_back(r.Int16At(RecTable::ColumnSizes + 2 * c));
    }
    if (by > 0) {
        kinds.insert(kinds.begin() + from, static_cast<size_t>(by), TableLayout::Proportional);
        values.insert(values.begin() + from, static_cast<size_t>(by), 10);
    } else {
        // cols must be the count from before the removal, so DeleteColumns calls this before it
        // lowers the count in the record. Removing the last of 5 columns gives min(1, 5 - 4) = 1;
        // with the count already at 4 it would give 0 and remove nothing.
        const int n = std::min(-by, cols - from);
        kinds.erase(kinds.begin() + from, kinds.begin() + from + n);
        values.erase(values.begin() + from, values.begin() + from + n);
    }
    // Cuts off what an insertion pushed past the end, or fills the gap a removal left with the
    // values of a new column.
    kinds.resize(kMaxColumns, TableLayout::Proportional);
    values.resize(kMaxColumns, 10);
    for (int c = 0; c < kMaxColumns; ++c) {
        r.SetByteAt(RecTable::ColumnKinds.offset + c, kinds[static_cast<size_t>(c)]);
        r.SetInt16At(RecTable::ColumnSizes + 2 * c, values[static_cast<size_t>(c)]);
    }
}

// Restore passes the number a deleted cell had, so that undo steps which know the cell by number
// reach its replacement. A negative number means the cell has no earlier one.
TNXHbox* TMyyTable::MakeCell(int32_t number)
{
    TNXHbox* cell = NewCell();
    InitEmptyCell(*cell);
    if (number >= 0) {
        if (TPageSurfaceServices* page = Page())
            if (TNXHundoIndiciList* numbering = page->ControlNumbering())
                numbering->PutControl(cell, number);
        cell->SetUndoIndex(number);
    } else {
        cell->GetUndoIndex();
    }
    return cell;
}

void TMyyTable::Refocus(TNXHbox* cell)
{
    if (cell && cell->isEnabled() && cell->focusPolicy() != Qt::NoFocus)
        cell->FocusAtStart();
}

// New cells go into the grid before the backgrounds are saved, because those are read from the
// widgets. Count and column record must both be changed before the layout, which takes kinds and
// sizes from the record.
void TMyyTable::InsertColumns(int position, int count)
{
    if (count < 1 || !m_table)
        return;
    const int cols = GetColCount();
    if (cols + count > kMaxColumns) {
        ShowInfo("Il numero massimo di colonne è limitato.");
        return;
    }
    position = std::clamp(position, 0, cols);
    // Undoing an insertion only deletes cells again, so place and count are enough; no text has to
    // be saved.
    if (TtaBackup* step = TtaBackup::Record(*this, kUndoStep, "Agr\xE9gue columnas"))
        step->NoteAddedColumns(position, count);
    for (auto& row : m_cells)
        for (int i = 0; i < count; ++i)
            row.insert(row.begin() + position + i, MakeCell(-1));
    m_table->Rec().Set(RecTable::Columns, static_cast<uint8_t>(cols + count));
    ShiftColumnRecord(position, count);
    // The widths lie in row order for the old column count. In a grid of two columns entry 2
    // belongs to the second row, in one of three columns to the first, so the old list cannot be
    // used.
    m_preferred.clear();
    SaveCellBackgrounds();
    UpdateHeader();
    LayoutTable(m_lastLayoutWidth, true);
    RefreshInHost();
    MarkModified();
    Refocus(CellBox(0, position));
}

void TMyyTable::InsertRows(int position, int count)
{
    if (count <= 0 || !m_table)
        return;
    const int rows = GetRowCount();
    if (rows + count > kMaxRows) {
        ShowInfo("Il numero massimo di righe è limitato.");
        return;
    }
    position = std::clamp(position, 0, rows);
    if (TtaBackup* step = TtaBackup::Record(*this, kUndoStep, "Agr\xE9gue filas"))
        step->NoteAddedRows(position, count);
    for (int i = 0; i < count; ++i) {
        std::vector<TNXHbox*> row;
        for (int c = 0; c < GetColCount(); ++c)
            row.push_back(MakeCell(-1));
        // Each row is completed before it enters the grid, so the grid never holds a row that is
        // too short.
        m_cells.insert(m_cells.begin() + position + i, std::move(row));
    }
    // The count is stored in one byte, so kMaxRows must stay within 255.
    m_table->Rec().Set(RecTable::Rows, static_cast<uint8_t>(rows + count));
    m_preferred.clear();
    SaveCellBackgrounds();
    LayoutTable(m_lastLayoutWidth, true);
    RefreshInHost();
    MarkModified();
    Refocus(CellBox(position, 0));
}

// The new column takes the cell's own place, so the cell moves one column to the right.
void TMyyTable::InsertColumnAtCell(TNXHbox* cell)
{
    int row = 0, col = -1;
    if (FindCell(cell, row, col))
        InsertColumns(col, 1);
}

// The new row takes the cell's own place, and the cell moves one row down.
void TMyyTable::InsertRowAtCell(TNXHbox* cell)
{
    int row = -1, col = 0;
    if (FindCell(cell, row, col))
        InsertRows(row, 1);
}

void TMyyTable::DeleteColumnOfCell(TNXHbox* cell)
{
    int row = 0, col = -1;
    // The last remaining column cannot be deleted.
    if (!FindCell(cell, row, col) || GetColCount() <= 1)
        return;
    // Texts, objects and numbers are saved now, while the cells still exist.
    if (TtaBackup* step = TtaBackup::Record(*this, kUndoStep, "Borre columnas"))
        step->SaveDeletedColumns(col, 1);
    QPointer<TMyyTable> self(this);
    // Queued, so that the cells go only after the current event has been handled; a cell whose own
    // handler led here would otherwise be deleted while it is still running.
    QMetaObject::invokeMethod(
        this,
        [self, col] {
            // Tested again when the call arrives, as the table may have gone or lost columns in
            // the meantime.
            if (self && col < self->GetColCount())
                self->DeleteColumns(col, col, true);
        },
        Qt::QueuedConnection);
}

void TMyyTable::DeleteRowOfCell(TNXHbox* cell)
{
    int row = -1, col = 0;
    if (!FindCell(cell, row, col) || GetRowCount() <= 1)
        return;
    // As with a column, the contents are saved at once and the deletion itself waits for the event
    // loop.
    if (TtaBackup* step = TtaBackup::Record(*this, kUndoStep, "Borre filas"))
        step->SaveDeletedRows(row, 1);
    QPointer<TMyyTable> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, row] {
            // The row may no longer exist by the time the queued call runs.
            if (self && row < self->GetRowCount())
                self->DeleteRows(row, row, true);
        },
        Qt::QueuedConnection);
}

// With adjust, record, backgrounds and layout follow the deletion. The undo passes false, because
// Restore then puts back the whole saved record itself. Gives the cell that was offered the focus,
// or null when the range is invalid or would leave no column.
TNXHbox* TMyyTable::DeleteColumns(int first, int last, bool adjust)
{
    const int cols = m_cells.empty() ? 0 : static_cast<int>(m_cells[0].size());
    if (first < 0 || last >= cols || first > last || (last - first + 1) >= cols)
        return nullptr;
    QWidget* candidate = nullptr;
    if (TPageViewServices* view = GetFrameSet())
        candidate = adjust ? view->SelectedControl() : view->SelectedBeforeUndo();
    TNXHbox* focus = qobject_cast<TNXHbox*>(candidate);
    for (auto& row : m_cells) {
        for (int c = last; c >= first; --c) {
            TNXHbox* cell = row[static_cast<size_t>(c)];
            if (cell == focus) {
                const int next = last + 1 < cols ? last + 1 : first - 1;
                focus = row[static_cast<size_t>(next)];
            }
            row.erase(row.begin() + c);
            delete cell;
        }
    }
    // The selected control may be a box outside this table, which must not get the focus from
    // here.
    if (focus && !isAncestorOf(focus))
        focus = nullptr;
    // Otherwise the first row's cell at the place of the deletion is taken, or the last column if
    // the deletion was at the right edge.
    if (!focus)
        focus = CellBox(0, std::min(first, static_cast<int>(m_cells[0].size()) - 1));
    if (adjust) {
        ShiftColumnRecord(first, -(last - first + 1));
        m_table->Rec().Set(RecTable::Columns, static_cast<uint8_t>(cols - (last - first + 1)));
        m_preferred.clear();
        SaveCellBackgrounds();
        UpdateHeader();
        LayoutTable(m_lastLayoutWidth, true);
        RefreshInHost();
        MarkModified();
    }
    // Needed for the undo too, which skips the block above.
    m_preferred.clear();
    Refocus(focus);
    return focus;
}

// Follows the rules of DeleteColumns, with adjust and the result meaning the same; the column
// record and the header captions are not touched.
TNXHbox* TMyyTable::DeleteRows(int first, int last, bool adjust)
{
    const int rows = static_cast<int>(m_cells.size());
    if (first < 0 || last >= rows || first > last || (last - first + 1) >= rows)
        return nullptr;
    QWidget* candidate = nullptr;
    if (TPageViewServices* view = GetFrameSet())
        candidate = adjust ? view->SelectedControl() : view->SelectedBeforeUndo();
    TNXHbox* focus = qobject_cast<TNXHbox*>(candidate);
    int focusRow = -1, focusCol = 0;
    if (focus && FindCell(focus, focusRow, focusCol) && focusRow >= first && focusRow <= last) {
        // Chosen before anything is deleted, so the number still counts the old grid. With rows 0
        // to 4, deleting row 2 moves the focus to row 3, and deleting row 4 moves it to row 3 as
        // well.
        const int next = last + 1 < rows ? last + 1 : first - 1;
        focus = CellBox(next, focusCol);
    }
    // Runs backwards so that erasing a row does not shift those still to be deleted.
    for (int r = last; r >= first; --r) {
        for (TNXHbox* cell : m_cells[static_cast<size_t>(r)])
            delete cell;
        m_cells.erase(m_cells.begin() + r);
    }
    if (focus && !isAncestorOf(focus))
        focus = nullptr;
    if (!focus)
        focus = CellBox(std::min(first, static_cast<int>(m_cells.size()) - 1), 0);
    if (adjust) {
        m_table->Rec().Set(RecTable::Rows, static_cast<uint8_t>(rows - (last - first + 1)));
        SaveCellBackgrounds();
        m_preferred.clear();
        LayoutTable(m_lastLayoutWidth, true);
        RefreshInHost();
        MarkModified();
    }
    m_preferred.clear();
    Refocus(focus);
    return focus;
}

// Changes the grid only. The undo of deleted columns calls it once per row, so the rows differ in
// length until the last call, and no layout may run in between.
void TMyyTable::InsertCellsAt(int row, int col, std::vector<TNXHbox*> cells)
{
    if (row < 0 || row >= static_cast<int>(m_cells.size()))
        return;
    auto& r = m_cells[static_cast<size_t>(row)];
    col = std::clamp(col, 0, static_cast<int>(r.size()));
    r.insert(r.begin() + col, cells.begin(), cells.end());
    m_preferred.clear();
}

// Puts the cells into the grid only; Restore brings back the record, the backgrounds and the
// layout afterwards.
void TMyyTable::InsertRowAt(int row, std::vector<TNXHbox*> cells)
{
    row = std::clamp(row, 0, static_cast<int>(m_cells.size()));
    m_cells.insert(m_cells.begin() + row, std::move(cells));
    m_preferred.clear();
}

// Mind the order of the arguments: first column, last row, first row, last column. The text stands
// between the integers 4 and 0, and the mark after each cell is where ReadCellParagraphs stops.
void TMyyTable::WriteCellsText(TStream& stream, int firstCol, int lastRow, int firstRow, int lastCol)
{
    stream.WriteInteger(4);
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstCol; c <= lastCol; ++c) {
            TNXHbox* cell = CellBox(r, c);
            if (cell)
                WriteBoxParagraphs(cell->Model(), stream);
            stream.WriteBytes("<T>");
        }
    stream.WriteInteger(0);
}

// Must be called with the same ranges the text was written with, in the same odd argument order. A
// stream that is too short or does not begin with 4 leaves the cells unchanged.
void TMyyTable::ReadCellsText(TMemoryStream& stream, int firstCol, int lastRow, int firstRow, int lastCol)
{
    platform::TWaitCursor wait;
    if (stream.Size() - stream.Position() < 4 || stream.ReadInteger() != 4)
        return;
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstCol; c <= lastCol; ++c) {
            TNXHbox* cell = CellBox(r, c);
            if (!cell)
                continue;
            cell->Model().Clear();
            ReadCellParagraphs(cell->Model(), stream, 0, {});
            cell->Model().LayoutAll();
            cell->ClearSelection();
            cell->HideSelection();
        }
    // Steps over the closing integer when the stream has one.
    if (stream.Size() - stream.Position() >= 4)
        stream.ReadInteger();
}

// --- the table's undo step -------------------------------------------------------

TtaBackup* TtaBackup::Record(TMyyTable& table, uint8_t kind, const std::string& caption)
{
    // The caption is the program's own words, kept in the book's code page.
    TNXHoggetto* object = table.TableObject();
    // Callers that have more to note test the returned step for null first.
    return Add(std::make_unique<TtaBackup>(table, kind, ProgramTextIn(object ? object->Owner() : nullptr, caption)));
}

// Copies the record and both streams whole, so Restore need not know which of them the edit went
// on to change. The path is noted because Restore looks the table up again and does not rely on
// m_table.
TtaBackup::TtaBackup(TMyyTable& table, uint8_t kind, std::string caption)
    : TNXHbackup(kind, std::move(caption)), m_table(&table)
{
    RecordPath(&table);
    TNXHoggetto* object = table.TableObject();
    if (!object)
        return;
    m_record = object->Rec();
    m_layoutWidth = table.LastLayoutWidth();
    if (object->DataStream()) {
        // Tells a table with an empty stream from one with none, as Restore drops the stream in
        // the second case.
        m_hasData = true;
        FirstStream().Write(object->ReadDataBytes().data(), static_cast<int64_t>(object->ReadDataBytes().size()));
    }
    if (TMemoryStream* attributes = object->AttrStream()) {
        m_hasAttributes = true;
        const std::string bytes = attributes->Bytes();
        SecondStream().Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
}

void TtaBackup::NoteAddedRows(int first, int count)
{
    m_change = AddedRows;
    m_first = first;
    m_count = count;
}

void TtaBackup::NoteAddedColumns(int first, int count)
{
    m_change = AddedColumns;
    m_firstCol = first;
    m_count = count;
}

// Has to run before the rows leave the grid. The cell numbers are stored row by row, the order in
// which Restore hands them out again.
void TtaBackup::SaveDeletedRows(int first, int count)
{
    m_change = DeletedRows;
    m_first = first;
    m_count = count;
    if (!m_table)
        return;
    m_table->WriteCellsText(m_removedText, 0, first + count - 1, first, m_table->GetColCount() - 1);
    SaveCellObjects(first, first + count - 1, 0, m_table->GetColCount() - 1);
    for (int r = first; r < first + count; ++r)
        for (int c = 0; c < m_table->GetColCount(); ++c)
            if (TNXHbox* cell = m_table->CellBox(r, c))
                m_removedNumbers.push_back(cell->GetUndoIndex());
}

// Like SaveDeletedRows it needs the cells still in place. The numbers go row by row here too, not
// column by column, because Restore rebuilds the columns one row at a time.
void TtaBackup::SaveDeletedColumns(int first, int count)
{
    m_change = DeletedColumns;
    m_firstCol = first;
    m_count = count;
    if (!m_table)
        return;
    m_table->WriteCellsText(m_removedText, first, m_table->GetRowCount() - 1, 0, first + count - 1);
    SaveCellObjects(0, m_table->GetRowCount() - 1, first, first + count - 1);
    for (int r = 0; r < m_table->GetRowCount(); ++r)
        for (int c = first; c < first + count; ++c)
            if (TNXHbox* cell = m_table->CellBox(r, c))
                m_removedNumbers.push_back(cell->GetUndoIndex());
}

// Collects the numbers of the objects embedded in the range and writes them all through the first
// cell's model. Without objects the stream stays empty, which RestoreCells tests for.
void TtaBackup::SaveCellObjects(int firstRow, int lastRow, int firstCol, int lastCol)
{
    TNXHbox* first = m_table->CellBox(firstRow, firstCol);
    if (!first)
        return;
    std::vector<int32_t> numbers;
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstCol; c <= lastCol; ++c)
            if (TNXHbox* cell = m_table->CellBox(r, c))
                for (int i = 0; i < cell->Model().ParagraphCount(); ++i)
                    cell->Model().Paragraph(i).CollectObjectUndoIndexes(numbers, 0, -1);
    if (!numbers.empty())
        WriteEmbeddedObjects(first->Model(), numbers, m_removedObjects);
}

// The objects are remade before the text is read. Afterwards the numbers found in the paragraphs
// show HandOverRemade which of them the cells have taken up.
void TtaBackup::RestoreCells(TMyyTable& table, int firstRow, int lastRow, int firstCol, int lastCol)
{
    std::vector<std::unique_ptr<TNXHoggetto>> made;
    TNXHbox* first = table.CellBox(firstRow, firstCol);
    if (first && m_removedObjects.Size() > 0) {
        m_removedObjects.Seek(0, TSeekOrigin::soBeginning);
        made = RemakeEmbeddedObjects(first->Model(), m_removedObjects);
    }
    m_removedText.Seek(0, TSeekOrigin::soBeginning);
    table.ReadCellsText(m_removedText, firstCol, lastRow, firstRow, lastCol);
    std::vector<int32_t> adopted;
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstCol; c <= lastCol; ++c)
            if (TNXHbox* cell = table.CellBox(r, c))
                for (int i = 0; i < cell->Model().ParagraphCount(); ++i)
                    cell->Model().Paragraph(i).CollectObjectUndoIndexes(adopted, 0, -1);
    HandOverRemade(made, adopted);
}

// First the grid gets back its old shape, then the record and the streams, then the backgrounds,
// the texts and the layout. The backgrounds are matched to cells by position, and the texts are
// read into cells, so both need the restored grid.
QObject* TtaBackup::Restore()
{
    auto* table = dynamic_cast<TMyyTable*>(FindTarget());
    if (!table || !table->TableObject())
        return nullptr;
    TNXHoggetto* object = table->TableObject();
    std::optional<TBoxUpdate> update;
    if (TParagraphBox* host = table->HostBox())
        update.emplace(*host);
    TNXHbox* candidate = nullptr;
    if (TPageViewServices* view = FoundView())
        candidate = qobject_cast<TNXHbox*>(view->SelectedBeforeUndo());
    size_t number = 0;
    // When the saved numbers run out, -1 lets MakeCell treat the cell as one without an earlier
    // number.
    auto nextNumber = [&]() { return number < m_removedNumbers.size() ? m_removedNumbers[number++] : -1; };
    switch (m_change) {
    case AddedRows:
        candidate = table->DeleteRows(m_first, m_first + m_count - 1, false);
        break;
    case AddedColumns:
        candidate = table->DeleteColumns(m_firstCol, m_firstCol + m_count - 1, false);
        break;
    case DeletedRows:
        for (int i = 0; i < m_count; ++i) {
            std::vector<TNXHbox*> row;
            const int cols = m_record.Get(RecTable::Columns);
            for (int c = 0; c < cols; ++c)
                row.push_back(table->MakeCell(nextNumber()));
            table->InsertRowAt(m_first + i, std::move(row));
        }
        candidate = table->CellBox(m_first, 0);
        break;
    case DeletedColumns:
        for (int r = 0; r < m_record.Get(RecTable::Rows); ++r) {
            std::vector<TNXHbox*> cells;
            for (int i = 0; i < m_count; ++i)
                cells.push_back(table->MakeCell(nextNumber()));
            table->InsertCellsAt(r, m_firstCol, std::move(cells));
        }
        candidate = table->CellBox(0, m_firstCol);
        break;
    case Content:
        break;
    }
    // Read before the record is replaced, so that a change of the percent width can be seen
    // further down.
    const bool percentBefore = object->Rec().Get(RecTable::WidthInPercent) != 0;
    const int percentValue = object->Rec().Get(RecTable::WidthPercent);
    object->Rec() = m_record;
    // A stream the edit made goes again: the table had none.
    if (m_hasData)
        object->SetMemoryData(std::make_unique<TMemoryStream>(SavedFirst() ? SavedFirst()->Bytes() : std::string()));
    else
        object->DropData();
    if (m_hasAttributes)
        object->SetAttrStream(std::make_unique<TMemoryStream>(SavedSecond() ? SavedSecond()->Bytes() : std::string()));
    else
        object->SetAttrStream(nullptr);
    table->ApplyCellBackgrounds();
    if (m_change == AddedColumns || m_change == DeletedColumns)
        table->UpdateHeader();
    m_removedText.Seek(0, TSeekOrigin::soBeginning);
    if (m_change == DeletedRows)
        RestoreCells(*table, m_first, m_first + m_count - 1, 0, table->GetColCount() - 1);
    else if (m_change == DeletedColumns)
        RestoreCells(*table, 0, table->GetRowCount() - 1, m_firstCol, m_firstCol + m_count - 1);
    // A saved width under 30 does not count as a layout width, the same limit RequestedWidth uses;
    // the table's current one is taken instead.
    table->LayoutTable(m_layoutWidth >= 30 ? m_layoutWidth : table->LastLayoutWidth(), true);
    const TObjectRecord& r = object->Rec();
    // A percentage that came back or changed has to be taken from the line anew. The value equals
    // kFirstFit.
    if (r.Get(RecTable::WidthInPercent) && (!percentBefore || percentValue != r.Get(RecTable::WidthPercent)))
        table->SetLastFitWidth(30000);
    table->RefreshInHost();
    // After an undone insertion DeleteRows or DeleteColumns has already dealt with the focus, so
    // only the other cases set it here.
    if ((m_change == Content || m_change == DeletedRows || m_change == DeletedColumns) && candidate
        && candidate->isEnabled())
        candidate->FocusAtStart();
    return UndoNoFocus();
}
