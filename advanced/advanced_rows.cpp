/*
 * Describes how table rows change places and applies one such description to the definitions, the
 * points and the chart pens. insertionMove, removalMove or packingMove builds a RowMove;
 * moveDefinitions, movePoints and renumberPens then carry it out on their own data. All three must
 * get the same move, or pens and points no longer match their rows. Definitions and points share
 * the copying order of moveOrder and the clearing list of leftRows.
 */
#include "advanced/advanced_rows.h"

#include <algorithm>
#include <cmath>

#include "advanced/adv_table.h"
#include "charts/engine/chart_tables.h"
#include "recording/data_buffer.h"

namespace advanced {

// A target outside the table is stored as 0, which means the row is dropped: sending the last row
// one further down loses it.
void RowMove::send(int from, int to) {
    if (!valid(from)) return;
    m_to[from] = valid(to) ? to : 0;
}

// A row that was never sent is its own target; 0 means dropped or not a valid row.
int RowMove::target(int from) const {
    if (!valid(from)) return 0;
    return m_to[from] == kStays ? from : m_to[from];
}

// Only rows that were sent count: a row that merely stays does not receive itself.
bool RowMove::receives(int row) const {
    if (!valid(row)) return false;
    for (int k = 1; k <= kRows; ++k) {
        if (m_to[k] == row) return true;
    }
    return false;
}

// With p = 3 and last = 5 the rows go 3 to 4, 4 to 5 and 5 to 6, which leaves row 3 free. If last
// is the table's final row, that row is dropped, so the caller must check for room first.
RowMove insertionMove(int p, int last) {
    RowMove move;
    for (int k = std::max(p, 1); k <= std::min(last, RowMove::kRows); ++k) move.send(k, k + 1);
    return move;
}

// With p = 2 and last = 4, row 2 is dropped, 3 goes to 2 and 4 to 3, so row 4 is left to be
// cleared. A p beyond last gives a move that changes nothing.
RowMove removalMove(int p, int last) {
    RowMove move;
    if (!RowMove::valid(p) || p > last) return move;
    move.send(p, 0);
    for (int k = p + 1; k <= std::min(last, RowMove::kRows); ++k) move.send(k, k - 1);
    return move;
}

// Must be built before the definitions move, since it reads which rows are in use. With rows 1, 3
// and 6 in use, row 1 stays, 3 goes to 2 and 6 to 3.
RowMove packingMove(const AdvancedTable& table, int last) {
    RowMove move;
    int n = 0;
    for (int k = 1; k <= std::min(last, RowMove::kRows); ++k) {
        if (!table.inUse(k)) continue;
        ++n;
        if (n != k) move.send(k, n);
    }
    return move;
}

namespace {

// The moving rows in an order in which each is read before any other row
// lands on it: rows that move up in ascending order, then rows that move down
// in descending order (the moves keep the rows' order).
std::vector<int> moveOrder(const RowMove& move) {
    std::vector<int> up;
    std::vector<int> down;
    for (int k = 1; k <= RowMove::kRows; ++k) {
        // Dropped rows have nowhere to be copied to, so they are left out here. For an insertion
        // sending 3 to 4, 4 to 5 and 5 to 6 the result is 5, 4, 3.
        if (!move.moves(k) || move.target(k) == 0) continue;
        (move.target(k) < k ? up : down).push_back(k);
    }
    std::reverse(down.begin(), down.end());
    up.insert(up.end(), down.begin(), down.end());
    return up;
}

// The rows a moving row left that no moving row landed on.
std::vector<int> leftRows(const RowMove& move) {
    std::vector<int> left;
    for (int k = 1; k <= RowMove::kRows; ++k) {
        if (move.moves(k) && !move.receives(k)) left.push_back(k);
    }
    return left;
}

}  // namespace

void moveDefinitions(AdvancedTable& table, const RowMove& move) {
    for (int from : moveOrder(move)) {
        const int to = move.target(from);
        for (int f = AdvancedTable::kType; f <= AdvancedTable::kEnabled; ++f)
            table.setAdvData(to, f, table.AdvData(from, f));
    }
    // Clearing comes after all copies because the rows left behind are the sources; cleared
    // earlier, they would be copied empty.
    for (int k : leftRows(move)) {
        for (int f = AdvancedTable::kType; f <= AdvancedTable::kValue2; ++f)
            table.setAdvData(k, f, QString());
        table.setAdvData(k, AdvancedTable::kEnabled, QStringLiteral("0"));
    }
}

// By the rule of column 4 x units + row and 80 columns, 8 storable units give columns to rows up
// to 48, and row 49 has none.
bool rowHasColumn(int row, int installedUnits) {
    return RowMove::valid(row) &&
           recording::advancedColumn(recording::storableUnits(installedUnits), row) <=
               recording::kMaxColumn;
}

void movePoints(recording::DataBuffer& buffer, int installedUnits, const RowMove& move) {
    const int units = recording::storableUnits(installedUnits);
    // Only the count and the pending mark are reset; the stored values remain but no longer count
    // as points.
    auto clear = [&buffer](int row) {
        buffer.setAdvPoints(row, 0);
        buffer.setAdvPending(row, false);
    };
    for (int from : moveOrder(move)) {
        const int to = move.target(from);
        if (!rowHasColumn(to, units)) continue;
        // A row without a column has no points to bring. The target is still emptied, or it would
        // keep the points of the row that stood there before.
        if (!rowHasColumn(from, units)) {
            clear(to);
            continue;
        }
        const int count = buffer.AdvPoints(from);
        const int source = recording::advancedColumn(units, from);
        const int target = recording::advancedColumn(units, to);
        const float* fromTimes = buffer.advancedTimes(from);
        // Copies count + 1 values, indices 0 to count, for the times and for each sub-index alike.
        std::copy(fromTimes, fromTimes + count + 1, buffer.advancedTimes(to));
        for (int s = 1; s <= recording::kMaxSubIndex; ++s) {
            const float* values = buffer.series(source, s);
            std::copy(values, values + count + 1, buffer.series(target, s));
        }
        buffer.setAdvPoints(to, count);
        buffer.setAdvPending(to, buffer.AdvPending(from));
    }
    for (int k : leftRows(move)) clear(k);
}

// Returns the numbers of the charts with altered pens, each once and in ascending order, so the
// caller can set up just those again. Only the pen settings change here; nothing is redrawn.
std::vector<int> renumberPens(charts::ChartTables& tables, int charts, int installedUnits,
                              const RowMove& move) {
    namespace slot = charts::pen_slot;
    const int units = recording::storableUnits(installedUnits);
    std::vector<int> changed;
    for (int c = 1; c <= std::min(charts, charts::ChartTables::kMaxCharts); ++c) {
        bool chartChanged = false;
        for (int p = 0; p < charts::ChartTables::kPens; ++p) {
            // The new number of the row a source slot names; 0: the row is
            // gone; nothing: the slot names no row, or its row stays.
            struct Follow {
                bool fed = false;
                bool lost = false;
                int delta = 0;
            };
            auto follow = [&](int rowSlot) {
                Follow f;
                const float value = tables.PenSettings(c, p, rowSlot);
                if (value == 0.0f) return f;
                f.fed = true;
                const long row = std::lround(value);
                // A fractional or out-of-range number names no row, so the pen is left as it is.
                if (row != value || !RowMove::valid(int(row))) return f;
                const int k = int(row);
                if (move.moves(k)) {
                    const int to = move.target(k);
                    // A row that moves to a place without a column loses its points, so its pens
                    // lose their source too.
                    if (to == 0 || !rowHasColumn(to, units)) {
                        f.lost = true;
                    } else {
                        f.delta = to - k;
                    }
                } else if (move.receives(k)) {
                    f.lost = true;  // another row's points now stand there
                }
                return f;
            };
            const Follow primary = follow(slot::kAdvRow);
            const Follow secondary = follow(slot::kSecAdvRow);
            // Losing either source switches the whole pen off and resets both, even if the other
            // row still exists.
            if (primary.lost || secondary.lost) {
                tables.setPenSettings(c, p, slot::kDrawn, 0.0f);
                tables.setPenSettings(c, p, slot::kUnit, 1.0f);
                tables.setPenSettings(c, p, slot::kSecUnit, -1.0f);
                tables.setPenSettings(c, p, slot::kAdvRow, 0.0f);
                tables.setPenSettings(c, p, slot::kSecAdvRow, 0.0f);
                chartChanged = true;
                continue;
            }
            // Unit and row number shift by the same amount, so they stay in step: for row 3 moving
            // to 4, both slots grow by 1.
            auto shift = [&](const Follow& f, int unitSlot, int rowSlot) {
                if (!f.fed || f.delta == 0) return;
                tables.setPenSettings(c, p, unitSlot, tables.PenSettings(c, p, unitSlot) + f.delta);
                tables.setPenSettings(c, p, rowSlot, tables.PenSettings(c, p, rowSlot) + f.delta);
                chartChanged = true;
            };
            shift(primary, slot::kUnit, slot::kAdvRow);
            shift(secondary, slot::kSecUnit, slot::kSecAdvRow);
        }
        if (chartChanged) changed.push_back(c);
    }
    return changed;
}

}  // namespace advanced
