#include <gtest/gtest.h>

#include <QSignalSpy>

#include "charts/engine/rt_chart_buffer.h"
#include "tests/charts_windows/chart_window_fixture.h"
#include "tests/comm/qt_print.h"

namespace {

using chartstest::ChartWindowFixture;
namespace slot = charts::pen_slot;

// One unit: channel 1 of unit 1 holds 2·row, channel 2 holds 5·row, rows 0..9
// one minute apart. Advanced-data row 2 (column 6) holds 10·point at time
// point + 0.5.
class ChartRecalcWindow : public ChartWindowFixture {
protected:
    ChartRecalcWindow() {
        for (int r = 0; r <= 30; ++r) {
            buffer->setRawData(1, 1, r, 2.0f * r);
            buffer->setRawData(1, 2, r, 5.0f * r);
            buffer->setRawData(6, 1, r, 10.0f * r);
            buffer->setRowTime(r, static_cast<float>(r));
            buffer->setAdvancedTime(2, r, r + 0.5f);
        }
        buffer->setRows(9);
    }

    void onAdvancedRow(int chart, int pen, int row) {
        drawPen(chart, pen, row, 1);
        tables.setPenSettings(chart, pen, slot::kAdvRow, static_cast<float>(row));
    }
    const charts::RtChartBuffer& channel(charts::frmChart* chart, int c) {
        return *chart->rtChart()->channelBuffer(c);
    }
};

TEST_F(ChartRecalcWindow, RecalcFollowsChangedSourcesAndRedraws) {
    charts::frmChart* chart = open();
    drawPen(1, 0, 1, 1);
    chart->recalc(0);  // the addresses are worked out by the call itself
    EXPECT_EQ(chart->PenY(0)[9], 18.0f);
    EXPECT_EQ(points(chart, 1), 9) << "rows 1..9";

    tables.setPenSettings(1, 0, slot::kChannel, 2);
    chart->recalc(0);
    EXPECT_EQ(chart->PenY(0)[9], 45.0f);
    EXPECT_EQ(chart->ChnPointers()[4], 2);
    EXPECT_EQ(channel(chart, 1).y(8), 45.0f) << "the chart shows the new history";
}

TEST_F(ChartRecalcWindow, AutoScaleAfterARecalcSeesTheRebuiltValues) {
    charts::frmChart* chart = open();
    drawPen(1, 0, 1, 1);
    chart->recalc(0);
    chart->tbrGraph_ButtonClick(QStringLiteral("ScaleY"));
    rt(chart).setWnd_Select(1);
    ASSERT_LT(rt(chart).WndYmin() + rt(chart).WndHeight(), 100.0f);

    // New data under the same settings (a LOG file read back, say): rows 1 and
    // 9, which held the lowest and highest value, stay, row 5 becomes 100. Only
    // a scaling that forgets the old extremes sees it.
    buffer->setRawData(1, 1, 5, 100.0f);
    chart->recalc(0);
    chart->tbrGraph_ButtonClick(QStringLiteral("ScaleY"));
    rt(chart).setWnd_Select(1);
    EXPECT_GE(rt(chart).WndYmin() + rt(chart).WndHeight(), 100.0f);
}

TEST_F(ChartRecalcWindow, PenNotDrawnOrOutsideZeroToThreeStillRedrawsTheChart) {
    charts::frmChart* chart = open();
    drawPen(1, 0, 1, 1);
    drawPen(1, 1, 1, 2);
    tables.setPenSettings(1, 1, slot::kDrawn, 0);
    chart->recalc(0);
    struct Case {
        int chn;
        int rows;
    };
    for (const Case& c : {Case{1, 14}, Case{7, 19}, Case{-1, 24}}) {
        SCOPED_TRACE(c.chn);
        buffer->setRows(c.rows);
        chart->recalc(c.chn);
        EXPECT_EQ(points(chart, 1), c.rows) << "redrawn with the rows held now";
    }
    EXPECT_EQ(chart->PenY(1)[5], 0.0f) << "an undrawn pen is not recomputed";
}

TEST_F(ChartRecalcWindow, DrawFitAppendsThePointToThePensOfItsRow) {
    charts::frmChart* chart = open();
    onAdvancedRow(1, 0, 2);
    drawPen(1, 1, 1, 1);
    buffer->setAdvPoints(2, 3);
    chart->recalc(0);
    chart->recalc(1);
    ASSERT_EQ(points(chart, 1), 3) << "points 1..3 of the row";
    ASSERT_EQ(points(chart, 2), 9) << "rows 1..9";

    QSignalSpy values(chart, &charts::frmChart::valuesRefreshed);
    ctx.ValuesShown = true;
    ctx.ValuesChart = 2;  // another chart's values
    buffer->setAdvPoints(2, 4);
    chart->drawFit(2, 4);
    EXPECT_EQ(chart->PenY(0)[4], 40.0f);
    EXPECT_EQ(chart->PenX(0)[4], 4.5f);
    ASSERT_EQ(points(chart, 1), 4);
    EXPECT_EQ(channel(chart, 1).x(3), 4.5f);
    EXPECT_EQ(channel(chart, 1).y(3), 40.0f);
    EXPECT_EQ(points(chart, 2), 9) << "a pen fed by device data is left alone";
    EXPECT_EQ(values.count(), 0);

    ctx.ValuesChart = 1;
    chart->drawFit(3, 4);  // no pen of this chart on row 3: only the values window
    EXPECT_EQ(points(chart, 1), 4);
    EXPECT_EQ(values.count(), 1);
}

TEST_F(ChartRecalcWindow, DrawFitWhileMinimisedFillsTheBuffersOnly) {
    charts::frmChart* chart = open();
    onAdvancedRow(1, 0, 2);
    buffer->setAdvPoints(2, 3);
    chart->recalc(0);
    ASSERT_EQ(points(chart, 1), 3);
    chart->subWindow()->showMinimized();
    ASSERT_TRUE(chart->minimizedNow());

    QSignalSpy values(chart, &charts::frmChart::valuesRefreshed);
    ctx.ValuesShown = true;
    ctx.ValuesChart = 1;
    buffer->setAdvPoints(2, 4);
    chart->drawFit(2, 4);
    EXPECT_EQ(chart->PenY(0)[4], 40.0f);
    EXPECT_EQ(chart->PenX(0)[4], 4.5f);
    EXPECT_EQ(points(chart, 1), 3) << "no chart-control call while minimised";
    EXPECT_EQ(values.count(), 1) << "the values window still follows";
}

TEST_F(ChartRecalcWindow, CutDownFitHalvesThePensOfTheRowAndRedraws) {
    charts::frmChart* chart = open();
    onAdvancedRow(1, 0, 2);
    drawPen(1, 1, 1, 1);
    buffer->setAdvPoints(2, 4);
    chart->recalc(0);
    chart->recalc(1);
    chart->CutDownFit(2);
    // Entries 1 and 2 are the means of the points (1, 2) and (3, 4); entry 0
    // holds no point and the entries behind stay.
    EXPECT_EQ(chart->PenY(0)[0], 0.0f);
    EXPECT_EQ(chart->PenY(0)[1], 15.0f);
    EXPECT_EQ(chart->PenY(0)[2], 35.0f);
    EXPECT_EQ(chart->PenY(0)[3], 30.0f);
    EXPECT_EQ(chart->PenY(1)[1], 2.0f) << "a pen fed by device data is not halved";
    // Redrawn from the halved buffers (the row itself is halved by the caller).
    EXPECT_EQ(channel(chart, 1).y(0), 15.0f);
}

TEST_F(ChartRecalcWindow, TellItGivesTheChartsExportFields) {
    charts::frmChart* chart = open();
    drawPen(1, 0, 1, 1);
    onAdvancedRow(1, 2, 2);
    buffer->setAdvPoints(2, 3);
    chart->recalc(0);
    chart->recalc(2);
    state.decimalChars = shell::DecimalChars::comma();
    // Pen 0: rows 1..2 (2, 4); pen 2: points 1..2 at 1.5, 2.5 (10, 20).
    EXPECT_EQ(chart->TellIt(1, 2, 60.0f), QStringLiteral("\t3\t120\t15"));
    EXPECT_EQ(chart->TellIt(3, 3, 1.0f), QStringLiteral("\t8\t3,5\t30"));
}

}  // namespace
