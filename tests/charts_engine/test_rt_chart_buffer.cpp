/*
 * Checks a fixed-capacity buffer of x/y points and the growable float array whose entries it can
 * read without copying. Held points are addressed by an index that starts at the oldest, and
 * counted by serials that run on as points drop out. The tests fill a buffer through append or
 * appendInPlace, then compare what it reads back with hand-worked tables, the standard searches or
 * a plain scan. Order matters in places: the arrays are written before a run is appended, and a
 * value changed later is followed by refresh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "charts/engine/rt_chart_buffer.h"

namespace charts {
namespace {

// Copies x out in index order, oldest first, so a wrapped buffer can be compared with a plain
// vector or handed to the standard algorithms.
std::vector<float> xsOf(const RtChartBuffer& b) {
    std::vector<float> xs;
    for (int i = 0; i < b.size(); ++i) {
        xs.push_back(b.x(i));
    }
    return xs;
}

// Gives point i the values x = i and y = 10 * i, so a test can tell from any held point whether
// its x and y stayed together.
void appendRange(RtChartBuffer& b, int first, int count) {
    std::vector<float> x, y;
    for (int i = first; i < first + count; ++i) {
        x.push_back(static_cast<float>(i));
        y.push_back(static_cast<float>(10 * i));
    }
    b.append(x.data(), y.data(), count);
}

TEST(RtChartBuffer, FullBufferDropsTheOldestAndKeepsOrder) {
    struct Case {
        const char* name;
        int capacity;
        std::vector<int> batches;  // sizes of the appends, points numbered on
        std::vector<float> held;
        qint64 beginSerial;
    };
    // In WrapsSeveralTimes, nine points numbered 0 to 8 go into room for three. Points 6, 7 and 8
    // remain, six were dropped, so the begin serial is 6 and the end serial 9.
    const Case cases[] = {
        {"WithinCapacity", 5, {3}, {0, 1, 2}, 0},
        {"OnePastCapacity", 5, {5, 1}, {1, 2, 3, 4, 5}, 1},
        {"WrapsSeveralTimes", 3, {2, 2, 2, 2, 1}, {6, 7, 8}, 6},
        {"OneCallLongerThanCapacity", 4, {10}, {6, 7, 8, 9}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtChartBuffer b(c.capacity);
        int next = 0;
        for (int n : c.batches) {
            appendRange(b, next, n);
            next += n;
        }
        EXPECT_EQ(xsOf(b), c.held);
        EXPECT_EQ(b.beginSerial(), c.beginSerial);
        // next counts the points ever appended, so the end serial is one past the newest point,
        // however many were dropped.
        EXPECT_EQ(b.endSerial(), next);
        for (int i = 0; i < b.size(); ++i) {
            EXPECT_EQ(b.y(i), 10 * b.x(i));
        }
    }
}

TEST(RtChartBuffer, AppendReportsHowManyPointsLeft) {
    RtChartBuffer b(4);
    std::vector<float> v(6, 1.0f);
    EXPECT_EQ(b.append(v.data(), v.data(), 3), 0);
    EXPECT_EQ(b.append(v.data(), v.data(), 3), 2);
    // The result counts points that never stay as well as those pushed out: the 4 held plus the
    // first 2 of these 6 make 6. The call before it had 3 + 3 points for 4 places, hence 2.
    EXPECT_EQ(b.append(v.data(), v.data(), 6), 6);
}

TEST(RtChartBuffer, ClearKeepsCountingSerials) {
    RtChartBuffer b(10);
    appendRange(b, 0, 4);
    b.clear();
    EXPECT_TRUE(b.isEmpty());
    // An emptied buffer begins where it ended, so a serial is not given out twice even though the
    // x values below start at 0 again.
    EXPECT_EQ(b.beginSerial(), 4);
    appendRange(b, 0, 2);
    EXPECT_EQ(b.endSerial(), 6);
}

TEST(RtChartBuffer, BoundsWidenWithFinitePointsOnly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RtChartBuffer b(100);
    // Negative width marks bounds that hold no point, which a zero-sized rectangle at the origin
    // would not show.
    EXPECT_LT(b.bounds().width(), 0.0);
    b.append(1.0f, 5.0f);
    b.append(2.0f, nan);
    b.append(3.0f, -2.0f);
    // The arguments are left, top, width and height, with the lowest y as top: x runs from 1 to 3
    // and y from -2 to 5, giving 2 by 7.
    EXPECT_EQ(b.bounds(), QRectF(1.0, -2.0, 2.0, 7.0));
    b.clear();
    EXPECT_LT(b.bounds().width(), 0.0);
}

TEST(RtChartBuffer, SortedFlagFollowsTheXOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> xs;
        bool sorted;
    };
    // A binary search on x is valid only while x never steps back. Equal neighbours keep that
    // order, while a NaN breaks it because it compares false with everything.
    const Case cases[] = {
        {"Rising", {0, 1, 2}, true},
        {"RepeatedX", {0, 1, 1, 2}, true},  // a halved buffer repeats its newest time
        {"StepBack", {0, 2, 1}, false},
        {"NaNx", {0, nan, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtChartBuffer b(100);
        for (float x : c.xs) {
            b.append(x, 0.0f);
        }
        EXPECT_EQ(b.xNonDecreasing(), c.sorted);
        b.clear();
        EXPECT_TRUE(b.xNonDecreasing());
    }
}

TEST(RtChartBuffer, BinarySearchesMatchTheStandardOnesAcrossTheWrap) {
    RtChartBuffer b(8);
    // Eleven points into eight places drop 0, 1 and 1, leaving 2, 4, 4, 4, 7, 9, 12, 12. Searching
    // for 4 must then give 1 and 4, and for the dropped 1 it gives 0 both times.
    const std::vector<float> xs = {0, 1, 1, 2, 4, 4, 4, 7, 9, 12, 12};
    for (float x : xs) {
        b.append(x, 0.0f);
    }
    const std::vector<float> held = xsOf(b);
    ASSERT_EQ(held.size(), 8u);
    for (double v : {-1.0, 1.0, 2.0, 3.0, 4.0, 5.5, 12.0, 13.0}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(b.lowerBound(v), std::lower_bound(held.begin(), held.end(), v) - held.begin());
        EXPECT_EQ(b.upperBound(v), std::upper_bound(held.begin(), held.end(), v) - held.begin());
    }
}

// Points appended in place are read where they are while each append goes on
// with the run held; any other append copies what is held first, so the
// buffer always holds the points it was given, in order.
TEST(RtChartBuffer, InPlaceWhileOneRunElseCopied) {
    struct Append {
        int xOffset, yOffset, n;
    };
    struct Case {
        const char* name;
        int capacity;
        std::vector<Append> appends;
        bool inPlace;            // read in place at the end
        std::vector<int> held;   // entries of the points held
        qint64 beginSerial;
        int zeros = 0;           // and then this many points that read 0
    };
    // In FullRunDropsItsOldest the second append starts at entry 3, just where the first ended, so
    // the run goes on and only its start moves to 2. In SameRowAgainIsCopied entry 2 is appended
    // twice, which one unbroken run cannot express.
    const Case cases[] = {
        {"OneRun", 100, {{3, 3, 4}, {7, 7, 1}, {8, 8, 2}}, true, {3, 4, 5, 6, 7, 8, 9}, 0},
        {"FullRunDropsItsOldest", 4, {{0, 0, 3}, {3, 3, 3}}, true, {2, 3, 4, 5}, 2},
        {"OneCallLongerThanCapacity", 3, {{0, 0, 2}, {2, 2, 5}}, true, {4, 5, 6}, 4},
        {"SameRowAgainIsCopied", 100, {{0, 0, 3}, {2, 2, 2}}, false, {0, 1, 2, 2, 3}, 0},
        {"GapIsCopied", 100, {{0, 0, 2}, {5, 5, 1}}, false, {0, 1, 5}, 0},
        {"XOffsetApartIsCopied", 100, {{0, 1, 2}}, true, {1, 2}, 0},
        // Beyond the storage the arrays took so far: 0, copied.
        {"NotHeldYetReadsZero", 4000, {{48, 48, 2}, {50, 50, 3000}}, false, {48, 49}, 0, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PenArray xs(4000), ys(4000);
        for (int i = 0; i < 50; ++i) {
            xs.set(i, static_cast<float>(i));
            ys.set(i, static_cast<float>(10 * i));
        }
        RtChartBuffer b(c.capacity);
        for (const Append& a : c.appends) b.appendInPlace(xs, a.xOffset, ys, a.yOffset, a.n);
        EXPECT_EQ(b.readsInPlace(), c.inPlace);
        const int written = static_cast<int>(c.held.size());
        ASSERT_EQ(b.size(), written + c.zeros);
        for (int i = 0; i < b.size(); ++i) {
            // held names entries of ys, where entry k holds 10 * k; x is not compared here.
            const float expected = i < written ? 10.0f * c.held[static_cast<size_t>(i)] : 0.0f;
            ASSERT_EQ(b.y(i), expected) << i;
        }
        // Copied cases skip this check, so their serial in the table has no effect.
        if (c.inPlace) EXPECT_EQ(b.beginSerial(), c.beginSerial);
    }
}

// A refresh (values changed in place) numbers the points anew, so whoever
// drew them by serial draws them again, and the summary follows the values.
TEST(RtChartBuffer, RefreshRenumbersAndTakesTheNewValues) {
    PenArray xs(64), ys(64);
    for (int i = 0; i < 64; ++i) {
        xs.set(i, static_cast<float>(i));
        ys.set(i, 1.0f);
    }
    RtChartBuffer b(100);
    b.appendInPlace(xs, 0, ys, 0, 64);
    const qint64 end = b.endSerial();
    ys.set(40, 9.0f);
    b.refresh();
    EXPECT_EQ(b.size(), 64);
    // Starting at or past the old end means no serial from before the refresh can stand for a
    // point after it.
    EXPECT_GE(b.beginSerial(), end);
    EXPECT_TRUE(b.readsInPlace());
    EXPECT_EQ(b.extremes(0, 63).hi, 9.0f);
    EXPECT_EQ(b.extremes(0, 63).hiAt, 40);
    // After detach the buffer keeps its own values, so entry 40 stays 9 when the array changes.
    b.detach();
    ys.set(40, -5.0f);  // no longer read
    EXPECT_FALSE(b.readsInPlace());
    EXPECT_EQ(b.y(40), 9.0f);
}

TEST(PenArray, EntriesReadZeroUntilWrittenAndStorageGrowsWithTheHighestWritten) {
    PenArray a(28801);
    EXPECT_EQ(a.held(), 0);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[28800], 0.0f);
    EXPECT_EQ(a[-1], 0.0f);
    a.set(5, 2.5f);
    // Writing entry 5 needs at least six places; the exact growth step is left open.
    EXPECT_GE(a.held(), 6);
    EXPECT_LT(a.held(), 28801) << "storage follows the entries written, not the length";
    EXPECT_EQ(a[5], 2.5f);
    a.set(28800, 1.0f);
    a.set(28801, 7.0f);  // outside: ignored
    EXPECT_EQ(a.held(), 28801);
    EXPECT_EQ(a[5], 2.5f) << "growing keeps the entries";
    a.zero();
    EXPECT_EQ(a[28800], 0.0f);
    // Zeroing clears the values but keeps the storage.
    EXPECT_EQ(a.held(), 28801);
}

// The block summary against a brute-force scan of the points held: the lowest
// and highest y of any run, each at its first index, before and after the ring
// wraps, across clears and appends longer than the buffer, with gaps.
TEST(RtChartBuffer, ExtremesMatchAScanOfThePointsHeld) {
    struct Case {
        const char* name;
        int capacity;
        int appends;
        double gapChance;
    };
    const Case cases[] = {
        {"Tiny", 1, 50, 0.0},           {"BelowOneBlock", 7, 300, 0.0},
        {"OneBlock", 8, 300, 0.0},      {"Odd", 1001, 4000, 0.0},
        {"WithGaps", 1001, 4000, 0.01}, {"ChartSized", 28801, 40000, 0.0005},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixed seed repeats the same draws, so a failing case can be run again.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_int_distribution<int> level(-3, 3);  // few levels: many ties
        RtChartBuffer b(c.capacity);
        // x keeps rising through rounds and clears, and stays small enough for a float to count
        // exactly.
        float x = 0;
        for (int round = 0; round < 6; ++round) {
            // Appends of one point and of batches, some longer than the buffer;
            // a clear now and then.
            int appended = 0;
            while (appended < c.appends) {
                const int n =
                    unit(rng) < 0.7f ? 1 : 1 + static_cast<int>(unit(rng) * 1.5f * c.capacity);
                std::vector<float> xs(n), ys(n);
                for (int i = 0; i < n; ++i) {
                    xs[i] = x++;
                    ys[i] = unit(rng) < c.gapChance ? nan : static_cast<float>(level(rng));
                }
                b.append(xs.data(), ys.data(), n);
                appended += n;
            }
            // The single point after the clear keeps the buffer non-empty, which the clamps to
            // size() - 1 below rely on. Later rounds then build on a cleared buffer.
            if (round == 3) {
                b.clear();
                b.append(x++, 1.0f);
            }
            for (int q = 0; q < 300; ++q) {
                int from = static_cast<int>(unit(rng) * b.size());
                int to = static_cast<int>(unit(rng) * b.size());
                // The float draw can round up to 1, which would give size(), one past the last
                // index.
                from = std::min(from, b.size() - 1);
                to = std::min(to, b.size() - 1);
                if (from > to) std::swap(from, to);
                bool finite = true;
                // The start value may be NaN, so the first finite y replaces it. Strict
                // comparisons then keep the earliest index on a tie: for 2, -1, -1 from index 0,
                // loAt is 1.
                float lo = b.y(from), hi = lo;
                int loAt = from, hiAt = from;
                for (int i = from; i <= to; ++i) {
                    if (!std::isfinite(b.y(i))) {
                        finite = false;
                    } else if (b.y(i) < lo || !std::isfinite(lo)) {
                        lo = b.y(i);
                        loAt = i;
                    }
                    if (std::isfinite(b.y(i)) && (b.y(i) > hi || !std::isfinite(hi))) {
                        hi = b.y(i);
                        hiAt = i;
                    }
                }
                const RtChartBuffer::Extremes e = b.extremes(from, to);
                ASSERT_EQ(e.finite, finite) << from << ".." << to;
                // One gap anywhere in the run makes finite false, and then only that flag is
                // compared.
                if (finite) {
                    ASSERT_EQ(e.lo, lo) << from << ".." << to;
                    ASSERT_EQ(e.hi, hi) << from << ".." << to;
                    ASSERT_EQ(e.loAt, loAt) << from << ".." << to;
                    ASSERT_EQ(e.hiAt, hiAt) << from << ".." << to;
                }
            }
        }
    }
}

}  // namespace
}  // namespace charts
