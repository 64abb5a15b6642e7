/*
 * Checks the arithmetic behind the chart axes: decimal places of the scales, growth and scrolling
 * of the time window, rounding of a Y window, and the cached extremes of a series. The scaling
 * functions tested for it return an empty optional when there is nothing to apply, so tests look
 * at presence before value. tidyYWindow also widens the bounds passed to it, which makes the order
 * of calls on one YBounds matter. Seeded random runs add to the fixed examples, checked against a
 * property or a brute-force scan.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "charts/engine/chart_scaling.h"

namespace {

using charts::grownTimeWidth;
using charts::SeriesExtremes;
using charts::tidyYWindow;
using charts::ValueRange;
using charts::xScalePlaces;
using charts::YBounds;
using charts::yScalePlaces;

TEST(ScalePlaces, YPlacesDropJustBelowEachPowerOfTen) {
    struct Case {
        float height;
        int places;
    };
    // The step comes slightly before the power of ten: 9.97 still has 2 places, while 9.98 already
    // has 1. The table runs from 4 places for the smallest heights to 0 for the largest.
    const Case cases[] = {{0.01f, 4}, {0.05f, 4}, {0.1f, 3},   {0.5f, 3},    {0.998f, 2},
                          {1.0f, 2},  {5.0f, 2},  {9.97f, 2},  {9.98f, 1},   {10.0f, 1},
                          {99.7f, 1}, {99.8f, 0}, {100.0f, 0}, {1000.0f, 0}, {10000.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(yScalePlaces(c.height), c.places);
    }
}

TEST(ScalePlaces, HeightWithoutLogarithmLeavesThePlaces) {
    // The empty result lets a caller keep the places it had, instead of deriving them from a
    // logarithm that does not exist or is not finite.
    for (float h : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(yScalePlaces(h).has_value());
    }
}

TEST(ScalePlaces, XPlacesFollowTheWidthInDisplayUnits) {
    struct Case {
        float width;   // minutes
        float factor;  // display units per minute
        int places;
    };
    // The product of width and factor decides. Half a minute at 60 units per minute is 30 and
    // needs no decimal place, while 0.05 minutes is 3 and gets one.
    const Case cases[] = {{5.0f, 1.0f, 1},  {37.0f, 1.0f, 0},          {30.0f, 1.0f, 0},
                          {0.5f, 60.0f, 0}, {0.05f, 60.0f, 1},         {120.0f, 1 / 60.0f, 1},
                          {0.1f, 60.0f, 1}, {2880.0f, 1 / 1440.0f, 1}, {100.0f, 1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(xScalePlaces(c.width, c.factor), c.places);
    }
    // A product of zero or below has no logarithm, whichever of the two factors causes it.
    EXPECT_FALSE(xScalePlaces(0.0f, 1.0f).has_value());
    EXPECT_FALSE(xScalePlaces(5.0f, 0.0f).has_value());
    EXPECT_FALSE(xScalePlaces(5.0f, -1.0f).has_value());
}

TEST(XGrowth, SpanRoundsUpToAWholeMultipleOfItsPowerOfTen) {
    struct Case {
        const char* name;
        float newest;  // minutes, window starting at 0
        float factor;
        double width;  // minutes
    };
    // A span of 37.2 has the step 10 and grows to 40. In hours, 99.99 minutes are 1.67, which
    // grows to 2 hours and comes back as 120 minutes. Half a second grows to one whole second.
    const Case cases[] = {
        {"37.2 min in minutes", 37.2f, 1.0f, 40.0},
        {"61 min in minutes", 61.0f, 1.0f, 70.0},
        {"newest row on the end", 40.0f, 1.0f, 40.0},
        {"99.99 min in hours", 99.99f, 1 / 60.0f, 120.0},
        {"0.75 min in seconds", 0.75f, 60.0f, 50.0 / 60.0},
        {"0.5 s in seconds", 0.5f / 60.0f, 60.0f, 1.0 / 60.0},
        // An excess below a thousandth of the step still grows to the next one.
        {"40.005 min in minutes", 40.005f, 1.0f, 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto w = grownTimeWidth(0.0f, c.newest, c.factor);
        ASSERT_TRUE(w.has_value());
        // The tolerance scales with the width, because factors such as 1/60 are not exact in a
        // float.
        EXPECT_NEAR(*w, c.width, 1e-5 * c.width);
        // The newest row must still fit after the width is narrowed to float, also in the case
        // where it lies exactly on the end.
        EXPECT_GE(static_cast<float>(*w), c.newest);
    }
}

TEST(XGrowth, TheStartStaysAndTheSpanCountsFromIt) {
    // The span of 37.2 is rounded, not the end time, so the window runs from 10 to 50.
    const auto w = grownTimeWidth(10.0f, 47.2f, 1.0f);  // span 37.2
    ASSERT_TRUE(w.has_value());
    EXPECT_DOUBLE_EQ(*w, 40.0);
    // A newest row on or before the start leaves no span to round.
    EXPECT_FALSE(grownTimeWidth(10.0f, 10.0f, 1.0f).has_value());
    EXPECT_FALSE(grownTimeWidth(10.0f, 5.0f, 1.0f).has_value());
    EXPECT_FALSE(grownTimeWidth(0.0f, 5.0f, 0.0f).has_value());
}

TEST(XGrowth, ScrollWindowEndsOnePercentPastTheRowBeforeTheNewest) {
    // The end is 30 plus 1 % of the width 10, so 30.1, and the start lies one width before it at
    // 20.1.
    const double start = charts::scrollWindowStart(30.0f, 10.0f);
    EXPECT_NEAR(start, 20.1, 1e-9);
    EXPECT_NEAR(start + 10.0, 30.1, 1e-9);
}

TEST(TidyYWindow, PartExamples) {
    struct Case {
        const char* name;
        float bottom, height;
        double newBottom, newHeight;
        float boundsBottom, boundsTop;
    };
    // Traced for -0.3 with height 0.2: the window ends at -0.1, but the bounds already reach 1, so
    // they become -0.3 to 1. Their span of 1.3 rounds up to 2 and the bottom rounds down to -0.4.
    const Case cases[] = {
        {"0 to 5 stays", 0.0f, 5.0f, 0.0, 5.0, 0.0f, 5.0f},
        {"0 to 1234", 0.0f, 1234.0f, 0.0, 2000.0, 0.0f, 1234.0f},
        {"-37 height 100", -37.0f, 100.0f, -40.0, 100.0, -37.0f, 63.0f},
        {"-0.3 height 0.2", -0.3f, 0.2f, -0.4, 2.0, -0.3f, 1.0f},
        {"990 height 20, bottom follows the lowest bottom", 990.0f, 20.0f, 0.0, 20.0, 0.0f,
         1010.0f},
        {"span 1002", 0.0f, 1002.0f, 0.0, 2000.0, 0.0f, 1002.0f},
        {"span 1000.5 drops the excess", 0.0f, 1000.5f, 0.0, 1000.0, 0.0f, 1000.5f},
        {"exact power of ten", 0.0f, 1000.0f, 0.0, 1000.0, 0.0f, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs new bounds, since those widened by an earlier case would change the
        // rounding.
        YBounds b;
        const auto w = tidyYWindow(b, c.bottom, c.height);
        ASSERT_TRUE(w.has_value());
        EXPECT_NEAR(w->bottom, c.newBottom, 1e-6);
        EXPECT_NEAR(w->height, c.newHeight, 1e-6);
        EXPECT_FLOAT_EQ(b.bottom, c.boundsBottom);
        EXPECT_FLOAT_EQ(b.top, c.boundsTop);
    }
}

TEST(TidyYWindow, WindowInsideTheBoundsChangesNothing) {
    YBounds b;
    // The window 0.2 to 0.7 lies inside the starting bounds 0 to 1.
    EXPECT_FALSE(tidyYWindow(b, 0.2f, 0.5f).has_value());
    EXPECT_FLOAT_EQ(b.bottom, 0.0f);
    EXPECT_FLOAT_EQ(b.top, 1.0f);
    // Bounds only widen: a later window inside them changes nothing either.
    ASSERT_TRUE(tidyYWindow(b, -10.0f, 20.0f).has_value());
    EXPECT_FALSE(tidyYWindow(b, -5.0f, 10.0f).has_value());
    EXPECT_FLOAT_EQ(b.bottom, -10.0f);
    EXPECT_FLOAT_EQ(b.top, 10.0f);
}

TEST(TidyYWindow, NewestValuesInsideKeepTheRoundedWindow) {
    YBounds b;
    // The rounded window is -40 to 60. It holds -37, so the height stays at 100.
    const auto w = tidyYWindow(b, -37.0f, 100.0f, ValueRange{-37.0f, -37.0f});
    ASSERT_TRUE(w.has_value());
    EXPECT_DOUBLE_EQ(w->bottom, -40.0);
    EXPECT_DOUBLE_EQ(w->height, 100.0);
}

TEST(TidyYWindow, NewestValueOutsideTheRoundedWindowWidensIt) {
    struct Case {
        const char* name;
        float bottom, height, newest;
        double newBottom, newHeight;
    };
    // For -37 with height 100 the rounded window ends at 60 and misses the newest value 63.
    // Counted from -40 the span is 103, which rounds up to 200.
    const Case cases[] = {
        // The rounded range would follow the lowest bottom 0 up to 20 only.
        {"990 height 20", 990.0f, 20.0f, 1010.0f, 0.0, 2000.0},
        {"-37 height 100, newest on the top", -37.0f, 100.0f, 63.0f, -40.0, 200.0},
        {"excess dropped past the newest", 0.0f, 1000.5f, 1000.5f, 0.0, 2000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YBounds b;
        const auto w = tidyYWindow(b, c.bottom, c.height, ValueRange{c.newest, c.newest});
        ASSERT_TRUE(w.has_value());
        EXPECT_NEAR(w->bottom, c.newBottom, 1e-6);
        EXPECT_NEAR(w->height, c.newHeight, 1e-6);
    }
}

// Whatever window the widening hands over, the tidy window shows the newest
// values that lay inside it.
TEST(TidyYWindow, NeverLeavesTheNewestValuesOutside) {
    // The fixed seed makes a failing step repeatable with the same standard library.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> exponent(-3.0f, 4.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    for (int i = 0; i < 20000; ++i) {
        // Exponents from -3 to 4 spread the scale from a thousandth to ten thousand.
        const float scale = std::pow(10.0f, exponent(rng));
        // The bottom is at most 0 and the top at least 1, so these bounds contain the starting
        // ones.
        YBounds b{-std::abs(unit(rng)) * scale, 1.0f + std::abs(unit(rng)) * scale};
        // Three times the scale puts windows inside, across and outside the bounds.
        const float bottom = unit(rng) * scale * 3.0f;
        // The lower limit keeps the height above zero even when the random share is 0.
        const float height = std::max(scale * share(rng), 1e-3f);
        const float top = bottom + height;
        const float v1 = bottom + share(rng) * height;
        // One of the two values sits exactly on an edge of the window, where rounding is most
        // likely to lose it.
        const float v2 = share(rng) < 0.5f ? bottom : top;
        const ValueRange newest{std::min(v1, v2), std::max(v1, v2)};
        // The call changes the bounds in place, so a copy is kept for the failure message.
        const YBounds before = b;
        const auto w = tidyYWindow(b, bottom, height, newest);
        // An empty result leaves the window as it was, and the values were chosen from inside it.
        if (!w) continue;
        SCOPED_TRACE(testing::Message() << "bounds " << before.bottom << ".." << before.top
                                        << " window " << bottom << " + " << height);
        const float wb = static_cast<float>(w->bottom);
        const float wt = wb + static_cast<float>(w->height);
        // The slack is relative to the height and absorbs the rounding of the float sums.
        const double slack = w->height * 1e-6;
        ASSERT_LE(wb, newest.min + slack);
        ASSERT_GE(wt, newest.max - slack);
        ASSERT_GT(w->height, 0.0);
    }
}

// ---- extremes against a brute-force scan -----------------------------------------

SeriesExtremes::Range bruteForce(const std::vector<float>& s, int n) {
    SeriesExtremes::Range r;
    // Index 0 is skipped, and n is the last index included, not a count.
    for (int i = 1; i <= n; ++i) {
        if (!std::isfinite(s[i])) continue;
        // The first finite value sets both limits. The flag must be raised only after both lines
        // have read it.
        r.min = r.any ? std::min(r.min, s[i]) : s[i];
        r.max = r.any ? std::max(r.max, s[i]) : s[i];
        r.any = true;
    }
    return r;
}

// The limits are compared only when a value was found. They must match exactly, because both sides
// pick elements of the same series.
void expectSame(const SeriesExtremes::Range& a, const SeriesExtremes::Range& b) {
    ASSERT_EQ(a.any, b.any);
    if (a.any) {
        EXPECT_EQ(a.min, b.min);
        EXPECT_EQ(a.max, b.max);
    }
}

TEST(SeriesExtremes, GrowingSeriesIsScannedOnce) {
    std::vector<float> s(28801, 0.0f);
    SeriesExtremes e;
    for (int n = 1; n <= 28800; ++n) {
        // The amplitude grows with n, so new extremes keep appearing among the added entries.
        s[n] = std::sin(n * 0.01f) * n;
        // Comparing at a few lengths keeps the brute force affordable; it rescans from the start
        // each time.
        if (n % 997 == 0 || n == 28800) expectSame(e.over(s.data(), n), bruteForce(s, n));
    }
    // The first query is the one full scan. Later queries may only look at entries added since.
    EXPECT_EQ(e.fullScans(), 1);
    EXPECT_EQ(e.covered(), 28800);
}

TEST(SeriesExtremes, FollowsEveryWayTheValuesChange) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    std::vector<float> s(2001, 0.0f);
    SeriesExtremes e;
    // The last index in use. It stays between 1 and 2000, the end of the vector.
    int n = 1;
    quint64 key = 1;
    for (int step = 0; step < 3000; ++step) {
        switch (pick(rng)) {
            case 0: {  // rows rewritten from some row on, and said so
                const int first = std::uniform_int_distribution<int>(1, n)(rng);
                for (int i = first; i <= n; ++i) s[i] = value(rng);
                // The call is needed because an inner entry may now exceed the old limits while
                // the old extremes are still in place.
                e.rewritten(first);
                break;
            }
            case 1:  // recomputed from other settings (a new key)
                // Doubling widens the values to ±200, so old limits can be exceeded with only the
                // new key to announce it.
                for (int i = 1; i <= n; ++i) s[i] = value(rng) * 2.0f;
                ++key;
                break;
            case 2:  // halved: fewer entries
                // The smaller count is the only sign that the entries changed. At n = 1 it can't
                // shrink, but the single entry is itself the extreme, so its change is noticed.
                n = std::max(1, n / 2);
                for (int i = 1; i <= n; ++i) s[i] = value(rng);
                break;
            case 3:  // an entry that is no number
                if (n < 2000) s[++n] = pick(rng) < 5 ? NAN : INFINITY;
                break;
            default:  // appended rows
                // Appends one to ten entries, fewer when the vector's end is reached.
                for (int k = pick(rng); k >= 0 && n < 2000; --k) s[++n] = value(rng);
                break;
        }
        SCOPED_TRACE(step);
        // The same object is queried after each step, so an error in its cached state carries over
        // and shows up later.
        expectSame(e.over(s.data(), n, key), bruteForce(s, n));
    }
}

TEST(SeriesExtremes, ChangedExtremeIsNoticedWithoutBeingTold) {
    std::vector<float> s = {0.0f, 3.0f, -2.0f, 5.0f, 1.0f};
    SeriesExtremes e;
    expectSame(e.over(s.data(), 4), bruteForce(s, 4));
    s[3] = 0.5f;  // the maximum was rewritten in place
    s[2] = 0.0f;  // and so was the minimum
    expectSame(e.over(s.data(), 4), bruteForce(s, 4));
    // The first query counts as one scan, and losing the remembered extremes forces the second.
    // The limits are then 0 and 3.
    EXPECT_EQ(e.fullScans(), 2);
}

TEST(SeriesExtremes, NoFiniteValueGivesNoRange) {
    std::vector<float> s = {0.0f, NAN, INFINITY, -INFINITY};
    SeriesExtremes e;
    EXPECT_FALSE(e.over(s.data(), 3).any);
    EXPECT_FALSE(e.over(s.data(), 0).any);
    // A null series must give no range even though the count says 3.
    EXPECT_FALSE(e.over(nullptr, 3).any);
}

}  // namespace
