// The advanced data editor's edit strip without a window: value boxes by
// Action, the strip's place over the selected row and the column fit.

#include <gtest/gtest.h>

#include "advanced/edit_strip.h"

namespace {

// An Action with no value box is still known: "Abs" returns known with count 0, while an empty or
// unlisted text returns known false. The match is by exact letter case, as "linear" shows.
TEST(EditStrip, ValueBoxesByAction) {
    struct Case {
        const char* action;
        bool known;
        int count;
        const char* label1;
        const char* label2;
    };
    const Case cases[] = {
        {"Abs", true, 0, "", ""},
        {"Sum", true, 1, "Nr. of points", ""},
        {"Min", true, 1, "Nr. of points", ""},
        {"Max", true, 1, "Nr. of points", ""},
        {"Mean", true, 2, "Nr. of points", "X-offset [s]"},
        {"Mean50%", true, 2, "Nr. of points", "X-offset [s]"},
        {"Max slope", true, 2, "Nr. of points", "X-offset [s]"},
        {"1/(Konst+Sqrt)", true, 2, "Nr. of points", "X-offset [s]"},
        {"Add datafield", false, 0, "", ""},
        {"", false, 0, "", ""},
        {"linear", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const advanced::ValuePrompts p = advanced::valuePromptsForAction(c.action);
        EXPECT_EQ(p.known, c.known);
        // For an unknown Action only the flag is fixed here; its count and labels are left open,
        // so a caller has to look at known first.
        if (!c.known) continue;
        EXPECT_EQ(p.count, c.count);
        EXPECT_EQ(p.label1, c.label1);
        EXPECT_EQ(p.label2, c.label2);
    }
    const advanced::ValuePrompts user = advanced::userDataPrompts();
    EXPECT_EQ(user.count, 1);
    EXPECT_EQ(user.label1, "name of new datafield");
}

TEST(EditStrip, PlacedOverTheRowWhileItIsInTheBand) {
    // Each left edge is the sum of the widths before it: 500 + 1300 + 1300 + 1000 = 4100 for the
    // last column.
    const advanced::StripColumns columns = advanced::columnsFrom({500, 1300, 1300, 1000, 1000}, 0);
    EXPECT_EQ(columns.left[1], 500);
    EXPECT_EQ(columns.left[4], 4100);

    struct Case {
        const char* name;
        int itemTop;
        bool shown;
    };
    // Both ends of the band belong to it: 150 and 3800 show the strip, one unit further out hides
    // it.
    const Case cases[] = {
        {"row at the top", 150, true},
        {"row above the band", 149, false},
        {"row at the bottom", 3800, true},
        {"row below the band", 3801, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const advanced::StripPlacement s = advanced::placeStrip(0, 360, 4000, c.itemTop, columns);
        EXPECT_EQ(s.shown, c.shown);
    }
    const advanced::StripPlacement s = advanced::placeStrip(0, 360, 4000, 300, columns);
    EXPECT_EQ(s.top, 360 + 300 + 60);
    EXPECT_EQ(s.left, 500 + 60);
    // The right edge of the last column, 5100, less 500 and 30 gives 4570, the strip width that
    // the column fit below works with.
    EXPECT_EQ(s.width, 4100 + 1000 - 500 - 30);
    // Box positions count from the strip's own left edge, 560, not from the list's. The first box
    // starts at 500 - 560 + 30 = -30, a little left of the strip.
    EXPECT_EQ(s.boxLeft[0], -30);
    EXPECT_EQ(s.boxWidth[0], 1300 + 45);
    EXPECT_EQ(s.boxLeft[1], 1800 - 560 + 30);
    EXPECT_EQ(s.boxWidth[1], 1300 + 60);
    EXPECT_EQ(s.boxLeft[2], 3100 - 560 + 60);
    EXPECT_EQ(s.boxLeft[3], 4100 - 560 + 60);
    EXPECT_EQ(s.boxWidth[3], 1000 + 60);
}

TEST(EditStrip, ANarrowListShrinksAllColumns) {
    const std::array<int, 5> widths = {500, 1300, 1300, 1000, 1000};
    // Room enough from column 2 on: 6000 - 500 >= 4570 + 330.
    EXPECT_EQ(advanced::fitStripColumns(widths, 0, 6000, 4570), widths);
    // Too narrow: every column narrows, column 2's left edge read anew.
    const std::array<int, 5> fitted = advanced::fitStripColumns(widths, 0, 4000, 4570);
    const double share = 4570 + 360;
    // The first column is scaled with the old left edge, 500 * 3500 / 4930, cut to 354. The others
    // then use the room right of that new edge, 4000 - 354 = 3646, so the second becomes 961.
    // Scaling all five with one factor would give other widths.
    const int first = int(500 * (4000 - 500) / share);
    EXPECT_EQ(fitted[0], first);
    EXPECT_EQ(fitted[1], int(1300 * (4000 - first) / share));
    EXPECT_EQ(fitted[4], int(1000 * (4000 - first) / share));
    // No strip placed yet (width 0): only a list narrower than 330 from
    // column 2 on shrinks.
    EXPECT_EQ(advanced::fitStripColumns(widths, 0, 900, 0), widths);
}

}  // namespace
