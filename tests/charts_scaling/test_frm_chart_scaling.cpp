#include <QCheckBox>
#include <QSignalSpy>
#include <initializer_list>

#include "shell/units.h"
#include "tests/charts_windows/chart_window_fixture.h"

namespace chartstest {
namespace {

using charts::frmChart;
using charts::RtChart_Horz;
using charts::RtChart_Vert;

// One chart whose pens read channels of unit 1; rows are stored as the intake
// does and drawn as the per-row step does.
class ChartScaling : public ChartWindowFixture {
protected:
    frmChart* chart = nullptr;

    void SetUp() override { chart = open(); }

    // Pens p drawn from channel p + 1, on the axes given (0 left, 1 right).
    void pens(std::initializer_list<int> axes) {
        int p = 0;
        for (int axis : axes) {
            drawPen(1, p, 1, p + 1, axis);
            ++p;
        }
        chart->SetChnPointers();
        chart->setCaptions();  // shows the fix boxes of the axes with pens
    }
    // Row r at `minutes`, channel k + 1 holding values[k].
    void store(int r, float minutes, std::initializer_list<float> values) {
        int c = 1;
        for (float v : values) {
            buffer->setRawData(recording::channelColumn(1, c), recording::channelSubIndex(c), r, v);
            ++c;
        }
        buffer->setRowTime(r, minutes);
        buffer->setRows(r);
    }
    void feed(int r, float minutes, std::initializer_list<float> values) {
        store(r, minutes, values);
        chart->drawIt(1, r);
    }

    charts::RtWindowRange window(int w) { return rt(chart).windowRange(w); }
    float top(int w) { return window(w).ymin + window(w).height; }
    QString xLabel() {
        select(1, RtChart_Horz);
        return rt(chart).LabelCaption();
    }
    int places(int w, int dim) {
        select(w, dim);
        return rt(chart).ScalePlaces();
    }
    void select(int w, int dim) {
        rt(chart).setWnd_Select(w);
        rt(chart).setScale_Select(w);
        rt(chart).setScaleDimension(dim);
    }
    // Sets a Y window and its stored limits, as a zoom does.
    void setY(int w, float ymin, float height) {
        select(w, RtChart_Vert);
        rt(chart).setWndYmin(ymin);
        rt(chart).setWndHeight(height);
        tables.setPenSettings(chart->ChartNr, 2 * w - 2, slot::kYLimits, ymin + height);
        tables.setPenSettings(chart->ChartNr, 2 * w - 1, slot::kYLimits, ymin);
    }
    void setX(float xmin, float width) {
        for (int w = 1; w <= 2; ++w) {
            select(w, RtChart_Horz);
            rt(chart).setWndXmin(xmin);
            rt(chart).setWndWidth(width);
        }
        chart->X_relabel();
    }
    float stored(int entry, int slotNo) {
        return tables.PenSettings(chart->ChartNr, entry, slotNo);
    }
};

// ---- following the rows ------------------------------------------------------------

TEST_F(ChartScaling, ChartFedRowsThroughDrawItFollowsThem) {
    pens({0, 1});
    struct Row {
        float minutes, left, right;
        float width;  // X window after the row
        const char* unit;
        float bottom, height;  // left window after the row
    };
    const Row rows[] = {
        {0.0f, 0.5f, 2.0f, 0.1f, "[s]", 0.0f, 1.0f},
        {0.5f, 5.0f, 3.0f, 0.5f, "[s]", 0.0f, 5.0f},
        {5.0f, -37.0f, 4.0f, 5.0f, "[min]", -40.0f, 50.0f},
        {37.2f, 1234.0f, 5.0f, 40.0f, "[min]", -400.0f, 2000.0f},
        {61.0f, 1000.0f, 6.0f, 70.0f, "[h]", -400.0f, 2000.0f},
        {99.99f, 1000.0f, 7.0f, 120.0f, "[h]", -400.0f, 2000.0f},
    };
    int r = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(r);
        feed(r, row.minutes, {row.left, row.right});
        EXPECT_FLOAT_EQ(window(1).xmin, 0.0f);
        EXPECT_NEAR(window(1).width, row.width, 1e-4);
        EXPECT_NEAR(window(2).width, row.width, 1e-4);
        EXPECT_EQ(xLabel(), QString::fromLatin1(row.unit));
        EXPECT_FLOAT_EQ(window(1).ymin, row.bottom);
        EXPECT_FLOAT_EQ(window(1).height, row.height);
        // The newest values are always in view.
        EXPECT_LE(window(1).ymin, row.left);
        EXPECT_GE(top(1), row.left);
        EXPECT_LE(window(2).ymin, row.right);
        EXPECT_GE(top(2), row.right);
        ++r;
    }
    // Right values 2..7 widen their window to whole numbers from 0.
    EXPECT_NEAR(window(2).ymin, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(window(2).height, 7.0f);
    // Stored limits follow: left max/min, right max/min, X max.
    EXPECT_FLOAT_EQ(stored(0, slot::kYLimits), 1600.0f);
    EXPECT_FLOAT_EQ(stored(1, slot::kYLimits), -400.0f);
    EXPECT_FLOAT_EQ(stored(2, slot::kYLimits), 7.0f);
    EXPECT_FLOAT_EQ(stored(3, slot::kYLimits), 0.0f);
    EXPECT_FLOAT_EQ(stored(3, slot::kXAxis), 120.0f);
    EXPECT_EQ(places(1, RtChart_Vert), 0);
    EXPECT_EQ(places(2, RtChart_Vert), 2);
    EXPECT_EQ(places(1, RtChart_Horz), 1);  // 2 h
    select(1, RtChart_Horz);
    EXPECT_FLOAT_EQ(rt(chart).ScaleFactor(), 1.0f / 60.0f);
}

// The tidy range anchored at the lowest bottom would be 0..30 here, far below
// the newest value.
TEST_F(ChartScaling, TidyRangeKeepsTheNewestValueInView) {
    pens({0});
    feed(0, 0.0f, {995.0f});  // the first row widens to 0..1000
    setY(1, 990.0f, 20.0f);   // then the user zooms to 990..1010
    feed(1, 0.01f, {1011.0f});
    EXPECT_LE(window(1).ymin, 1011.0f);
    EXPECT_GE(top(1), 1011.0f);
    EXPECT_FLOAT_EQ(window(1).ymin, 0.0f);
    EXPECT_FLOAT_EQ(window(1).height, 2000.0f);
}

// Each case on a chart of its own: the bounds a window has taken in stay with it.
TEST_F(ChartScaling, YScalingRoundsTheWindowAndStoresItsLimits) {
    struct Case {
        float bottom, height;
        float newBottom, newHeight;
        int places;
    };
    const Case cases[] = {
        {0.0f, 5.0f, 0.0f, 5.0f, 2},         {0.0f, 1234.0f, 0.0f, 2000.0f, 0},
        {-37.0f, 100.0f, -40.0f, 100.0f, 0}, {-0.3f, 0.2f, -0.4f, 2.0f, 2},
        {990.0f, 20.0f, 0.0f, 20.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bottom << " + " << c.height);
        chart = open();
        ASSERT_NE(chart, nullptr);
        setY(2, c.bottom, c.height);
        chart->Y_scaling(2);
        EXPECT_NEAR(window(2).ymin, c.newBottom, 1e-5);
        EXPECT_NEAR(window(2).height, c.newHeight, 1e-5);
        EXPECT_EQ(places(2, RtChart_Vert), c.places);
        EXPECT_NEAR(stored(2, slot::kYLimits), c.newBottom + c.newHeight, 1e-5);
        EXPECT_NEAR(stored(3, slot::kYLimits), c.newBottom, 1e-5);
    }
    // Inside what the window has taken in: nothing changes, not even the places.
    setY(2, 0.2f, 0.5f);
    select(2, RtChart_Vert);
    rt(chart).setScalePlaces(7);
    chart->Y_scaling(2);
    EXPECT_FLOAT_EQ(window(2).ymin, 0.2f);
    EXPECT_FLOAT_EQ(window(2).height, 0.5f);
    EXPECT_EQ(places(2, RtChart_Vert), 7);
}

TEST_F(ChartScaling, ScalePlacesKeptForAFlatWindow) {
    setY(1, 0.0f, 0.05f);
    chart->setScalePlaces(1);
    EXPECT_EQ(places(1, RtChart_Vert), 4);
    setY(1, 0.0f, 0.0f);
    chart->setScalePlaces(1);
    EXPECT_EQ(places(1, RtChart_Vert), 4);
}

TEST_F(ChartScaling, ValueOnAnEdgeMovesNothing) {
    pens({0});
    for (float v : {1.0f, 0.0f}) {
        SCOPED_TRACE(v);
        feed(0, 0.0f, {v});
        EXPECT_FLOAT_EQ(window(1).ymin, 0.0f);
        EXPECT_FLOAT_EQ(window(1).height, 1.0f);
        EXPECT_FLOAT_EQ(stored(0, slot::kYLimits), 1.0f);
    }
}

TEST_F(ChartScaling, OnlyTheNewestRowOfABatchCounts) {
    pens({0});
    store(0, 0.0f, {50.0f});
    store(1, 0.0f, {-50.0f});
    store(2, 0.0f, {0.5f});
    chart->drawIt(3, 0);
    EXPECT_FLOAT_EQ(window(1).ymin, 0.0f);
    EXPECT_FLOAT_EQ(window(1).height, 1.0f);
}

TEST_F(ChartScaling, FixedTopLeavesTheBottomUnrounded) {
    pens({0, 0});
    chart->auto_XY(0)->setChecked(true);
    feed(0, 0.0f, {-3.0f, -7.0f});
    EXPECT_FLOAT_EQ(window(1).ymin, -7.0f);
    EXPECT_FLOAT_EQ(top(1), 1.0f);  // the stored top
    EXPECT_FLOAT_EQ(stored(1, slot::kYLimits), -7.0f);
}

TEST_F(ChartScaling, FixedBottomStaysWhileTheTopMoves) {
    pens({0, 0});
    chart->auto_XY(1)->setChecked(true);
    feed(0, 0.0f, {-5.0f, 3.3f});
    EXPECT_FLOAT_EQ(window(1).ymin, 0.0f);
    EXPECT_FLOAT_EQ(stored(1, slot::kYLimits), 0.0f);
    EXPECT_FLOAT_EQ(window(1).height, 3.3f);  // not rounded to 4
}

TEST_F(ChartScaling, AxisWithoutPensIsLeftAlone) {
    pens({0});
    setY(2, 3.0f, 2.0f);
    tables.setPenSettings(1, 2, slot::kYLimits, 1.0f);  // stored right top elsewhere
    feed(0, 0.0f, {0.5f});
    EXPECT_FALSE(chart->auto_XY(2)->isVisible());
    EXPECT_FLOAT_EQ(window(2).ymin, 3.0f);
    EXPECT_FLOAT_EQ(window(2).height, 2.0f);
}

// ---- X window ----------------------------------------------------------------------

TEST_F(ChartScaling, FixedXEndStopsTheGrowth) {
    pens({0});
    chart->auto_XY(5)->setChecked(true);
    feed(0, 0.0f, {0.5f});
    feed(1, 3.0f, {0.5f});
    EXPECT_FLOAT_EQ(window(1).width, 0.1f);
}

TEST_F(ChartScaling, ScrollModeSlidesTheWindowWithTheRows) {
    pens({0});
    chart->Scroll = true;
    chart->scroll_do();
    EXPECT_EQ(tables.ChartSettings(1, cslot::kScroll), -1.0f);
    EXPECT_TRUE(chart->auto_XY(4)->isHidden());
    EXPECT_TRUE(chart->auto_XY(5)->isHidden());
    rt(chart).setChn_Select(1);
    EXPECT_EQ(rt(chart).ChnDspMode(), charts::RtChart_ScrollRight);

    setX(0.0f, 10.0f);
    feed(0, 0.0f, {0.5f});
    feed(1, 1.0f, {0.5f});
    // With one row before the newest, the window is placed by row 0.
    EXPECT_NEAR(window(1).xmin, -9.9f, 1e-5);
    for (int r = 2; r <= 40; ++r) feed(r, static_cast<float>(r), {0.5f});
    // The end lies 1 % of the width past the row before the newest.
    EXPECT_NEAR(window(1).xmin, 29.1f, 1e-4);
    EXPECT_NEAR(window(2).xmin, 29.1f, 1e-4);
    EXPECT_FLOAT_EQ(window(1).width, 10.0f);
    EXPECT_NEAR(stored(2, slot::kXAxis), 29.1f, 1e-4);

    rt(chart).setChn_Select(2);
    rt(chart).setChnDspOffsetX(3.0f);
    chart->Scroll = false;
    chart->scroll_do();
    EXPECT_EQ(tables.ChartSettings(1, cslot::kScroll), 0.0f);
    EXPECT_FALSE(chart->auto_XY(4)->isHidden());
    EXPECT_FALSE(chart->auto_XY(5)->isHidden());
    rt(chart).setChn_Select(2);
    EXPECT_EQ(rt(chart).ChnDspOffsetX(), 0.0f);
    EXPECT_EQ(rt(chart).ChnDspMode(), charts::RtChart_CRT);
}

TEST_F(ChartScaling, XYModeGrowsToBothSidesUnlessFixed) {
    tables.setChartSettings(1, cslot::kXYMode, 1);
    tables.setChartNames(1, 0, QStringLiteral("volt"));
    tables.setPenSettings(1, 0, slot::kUnitCode, 1);
    pens({0, 0});
    chart->init_GRAPHScales();
    setX(0.0f, 1.0f);

    feed(0, 0.0f, {5.0f, 0.5f});  // pen 0's value is the X value
    EXPECT_FLOAT_EQ(window(1).xmin, 0.0f);
    EXPECT_FLOAT_EQ(window(1).width, 5.0f);
    EXPECT_FLOAT_EQ(stored(3, slot::kXAxis), 5.0f);
    // Pen 0 gives X only: its value 5 did not widen the left window.
    EXPECT_FLOAT_EQ(window(1).height, 1.0f);

    feed(1, 0.0f, {-3.0f, 0.5f});
    EXPECT_FLOAT_EQ(window(1).xmin, -3.0f);
    EXPECT_FLOAT_EQ(window(1).width, 8.0f);  // the end stays at 5
    EXPECT_FLOAT_EQ(stored(2, slot::kXAxis), -3.0f);
    EXPECT_EQ(xLabel(), QStringLiteral("volt [") + shell::unitText(1) + QStringLiteral("]"));
    select(1, RtChart_Horz);
    EXPECT_FLOAT_EQ(rt(chart).ScaleFactor(), 1.0f);

    chart->auto_XY(4)->setChecked(true);
    feed(2, 0.0f, {-10.0f, 0.5f});
    EXPECT_FLOAT_EQ(window(1).xmin, -3.0f);
}

TEST_F(ChartScaling, RelabelNeverLeavesAFlatYWindow) {
    setY(1, 0.0f, 0.0f);
    chart->X_relabel();
    EXPECT_FLOAT_EQ(window(1).height, 1e-6f);
}

// ---- automatic scaling -------------------------------------------------------------

class Autosize : public ChartScaling {
protected:
    // Rows 0..10 at 0.5 min each; left pens 0 and 2, right pen 1.
    void fill() {
        pens({0, 1, 0});
        for (int r = 0; r <= 10; ++r) {
            store(r, 0.5f * r, {static_cast<float>(r) - 3.0f, 2.0f + 0.3f * r, 10.0f - r * 0.5f});
        }
        chart->drawIt(11, 0);
    }
};

TEST_F(Autosize, FitsBothAxesToAllDataHeld) {
    fill();
    setX(1.0f, 2.0f);
    setY(1, 100.0f, 1.0f);
    chart->Autosize();
    EXPECT_FLOAT_EQ(window(1).xmin, 0.0f);
    EXPECT_FLOAT_EQ(window(1).width, 5.0f);
    EXPECT_EQ(xLabel(), QStringLiteral("[min]"));
    EXPECT_EQ(places(1, RtChart_Horz), 1);
    // Left: pens 0 (-2..7, row 0 never scanned) and 2 (5..9.5).
    EXPECT_FLOAT_EQ(window(1).ymin, -2.0f);
    EXPECT_FLOAT_EQ(top(1), 9.5f);
    // Right: from 0, all values being positive.
    EXPECT_FLOAT_EQ(window(2).ymin, 0.0f);
    EXPECT_FLOAT_EQ(top(2), 5.0f);
    EXPECT_FLOAT_EQ(stored(0, slot::kYLimits), 9.5f);
    EXPECT_FLOAT_EQ(stored(1, slot::kYLimits), -2.0f);
    EXPECT_FLOAT_EQ(stored(2, slot::kYLimits), 5.0f);
    EXPECT_FLOAT_EQ(stored(3, slot::kYLimits), 0.0f);
    EXPECT_FLOAT_EQ(stored(2, slot::kXAxis), 0.0f);
    EXPECT_FLOAT_EQ(stored(3, slot::kXAxis), 5.0f);
    EXPECT_EQ(places(1, RtChart_Vert), 1);  // 11.5 high
    EXPECT_EQ(places(2, RtChart_Vert), 2);
    // Everything was sent again: rows 1..10.
    EXPECT_EQ(points(chart, 1), 10);
    EXPECT_EQ(points(chart, 2), 10);
    EXPECT_EQ(chart->zoomHistory().count(), 1);
}

TEST_F(Autosize, OneAxisOnly) {
    fill();
    setX(1.0f, 2.0f);
    setY(1, 100.0f, 1.0f);
    chart->Autosize(false, true);  // X only
    EXPECT_FLOAT_EQ(window(1).width, 5.0f);
    EXPECT_FLOAT_EQ(window(1).ymin, 100.0f);
    chart->Autosize(true, false);  // Y only
    EXPECT_FLOAT_EQ(window(1).ymin, -2.0f);
    setX(1.0f, 2.0f);
    chart->Autosize(true, true);
    EXPECT_FLOAT_EQ(window(1).xmin, 1.0f);
    EXPECT_EQ(points(chart, 1), 10);
    EXPECT_EQ(chart->zoomHistory().count(), 3);
}

TEST_F(Autosize, FewerThanTwoRowsOnlySavesTheView) {
    pens({0});
    feed(0, 0.0f, {0.5f});
    feed(1, 0.5f, {0.7f});
    setX(3.0f, 2.0f);
    chart->Autosize();
    EXPECT_FLOAT_EQ(window(1).xmin, 3.0f);
    EXPECT_EQ(chart->zoomHistory().count(), 1);
}

TEST_F(Autosize, NegativeRightValuesAndAnAxisWithoutPens) {
    pens({1});
    for (int r = 0; r <= 4; ++r) store(r, r, {-1.0f - r});  // -2..-5 from row 1
    chart->drawIt(5, 0);
    setY(1, 3.0f, 4.0f);
    chart->Autosize();
    EXPECT_FLOAT_EQ(window(2).ymin, -5.0f);
    EXPECT_FLOAT_EQ(top(2), -2.0f);
    // No pen on the left: the window ends at 0 with a tiny height, the stored
    // limits stay.
    EXPECT_FLOAT_EQ(window(1).ymin, 0.0f);
    EXPECT_FLOAT_EQ(window(1).height, 1e-9f);
    EXPECT_FLOAT_EQ(stored(0, slot::kYLimits), 7.0f);
    EXPECT_FLOAT_EQ(stored(1, slot::kYLimits), 3.0f);
}

TEST_F(Autosize, XYModeFitsXToPenZero) {
    tables.setChartSettings(1, cslot::kXYMode, 1);
    pens({0, 0});
    for (int r = 0; r <= 4; ++r) store(r, r, {-2.0f + 3.0f * r, 1.0f + r});
    chart->drawIt(5, 0);
    setX(0.0f, 1.0f);
    const QString label = xLabel();
    chart->Autosize();
    EXPECT_FLOAT_EQ(window(1).xmin, 0.0f);  // lowest X is 1, above 0
    EXPECT_FLOAT_EQ(window(1).width, 10.0f);
    EXPECT_EQ(xLabel(), label);
    // Pen 0 (up to 10) is not part of the left axis: pen 1 alone (2..5).
    EXPECT_FLOAT_EQ(window(1).ymin, 2.0f);
    EXPECT_FLOAT_EQ(top(1), 5.0f);
}

// Cached extremes must follow every way a pen changes.
TEST_F(Autosize, FollowsNewRowsHalvingAndRecalculation) {
    fill();
    chart->Autosize();
    feed(11, 6.0f, {40.0f, 2.0f, 5.0f});
    chart->Autosize();
    EXPECT_FLOAT_EQ(top(1), 40.0f);
    EXPECT_FLOAT_EQ(window(1).width, 6.0f);

    // Another source: the pen is rebuilt from channel 4 (all zero).
    tables.setPenSettings(1, 0, slot::kChannel, 4);
    chart->recalc(0);
    chart->Autosize();
    EXPECT_FLOAT_EQ(top(1), 9.5f);  // pen 2 alone reaches higher than 0
    EXPECT_FLOAT_EQ(window(1).ymin, 0.0f);

    chart->clean_up();
    store(0, 0.0f, {0.0f, 0.0f, 0.0f});
    store(1, 1.0f, {0.0f, 0.0f, -8.0f});
    store(2, 2.0f, {0.0f, 0.0f, -1.0f});
    chart->drawIt(3, 0);
    chart->Autosize();
    EXPECT_FLOAT_EQ(window(1).ymin, -8.0f);
    EXPECT_FLOAT_EQ(window(1).width, 2.0f);
}

// ---- zoom history ------------------------------------------------------------------

TEST_F(Autosize, StepsBackAndForwardThroughTheViews) {
    fill();
    setX(1.0f, 2.0f);
    setY(1, 100.0f, 1.0f);
    setY(2, -5.0f, 0.01f);
    const charts::RtWindowRange before1 = window(1);
    const charts::RtWindowRange before2 = window(2);
    QSignalSpy enabled(chart, &frmChart::zoomPreviousEnabled);

    chart->Autosize();
    ASSERT_EQ(enabled.count(), 1);
    EXPECT_TRUE(enabled.last().at(0).toBool());
    const charts::RtWindowRange fitted = window(1);

    // A step forward without a step back changes nothing.
    chart->ZoomPrevious(true);
    EXPECT_FLOAT_EQ(window(1).xmin, fitted.xmin);
    EXPECT_FLOAT_EQ(window(1).ymin, fitted.ymin);

    chart->ZoomPrevious();
    EXPECT_FALSE(enabled.last().at(0).toBool());
    EXPECT_FLOAT_EQ(window(1).xmin, before1.xmin);
    EXPECT_FLOAT_EQ(window(1).width, before1.width);
    EXPECT_FLOAT_EQ(window(1).ymin, before1.ymin);
    EXPECT_FLOAT_EQ(window(1).height, before1.height);
    EXPECT_FLOAT_EQ(window(2).ymin, before2.ymin);
    EXPECT_FLOAT_EQ(window(2).height, before2.height);
    EXPECT_EQ(places(2, RtChart_Vert), 4);  // both axes get their places
    EXPECT_EQ(places(1, RtChart_Vert), 2);

    chart->ZoomPrevious(true);
    EXPECT_TRUE(enabled.last().at(0).toBool());
    EXPECT_FLOAT_EQ(window(1).ymin, fitted.ymin);
    EXPECT_FLOAT_EQ(window(1).height, fitted.height);
    EXPECT_FLOAT_EQ(window(1).width, fitted.width);

    const int emitted = enabled.count();
    chart->ZoomPrevious(true);
    EXPECT_EQ(enabled.count(), emitted);
    EXPECT_FLOAT_EQ(window(1).ymin, fitted.ymin);
}

}  // namespace
}  // namespace chartstest
