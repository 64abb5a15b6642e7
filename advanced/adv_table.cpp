/*
 * Implements the checked write, the two scans that judge a row by its Type at each call, and the
 * reset of the table.
 */
#include "advanced/adv_table.h"

namespace advanced {

bool AdvancedTable::setAdvData(int row, int field, const QString& text) {
    if (!validRow(row) || !validField(field)) return false;
    m_rows[row][field] = text;
    return true;
}

int AdvancedTable::rowsInUse() const {
    int n = 0;
    for (int k = 1; k <= kRows; ++k) n += inUse(k) ? 1 : 0;
    return n;
}

int AdvancedTable::lastRowInUse() const {
    for (int k = kRows; k >= 1; --k) {
        if (inUse(k)) return k;
    }
    return 0;
}

void AdvancedTable::clear() {
    for (int k = 1; k <= kRows; ++k) {
        for (QString& f : m_rows[k]) f.clear();
        // Set after the loop above, which empties the flag too.
        m_rows[k][kEnabled] = QStringLiteral("0");
    }
}

}  // namespace advanced
