#pragma once

#include <QRectF>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <vector>

#include "charts/engine/pen_array.h"

namespace charts {

// A read-only view of a float array (std::vector, std::array, QVector, or pointer and
// length), so that a bulk append can check offsets against the array it was given.
// A pen buffer (PenArray) gives its whole length: the entries it does not hold
// yet read 0, through array().
class FloatSpan {
public:
    constexpr FloatSpan() = default;
    constexpr FloatSpan(const float* data, int size) : m_data(data), m_size(data ? size : 0) {}
    template <class Container, class = decltype(std::declval<const Container&>().data())>
    FloatSpan(const Container& c) : m_data(c.data()), m_size(static_cast<int>(c.size())) {}
    FloatSpan(const PenArray& a) : m_data(a.data()), m_size(a.size()), m_array(&a) {}

    // Entries 0..size() - 1; of a pen buffer only those it holds.
    const float* data() const { return m_data; }
    int size() const { return m_size; }
    const PenArray* array() const { return m_array; }
    bool isNull() const { return !m_data && !m_array; }
    // Entry i (0 <= i < size()).
    float at(int i) const { return m_array ? (*m_array)[i] : m_data[i]; }

private:
    const float* m_data = nullptr;
    int m_size = 0;
    const PenArray* m_array = nullptr;
};

// The points of one chart channel: at most capacity() (x, y) pairs; appending
// past it drops the oldest. Every operation on the newest end is O(1) per
// point, whatever the number of points held, because the per-row step appends
// one point to every channel of every chart.
//
// The points live in one of two places. Copied points go into the buffer's own
// storage, taken on the first append and grown as it fills, a ring once full.
// Points appended in place stay in the caller's arrays (PenArray) and are read
// there: a chart window's pen values are held once, by the window, and the
// channel only remembers where its run of them begins. That lasts while the
// points held are one run of the same two arrays, each append continuing it;
// any other append first copies the points held into the own storage.
//
// Points carry serial numbers that keep counting across drops and clears, so a
// painter can remember "painted up to serial s" and find what is new. Points
// whose values may have changed (refresh) are numbered anew: a serial names
// one value for good.
//
// Beside the points the buffer keeps a summary of their y extremes: for blocks
// of 32, 64, 128, ... points, aligned on the serial numbers, the lowest and the
// highest y and where they lie. It grows with every append (each block is
// folded into the next level once it is complete, so O(1) per point), and lets
// extremes() answer for any run of points by reading about two blocks per
// level, which is what a redraw asks once per pixel column.
class RtChartBuffer {
public:
    explicit RtChartBuffer(int capacity = 28801);

    int capacity() const { return m_capacity; }
    // Empties the buffer and sets a new capacity (at least 1). A new capacity
    // gives back the storage; the same one keeps it for the next points.
    void reset(int capacity);
    void clear();

    // Appends n points (x[i], y[i]), copied. With n above the capacity only the
    // last capacity() points stay. Returns the number of older points dropped.
    int append(const float* x, const float* y, int n);
    void append(float x, float y) { append(&x, &y, 1); }

    // Appends the n points (x[xOffset + k], y[yOffset + k]), read in place
    // while the points held stay one run of both arrays (see above); entries
    // the arrays do not hold yet count as 0 and are copied. The arrays must
    // outlive their use here, and whoever changes an entry held calls
    // refresh() or clears the buffer. Returns the number of points dropped.
    int appendInPlace(const PenArray& x, int xOffset, const PenArray& y, int yOffset, int n);
    // Whether the points are read in the arrays of appendInPlace; which.
    bool readsInPlace() const { return m_inY != nullptr; }
    bool readsFrom(const PenArray* array) const {
        return array && (m_inX == array || m_inY == array);
    }
    const PenArray* sharedX() const { return m_inX; }
    const PenArray* sharedY() const { return m_inY; }
    // The entry of sharedX() that the oldest point held is read at; the
    // points held are read up to sharedXOffset() + size() - 1.
    int sharedXOffset() const { return m_inXOffset; }
    // Copies the points held into the own storage.
    void detach();
    // The values of the points held may have changed in place: the summary and
    // the bounds are taken anew, and the points get new serial numbers.
    void refresh();

    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    float x(int i) const { return xs()[physical(i)]; }
    float y(int i) const { return ys()[physical(i)]; }

    // Calls f(x, y) for the points from..to in order, walking the storage in at
    // most two contiguous pieces (the per-point index arithmetic shows in full
    // redraws).
    template <class F>
    void forEach(int from, int to, F&& f) const {
        int i = std::max(from, 0);
        to = std::min(to, m_size - 1);
        const float* xAll = xs();
        const float* yAll = ys();
        while (i <= to) {
            const int p = physical(i);
            const int run = std::min(to - i + 1, m_capacity - p);
            const float* xp = xAll + p;
            const float* yp = yAll + p;
            for (int k = 0; k < run; ++k) {
                f(xp[k], yp[k]);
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

    // Bytes of storage held: own points and the summary (not the arrays read in
    // place).
    std::size_t storageBytes() const;

private:
    // The extremes of one aligned block; lo is NaN when the block holds a point
    // that is not finite. Offsets are from the block's first point.
    struct Block {
        float lo, hi;
        quint16 loAt, hiAt;
    };
    static constexpr int kFirstShift = 5;  // the smallest blocks hold 32 points
    static constexpr int kLevels = 11;     // up to 32768 points, offsets within 16 bits
    // Takes n new points into the count, summary and bounds; in the own
    // storage (`copy`) they are stored first, in place they are there already.
    int add(const float* x, const float* y, int n, bool copy);
    // Room for `points` points in the own storage and in the summary.
    void reserveStorage(int points);
    void reserveSummary(int points);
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

    // Point i is at xs()[physical(i)]: in place the run starts at its offset
    // and never wraps; the own storage is a ring only once it holds capacity().
    const float* xs() const { return m_inX ? m_inX->data() + m_inXOffset : m_x.data(); }
    const float* ys() const { return m_inY ? m_inY->data() + m_inYOffset : m_y.data(); }
    int physical(int i) const {
        const int p = m_head + i;
        return p >= m_capacity ? p - m_capacity : p;
    }

    int m_capacity;
    std::vector<float> m_x;
    std::vector<float> m_y;
    const PenArray* m_inX = nullptr;
    const PenArray* m_inY = nullptr;
    int m_inXOffset = 0;  // entries of the oldest point held
    int m_inYOffset = 0;
    // Per level, a ring of the blocks that the points held can cover: a block
    // is read only while all its points are held, so its entry is still there.
    std::array<std::vector<Block>, kLevels> m_levels;
    int m_summaryPoints = 0;  // the points the rings have room for
    int m_head = 0;  // physical index of logical point 0
    int m_size = 0;
    qint64 m_firstSerial = 0;
    bool m_xSorted = true;
    bool m_hasBounds = false;
    double m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0;
};

}  // namespace charts
