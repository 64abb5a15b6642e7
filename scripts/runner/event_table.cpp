/*
 * Stores the steps as plain texts and works out both row counts from the Class fields at each
 * call, so a changed field needs no further update.
 */
#include "scripts/runner/event_table.h"

namespace scripts {

namespace {

bool isField(int field) { return field >= 0 && field < kEventFields; }

}  // namespace

QString EventTable::field(int row, int field) const {
    if (!isRow(row) || !isField(field)) return QString();
    return m_rows[std::size_t(row)][std::size_t(field)];
}

void EventTable::setField(int row, int field, const QString& text) {
    if (!isRow(row) || !isField(field)) return;
    m_rows[std::size_t(row)][std::size_t(field)] = text;
}

void EventTable::fill(const QString& text) {
    for (Row& row : m_rows) row.fill(text);
}

int EventTable::filledRows() const {
    for (int i = 1; i <= kMaxEventRows; ++i) {
        const QString c = classOf(i);
        // Rows after a gap are not counted, even when filled.
        if (c.isEmpty() || c == QLatin1String("0")) return i - 1;
    }
    return kMaxEventRows;
}

int EventTable::eventListCount() const {
    // 97 filled rows give 98 items; 98 stay 98, as the empty row would be row 99.
    const int filled = filledRows();
    // The first empty row is filled + 1; the list shows it when it lies below 99.
    return filled + 1 < kMaxEventRows ? filled + 1 : filled;
}

}  // namespace scripts
