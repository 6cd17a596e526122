#pragma once
// The printables of the objects embedded in a page's text: pictures, tables,
// and placeholders that keep the room of buttons, media and form fields.
#include "convert/uNXHboxP.h"
#include "pageview/uNXHvisu_tableLayout.h"

#include <vector>

class TNXHoggetto;

class TMyyPrintual : public TPrintual {
    Q_OBJECT
public:
    explicit TMyyPrintual(QObject* owner = nullptr);
    bool IsOpaque() const override { return true; }

    // Stores a new object and follows it (ObjectChanged).
    void SetObject(TNXHoggetto* object);
    TNXHoggetto* Object() const { return m_object; }
    virtual void ObjectChanged() {}
    virtual void Measure(int32_t /*availableWidth*/) {}
    virtual void UpdateSize() {}

protected:
    TNXHoggetto* m_object = nullptr;
};

class TMyyImageP : public TMyyPrintual {
    Q_OBJECT
public:
    using TMyyPrintual::TMyyPrintual;
    bool IsOpaque() const override;
    void Print() override;
    void ObjectChanged() override;
    // Sizes the printable from the picture (screen pixels).
    void Measure(int32_t availableWidth) override;
    void UpdateSize() override { Measure(0); }
};

class TMyyRectangleP : public TMyyPrintual {
    Q_OBJECT
public:
    using TMyyPrintual::TMyyPrintual;
    void Print() override;
    void ObjectChanged() override;
    void UpdateSize() override;
};

class TMyyTableP : public TNXHboxP {
    Q_OBJECT
public:
    explicit TMyyTableP(QObject* owner = nullptr);

    void SetTable(TNXHoggetto* table);
    TNXHoggetto* Table() const { return m_table; }
    // Reads every cell from the stream's position; the host box is the
    // paragraph's box.
    void LoadCells(TNXHboxP& box, TMemoryStream& stream);
    void SetAvailableWidth(int32_t width);
    void LayoutCells(int32_t width);
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void Print() override;

    int RowCount() const { return static_cast<int>(m_cells.size()); }
    TNXHboxP* Cell(int row, int col) const;
    int32_t LaidOutWidth() const { return m_laidOutWidth; }

private:
    int32_t RequestedWidth(int32_t available) const;
    int LeastCellWidth(int row, int col);
    int LeastExtent();
    void KeepLeastWidths(TableLayout::TGrid& grid, int width);

    TNXHoggetto* m_table = nullptr;
    std::vector<std::vector<TNXHboxP*>> m_cells; // Qt children of the table printable
    int32_t m_laidOutWidth = 0;
    int32_t m_lastAvailable = -1;
    bool m_busy = false;
    std::vector<int> m_least; // each cell's least width, -1 when not measured
    uint64_t m_leastRun = 0;
    uint64_t m_extentRun = 0;
    int m_extent = 0;
};

// Shared by the form-field printables and the page view: the height of a
// single-line field and the width of one of its characters (screen pixels).
constexpr int32_t kFieldHeight = 21;
constexpr int32_t kFieldCharWidth = 8;
