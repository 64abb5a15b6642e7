/*
 * Drives the values window through real chart windows and reads back its labels, title and flags.
 * A test opens charts attached to one shared window, fills the pen tables and channel rows, then
 * calls the chart's drawIt, after which a shown window must hold the newest row. The shared
 * context records whether the window is shown and for which chart number, so both are compared
 * with the widgets. The window must be asked for with showvalues before a drawn row can reach it.
 */
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "charts/interaction/frm_values.h"
#include "interaction_fixture.h"
#include "tests/support/whole_text.h"

namespace interactiontest {
namespace {

using charts::frmChart;
using charts::frmValues;

class ValuesWindow : public InteractionFixture {
protected:
    // Each call opens a further chart but attaches it to the same window, so a test with several
    // charts can tell which one the window follows.
    frmChart* openAttached() {
        frmChart* chart = open();
        values.attach(*chart);
        return chart;
    }
    // Pen 0 of the chart shows channel 1, whose rows hold `rows`.
    void feed(frmChart* chart, const std::vector<float>& rows) {
        drawPen(chart->ChartNr, 0, 1);
        chart->SetChnPointers();
        storeChannel(1, rows);
        // The row count also fixes the time shown: two rows end at index 1, which the title gives
        // as minute 1.
        chart->drawIt(static_cast<int>(rows.size()), 0);
    }
    QString shownValue(int pen) const { return values.chn_show(pen)->text(); }

    // Declared in the derived class, so it is built after the base's ctx and charts and destroyed
    // before them.
    frmValues values{ctx, charts};
};

TEST_F(ValuesWindow, TheSetUpShowsTheDrawnPensWithTheirNamesColoursAndUnits) {
    frmChart* chart = open();
    const int c = chart->ChartNr;
    drawPen(c, 0, 1);
    drawPen(c, 2, 2);
    tables.setPenSettings(c, 0, slot::kColor, 4);
    // The low byte is red: 0x0080FF gives red 255, green 128, blue 0. The 4 of pen 0 is a palette
    // number instead, expected as pure blue.
    tables.setPenSettings(c, 2, slot::kColor, 0x0080FF);  // a colour value itself
    tables.setPenSettings(c, 0, slot::kUnitCode, -1);
    ctx.ValuesChart = c;

    values.Make_Show_Setup();

    for (int i = 0; i < frmValues::kPens; ++i) {
        SCOPED_TRACE(i);
        const bool drawn = i == 0 || i == 2;
        // isHidden asks for the widget's own state; isVisible would also depend on the window
        // being on screen.
        EXPECT_EQ(!values.PenDisp(i)->isHidden(), drawn);
        EXPECT_EQ(!values.chn_show(i)->isHidden(), drawn);
        EXPECT_EQ(!values.unit(i)->isHidden(), drawn);
    }
    EXPECT_EQ(values.PenDisp(0)->text(), QStringLiteral("pen0"));
    EXPECT_EQ(values.PenDisp(0)->palette().color(QPalette::Base), QColor(0, 0, 255));
    EXPECT_EQ(values.PenDisp(2)->palette().color(QPalette::Base), QColor(255, 128, 0));
    EXPECT_EQ(values.unit(0)->text(), QStringLiteral("[nA]"));
}

TEST_F(ValuesWindow, ShowValuesOpensItAndEveryRowRefreshesIt) {
    frmChart* chart = openAttached();
    chart->showvalues();
    ASSERT_FALSE(values.isHidden());
    EXPECT_TRUE(ctx.ValuesShown);
    EXPECT_EQ(ctx.ValuesChart, chart->ChartNr);
    EXPECT_TRUE(values.windowFlags() & Qt::WindowStaysOnTopHint);

    feed(chart, {1.0f, 2.5f});
    EXPECT_EQ(shownValue(0), QStringLiteral("2.500"));
    EXPECT_EQ(values.windowTitle(), QStringLiteral("00:01:00 "));

    // Closed with its close box it stays closed and is refreshed no more.
    values.close();
    EXPECT_FALSE(ctx.ValuesShown);
    // The new row ends in 7, so a text still at 2.500 proves that the closed window was not
    // refreshed.
    feed(chart, {1.0f, 2.5f, 7.0f});
    EXPECT_EQ(shownValue(0), QStringLiteral("2.500"));
}

TEST_F(ValuesWindow, ValuesAreShownByTheirMagnitudeUnderTheNewestRowsTime) {
    frmChart* chart = openAttached();
    chart->showvalues();
    // Decimals shrink as the value grows: 0.5 keeps three, 12.3456 two, and 1234.4 none but still
    // its point. The very small and the very large case turn to an exponent.
    struct Case {
        float value;
        const char* shown;
    } cases[] = {{1234.4f, "1234."},
                 {12.3456f, "12.35"},
                 {0.5f, "0.500"},
                 {0.004f, "4E-3"},
                 {12000.0f, "1.2E4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The newest of 91 rows at minute 90.
        std::vector<float> rows(91, 1.0f);
        // The other rows hold 1, so reading a wrong row would show up as 1.000.
        rows.back() = c.value;
        feed(chart, rows);
        EXPECT_EQ(shownValue(0), QString::fromUtf8(c.shown));
        EXPECT_EQ(values.windowTitle(), QStringLiteral("01:30:00 "));
    }
}

// Each unit stands after its value as the value's font measures it, inside
// the pen's block and the window, whatever the value's width; the pens' names
// fit their bands. A value no wider than one shown before leaves the unit
// where it is.
TEST_F(ValuesWindow, EachUnitStandsAfterItsValue) {
    frmChart* chart = openAttached();
    const int c = chart->ChartNr;
    const float units[frmValues::kPens] = {-1, 3, 18, 2};  // nA, mg%, degrees C, uM
    for (int i = 0; i < frmValues::kPens; ++i) {
        drawPen(c, i, i + 1);
        tables.setPenSettings(c, i, slot::kUnitCode, units[i]);
    }
    tables.setChartNames(c, 3, QStringLiteral("reference electrod"));
    chart->SetChnPointers();
    chart->showvalues();
    const auto check = [&] {
        for (int i = 0; i < frmValues::kPens; ++i) {
            SCOPED_TRACE(i);
            const QLabel* value = values.chn_show(i);
            const QLabel* unit = values.unit(i);
            // Measured from the text in the label's own font, because the label may be wider than
            // what it shows.
            const int valueRight =
                value->x() + value->fontMetrics().horizontalAdvance(value->text());
            EXPECT_GE(value->x(), values.PenDisp(i)->x());
            EXPECT_LT(valueRight, unit->x()) << value->text().toStdString();
            // Pens stand in two columns. For pens 0 and 2 the limit is the name box of the pen to
            // the right, for pens 1 and 3 the window's edge.
            EXPECT_LE(unit->x() + unit->fontMetrics().horizontalAdvance(unit->text()),
                      i % 2 == 0 ? values.PenDisp(i + 1)->x() : values.width());
            const QLineEdit* name = values.PenDisp(i);
            EXPECT_GT(name->width(), name->fontMetrics().horizontalAdvance(name->text()));
            EXPECT_LE(name->geometry().right(), values.width());
        }
        const auto cuts = testsupport::cutTexts(&values);
        EXPECT_TRUE(cuts.empty()) << testsupport::describe(cuts).toStdString();
    };
    // Minus signs, exponents and eight digits make texts of very different widths.
    const float shown[] = {26.1f, -12.0f, -1234.4f, -0.004f, -1.234e-7f, -12345678.0f};
    for (float v : shown) {
        SCOPED_TRACE(v);
        for (int i = 0; i < frmValues::kPens; ++i) storeChannel(i + 1, {0.0f, v});
        chart->drawIt(2, 0);
        check();
    }
    // Values of a width shown before: the units stand still.
    std::array<int, frmValues::kPens> before{};
    for (int i = 0; i < frmValues::kPens; ++i) before[std::size_t(i)] = values.unit(i)->x();
    // Both texts are narrower than those of the loop above, so a unit that moved back would jitter
    // from row to row.
    for (float v : {27.35f, 0.5f}) {
        for (int i = 0; i < frmValues::kPens; ++i) storeChannel(i + 1, {0.0f, v});
        chart->drawIt(2, 0);
        for (int i = 0; i < frmValues::kPens; ++i)
            EXPECT_EQ(values.unit(i)->x(), before[std::size_t(i)]) << v;
    }
}

TEST_F(ValuesWindow, ItFollowsItsChartWhenAnEarlierChartCloses) {
    openAttached();
    openAttached();
    frmChart* third = openAttached();
    third->showvalues();
    ASSERT_EQ(ctx.ValuesChart, 3);

    ASSERT_TRUE(charts.GRFchilds(1)->subWindow()->close());
    // Closing chart 1 moves the later charts down by one. The window must keep the same chart
    // object while its stored number drops from 3 to 2.
    EXPECT_EQ(third->ChartNr, 2);
    EXPECT_EQ(ctx.ValuesChart, 2);
    EXPECT_EQ(values.shownChart(), third);
    feed(third, {4.0f});
    EXPECT_EQ(shownValue(0), QStringLiteral("4.000"));

    // Its own chart closing closes it.
    ASSERT_TRUE(third->subWindow()->close());
    EXPECT_TRUE(values.isHidden());
    EXPECT_FALSE(ctx.ValuesShown);
}

TEST_F(ValuesWindow, ItKeepsRefreshingWhenAnotherChartLoads) {
    frmChart* chart = openAttached();
    chart->showvalues();
    frmChart* second = openAttached();
    EXPECT_TRUE(ctx.ValuesShown);
    // Attaching the second chart must not retarget the window, so a row of the first still
    // arrives.
    feed(chart, {3.0f});
    EXPECT_EQ(shownValue(0), QStringLiteral("3.000"));

    // Asked for by another chart, it turns to that chart.
    second->showvalues();
    EXPECT_EQ(values.shownChart(), second);
    feed(second, {6.0f});
    EXPECT_EQ(shownValue(0), QStringLiteral("6.000"));
}

TEST_F(ValuesWindow, ADoubleClickOnEmptyChartAreaClosesIt) {
    frmChart* chart = openAttached();
    chart->showvalues();
    // Before :: the name charts is looked up as a namespace, although the fixture also has a
    // member of that name.
    charts::RtChart& rt = *chart->rtChart();
    // No pen is fed here, so the point lies on no curve.
    const QPoint at = inPlot(rt, 0.5, 0.5);
    QTest::mouseClick(&rt, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(&rt, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(values.isHidden());
    EXPECT_FALSE(ctx.ValuesShown);
}

}  // namespace
}  // namespace interactiontest
