#pragma once

#include <QString>
#include <array>

namespace scripts {

// A measurement script: at most 99 steps, each a row of seven texts. Rows are
// numbered 1..99 as the script and its file number them; row 0 exists only so
// that the numbers index the table directly and is never used.
constexpr int kMaxEventRows = 99;
constexpr int kEventFields = 7;

// The fields of a row.
enum EventField : int {
    kReservedField = 0,  // read and written back unchanged; "0" in a new script
    kClassField = 1,
    kActionField = 2,
    kValue1Field = 3,
    kValue2Field = 4,
    kValue3Field = 5,
    kJumpCounterField = 6,  // remaining jumps of a "Jump to" row; never in the file
};

class EventTable {
public:
    using Row = std::array<QString, kEventFields>;

    // Field `field` of row `row`; "" outside the table.
    QString field(int row, int field) const;
    // Outside the table nothing changes.
    void setField(int row, int field, const QString& text);

    QString classOf(int row) const { return field(row, kClassField); }
    QString actionOf(int row) const { return field(row, kActionField); }
    // Raw Value1..Value3 (n = 1..3).
    QString rawValue(int row, int n) const { return field(row, kValue1Field + n - 1); }

    // Every field of every row becomes `text` ("" when read, "0" for a new script).
    void fill(const QString& text);

    // The rows before the first whose Class is "" or "0": the steps the editor lists.
    int filledRows() const;
    // The number of items of the editor's event list: the filled rows and, when
    // the first empty row lies below row 99, that one empty row after them.
    // It is also the number of row records a script file is written with.
    int eventListCount() const;

    static bool isRow(int row) { return row >= 1 && row <= kMaxEventRows; }

private:
    std::array<Row, kMaxEventRows + 1> m_rows{};
};

}  // namespace scripts
