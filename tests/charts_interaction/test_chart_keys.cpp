/*
 * Sends real key clicks and mouse drags to open charts and checks what they leave behind. The
 * tests set known axis windows, press a key, then read back the window ranges, the zoom history,
 * the stored Y limits or the clipboard. Window 1 carries the X range and the left axis, window 2
 * the right axis. The fixture supplies the tables, row buffer and application state that the chart
 * works with, so tests prepare those before the key press.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>

#include "interaction_fixture.h"

namespace interactiontest {
namespace {

using charts::frmChart;
using charts::RtChart;

class ChartKeys : public InteractionFixture {
protected:
    // X 10..30, left axis 0..100, right axis -5..5.
    static void setWindows(RtChart& rt) {
        // The arguments after the window number are start and length for X, then start and length
        // for Y, so -5 and 10 mean -5 to 5.
        rt.setWindowRange(1, 10, 20, 0, 100);
        rt.setWindowRange(2, 10, 20, -5, 10);
    }
    static charts::RtWindowRange window(RtChart& rt, int w) { return rt.windowRange(w); }
    // Entries 0 and 1 hold the upper and lower limit of the left axis, entries 2 and 3 those of
    // the right axis.
    float slot16(int chart, int entry) { return tables.PenSettings(chart, entry, slot::kYLimits); }
};

TEST_F(ChartKeys, ArrowKeysScrollAndZoomAsTheirModifiersSay) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool scrollMode;
        float xmin, width;   // expected X window
        float ymin, height;  // expected left Y window
        // An arrow key can save an entry without moving the view, as Alt+Up and Shift+Left in
        // scroll mode do. Ctrl+Left is not handled and saves none.
        int saved;           // zoom-history entries made
    } cases[] = {
        {"Shift+Up lowers the bottom by a fifth", Qt::Key_Up, Qt::ShiftModifier, false, 10, 20, -20,
         100, 1},
        {"Down alone scrolls the selected axis", Qt::Key_Down, Qt::NoModifier, false, 10, 20, 20,
         100, 1},
        {"Ctrl+Shift+Up zooms in about the centre", Qt::Key_Up,
         Qt::ShiftModifier | Qt::ControlModifier, false, 10, 20, 25, 50, 1},
        {"Ctrl+Shift+Down zooms out", Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier, false,
         10, 20, -50, 200, 1},
        {"Alt+Up moves nothing", Qt::Key_Up, Qt::AltModifier, false, 10, 20, 0, 100, 1},
        {"Shift+Left shows later times", Qt::Key_Left, Qt::ShiftModifier, false, 14, 20, 0, 100, 1},
        {"Right shows earlier times", Qt::Key_Right, Qt::NoModifier, false, 6, 20, 0, 100, 1},
        {"Ctrl+Shift+Right halves the width about the centre", Qt::Key_Right,
         Qt::ShiftModifier | Qt::ControlModifier, false, 15, 10, 0, 100, 1},
        {"Ctrl+Shift+Left doubles it", Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier, false,
         0, 40, 0, 100, 1},
        {"Ctrl+Shift+Right in scroll mode ends at the newest row but one", Qt::Key_Right,
         Qt::ShiftModifier | Qt::ControlModifier, true, 4 - 10, 10, 0, 100, 1},
        {"Shift+Left in scroll mode changes nothing but is saved", Qt::Key_Left, Qt::ShiftModifier,
         true, 10, 20, 0, 100, 1},
        {"Ctrl+Left does nothing at all", Qt::Key_Left, Qt::ControlModifier, false, 10, 20, 0, 100,
         0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chart for each row starts with an empty zoom history, so the count below belongs
        // to this one key press.
        frmChart* chart = open();
        const int nr = chart->ChartNr;
        tables.setChartSettings(nr, cslot::kScroll, c.scrollMode ? -1.0f : 0.0f);
        // The 5 is the index of the newest row, so six times are filled in. The newest row but one
        // lies at minute 4, and a width of 10 ending there starts at -6.
        buffer->setRows(5);
        for (int r = 0; r <= 5; ++r) buffer->setRowTime(r, static_cast<float>(r));
        RtChart& rt = *chart->rtChart();
        setWindows(rt);

        QTest::keyClick(&rt, c.key, c.mods);

        EXPECT_FLOAT_EQ(window(rt, 1).xmin, c.xmin);
        EXPECT_FLOAT_EQ(window(rt, 1).width, c.width);
        EXPECT_FLOAT_EQ(window(rt, 1).ymin, c.ymin);
        EXPECT_FLOAT_EQ(window(rt, 1).height, c.height);
        EXPECT_FLOAT_EQ(window(rt, 2).ymin, -5);  // the right axis stays
        EXPECT_FLOAT_EQ(window(rt, 2).height, 10);
        EXPECT_EQ(chart->zoomHistory().count(), c.saved);
        // Vertical keys must leave the stored limits equal to the visible window. After
        // Ctrl+Shift+Up these are 25 + 50 = 75 and 25.
        if (c.key == Qt::Key_Up || c.key == Qt::Key_Down) {
            EXPECT_FLOAT_EQ(slot16(nr, 0), c.ymin + c.height);
            EXPECT_FLOAT_EQ(slot16(nr, 1), c.ymin);
        }
        chart->subWindow()->close();
    }
}

// Doubling the width from 0.8 to 1.6 minutes takes the axis past one minute, so the caption must
// change to minutes. The factor is then 1 because the X values are already in minutes.
TEST_F(ChartKeys, LeftAndRightRelabelTheTimeAxis) {
    frmChart* chart = open();
    RtChart& rt = *chart->rtChart();
    rt.setWindowRange(1, 0, 0.8f, 0, 100);                                        // 48 s
    QTest::keyClick(&rt, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);  // 96 s
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        // The caption and factor are read for the currently selected scale and dimension, so both
        // must be set before the reads.
        rt.setScale_Select(scale);
        rt.setScaleDimension(charts::RtChart_Horz);
        EXPECT_EQ(rt.LabelCaption(), QStringLiteral("[min]"));
        EXPECT_FLOAT_EQ(rt.ScaleFactor(), 1.0f);
    }
}

TEST_F(ChartKeys, SpaceChoosesTheRightAxisOnlyWhenItsScaleHasALabel) {
    frmChart* chart = openWith([this](int c) { drawPen(c, 0, 1, 0); });
    RtChart& rt = *chart->rtChart();
    setWindows(rt);
    // The right scale has no label yet, so Space changes nothing and the next key still lowers the
    // left axis from 0 to -20.
    QTest::keyClick(&rt, Qt::Key_Space);
    QTest::keyClick(&rt, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(window(rt, 1).ymin, -20);
    EXPECT_FLOAT_EQ(window(rt, 2).ymin, -5);

    drawPen(chart->ChartNr, 1, 2, 1);
    // Gives the right scale its label from the pen just added; without it Space would again be
    // ignored.
    chart->setCaptions();
    // The first half moved the left axis, so both windows are reset before the second key
    // sequence.
    setWindows(rt);
    QTest::keyClick(&rt, Qt::Key_Space);
    QTest::keyClick(&rt, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(window(rt, 1).ymin, 0);
    // A fifth of the right axis height 10 is 2, so the bottom goes from -5 to -7 and the stored
    // upper limit becomes -7 + 10 = 3.
    EXPECT_FLOAT_EQ(window(rt, 2).ymin, -7);
    EXPECT_FLOAT_EQ(slot16(chart->ChartNr, 2), 3);
    EXPECT_FLOAT_EQ(slot16(chart->ChartNr, 3), -7);
}

TEST_F(ChartKeys, KeysOnAFixBoxActOnTheChart) {
    frmChart* chart = open();
    RtChart& rt = *chart->rtChart();
    setWindows(rt);
    QCheckBox* box = chart->auto_XY(0);
    // Remembered rather than assumed, since the check is that the key leaves the box as it was.
    const bool ticked = box->isChecked();
    QTest::keyClick(box, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(window(rt, 1).ymin, -20);
    EXPECT_EQ(box->isChecked(), ticked);
}

// Ctrl+O doubles X and the left axis together about their centres: X around 20 becomes 0 to 40, Y
// around 50 becomes -50 to 150. One Ctrl+Z must undo both axes at once, and adding Shift brings
// the zoomed view back.
TEST_F(ChartKeys, CtrlOZoomsOutAndCtrlZStepsBackAndForth) {
    frmChart* chart = open();
    RtChart& rt = *chart->rtChart();
    setWindows(rt);

    QTest::keyClick(&rt, Qt::Key_O, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(window(rt, 1).xmin, 0);
    EXPECT_FLOAT_EQ(window(rt, 1).width, 40);
    EXPECT_FLOAT_EQ(window(rt, 1).ymin, -50);
    EXPECT_FLOAT_EQ(window(rt, 1).height, 200);
    EXPECT_FLOAT_EQ(window(rt, 2).ymin, -5);

    QTest::keyClick(&rt, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(window(rt, 1).xmin, 10);
    EXPECT_FLOAT_EQ(window(rt, 1).width, 20);
    EXPECT_FLOAT_EQ(window(rt, 1).ymin, 0);
    EXPECT_FLOAT_EQ(window(rt, 1).height, 100);

    QTest::keyClick(&rt, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(window(rt, 1).xmin, 0);
    EXPECT_FLOAT_EQ(window(rt, 1).width, 40);
    EXPECT_FLOAT_EQ(window(rt, 1).ymin, -50);
}

TEST_F(ChartKeys, CtrlZAfterARubberBandZoomRestoresTheView) {
    frmChart* chart = open();
    RtChart& rt = *chart->rtChart();
    setWindows(rt);
    drag(rt, Qt::LeftButton, inPlot(rt, 0.2, 0.2), inPlot(rt, 0.6, 0.7));
    // The exact range depends on the pixel size of the plot, so it is read here and later compared
    // with the view that Ctrl+Shift+Z restores.
    const charts::RtWindowRange zoomed = window(rt, 1);
    // Stops the test if the drag did not zoom, because the undo checks would then pass without
    // proving anything.
    ASSERT_LT(zoomed.width, 20);

    QTest::keyClick(&rt, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(window(rt, 1).xmin, 10);
    EXPECT_FLOAT_EQ(window(rt, 1).width, 20);
    EXPECT_FLOAT_EQ(window(rt, 1).ymin, 0);
    EXPECT_FLOAT_EQ(window(rt, 1).height, 100);
    EXPECT_FLOAT_EQ(window(rt, 2).ymin, -5);

    QTest::keyClick(&rt, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(window(rt, 1).xmin, zoomed.xmin);
    EXPECT_FLOAT_EQ(window(rt, 1).width, zoomed.width);
    EXPECT_FLOAT_EQ(window(rt, 1).ymin, zoomed.ymin);
}

TEST_F(ChartKeys, CtrlCPutsThePenMeansOfTheWindowOnTheClipboard) {
    frmChart* chart = open();
    const int nr = chart->ChartNr;
    drawPen(nr, 0, 1);
    drawPen(nr, 1, 2);
    drawPen(nr, 2, 3);
    chart->SetChnPointers();
    // The third value of each channel lies outside the window, so including it would spoil the
    // means. Rows 0 and 1 give (1 + 2) / 2 = 1.5, (2 + 2) / 2 = 2 and (0 - 0.5) / 2 = -0.25; the
    // fourth pen is not drawn and yields 0.
    storeChannel(1, {1.0f, 2.0f, 9.0f});
    storeChannel(2, {2.0f, 2.0f, 9.0f});
    storeChannel(3, {0.0f, -0.5f, 9.0f});
    chart->drawIt(3, 0);
    RtChart& rt = *chart->rtChart();
    rt.setWindowRange(1, 0, 1, 0, 100);  // rows 0 and 1

    struct Case {
        const char* name;
        shell::DecimalChars dc;
        const char* text;
    } cases[] = {{"point", shell::DecimalChars::point(), "1.5\t2\t-0.25\t0"},
                 {"comma", shell::DecimalChars::comma(), "1,5\t2\t-0,25\t0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changed while the chart is open, so the decimal sign has to be looked up when the key is
        // pressed.
        state.decimalChars = c.dc;
        // Replaces the result of the previous row, so a key press that copies nothing cannot pass.
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        QTest::keyClick(&rt, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(c.text));
    }

    // A window after all data gives the newest row.
    rt.setWindowRange(1, 50, 10, 0, 100);
    QTest::keyClick(&rt, Qt::Key_C, Qt::ControlModifier);
    // The commas here only stand in for tabs. The decimal comma left over from the loop does not
    // show, as the values are whole numbers.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("9,9,9,0").replace(',', '\t'));
}

TEST_F(ChartKeys, CtrlAFitsTheViewToTheData) {
    frmChart* chart = open();
    drawPen(chart->ChartNr, 0, 1);
    chart->SetChnPointers();
    storeChannel(1, {0.0f, 5.0f, 7.0f});  // row 0 holds no measured value
    chart->drawIt(3, 0);
    RtChart& rt = *chart->rtChart();
    // This window lies far from the data on both axes, so the fit has to move X as well as Y.
    rt.setWindowRange(1, 100, 10, 1000, 10);

    QTest::keyClick(&rt, Qt::Key_A, Qt::ControlModifier);

    const charts::RtWindowRange w = window(rt, 1);
    // The bounds are inequalities because the fit may leave a margin. Rows 1 and 2 must be
    // visible, while row 0 need not be.
    EXPECT_LE(w.xmin, 1.0f);
    EXPECT_GE(w.xmin + w.width, 2.0f);
    EXPECT_LE(w.ymin, 5.0f);
    EXPECT_GE(w.ymin + w.height, 7.0f);
    EXPECT_EQ(chart->zoomHistory().count(), 1);
}

TEST_F(ChartKeys, MinimizeAndActivityTime) {
    frmChart* first = open();
    frmChart* second = open();
    // A marker time, so that an update caused by activating the other chart shows up as a
    // difference.
    state.LastActivityTime = QTime(1, 0);
    area.setActiveSubWindow(first->subWindow());
    EXPECT_NE(state.LastActivityTime, QTime(1, 0));

    // Minimizing must affect the chart it is called on and leave the other one open, even though
    // the other was activated last.
    second->minimize();
    EXPECT_TRUE(second->subWindow()->isMinimized());
    EXPECT_FALSE(first->subWindow()->isMinimized());
}

}  // namespace
}  // namespace interactiontest
