/*
 * Drives a chart window through its toolbar actions and fix boxes and checks where a click shows:
 * in the window's own flags, in the chart control, in the settings tables and in the shared state
 * and ctx. Buttons are looked up by object name, so only the first test depends on their order.
 * Requests for other windows are observed as signals. Several tests open two charts and work on
 * the second, which shows that the right chart number is used.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QToolBar>

#include "tests/charts_windows/chart_window_fixture.h"
#include "tests/comm/qt_print.h"

namespace {

using chartstest::ChartWindowFixture;
namespace slot = charts::pen_slot;
namespace cslot = charts::chart_slot;

class ChartToolbar : public ChartWindowFixture {
protected:
    QAction* button(charts::frmChart* chart, const char* key) {
        for (QAction* a : chart->tbrGraph()->actions()) {
            if (a->objectName() == QLatin1String(key)) return a;
        }
        // ADD_FAILURE lets the test run on, so the caller has to check for the null result, as
        // click() does.
        ADD_FAILURE() << "no button " << key;
        return nullptr;
    }
    void click(charts::frmChart* chart, const char* key) {
        if (QAction* a = button(chart, key)) a->trigger();
    }
};

TEST_F(ChartToolbar, ButtonsInOrderWithTheirTooltips) {
    charts::frmChart* chart = open();
    QStringList got;
    for (QAction* a : chart->tbrGraph()->actions()) {
        // Separators are written as a bar, so one list comparison covers grouping, order, number
        // and tooltips.
        got << (a->isSeparator() ? QStringLiteral("|") : a->objectName() + "=" + a->toolTip());
    }
    EXPECT_EQ(got, QStringList({"showValues=Show Values", "chartProps=Chart Properties",
                                "Scroll=Scroll on/off", "Legend=Legend on/off",
                                "Scaling=Grid on/off", "|", "ScaleX=Auto Scale X Axis",
                                "ScaleY=Auto Scale Y Axis", "ScaleXY=Auto Scale X and Y Axis", "|",
                                "chartPrint=Print Chart", "chartCopy=Copy Chart to Clipboard"}));
}

TEST_F(ChartToolbar, EachToggleShowsItsStateByImageAndWritesItsSlot) {
    struct Case {
        const char* key;
        int slot;
        // A pointer to member lets one loop read either flag of the window.
        bool charts::frmChart::*flag;
        int imageOn, imageOff;
    };
    const Case cases[] = {
        {"Legend", cslot::kLegend, &charts::frmChart::Legend, 10, 9},
        {"Scaling", cslot::kGrid, &charts::frmChart::Scaling, 14, 11},
    };
    charts::frmChart* chart = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new chart has the legend and the grid on.
        ASSERT_TRUE(chart->*c.flag);
        EXPECT_EQ(chart->toolbarImage(c.key), c.imageOn);
        const float before = tables.ChartSettings(1, c.slot);
        // The chart opens with both on, so the first click must switch off. On is stored as -1 and
        // off as 0; the second click brings the slot back to -1.
        for (bool expectOn : {false, true}) {
            state.SettingsChanged = false;
            click(chart, c.key);
            EXPECT_EQ(chart->*c.flag, expectOn);
            EXPECT_TRUE(state.SettingsChanged) << "every click marks the layout changed";
            EXPECT_EQ(chart->toolbarImage(c.key), expectOn ? c.imageOn : c.imageOff);
            EXPECT_EQ(tables.ChartSettings(1, c.slot), expectOn ? -1.0f : 0.0f);
        }
        EXPECT_EQ(tables.ChartSettings(1, c.slot), before) << "two clicks restore the slot";
    }
}

TEST_F(ChartToolbar, LegendAndGridReachTheChart) {
    charts::frmChart* chart = open();
    click(chart, "Legend");
    // isVisibleTo(chart) tells whether the frame would show once the chart does, so the check does
    // not depend on the window being on screen.
    EXPECT_FALSE(chart->legendFrame()->isVisibleTo(chart));
    EXPECT_EQ(rt(chart).MarginTop(), 5);
    click(chart, "Legend");
    EXPECT_TRUE(chart->legendFrame()->isVisibleTo(chart));
    EXPECT_EQ(rt(chart).MarginTop(), 25);

    click(chart, "Scaling");
    EXPECT_FALSE(rt(chart).GridOn());
    click(chart, "Scaling");
    EXPECT_TRUE(rt(chart).GridOn());
}

TEST_F(ChartToolbar, ScrollButtonTogglesScrollAndMarksTheLayoutChanged) {
    charts::frmChart* chart = open();
    ASSERT_FALSE(chart->Scroll);
    state.SettingsChanged = false;
    click(chart, "Scroll");
    EXPECT_TRUE(chart->Scroll);
    EXPECT_TRUE(state.SettingsChanged);
}

TEST_F(ChartToolbar, HidingTheToolbarMovesChartFixBoxesAndLegendUp) {
    charts::frmChart* chart = open();
    drawPen(1, 0, 1, 1);
    drawPen(1, 1, 1, 2, 1);
    chart->setCaptions();  // both Y scales shown, with their fix boxes
    ASSERT_TRUE(chart->tbrGraph()->isVisibleTo(chart));
    // The boxes stand at the scales' ends, which move with the chart.
    const int boxBelowChartTop = chart->auto_XY(0)->y() - chart->rtChart()->y();
    struct Expect {
        bool toolbar;
        int chartTop, legendTop;  // twips
        float slot;
    };
    // With 15 twips to a pixel, the toolbar moves the chart down by 330 / 15 = 22 pixels. The
    // legend keeps 4 pixels below the chart's top in both states, at 4 and 26.
    const Expect steps[] = {{false, 0, 60, 0.0f}, {true, 330, 390, -1.0f}};
    for (const Expect& e : steps) {
        SCOPED_TRACE(e.toolbar ? "shown" : "hidden");
        chart->showTbr();
        EXPECT_EQ(chart->tbrGraph()->isVisibleTo(chart), e.toolbar);
        EXPECT_EQ(chart->rtChart()->y(), e.chartTop / 15);
        EXPECT_EQ(chart->auto_XY(0)->y(), e.chartTop / 15 + boxBelowChartTop);
        EXPECT_EQ(chart->auto_XY(2)->y(), e.chartTop / 15 + boxBelowChartTop);
        EXPECT_EQ(chart->legendFrame()->y(), e.legendTop / 15);
        EXPECT_EQ(tables.ChartSettings(1, cslot::kToolbar), e.slot);
    }
}

TEST_F(ChartToolbar, FixBoxStoresItsFlagInItsOwnChartsRowOnly) {
    // Chart 1 is opened only to have a row that must stay at 0 while chart 2's boxes are clicked.
    open();
    charts::frmChart* chart = open();
    ASSERT_EQ(chart->ChartNr, 2);
    struct Box {
        int index, pen, slot;
    };
    // Boxes 0 to 3 store in kFixFlags of the pen with the same number; boxes 4 and 5 store in
    // kXAxis of pens 0 and 1.
    const Box boxes[] = {{0, 0, slot::kFixFlags}, {1, 1, slot::kFixFlags}, {2, 2, slot::kFixFlags},
                         {3, 3, slot::kFixFlags}, {4, 0, slot::kXAxis},    {5, 1, slot::kXAxis}};
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.index);
        // Two clicks tick and clear the box. A tick is stored as 1, whereas the legend and grid
        // toggles store -1.
        for (float expected : {1.0f, 0.0f}) {
            state.SettingsChanged = false;
            chart->auto_XY(b.index)->click();
            EXPECT_EQ(tables.PenSettings(2, b.pen, b.slot), expected);
            EXPECT_EQ(tables.PenSettings(1, b.pen, b.slot), 0.0f);
            EXPECT_TRUE(state.SettingsChanged);
        }
    }
}

TEST_F(ChartToolbar, ChartPropertiesCloseTheValuesWindowBeforeTheDialogOpens) {
    open();
    charts::frmChart* chart = open();
    // Both handlers append to one log, since separate spies would count the signals without
    // showing which came first.
    QStringList log;
    QObject::connect(chart, &charts::frmChart::valuesWindowCloseRequested,
                     [&] { log << QStringLiteral("close values"); });
    QObject::connect(chart, &charts::frmChart::chartPropertiesRequested,
                     [&](int n) { log << QStringLiteral("properties %1").arg(n); });
    ctx.ValuesShown = true;
    state.SettingsChanged = false;
    click(chart, "chartProps");
    EXPECT_EQ(log, QStringList({"close values", "properties 2"}));
    EXPECT_FALSE(ctx.ValuesShown);
    EXPECT_TRUE(state.SettingsChanged);
    EXPECT_EQ(tables.CurrentChart(), 2);
}

TEST_F(ChartToolbar, ShowValuesAndPrintAskForTheirWindowsForThisChart) {
    open();
    charts::frmChart* chart = open();
    QSignalSpy values(chart, &charts::frmChart::valuesWindowRequested);
    QSignalSpy print(chart, &charts::frmChart::printRequested);
    click(chart, "showValues");
    ASSERT_EQ(values.count(), 1);
    // The first argument of the first emission is the chart number; with chart 2 it cannot be
    // mistaken for a fixed 1.
    EXPECT_EQ(values.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(ctx.ValuesShown);
    EXPECT_EQ(ctx.ValuesChart, 2);
    EXPECT_EQ(tables.CurrentChart(), 2);
    click(chart, "chartPrint");
    ASSERT_EQ(print.count(), 1);
    EXPECT_EQ(print.at(0).at(0).toInt(), 2);
}

TEST_F(ChartToolbar, CopyPutsTheChartImageOnTheClipboard) {
    charts::frmChart* chart = open();
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    // Emptied first, so that an image found afterwards comes from this click.
    clipboard->clear();
    click(chart, "chartCopy");
    const QImage image = clipboard->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), chart->rtChart()->size());
    // QImage equality includes the format, so both sides are converted to RGB32, which also leaves
    // the alpha byte out of the comparison.
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
              chart->rtChart()->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

}  // namespace
