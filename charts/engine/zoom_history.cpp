#include "charts/engine/zoom_history.h"

#include <algorithm>

namespace charts {

const ZoomView& ZoomHistory::row(int r) const {
    static const ZoomView kNone;
    return r >= 0 && static_cast<std::size_t>(r) < m_rows.size() ? m_rows[static_cast<std::size_t>(r)]
                                                                 : kNone;
}

void ZoomHistory::save(const ZoomView& view) {
    // Rows 0..count after the save, and the one above for a step forward.
    if (m_rows.size() < static_cast<std::size_t>(kMaxEntries) + 2) m_rows.resize(kMaxEntries + 2);
    if (m_count >= kMaxEntries) {
        // Full: the oldest view leaves, the others move down a row.
        std::copy(m_rows.begin() + 2, m_rows.begin() + kMaxEntries + 1, m_rows.begin() + 1);
        m_count = kMaxEntries;
    } else {
        ++m_count;
    }
    m_top = std::max(m_count, m_top);
    m_rows[static_cast<std::size_t>(m_count)] = view;
}

std::optional<ZoomView> ZoomHistory::back(const ZoomView& current) {
    if (!canStepBack()) return std::nullopt;
    save(current);
    m_count -= 2;
    return row(m_count + 1);
}

std::optional<ZoomView> ZoomHistory::forward() {
    if (!canStepForward()) return std::nullopt;
    ++m_count;
    return row(m_count + 1);
}

}  // namespace charts
