/*
 * Sends mouse and key events to a chart and checks how each gesture is understood: band zoom, pan,
 * click, double click or hover. Points come from inPlot, as fractions of the plot area, or from
 * findHit, which looks for a place where a given chart object is hit. Effects are read from the
 * window ranges and the zoom history, or from the fixture's menu, axis and comments objects, which
 * record the calls they get. Expected ranges are computed with toData before a drag, since the
 * drag changes the mapping that toData uses.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>

#include "interaction_fixture.h"
#include "shell/units.h"

namespace interactiontest {
namespace {

using charts::frmChart;
using charts::RtChart;

class ChartMouse : public InteractionFixture {
protected:
    // Left axis 0..100 and right axis -5..5 over X 0..10.
    static void setWindows(RtChart& rt) {
        rt.setWindowRange(1, 0, 10, 0, 100);
        rt.setWindowRange(2, 0, 10, -5, 10);
    }
    // Takes a start and a width or height, not two limits: -5 and 10 mean -5..5. The tolerances
    // are wider for Y because its left range is 100 against 10 for X, which makes both one part in
    // 100000.
    static void expectWindow(RtChart& rt, int w, double xmin, double width, double ymin,
                             double height) {
        const charts::RtWindowRange r = rt.windowRange(w);
        EXPECT_NEAR(r.xmin, xmin, 1e-4);
        EXPECT_NEAR(r.width, width, 1e-4);
        EXPECT_NEAR(r.ymin, ymin, 1e-3);
        EXPECT_NEAR(r.height, height, 1e-3);
    }
    static void click(RtChart& rt, Qt::MouseButton button, const QPoint& at) {
        QTest::mousePress(&rt, button, Qt::NoModifier, at);
        QTest::mouseRelease(&rt, button, Qt::NoModifier, at);
    }
    // Sends the full sequence of a double click: press, release, double-click event, release. The
    // chart therefore sees a plain left click first, and tests that expect one reaction also show
    // that this click causes none.
    static void doubleClick(RtChart& rt, const QPoint& at) {
        click(rt, Qt::LeftButton, at);
        QTest::mouseDClick(&rt, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&rt, Qt::LeftButton, Qt::NoModifier, at);
    }
    // Moves with no button held, so the chart sees a hover and not a drag, then reads the text
    // that this move left behind.
    static QString toolTipAt(RtChart& rt, const QPoint& at) {
        moveTo(&rt, at, Qt::NoButton);
        return rt.ToolTipText();
    }
    // A line across channel `channel`'s window at value y.
    static void drawLine(RtChart& rt, int channel, float y) {
        // Two points at X 0 and 10 span exactly the X range of setWindows, so call that first. The
        // height y has to lie inside the channel's Y range, or findHit has no line to find.
        const std::vector<float> ys = {y, y};
        const std::vector<float> xs = {0.0f, 10.0f};
        rt.ChartData(channel, 2, ys, 0, xs, 0);
        rt.flush();
    }
};

TEST_F(ChartMouse, ARubberBandZoomsXOfBothWindowsAndYOfTheSelectedAxisOnly) {
    frmChart* chart = open();
    RtChart& rt = *chart->rtChart();
    struct Case {
        const char* name;
        // Both cases use the same two corners in opposite order, so the zoom must not depend on
        // the direction of the drag.
        double fx0, fy0, fx1, fy1;
    } cases[] = {{"down and right", 0.2, 0.3, 0.7, 0.8}, {"up and left", 0.7, 0.8, 0.2, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setWindows(rt);
        const QPoint from = inPlot(rt, c.fx0, c.fy0);
        const QPoint to = inPlot(rt, c.fx1, c.fy1);
        const QPointF a = rt.toData(1, twips(from));
        const QPointF b = rt.toData(1, twips(to));
        // The history keeps growing over the cases, so each one compares with its own starting
        // count.
        const int saved = chart->zoomHistory().count();

        drag(rt, Qt::LeftButton, from, to);

        // The corners are sorted here because the second case starts at the larger X. Over X 0..10
        // the fractions 0.2 and 0.7 give about 2 and 7, so xmin is near 2 and the width near 5.
        const double xmin = std::min(a.x(), b.x());
        const double width = std::abs(b.x() - a.x());
        expectWindow(rt, 1, xmin, width, std::min(a.y(), b.y()), std::abs(b.y() - a.y()));
        expectWindow(rt, 2, xmin, width, -5, 10);
        EXPECT_EQ(chart->zoomHistory().count(), saved + 1);
    }
}

TEST_F(ChartMouse, ABandOf60TwipsOrLessChangesNothing) {
    frmChart* chart = open();
    RtChart& rt = *chart->rtChart();
    setWindows(rt);
    const QPoint from = inPlot(rt, 0.3, 0.3);
    struct Case {
        const char* name;
        QPoint to;
    } cases[] = {{"4 px high", from + QPoint(100, 4)}, {"4 px wide", from + QPoint(-4, 80)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drag(rt, Qt::LeftButton, from, c.to);
        expectWindow(rt, 1, 0, 10, 0, 100);
        expectWindow(rt, 2, 0, 10, -5, 10);
        // A rejected band must not leave a history entry, or stepping back would appear to do
        // nothing.
        EXPECT_EQ(chart->zoomHistory().count(), 0);
        EXPECT_EQ(menu.opened, 0);
    }
}

TEST_F(ChartMouse, ARightDragPansByTheDraggedAmount) {
    frmChart* chart = open();
    RtChart& rt = *chart->rtChart();
    setWindows(rt);
    const QPoint from = inPlot(rt, 0.3, 0.3);
    const QPoint to = inPlot(rt, 0.6, 0.5);
    const QPointF a = rt.toData(1, twips(from));
    const QPointF b = rt.toData(1, twips(to));

    drag(rt, Qt::RightButton, from, to);

    // The view follows the pointer: what was under the press is now under the release.
    expectWindow(rt, 1, -(b.x() - a.x()), 10, -(b.y() - a.y()), 100);
    // X moves in both windows, but the right Y stays because the left axis is selected. With
    // fractions 0.3 and 0.6 the pointer moves about 3 to the right, so X then starts near -3.
    expectWindow(rt, 2, -(b.x() - a.x()), 10, -5, 10);
    EXPECT_EQ(chart->zoomHistory().count(), 1);
    // The same button opens the chart menu on a plain click, so a finished pan must keep it
    // closed.
    EXPECT_EQ(menu.opened, 0);

    // A shift of 4 px (60 twips) each way is no pan.
    setWindows(rt);
    drag(rt, Qt::RightButton, from, from + QPoint(4, -4));
    expectWindow(rt, 1, 0, 10, 0, 100);
    // The count is still the 1 from the real pan above, so the small shift saved nothing.
    EXPECT_EQ(chart->zoomHistory().count(), 1);
}

TEST_F(ChartMouse, ARightClickOnEmptyChartAreaOpensTheChartMenuWithItsChecks) {
    open();
    frmChart* chart = open();
    RtChart& rt = *chart->rtChart();
    // Chart 1 is made current so that the click on chart 2 has to change the number.
    tables.setCurrentChart(1);
    click(rt, Qt::RightButton, inPlot(rt, 0.5, 0.5));
    ASSERT_EQ(menu.opened, 1);
    EXPECT_EQ(tables.CurrentChart(), 2);
    EXPECT_FALSE(menu.checks.Scroll);
    EXPECT_TRUE(menu.checks.Legend);
    EXPECT_TRUE(menu.checks.Grid);
    EXPECT_TRUE(menu.checks.Toolbar);

    chart->showTbr();
    // Scaling and Scroll are set as bare fields, with no redraw and no table entry, and the menu's
    // checks still follow them: they are read from the chart at each click.
    chart->Scaling = false;
    chart->Scroll = true;
    click(rt, Qt::RightButton, inPlot(rt, 0.5, 0.5));
    ASSERT_EQ(menu.opened, 2);
    EXPECT_TRUE(menu.checks.Scroll);
    EXPECT_FALSE(menu.checks.Grid);
    EXPECT_FALSE(menu.checks.Toolbar);
    EXPECT_TRUE(axis.shown.empty());
    EXPECT_EQ(axis.places, 2);  // every release moves the axis dialog
}

TEST_F(ChartMouse, ARightClickOnAPenLineDoesNothing) {
    frmChart* chart = open();
    RtChart& rt = *chart->rtChart();
    setWindows(rt);
    drawLine(rt, 1, 50);
    // findHit may find no such place, so its result is asserted before it is used as a point.
    const auto onPen = findHit(rt, charts::kObjChannel, 1);
    ASSERT_TRUE(onPen);
    click(rt, Qt::RightButton, *onPen);
    EXPECT_EQ(menu.opened, 0);
    EXPECT_TRUE(axis.shown.empty());
}

TEST_F(ChartMouse, ScalesOpenTheAxisDialogByRightClickAndDoubleClick) {
    frmChart* chart = openWith([this](int c) { drawPen(c, 0, 1, 0); });
    RtChart& rt = *chart->rtChart();
    struct Case {
        const char* name;
        int objType;
        int position;
        bool doubleClick;
        // Axis numbers passed to the dialog: 0 is the X axis and 1 the left Y axis.
        int axis;
    } cases[] = {{"right click on the left scale", charts::kObjScale, 1, false, 1},
                 {"right click on its label", charts::kObjScaleLabel, 1, false, 1},
                 {"right click on the X scale", charts::kObjScale, 0, false, 0},
                 {"double click on the X scale", charts::kObjScale, 0, true, 0},
                 {"double click on the left scale", charts::kObjScale, 1, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one record, so it is emptied before each gesture.
        axis.shown.clear();
        // The X scale is looked up with channel -1 and position 0, the left scale with channel 1
        // and position 1.
        const auto at = findHit(rt, c.objType, c.position == 0 ? -1 : 1, c.position);
        ASSERT_TRUE(at);
        if (c.doubleClick) {
            doubleClick(rt, *at);
        } else {
            click(rt, Qt::RightButton, *at);
        }
        // Comparing the whole list also proves that the dialog was opened once, even after the
        // extra click inside a double click.
        EXPECT_EQ(axis.shown, std::vector<int>{c.axis});
    }
    EXPECT_EQ(menu.opened, 0);
}

TEST_F(ChartMouse, TheTooltipReadsValuesInsideAndShowsHelpOverScales) {
    frmChart* chart = openWith([this](int c) {
        drawPen(c, 0, 1, 0);
        drawPen(c, 1, 2, 1);
    });
    RtChart& rt = *chart->rtChart();
    const QString leftUnit = QStringLiteral("[") + shell::unitText(3) + QStringLiteral("]");

    const QString inside = toolTipAt(rt, inPlot(rt, 0.5, 0.5));
    // Only the two ends of the text are checked, since the numbers between them depend on the
    // exact pixel. The unit is that of the selected left axis.
    EXPECT_TRUE(inside.startsWith(QStringLiteral("t="))) << inside.toStdString();
    EXPECT_TRUE(inside.endsWith(QStringLiteral(" ") + leftUnit)) << inside.toStdString();

    const auto margin = findHit(rt, charts::kObjNothing, 0);
    ASSERT_TRUE(margin);
    // Inside the plot an empty spot gives readings, so the point must lie outside the viewport to
    // get the help text.
    ASSERT_FALSE(rt.viewportRect().contains(*margin));
    EXPECT_EQ(toolTipAt(rt, *margin), QStringLiteral("Right Click for Options"));

    const auto xScale = findHit(rt, charts::kObjScale, -1, 0);
    const auto right = findHit(rt, charts::kObjScale, 2, 1);
    ASSERT_TRUE(xScale && right);
    EXPECT_EQ(toolTipAt(rt, *xScale),
              QStringLiteral("Shift + Left/Right cursor to scroll  -  Shift + Ctrl + Left/Right "
                             "cursor to zoom"));
    EXPECT_EQ(toolTipAt(rt, *right), QStringLiteral("Space to toggle between left/right Y-axis"));
    // Space selects the right axis, and the same scale now offers scrolling and zooming in place
    // of the hint to switch.
    QTest::keyClick(&rt, Qt::Key_Space);
    EXPECT_EQ(toolTipAt(rt, *right),
              QStringLiteral(
                  "Shift + Up/Down cursor to scroll  -  Shift + Ctrl + Up/Down cursor to zoom"));

    // Only the table entry is written, not the chart's Scroll field. The tooltip follows the table
    // and drops the scrolling hint, while zooming stays on offer.
    tables.setChartSettings(chart->ChartNr, cslot::kScroll, -1);
    EXPECT_EQ(toolTipAt(rt, *xScale), QStringLiteral("Shift + Ctrl + Left/Right cursor to zoom"));
}

TEST_F(ChartMouse, InXYModePenZeroNeverDecidesTheYUnit) {
    frmChart* chart = openWith([this](int c) {
        tables.setChartSettings(c, cslot::kXYMode, 1);
        drawPen(c, 0, 1, 1);  // the X source, on the right axis
        drawPen(c, 1, 2, 0);
        tables.setPenSettings(c, 1, slot::kUnitCode, -1);  // nA
    });
    RtChart& rt = *chart->rtChart();
    const QString inside = toolTipAt(rt, inPlot(rt, 0.5, 0.5));
    // In XY mode the reading starts with X in place of t, and the unit comes from pen 1 on the
    // left axis.
    EXPECT_TRUE(inside.startsWith(QStringLiteral("X="))) << inside.toStdString();
    EXPECT_TRUE(inside.endsWith(QStringLiteral(" [nA]"))) << inside.toStdString();

    const auto xLabel = findHit(rt, charts::kObjScaleLabel, -1, 0);
    ASSERT_TRUE(xLabel);
    EXPECT_EQ(toolTipAt(rt, *xLabel), QStringLiteral("source of pen 0"));
}

TEST_F(ChartMouse, MovingThePointerKeepsTheAxisDialogAliveAndMarksActivity) {
    frmChart* chart = open();
    RtChart& rt = *chart->rtChart();
    // A fixed old time makes the update visible without knowing the present one.
    state.LastActivityTime = QTime(1, 0);
    toolTipAt(rt, inPlot(rt, 0.5, 0.5));
    EXPECT_EQ(axis.timerStarts, 0);
    EXPECT_NE(state.LastActivityTime, QTime(1, 0));
    // The timer is started by a move only while the axis dialog is visible, once for this single
    // move.
    axis.visible = true;
    toolTipAt(rt, inPlot(rt, 0.4, 0.5));
    EXPECT_EQ(axis.timerStarts, 1);
}

TEST_F(ChartMouse, DoubleClickingEmptyAreaClosesTheValuesWindowAndOpensTheProperties) {
    frmChart* chart = open();
    RtChart& rt = *chart->rtChart();
    QSignalSpy closeValues(chart, &frmChart::valuesWindowCloseRequested);
    QSignalSpy properties(chart, &frmChart::chartPropertiesRequested);
    ctx.ValuesShown = true;
    // Cleared first so that the true value found below must come from the double click.
    state.SettingsChanged = false;

    doubleClick(rt, inPlot(rt, 0.5, 0.5));

    EXPECT_EQ(closeValues.count(), 1);
    EXPECT_FALSE(ctx.ValuesShown);
    EXPECT_TRUE(state.SettingsChanged);
    ASSERT_EQ(properties.count(), 1);
    EXPECT_EQ(tables.CurrentChart(), chart->ChartNr);
}

TEST_F(ChartMouse, DoubleClickingAPenLineOrItsLegendLabelOpensThatPensTab) {
    frmChart* chart = openWith([this](int c) { drawPen(c, 2, 3, 0); });
    RtChart& rt = *chart->rtChart();
    setWindows(rt);
    // The channel number is one above the pen number, so a hit on channel 2 has to select tab 1.
    drawLine(rt, 2, 50);  // channel 2 draws pen 1
    QSignalSpy properties(chart, &frmChart::chartPropertiesRequested);

    const auto onPen = findHit(rt, charts::kObjChannel, 2);
    ASSERT_TRUE(onPen);
    doubleClick(rt, *onPen);
    EXPECT_EQ(tables.SelectedPenTab(chart->ChartNr), 1);
    EXPECT_EQ(properties.count(), 1);

    QLabel* label = chart->PenDisp(2);
    ASSERT_FALSE(label->isHidden());
    // The label belongs to pen 2, so the tab must change from the 1 left by the line. The
    // properties count goes on from there to 2.
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_EQ(tables.SelectedPenTab(chart->ChartNr), 2);
    EXPECT_EQ(properties.count(), 2);
}

TEST_F(ChartMouse, ARightClickOnAPenLabelWithoutModifiersOpensThePenMenu) {
    open();
    frmChart* chart = openWith([this](int c) { drawPen(c, 3, 1); });
    QLabel* label = chart->PenDisp(3);
    ASSERT_FALSE(label->isHidden());
    // Chart 1 stays current until the plain right click, which shows that the three refused clicks
    // do not even select the chart.
    tables.setCurrentChart(1);

    QTest::mouseClick(label, Qt::RightButton, Qt::ShiftModifier);
    QTest::mouseClick(label, Qt::RightButton, Qt::ControlModifier);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(menu.penOpened, 0);
    EXPECT_EQ(tables.CurrentChart(), 1);

    QTest::mouseClick(label, Qt::RightButton);
    EXPECT_EQ(menu.penOpened, 1);
    EXPECT_EQ(tables.CurrentChart(), 2);
    EXPECT_EQ(tables.SelectedPenTab(2), 3);
}

TEST_F(ChartMouse, CommentMarksSelectTheirCommentAndEditItWithTheRightButton) {
    // The count is set before the chart opens, so that the chart finds two comments when it is
    // built.
    comments.count = 2;
    frmChart* chart = open();
    QPushButton* mark = chart->c(2);
    ASSERT_NE(mark, nullptr);
    mark->show();

    QTest::mouseClick(mark, Qt::LeftButton);
    // The list is compared with its order and repeats: the left button sets the current comment
    // twice and then refreshes, while the right button sets it once and goes on to the editor.
    EXPECT_EQ(comments.calls, QStringList({QStringLiteral("current 2"), QStringLiteral("current 2"),
                                           QStringLiteral("UpdateComments"),
                                           QStringLiteral("UpdateCommentMarks")}));
    comments.calls.clear();
    QTest::mouseClick(mark, Qt::RightButton);
    EXPECT_EQ(comments.calls,
              QStringList({QStringLiteral("current 2"), QStringLiteral("EditComment")}));
}

TEST_F(ChartMouse, WithoutTheServicesClicksAreSkipped) {
    frmChart* chart = open();
    // An empty set of services replaces the fixture's own, so the chart has neither menu nor axis
    // dialog to call and must skip both.
    chart->setInteraction({});
    RtChart& rt = *chart->rtChart();
    click(rt, Qt::RightButton, inPlot(rt, 0.5, 0.5));
    const auto xScale = findHit(rt, charts::kObjScale, -1, 0);
    ASSERT_TRUE(xScale);
    doubleClick(rt, *xScale);
    EXPECT_EQ(menu.opened, 0);
    EXPECT_TRUE(axis.shown.empty());
    // With services each right release also places the axis dialog, so 0 shows that this step is
    // skipped too.
    EXPECT_EQ(axis.places, 0);
}

}  // namespace
}  // namespace interactiontest
