/*
 * These tests follow a fit of an advanced data row from its source to its stored point. The engine
 * picks a window of the newest values from a buffer column, a chart pen or another advanced row,
 * and the solver fits it. fitIt then appends the results at the row's next index, stamps them with
 * the clock's time, marks the row pending and asks the charts to draw. Failures add no point and
 * leave a reason instead. The last group drives the whole per-row step with a LOG file, where the
 * fits, the halving of full rows and the written line must agree.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "advanced/fit_engine.h"
#include "recording/log_writer.h"
#include "recording/row_step.h"
#include "shell/settings_store.h"
#include "tests/advanced/advanced_fixture.h"

using advanced::FitSource;
using advancedtest::ModuleTest;

namespace {

constexpr float kTenMinutes = 10.0f;  // the fixture's clock, from the recording start

// Adds short forms for calling a fit and reading its stored results. The buffer, tables, clock and
// recorded messages come from the base fixture and are shared by the calls within one test.
class PerRowFits : public ModuleTest {
protected:
    // fitIt as the per-row step calls it.
    void fit(int k, const QString& method, float points, const QString& source,
             float offset = 0.0f) {
        // The leading 0 says that no script step is behind the call; ScriptDataActions passes a
        // step number there.
        data.fitIt(0, k, method, points, 0, 0, offset, source);
    }
    // s is the result slot, 1 to 4, and p the point's index, which starts at 1.
    float value(int k, int s, int p) const { return buffer->RawData(advColumn(k), s, p); }
    static FitSource bufferSource(int column, int sub) {
        FitSource s;
        s.Graph = column;
        s.chn = sub;
        return s;
    }
};

TEST_F(PerRowFits, DataWindowOfAFit) {
    // Rows 1..6, one a minute: value 10 r, row 0 at minute 0.
    storeRows(6, 1, [](int r) { return 10.0 * r; });
    // X restarts for each window: its zero is the row before the first value used. Three points
    // ending at row 6 use rows 4 to 6 and measure from row 3, giving 60, 120 and 180 s. When the
    // window reaches back to row 1, the zero is row 0.
    struct Case {
        const char* name;
        float points;
        int last;
        float offset;
        std::vector<float> x, y;
    } cases[] = {
        {"the newest values, X in seconds from the row before",
         3,
         6,
         0,
         {60, 120, 180},
         {40, 50, 60}},
        {"the offset is added to X", 2, 6, 5, {65, 125}, {50, 60}},
        {"more points than rows: all rows, X from row 0",
         10,
         4,
         0,
         {60, 120, 180, 240},
         {10, 20, 30, 40}},
        {"one point", 1, 5, 0, {60}, {50}},
        {"a fraction of a point is dropped", 2.7f, 6, 0, {60, 120}, {50, 60}},
        // An empty window gives no result (no mean of nothing is 0).
        {"nothing recorded", 5, 0, 0, {}, {}},
        {"no points asked", 0, 6, 3, {}, {}},
        {"fewer than none", -2, 6, 3, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asking the engine directly yields the results without storing a point, so the cases
        // don't influence each other through the row's count.
        const auto out =
            data.engine().computeFit("Mean", c.points, c.last, bufferSource(1, 1), c.offset);
        // An empty expected window marks a case that must fail, with the same reason whether
        // nothing was recorded or no points were asked for.
        if (c.x.empty()) {
            EXPECT_FALSE(out.ok);
            EXPECT_EQ(advanced::fitFailureText(out, shell::DecimalChars::point()),
                      "1 point needed, none in the window");
            continue;
        }
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(data.solver().xData(), c.x);
        EXPECT_EQ(data.solver().yData(), c.y);
        double mean = 0;
        for (float y : c.y) mean += y;
        EXPECT_FLOAT_EQ(out.results[1], float(mean / c.y.size()));
    }
}

TEST_F(PerRowFits, ResultsOfTheMethods) {
    // Y = 2 + 0.5 X exactly over X = 60 .. 300 s.
    storeRows(5, 1, [](int r) { return 2.0 + 0.5 * 60.0 * r; });
    // Y is 32, 62, 92, 122, 152. The mean is 92 and the squared deviations add up to 9000, so
    // sigma is sqrt(9000 / 5) = sqrt(1800), about 42.43. Index 0 of the results stays 0 because
    // the slots count from 1.
    struct Case {
        const char* method;
        std::array<float, 5> results;
    } cases[] = {
        {"Mean", {0, 92, float(std::sqrt(3600.0 * 2 * 0.25)), 0, 0}},
        {"Linear", {0, 2, 0.5, 0, 0}},
        {"Max", {0, 152, 0, 0, 0}},
        {"Min", {0, 32, 0, 0, 0}},
        {"Sum", {0, 460, 0, 0, 0}},
        {"Mean50%", {0, 92, float(std::sqrt(0.5 * 3600 * 0.25 * 2 / 3 * 3 / 3)), 0, 0}},
        {"3rd order", {0, 2, 0.5, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const auto out = data.engine().computeFit(c.method, 5, 5, bufferSource(1, 1), 0);
        ASSERT_TRUE(out.ok);
        if (QLatin1String(c.method) == QLatin1String("Mean50%")) {
            // Of five values the lowest and the highest are left out: 62, 92, 122.
            EXPECT_FLOAT_EQ(out.results[1], 92.0f);
            // The kept values deviate by -30, 0 and 30 from 92, so sigma is sqrt(1800 / 3), about
            // 24.49.
            EXPECT_NEAR(out.results[2], std::sqrt(1800.0 / 3 * 1), 1e-3);
            continue;
        }
        for (int k = 1; k <= 4; ++k) EXPECT_NEAR(out.results[k], c.results[k], 1e-3) << k;
        // The engine keeps the results of its latest fit, which is what the script action "Copy
        // Last Fit to" hands out.
        EXPECT_EQ(data.engine().LastFit(), out.results);
    }
}

TEST_F(PerRowFits, MaxSlopeFromItsFormula) {
    // A cubic in X (seconds): its inflection point lies inside the window.
    const double a1 = 1, a2 = 0.5, a3 = -0.006, a4 = 0.00001;
    storeRows(10, 1, [&](int r) {
        // The added 30 matches the offset given to computeFit below. If the two differed, the
        // fitted cubic would be shifted along X and its coefficients would no longer be a1 to a4.
        const double x = 60.0 * r + 30.0;
        return a1 + a2 * x + a3 * x * x + a4 * x * x * x;
    });
    const auto out = data.engine().computeFit("Max slope", 10, 10, bufferSource(1, 1), 30);
    ASSERT_TRUE(out.ok) << out.failure.toStdString();
    // The slope a2 + 2 a3 x + 3 a4 x^2 has its turning point at x = -a3 / (3 a4) = 0.006 / 0.00003
    // = 200 s, inside the window of 90 to 630 s.
    const double xm = -a3 / (3 * a4);
    // Putting xm into the slope reduces it to a2 + a3 * xm = 0.5 - 1.2 = -0.7. With a4 positive
    // this is the steepest fall, not the steepest rise.
    EXPECT_NEAR(out.results[1], a2 + a3 * xm, 1e-3);
    EXPECT_NEAR(out.results[2], xm, 1e-2);
    // The cubic's own value at 200 s: 1 + 100 - 240 + 80 = -59.
    EXPECT_NEAR(out.results[3], a1 + a2 * xm + a3 * xm * xm + a4 * xm * xm * xm, 1e-2);
    EXPECT_NEAR(out.results[4], 0.0, 1e-2);
    EXPECT_FLOAT_EQ(data.engine().MaxSlopeX(), out.results[2]);
}

TEST_F(PerRowFits, FailedFitsAddNoPointAndAreReportedOncePerRowAndMethod) {
    storeRows(4, 1, [](int r) { return r; });
    storeRows(4, 2, [](int) { return 5.0; });
    setRow(1, "Fit Ryx_Server1 chn1", "Mean");
    // Reports are held back per row and method, so each case uses a pair of its own; a repeated
    // pair would be silent and fail the count below. With five units there are columns for 60
    // advanced rows, which is why row 61 has none.
    struct Case {
        const char* name;
        int row;
        const char* method;
        float points;
        const char* source;
        int units;
        const char* reason;
    } cases[] = {
        {"unknown method", 1, "Median", 3, "Ryx_Server1 chn1", 1, "unknown fit method"},
        {"a line through one point", 1, "Linear", 1, "Ryx_Server1 chn1", 1,
         "2 points needed, 1 in the window 0 .. 60 s"},
        {"a parabola through two points, X from the offset", 1, "2nd order", 2,
         "Ryx_Server1 chn1", 1, "3 points needed, 2 in the window 0.2 .. 120.2 s"},
        {"no inflection point: constant values give d = 0", 1, "Max slope", 4, "Ryx_Server1 chn2",
         1, "no inflection point"},
        {"unit beyond the installed units", 2, "Mean", 3, "Ryx_Server2 chn1", 1,
         "source missing: the primary data server has no unit"},
        {"channel beyond 16", 2, "Sum", 3, "Ryx_Server1 chn17", 1, "source missing"},
        {"no channel number", 2, "Min", 3, "Ryx_Server1 chnX", 1, "no channel"},
        {"no pen of that name", 3, "Mean", 3, "pH", 1,
         "source missing: no chart window has a pen named"},
        {"no column left for the row", 61, "Mean", 3, "Ryx_Server1 chn1", 5, "no column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.units = c.units;
        failures.clear();
        // Count and pending mark are cleared for the case's own row, so that a point added by
        // mistake can be told from an older one.
        buffer->setAdvPoints(c.row, 0);
        buffer->setAdvPending(c.row, false);
        // The offset moves both ends of the reported window: 0 .. 120 s becomes 0.2 .. 120.2 s.
        const float offset = QLatin1String(c.method) == QLatin1String("2nd order") ? 0.2f : 0.0f;
        // The second, identical call must fail just as quietly as it is repeated: one message in
        // total.
        for (int twice = 0; twice < 2; ++twice) fit(c.row, c.method, c.points, c.source, offset);
        EXPECT_EQ(buffer->AdvPoints(c.row), 0);
        EXPECT_FALSE(buffer->AdvPending(c.row));
        ASSERT_EQ(failures.size(), 1) << failures.join("|").toStdString();
        EXPECT_TRUE(failures[0].contains(QStringLiteral("row %1 (%2)").arg(c.row).arg(c.method)))
            << failures[0].toStdString();
        EXPECT_TRUE(failures[0].contains(QLatin1String(c.reason))) << failures[0].toStdString();
    }
    // A failed fit has nothing to draw, so no chart may have been called in any of the cases.
    EXPECT_TRUE(charts.journal.isEmpty());
}

TEST_F(PerRowFits, RowsWithoutAResultSayWhy) {
    storeRows(4, 1, [](int r) { return 2.0 * r; });
    // The table entries matter beside the fit calls: the calls supply the reasons, while the
    // enabled mark decides which rows are listed. Row 4 fails exactly like row 1 but is left out.
    setRow(1, "Fit Ryx_Server1 chn1", "Linear", "1", "0");
    setRow(2, "Fit pH", "Mean", "3", "0");
    setRow(3, "Fit Ryx_Server1 chn1", "3rd order", "3", "0.5");
    setRow(4, "Fit Ryx_Server1 chn1", "Linear", "1", "0", "0");  // not enabled
    fit(1, "Linear", 1, "Ryx_Server1 chn1");
    fit(2, "Mean", 3, "pH");
    fit(3, "3rd order", 3, "Ryx_Server1 chn1", 0.5f);
    fit(4, "Linear", 1, "Ryx_Server1 chn1");
    EXPECT_EQ(data.noResultLines(),
              (QStringList{"no result for row 1 (Linear): 2 points needed, 1 in the window 0 .. 60 s",
                           "no result for row 2 (Mean): source missing: no chart window has a pen "
                           "named \"pH\"",
                           "no result for row 3 (3rd order): 4 points needed, 3 in the window 0.5 .. "
                           "180.5 s"}));

    // A row that gives its point again says nothing more.
    setRow(1, "Fit Ryx_Server1 chn1", "Linear", "3", "0");
    fit(1, "Linear", 3, "Ryx_Server1 chn1");
    ASSERT_EQ(buffer->AdvPoints(1), 1);
    EXPECT_FALSE(data.noResultLines().join('|').contains("row 1 "));

    // Rows at one moment: no line through them.
    for (int r = 2; r <= 4; ++r) buffer->setRowTime(r, 3.0f);
    setRow(3, "Fit Ryx_Server1 chn1", "Linear", "3", "0");
    fit(3, "Linear", 3, "Ryx_Server1 chn1");
    // The new reason takes the place of the one given for "3rd order" on the same row.
    EXPECT_TRUE(data.noResultLines().contains("no result for row 3 (Linear): all X equal"));
}

TEST_F(PerRowFits, NewPointAtTheNextIndexTimedByItsComputation) {
    storeRows(4, 7, [](int r) { return 100.0 + r; });
    // drawFit is expected from the windows that have a pen fed by row 2, whichever pen position
    // that is.
    charts.count = 3;
    // Charts 1 and 3 show row 2; chart 2 has no pen fed by it and is not asked.
    tables.setPenSettings(1, 0, charts::pen_slot::kAdvRow, 2);
    tables.setPenSettings(3, 3, charts::pen_slot::kAdvRow, 2);
    tables.setPenSettings(2, 1, charts::pen_slot::kAdvRow, 5);
    // Channel 7 of unit 1 is column 2, sub-index 3.
    fit(2, "Mean", 2, "Ryx_Server1 chn7");
    EXPECT_EQ(buffer->AdvPoints(2), 1) << "the first point goes to index 1";
    // The last two rows hold 103 and 104, so the mean is 103.5 and sigma 0.5.
    EXPECT_FLOAT_EQ(value(2, 1, 1), 103.5f);
    EXPECT_FLOAT_EQ(value(2, 2, 1), 0.5f);
    EXPECT_EQ(value(2, 3, 1), 0.0f) << "a result without meaning is 0";
    // The point takes the clock's time of the computation; the newest source row is at minute 4.
    EXPECT_FLOAT_EQ(buffer->AdvancedTime(2, 1), kTenMinutes);
    EXPECT_TRUE(buffer->AdvPending(2));
    EXPECT_EQ(value(2, 1, 0), 0.0f) << "point 0 is never written";
    // The journal entries read window, call, then row and point index.
    EXPECT_EQ(charts.journal, (QStringList{"1:drawFit(2,1)", "3:drawFit(2,1)"}));

    // Thirty seconds are half a minute on the advanced row's time axis, so the second point lands
    // at 10.5.
    clock.when = clock.when.addSecs(30);
    fit(2, "Max", 3, "Ryx_Server1 chn7");
    EXPECT_EQ(buffer->AdvPoints(2), 2);
    EXPECT_FLOAT_EQ(value(2, 1, 2), 104.0f);
    EXPECT_FLOAT_EQ(buffer->AdvancedTime(2, 2), kTenMinutes + 0.5f);
}

TEST_F(PerRowFits, SourcesOfAFit) {
    storeRows(3, 1, [](int r) { return r; });
    host.units = 2;
    buffer->setRawData(recording::channelColumn(2, 16), 4, 3, 77.0f);
    charts.count = 2;
    tables.setChartNames(2, 1, "pH");
    // Pen values are keyed by window, pen and index, and the index follows the buffer rows here.
    // With three rows stored, a two-point window takes indexes 2 and 3: 7.5 and 6.5 give mean 7
    // and sigma 0.5.
    charts.values[{2, 1, 3}] = 6.5f;
    charts.values[{2, 1, 2}] = 7.5f;
    // A pen fed by advanced row 5, whose points have their own times.
    tables.setChartNames(1, 3, "Rate");
    tables.setPenSettings(1, 3, charts::pen_slot::kAdvRow, 5);
    // This pen's window ends at the row's own point 2, not at buffer row 3. Its times of 1 and 1.5
    // minutes become 60 and 90 s, so the values 1 and 4 give slope 3 / 30 = 0.1 and intercept 1 -
    // 6 = -5.
    buffer->setAdvPoints(5, 2);
    buffer->setAdvancedTime(5, 1, 1.0f);
    buffer->setAdvancedTime(5, 2, 1.5f);
    charts.values[{1, 3, 1}] = 1.0f;
    charts.values[{1, 3, 2}] = 4.0f;
    // A pen whose name holds the primary server's name is a device channel.
    tables.setChartNames(1, 0, "Ryx_Server1 chn1 smooth");
    // A value that would show up as the maximum if the pen were read; the expected 3 comes from
    // the channel itself.
    charts.values[{1, 0, 3}] = 999.0f;

    struct Case {
        const char* name;
        const char* method;
        const char* source;
        float first;
        float second;
    } cases[] = {
        {"channel 16 of unit 2", "Max", "Ryx_Server2 chn16", 77, 0},
        {"a pen, its newest value at the newest row", "Mean", "pH", 7, 0.5},
        {"a pen fed by an advanced row: its points and their times", "Linear", "Rate", -5, 0.1f},
        {"a pen named after a device channel", "Max", "Ryx_Server1 chn1 smooth", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from no points puts each result at index 1, where the checks look.
        buffer->setAdvPoints(1, 0);
        fit(1, c.method, 2, c.source);
        ASSERT_EQ(buffer->AdvPoints(1), 1) << failures.join("|").toStdString();
        EXPECT_NEAR(value(1, 1, 1), c.first, 1e-4);
        EXPECT_NEAR(value(1, 2, 1), c.second, 1e-4);
    }

    // X-Y chart: X is pen 0's value, without the offset.
    tables.setChartSettings(2, charts::chart_slot::kXYMode, 1);
    // X is 1 and 2 while Y is 7.5 and 6.5, so the line is 8.5 - x. Had the offset of 100 been
    // added to X, the intercept would be 108.5.
    charts.values[{2, 0, 2}] = 1.0f;
    charts.values[{2, 0, 3}] = 2.0f;
    buffer->setAdvPoints(1, 0);
    fit(1, "Linear", 2, "pH", 100);
    EXPECT_NEAR(value(1, 1, 1), 8.5, 1e-4);
    EXPECT_NEAR(value(1, 2, 1), -1.0, 1e-4);

    // With no chart window a pen fit adds nothing; device fits still do.
    charts.count = 0;
    buffer->setAdvPoints(1, 0);
    fit(1, "Mean", 2, "pH");
    EXPECT_EQ(buffer->AdvPoints(1), 0);
    // The same row succeeds right after its failed pen fit, so the missing charts affect the
    // source alone and don't block the row.
    fit(1, "Mean", 2, "Ryx_Server2 chn16");
    EXPECT_EQ(buffer->AdvPoints(1), 1);
}

TEST_F(PerRowFits, ScriptDataActions) {
    storeRows(3, 1, [](int r) { return 2.0 * r; });
    host.potential = "-350";
    script.rows[1] = QStringList{"Copy Last Fit to", "Fit 1", ""};
    script.rows[2] = QStringList{"Fit-function value to", "Fit 1", "120"};
    script.rows[3] = QStringList{"Data", "Add Potential to Store", ""};
    script.rows[4] = QStringList{"Data", "Add data to Store", "12.5"};
    script.rows[5] = QStringList{"Data", "Add data to Store", "not a number"};
    script.rows[6] = QStringList{"Paste Pen Data", "Store", ""};
    script.rows[7] = QStringList{"Make Fit", "3:Fit Ryx_Server1 chn1", ""};
    // Actions that fill fewer than four results must write zeros into the rest; otherwise this 55
    // would pass for a result of the new point.
    buffer->setRawData(advColumn(4), 2, 1, 55.0f);  // stale from an earlier recording

    // The order of the cases matters. The copy before the fit must find zeros, step 7 then makes
    // the last fit, and the two steps after it use that fit. Y = 2 r over X = 60 r has slope 1 /
    // 30, so the function value at 120 is 4.
    struct Case {
        const char* name;
        int step;
        float nrPoints;
        std::array<float, 5> values;
    } cases[] = {
        {"Copy Last Fit before any fit: zeros", 1, 0, {0, 0, 0, 0, 0}},
        {"Make Fit computes the fit", 7, 3, {0, 0, 1 / 30.0f, 0, 0}},
        {"Copy Last Fit copies its results", 1, 0, {0, 0, 1 / 30.0f, 0, 0}},
        {"Fit-function value at the step's Value1", 2, 0, {0, 4, 0, 0, 0}},
        {"the polarization", 3, 0, {0, -350, 0, 0, 0}},
        {"a number of the step", 4, 0, {0, 12.5, 0, 0, 0}},
        {"no number: a point all the same, value 0", 5, 0, {0, 0, 0, 0, 0}},
        {"a pen value exactly as passed", 6, 0.123456f, {0, 0.123456f, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buffer->setAdvPoints(4, 0);
        // Method and source are needed for Make Fit alone. For "Paste Pen Data" the points
        // argument carries the pen's value instead of a count, so it must not be rounded or cut to
        // a whole number.
        data.fitIt(c.step, 4, c.step == 7 ? "Linear" : "", c.nrPoints, 0, 0, 0,
                   c.step == 7 ? "Ryx_Server1 chn1" : "");
        ASSERT_EQ(buffer->AdvPoints(4), 1);
        for (int s = 1; s <= 4; ++s) EXPECT_NEAR(value(4, s, 1), c.values[s], 1e-4) << s;
        EXPECT_TRUE(buffer->AdvPending(4));
    }
}

TEST_F(PerRowFits, CountOfRowsAndTheAdditionalServersRow) {
    app->servers.AdditionalServer = "Gas";
    // The count is the highest row in use, plus one when the additional server gets a row. Rows 1
    // and 3 with a server therefore give 4, and the gap at row 2 is not filled by the server.
    struct Case {
        const char* name;
        std::vector<int> rows;
        bool additional;
        int units;
        int count, additionalRow;
    } cases[] = {
        {"three rows and an additional server", {1, 2, 3}, true, 1, 4, 4},
        {"three rows, no additional server", {1, 2, 3}, false, 1, 3, 0},
        {"a gap: the additional server takes the row after the last", {1, 3}, true, 1, 4, 4},
        {"no rows", {}, true, 1, 1, 1},
        {"every row in use: no row for the additional server", {}, true, 1, 64, 0},
        {"no column for the next row",
         {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
          21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
          41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60},
         true,
         5,
         60,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One table serves all the cases, so rows left from the case before would raise the count.
        data.clearTable();
        std::vector<int> rows = c.rows;
        // The 64 rows are filled in by the start of the case's name. Renaming that case would
        // leave it without rows.
        if (std::string(c.name).rfind("every row", 0) == 0)
            for (int k = 1; k <= 64; ++k) rows.push_back(k);
        for (int k : rows) setRow(k, "Fit A", "Mean");
        host.additional = c.additional;
        host.units = c.units;
        // The returned count and the one kept for AdvCount must agree, since both are checked
        // after the same calculation.
        EXPECT_EQ(data.calcFitNrs(), c.count);
        EXPECT_EQ(data.AdvCount(), c.count);
        EXPECT_EQ(data.additionalRow(), c.additionalRow);
    }
}

// 64 rows in use, 4 units and an additional server: its values have no row.
// That is said once when it comes about, without a box, and again only after
// a row was free in between.
TEST_F(PerRowFits, AFullTableSaysOnceThatTheAdditionalServerHasNoRow) {
    app->servers.AdditionalServer = "Gas";
    host.units = 4;
    host.additional = true;
    for (int k = 1; k <= 64; ++k) setRow(k, "Fit A", "Mean");
    EXPECT_EQ(data.calcFitNrs(), 64);
    EXPECT_EQ(data.additionalRow(), 0);
    ASSERT_EQ(prompts.told.size(), 1) << prompts.told.join(" | ").toStdString();
    EXPECT_EQ(prompts.told[0],
              "Maximum Number of Fits = 64: with 64 advanced data rows in use the additional "
              "data server's values have no row and are not stored");
    EXPECT_TRUE(prompts.messages.empty()) << "no box";
    data.calcFitNrs();
    EXPECT_EQ(prompts.told.size(), 1) << "said once";

    // Deleting a row frees one for the server and thereby arms the message again. No call to
    // calcFitNrs is needed here: deleting and pasting rows update the count themselves.
    data.deleteAdvancedRow(64);
    EXPECT_EQ(data.additionalRow(), 64);
    EXPECT_EQ(prompts.told.size(), 1);
    ASSERT_TRUE(data.pasteAdvancedRow(1, {"Fit B", "Mean", "", "", "1"}));
    EXPECT_EQ(data.additionalRow(), 0);
    EXPECT_EQ(prompts.told.size(), 2);

    // Five units leave columns for 60 rows.
    data.clearTable();
    // Counting the empty table gives the server a row again. Without this step the table would go
    // from full to full and the message for 60 rows would stay silent.
    data.calcFitNrs();
    prompts.told.clear();
    host.units = 5;
    for (int k = 1; k <= 60; ++k) setRow(k, "Fit A", "Mean");
    data.calcFitNrs();
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_TRUE(prompts.told[0].startsWith("Maximum Number of Fits = 60: with 60 "))
        << prompts.told[0].toStdString();
    // Without an additional server nothing is missing.
    prompts.told.clear();
    // The 60 rows are still in use; just the server is gone, so a full table alone is no reason
    // for a message.
    host.additional = false;
    data.calcFitNrs();
    EXPECT_TRUE(prompts.told.isEmpty());
}

TEST_F(PerRowFits, TheAdditionalServersPointsMoveWithItsRow) {
    app->servers.AdditionalServer = "Gas";
    host.additional = true;
    setRow(1, "Fit A", "Mean");
    data.calcFitNrs();
    ASSERT_EQ(data.additionalRow(), 2);
    // Three points at 0.5, 1 and 1.5 minutes with the values 21, 22 and 23, distinct so that a
    // shifted index shows after the move.
    for (int p = 1; p <= 3; ++p) {
        buffer->setAdvancedTime(2, p, p * 0.5f);
        buffer->setRawData(advColumn(2), 1, p, 20.0f + p);
    }
    buffer->setAdvPoints(2, 3);
    // The pending mark has to move along with the points, or the newest one would count as already
    // dealt with in its new row.
    buffer->setAdvPending(2, true);

    // Two rows more: the server's series goes on in row 4, row 2 starts empty.
    setRow(2, "Fit B", "Mean");
    setRow(3, "User data", "Add datafield", "x");
    // Counting moves the series. It runs after both new rows are entered, so the points go from
    // row 2 straight to row 4.
    EXPECT_EQ(data.calcFitNrs(), 4);
    EXPECT_EQ(data.additionalRow(), 4);
    EXPECT_EQ(buffer->AdvPoints(4), 3);
    EXPECT_TRUE(buffer->AdvPending(4));
    EXPECT_FLOAT_EQ(buffer->RawData(advColumn(4), 1, 3), 23.0f);
    EXPECT_FLOAT_EQ(buffer->AdvancedTime(4, 2), 1.0f);
    // A count left behind would make the new fit in row 2 append its points to the server's old
    // series.
    EXPECT_EQ(buffer->AdvPoints(2), 0);
    EXPECT_FALSE(buffer->AdvPending(2));

    // A fit on the additional server's channel 1 reads that row, by its times.
    buffer->setAdvPoints(1, 0);
    // The two newest points hold 22 and 23, so the maximum is 23. The server's channel number is
    // the sub-index within its row.
    data.fitIt(0, 1, "Max", 2, 0, 0, 0, "Gas chn1");
    EXPECT_FLOAT_EQ(value(1, 1, 1), 23.0f);
    // The second call fails, so the count stays at the 1 of the call before.
    data.fitIt(0, 1, "Max", 2, 0, 0, 0, "Gas chn5");
    EXPECT_EQ(buffer->AdvPoints(1), 1) << "the server's row has four channels";
}

// A full row is halved before its next point, pairing points (1,2), (3,4) ...
TEST_F(PerRowFits, HalvingAFullRowKeepsTheNewestPointAsComputed) {
    storeRows(3, 1, [](int r) { return 1000.0 + r; });
    charts.count = 1;
    tables.setPenSettings(1, 2, charts::pen_slot::kAdvRow, 1);
    const int limit = recording::kHalvingLimit;
    // Halving turns each pair into one point. An odd last point has no partner and is kept as it
    // is, which makes limit / 2 + 1 points.
    struct Case {
        const char* name;
        int count;
        int halved;
    } cases[] = {{"even count", limit, limit / 2}, {"odd count", limit + 1, limit / 2 + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Points up to the count get their index as time and index + s as value. The rest get time
        // 0 and value -1, so copying from beyond the count would show.
        for (int p = 0; p <= recording::kMaxRow; ++p) {
            buffer->setAdvancedTime(1, p, p <= c.count ? float(p) : 0.0f);
            for (int s = 1; s <= 4; ++s)
                buffer->setRawData(advColumn(1), s, p, p <= c.count ? float(p) + s : -1.0f);
        }
        buffer->setAdvPoints(1, c.count);
        charts.journal.clear();
        fit(1, "Max", 1, "Ryx_Server1 chn1");
        // The charts cut down their own data first and draw the new point afterwards, at its index
        // in the halved row.
        EXPECT_EQ(
            charts.journal,
            (QStringList{"1:CutDownFit(1)", QStringLiteral("1:drawFit(1,%1)").arg(c.halved + 1)}));
        EXPECT_EQ(buffer->AdvPoints(1), c.halved + 1);
        EXPECT_EQ(buffer->AdvancedTime(1, 0), 0.0f) << "point 0 stays";
        EXPECT_EQ(value(1, 1, 0), 1.0f);
        // Points 1 and 2 average to time 1.5, and in slot 2 their values 3 and 4 average to 3.5.
        // The last full pair, limit - 1 and limit, gives limit - 0.5.
        EXPECT_FLOAT_EQ(buffer->AdvancedTime(1, 1), 1.5f);
        EXPECT_FLOAT_EQ(value(1, 2, 1), 3.5f);
        EXPECT_FLOAT_EQ(buffer->AdvancedTime(1, limit / 2), limit - 0.5f);
        if (c.count % 2 != 0) {
            EXPECT_FLOAT_EQ(buffer->AdvancedTime(1, c.halved), float(c.count)) << "kept alone";
        }
        // The new point, as computed and timed now.
        EXPECT_FLOAT_EQ(value(1, 1, c.halved + 1), 1003.0f);
        EXPECT_FLOAT_EQ(buffer->AdvancedTime(1, c.halved + 1), kTenMinutes);
        // Before the halving this index held an older point, so the part of the row that became
        // free must have been cleared.
        EXPECT_EQ(value(1, 1, c.halved + 2), 0.0f) << "nothing behind the points";
    }
}

// The per-row step with a LOG file: the LOG line carries the fit groups.
class FitsInLogLines : public PerRowFits {
protected:
    // Answers from the fake host at the time of the call, so a test that changes the units or the
    // additional server is seen by the step at once.
    class Hardware : public recording::HardwareLayout {
    public:
        explicit Hardware(advancedtest::FakeHost& host) : m_host(host) {}
        int InstalledUnits() const override { return m_host.units; }
        bool additionalServerConfigured() const override { return m_host.additional; }

    private:
        advancedtest::FakeHost& m_host;
    };

    void SetUp() override {
        PerRowFits::SetUp();
        ASSERT_TRUE(dir.isValid());
        recording::RowStepServices s;
        s.advanced = &data;
        // The step keeps pointers to the fixture's own objects, which live as long as the step
        // does.
        s.hardware = &hardware;
        s.trailer.advancedData = &data;
        step.setServices(s);
        ASSERT_TRUE(log.makeNewLOGFile(dir.filePath("run.txt"), 1, *buffer, acquisition));
    }
    // Reads the file afresh at each call, so lines written since the last call are included. The
    // lines end in CR LF; splitting at LF alone would leave a CR on the last field.
    QStringList lines() {
        QFile f(dir.filePath("run.txt"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(f.readAll()).split("\r\n");
    }
    // Row r of channel 1: stored, then the step.
    void row(int r, float v) {
        // Rows are one second apart here, not one minute as in the other tests, since times are
        // kept in minutes.
        buffer->setRowTime(r, r / 60.0f);
        buffer->setRawData(1, 1, r, v);
        buffer->setRows(r);
        ++acquisition.Counts;
        // Comes last because the fits read the stored value, the row's time and the row count.
        step.dotherest(r);
    }

    // The order of the members matters: they are initialised from top to bottom, and the later
    // ones take file paths from dir and references to log, settings, hardware's host and dc.
    QTemporaryDir dir;
    Hardware hardware{host};
    shell::DecimalChars dc = shell::DecimalChars::point();
    recording::LogWriter log{clock, dc};
    shell::SettingsStore settings{dir.filePath("Orvane.conf")};
    recording::RowStep step{*buffer, acquisition, log, settings,
                            clock,   dc,          {},  dir.filePath("autosave")};
};

TEST_F(FitsInLogLines, EnabledRowsGiveTheirGroupsFailedOnesBlankFields) {
    setRow(1, "Fit Ryx_Server1 chn1", "Mean", "2", "0", "1");
    setRow(2, "Fit Ryx_Server1 chn1", "Linear", "", "", "1");  // one point: no line
    setRow(3, "Fit Ryx_Server1 chn1", "Max", "2", "0", "0");   // not enabled
    setRow(4, "User data", "Add datafield", "x", "", "1");
    data.calcFitNrs();
    row(1, 4.0f);
    row(2, 6.5f);
    const QStringList all = lines();
    // Two heading lines come before the data, so index 3 is the line of the second row.
    ASSERT_GE(all.size(), 4);
    const QStringList second = all[3].split('\t');
    const QStringList blank = {"    ", "    ", "    ", "    ", "    "};
    // counter, time, 16 channels, four groups of five, the final TAB.
    ASSERT_EQ(second.size(), 2 + 16 + 4 * 5 + 1);
    // The group is the time of the fit followed by its four results: minute 10, then mean (4 +
    // 6.5) / 2 = 5.25 and sigma 1.25. Blank groups keep their five fields, so the columns behind
    // them don't shift.
    EXPECT_EQ(second.mid(18, 5), (QStringList{"10", "5.25", "1.25", "0", "0"}));
    EXPECT_EQ(second.mid(23, 5), blank) << "row 2 could not be fitted";
    EXPECT_EQ(second.mid(28, 5), blank) << "row 3 is not enabled";
    EXPECT_EQ(second.mid(33, 5), blank) << "a user data row needs a script";
    EXPECT_EQ(data.table().AdvData(2, 3), "1") << "the step sets a missing count to 1";
    EXPECT_EQ(data.table().AdvData(2, 4), "0");
    // The failed fit is reported; the user data row is no failure.
    EXPECT_EQ(failures.size(), 1) << failures.join("|").toStdString();
}

// A user data row's Value1 is its field's name: a hundred data rows and a
// save keep it, while a fit row's count that is no number is still mended.
TEST_F(FitsInLogLines, AUserDataRowKeepsItsNameThroughTheRowsAndTheSave) {
    setRow(1, "User data", "Add datafield", "four", "", "1");
    setRow(2, "Fit Ryx_Server1 chn1", "Mean", "many", "later", "1");
    // A name that starts with a digit must not be cut down to the number 7.
    setRow(3, "User data", "Add datafield", "7 days", "x", "1");
    data.calcFitNrs();
    for (int r = 1; r <= 100; ++r) row(r, float(r));
    EXPECT_EQ(data.table().AdvData(1, 3), "four");
    EXPECT_EQ(data.table().AdvData(1, 4), "");
    EXPECT_EQ(data.table().AdvData(3, 3), "7 days");
    EXPECT_EQ(data.table().AdvData(3, 4), "x");
    EXPECT_EQ(data.table().AdvData(2, 3), "1");
    EXPECT_EQ(data.table().AdvData(2, 4), "0");
    EXPECT_EQ(buffer->AdvPoints(1), 0) << "a user data row gets its points from scripts";
    // Even the first row gives a point, because the bad count "many" was replaced by 1 before the
    // fit ran.
    EXPECT_EQ(buffer->AdvPoints(2), 100);

    // The row turned into a fit reads its count from then on.
    setRow(3, "Fit Ryx_Server1 chn1", "Max", "7 days", "x", "1");
    // Once the row is a fit, "7 days" is a count that is no number, so the step sets it to 1
    // rather than to 7.
    row(101, 1.0f);
    EXPECT_EQ(data.table().AdvData(3, 3), "1");

    const QString saved = dir.filePath("fields.adf");
    ASSERT_EQ(data.WriteAdvancedToFile(saved), 1);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("\"User data\",\"Add datafield\",\"four\",\"\",\"1\""));
}

TEST_F(FitsInLogLines, FitRowAndBufferHalveInTheSameStep) {
    setRow(1, "Fit Ryx_Server1 chn1", "Max", "1", "0", "1");
    data.calcFitNrs();
    const int limit = recording::kHalvingLimit;
    // Buffer and fit row are filled directly up to the limit, so the single step that follows is
    // the one that halves both.
    for (int r = 1; r <= limit; ++r) {
        buffer->setRowTime(r, r / 60.0f);
        buffer->setRawData(1, 1, r, float(r));
        buffer->setAdvancedTime(1, r, r / 60.0f);
        buffer->setRawData(advColumn(1), 1, r, float(r));
    }
    buffer->setAdvPoints(1, limit);
    row(limit + 1, 5.0f);
    // The buffer ends with limit / 2 rows, while the fit row has one point more: its older points
    // are halved first and the new fit is added behind them.
    EXPECT_EQ(buffer->Rows(), limit / 2);
    EXPECT_EQ(buffer->AdvPoints(1), limit / 2 + 1);
    EXPECT_FLOAT_EQ(value(1, 1, limit / 2), limit - 0.5f);
    const QStringList last = lines()[2].split('\t');
    // The 5 is the value stored in the newest row, not an average with its neighbour. One step was
    // run, so its line comes right after the two heading lines.
    EXPECT_EQ(last.mid(18, 2), (QStringList{"10", "5"})) << "the LOG line has the new fit";
}

}  // namespace
