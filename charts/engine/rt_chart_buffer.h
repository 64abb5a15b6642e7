#pragma once

#include <QRectF>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <vector>

namespace charts {

// A read-only view of a float array (std::vector, std::array, QVector, or pointer and
// length), so that a bulk append can check offsets against the array it was given.
class FloatSpan {
public:
    constexpr FloatSpan() = default;
    constexpr FloatSpan(const float* data, int size) : m_data(data), m_size(data ? size : 0) {}
    template <class Container, class = decltype(std::declval<const Container&>().data())>
    FloatSpan(const Container& c) : m_data(c.data()), m_size(static_cast<int>(c.size())) {}

    const float* data() const { return m_data; }
    int size() const { return m_size; }

private:
    const float* m_data = nullptr;
    int m_size = 0;
};

// The points of one chart channel: a ring of (x, y) float pairs holding at most
// capacity() points; appending past it drops the oldest. Every operation on the
// newest end is O(1) per point, whatever the number of points held, because the
// per-row step appends one point to every channel of every chart.
//
// Points carry serial numbers that keep counting across drops and clears, so a
// painter can remember "painted up to serial s" and find what is new.
//
// Beside the points the buffer keeps a summary of their y extremes: for blocks
// of 8, 16, 32, ... points, aligned on the serial numbers, the lowest and the
// highest y and where they lie. It grows with every append (each block is
// folded into the next level once it is complete, so O(1) per point), and lets
// extremes() answer for any run of points by reading about two blocks per
// level, which is what a full redraw asks once per pixel column.
class RtChartBuffer {
public:
    explicit RtChartBuffer(int capacity = 28801);

    int capacity() const { return m_capacity; }
    // Empties the buffer and sets a new capacity (at least 1). Storage is taken on
    // the first append, in one piece, so an append never moves the points held.
    void reset(int capacity);
    void clear();

    // Appends n points (x[i], y[i]). With n above the capacity only the last
    // capacity() points stay. Returns the number of older points dropped.
    int append(const float* x, const float* y, int n);
    void append(float x, float y) { append(&x, &y, 1); }

    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    float x(int i) const { return m_x[physical(i)]; }
    float y(int i) const { return m_y[physical(i)]; }

    // Calls f(x, y) for the points from..to in order, walking the ring in at most two
    // contiguous pieces (the per-point index arithmetic shows in full redraws).
    template <class F>
    void forEach(int from, int to, F&& f) const {
        int i = std::max(from, 0);
        to = std::min(to, m_size - 1);
        while (i <= to) {
            const int p = physical(i);
            const int run = std::min(to - i + 1, m_capacity - p);
            const float* xs = m_x.data() + p;
            const float* ys = m_y.data() + p;
            for (int k = 0; k < run; ++k) {
                f(xs[k], ys[k]);
            }
            i += run;
        }
    }

    qint64 beginSerial() const { return m_firstSerial; }
    qint64 endSerial() const { return m_firstSerial + m_size; }

    // Bounds of the finite points appended since the last clear. They only widen
    // (a dropped extreme is not taken back), which costs O(1) per append.
    QRectF bounds() const;

    // The lowest and the highest y of the points from..to (from <= to, both
    // held), each with the first index where it occurs. `finite` is false, and
    // the rest meaningless, when one of the points has a non-finite x or y: a
    // gap that the caller draws point by point.
    struct Extremes {
        float lo = 0, hi = 0;
        int loAt = 0, hiAt = 0;
        bool finite = false;
    };
    Extremes extremes(int from, int to) const;

    // True while every x is at least the x before it: then the look-ups below work
    // by binary search. Only then are they meaningful.
    bool xNonDecreasing() const { return m_xSorted; }
    // First index whose x is >= v (size() when none).
    int lowerBound(double v) const;
    // First index whose x is > v (size() when none).
    int upperBound(double v) const;

private:
    // The extremes of one aligned block; lo is NaN when the block holds a point
    // that is not finite. Offsets are from the block's first point.
    struct Block {
        float lo, hi;
        quint16 loAt, hiAt;
    };
    static constexpr int kFirstShift = 3;  // the smallest blocks hold 8 points
    static constexpr int kLevels = 13;     // up to 32768 points
    // Adds the point of this serial to its block; `finite`: its x and y both are.
    void summarize(qint64 serial, float y, bool finite);
    void foldUp(qint64 block);
    // Rings hold a power of two of blocks, so the slot of a block is a mask.
    const Block& block(int level, qint64 index) const {
        const std::vector<Block>& ring = m_levels[static_cast<size_t>(level)];
        return ring[static_cast<size_t>(index) & (ring.size() - 1)];
    }
    Block& block(int level, qint64 index) {
        std::vector<Block>& ring = m_levels[static_cast<size_t>(level)];
        return ring[static_cast<size_t>(index) & (ring.size() - 1)];
    }

    int physical(int i) const {
        const int p = m_head + i;
        return p >= m_capacity ? p - m_capacity : p;
    }

    int m_capacity;
    std::vector<float> m_x;
    std::vector<float> m_y;
    // Per level, a ring of the blocks that the points held can cover: a block
    // is read only while all its points are held, so its entry is still there.
    std::array<std::vector<Block>, kLevels> m_levels;
    int m_head = 0;  // physical index of logical point 0
    int m_size = 0;
    qint64 m_firstSerial = 0;
    bool m_xSorted = true;
    bool m_hasBounds = false;
    double m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0;
};

}  // namespace charts
