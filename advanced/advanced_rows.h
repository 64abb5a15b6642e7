#pragma once

#include <array>
#include <vector>

namespace charts {
class ChartTables;
}
namespace recording {
class DataBuffer;
}

namespace advanced {

class AdvancedTable;

// Where the advanced-data rows go when rows are inserted, removed or packed
// together. A row is identified elsewhere by its number: pens name it, and its
// points lie in its column of the data buffer. So whatever moves a row's
// definition has to move its points and renumber the pens that follow it, or
// a pen goes on showing whatever row takes the old number.
//
// Each row either stays where it is (not part of the move), goes to another
// row, or goes away. Moves keep the rows' order (a row that stands before
// another never lands behind it), which lets them be made in place.
class RowMove {
public:
    static constexpr int kRows = 64;

    RowMove() { m_to.fill(kStays); }

    // Row `from` goes to row `to`; `to` 0 (or outside 1..64): it goes away.
    void send(int from, int to);
    // Row `from` is part of the move (it goes elsewhere or away).
    bool moves(int from) const { return valid(from) && m_to[from] != kStays; }
    // Where a moving row goes; 0 when it goes away; `from` itself when it stays.
    int target(int from) const;
    // Some moving row lands on `row`.
    bool receives(int row) const;

    static bool valid(int row) { return row >= 1 && row <= kRows; }

private:
    static constexpr int kStays = -1;
    std::array<int, kRows + 1> m_to{};
};

// Insertion at row p: the rows p..last move one row down (row 64 has no row
// below it and goes away). Row p is left free for the inserted row.
RowMove insertionMove(int p, int last);
// Removal of row p: row p goes away and rows p + 1..last move one row up.
RowMove removalMove(int p, int last);
// The rows in use (Type not empty) of rows 1..last packed together from
// row 1 on, in their order.
RowMove packingMove(const AdvancedTable& table, int last);

// The definitions (Type, Action, Value1, Value2, enable flag) of the moving
// rows go to their new rows; a row that a moving row left and none landed on
// is emptied with flag "0". Fields 0 and 6 stay.
void moveDefinitions(AdvancedTable& table, const RowMove& move);

// The points of the moving rows (count, times, the four values in the row's
// data column for points 0..count, the pending flag) go to their new rows. A
// row without a data column (past column 80) neither gives nor takes points.
// A row left behind, and one that takes a row without points, has no points.
void movePoints(recording::DataBuffer& buffer, int installedUnits, const RowMove& move);

// A row whose data column exists: 1..64 and 4 x units + row <= 80.
bool rowHasColumn(int row, int installedUnits);

// The pens of charts 1..charts that are fed by advanced rows follow their
// rows: the row numbers in the primary and secondary source (slots 14 and 15,
// with the unit slots 2 and 4 that hold the same number) become the rows'
// new numbers. A pen whose row goes away, or whose row is taken over by
// another row's points, or lands where there is no data column, loses its
// source: it is not drawn, takes unit 1 and no secondary source, and is fed
// by no row. Returns the charts whose pens changed, in order.
std::vector<int> renumberPens(charts::ChartTables& tables, int charts, int installedUnits,
                              const RowMove& move);

}  // namespace advanced
