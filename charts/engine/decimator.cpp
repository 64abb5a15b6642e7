#include "charts/engine/decimator.h"

#include <algorithm>
#include <cmath>

namespace charts {

void Decimator::clear() {
    m_points.clear();
    m_lineEnds.clear();
    m_seq = 0;
    m_open = false;
}

void Decimator::add(double px, double py) {
    if (!std::isfinite(px) || !std::isfinite(py)) {
        breakLine();
        return;
    }
    const QPointF p(px, py);
    const double column = std::floor(px);
    const qint64 seq = m_seq++;
    if (m_open && column == m_column) {
        if (py < m_min.p.y()) {
            m_min = {p, seq};
        }
        if (py > m_max.p.y()) {
            m_max = {p, seq};
        }
        m_last = {p, seq};
        return;
    }
    closeColumn();
    m_open = true;
    m_column = column;
    m_first = m_min = m_max = m_last = {p, seq};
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
            m_points.append(k.p);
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
