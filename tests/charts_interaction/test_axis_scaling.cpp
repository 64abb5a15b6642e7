// The axis dialog on the offscreen platform, over the chart windows of the
// interaction fixture: hand-over, values applied key by key, fix boxes and the
// close after the pointer left.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "charts/interaction/frm_axis_scaling.h"
#include "recording/data_buffer.h"
#include "tests/charts_interaction/interaction_fixture.h"
#include "tests/shell/qstring_printer.h"

namespace {

using charts::frmAxisScaling;
using charts::frmChart;
using charts::RtChart;
using interactiontest::InteractionFixture;
namespace slot = charts::pen_slot;
namespace cslot = charts::chart_slot;

// Tests drive the real dialog host directly; the fixture's fake stays in `services`. As a member
// of the derived class, the host goes before the collection it was built on.
class AxisScalingTest : public InteractionFixture {
protected:
    AxisScalingTest() { host.setParentWindow(&area); }

    frmChart* timeChart() {
        // One pen on each Y axis, so that both the left and the right scale are shown.
        return openWith([this](int c) {
            drawPen(c, 0, 1, 0);
            drawPen(c, 1, 2, 1);
        });
    }
    frmAxisScaling* show(frmChart* chart, int axis) {
        // Axis 0 is X, 1 the left Y and 2 the right Y axis. The form's SourceAxis is one lower:
        // -1, 0 and 1.
        host.ShowAxisScaling(*chart, axis);
        return host.form();
    }
    // Types into the box key by key, each release applying what is typed so far.
    static void type(QLineEdit* box, const QString& text) {
        // Typing "1:30" after this passes through "1", "1:" and "1:3", so the chart takes on
        // windows in between before the final one.
        box->clear();
        QTest::keyClicks(box, text);
    }
    static charts::RtWindowRange window(frmChart* chart, int w) {
        return chart->rtChart()->windowRange(w);
    }

    charts::AxisScalingHost host{charts};
};

TEST_F(AxisScalingTest, TypingATimeIntoTheFirstXBoxMovesTheMinimumKeepingTheMaximum) {
    frmChart* chart = timeChart();
    chart->rtChart()->setWindowRange(1, 0, 10, 0, 1);
    frmAxisScaling* form = show(chart, 0);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "X-axis");
    EXPECT_EQ(form->SourceChart(), 1);
    EXPECT_EQ(form->SourceAxis, -1);
    EXPECT_EQ(form->XY_Val(0)->text(), "00:00:00");
    EXPECT_EQ(form->XY_Val(1)->text(), "00:10:00");
    EXPECT_TRUE(form->lblUnit(0)->isHidden());

    // Cleared here so that the check below proves the typing itself marked the settings as
    // changed.
    state.SettingsChanged = false;
    type(form->XY_Val(0), QStringLiteral("1:30"));
    // Windows 1 and 2 belong to the left and right Y scale and share one X range: 1:30 is 1.5
    // minutes, leaving 10 - 1.5 = 8.5 as width.
    for (int w = 1; w <= 2; ++w) {
        SCOPED_TRACE(w);
        EXPECT_FLOAT_EQ(window(chart, w).xmin, 1.5f);
        EXPECT_FLOAT_EQ(window(chart, w).width, 8.5f);
    }
    // Rows 2 and 3 hold the minimum and maximum of the X axis in minutes.
    EXPECT_FLOAT_EQ(tables.PenSettings(1, 2, slot::kXAxis), 1.5f);
    EXPECT_FLOAT_EQ(tables.PenSettings(1, 3, slot::kXAxis), 10.0f);
    EXPECT_TRUE(state.SettingsChanged);
    // LabelCaption() reads the scale and dimension selected beforehand, so both are set first.
    chart->rtChart()->setScale_Select(1);
    chart->rtChart()->setScaleDimension(charts::RtChart_Horz);
    EXPECT_EQ(chart->rtChart()->LabelCaption(), "[min]");

    // The second box changes only the width.
    type(form->XY_Val(1), QStringLiteral("5:00"));
    EXPECT_FLOAT_EQ(window(chart, 1).xmin, 1.5f);
    // The maximum becomes 5 minutes and the minimum stays: 5 - 1.5 = 3.5.
    EXPECT_FLOAT_EQ(window(chart, 1).width, 3.5f);
}

TEST_F(AxisScalingTest, AScrollingChartTakesTheWidthAndFollowsTheNewestRow) {
    frmChart* chart = timeChart();
    for (int r = 0; r <= 101; ++r) buffer->setRowTime(r, static_cast<float>(r));
    buffer->setRows(101);  // the newest row but one lies at 100 min
    // Scrolling is on before the dialog opens, since the hand-over decides which boxes are hidden.
    chart->Scroll = true;
    chart->scroll_do();
    frmAxisScaling* form = show(chart, 0);
    EXPECT_TRUE(form->XY_Val(0)->isHidden());
    EXPECT_TRUE(form->auto_XY(0)->isHidden());
    EXPECT_TRUE(form->auto_XY(1)->isHidden());
    EXPECT_EQ(form->XY_Val(1)->toolTip(), "scale width [d:hh:mm:ss]");
    type(form->XY_Val(1), QStringLiteral("120"));
    // A bare 120 counts as seconds, so the width is 2 minutes. The right edge lies at 100.02, just
    // past the row at 100, and 100.02 - 2 = 98.02.
    EXPECT_NEAR(window(chart, 1).xmin, 98.02, 1e-4);
    EXPECT_NEAR(window(chart, 1).width, 2.0, 1e-6);
    // While scrolling, row 3 holds the width instead of the maximum.
    EXPECT_NEAR(tables.PenSettings(1, 3, slot::kXAxis), 2.0, 1e-6);  // the width
}

TEST_F(AxisScalingTest, YAxisValuesReachEveryChartWithToAllWindowsAndRecordTheirBox) {
    frmChart* first = timeChart();
    frmChart* second = timeChart();
    // Its single pen is on the left axis, so it has no right scale to change.
    frmChart* noRight = openWith([this](int c) { drawPen(c, 0, 1, 0); });
    frmAxisScaling* form = show(first, 2);
    EXPECT_EQ(form->windowTitle(), "Right Y-axis");
    EXPECT_EQ(form->SourceAxis, 1);
    // Box 2 is "to all windows".
    form->auto_XY(2)->click();
    // On a Y axis the first box is the maximum and the second the minimum, the reverse of X: 45
    // and 20 give ymin 20 and height 25.
    type(form->XY_Val(0), QStringLiteral("45"));
    type(form->XY_Val(1), QStringLiteral("20"));
    for (frmChart* chart : {first, second}) {
        SCOPED_TRACE(chart->ChartNr);
        EXPECT_FLOAT_EQ(window(chart, 2).ymin, 20);
        EXPECT_FLOAT_EQ(window(chart, 2).height, 25);
        // Rows 2 and 3 hold the right axis' maximum and minimum.
        EXPECT_FLOAT_EQ(tables.PenSettings(chart->ChartNr, 2, slot::kYLimits), 45);
        EXPECT_FLOAT_EQ(tables.PenSettings(chart->ChartNr, 3, slot::kYLimits), 20);
    }
    // A chart whose right scale is hidden is left alone.
    EXPECT_NE(window(noRight, 2).ymin, 20.0f);
    EXPECT_NE(tables.PenSettings(3, 3, slot::kYLimits), 20.0f);
    // The next hand-over unticks "to all windows".
    show(second, 1);
    // `form` still points at the open dialog: a second hand-over reuses it for chart 2.
    EXPECT_FALSE(form->auto_XY(2)->isChecked());
    EXPECT_EQ(form->SourceChart(), 2);
    EXPECT_EQ(form->XY_Val(0)->text(),
              QString::number(window(second, 1).ymin + window(second, 1).height));
}

TEST_F(AxisScalingTest, XChangesToAllWindowsReachOnlyChartsOfTheSameMode) {
    frmChart* time = timeChart();
    frmChart* xy = openWith([this](int c) {
        drawPen(c, 0, 1, 0);
        drawPen(c, 1, 2, 0);
        tables.setChartSettings(c, cslot::kXYMode, 1);
    });
    frmChart* time2 = timeChart();
    // Remembered before the change, to show that the X-Y chart did not move.
    const float xyMin = window(xy, 1).xmin;
    frmAxisScaling* form = show(time, 0);
    form->auto_XY(2)->click();
    type(form->XY_Val(0), QStringLiteral("30"));
    EXPECT_FLOAT_EQ(window(time, 1).xmin, 0.5f);
    EXPECT_FLOAT_EQ(window(time2, 1).xmin, 0.5f);
    EXPECT_FLOAT_EQ(window(xy, 1).xmin, xyMin);

    // The fix boxes copy onto the same charts, through the charts' own handler.
    form->auto_XY(1)->click();
    // The dialog's box 1 stands for the chart's box 5, and row 1 of the X settings holds its
    // state. The time charts are numbers 1 and 3; the X-Y chart is number 2.
    EXPECT_TRUE(time->auto_XY(5)->isChecked());
    EXPECT_TRUE(time2->auto_XY(5)->isChecked());
    EXPECT_FALSE(xy->auto_XY(5)->isChecked());
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kXAxis), 1.0f);
    EXPECT_EQ(tables.PenSettings(3, 1, slot::kXAxis), 1.0f);

    // An X-Y chart reads numbers.
    form = show(xy, 0);
    EXPECT_EQ(form->XY_Val(0)->toolTip(), "minimum value");
    type(form->XY_Val(0), QStringLiteral("2.5"));
    EXPECT_FLOAT_EQ(window(xy, 1).xmin, 2.5f);
    // The same minimum as before: the X-Y chart's 2.5 did not spread to a time chart.
    EXPECT_FLOAT_EQ(window(time, 1).xmin, 0.5f);
}

TEST_F(AxisScalingTest, ChangesGoIntoTheZoomHistoryAndZoomOutDoublesThem) {
    frmChart* chart = timeChart();
    chart->rtChart()->setWindowRange(1, 0, 10, 0, 100);
    frmAxisScaling* form = show(chart, 1);
    // Both texts are set without key events and applied by one KeyUp, which leaves a single step
    // in the zoom history. Typing would apply the half-typed values as well.
    form->XY_Val(0)->setText(QStringLiteral("60"));
    form->XY_Val(1)->setText(QStringLiteral("20"));
    form->XY_Val_KeyUp(1);
    EXPECT_FLOAT_EQ(window(chart, 1).ymin, 20);
    EXPECT_FLOAT_EQ(window(chart, 1).height, 40);
    struct Step {
        const char* name;
        float ymin, height;
    };
    chart->ZoomOut();
    // The height doubles about the middle: 20 to 60 has its centre at 40, so 80 high runs from 0
    // to 80.
    EXPECT_FLOAT_EQ(window(chart, 1).ymin, 0);
    EXPECT_FLOAT_EQ(window(chart, 1).height, 80);
    // Newest first, in the order ZoomPrevious() returns to them.
    const Step back[] = {{"before Zoom Out", 20, 40}, {"before the dialog", 0, 100}};
    for (const Step& s : back) {
        SCOPED_TRACE(s.name);
        chart->ZoomPrevious();
        EXPECT_FLOAT_EQ(window(chart, 1).ymin, s.ymin);
        EXPECT_FLOAT_EQ(window(chart, 1).height, s.height);
    }
}

TEST_F(AxisScalingTest, ClosesTwoSecondsAfterThePointerLeftUnlessItComesBack) {
    frmChart* chart = timeChart();
    // A QPointer turns null when the dialog is deleted, which is how the end of this test sees it
    // go.
    QPointer<frmAxisScaling> form = show(chart, 0);
    // Links the collection to the host, so that pointerOverBackground() below can start the host's
    // countdown.
    charts.setAxisScaling(&host);
    // Over the main window's free area: the countdown starts.
    charts.pointerOverBackground();
    ASSERT_TRUE(form->tmrUnload().isActive());
    // Back over the dialog within the time: it stops.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form, &move);
    EXPECT_FALSE(form->tmrUnload().isActive());
    // Over a chart's plot area: it starts again, and the dialog goes.
    host.enableUnloadTimer();
    // Runs the event loop until the form is gone; the ten seconds are an upper limit that leaves
    // room on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), 10000);
    EXPECT_EQ(host.form(), nullptr);
    EXPECT_FALSE(host.Visible());
    // The next opening loads it afresh.
    EXPECT_NE(show(chart, 1), nullptr);
    EXPECT_EQ(host.form()->SourceAxis, 0);
}

}  // namespace
