#include <QLabel>
#include <QLineEdit>

#include "charts/interaction/frm_values.h"
#include "interaction_fixture.h"

namespace interactiontest {
namespace {

using charts::frmChart;
using charts::frmValues;

class ValuesWindow : public InteractionFixture {
protected:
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
        chart->drawIt(static_cast<int>(rows.size()), 0);
    }
    QString shownValue(int pen) const { return values.chn_show(pen)->text(); }

    frmValues values{ctx, charts};
};

TEST_F(ValuesWindow, TheSetUpShowsTheDrawnPensWithTheirNamesColoursAndUnits) {
    frmChart* chart = open();
    const int c = chart->ChartNr;
    drawPen(c, 0, 1);
    drawPen(c, 2, 2);
    tables.setPenSettings(c, 0, slot::kColor, 4);
    tables.setPenSettings(c, 2, slot::kColor, 0x0080FF);  // a colour value itself
    tables.setPenSettings(c, 0, slot::kUnitCode, -1);
    ctx.ValuesChart = c;

    values.Make_Show_Setup();

    for (int i = 0; i < frmValues::kPens; ++i) {
        SCOPED_TRACE(i);
        const bool drawn = i == 0 || i == 2;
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
    feed(chart, {1.0f, 2.5f, 7.0f});
    EXPECT_EQ(shownValue(0), QStringLiteral("2.500"));
}

TEST_F(ValuesWindow, ValuesAreShownByTheirMagnitudeUnderTheNewestRowsTime) {
    frmChart* chart = openAttached();
    chart->showvalues();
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
        rows.back() = c.value;
        feed(chart, rows);
        EXPECT_EQ(shownValue(0), QString::fromUtf8(c.shown));
        EXPECT_EQ(values.windowTitle(), QStringLiteral("01:30:00 "));
    }
}

TEST_F(ValuesWindow, ItFollowsItsChartWhenAnEarlierChartCloses) {
    openAttached();
    openAttached();
    frmChart* third = openAttached();
    third->showvalues();
    ASSERT_EQ(ctx.ValuesChart, 3);

    ASSERT_TRUE(charts.GRFchilds(1)->subWindow()->close());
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
    charts::RtChart& rt = *chart->rtChart();
    const QPoint at = inPlot(rt, 0.5, 0.5);
    QTest::mouseClick(&rt, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(&rt, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(values.isHidden());
    EXPECT_FALSE(ctx.ValuesShown);
}

}  // namespace
}  // namespace interactiontest
