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
    // the same length; keeping the storage spares taking it again.
    if (wanted != m_capacity) {
        m_capacity = wanted;
        m_x = std::vector<float>();
        m_y = std::vector<float>();
        for (auto& ring : m_levels) {
            ring = std::vector<Block>();
        }
        m_summaryPoints = 0;
    }
}

void RtChartBuffer::clear() {
    m_firstSerial += m_size;
    m_head = 0;
    m_size = 0;
    m_inX = m_inY = nullptr;
    m_inXOffset = m_inYOffset = 0;
    m_xSorted = true;
    m_hasBounds = false;
}

int RtChartBuffer::append(const float* x, const float* y, int n) {
    if (n <= 0 || !x || !y) {
        return 0;
    }
    detach();
    return add(x, y, n, true);
}

int RtChartBuffer::appendInPlace(const PenArray& x, int xOffset, const PenArray& y, int yOffset,
                                 int n) {
    if (n <= 0 || xOffset < 0 || yOffset < 0) {
        return 0;
    }
    const bool held = xOffset <= x.held() - n && yOffset <= y.held() - n;
    const bool continues = m_inX == &x && m_inY == &y && xOffset == m_inXOffset + m_size &&
                           yOffset == m_inYOffset + m_size;
    if (held && (continues || m_size == 0)) {
        if (m_size == 0) {
            m_head = 0;
            m_inX = &x;
            m_inY = &y;
            m_inXOffset = xOffset;
            m_inYOffset = yOffset;
        }
        return add(x.data() + xOffset, y.data() + yOffset, n, false);
    }
    // Not one run with the points held (or not written yet): copied.
    std::vector<float> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        xs[static_cast<size_t>(k)] = x[xOffset + k];
        ys[static_cast<size_t>(k)] = y[yOffset + k];
    }
    return append(xs.data(), ys.data(), n);
}

void RtChartBuffer::detach() {
    if (!m_inY) {
        return;
    }
    std::vector<float> xs, ys;
    xs.reserve(static_cast<size_t>(m_size));
    ys.reserve(static_cast<size_t>(m_size));
    forEach(0, m_size - 1, [&](float x, float y) {
        xs.push_back(x);
        ys.push_back(y);
    });
    clear();
    add(xs.data(), ys.data(), static_cast<int>(xs.size()), true);
}

void RtChartBuffer::refresh() {
    if (m_size == 0) {
        return;
    }
    if (m_inY) {
        const PenArray* x = m_inX;
        const PenArray* y = m_inY;
        const int xOffset = m_inXOffset, yOffset = m_inYOffset, n = m_size;
        clear();
        appendInPlace(*x, xOffset, *y, yOffset, n);
        return;
    }
    std::vector<float> xs, ys;
    forEach(0, m_size - 1, [&](float x, float y) {
        xs.push_back(x);
        ys.push_back(y);
    });
    clear();
    add(xs.data(), ys.data(), static_cast<int>(xs.size()), true);
}

void RtChartBuffer::reserveStorage(int points) {
    const int held = static_cast<int>(m_x.size());
    if (points <= held) {
        return;
    }
    // Growing happens only before the ring is full, so the points lie in
    // order from the start and keep their places.
    const int next = std::min(m_capacity, std::max({points, held + held / 2, 1024}));
    m_x.reserve(static_cast<size_t>(next));
    m_x.resize(static_cast<size_t>(next));
    m_y.reserve(static_cast<size_t>(next));
    m_y.resize(static_cast<size_t>(next));
}

void RtChartBuffer::reserveSummary(int points) {
    if (points <= m_summaryPoints) {
        return;
    }
    m_summaryPoints = points;
    for (int l = 0; l < kLevels; ++l) {
        // Every block that the points held can touch, and the one being
        // filled: points / size + 2, rounded up to a power of two.
        const size_t needed = static_cast<size_t>(points >> (kFirstShift + l)) + 2;
        std::vector<Block>& ring = m_levels[static_cast<size_t>(l)];
        if (ring.size() >= needed) {
            continue;
        }
        size_t blocks = 1;
        while (blocks < needed) {
            blocks <<= 1;
        }
        std::vector<Block> grown(blocks, Block{0, 0, 0, 0});
        if (!ring.empty() && m_size > 0) {
            // The blocks of the points held move to their slots in the larger ring.
            const int shift = kFirstShift + l;
            for (qint64 b = m_firstSerial >> shift; b <= (endSerial() - 1) >> shift; ++b) {
                grown[static_cast<size_t>(b) & (blocks - 1)] =
                    ring[static_cast<size_t>(b) & (ring.size() - 1)];
            }
        }
        ring = std::move(grown);
    }
}

int RtChartBuffer::add(const float* x, const float* y, int n, bool copy) {
    int dropped = 0;
    // Points that would be pushed out again by the same call are skipped outright,
    // and so are all the points held before it.
    if (n >= m_capacity) {
        const int skipped = n - m_capacity;
        dropped = m_size + skipped;
        m_firstSerial += dropped;
        if (!copy) {
            m_inXOffset += dropped;
            m_inYOffset += dropped;
        }
        m_head = 0;
        m_size = 0;
        x += skipped;
        y += skipped;
        n = m_capacity;
    }
    const int points = std::min(m_capacity, m_size + n);
    if (copy) {
        reserveStorage(points);
    }
    reserveSummary(points);
    float* xStore = copy ? m_x.data() : nullptr;
    float* yStore = copy ? m_y.data() : nullptr;
    float last = m_size > 0 ? this->x(m_size - 1) : 0.0f;
    bool haveLast = m_size > 0;
    for (int i = 0; i < n; ++i) {
        const float xi = x[i];
        const float yi = y[i];
        if (m_size == m_capacity) {
            if (copy) {
                m_head = m_head + 1 == m_capacity ? 0 : m_head + 1;
            } else {
                ++m_inXOffset;
                ++m_inYOffset;
            }
            ++m_firstSerial;
            --m_size;
            ++dropped;
        }
        if (copy) {
            const int p = physical(m_size);
            xStore[p] = xi;
            yStore[p] = yi;
        }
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

std::size_t RtChartBuffer::storageBytes() const {
    std::size_t bytes = (m_x.capacity() + m_y.capacity()) * sizeof(float);
    for (const auto& ring : m_levels) {
        bytes += ring.capacity() * sizeof(Block);
    }
    return bytes;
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
