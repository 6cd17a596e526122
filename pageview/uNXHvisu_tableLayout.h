#pragma once
// The layout of a table's grid: column widths from their kinds
// (proportional shares of the free width, fixed pixels, automatic to fit
// the content) and the place of every cell. It is a pure function over a
// callback that lays one cell out at a preferred width and answers the
// size the cell takes (at least that wide, wider when its text needs it).
#include <cstdint>
#include <functional>
#include <vector>

namespace TableLayout {

enum TColumnKind : uint8_t { Proportional = 0, Fixed = 1, Automatic = 2 };

struct TCellBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int preferred = -1; // the width the cell was last laid out at
};

struct TGrid {
    int rows = 0;
    int cols = 0;
    int spacing = 0;
    std::vector<uint8_t> kinds;  // one per column
    std::vector<int> values;     // one per column: weight, pixels or measured width
    std::vector<TCellBox> cells; // rows x cols, row by row
    TCellBox& Cell(int row, int col) { return cells[static_cast<size_t>(row * cols + col)]; }
};

struct TSize {
    int width = 0;
    int height = 0;
};

// Lays the cell out at a preferred width; answers its size.
using TLayOutCell = std::function<TSize(int row, int col, int preferredWidth)>;

// Lays the grid out for a table of the given width: column values are
// updated (a fixed column keeps its own value, an automatic one its
// measured width), cells placed; the table's size is returned.
TSize Layout(TGrid& grid, int width, const TLayOutCell& layOut);

// Answers the width a cell takes when laid out at a preferred width,
// without laying it out.
using TMeasureCell = std::function<int(int row, int col, int preferredWidth)>;

// The same layout with the cells only measured: the size the table would
// take (cell heights are those the grid holds).
TSize Measure(TGrid& grid, int width, const TMeasureCell& measure);

// The same layout with the column widths found from measures, then each
// cell laid out once at its column's width: a cell that holds another
// table lays that table out once, however deep the nesting.
TSize LayoutOnce(TGrid& grid, int width, const TMeasureCell& measure, const TLayOutCell& layOut);

// The least line width a table fits in, given the width it takes on a
// line of each width (which grows no faster than the line); when it does
// not fit the widest line, the width it takes there.
int LeastLine(const std::function<int(int line)>& widthOnLine);

// How many grid layouts have run in this process (a seam for tests and
// benchmarks: the work a page's tables cost).
uint64_t LayoutPasses();

// What the tables of one kind of layout (the screen's, the printer's) share
// while nested tables are laid out: one layout of the outermost table lays
// out every table inside it once, and the least widths of cells are
// measured once per such layout; while a cell's least width is measured, a
// table inside it asked for a width only reports its least width.
class TNesting {
public:
    // One table's layout while it lives: the outermost one starts a new
    // run; the cells' own tables lay themselves out fully.
    class TRun {
    public:
        explicit TRun(TNesting& nesting) : m_nesting(nesting), m_measuring(nesting.m_measuring)
        {
            if (m_nesting.m_depth++ == 0)
                ++m_nesting.m_run;
            m_nesting.m_measuring = false;
        }
        ~TRun()
        {
            --m_nesting.m_depth;
            m_nesting.m_measuring = m_measuring;
        }
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;

    private:
        TNesting& m_nesting;
        bool m_measuring;
    };

    // A cell's least width being measured, while it lives.
    class TMeasuring {
    public:
        explicit TMeasuring(TNesting& nesting) : m_nesting(nesting), m_was(nesting.m_measuring)
        {
            m_nesting.m_measuring = true;
        }
        ~TMeasuring() { m_nesting.m_measuring = m_was; }
        TMeasuring(const TMeasuring&) = delete;
        TMeasuring& operator=(const TMeasuring&) = delete;

    private:
        TNesting& m_nesting;
        bool m_was;
    };

    bool Measuring() const { return m_measuring; }
    // Whether what was measured in that run must be measured again: it
    // was another run, or no layout runs (nothing is kept outside one).
    bool Stale(uint64_t run) const { return run != m_run || m_depth == 0; }
    // The run that what is measured now belongs to (0 outside a layout).
    uint64_t Current() const { return m_depth ? m_run : 0; }

private:
    int m_depth = 0;
    uint64_t m_run = 0;
    bool m_measuring = false;
};

} // namespace TableLayout
