#include <gtest/gtest.h>

#include "charts/engine/zoom_history.h"

namespace {

using charts::ZoomHistory;
using charts::ZoomView;

// A view told apart by one number.
ZoomView view(double n) { return ZoomView{{n, n + 1, n + 2, n + 3, n + 4, n + 5}}; }

// The user's views: `shown` is on the screen; a zoom saves it and shows the next.
struct Session {
    ZoomHistory h;
    ZoomView shown = view(0);
    void zoom(double next) {
        h.save(shown);
        shown = view(next);
    }
    bool back() {
        const auto v = h.back(shown);
        if (v) shown = *v;
        return v.has_value();
    }
    bool forward() {
        const auto v = h.forward();
        if (v) shown = *v;
        return v.has_value();
    }
};

TEST(ZoomHistory, EmptyHistoryHasNothingToStepTo) {
    Session s;
    EXPECT_FALSE(s.back());
    EXPECT_FALSE(s.forward());
    EXPECT_EQ(s.shown, view(0));
    EXPECT_EQ(s.h.count(), 0);
    EXPECT_EQ(s.h.top(), 0);
}

TEST(ZoomHistory, ZoomOnceBackForwardAndNoFurther) {
    Session s;
    s.zoom(10);
    EXPECT_TRUE(s.h.canStepBack());
    ASSERT_TRUE(s.back());
    EXPECT_EQ(s.shown, view(0));
    EXPECT_FALSE(s.h.canStepBack());  // "Zoom Previous" goes grey
    ASSERT_TRUE(s.forward());
    EXPECT_EQ(s.shown, view(10));
    EXPECT_TRUE(s.h.canStepBack());
    EXPECT_FALSE(s.forward());
    EXPECT_EQ(s.shown, view(10));
}

TEST(ZoomHistory, TwoZoomsBackAndForwardInOrder) {
    Session s;
    s.zoom(10);
    s.zoom(20);
    ASSERT_TRUE(s.back());
    EXPECT_EQ(s.shown, view(10));
    ASSERT_TRUE(s.back());
    EXPECT_EQ(s.shown, view(0));
    EXPECT_FALSE(s.back());
    ASSERT_TRUE(s.forward());
    EXPECT_EQ(s.shown, view(10));
    ASSERT_TRUE(s.forward());
    EXPECT_EQ(s.shown, view(20));
    EXPECT_FALSE(s.forward());
}

// Without a step back there is no row ahead: a step forward must not load a
// row that was never written (all zeros) or one left from long ago.
TEST(ZoomHistory, ForwardIsRefusedUnlessAStepBackWasMade) {
    Session s;
    s.zoom(10);
    EXPECT_FALSE(s.h.canStepForward());
    EXPECT_FALSE(s.forward());
    EXPECT_EQ(s.shown, view(10));
    EXPECT_EQ(s.h.count(), 1);

    // A new zoom after steps back: the rows ahead were written and may be shown.
    s.zoom(20);
    s.zoom(30);
    ASSERT_TRUE(s.back());  // view 20
    ASSERT_TRUE(s.back());  // view 10
    s.zoom(40);
    ASSERT_TRUE(s.forward());
    EXPECT_EQ(s.shown, view(30));  // an old row that follows the new entry
    EXPECT_FALSE(s.forward());
}

TEST(ZoomHistory, FullHistoryDropsTheOldestViews) {
    Session s;
    for (int i = 1; i <= 100; ++i) s.zoom(10.0 * i);  // saves views 0, 10, ..., 990
    EXPECT_EQ(s.h.count(), 99);
    EXPECT_EQ(s.h.row(1), view(10));  // view 0 is gone
    EXPECT_EQ(s.h.top(), 99);

    // The first step back saves the shown view into the full history and drops
    // view 10 as well; 98 steps back reach view 20, where the history ends.
    for (int i = 1; i <= 98; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(s.back());
    }
    EXPECT_EQ(s.shown, view(20));
    EXPECT_FALSE(s.h.canStepBack());
    EXPECT_FALSE(s.back());
    EXPECT_LE(s.h.top(), ZoomHistory::kMaxEntries);

    // Forward walks all the way back to the view shown before the steps back.
    int steps = 0;
    while (s.forward()) ++steps;
    EXPECT_EQ(steps, 98);
    EXPECT_EQ(s.shown, view(1000));
}

}  // namespace
