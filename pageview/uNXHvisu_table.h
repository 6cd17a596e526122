#pragma once
// The table control of a table object: a text box that stands at one
// character of its host paragraph and holds one text box per cell, laid out
// in rows and columns; cell backgrounds, row and column insertion and
// deletion with undo, and a header bar above a selected table whose
// section borders resize the columns. An editable table's line keeps the
// bar's height free above the table, so that the bar covers neither the
// line before the table nor the table's first row.
#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"
#include "pageview/uNXHvisu_tableLayout.h"
#include "platform/Streams.h"
#include "textengine/uInlineControl.h"
#include "textengine/uNXHbox.h"
#include "textengine/uParagraphBox.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMyyTable;
class TXorOverlay;

// The header bar of a selected table: one section per column; dragging a
// section's right border resizes that column, with a guide line over the
// page while the mouse moves.
class TTableHeader : public QWidget {
    Q_OBJECT
public:
    explicit TTableHeader(TMyyTable& table);
    ~TTableHeader() override;

    static constexpr int kHeight = 12;
    static constexpr int kMinSection = 10;

    struct TSection {
        int width = kMinSection;
        std::string caption;
    };
    std::vector<TSection>& Sections() { return m_sections; }
    const std::vector<TSection>& Sections() const { return m_sections; }
    // The guide line's x in page coordinates; -100 while none is drawn.
    int GuideX() const { return m_guideX; }

    // A drag of a section border, as the mouse does it.
    void BeginSectionDrag(int section);
    void DragSectionTo(int width);
    void EndSectionDrag();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int BorderAt(int x) const;
    int SectionLeft(int section) const;
    void DrawGuide(int x);

    TMyyTable& m_table;
    std::vector<TSection> m_sections;
    int m_dragSection = -1;
    int m_oldWidth = 0;
    int m_guideX = -100;
    QPointer<TXorOverlay> m_overlay; // a child of the page while a guide is drawn
};

class TMyyTable : public TNXHbox, public TTableControl, public TInlineControl {
    Q_OBJECT
public:
    static constexpr int kMaxColumns = 50;
    static constexpr int kMaxRows = 255;

    TMyyTable(QWidget* owner, TNXHoggetto& table);
    ~TMyyTable() override;

    // Binds the table object; another object rebuilds the grid.
    void SetTableObject(TNXHoggetto* table);

    // --- TTableControl
    int GetRowCount() const override;
    int GetColCount() const override;
    TParagraphBox* GetCell(int row, int col) override;
    TNXHoggetto* BackgroundPicture() const override;
    void LoadInBox(TParagraphBox& host, TMemoryStream& stream, const TMarkupIdMaps& maps, uint8_t hostKind) override;
    TParagraphBox* HostBox() const override;
    void FitToWidth(int32_t availableWidth) override;
    void UpdateLayout() override;
    void RefreshInHost() override;
    void RebuildCells() override;
    TNXHoggetto* TableObject() const override { return m_table; }
    bool LayingOut() const override { return m_layingOut; }
    void PlaceInBox(TParagraphBox& host) override;
    int RoomAbove() const override;
    // A table that becomes editable, or stops being so, has its line laid
    // out again with or without the room above it.
    void SetReadOnly(bool on) override;
    void SetInactive(bool on) override;

    // --- TInlineControl
    bool Hosted() const override;
    void ApplyObject() override { ApplyCellBackgrounds(); }
    void SetReferenceWidth(int32_t) override {}

    TNXHbox* CellBox(int row, int col) const;
    // The row and column of a cell box; false (outputs unchanged) when it
    // is no cell of this table.
    bool FindCell(const TNXHbox* cell, int& row, int& col) const;

    // Lays the cells out for a table of the given width; the header's
    // sections follow when asked.
    void LayoutTable(int width, bool header);
    int LastLayoutWidth() const { return m_lastLayoutWidth; }
    int LastFitWidth() const { return m_lastFit; }
    void SetLastFitWidth(int width) { m_lastFit = width; }

    void ApplyCellBackgrounds();
    void SaveCellBackgrounds();

    // --- rows and columns
    void InsertColumns(int position, int count);
    void InsertRows(int position, int count);
    // Records the undo step and posts the deletion for after the event.
    void DeleteColumnOfCell(TNXHbox* cell);
    void DeleteRowOfCell(TNXHbox* cell);
    void InsertColumnAtCell(TNXHbox* cell);
    void InsertRowAtCell(TNXHbox* cell);
    // Frees the cells of a block; with adjust the record follows (column
    // or row count, kinds and values, backgrounds, header, layout). The
    // cell that takes the focus is returned.
    TNXHbox* DeleteColumns(int first, int last, bool adjust);
    TNXHbox* DeleteRows(int first, int last, bool adjust);
    // Made empty, for a row or column that an undo step puts back; the
    // cell is put under the number in the page's numbering.
    TNXHbox* MakeCell(int32_t number);
    void InsertCellsAt(int row, int col, std::vector<TNXHbox*> cells);
    void InsertRowAt(int row, std::vector<TNXHbox*> cells);

    // The cell-text stream of a block of rows and columns (undo data).
    void WriteCellsText(TStream& stream, int firstCol, int lastRow, int firstRow, int lastCol);
    void ReadCellsText(TMemoryStream& stream, int firstCol, int lastRow, int firstRow, int lastCol);

    // The header bar and the column resize it drives.
    TTableHeader& Header() { return *m_header; }
    void UpdateHeader();
    void UpdateHeaderWidths();
    void ColumnResized(int column, int oldWidth, int newWidth);
    void SaveUndoStep();

    void SetSelected(bool on) override;
    void SetBounds(int left, int top, int width, int height) override;
    void BeginSizing() override;
    void EndSizing() override;

protected:
    bool ReportsItself() const override { return false; }
    void keyPressEvent(QKeyEvent* event) override;
    // However the table is moved (its line laid out again puts it at its
    // new place), the header bar of a selected table goes with it.
    void moveEvent(QMoveEvent* event) override;

private:
    void PlaceHeaderAbove();
    // The width a percentage of the table is taken against.
    int LineWidthForPercent() const;
    TNXHbox* NewCell();
    void InitEmptyCell(TNXHbox& cell);
    void ClearGrid();
    TNXHbox* HostWidget() const;
    TableLayout::TGrid GridFromRecord() const;
    void RecordFromGrid(const TableLayout::TGrid& grid);
    void ShiftColumnRecord(int from, int by);
    // The least width a cell takes (measured once per layout of the
    // outermost table); the width the table is laid out at for a line; the
    // least line the table fits in.
    int LeastCellWidth(int row, int col);
    int RequestedWidth(int available) const;
    int LeastExtent();
    void Refocus(TNXHbox* cell);

    TNXHoggetto* m_table = nullptr;
    std::vector<std::vector<TNXHbox*>> m_cells; // children of the table
    // A child of the table until first shown, then of the page's main box
    // (it stands above the table); the table deletes it when it goes.
    QPointer<TTableHeader> m_header;
    int m_lastLayoutWidth = 0;
    int m_lastFit = -1;
    bool m_layingOut = false;
    QPointer<QWidget> m_rememberedControl;
    TNXHtextPos m_anchorPlace;
    int m_widthAtSizing = -1; // the table's width when a resize by handle began
    std::vector<int> m_preferred; // each cell's last preferred width
    std::vector<int> m_least;     // each cell's least width, -1 when not measured
    uint64_t m_leastRun = 0;
    uint64_t m_extentRun = 0;
    int m_extent = 0;
};

// The undo step of a table: its record and streams, and the cells of the
// rows or columns an edit added or deleted.

class TtaBackup : public TNXHbackup {
public:
    enum TChange : uint8_t { Content = 0, AddedRows = 1, AddedColumns = 2, DeletedRows = 3, DeletedColumns = 4 };

    static TtaBackup* Record(TMyyTable& table, uint8_t kind, const std::string& caption);
    TtaBackup(TMyyTable& table, uint8_t kind, std::string caption);

    void NoteAddedRows(int first, int count);
    void NoteAddedColumns(int first, int count);
    void SaveDeletedRows(int first, int count);
    void SaveDeletedColumns(int first, int count);

    QObject* Restore() override;
    TChange Change() const { return m_change; }

private:
    // The objects held in the cells of rows first..lastRow, columns
    // firstCol..lastCol go with those cells: the step keeps them.
    void SaveCellObjects(int firstRow, int lastRow, int firstCol, int lastCol);
    // Reads the saved text back into those cells; the saved objects are
    // made again first, and each one that a cell took in is handed to it.
    void RestoreCells(TMyyTable& table, int firstRow, int lastRow, int firstCol, int lastCol);

    QPointer<TMyyTable> m_table;
    TObjectRecord m_record;
    // The width the table was laid out at before the edit: the table is
    // drawn at it again, as the record it goes with says.
    int m_layoutWidth = 0;
    bool m_hasData = false;
    bool m_hasAttributes = false;
    TMemoryStream m_removedText;
    TMemoryStream m_removedObjects;
    std::vector<int32_t> m_removedNumbers;
    TChange m_change = Content;
    int m_first = 0;
    int m_count = 0;
    int m_firstCol = 0;
};
