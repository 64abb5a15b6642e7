/*
 * Checks the per-chart tables from outside: a test fills rows through the setters, runs a
 * whole-row operation (reset, copy or remove) and reads single slots back. Chart rows count from
 * 1, pens run 0..3, and name index 4 holds the chart's own name behind the four pen names. Each
 * test builds its own ChartTables, so no values carry over between tests. The last test covers the
 * two free functions that clean names.
 */
#include <gtest/gtest.h>

#include "charts/engine/chart_tables.h"

namespace {

using charts::ChartTables;

TEST(ChartTables, ResetChartWritesTheDefaultsOfANewChart) {
    ChartTables t;
    for (int p = 0; p < 4; ++p) {
        // No expected default equals 99, so a slot that still reads 99 after the reset was left
        // alone by it.
        for (int s = 0; s < 32; ++s) t.setPenSettings(5, p, s, 99);
        t.setChartNames(5, p, QStringLiteral("old"));
    }
    for (int s = 0; s < 13; ++s) t.setChartSettings(5, s, 99);
    t.setChartNames(5, 4, QStringLiteral("my chart"));
    for (int e = 0; e < 4; ++e) t.setWindowGeometry(5, e, 1234);
    t.setSelectedPenTab(5, 2);

    t.ResetChart(5);

    struct PenDefault {
        int slot;
        float value;
    };
    // Slots 12, 16 and 18 are missing because there the pen index picks an axis entry instead of a
    // pen; the next loop checks them.
    const PenDefault pens[] = {{0, 0},  {1, 4},  {2, 0},  {3, 1},  {4, -1}, {5, 1},
                               {6, 1},  {7, 0},  {8, 0},  {9, 1},  {10, 3}, {11, 0},
                               {13, 0}, {14, 0}, {15, 0}, {17, 0}, {19, 0}, {31, 0}};
    for (int p = 0; p < 4; ++p) {
        for (const auto& d : pens) {
            SCOPED_TRACE(testing::Message() << "pen " << p << " slot " << d.slot);
            EXPECT_EQ(t.PenSettings(5, p, d.slot), d.value);
        }
        EXPECT_EQ(t.ChartNames(5, p), QString());
    }
    // Axis entries: left Y 0..1, right Y 0..1, X 0..0.1, nothing fixed.
    const float y16[] = {1, 0, 1, 0};
    // The array index is the pen index. In slot 16 entries 0 and 1 are the left maximum and
    // minimum, 2 and 3 the right ones; in slot 18 entries 2 and 3 are the X minimum and maximum.
    const float x18[] = {0, 0, 0, 0.1f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.PenSettings(5, i, 12), 0);
        EXPECT_EQ(t.PenSettings(5, i, 16), y16[i]);
        EXPECT_EQ(t.PenSettings(5, i, 18), x18[i]);
        EXPECT_EQ(t.WindowGeometry(5, i), 0);
    }
    // Slots 11 and 12 keep the 99 from above, since a reset does not touch them. -2147483648 is a
    // power of two, so a float holds it exactly and the comparison can be exact.
    const float chart[] = {7, -1, 1, 0, 1, 0, 0, 0, -2147483648.0f, 0, 0, 99, 99};
    for (int s = 0; s < 13; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(t.ChartSettings(5, s), chart[s]);
    }
    EXPECT_EQ(t.ChartNames(5, 4), QStringLiteral("my chart"));
    EXPECT_EQ(t.SelectedPenTab(5), 2);
}

TEST(ChartTables, CopyChartRowMovesEveryPerChartTable) {
    ChartTables t;
    // Most writes use the last valid index of their table, so a copy that stops short of the end
    // is noticed.
    t.setPenSettings(3, 2, 31, 7.5f);
    t.setChartSettings(3, 12, 4);
    t.setChartNames(3, 0, QStringLiteral("pen"));
    t.setChartNames(3, 4, QStringLiteral("chart"));
    t.setWindowGeometry(3, 3, 4500);
    t.setSelectedPenTab(3, 3);
    t.copyChartRow(3, 2);
    EXPECT_EQ(t.PenSettings(2, 2, 31), 7.5f);
    EXPECT_EQ(t.ChartSettings(2, 12), 4);
    EXPECT_EQ(t.ChartNames(2, 0), QStringLiteral("pen"));
    EXPECT_EQ(t.ChartNames(2, 4), QStringLiteral("chart"));
    EXPECT_EQ(t.WindowGeometry(2, 3), 4500);
    EXPECT_EQ(t.SelectedPenTab(2), 3);
}

TEST(ChartTables, IndexesOutsideTheTablesReadZeroAndAreNotWritten) {
    ChartTables t;
    // Pen, chart and name rows end at 24; the window geometry has one row more.
    EXPECT_FALSE(t.setPenSettings(0, 0, 0, 1));
    EXPECT_FALSE(t.setPenSettings(25, 0, 0, 1));
    EXPECT_FALSE(t.setPenSettings(1, 4, 0, 1));
    EXPECT_FALSE(t.setPenSettings(1, 0, 32, 1));
    EXPECT_FALSE(t.setChartSettings(1, 13, 1));
    EXPECT_FALSE(t.setChartNames(1, 5, QStringLiteral("x")));
    EXPECT_FALSE(t.setWindowGeometry(26, 0, 1));
    EXPECT_TRUE(t.setWindowGeometry(25, 0, 1));  // the fit window's row
    EXPECT_EQ(t.PenSettings(-1, 0, 0), 0);
    EXPECT_EQ(t.ChartSettings(1, -1), 0);
    EXPECT_EQ(t.ChartNames(30, 0), QString());
    t.ResetChart(0);
    t.ResetChart(25);
    t.copyChartRow(25, 1);
    // A reset of chart 1 would have put 7 here. Reading 0 shows that the calls with rows 0 and 25
    // did not spill into row 1.
    EXPECT_EQ(t.ChartSettings(1, 0), 0);
}

TEST(ChartTables, ClosingAChartMovesTheLaterRowsDownAndResetsTheLast) {
    ChartTables t;
    for (int c = 1; c <= 3; ++c) {
        t.ResetChart(c);
        t.setChartNames(c, 0, QStringLiteral("pen of %1").arg(c));
        t.setChartNames(c, 4, QStringLiteral("chart %1").arg(c));
        t.setPenSettings(c, 1, 2, static_cast<float>(c));
        // c % 3 gives 1, 2, 0, so a 0 in row 2 afterwards can be told from chart 2's own value 2.
        t.setChartSettings(c, 7, static_cast<float>(c % 3));
        t.setWindowGeometry(c, 2, 1000 * c);
        t.setSelectedPenTab(c, static_cast<qint16>(c));
    }
    // The arguments are the closed chart and the number of charts before the close: row 3 moves to
    // row 2, then row 3 is reset.
    t.removeChartRow(2, 3);
    EXPECT_EQ(t.ChartNames(1, 4), QStringLiteral("chart 1"));
    EXPECT_EQ(t.ChartNames(2, 0), QStringLiteral("pen of 3"));
    EXPECT_EQ(t.ChartNames(2, 4), QStringLiteral("chart 3"));
    EXPECT_EQ(t.PenSettings(2, 1, 2), 3);
    EXPECT_EQ(t.ChartSettings(2, 7), 0);
    EXPECT_EQ(t.WindowGeometry(2, 2), 3000);
    EXPECT_EQ(t.SelectedPenTab(2), 3);
    // The vacated row holds a new chart's defaults.
    EXPECT_EQ(t.ChartNames(3, 0), QString());
    EXPECT_EQ(t.PenSettings(3, 1, 2), 0);
    // The -1 tells a real reset from a row merely filled with zeros.
    EXPECT_EQ(t.PenSettings(3, 1, 4), -1);
    EXPECT_EQ(t.WindowGeometry(3, 2), 0);

    // Closing the last chart only resets its row; numbers outside change nothing.
    t.removeChartRow(2, 2);
    EXPECT_EQ(t.ChartNames(2, 0), QString());
    EXPECT_EQ(t.ChartNames(1, 0), QStringLiteral("pen of 1"));
    // 3 lies above the count of 2 and 0 below the first chart, so neither may shift a row.
    t.removeChartRow(3, 2);
    t.removeChartRow(0, 2);
    EXPECT_EQ(t.ChartNames(1, 0), QStringLiteral("pen of 1"));
}

TEST(ChartTables, DraggedPenHoldsThirtyTwoSlotsAndClears) {
    ChartTables t;
    EXPECT_TRUE(t.setDraggedPen(0, 1));
    EXPECT_TRUE(t.setDraggedPen(31, 5));
    EXPECT_FALSE(t.setDraggedPen(32, 5));
    EXPECT_EQ(t.DraggedPen(31), 5);
    EXPECT_EQ(t.DraggedPen(-1), 0);
    t.clearDraggedPen();
    EXPECT_EQ(t.DraggedPen(0), 0);
    EXPECT_EQ(t.DraggedPen(31), 0);
}

TEST(ChartTables, NamesForTheSettingsFileLoseQuotesAndChartNamesCommas) {
    // Each quote is replaced by one space, so the length stays the same; the comma survives in a
    // pen name.
    EXPECT_EQ(charts::settingsSafePenName(QStringLiteral("a \"b\", c")),
              QStringLiteral("a  b , c"));
    EXPECT_EQ(charts::settingsSafeChartName(QStringLiteral("a \"b\", c")),
              QStringLiteral("a  b   c"));
    EXPECT_EQ(charts::settingsSafeChartName(QStringLiteral("µA °C")), QStringLiteral("µA °C"));
}

}  // namespace
