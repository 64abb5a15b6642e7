#include "charts/engine/zoom_history.h"

#include <algorithm>

namespace charts {

void ZoomHistory::save(const ZoomView& view) {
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
