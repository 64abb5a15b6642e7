// The rules that name and mark a chart, without a window: caption, Y-axis
// labels, legend places and underline, newest values and their caption, and
// the places of the comment marks (twips).

#include <gtest/gtest.h>

#include <map>

#include "charts/interaction/chart_annotation_rules.h"
#include "tests/comm/qt_print.h"

namespace {

using namespace charts;

// The defaults describe a drawn pen on the left axis without a unit. Reading the text as UTF-8
// keeps units such as µA whole.
PenNaming pen(const char* name, float axis = 0, const char* unit = "", bool drawn = true) {
    return PenNaming{drawn, axis, QString::fromUtf8(name), QString::fromUtf8(unit)};
}
// A pen that is not drawn and so adds nothing to a caption, a label or an axis.
const PenNaming kOff{};

// A chart name wins over the pens. Without one, the names of the drawn pens are joined by " - ",
// and an unnamed pen leaves no stray separator. With no name to show, the chart number is used.
TEST(ChartCaption, ChartNameThenDrawnPensThenChartNumber) {
    struct Case {
        const char* name;
        const char* chartName;
        ChartPenNames pens;
        int chartNr;
        const char* caption;
    } cases[] = {
        {"nothing drawn", "", {kOff, kOff, kOff, kOff}, 7, "Chart 7"},
        {"chart name wins", "Glucose run", {pen("A"), pen("B"), kOff, kOff}, 2, "Glucose run"},
        {"pens 1 and 3", "", {kOff, pen("p1"), kOff, pen("p3")}, 1, "p1 - p3"},
        {"named but not drawn", "", {pen("A", 0, "", false), kOff, kOff, kOff}, 12, "Chart 12"},
        {"first drawn pen unnamed", "", {pen(""), pen("B"), kOff, kOff}, 1, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chartCaption(QString::fromUtf8(c.chartName), c.pens, c.chartNr),
                  QString::fromUtf8(c.caption));
    }
}

// The names are joined by ", " and followed by a blank; a unit adds another blank and its
// brackets, hence the two blanks in "A, B  [mM]". The unit comes from the axis' first pen even
// when that is empty, so a later mV is not taken. In X-Y mode pen 0 gives neither name nor unit,
// as it supplies X.
TEST(YAxisLabel, NamesOfTheAxisPensAndTheFirstPensUnit) {
    struct Case {
        const char* name;
        ChartPenNames pens;
        int axis;
        bool xy;
        bool shown;
        const char* text;
    } cases[] = {
        {"two pens with a unit",
         {pen("A", 0, "mM"), pen("B", 0, "mV"), kOff, kOff},
         0,
         false,
         true,
         "A, B  [mM]"},
        {"two pens without unit", {pen("A"), pen("B"), kOff, kOff}, 0, false, true, "A, B "},
        {"first unit empty, later mV",
         {pen("A", 0, ""), pen("B", 0, "mV"), kOff, kOff},
         0,
         false,
         true,
         "A, B "},
        {"right axis only",
         {pen("A", 0, "mM"), pen("B", 1, "µA"), kOff, pen("D", 1)},
         1,
         false,
         true,
         "B, D  [µA]"},
        {"no pen on the axis", {pen("A", 0, "mM"), kOff, kOff, kOff}, 1, false, false, ""},
        {"drawn flag other than 1",
         {pen("A", 0, "mM", false), kOff, kOff, kOff},
         0,
         false,
         false,
         ""},
        {"axis value 2 is neither", {pen("A", 2, "mM"), kOff, kOff, kOff}, 0, false, false, ""},
        {"unnamed pen keeps the axis", {pen(""), kOff, kOff, kOff}, 0, false, true, " "},
        {"x-y: pen 0 left out",
         {pen("X", 0, "V"), pen("B", 0, "mM"), pen("C"), pen("D")},
         0,
         true,
         true,
         "B, C, D  [mM]"},
        {"x-y: only pen 2 on the right",
         {pen("X", 1, "V"), kOff, pen("C", 1, "nA"), kOff},
         1,
         true,
         true,
         "C  [nA]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisLabel label = yAxisLabel(c.pens, c.axis, c.xy);
        // Checked apart from the text, because an axis with one unnamed pen is shown with just a
        // blank.
        EXPECT_EQ(label.shown, c.shown);
        EXPECT_EQ(label.text, QString::fromUtf8(c.text));
    }
}

// Labels lie 120 twips apart. From the left they start at 60: a label 500 wide puts the next at 60
// + 500 + 120 = 680. From the right they end at the frame: 3000 - 600 = 2400, then 2400 - 120 -
// 450 = 1830. A hidden label still gets a place but does not push the next one along.
TEST(LegendLefts, LeftPensFromTheLeftRightPensFromTheRight) {
    using S = LegendState;
    // An undrawn pen gets no place at all, which the expected lists show as nullopt.
    const LegendEntry off{S::NotDrawn, true, 0};
    struct Case {
        const char* name;
        std::array<LegendEntry, 4> entries;
        double frame;
        std::array<std::optional<double>, 4> lefts;
    } cases[] = {
        {"right-axis labels 600 and 450 in 3000",
         {off, LegendEntry{S::Shown, false, 600}, LegendEntry{S::Shown, false, 450}, off},
         3000,
         {std::nullopt, 2400.0, 1830.0, std::nullopt}},
        {"left-axis labels",
         {LegendEntry{S::Shown, true, 500}, off, LegendEntry{S::Shown, true, 300}, off},
         3000,
         {60.0, std::nullopt, 680.0, std::nullopt}},
        {"both sides in pen order",
         {LegendEntry{S::Shown, true, 500}, LegendEntry{S::Shown, false, 600},
          LegendEntry{S::Shown, true, 300}, LegendEntry{S::Shown, false, 450}},
         3000,
         {60.0, 2400.0, 680.0, 1830.0}},
        {"hidden x pen takes no room",
         {LegendEntry{S::Hidden, true, 500}, LegendEntry{S::Shown, true, 400}, off, off},
         3000,
         {60.0, 60.0, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(legendLefts(c.entries, c.frame), c.lefts);
    }
}

// Four pen buffers and the advanced rows' newest points, as maps.
struct Buffers {
    std::map<std::pair<int, int>, float> cells;  // (pen, index) -> value; others 0
    std::map<int, int> advPoints;
    int rows = 0;
    std::array<float, 4> advancedRow{};

    // Runs currentPenValues() on this data. `values` goes in as the state before the call, so a
    // test can see which entries were left alone.
    std::array<float, 4> read(std::array<float, 4> values = {}) const {
        PenValueSources s;
        s.advancedRow = advancedRow;
        s.rows = rows;
        s.advPoints = [this](int r) -> std::optional<int> {
            // Outside 0 to 64 there is no answer, while a row inside without an entry answers 0.
            // The two must differ: the first leaves a pen's value as it was, the second sets it.
            if (r < 0 || r > 64) return std::nullopt;
            const auto it = advPoints.find(r);
            return it == advPoints.end() ? 0 : it->second;
        };
        s.value = [this](int p, int i) -> std::optional<float> {
            // The same distinction for the values, with 28800 as the last valid index.
            if (i < 0 || i > 28800) return std::nullopt;
            const auto it = cells.find({p, i});
            return it == cells.end() ? 0.0f : it->second;
        };
        currentPenValues(s, values);
        return values;
    }
};

// A pen with advanced row 0 reads index `rows`; another pen reads the newest point of its advanced
// row. If all four are zero, the pens on normal rows are read again one row earlier. In the
// step-back case with advanced row 3, pen 0 goes from row 5 to row 4 and gets 1, while pen 1 stays
// at point 9 and keeps 0, although its row 4 holds 5.
TEST(CurrentPenValues, NewestRowWithOneStepBackWhenAllAreZero) {
    struct Case {
        const char* name;
        Buffers b;
        std::array<float, 4> before;
        std::array<float, 4> values;
    };
    Case cases[] = {
        {"no data yet", {}, {}, {0, 0, 0, 0}},
        {"newest row", {{{{0, 5}, 1.5f}, {{3, 5}, -2.0f}}, {}, 5, {}}, {}, {1.5f, 0, 0, -2.0f}},
        {"all zero: the row before",
         {{{{0, 4}, 1.0f}, {{1, 4}, 2.0f}, {{2, 4}, 3.0f}, {{3, 4}, 4.0f}}, {}, 5, {}},
         {},
         {1, 2, 3, 4}},
        {"one pen not zero: no step back",
         {{{{2, 5}, 7.0f}, {{0, 4}, 1.0f}}, {}, 5, {}},
         {},
         {0, 0, 7, 0}},
        {"advanced row 3 takes its newest point",
         {{{{1, 9}, 6.0f}, {{0, 4}, 1.0f}}, {{3, 9}}, 5, {0, 3, 0, 0}},
         {},
         {0, 6, 0, 0}},
        {"advanced row 3 stays at its newest point on the step back",
         {{{{1, 4}, 5.0f}, {{0, 4}, 1.0f}}, {{3, 9}}, 5, {0, 3, 0, 0}},
         {},
         {1, 0, 0, 0}},
        {"row outside 0..64 leaves the value",
         {{}, {}, 0, {0, 70, 0, 0}},
         {0, 9.5f, 0, 0},
         {0, 9.5f, 0, 0}},
        {"index outside the buffer leaves the value",
         {{}, {{2, 30000}}, 0, {0, 0, 2, 0}},
         {0, 0, 8.0f, 0},
         {0, 0, 8.0f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.b.read(c.before), c.values);
    }
}

// Days appear once the time passes 24 hours: 1500 minutes are 25 hours, written "1:01:00:00 ".
TEST(ValuesCaption, NewestRowTimeThenABlank) {
    struct Case {
        float minutes;
        const char* caption;
    } cases[] = {
        {90.0f, "01:30:00 "}, {0.0f, "00:00:00 "}, {0.5f, "00:00:30 "}, {1500.0f, "1:01:00:00 "}};
    // The decimal character must make no difference, as the caption holds whole seconds.
    for (const auto& dc : {shell::DecimalChars::point(), shell::DecimalChars::comma()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.caption);
            EXPECT_EQ(valuesCaption(c.minutes, dc), QString::fromUtf8(c.caption));
        }
    }
}

// Plot area from 600 to 6600 twips over 0..10 minutes: 600 twips a minute.
// Marks' first row at 3000, two rows of stagger below it.
class CommentMarkPlaces : public ::testing::Test {
protected:
    CommentMarkPlaces() {
        frame.xmin = 0.0f;
        frame.width = 10.0f;
        frame.viewportLeft = 600;
        frame.viewportRight = 6600;
        frame.rowTop = 3000;
        frame.lowestTop = 3180;
    }
    // Marks count from 1, so an empty time is put in at index 0. `marks` lives on between calls
    // and resize() keeps its entries, so a second call starts from the sizes the first one left.
    // The result is the number of the enlarged mark, or 0.
    int place(const std::vector<std::optional<float>>& minutes, int current = 0) {
        std::vector<std::optional<float>> times = {std::nullopt};
        times.insert(times.end(), minutes.begin(), minutes.end());
        marks.resize(times.size());
        return placeCommentMarks(marks, times, frame, current);
    }
    MarkFrame frame;
    std::vector<MarkBox> marks;
};

TEST_F(CommentMarkPlaces, EdgesOfTheXWindowAreInsideJustOutsideIsNot) {
    place({0.0f, 10.0f, 10.01f, -0.01f, std::nullopt});
    EXPECT_TRUE(marks[1].shown);
    // Minute 0 lies at 600 twips, and taking off 67.5, half the width of a normal mark, centres
    // the mark on it. Minute 10 lies at 6600; 10.01 would be at 6606, past the edge.
    EXPECT_DOUBLE_EQ(marks[1].left, 600 - 67.5);
    EXPECT_TRUE(marks[2].shown);
    EXPECT_DOUBLE_EQ(marks[2].left, 6600 - 67.5);
    EXPECT_FALSE(marks[3].shown);
    EXPECT_FALSE(marks[4].shown);
    EXPECT_FALSE(marks[5].shown) << "a time that is no number";
}

TEST_F(CommentMarkPlaces, CloseMarksStepRightAndDownFarOnesStayInTheFirstRow) {
    // 5 min is at 3600; each next one 30 twips further.
    place({5.0f, 5.05f, 5.1f, 5.15f, 8.0f});
    struct Expect {
        double left, top;
    } expect[] = {{3600 - 67.5, 3000},
                  {3600 - 67.5 + 45, 3090},
                  {3600 - 67.5 + 90, 3180},
                  // below the deepest row: back to the first row, still to the right
                  {3600 - 67.5 + 135, 3000},
                  {5400 - 67.5, 3000}};
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(marks[k].shown);
        EXPECT_DOUBLE_EQ(marks[k].left, expect[k - 1].left);
        EXPECT_DOUBLE_EQ(marks[k].top, expect[k - 1].top);
        EXPECT_EQ(marks[k].width, kMarkWidthTwips);
        EXPECT_EQ(marks[k].height, kMarkHeightTwips);
    }
}

TEST_F(CommentMarkPlaces, TheCurrentMarkIsEnlargedOnlyWhenShown) {
    EXPECT_EQ(place({2.0f, 4.0f}, 2), 2);
    EXPECT_EQ(marks[2].width, kCurrentMarkWidthTwips);
    EXPECT_EQ(marks[2].height, kCurrentMarkHeightTwips);
    EXPECT_EQ(marks[1].width, kMarkWidthTwips);
    // Grown to the right and down: the left edge came from its old width.
    EXPECT_DOUBLE_EQ(marks[2].left, 600 + 4 * 600 - 67.5);

    // Still current on the next call: centred by the width it had.
    EXPECT_EQ(place({2.0f, 4.0f}, 2), 2);
    // Now the mark starts out at its enlarged width, so half of that, 105, is taken off. Two equal
    // calls can therefore place the current mark differently.
    EXPECT_DOUBLE_EQ(marks[2].left, 600 + 4 * 600 - 105);

    // Minute 40 lies outside the window of 0 to 10, so the current mark is hidden and 0 comes
    // back.
    EXPECT_EQ(place({2.0f, 40.0f}, 2), 0);
    EXPECT_FALSE(marks[2].shown);
}

// An X-Y chart has no time axis to place marks on, so minutes inside the window are hidden as
// well.
TEST_F(CommentMarkPlaces, NoMarkInXYModeOrWithoutAnXWindow) {
    frame.xyMode = true;
    place({1.0f, 2.0f}, 1);
    EXPECT_FALSE(marks[1].shown);
    EXPECT_FALSE(marks[2].shown);

    frame.xyMode = false;
    // A width of zero or less gives no scale to convert minutes with. Minute 0 equals xmin and
    // would otherwise count as inside, so it shows that the width is what hides the mark.
    for (float width : {0.0f, -1.0f}) {
        frame.width = width;
        EXPECT_EQ(place({0.0f}, 1), 0);
        EXPECT_FALSE(marks[1].shown);
    }
}

}  // namespace
