/*
 * Drives whole chart windows through the shared fixture: open() and closeChart() go through the
 * chart collection, and the tests compare windows, chart control and tables afterwards. A window
 * takes its start values from its table row, so a test with values of its own sets LoadingSettings
 * and KeepChartSettings, fills the row and then opens. Table edits made later are followed by a
 * call such as setCaptions, CreateLegend or redraw_all, which brings them to the window. Chart
 * numbers start at 1 and close up after a close, taking the table rows along.
 */
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <set>

#include "chart_window_fixture.h"
#include "charts/engine/color_palette.h"

namespace chartstest {
namespace {

using charts::frmChart;

class ChartWindow : public ChartWindowFixture {
protected:
    // Marks every per-chart row of chart n with values of its own.
    void markRow(int n) {
        // Every value depends on n, so expectRow can tell whose data a row holds: chart 3 leaves
        // 450 in the geometry and 3 in pen slot 31. The chart name and pen tab are marked too,
        // because they move with the row although a reset leaves them.
        tables.setChartNames(n, 0, QStringLiteral("pen%1").arg(n));
        tables.setChartNames(n, 4, QStringLiteral("chart%1").arg(n));
        tables.setPenSettings(n, 3, 31, static_cast<float>(n));
        tables.setChartSettings(n, 12, static_cast<float>(n));
        tables.setWindowGeometry(n, 0, 150 * n);
        tables.setSelectedPenTab(n, static_cast<qint16>(n));
    }
    // row is the place looked at, from the number the chart had when markRow filled it; after
    // closing chart 2 of 3, row 2 must hold chart 3.
    void expectRow(int row, int from) {
        SCOPED_TRACE(testing::Message() << "row " << row << " holds chart " << from);
        EXPECT_EQ(tables.ChartNames(row, 0), QStringLiteral("pen%1").arg(from));
        EXPECT_EQ(tables.ChartNames(row, 4), QStringLiteral("chart%1").arg(from));
        EXPECT_EQ(tables.PenSettings(row, 3, 31), from);
        EXPECT_EQ(tables.ChartSettings(row, 12), from);
        EXPECT_EQ(tables.WindowGeometry(row, 0), 150 * from);
        EXPECT_EQ(tables.SelectedPenTab(row), from);
    }
};

TEST_F(ChartWindow, ClosingTheSecondOfThreeRenumbersTheThirdWithItsRows) {
    // QPointer turns null when its window is destroyed, which the end of the test checks.
    std::array<QPointer<frmChart>, 3> w;
    for (int n = 1; n <= 3; ++n) {
        w[n - 1] = open();
        ASSERT_TRUE(w[n - 1]);
        EXPECT_EQ(w[n - 1]->ChartNr, n);
        markRow(n);
    }
    // Cleared after the setup, so that the flag seen below comes from the close.
    state.SettingsChanged = false;

    EXPECT_TRUE(closeChart(2));

    EXPECT_EQ(charts.NrChilds(), 2);
    EXPECT_EQ(charts.GRFchilds(1), w[0]);
    EXPECT_EQ(charts.GRFchilds(2), w[2]);
    EXPECT_EQ(w[0]->ChartNr, 1);
    EXPECT_EQ(w[2]->ChartNr, 2);
    expectRow(1, 1);
    expectRow(2, 3);
    // The freed last row has the defaults; the chart name and the pen tab stay.
    EXPECT_EQ(tables.ChartNames(3, 0), QString());
    EXPECT_EQ(tables.ChartSettings(3, 0), 7);
    EXPECT_EQ(tables.WindowGeometry(3, 0), 0);
    EXPECT_EQ(tables.PenSettings(3, 3, 31), 0);
    EXPECT_EQ(tables.ChartNames(3, 4), QStringLiteral("chart3"));
    EXPECT_TRUE(state.SettingsChanged);
    EXPECT_EQ(props.unloaded, 1);
    // The closed window goes with its frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A closed window is deleted later, through an event, so the pointer is null only once the
    // DeferredDelete events have been sent.
    EXPECT_TRUE(w[1].isNull());
    EXPECT_EQ(area.subWindowList().size(), 2);
}

TEST_F(ChartWindow, ClosingChartOneMovesBothOthersClosingTheLastMovesNothing) {
    for (int n = 1; n <= 3; ++n) {
        open();
        markRow(n);
    }
    // Plain pointers are fetched before the close because the numbers shift: the window behind
    // number 2 is a different one afterwards.
    frmChart* second = charts.GRFchilds(2);
    frmChart* third = charts.GRFchilds(3);
    EXPECT_TRUE(closeChart(1));
    EXPECT_EQ(second->ChartNr, 1);
    EXPECT_EQ(third->ChartNr, 2);
    expectRow(1, 2);
    expectRow(2, 3);

    // Number 2 is now the former third window. It is the last, so no row has to move, and its
    // pointer is not used again.
    EXPECT_TRUE(closeChart(2));
    EXPECT_EQ(charts.NrChilds(), 1);
    EXPECT_EQ(second->ChartNr, 1);
    expectRow(1, 2);
}

TEST_F(ChartWindow, NewGraphStopsAt24) {
    for (int n = 1; n <= 24; ++n) ASSERT_NE(open(), nullptr) << n;
    EXPECT_EQ(charts.GRFchilds(24)->ChartNr, 24);
    EXPECT_EQ(props.hidden, 24);  // each New Graph hides the chart properties
    EXPECT_EQ(charts.chart(24), charts.GRFchilds(24));
    // At the limit the menu entry must add nothing, and open() then reports the refusal with
    // nullptr.
    charts.mnuGraph_Click();
    EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(charts.NrChilds(), 24);
    EXPECT_EQ(area.subWindowList().size(), 24);
    // Numbers outside 1..NrChilds() give nullptr instead of a window.
    EXPECT_EQ(charts.GRFchilds(25), nullptr);
    EXPECT_EQ(charts.GRFchilds(0), nullptr);
}

TEST_F(ChartWindow, NewGraphResetsTheRowUnlessASettingsFileFilledIt) {
    // Chart 3 closes after chart 2: the next chart takes row 3 with a new
    // chart's defaults and no name, not the leftovers of a closed chart.
    for (int n = 1; n <= 3; ++n) {
        open();
        markRow(n);
        drawPen(n, 0, 1, 1);
    }
    ASSERT_TRUE(closeChart(2));
    // Closing chart 2 reset row 3 but left its chart name. A name planted here shows that opening
    // a chart clears it as well.
    tables.setChartNames(3, 4, QStringLiteral("leftover"));
    frmChart* next = open();
    EXPECT_EQ(next->ChartNr, 3);
    EXPECT_EQ(tables.ChartNames(3, 4), QString());
    EXPECT_EQ(tables.ChartNames(3, 0), QString());
    EXPECT_EQ(tables.PenSettings(3, 0, slot::kDrawn), 0);
    // Without a stored chart name the title falls back to the number.
    EXPECT_EQ(next->windowTitle(), QStringLiteral("Chart 3"));

    // Loading a settings file: the row read from the file stays, even while
    // "Load Settings..." has set LoadingSettings; without KeepChartSettings the
    // loader's charts start from the defaults.
    state.LoadingSettings = true;
    // LoadingSettings stays true for both charts below, so the difference between rows 4 and 5
    // comes from KeepChartSettings alone.
    ctx.KeepChartSettings = true;
    markRow(4);
    open();
    expectRow(4, 4);
    ctx.KeepChartSettings = false;
    markRow(5);
    open();
    EXPECT_EQ(tables.ChartNames(5, 4), QString());
    EXPECT_EQ(tables.PenSettings(5, 3, 31), 0);
}

TEST_F(ChartWindow, GeometryFromTheTableOrStaggeredDefaults) {
    open();
    frmChart* second = open();
    EXPECT_EQ(second->subWindow()->geometry(), QRect(40, 40, 400, 400));

    // A settings file fills the row itself before the window loads.
    state.LoadingSettings = true;
    ctx.KeepChartSettings = true;
    tables.ResetChart(3);
    // The entries are left, top, width and height in twips, 15 to a pixel: 1500, 750, 4500 and
    // 3000 give 100, 50, 300 and 200.
    tables.setWindowGeometry(3, 0, 1500);
    tables.setWindowGeometry(3, 1, 750);
    tables.setWindowGeometry(3, 2, 4500);
    tables.setWindowGeometry(3, 3, 3000);
    // Cleared just before opening, because placing the window also moves and resizes it, and that
    // must not count as a change by the user.
    state.SettingsChanged = false;
    frmChart* third = open();
    EXPECT_EQ(third->subWindow()->geometry(), QRect(100, 50, 300, 200));
    EXPECT_FALSE(state.SettingsChanged);  // the layout while loading settings
}

TEST_F(ChartWindow, StoredWindowStateMinimisesAtLoad) {
    state.LoadingSettings = true;
    ctx.KeepChartSettings = true;
    tables.ResetChart(1);
    tables.setWindowGeometry(1, 2, 4500);
    tables.setWindowGeometry(1, 3, 4500);
    // The size is stored as well, since the reset leaves it at 0; the state 1 then asks for a
    // minimised window.
    tables.setChartSettings(1, cslot::kWindowState, 1);
    frmChart* chart = open();
    EXPECT_TRUE(chart->subWindow()->isMinimized());
    EXPECT_TRUE(chart->minimizedNow());
}

TEST_F(ChartWindow, ShrinkingBelowTheMinimumSnapsBack) {
    frmChart* chart = open();
    // Both sides are below their limit: 3000 / 15 = 200 and 2400 / 15 = 160 pixels, so width and
    // height must each be corrected.
    chart->subWindow()->resize(100, 80);
    EXPECT_GE(chart->subWindow()->width(), 200);   // 3000 twips
    EXPECT_GE(chart->subWindow()->height(), 160);  // 2400 twips
}

TEST_F(ChartWindow, LayoutFollowsTheSizeAndTheToolbar) {
    frmChart* chart = open();
    drawPen(1, 0, 1, 1);
    // The last argument puts this pen on the right Y axis. With one drawn pen per side neither Y
    // scale is hidden.
    drawPen(1, 1, 1, 2, 1);
    chart->setCaptions();  // both Y scales shown, with their fix boxes
    chart->subWindow()->resize(600, 450);
    const int w = chart->width();
    const int h = chart->height();
    // The toolbar takes the top 22 pixels and the chart gets the rest.
    EXPECT_EQ(chart->rtChart()->geometry(), QRect(0, 22, w, h - 22));
    expectFixBoxesAtScaleEnds(chart);
    EXPECT_EQ(chart->legendFrame()->width(), w - 92);
    // The distance is taken from the chart's top edge, so it must stay the same when the chart
    // moves up or down with the toolbar.
    const int boxBelowChartTop = chart->auto_XY(0)->y() - chart->rtChart()->y();

    // showTbr toggles. Hiding the toolbar moves the chart to y = 0, so a box's y is then equal to
    // the distance taken above.
    chart->showTbr();
    EXPECT_TRUE(chart->tbrGraph()->isHidden());
    EXPECT_EQ(tables.ChartSettings(1, cslot::kToolbar), 0);
    EXPECT_EQ(chart->rtChart()->geometry(), QRect(0, 0, w, h));
    expectFixBoxesAtScaleEnds(chart);
    EXPECT_EQ(chart->auto_XY(0)->y(), boxBelowChartTop);
    EXPECT_EQ(chart->legendFrame()->y(), 4);
    chart->showTbr();
    EXPECT_EQ(tables.ChartSettings(1, cslot::kToolbar), -1);
    EXPECT_EQ(chart->rtChart()->y(), 22);
    expectFixBoxesAtScaleEnds(chart);
    EXPECT_EQ(chart->auto_XY(0)->y(), 22 + boxBelowChartTop);
    // The legend keeps 4 pixels from the chart's top: 4 without the toolbar, 22 + 4 = 26 with it.
    EXPECT_EQ(chart->legendFrame()->y(), 26);
}

// Marks and boxes shown, hidden, restyled or added send their window a layout
// request each; the chart window has no layout, and its sub-window, which
// answers every such request by measuring its title bar and frame anew, is
// not asked. The sub-window keeps its size limits.
TEST_F(ChartWindow, ChildrenShownHiddenOrRestyledAskTheSubWindowForNoLayout) {
    struct Count : QObject {
        bool eventFilter(QObject*, QEvent* e) override {
            layoutRequests += e->type() == QEvent::LayoutRequest;
            // Returning false lets the event travel on; the filter just counts.
            return false;
        }
        int layoutRequests = 0;
    } behindChart;
    // As the chart collection opens a chart, with a filter where the MDI
    // sub-window's own stands: behind any the chart installs at its load.
    auto* chart = new frmChart(ctx, charts);
    QMdiSubWindow* sub = area.addSubWindow(chart);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Qt calls the filter installed last first. Installed before Form_Load, this one stands behind
    // any filter the chart adds there, so it counts just the requests that the chart lets through.
    chart->installEventFilter(&behindChart);
    chart->Form_Load();
    // Sends what loading has queued, so that those requests are out of the way before the counter
    // is set to zero.
    QCoreApplication::sendPostedEvents();
    const QSize minimum = sub->minimumSize();
    behindChart.layoutRequests = 0;

    // Layout requests are posted, and Qt may merge equal ones waiting in the queue. Sending the
    // queue after the steps keeps the request of one from being hidden by another.
    QPushButton* mark = chart->loadCommentMark();
    QCoreApplication::sendPostedEvents();
    mark->show();
    QCoreApplication::sendPostedEvents();
    mark->setStyleSheet(QStringLiteral("background-color: #ff0000;"));
    QCoreApplication::sendPostedEvents();
    mark->hide();
    chart->auto_XY(0)->setVisible(!chart->auto_XY(0)->isVisible());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(behindChart.layoutRequests, 0);
    EXPECT_EQ(sub->minimumSize(), minimum);
    chart->removeEventFilter(&behindChart);
}

TEST_F(ChartWindow, ANewChartHasTheResetDefaults) {
    frmChart* chart = open();
    charts::RtChart& c = rt(chart);
    // A pen counts as drawn when its slot is exactly 1, so the test excludes 1 and leaves other
    // values open.
    for (int p = 0; p < 4; ++p) EXPECT_NE(tables.PenSettings(1, p, slot::kDrawn), 1);
    for (int w = 1; w <= 2; ++w) {
        SCOPED_TRACE(w);
        const charts::RtWindowRange range = c.windowRange(w);
        EXPECT_EQ(range.ymin, 0.0f);
        EXPECT_EQ(range.height, 1.0f);
        // The range is kept as start and width: the stored X limits 0 and 0.1 become xmin 0 and
        // width 0.1.
        EXPECT_EQ(range.xmin, 0.0f);
        EXPECT_FLOAT_EQ(range.width, 0.1f);
    }
    EXPECT_EQ(c.BackColor(), 0xFFFFFFu);    // colour 7
    EXPECT_EQ(c.GridColor(), 0x80000000u);  // a desktop colour
    EXPECT_TRUE(c.GridOn());
    EXPECT_TRUE(chart->Scaling);
    EXPECT_TRUE(chart->Legend);
    EXPECT_FALSE(chart->Scroll);
    EXPECT_FALSE(chart->tbrGraph()->isHidden());
    EXPECT_FALSE(chart->legendFrame()->isHidden());
    EXPECT_EQ(c.MarginTop(), 25);
    // The toggles wrote their state back in the -1 / 0 form.
    EXPECT_EQ(tables.ChartSettings(1, cslot::kGrid), -1);
    EXPECT_EQ(tables.ChartSettings(1, cslot::kLegend), -1);
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("Chart 1"));
    // The control's scale properties refer to the selected scale and dimension, so both must be
    // set before a factor or caption is read.
    c.setScale_Select(1);
    c.setScaleDimension(charts::RtChart_Horz);
    EXPECT_EQ(c.ScaleFactor(), 60.0f);
    EXPECT_EQ(c.LabelCaption(), QStringLiteral("[s]"));
    EXPECT_FALSE(ctx.ValuesShown);
}

TEST_F(ChartWindow, AToolbarSlotOfOneHidesTheToolbarAtLoad) {
    state.LoadingSettings = true;
    ctx.KeepChartSettings = true;
    tables.ResetChart(1);
    // A 1 does not mean shown here: loading turns it into a hidden toolbar and stores 0, while a
    // shown toolbar is stored as -1.
    tables.setChartSettings(1, cslot::kToolbar, 1);
    tables.setChartSettings(1, cslot::kGrid, 0);
    tables.setChartSettings(1, cslot::kLegend, 0);
    frmChart* chart = open();
    EXPECT_TRUE(chart->tbrGraph()->isHidden());
    EXPECT_EQ(chart->rtChart()->y(), 0);
    EXPECT_EQ(tables.ChartSettings(1, cslot::kToolbar), 0);
    EXPECT_FALSE(rt(chart).GridOn());
    EXPECT_TRUE(chart->legendFrame()->isHidden());
}

TEST_F(ChartWindow, AChartFeedingAFitCannotBeClosed) {
    advanced.fitSources << QStringLiteral("pH");
    frmChart* chart = open();
    drawPen(1, 0, 1, 1);
    // The fit names its source by pen name, so the pen must carry exactly the name in fitSources.
    tables.setChartNames(1, 0, QStringLiteral("pH"));
    chart->CreateLegend();
    // The legend underlines a pen that feeds a fit; this confirms that the link exists before the
    // close is tried.
    ASSERT_TRUE(chart->PenDisp(0)->font().underline());

    EXPECT_FALSE(closeChart(1));
    EXPECT_EQ(charts.NrChilds(), 1);
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_EQ(dialogs.messageTexts()[0],
              QStringLiteral("Pen pH is the data source for a Fit !\r\nTo delete - first delete "
                             "corresponding Fit in Advanced Data Editor."));
    // The refusal comes before any clean-up: the properties window has not been told of an unload.
    EXPECT_EQ(props.unloaded, 0);

    // While everything closes the guard does not hold.
    EXPECT_TRUE(charts.unloadAll());
    EXPECT_EQ(charts.NrChilds(), 0);
    // The flag is down again afterwards, so the guard holds for charts opened later.
    EXPECT_FALSE(state.UnloadingAll);
}

TEST_F(ChartWindow, LegendShowsDrawnPensItalicWhenFedByAnAdvancedRow) {
    frmChart* chart = open();
    drawPen(1, 1, 1, 2);
    drawPen(1, 2, 1, 3);
    // A row number above 0 makes pen 2 one that is fed by an advanced row, which the legend shows
    // in italics.
    tables.setPenSettings(1, 2, slot::kAdvRow, 1);
    tables.setChartNames(1, 1, QStringLiteral("I"));
    chart->CreateLegend();
    EXPECT_TRUE(chart->PenDisp(0)->isHidden());
    EXPECT_FALSE(chart->PenDisp(1)->isHidden());
    EXPECT_EQ(chart->PenDisp(1)->text(), QStringLiteral("I"));
    EXPECT_FALSE(chart->PenDisp(1)->font().italic());
    EXPECT_TRUE(chart->PenDisp(2)->font().italic());
}

TEST_F(ChartWindow, InitGraphLiftsAnEmptyYWindowAndSetsUpChannelsAndBoxes) {
    state.LoadingSettings = true;
    ctx.KeepChartSettings = true;
    tables.ResetChart(1);
    // Pen 0 holds the left maximum and pen 1 the minimum. With 5 in both the window has no height,
    // so loading raises the maximum to 5 + 1 = 6 and writes that back to the table.
    tables.setPenSettings(1, 0, slot::kYLimits, 5);
    tables.setPenSettings(1, 1, slot::kYLimits, 5);
    tables.setPenSettings(1, 1, slot::kFixFlags, 1);  // left Y min fixed
    tables.setPenSettings(1, 1, slot::kXAxis, 1);     // X max fixed
    drawPen(1, 0, 1, 1);
    drawPen(1, 3, 1, 4, 1);
    tables.setPenSettings(1, 3, slot::kColor, 9);
    frmChart* chart = open();
    charts::RtChart& c = rt(chart);

    EXPECT_EQ(tables.PenSettings(1, 0, slot::kYLimits), 6);
    EXPECT_EQ(c.windowRange(1).ymin, 5.0f);
    EXPECT_EQ(c.windowRange(1).height, 1.0f);
    // Boxes 0 and 1 belong to the left maximum and minimum, 4 and 5 to the X minimum and maximum.
    // The two flags set above tick 1 and 5.
    EXPECT_FALSE(chart->auto_XY(0)->isChecked());
    EXPECT_TRUE(chart->auto_XY(1)->isChecked());
    EXPECT_FALSE(chart->auto_XY(4)->isChecked());
    EXPECT_TRUE(chart->auto_XY(5)->isChecked());
    // Channels count from 1, so pen 3 is channel 4; its right axis is window 2 of the control.
    c.setChn_Select(4);
    EXPECT_EQ(c.ChnDspWindow(), 2);
    // Control pens count from 1 and palette numbers from 0, so colour 9 is drawn with pen 10.
    EXPECT_EQ(c.ChnDspPen(), 10);
    EXPECT_EQ(c.penColorAt(1), 0x111111u);
    EXPECT_EQ(c.penColorAt(10), 0x000077u);
    EXPECT_TRUE(c.HitTest());
}

// A colour number outside the palette is a colour value: its curve draws in
// it, on a control pen that no palette number of the chart needs, and the
// palette pens of the other pens and the scales keep their colours.
TEST_F(ChartWindow, APenWithAColourValueDrawsInIt) {
    state.LoadingSettings = true;
    ctx.KeepChartSettings = true;
    tables.ResetChart(1);
    // One of each kind: 16777215 and 17 lie outside 0..15 and are colour values, 15 is a palette
    // number, and 2.5 is not whole and so gives no colour.
    const float colours[] = {16777215.0f, 15.0f, 17.0f, 2.5f};
    for (int p = 0; p < 4; ++p) {
        drawPen(1, p, 1, p + 1);
        tables.setPenSettings(1, p, slot::kColor, colours[p]);
    }
    tables.setChartSettings(1, cslot::kScaleColor, 14);  // control pen 15
    frmChart* chart = open();
    charts::RtChart& c = rt(chart);

    c.setChn_Select(2);
    EXPECT_EQ(c.ChnDspPen(), 16) << "palette 15";
    EXPECT_EQ(c.penColorAt(16), charts::kPalette[15]);
    EXPECT_EQ(c.penColorAt(15), charts::kPalette[14]) << "the scales' palette 14";
    std::set<int> borrowed;
    for (int channel : {1, 3}) {
        c.setChn_Select(channel);
        const int pen = c.ChnDspPen();
        // Pen 15 serves the scales and 16 the palette number 15, so a borrowed pen must come from
        // the others; pen 1 is left out too.
        EXPECT_TRUE(pen >= 2 && pen <= 14) << channel << ": " << pen;
        borrowed.insert(pen);
        EXPECT_EQ(c.penColorAt(pen), channel == 1 ? 0xFFFFFFu : 17u) << channel;
    }
    EXPECT_EQ(borrowed.size(), 2u) << "each colour value its own pen";
    c.setChn_Select(4);
    EXPECT_EQ(c.ChnDspPen(), 1) << "no colour at all: the channel's pen stays";

    // Back to palette numbers: the borrowed pens draw their palette colours again.
    for (int p = 0; p < 4; ++p) tables.setPenSettings(1, p, slot::kColor, static_cast<float>(p));
    // The new numbers are just in the table until init_GRAPH passes them to the control. Colour p
    // then uses pen p + 1, which equals the channel number.
    chart->init_GRAPH();
    for (int channel = 1; channel <= 4; ++channel) {
        c.setChn_Select(channel);
        EXPECT_EQ(c.ChnDspPen(), channel);
    }
    // Pen 14 is in the range that could be borrowed, so it must show palette 13 again.
    EXPECT_EQ(c.penColorAt(14), charts::kPalette[13]);
}

TEST_F(ChartWindow, XWindowAtLoadDependsOnRowsFixBoxesAndMode) {
    struct Case {
        const char* name;
        bool xy;
        int rows;
        float minFixed, maxFixed, storedMin, storedMax;
        float xmin, width;
    };
    // With three rows the stored limits count: 2 and 7 give xmin 2 and width 5. With fewer the
    // window starts at 0, with width 0.1 over time and 1 in XY mode, unless a limit is fixed: a
    // fixed minimum alone keeps the 2 but takes the default width. Equal limits 4 and 4 would give
    // width 0, so 0.1 is used.
    const Case cases[] = {
        {"time_few_rows", false, 2, 0, 0, 2, 7, 0, 0.1f},
        {"xy_few_rows", true, 2, 0, 0, 2, 7, 0, 1},
        {"time_three_rows", false, 3, 0, 0, 2, 7, 2, 5},
        {"fixed_boxes", false, 0, 1, 1, 2, 7, 2, 5},
        {"min_fixed_only", false, 0, 1, 0, 2, 7, 2, 0.1f},
        {"empty_stored_window", false, 3, 0, 0, 4, 4, 4, 0.1f},
    };
    state.LoadingSettings = true;
    ctx.KeepChartSettings = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses row 1 again, so it is reset first, and the chart is closed at the end to
        // free number 1.
        tables.ResetChart(1);
        tables.setChartSettings(1, cslot::kXYMode, c.xy ? 1 : 0);
        tables.setPenSettings(1, 0, slot::kXAxis, c.minFixed);
        tables.setPenSettings(1, 1, slot::kXAxis, c.maxFixed);
        tables.setPenSettings(1, 2, slot::kXAxis, c.storedMin);
        tables.setPenSettings(1, 3, slot::kXAxis, c.storedMax);
        // Must come before open(), because the number of rows decides the X window during loading.
        buffer->setRows(c.rows);
        frmChart* chart = open();
        const charts::RtWindowRange range = rt(chart).windowRange(1);
        EXPECT_FLOAT_EQ(range.xmin, c.xmin);
        EXPECT_FLOAT_EQ(range.width, c.width);
        ASSERT_TRUE(closeChart(1));
    }
}

TEST_F(ChartWindow, XYModeLabelsTheXAxisWithPenZero) {
    state.LoadingSettings = true;
    ctx.KeepChartSettings = true;
    tables.ResetChart(1);
    tables.setChartSettings(1, cslot::kXYMode, 1);
    tables.setChartNames(1, 0, QStringLiteral("E"));
    tables.setPenSettings(1, 0, slot::kUnitCode, 1);  // mM
    frmChart* chart = open();
    charts::RtChart& c = rt(chart);
    c.setScale_Select(2);
    c.setScaleDimension(charts::RtChart_Horz);
    // The X axis now shows a pen's value instead of time, so the factor is 1 and not the 60 of a
    // new chart.
    EXPECT_EQ(c.ScaleFactor(), 1.0f);
    EXPECT_EQ(c.LabelCaption(), QStringLiteral("E [mM]"));
}

TEST_F(ChartWindow, AxisLabelsHideAnAxisWithoutDrawnPens) {
    frmChart* chart = open();
    drawPen(1, 1, 1, 2);
    tables.setChartNames(1, 1, QStringLiteral("I"));
    tables.setPenSettings(1, 1, slot::kUnitCode, -1);  // nA
    chart->setCaptions();
    charts::RtChart& c = rt(chart);
    c.setScale_Select(1);
    c.setScaleDimension(charts::RtChart_Vert);
    EXPECT_NE(c.ScaleVisibility(), charts::RtChart_Hidden);
    // The Y caption has two spaces before the unit, the X caption in XY mode just one.
    EXPECT_EQ(c.LabelCaption(), QStringLiteral("I  [nA]"));
    c.setScale_Select(2);
    EXPECT_EQ(c.ScaleVisibility(), charts::RtChart_Hidden);
    // Fix boxes follow their scale: box 2 belongs to the hidden right axis, box 0 to the left one.
    EXPECT_TRUE(chart->auto_XY(2)->isHidden());
    EXPECT_FALSE(chart->auto_XY(0)->isHidden());
}

TEST_F(ChartWindow, RedrawAllSendsOnlyPensDrawnWithExactlyOne) {
    frmChart* chart = open();
    drawPen(1, 0, 1, 1);
    drawPen(1, 1, 1, 2);
    // Overwrites the drawn mark with a value that is neither 0 nor 1; such a pen must not be sent.
    tables.setPenSettings(1, 1, slot::kDrawn, 2);
    buffer->setRows(9);
    chart->redraw_all();
    EXPECT_EQ(points(chart, 1), 9) << "rows 1..9";
    EXPECT_EQ(points(chart, 2), 0);
    chart->redraw_all();  // erased first: still Rows points
    EXPECT_EQ(points(chart, 1), 9);

    // With Rows = 0 the chart is emptied: row 0 holds no measured value.
    buffer->setRows(0);
    chart->init_GRAPHScales();
    chart->redraw_all();
    // A second redraw must not bring points back into the emptied channel.
    chart->redraw_all();
    EXPECT_EQ(points(chart, 1), 0);
}

TEST_F(ChartWindow, RedrawAllSendsAdvancedRowPensWithTheirTimes) {
    frmChart* chart = open();
    buffer->setRows(1);  // the channels are erased before each redraw
    drawPen(1, 2, 3, 1);
    tables.setPenSettings(1, 2, slot::kAdvRow, 3);
    buffer->setAdvPoints(3, 4);
    // The times are 0, 0.5, 1, 1.5 and 2 for the points 0..4.
    for (int k = 0; k <= 4; ++k) buffer->setAdvancedTime(3, k, 0.5f * k);
    chart->redraw_all();
    const charts::RtChartBuffer* b = chart->rtChart()->channelBuffer(3);
    ASSERT_EQ(b->size(), 4);  // points 1..4
    // Point 0 is not sent, so the buffer's index 0 is point 1 with 0.5 and index 3 is point 4 with
    // 2.0. PenX is indexed by the point number itself, hence the 4 below.
    EXPECT_EQ(b->x(0), 0.5f);
    EXPECT_EQ(b->x(3), 2.0f);
    EXPECT_EQ(chart->PenX(2)[4], 2.0f);

    // An advanced row outside the table is not sent.
    tables.setPenSettings(1, 2, slot::kAdvRow, 70);
    chart->redraw_all();
    // The four points of the previous redraw must be gone too, not just left without additions.
    EXPECT_EQ(points(chart, 3), 0);
}

}  // namespace
}  // namespace chartstest
