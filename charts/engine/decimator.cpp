/*
 * Thins each open column to at most four vertices, the first, lowest, highest and last, and
 * appends them in order to m_points, where m_lineEnds marks the end of each line. addColumn closes
 * the open column and then appends its own vertices unthinned. breakLine or finish must come last,
 * since an open column is not yet in m_points.
 */
#include "charts/engine/decimator.h"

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
    // First and last bound the column; only the order of the lowest and the
    // highest vertex between them is open.
    const bool minFirst = m_min.seq <= m_max.seq;
    const Kept& a = minFirst ? m_min : m_max;
    const Kept& b = minFirst ? m_max : m_min;
    // Equal numbers mean the same vertex, kept once: first 5, lowest 5, highest 8 and last 8 give
    // two points.
    keep(m_first);
    if (a.seq != m_first.seq) {
        keep(a);
    }
    if (b.seq != a.seq && b.seq != m_first.seq) {
        keep(b);
    }
    if (m_last.seq != b.seq && m_last.seq != a.seq && m_last.seq != m_first.seq) {
        keep(m_last);
    }
}

void Decimator::addColumn(const QPointF* vertices, int n) {
    closeColumn();
    const int start = m_points.size();
    m_points.resize(start + n);
    QPointF* out = m_points.data() + start;
    for (int k = 0; k < n; ++k) {
        const QPointF& v = vertices[k];
        out[k] = m_align ? QPointF(column(v.x() + 0.5), column(v.y() + 0.5)) : v;
    }
    m_seq += n;
}

void Decimator::keep(const Kept& k) {
    m_points.append(m_align ? QPointF(column(k.x + 0.5), column(k.y + 0.5)) : QPointF(k.x, k.y));
}

void Decimator::breakLine() {
    closeColumn();
    const int start = m_lineEnds.isEmpty() ? 0 : m_lineEnds.last();
    // Repeated breaks add no empty line.
    if (m_points.size() > start) {
        m_lineEnds.append(m_points.size());
    }
}

void Decimator::finish() { breakLine(); }

}  // namespace charts
