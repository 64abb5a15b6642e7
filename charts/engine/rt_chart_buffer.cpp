#include "charts/engine/rt_chart_buffer.h"

#include <algorithm>
#include <cmath>

namespace charts {

RtChartBuffer::RtChartBuffer(int capacity) : m_capacity(std::max(1, capacity)) {}

void RtChartBuffer::reset(int capacity) {
    clear();
    const int wanted = std::max(1, capacity);
    // Charts re-initialise their channels often (scale changes, autosize) with
    // the same length; keeping the storage spares a zero-fill of fresh pages.
    if (wanted != m_capacity) {
        m_capacity = wanted;
        m_x = std::vector<float>();
        m_y = std::vector<float>();
    }
}

void RtChartBuffer::clear() {
    m_firstSerial += m_size;
    m_head = 0;
    m_size = 0;
    m_xSorted = true;
    m_hasBounds = false;
}

int RtChartBuffer::append(const float* x, const float* y, int n) {
    if (n <= 0 || !x || !y) {
        return 0;
    }
    if (m_x.size() != static_cast<size_t>(m_capacity)) {
        m_x.assign(m_capacity, 0.0f);
        m_y.assign(m_capacity, 0.0f);
    }
    int dropped = 0;
    // Points that would be pushed out again by the same call are skipped outright,
    // and so are all the points held before it.
    if (n >= m_capacity) {
        const int skipped = n - m_capacity;
        dropped = m_size + skipped;
        m_firstSerial += dropped;
        m_head = 0;
        m_size = 0;
        x += skipped;
        y += skipped;
        n = m_capacity;
    }
    float last = m_size > 0 ? this->x(m_size - 1) : 0.0f;
    bool haveLast = m_size > 0;
    for (int i = 0; i < n; ++i) {
        const float xi = x[i];
        const float yi = y[i];
        if (m_size == m_capacity) {
            m_head = m_head + 1 == m_capacity ? 0 : m_head + 1;
            ++m_firstSerial;
            --m_size;
            ++dropped;
        }
        const int p = physical(m_size);
        m_x[p] = xi;
        m_y[p] = yi;
        ++m_size;

        // A NaN x never compares as sorted, so a channel with one keeps the slow paths.
        if (haveLast && !(xi >= last)) {
            m_xSorted = false;
        }
        last = xi;
        haveLast = true;

        if (std::isfinite(xi) && std::isfinite(yi)) {
            if (!m_hasBounds) {
                m_minX = m_maxX = xi;
                m_minY = m_maxY = yi;
                m_hasBounds = true;
            } else {
                m_minX = std::min<double>(m_minX, xi);
                m_maxX = std::max<double>(m_maxX, xi);
                m_minY = std::min<double>(m_minY, yi);
                m_maxY = std::max<double>(m_maxY, yi);
            }
        }
    }
    return dropped;
}

QRectF RtChartBuffer::bounds() const {
    if (!m_hasBounds) {
        return QRectF(0.0, 0.0, -1.0, -1.0);
    }
    return QRectF(m_minX, m_minY, m_maxX - m_minX, m_maxY - m_minY);
}

int RtChartBuffer::lowerBound(double v) const {
    int lo = 0;
    int hi = m_size;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (x(mid) < v) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

int RtChartBuffer::upperBound(double v) const {
    int lo = 0;
    int hi = m_size;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (x(mid) <= v) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

}  // namespace charts
