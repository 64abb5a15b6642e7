#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "charts/engine/rt_chart_buffer.h"

namespace charts {
namespace {

std::vector<float> xsOf(const RtChartBuffer& b) {
    std::vector<float> xs;
    for (int i = 0; i < b.size(); ++i) {
        xs.push_back(b.x(i));
    }
    return xs;
}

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
    EXPECT_EQ(b.append(v.data(), v.data(), 6), 6);
}

TEST(RtChartBuffer, ClearKeepsCountingSerials) {
    RtChartBuffer b(10);
    appendRange(b, 0, 4);
    b.clear();
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.beginSerial(), 4);
    appendRange(b, 0, 2);
    EXPECT_EQ(b.endSerial(), 6);
}

TEST(RtChartBuffer, BoundsWidenWithFinitePointsOnly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RtChartBuffer b(100);
    EXPECT_LT(b.bounds().width(), 0.0);
    b.append(1.0f, 5.0f);
    b.append(2.0f, nan);
    b.append(3.0f, -2.0f);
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

}  // namespace
}  // namespace charts
