#pragma once

#include <QString>
#include <array>

namespace advanced {

// `AdvData`: the advanced-data rows 1..64, fields 0..6 as texts. Fields 1..5
// are a row's content (1 Type, 2 Action, 3 Value1, 4 Value2, 5 enable flag,
// "1" computed with every data row); fields 0 and 6 carry nothing that is
// read. A row is in use when its Type is not empty. Reads outside the table
// give "", writes outside it are refused.
class AdvancedTable {
public:
    static constexpr int kRows = 64;
    static constexpr int kFields = 7;  // 0..6
    enum Field { kType = 1, kAction = 2, kValue1 = 3, kValue2 = 4, kEnabled = 5 };

    static bool validRow(int row) { return row >= 1 && row <= kRows; }
    static bool validField(int field) { return field >= 0 && field < kFields; }

    QString AdvData(int row, int field) const {
        return validRow(row) && validField(field) ? m_rows[row][field] : QString();
    }
    bool setAdvData(int row, int field, const QString& text);

    bool inUse(int row) const { return validRow(row) && !m_rows[row][kType].isEmpty(); }
    // Rows whose Type is not empty, wherever they stand.
    int rowsInUse() const;
    // The highest row in use; 0 for an empty table.
    int lastRowInUse() const;

    // Every row emptied, its flag "0" (fields 0 and 6 too).
    void clear();

private:
    std::array<std::array<QString, kFields>, kRows + 1> m_rows;
};

}  // namespace advanced
