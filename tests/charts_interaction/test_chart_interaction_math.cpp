/*
 * Checks the arithmetic and text building behind chart dragging, arrow keys, tooltips and window
 * averages, with plain values in and plain values out and no chart window opened. A drag becomes
 * four thin frames, which then go to a second function that decides whether the gesture was large
 * enough to count. The key functions take an axis start and length and return the new pair, or the
 * same pair when the key does not apply. The averaging tests share a fixture with small arrays
 * whose means can be worked out by hand. Table rows carry a name that SCOPED_TRACE prints on
 * failure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "charts/engine/chart_interaction_math.h"

namespace {

using namespace charts;

TEST(RubberBand, ABandDraggedUpAndLeftCoversTheSameRectangleAsDownAndRight) {
    const double top = 330;
    // The offset is non-zero so that a frame built without it fails: row 200 of the drag must land
    // at 530.
    const BandFrames down = rubberBandFrames(100, 200, 900, 700, top);
    const BandFrames up = rubberBandFrames(900, 700, 100, 200, top);
    // The vertical sides span the same rows and the horizontal ones the same
    // columns; only which side is which differs.
    EXPECT_EQ(down[0].top(), top + 200);
    // Heights are differences, 700 - 200 = 500, so the top offset must not enter them.
    EXPECT_EQ(down[0].height(), 500);
    EXPECT_EQ(up[0].top(), down[0].top());
    EXPECT_EQ(up[0].height(), down[0].height());
    EXPECT_EQ(down[2].left(), 100);
    EXPECT_EQ(down[2].width(), 800);
    EXPECT_EQ(up[2].left(), down[2].left());
    EXPECT_EQ(up[2].width(), down[2].width());
    // For this drag, frames 0 and 2 run through the start corner and frames 1 and 3 through the
    // end corner. Frames 0 and 1 are the vertical sides, 2 and 3 the horizontal ones.
    EXPECT_EQ(down[0].left(), 100);
    EXPECT_EQ(down[1].left(), 900);
    EXPECT_EQ(down[2].top(), top + 200);
    EXPECT_EQ(down[3].top(), top + 700);
    EXPECT_EQ(down[0].width(), kBandSideTwips);
    EXPECT_EQ(down[2].height(), kBandEdgeTwips);
}

// The limit is strict and both axes must pass it, so a band of 300 by 60 is still refused.
// Direction does not matter: -61 counts like 61.
TEST(RubberBand, OnlyABandAbove60TwipsEachWayZooms) {
    struct Case {
        const char* name;
        double dx, dy;
        bool zooms;
    } cases[] = {{"60 high", 300, 60, false},
                 {"60 wide", 60, 300, false},
                 {"61 by 61", 61, 61, true},
                 {"61 by 61 up and left", -61, -61, true},
                 {"a click", 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bandZooms(rubberBandFrames(500, 500, 500 + c.dx, 500 + c.dy, 0)), c.zooms);
    }
}

// The drag is +300 across and -100 down, so the chart rectangle starting at 0, 330 moves to 300,
// 230. Its far sides follow from the size: 300 + 4000 = 4300 and 230 + 3000 = 3230.
TEST(PanPreview, IsTheChartRectangleShiftedByTheDrag) {
    const BandFrames f = panFrames(1000, 800, 1300, 700, 330, 4000, 3000);
    EXPECT_EQ(f[0], QRectF(300, 230, kBandSideTwips, 3000));
    EXPECT_EQ(f[1], QRectF(4300, 230, kBandSideTwips, 3000));
    EXPECT_EQ(f[2], QRectF(300, 230, 4000, kBandEdgeTwips));
    EXPECT_EQ(f[3], QRectF(300, 3230, 4000, kBandEdgeTwips));
}

// Unlike the rubber band, one axis beyond the limit is enough here, so 61 across with 0 down
// already moves the chart.
TEST(PanPreview, MovesOnlyWhenTheShiftExceeds60TwipsInEitherDirection) {
    struct Case {
        const char* name;
        double dx, dy;
        bool moves;
    } cases[] = {{"60 and 60", 60, -60, false},
                 {"61 across", -61, 0, true},
                 {"61 down", 0, 61, true},
                 {"none", 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both calls need the same top of 330. An undragged frame lies at 0, 330, which is no
        // shift only when measured against that top.
        EXPECT_EQ(panMoves(panFrames(500, 500, 500 + c.dx, 500 + c.dy, 330, 4000, 3000), 330),
                  c.moves);
    }
}

TEST(RubberBand, CornersAreOrderedPerAxis) {
    // The array holds x, y, x, y, so entries 0 and 2 form one pair and 1 and 3 the other. Here 5
    // and 2 swap while 1 and 7 stay, which sorting all four values would get wrong.
    std::array<double, 4> p = {5, 1, 2, 7};
    orderCorners(p);
    EXPECT_EQ(p, (std::array<double, 4>{2, 1, 5, 7}));
}

// A fifth of the height 100 is 20, so Down gives 10 + 20 = 30 and Shift+Up gives 10 - 20 = -10.
// Zooming keeps the centre at 60: height 50 starts at 60 - 25 = 35, height 200 at 60 - 100 = -40.
TEST(ArrowKeys, UpAndDownScrollByAFifthOrZoomAboutTheCentre) {
    const AxisSpan y{10, 100};
    struct Case {
        const char* name;
        // The modifiers are a bit mask in which 3 stands for Ctrl and Shift together. Alt cancels
        // the key, even when Shift is also held.
        int key, shift;
        AxisSpan expected;
    } cases[] = {{"Down", kKeyDown, 0, {30, 100}},
                 {"Shift+Up", kKeyUp, kShiftMask, {-10, 100}},
                 {"Ctrl+Shift+Up zooms in", kKeyUp, 3, {35, 50}},
                 {"Ctrl+Shift+Down zooms out", kKeyDown, 3, {-40, 200}},
                 {"Alt+Up", kKeyUp, kAltMask, y},
                 {"Shift+Alt+Down", kKeyDown, kAltMask | kShiftMask, y},
                 {"Left is no Y key", kKeyLeft, 0, y}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(arrowY(c.key, c.shift, y), c.expected);
    }
}

// A fifth of the width 20 is 4, hence the starts 14 and 6. Outside scroll mode zooming holds the
// centre at 20; in scroll mode it holds the right edge, so width 10 starts at 50 - 10 = 40 and
// width 40 at 50 - 40 = 10.
TEST(ArrowKeys, LeftAndRightScrollOrZoomTheXWindow) {
    const AxisSpan x{10, 20};
    struct Case {
        const char* name;
        int key, shift;
        bool scroll;
        // Matters for zooming in scroll mode, where it supplies the right edge. When it is empty
        // the width still changes but the start stays at 10.
        std::optional<float> newestButOne;
        AxisSpan expected;
    } cases[] = {
        {"Left shows later times", kKeyLeft, 0, false, 50.0f, {14, 20}},
        {"Shift+Right", kKeyRight, kShiftMask, false, 50.0f, {6, 20}},
        {"Shift+Left in scroll mode", kKeyLeft, kShiftMask, true, 50.0f, x},
        {"Ctrl+Shift+Right halves about the centre", kKeyRight, 3, false, 50.0f, {15, 10}},
        {"Ctrl+Shift+Left doubles about the centre", kKeyLeft, 3, false, 50.0f, {0, 40}},
        {"Ctrl+Shift+Right in scroll mode ends at the newest row but one",
         kKeyRight,
         3,
         true,
         50.0f,
         {40, 10}},
        {"Ctrl+Shift+Left in scroll mode", kKeyLeft, 3, true, 50.0f, {10, 40}},
        {"scroll mode without rows keeps the start", kKeyRight, 3, true, std::nullopt, {10, 10}},
        {"Alt+Left", kKeyLeft, kAltMask, false, 50.0f, x},
        {"Up is no X key", kKeyUp, 0, false, 50.0f, x}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(arrowX(c.key, c.shift, x, c.scroll, c.newestButOne), c.expected);
    }
}

// The cut runs from the first bracket to the end of the caption, so the text between two units is
// kept.
TEST(ReadOut, UnitIsTheCaptionFromItsFirstBracket) {
    EXPECT_EQ(unitOfCaption(QStringLiteral("O2 [nA], T [°C]")), QStringLiteral("[nA], T [°C]"));
    EXPECT_EQ(unitOfCaption(QStringLiteral("[s]")), QStringLiteral("[s]"));
    EXPECT_EQ(unitOfCaption(QStringLiteral("no unit")), QString());
}

TEST(ReadOut, TooltipTextsFollowModeAndPlace) {
    const shell::DecimalChars dc = shell::DecimalChars::point();
    PointerReadOut base;
    // Time mode turns this into a clock time, while X-Y mode prints the same number as 1.500.
    base.xd = 1.5f;  // minutes: 90 s
    base.yd = 2.5f;
    base.penName = QStringLiteral("O2");
    // The pen units are given without brackets and the text adds them, whereas xu and yu below
    // already contain theirs.
    base.penUnit = QStringLiteral("nA");
    base.xPenUnit = QStringLiteral("mV");
    base.xu = QStringLiteral("[s]");
    base.yu = QStringLiteral("[nA]");
    base.xLabelInfo = QStringLiteral("unit 1 channel 3");

    // A pen under the pointer wins over the plain position read-out. The X label description
    // appears in X-Y mode only, and what remains outside the plot gets the right-click hint.
    struct Case {
        const char* name;
        bool xy;
        int objType, obj, position;
        bool inside;
        const char* expected;
    } cases[] = {
        {"time, over a pen", false, 1, 1, 0, true, "O2: t=00:01:30 Y=2.500 [nA]"},
        {"time, inside", false, 0, 0, 0, true, "t=00:01:30 Y=2.500 [nA]"},
        {"time, margin", false, 0, 0, 0, false, "Right Click for Options"},
        {"time, X label is no description", false, 3, 1, 0, false, "Right Click for Options"},
        {"X-Y, over a pen", true, 1, 2, 0, true, "O2: X=1.500 [mV] Y=2.500 [nA]"},
        {"X-Y, X label", true, 3, 1, 0, false, "unit 1 channel 3"},
        {"X-Y, inside", true, 0, 0, 0, true, "X=1.500 [s] Y=2.500 [nA]"},
        {"X-Y, margin", true, 0, 0, 0, false, "Right Click for Options"},
        {"channel 0 is no pen", false, 1, 0, 0, false, "Right Click for Options"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh copy so that no field set for an earlier row carries over.
        PointerReadOut p = base;
        p.xyMode = c.xy;
        p.objType = c.objType;
        p.obj = c.obj;
        p.position = c.position;
        p.inside = c.inside;
        EXPECT_EQ(pointerToolTip(p, dc), QString::fromUtf8(c.expected));
    }
}

TEST(ReadOut, ScalesShowHelpTexts) {
    const QString scrollX = QStringLiteral(
        "Shift + Left/Right cursor to scroll  -  Shift + Ctrl + Left/Right cursor to zoom");
    const QString zoomX = QStringLiteral("Shift + Ctrl + Left/Right cursor to zoom");
    const QString selectedY = QStringLiteral(
        "Shift + Up/Down cursor to scroll  -  Shift + Ctrl + Up/Down cursor to zoom");
    // Shown for the Y axis that is not selected, because the arrow keys act on the selected one
    // until Space switches over.
    const QString otherY = QStringLiteral("Space to toggle between left/right Y-axis");
    struct Case {
        const char* name;
        // Types 2 and 3, scale and label, share their texts except for the X label of an X-Y
        // chart. Position 0 is the X axis; at position 1, obj 1 is the left axis and 2 the right.
        // An empty optional means there is no help text.
        int objType, obj, position;
        bool xy, scroll, right;
        std::optional<QString> expected;
    } cases[] = {
        {"X scale", 2, 1, 0, false, false, false, scrollX},
        {"X scale in scroll mode", 2, 1, 0, false, true, false, zoomX},
        {"X label, time chart", 3, 1, 0, false, false, false, scrollX},
        {"X label, X-Y chart keeps its description", 3, 1, 0, true, false, false, std::nullopt},
        {"left scale, left selected", 2, 1, 1, false, false, false, selectedY},
        {"right label, left selected", 3, 2, 1, false, false, false, otherY},
        {"right scale, right selected", 2, 2, 1, false, false, true, selectedY},
        {"left scale, right selected", 2, 1, 1, false, false, true, otherY},
        {"a pen", 1, 1, 0, false, false, false, std::nullopt},
        {"nothing", 0, 0, 0, false, false, false, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scaleHelpText(c.objType, c.obj, c.position, c.xy, c.scroll, c.right), c.expected);
    }
}

// Rows 0..4 at minutes 0, 1, 2, 3, 4; pen p holds 10·p + row.
class WindowMeans : public ::testing::Test {
protected:
    // Entries after row 4 keep time 0 and value 0, so a mean that ran past the newest row would
    // come out wrong.
    WindowMeans() : time(kCapacity), pens(4, std::vector<float>(kCapacity)) {
        for (int r = 0; r <= kRows; ++r) {
            time[r] = static_cast<float>(r);
            for (int p = 0; p < 4; ++p) pens[p][r] = static_cast<float>(10 * p + r);
        }
    }
    std::optional<std::array<double, 4>> means(float xmin, float width, int rows = kRows,
                                               int capacity = kCapacity) {
        return windowMeans(time.data(), rows, capacity,
                           {pens[0].data(), pens[1].data(), pens[2].data(), pens[3].data()}, xmin,
                           width);
    }
    // This is the index of the newest row, not a count: 4 means five rows, which is why the
    // filling loop includes it.
    static constexpr int kRows = 4;
    static constexpr int kCapacity = 10;
    std::vector<float> time;
    std::vector<std::vector<float>> pens;
};

// Both edges count: 1 to 3 averages rows 1, 2 and 3 to 2.0, and 1.5 to 3.5 averages rows 2 and 3
// to 2.5. A window beyond the data falls back to the nearest end row instead of giving nothing.
TEST_F(WindowMeans, CoverTheRowsInsideTheWindowEdgesIncluded) {
    struct Case {
        const char* name;
        float xmin, width;
        double pen0;
    } cases[] = {{"rows 1..3", 1, 2, 2.0},
                 {"between rows: 2..3", 1.5f, 2, 2.5},
                 {"after all data: the newest row", 10, 5, 4.0},
                 {"before all data: row 0", -10, 5, 0.0},
                 {"all rows", -1, 100, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = means(c.xmin, c.width);
        ASSERT_TRUE(m);
        EXPECT_DOUBLE_EQ((*m)[0], c.pen0);
        // Pen 3 is pen 0 plus 30 in each row, so this holds only if both means cover the same
        // rows.
        EXPECT_DOUBLE_EQ((*m)[3], 30.0 + c.pen0);
    }
}

TEST_F(WindowMeans, AFullBufferStopsAtItsNewestRow) {
    // Every entry holds a row, the last one at the end of the arrays.
    for (int r = 0; r < kCapacity; ++r) {
        time[r] = static_cast<float>(r);
        pens[0][r] = static_cast<float>(r);
    }
    // The window reaches far past the data, so the row index alone must end the scan at entry 9.
    // The mean of 0 to 9 is 45 / 10 = 4.5.
    const auto m = means(0, 1000, kCapacity - 1);
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ((*m)[0], 4.5);
}

// One missing pen array drops the whole result, not just the mean of that pen.
TEST_F(WindowMeans, MissingArraysGiveNothing) {
    EXPECT_FALSE(windowMeans(nullptr, 4, kCapacity,
                             {pens[0].data(), pens[1].data(), pens[2].data(), pens[3].data()}, 0,
                             1));
    EXPECT_FALSE(windowMeans(time.data(), 4, kCapacity,
                             {pens[0].data(), nullptr, pens[2].data(), pens[3].data()}, 0, 1));
}

// Whole numbers appear without decimals, and the locale changes the decimal sign but not the tabs
// between the values.
TEST(MeansText, FourMeansTabSeparatedWithTheLocaleDecimal) {
    const std::array<double, 4> means = {1.5, 2, -0.25, 0};
    EXPECT_EQ(meansText(means, shell::DecimalChars::point()), QStringLiteral("1.5\t2\t-0.25\t0"));
    EXPECT_EQ(meansText(means, shell::DecimalChars::comma()), QStringLiteral("1,5\t2\t-0,25\t0"));
}

}  // namespace
