/*
 * Checks the script steps that change pens and advanced-data fields by running single steps and
 * reading back pen settings, field points and the journal of chart calls. PenRunner supplies fake
 * charts with named pens. FitRunner builds on it and puts a real AdvancedData between the steps
 * and the buffer, so that fits and field values are really computed. Both share one buffer, and
 * the number of rows or points set there decides which pen values count as readings, so tests set
 * it before the step runs.
 */
#include <gtest/gtest.h>

#include "advanced/advanced_data.h"
#include "recording/row_time.h"
#include "shell/app_context.h"
#include "tests/advanced/advanced_fixture.h"
#include "tests/scripts/action_fakes.h"

using namespace scripts;
namespace slot = charts::pen_slot;

namespace {

// The runner with chart tables holding pen Glc (chart 2, pen 1) among others.
struct PenRunner : actionfakes::ActionsRunner {
    PenRunner() {
        chartWindows.charts = 2;
        tables.setChartNames(1, 0, "pH");
        tables.setChartNames(2, 1, "Glc");
        tables.setChartNames(2, 3, "Lac");
    }
    // Reads one setting of pen Glc; the chart and pen numbers match the names given in the
    // constructor.
    float S(int s) const { return tables.PenSettings(2, 1, s); }
    // An advRow of 0 makes the pen count the recorded rows; any other number names the
    // advanced-data row whose points it counts instead.
    void setPen(float mode, float offset, float gain, float advRow = 0.0f) {
        tables.setPenSettings(2, 1, slot::kConversion, mode);
        tables.setPenSettings(2, 1, slot::kOffset, offset);
        tables.setPenSettings(2, 1, slot::kGain, gain);
        tables.setPenSettings(2, 1, slot::kAdvRow, advRow);
    }
    // The pen shows `values` at the newest positions, the last one the newest.
    void showValues(std::initializer_list<double> values, int newest) {
        // Works out the position of the first value: two values with newest = 20 go to 19 and 20,
        // ten values to 11 to 20.
        int p = newest - int(values.size()) + 1;
        for (double v : values) chartWindows.values[{2, 1, p++}] = v;
    }
};

}  // namespace

TEST(PenActions, TransformSetsTheSlotsThatAreNumbersAndRedrawsThePen) {
    PenRunner r;
    r.setPen(0, 0, 3);
    // Value3 is empty and so no number: the gain keeps the 3 set before, while mode and offset are
    // replaced.
    r.step({"X-form Pen", "Glc", "1", "0.5", ""});
    EXPECT_EQ(r.S(slot::kConversion), 1.0f);
    EXPECT_EQ(r.S(slot::kOffset), 0.5f);
    EXPECT_EQ(r.S(slot::kGain), 3.0f);
    // Three settings are in question, but the pen is recalculated once.
    EXPECT_EQ(r.chartWindows.journal, QStringList{"recalc 2 1"});

    // Names are matched exactly; a pen of no chart changes nothing.
    r.chartWindows.journal.clear();
    r.step({"X-form Pen", "glc", "2", "9", "9"});
    r.step({"X-form Pen", "Nothing", "2", "9", "9"});
    EXPECT_EQ(r.S(slot::kConversion), 1.0f);
    EXPECT_TRUE(r.chartWindows.journal.isEmpty());
}

// The expected numbers follow shown = (raw - offset) * gain. Adjusting the offset adds (mean -
// target) / gain: with offset 1, gain 4, mean 8 and target 2 it becomes 1 + 6 / 4 = 2.5. Adjusting
// the gain multiplies it by target / mean: with gain 3, mean 6 and target 12 it becomes 6. A pen
// without a transform starts from offset 0 and gain 1 in the gain case, so its stored offset of 7
// is dropped.
TEST(PenActions, CalibrationMovesOffsetOrGainSoThatTheShownMeanBecomesTheTarget) {
    struct Case {
        const char* name;
        // The pen's settings before the step. Mode 0 shows the raw value, 1 uses the offset alone,
        // 2 uses offset and gain.
        float mode, offset, gain;
        std::initializer_list<double> shown;  // newest last, at row 20
        // What the step is given: which setting to adjust, the target, and how many of the newest
        // readings to average.
        QString value1, value2, value3;
        float wantMode, wantOffset, wantGain;
        // The step writes the count back into its own row when it had to replace it: 0 and an
        // empty text become 1, while 2.5 stays as it is although two readings are used.
        QString wantValue3;
    } cases[] = {
        {"offset of an untransformed pen",
         0,
         0,
         1,
         {1, 2, 3, 2, 1, 3, 2, 2, 2, 2},
         "0",
         "0",
         "10",
         1,
         2.0f,
         1,
         "10"},
        {"the same step again on the calibrated pen",
         1,
         2,
         1,
         {0, 0, 0, 0, 0},
         "0",
         "0",
         "5",
         1,
         2.0f,
         1,
         "5"},
        {"offset of a pen with a gain", 2, 1, 4, {6, 10}, "0", "2", "2", 2, 2.5f, 4, "2"},
        {"gain of a pen in offset mode",
         1,
         0.5f,
         1,
         {3, 4, 5, 4, 4},
         "1",
         "100",
         "5",
         2,
         0.5f,
         25,
         "5"},
        {"gain of an untransformed pen drops its offset",
         0,
         7,
         1,
         {2, 2},
         "1",
         "10",
         "2",
         2,
         0,
         5,
         "2"},
        {"gain of a two-point pen multiplies", 2, 0, 3, {6, 6}, "1", "12", "2", 2, 0, 6, "2"},
        {"gain at a mean of 0 stays, the mode still becomes 2",
         1,
         0,
         7,
         {0, 0},
         "1",
         "5",
         "2",
         2,
         0,
         7,
         "2"},
        {"a count of 0 uses the newest reading and writes 1",
         0,
         0,
         1,
         {100, 4},
         "0",
         "1",
         "0",
         1,
         3,
         1,
         "1"},
        {"an empty count likewise", 0, 0, 1, {100, 4}, "0", "1", "", 1, 3, 1, "1"},
        {"2.5 readings: two, divided by two",
         0,
         0,
         1,
         {100, 3, 5},
         "0",
         "0",
         "2.5",
         1,
         4,
         1,
         "2.5"},
        {"a Value1 that is no number adjusts the offset",
         0,
         0,
         1,
         {3},
         "x",
         "1",
         "1",
         1,
         2,
         1,
         "1"},
        {"another Value1 changes nothing", 0, 0, 1, {3}, "5", "1", "1", 0, 0, 1, "1"},
        {"a target that is no number: the mode is set, the offset stays",
         0,
         9,
         1,
         {3},
         "0",
         "abc",
         "1",
         1,
         9,
         1,
         "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PenRunner r;
        // With 20 rows recorded, position 20 is the newest reading, which is where showValues puts
        // the last value.
        r.buffer->setRows(20);
        r.setPen(c.mode, c.offset, c.gain);
        r.showValues(c.shown, 20);
        r.step({"Calibrate Pen", "Glc", c.value1, c.value2, c.value3});
        EXPECT_EQ(r.S(slot::kConversion), c.wantMode);
        EXPECT_FLOAT_EQ(r.S(slot::kOffset), c.wantOffset);
        EXPECT_FLOAT_EQ(r.S(slot::kGain), c.wantGain);
        EXPECT_EQ(r.model.table().rawValue(1, 3), c.wantValue3);
        // Expected for each case, also for the one where Value1 is 5 and no setting changes.
        EXPECT_EQ(r.chartWindows.journal, QStringList{"recalc 2 1"});
    }
}

// The count asked for is only an upper limit; the mean is taken over the readings that exist.
TEST(PenActions, CalibrationDividesByTheReadingsThereAre) {
    // Three rows recorded, ten asked for: the mean of the three.
    PenRunner r;
    r.buffer->setRows(3);
    r.setPen(0, 0, 1);
    r.showValues({2, 4, 6}, 3);
    // A value that would spoil the result if the step went back past row 1. The right mean is (2 +
    // 4 + 6) / 3 = 4; dividing by the ten asked for would give 1.2.
    r.chartWindows.values[{2, 1, 0}] = 50;  // row 0 holds no reading
    r.step({"Calibrate Pen", "Glc", "0", "0", "10"});
    EXPECT_FLOAT_EQ(r.S(slot::kOffset), 4.0f);

    // A pen fed by an advanced-data row counts that row's points.
    PenRunner adv;
    adv.buffer->setRows(100);
    // Row 5 of the advanced data has two points, so the mean is (7 + 9) / 2 = 8. Counting the 100
    // recorded rows would look at positions 97 to 100, where the pen has no values.
    adv.buffer->setAdvPoints(5, 2);
    adv.setPen(0, 0, 1, 5);
    adv.showValues({7, 9}, 2);
    adv.step({"Calibrate Pen", "Glc", "0", "0", "4"});
    EXPECT_FLOAT_EQ(adv.S(slot::kOffset), 8.0f);

    // No reading at all: nothing changes and the step says why.
    PenRunner none;
    none.setPen(0, 0, 1);
    none.step({"Calibrate Pen", "Glc", "0", "0", "4"});
    // The mode must stay 0 as well: a step without readings may not leave the pen half changed.
    EXPECT_EQ(none.S(slot::kConversion), 0.0f);
    EXPECT_TRUE(
        none.window.currentText.contains("\"Calibrate Pen\" \"Glc\": the pen has no readings"));
}

TEST(PenActions, GraphsFindTheChartByCaptionInAnyCase) {
    PenRunner r;
    r.chartWindows.captions = {{1, "Chart 1"}, {2, "Glc - Lac"}};
    r.setRows({{"Graphs", "Print Graph", "chart 1"},
               {"Graphs", "Autosize", "GLC - LAC"},
               {"Graphs", "Autosize", "Chart 3"},
               {"Graphs", "Zoom", "Chart 1"}});
    // Runs the four rows directly, without the timer. Only the first two reach a chart: no window
    // has the caption "Chart 3", and Zoom is not an action of this class.
    for (int row = 1; row <= 4; ++row) r.runner.executeNow(row);
    EXPECT_EQ(r.chartWindows.journal, (QStringList{"PrintChart 1", "Autosize 2"}));
    // Chart windows that cannot print say so instead of failing silently.
    EXPECT_TRUE(
        r.window.currentText.contains("\"Print Graph\" \"Chart 1\": printing charts is not "
                                      "available"));
    // The same step with charts that can print must leave the message window unused.
    PenRunner p;
    p.chartWindows.printing = true;
    p.chartWindows.captions = {{1, "Chart 1"}};
    p.step({"Graphs", "Print Graph", "Chart 1"});
    EXPECT_TRUE(p.window.shown.empty());
}

namespace {

// The runner over the real advanced data: the script's rows tell `fitIt`
// which action is meant.
struct FitRunner : PenRunner {
    std::unique_ptr<shell::AppContext> app = std::make_unique<shell::AppContext>();
    advancedtest::FakeHost host;
    advancedtest::FakeCharts fitCharts;
    QStringList failures;
    // Built on app and host and handed a pointer to fitCharts, all declared above it, so it is
    // destroyed before them.
    std::unique_ptr<advanced::AdvancedData> data;

    FitRunner() {
        app->servers.PrimaryServer = servers.PrimaryServer;
        app->servers.AdditionalServer = "none";
        app->state.decimalChars = shell::DecimalChars::point();
        data = std::make_unique<advanced::AdvancedData>(*app, *buffer, acquisitionState, clockNow,
                                                        tables, host);
        data->setScriptSteps(&model);
        data->setCharts(&fitCharts);
        // Collects the failures of the fits, so that a missing point can be reported together with
        // its reason.
        data->setFailureLog([this](const QString& t) { failures << t; });
        // The fixed layout the tests count on: row 1 is the field Dose, row 2 the fit, row 3 the
        // field Store. The fit's two empty values are left for Make Fit to fill.
        row(1, "User data", "Add datafield", "Dose");
        row(2, "Fit Ryx_Server1 chn1", "Mean", "", "");
        row(3, "User data", "Add datafield", "Store");
        data->calcFitNrs();
        // setNeighbours takes the whole set at once, so the system neighbours already in place are
        // copied into it first; a fresh set would replace them with empty ones.
        scripts::RunnerActions::Neighbours n;
        n.system = actions.system().neighbours();
        n.pens.tables = &tables;
        n.pens.charts = &chartWindows;
        n.pens.buffer = buffer;
        n.pens.advanced = data.get();
        n.fits.advanced = data.get();
        n.fits.buffer = buffer;
        n.fits.charts = &chartWindows;
        n.fits.fitWindow = &fitWindow;
        n.fits.deviceControls = &controls;
        actions.setNeighbours(n);
    }
    // Fills columns 1 to 5 of one table row, with "1" in the last one. AdvData(k, 3) and
    // AdvData(k, 4) read back v1 and v2.
    void row(int k, const QString& type, const QString& action, const QString& v1,
             const QString& v2 = QString()) {
        advanced::AdvancedTable& t = data->table();
        t.setAdvData(k, 1, type);
        t.setAdvData(k, 2, action);
        t.setAdvData(k, 3, v1);
        t.setAdvData(k, 4, v2);
        t.setAdvData(k, 5, "1");
    }
    int points(int k) const { return buffer->AdvPoints(k); }
    // A point of an advanced row can hold several values; sub picks one, and a plain field keeps
    // its value in the first.
    float value(int k, int point, int sub = 1) const {
        return buffer->RawData(recording::advancedColumn(host.units, k), sub, point);
    }
};

}  // namespace

// Six steps are run, but only rows 1, 2 and 4 add a point. The others must leave the field as it
// is, and rows 3 and 5 must also say why.
TEST(FitActions, UserDataStepsAddAValueAsOnePointOfTheField) {
    FitRunner r;
    // The polarization box, as the steps and the fits read it.
    r.controls.potential = r.host.potential = "-350";
    r.setRows({{"User data", "Add data to Dose", "2.5"},
               {"System", "Add data to Dose", "A"},
               {"User data", "Add data to Dose", "abc"},
               {"Graphs", "Add Potential to Dose"},
               {"User data", "Add data to Nothing", "1"},
               {"User data", "Mark Dose", "1"}});
    // Row 2 names the variable A, so the point it adds has the value 4.
    r.model.setScriptVar(0, "4");
    for (int row = 1; row <= 6; ++row) r.runner.executeNow(row);
    // Asserted, because the values below are read from points 1 to 3.
    ASSERT_EQ(r.points(1), 3);
    EXPECT_EQ(r.value(1, 1), 2.5f);
    EXPECT_EQ(r.value(1, 2), 4.0f);  // the Action decides, whatever the Class
    EXPECT_EQ(r.value(1, 3), -350.0f);
    EXPECT_TRUE(r.buffer->AdvPending(1));
    EXPECT_TRUE(r.window.currentText.contains("Step 3 skipped: Value1 \"abc\" is no number"));
    EXPECT_TRUE(
        r.window.currentText.contains("Step 5 skipped: no user-data field is named "
                                      "\"Nothing\""));

    // A polarization that is no number adds nothing.
    r.controls.potential = r.host.potential = "off";
    r.runner.executeNow(4);
    EXPECT_EQ(r.points(1), 3);
}

// Clearing sets the number of points back to 0, so the next value becomes point 1 again.
TEST(FitActions, ClearingAFieldEmptiesItAndTheChartsRedraw) {
    FitRunner r;
    r.setRows({{"User data", "Add data to Dose", "1"},
               {"User data", "Add data to Dose", "2"},
               {"User data", "Clear data from Dose"},
               {"User data", "Add data to Dose", "3"},
               {"Clear Fit Data", "2:Fit Ryx_Server1 chn1"}});
    // Stops before row 5: the journal is to hold the redraw of the one clearing step, and the
    // added values write nothing to it.
    for (int row = 1; row <= 4; ++row) r.runner.executeNow(row);
    EXPECT_EQ(r.points(1), 1);
    EXPECT_EQ(r.value(1, 1), 3.0f);
    EXPECT_EQ(r.chartWindows.journal, QStringList{"redraw_all"});
    // Gives the fit row five points by hand, so that clearing it has something to remove without a
    // fit being run.
    r.buffer->setAdvPoints(2, 5);
    r.runner.executeNow(5);
    EXPECT_EQ(r.points(2), 0);
}

// The number before the colon picks the advanced row. The step first fills the empty values of the
// fit with 1 and 0 and then fits at once.
TEST(FitActions, MakeFitRepairsTheRowAndFitsItNow) {
    FitRunner r;
    // Three recorded rows at times 1, 2 and 3 with the values 2, 4 and 6 in channel 1. With the
    // repaired value of 1 the mean covers the newest point alone, which gives 6.
    for (int i = 1; i <= 3; ++i) {
        r.buffer->setRowTime(i, float(i));
        r.buffer->setRawData(recording::channelColumn(1, 1), recording::channelSubIndex(1), i,
                             2.0f * i);
    }
    r.buffer->setRows(3);
    // With the fit window open, the step also has to put the name of the fit into its caption.
    r.fitWindow.shown = true;
    r.setRows({{"Make Fit", "2:Fit Ryx_Server1 chn1"},
               {"Copy Last Fit to", "Store"},
               {"Make Fit", "9:Fit Ryx_Server1 chn1"},
               {"Make Fit", "Fit Ryx_Server1 chn1"}});
    r.runner.executeNow(1);
    EXPECT_EQ(r.data->AdvData(2, 3), "1");
    EXPECT_EQ(r.data->AdvData(2, 4), "0");
    EXPECT_EQ(r.fitWindow.caption, "Fit Ryx_Server1 chn1");
    ASSERT_EQ(r.points(2), 1) << r.failures.join('\n').toStdString();
    EXPECT_EQ(r.value(2, 1, 1), 6.0f);  // the mean of the newest point

    // The last fit's four results go to a field.
    r.runner.executeNow(2);
    ASSERT_EQ(r.points(3), 1);
    // All four values of the fit's point are compared, not the mean alone.
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(r.value(3, 1, s), r.value(2, 1, s)) << s;

    // A row that is not there, or no row number: nothing, and the step says so.
    r.runner.executeNow(3);
    r.runner.executeNow(4);
    // Still the one point of row 1: neither of the two bad steps started a fit.
    EXPECT_EQ(r.points(2), 1);
    EXPECT_TRUE(r.window.currentText.contains("Step 3 skipped: \"Make Fit\" \"9:"));
    EXPECT_TRUE(r.window.currentText.contains("Step 4 skipped"));
}

// The copied value stays with the steps until the next copy that succeeds, so it can be pasted
// more than once.
TEST(PenActions, CopiedPenValueIsPastedIntoAUserDataField) {
    FitRunner r;
    r.buffer->setRows(8);
    // Position 8 is the newest of the 8 recorded rows, so this is the reading that the copy takes.
    r.chartWindows.values[{2, 1, 8}] = 6.25;
    r.setRows({{"Paste Pen Data", "Dose"},
               {"Copy Pen Data", "Glc"},
               {"Paste Pen Data", "Dose"},
               {"Copy Pen Data", "Unknown"},
               {"Paste Pen Data", "Dose"},
               {"Paste Pen Data", "Nowhere"}});
    for (int row = 1; row <= 6; ++row) r.runner.executeNow(row);
    // Rows 1, 3 and 5 each add a point, the first one before anything was copied. Row 6 names no
    // field and adds none.
    ASSERT_EQ(r.points(1), 3);
    EXPECT_EQ(r.value(1, 1), 0.0f);  // before any copy
    EXPECT_EQ(r.value(1, 2), 6.25f);
    EXPECT_EQ(r.value(1, 3), 6.25f);  // an unknown pen keeps the copied value
    EXPECT_TRUE(
        r.window.currentText.contains("\"Paste Pen Data\": no user-data field is named "
                                      "\"Nowhere\""));
}
