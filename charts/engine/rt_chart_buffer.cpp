#include "charts/engine/rt_chart_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
        for (auto& ring : m_levels) {
            ring = std::vector<Block>();
        }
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
        for (int l = 0; l < kLevels; ++l) {
            // Every block that the points held can touch, and the one being
            // filled: capacity / size + 2, rounded up to a power of two.
            const size_t needed = static_cast<size_t>(m_capacity >> (kFirstShift + l)) + 2;
            size_t blocks = 1;
            while (blocks < needed) {
                blocks <<= 1;
            }
            m_levels[static_cast<size_t>(l)].assign(blocks, Block{0, 0, 0, 0});
        }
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
        const bool finite = std::isfinite(xi) && std::isfinite(yi);
        summarize(endSerial(), yi, finite);
        ++m_size;

        // A NaN x never compares as sorted, so a channel with one keeps the slow paths.
        if (haveLast && !(xi >= last)) {
            m_xSorted = false;
        }
        last = xi;
        haveLast = true;

        if (finite) {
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

void RtChartBuffer::summarize(qint64 serial, float y, bool finite) {
    constexpr qint64 kMask = (1 << kFirstShift) - 1;
    const qint64 index = serial >> kFirstShift;
    const auto offset = static_cast<quint16>(serial & kMask);
    Block& b = block(0, index);
    if (offset == 0) {
        const float lo = finite ? y : std::numeric_limits<float>::quiet_NaN();
        b = Block{lo, y, 0, 0};
    } else if (!std::isnan(b.lo)) {
        if (!finite) {
            b.lo = std::numeric_limits<float>::quiet_NaN();
        } else if (y < b.lo) {
            b.lo = y;
            b.loAt = offset;
        } else if (y > b.hi) {
            b.hi = y;
            b.hiAt = offset;
        }
    }
    if (offset == kMask) {
        foldUp(index);
    }
}

// Block `index` of level 0 is complete: fold it into the levels above, as far
// as it completes their blocks too.
void RtChartBuffer::foldUp(qint64 index) {
    for (int l = 1; l < kLevels; ++l) {
        const Block& child = block(l - 1, index);
        Block& parent = block(l, index >> 1);
        if ((index & 1) == 0) {
            parent = child;  // the first half: same start, same offsets
            return;
        }
        if (std::isnan(child.lo)) {
            parent.lo = child.lo;
        } else if (!std::isnan(parent.lo)) {
            // The earlier half wins a tie, so an extreme is where it first occurs.
            const int half = 1 << (kFirstShift + l - 1);
            if (child.lo < parent.lo) {
                parent.lo = child.lo;
                parent.loAt = static_cast<quint16>(child.loAt + half);
            }
            if (child.hi > parent.hi) {
                parent.hi = child.hi;
                parent.hiAt = static_cast<quint16>(child.hiAt + half);
            }
        }
        index >>= 1;
    }
}

namespace {
// floor(log2(v)) for v > 0, and the number of trailing zero bits of v: 64
// for 0 (the first point of all), which every block size divides. The
// builtin's result for 0 is undefined.
int log2Floor(quint64 v) { return 63 - __builtin_clzll(v); }
int trailingZeros(quint64 v) { return v == 0 ? 64 : __builtin_ctzll(v); }
}  // namespace

RtChartBuffer::Extremes RtChartBuffer::extremes(int from, int to) const {
    Extremes r;
    from = std::max(from, 0);
    to = std::min(to, m_size - 1);
    if (from > to) {
        return r;
    }
    r.lo = std::numeric_limits<float>::infinity();
    r.hi = -r.lo;
    r.finite = true;
    // Single points, from..last, walked in the ring's contiguous pieces. The
    // comparisons select rather than branch: which point is lower is as good
    // as random.
    float lo = r.lo, hi = r.hi;
    int loAt = from, hiAt = from;
    bool finite = true;
    auto points = [&](int i, int last) {
        forEach(i, last, [&](float x, float y) {
            finite &= std::isfinite(x) & std::isfinite(y);
            const bool lower = y < lo;
            const bool higher = y > hi;
            lo = lower ? y : lo;
            loAt = lower ? i : loAt;
            hi = higher ? y : hi;
            hiAt = higher ? i : hiAt;
            ++i;
        });
    };
    constexpr int kMask = (1 << kFirstShift) - 1;
    // The points before the first whole block, then whole blocks (at each step
    // the largest one that starts there and ends within the run), then the rest.
    int i = std::min(to + 1, from + static_cast<int>((-(m_firstSerial + from)) & kMask));
    points(from, i - 1);
    while (finite && to - i + 1 > kMask) {
        const auto serial = static_cast<quint64>(m_firstSerial + i);
        int l = std::min(trailingZeros(serial), log2Floor(static_cast<quint64>(to - i + 1))) -
                kFirstShift;
        l = std::min(l, kLevels - 1);
        const Block& b = block(l, static_cast<qint64>(serial >> (kFirstShift + l)));
        finite = !std::isnan(b.lo);
        const bool lower = b.lo < lo;
        const bool higher = b.hi > hi;
        lo = lower ? b.lo : lo;
        loAt = lower ? i + b.loAt : loAt;
        hi = higher ? b.hi : hi;
        hiAt = higher ? i + b.hiAt : hiAt;
        i += 1 << (kFirstShift + l);
    }
    if (finite) {
        points(i, to);
    }
    r.lo = lo;
    r.hi = hi;
    r.loAt = loAt;
    r.hiAt = hiAt;
    r.finite = finite;
    return r;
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
