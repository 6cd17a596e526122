#include "pageview/uNXHvisu_tableLayout.h"

#include <algorithm>

namespace TableLayout {

namespace {

uint64_t g_passes = 0;

void LayOutAt(TGrid& g, int row, int col, int preferred, const TLayOutCell& layOut)
{
    TCellBox& cell = g.Cell(row, col);
    cell.preferred = preferred;
    const TSize size = layOut(row, col, preferred);
    cell.width = size.width;
    cell.height = size.height;
}

} // namespace

uint64_t LayoutPasses() { return g_passes; }

int LeastLine(const std::function<int(int line)>& widthOnLine)
{
    constexpr int kWidestLine = 1 << 16;
    if (const int widest = widthOnLine(kWidestLine); widest > kWidestLine)
        return widest;
    int low = 0, high = kWidestLine;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (widthOnLine(mid) <= mid)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

namespace {

// Steps 1 to 6: the width of every column; each cell is laid out at its
// column's width (its height is what the last lay-out answered).
void ColumnWidths(TGrid& g, int width, const TLayOutCell& layOut)
{
    const int S = g.spacing, R = g.rows, C = g.cols;
    g.kinds.resize(static_cast<size_t>(C), Proportional);
    g.values.resize(static_cast<size_t>(C), 10);
    g.cells.resize(static_cast<size_t>(R * C));
    auto kind = [&](int c) { return g.kinds[static_cast<size_t>(c)]; };
    auto value = [&](int c) -> int& { return g.values[static_cast<size_t>(c)]; };

    // 1. The free width.
    int F = width - (C + 1) * S;
    if (F < 0)
        F = 10;

    // 2. Fixed and automatic columns are measured.
    std::vector<int> fixedValue(static_cast<size_t>(C), 0);
    for (int c = 0; c < C; ++c) {
        if (kind(c) != Fixed && kind(c) != Automatic)
            continue;
        fixedValue[static_cast<size_t>(c)] = value(c);
        int d = kind(c) == Fixed ? value(c) : 30;
        for (int r = 0; r < R; ++r) {
            LayOutAt(g, r, c, d, layOut);
            d = std::max(d, g.Cell(r, c).width);
        }
        value(c) = d;
    }

    // 3. Every row is placed: proportional columns share what is left.
    int P = F;
    int Wt = 0;
    bool anyProportional = false;
    for (int c = 0; c < C; ++c) {
        if (kind(c) == Fixed || kind(c) == Automatic)
            P -= value(c);
        else if (kind(c) == Proportional) {
            Wt += value(c);
            anyProportional = true;
        }
    }
    if (Wt == 0)
        Wt = 1;
    for (int r = 0; r < R; ++r) {
        int rest = 0;
        for (int c = 0; c < C; ++c) {
            TCellBox& cell = g.Cell(r, c);
            int preferred = cell.preferred;
            if (kind(c) == Proportional) {
                const int64_t q = int64_t(value(c)) * P;
                preferred = static_cast<int>(q / Wt);
                rest += static_cast<int>(q % Wt);
                if (rest > Wt) {
                    ++preferred;
                    rest -= Wt;
                }
            } else if (kind(c) == Fixed || kind(c) == Automatic) {
                preferred = value(c);
            }
            if (preferred != cell.preferred)
                LayOutAt(g, r, c, preferred, layOut);
        }
    }

    // 4. Without proportional columns the (last) automatic column takes
    // what the others leave.
    int stretched = -1;
    if (!anyProportional)
        for (int c = 0; c < C; ++c)
            if (kind(c) == Automatic)
                stretched = c;

    // 5. Every column becomes as wide as its widest cell.
    int leftOver = F;
    int x = S;
    for (int c = 0; c < C; ++c) {
        if (c == stretched)
            continue;
        int d = 0;
        for (int r = 0; r < R; ++r)
            d = std::max(d, g.Cell(r, c).width);
        for (int r = 0; r < R; ++r)
            if (g.Cell(r, c).preferred != d)
                LayOutAt(g, r, c, d, layOut);
        x += d + S;
        leftOver -= d;
        if (kind(c) == Fixed)
            value(c) = fixedValue[static_cast<size_t>(c)];
        else if (kind(c) == Automatic)
            value(c) = d;
    }

    // 6. The stretched automatic column.
    if (stretched >= 0 && value(stretched) < leftOver)
        for (int r = 0; r < R; ++r)
            LayOutAt(g, r, stretched, leftOver, layOut);

}

// Step 7: the cells of a row as tall as its tallest, each column as wide as
// its cells.
TSize PlaceCells(TGrid& g)
{
    const int S = g.spacing, R = g.rows, C = g.cols;
    int x = S;
    int y = S;
    for (int r = 0; r < R; ++r) {
        int h = 0;
        for (int c = 0; c < C; ++c)
            h = std::max(h, g.Cell(r, c).height);
        x = S;
        for (int c = 0; c < C; ++c) {
            TCellBox& cell = g.Cell(r, c);
            cell.x = x;
            cell.y = y;
            cell.height = h;
            x += cell.width + S;
        }
        y += h + S;
    }
    return {x, y};
}

} // namespace

TSize Layout(TGrid& g, int width, const TLayOutCell& layOut)
{
    ++g_passes;
    if (g.rows <= 0 || g.cols <= 0)
        return {g.spacing, g.spacing};
    ColumnWidths(g, width, layOut);
    return PlaceCells(g);
}

TSize Measure(TGrid& g, int width, const TMeasureCell& measure)
{
    if (g.rows <= 0 || g.cols <= 0)
        return {g.spacing, g.spacing};
    for (TCellBox& cell : g.cells)
        cell.preferred = -1;
    ColumnWidths(g, width, [&measure](int row, int col, int preferred) {
        return TSize{measure(row, col, preferred), 0};
    });
    return PlaceCells(g);
}

TSize LayoutOnce(TGrid& g, int width, const TMeasureCell& measure, const TLayOutCell& layOut)
{
    ++g_passes;
    if (g.rows <= 0 || g.cols <= 0)
        return {g.spacing, g.spacing};
    for (TCellBox& cell : g.cells)
        cell.preferred = -1;
    ColumnWidths(g, width, [&measure](int row, int col, int preferred) {
        return TSize{measure(row, col, preferred), 0};
    });
    // Every cell of a column is now as wide as the column: each is laid
    // out once at that width. A cell that still comes out wider than its
    // measure said widens its column, whose other cells follow.
    for (int c = 0; c < g.cols; ++c) {
        int column = 0;
        for (int r = 0; r < g.rows; ++r)
            column = std::max(column, g.Cell(r, c).width);
        int widest = column;
        for (int r = 0; r < g.rows; ++r) {
            LayOutAt(g, r, c, column, layOut);
            widest = std::max(widest, g.Cell(r, c).width);
        }
        if (widest == column)
            continue;
        for (int r = 0; r < g.rows; ++r)
            if (g.Cell(r, c).width != widest)
                LayOutAt(g, r, c, widest, layOut);
        for (int r = 0; r < g.rows; ++r)
            g.Cell(r, c).width = widest;
    }
    return PlaceCells(g);
}

} // namespace TableLayout
