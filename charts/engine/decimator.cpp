#include "charts/engine/decimator.h"

#include <algorithm>
#include <cmath>

namespace charts {

void Decimator::clear(bool align) {
    m_points.clear();
    m_lineEnds.clear();
    m_align = align;
    m_shift = align ? 0.5 : 0.0;
    m_seq = 0;
    m_open = false;
}

void Decimator::openColumn(double column, double px, double py) {
    closeColumn();
    m_open = true;
    m_column = column;
    m_first = m_min = m_max = m_last = {px, py, m_seq - 1};
}

void Decimator::closeColumn() {
    if (!m_open) {
        return;
    }
    m_open = false;
    Kept kept[4] = {m_first, m_min, m_max, m_last};
    std::sort(std::begin(kept), std::end(kept),
              [](const Kept& a, const Kept& b) { return a.seq < b.seq; });
    qint64 previous = -1;
    for (const Kept& k : kept) {
        if (k.seq != previous) {
            m_points.append(m_align ? QPointF(std::floor(k.x + 0.5), std::floor(k.y + 0.5))
                                    : QPointF(k.x, k.y));
            previous = k.seq;
        }
    }
}

void Decimator::breakLine() {
    closeColumn();
    const int start = m_lineEnds.isEmpty() ? 0 : m_lineEnds.last();
    if (m_points.size() > start) {
        m_lineEnds.append(m_points.size());
    }
}

void Decimator::finish() { breakLine(); }

}  // namespace charts
