#include <qwt_plot.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "chart_window_fixture.h"
#include "charts/engine/chart_formula_sources.h"
#include "recording/acquisition_state.h"
#include "recording/log_writer.h"
#include "recording/row_step.h"
#include "shell/settings_store.h"
#include "tests/support/test_support.h"

namespace chartstest {
namespace {

using charts::frmChart;

class FixedClock : public recording::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 2), QTime(10, 0)); }
};

class OneUnit : public recording::HardwareLayout {
public:
    int InstalledUnits() const override { return 1; }
    bool additionalServerConfigured() const override { return false; }
};

// Charts fed row by row through the per-row step of the recording.
class ChartRows : public ChartWindowFixture {
protected:
    ChartRows() {
        recording::RowStepServices services;
        services.charts = &charts;
        services.hardware = &hardware;
        step.setServices(services);
    }
    // Stores row r as the intake does: channel c of unit 1 holds 10·r + c.
    void storeRow(int r) {
        for (int c = 1; c <= 16; ++c) {
            buffer->setRawData(recording::channelColumn(1, c), recording::channelSubIndex(c), r,
                               10.0f * r + c);
        }
        buffer->setRowTime(r, r / 60.0f);
        buffer->setRows(r);
    }

    QTemporaryDir dir;
    OneUnit hardware;
    recording::AcquisitionState acquisition;
    FixedClock clock;
    shell::DecimalChars dc;
    recording::LogWriter log{clock, dc};
    shell::SettingsStore settings{dir.filePath(QStringLiteral("Orvane.conf"))};
    recording::RowStep step{*buffer, acquisition, log, settings,
                            clock,   dc,          {},  dir.filePath(QStringLiteral("data"))};
};

TEST_F(ChartRows, EveryRowOfThePerRowStepReachesTheChartControl) {
    frmChart* first = open();
    frmChart* second = open();
    drawPen(1, 0, 1, 1);
    drawPen(1, 2, 1, 7, 1);
    tables.setPenSettings(1, 2, slot::kConversion, 1);  // baseline shift by 7
    tables.setPenSettings(1, 2, slot::kOffset, 7);
    drawPen(2, 1, 1, 16);
    first->SetChnPointers();
    second->SetChnPointers();

    for (int r = 0; r <= 4; ++r) {
        storeRow(r);
        step.dotherest(r);
    }

    const charts::RtChartBuffer* pen0 = first->rtChart()->channelBuffer(1);
    const charts::RtChartBuffer* pen2 = first->rtChart()->channelBuffer(3);
    ASSERT_EQ(pen0->size(), 5);
    ASSERT_EQ(pen2->size(), 5);
    EXPECT_EQ(points(first, 2), 0);
    EXPECT_EQ(points(second, 2), 5);
    for (int r = 0; r <= 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(pen0->x(r), r / 60.0f);
        EXPECT_EQ(pen0->y(r), 10.0f * r + 1);
        EXPECT_EQ(pen2->y(r), 10.0f * r);
        EXPECT_EQ(first->PenY(2)[r], 10.0f * r);
        EXPECT_EQ(second->rtChart()->channelBuffer(2)->y(r), 10.0f * r + 16);
    }
    EXPECT_EQ(first->getG(2, 4), 40.0);
    EXPECT_EQ(charts.getG(2, 1, 3), 46.0);
    EXPECT_EQ(charts.getG(3, 1, 3), std::nullopt);
}

TEST_F(ChartRows, AMinimisedChartFillsItsPensButLeavesTheChartAndValuesAlone) {
    frmChart* chart = open();
    drawPen(1, 0, 1, 3);
    chart->SetChnPointers();
    ctx.ValuesShown = true;
    ctx.ValuesChart = 1;
    QSignalSpy refreshed(chart, &frmChart::valuesRefreshed);

    storeRow(0);
    EXPECT_EQ(chart->drawIt(1, 0), 1.0);
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(chart->val1, 3.0f);

    chart->subWindow()->showMinimized();
    storeRow(1);
    EXPECT_EQ(chart->drawIt(1, 1), 0.0);
    EXPECT_EQ(chart->PenY(0)[1], 13.0f);
    EXPECT_EQ(points(chart, 1), 1);
    EXPECT_EQ(refreshed.count(), 1);
}

TEST_F(ChartRows, XYModeDrawsPensAgainstPenZero) {
    frmChart* chart = open();
    tables.setChartSettings(1, cslot::kXYMode, 1);
    drawPen(1, 0, 1, 2);
    tables.setPenSettings(1, 0, slot::kDrawn, 0);  // computed anyway: it is the X
    drawPen(1, 1, 1, 5);
    chart->SetChnPointers();
    for (int r = 1; r <= 3; ++r) storeRow(r);
    EXPECT_EQ(chart->drawIt(3, 1), 1.0);
    EXPECT_EQ(points(chart, 1), 0);
    const charts::RtChartBuffer* pen1 = chart->rtChart()->channelBuffer(2);
    ASSERT_EQ(pen1->size(), 3);
    EXPECT_EQ(pen1->x(2), 32.0f);
    EXPECT_EQ(pen1->y(2), 35.0f);

    chart->redraw_all();
    EXPECT_EQ(points(chart, 1), 0);
    EXPECT_EQ(points(chart, 2), 3);
}

TEST_F(ChartRows, APenWhoseSourceLiesOutsideTheBufferIsSkipped) {
    frmChart* chart = open();
    drawPen(1, 0, 30, 1);  // unit 30: column 117
    drawPen(1, 1, 1, 1);
    tables.setPenSettings(1, 1, slot::kSecUnit, 1);
    tables.setPenSettings(1, 1, slot::kSecChannel, 2);
    tables.setPenSettings(1, 1, slot::kSecAdvRow, 99);  // no such advanced-data row
    drawPen(1, 2, 1, 4);
    chart->SetChnPointers();
    storeRow(0);
    EXPECT_EQ(chart->drawIt(1, 0), 1.0);
    EXPECT_EQ(points(chart, 1), 0);
    EXPECT_EQ(points(chart, 2), 0);
    EXPECT_EQ(points(chart, 3), 1);
}

TEST_F(ChartRows, HalvingKeepsThePenBuffersInStepWithTheDataBuffer) {
    frmChart* chart = open();
    drawPen(1, 0, 1, 1);
    drawPen(1, 1, 1, 2);
    tables.setPenSettings(1, 1, slot::kDrawn, 0);  // not drawn: not halved
    drawPen(1, 3, 1, 3);
    tables.setPenSettings(1, 3, slot::kAdvRow, 2);  // fed by an advanced row: not halved
    chart->SetChnPointers();
    const int newest = recording::kHalvingLimit + 1;
    for (int r = 1; r <= newest; ++r) storeRow(r);
    chart->drawIt(newest, 1);
    auto entries = [](const charts::PenArray& pen) {
        std::vector<float> all;
        for (int i = 0; i < pen.size(); ++i) all.push_back(pen[i]);
        return all;
    };
    const std::vector<float> before3 = entries(chart->PenY(3));

    step.dotherest(newest);  // past 95 %: the buffer is halved, the charts follow

    const int rows = buffer->Rows();
    ASSERT_EQ(rows, newest / 2);
    for (int r : {1, 500, rows - 1, rows}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(chart->PenY(0)[r], buffer->RawData(1, 1, r));
        EXPECT_EQ(chart->PenY(0)[r], 10.0f * (2 * r + 0.5f) + 1);
    }
    EXPECT_EQ(entries(chart->PenY(3)), before3);
    // The redraw sent the halved rows 1..Rows again.
    const charts::RtChartBuffer* pen0 = chart->rtChart()->channelBuffer(1);
    ASSERT_EQ(pen0->size(), rows);
    EXPECT_EQ(pen0->y(rows - 1), chart->PenY(0)[rows]);
    EXPECT_EQ(pen0->x(rows - 1), buffer->RowTime(rows));
}

// Each value held once: every drawn pen's channel reads the window's pen
// buffer in place and x from one time axis that the chart's channels share,
// point i being (RowTime(i + 1), PenY(p)(i + 1)) (rows 1..Rows). That stays so when a pen goes, when
// a chart is copied and after the data buffer was halved.
class ChartStorage : public ChartRows {
protected:
    void expectPensReadInPlace(frmChart* chart, const std::vector<int>& drawn) {
        const charts::PenArray* axis = nullptr;
        for (int p : drawn) {
            SCOPED_TRACE(p);
            const charts::RtChartBuffer& b = *chart->rtChart()->channelBuffer(p + 1);
            ASSERT_EQ(b.size(), buffer->Rows());
            EXPECT_EQ(b.sharedY(), &chart->PenY(p));
            ASSERT_NE(b.sharedX(), nullptr);
            if (!axis) axis = b.sharedX();
            EXPECT_EQ(b.sharedX(), axis) << "one time axis for the chart";
            for (int i = 0; i < buffer->Rows(); ++i) {
                ASSERT_EQ(b.x(i), buffer->RowTime(i + 1)) << i;
                ASSERT_EQ(b.y(i), chart->PenY(p)[i + 1]) << i;
            }
        }
    }
    void setUpPens(int chart) {
        drawPen(chart, 0, 1, 1);
        drawPen(chart, 1, 1, 5, 1);
        drawPen(chart, 2, 1, 9);
    }
};

TEST_F(ChartStorage, TimeAxisSurvivesPenRemovalCopyAndHalving) {
    struct Case {
        const char* name;
        std::function<void(frmChart*&)> act;
        std::vector<int> drawn;
    };
    const Case cases[] = {
        {"RowByRow", [](frmChart*&) {}, {0, 1, 2}},
        {"PenRemoved",
         [this](frmChart*& chart) {
             tables.setPenSettings(chart->ChartNr, 0, slot::kDrawn, 0);
             chart->applyPenSettings();
             storeRow(buffer->Rows() + 1);
             step.dotherest(buffer->Rows());
         },
         {1, 2}},
        {"ChartCopied",
         [this](frmChart*& chart) {
             frmChart* copy = open();
             setUpPens(copy->ChartNr);
             copy->SetChnPointers();
             copy->applyPenSettings();
             storeRow(buffer->Rows() + 1);
             step.dotherest(buffer->Rows());
             chart = copy;
         },
         {0, 1, 2}},
        {"BufferHalved",
         [this](frmChart*&) {
             for (int r = buffer->Rows() + 1; r <= recording::kHalvingLimit + 1; ++r) {
                 storeRow(r);
                 step.dotherest(r);
             }
             storeRow(buffer->Rows() + 1);
             step.dotherest(buffer->Rows());
         },
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (charts.NrChilds() > 0) ASSERT_TRUE(closeChart(charts.NrChilds()));
        buffer->setRows(0);
        frmChart* chart = open();
        setUpPens(chart->ChartNr);
        chart->SetChnPointers();
        for (int r = 1; r <= 300; ++r) {
            storeRow(r);
            step.dotherest(r);
        }
        c.act(chart);
        expectPensReadInPlace(chart, c.drawn);
        if (::testing::Test::HasFailure()) return;
        for (int p = 0; p < 3; ++p) {
            const bool drawn = std::find(c.drawn.begin(), c.drawn.end(), p) != c.drawn.end();
            if (!drawn) {
                EXPECT_EQ(points(chart, p + 1), 0) << p;
            }
        }
    }
}

TEST_F(ChartRows, CleanUpEmptiesPensTimesAndCommentMarks) {
    comments.count = 3;
    frmChart* chart = open();
    EXPECT_EQ(chart->commentMarkCount(), 4);
    drawPen(1, 0, 1, 1);
    chart->SetChnPointers();
    for (int r = 0; r <= 5; ++r) storeRow(r);
    chart->drawIt(6, 0);
    buffer->setAdvancedTime(4, 2, 3.0f);

    chart->clean_up();

    EXPECT_EQ(buffer->Rows(), 0);
    EXPECT_EQ(chart->PenY(0)[5], 0.0f);
    EXPECT_EQ(buffer->RowTime(5), 0.0f);
    EXPECT_EQ(buffer->AdvancedTime(4, 2), 0.0f);
    EXPECT_EQ(buffer->RawData(1, 1, 5), 51.0f);  // the data stay
    EXPECT_EQ(chart->commentMarkCount(), 1);
    EXPECT_TRUE(chart->c(0)->isHidden());
}

// Row 0 of the data buffer holds no measured value. Whatever brings the rows
// to a chart (row by row, a full redraw, the pens rebuilt, a second Record
// into the same LOG file, a new LOG file while recording, the buffer halved),
// every drawn channel holds the points of rows 1..Rows in order and none of
// row 0, which would draw the curve from time 0 and join two recordings
// through it; with no rows the chart is empty.
TEST_F(ChartRows, ChannelsHoldRowsOneToRowsAndNeverRowZero) {
    // Rows first..last through the per-row step, `minutes` later than their
    // row number says (rows after a new LOG file keep the measurement's time).
    auto feed = [this](int first, int last, float minutes = 0.0f) {
        for (int r = first; r <= last; ++r) {
            storeRow(r);
            buffer->setRowTime(r, minutes + r / 60.0f);
            step.dotherest(r);
        }
    };
    struct Case {
        const char* name;
        bool xy;
        std::function<void(frmChart*)> act;
    };
    const Case cases[] = {
        {"row by row", false, [](frmChart*) {}},
        {"full redraw", false, [](frmChart* c) { c->redraw_all(); }},
        {"pens rebuilt", false,
         [](frmChart* c) {
             for (int p = 0; p < 4; ++p) c->recalc(p);
         }},
        {"X-Y mode redrawn", true, [](frmChart* c) { c->redraw_all(); }},
        {"second Record into the same LOG file", false,
         [&](frmChart* c) {
             // Record empties the buffer and redraws the charts; the rows
             // of the new recording count from row 1 and time 0 again.
             buffer->setRows(0);
             c->redraw_all();
             feed(1, 40);
         }},
        {"new LOG file while recording", false,
         [&](frmChart* c) {
             c->clean_up();
             c->init_GRAPH();
             feed(1, 40, 12.0f);
         }},
        {"buffer halved", false, [&](frmChart*) { feed(301, recording::kHalvingLimit + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (charts.NrChilds() > 0) ASSERT_TRUE(closeChart(charts.NrChilds()));
        buffer->setRows(0);
        frmChart* chart = open();
        tables.setChartSettings(1, cslot::kXYMode, c.xy ? 1 : 0);
        drawPen(1, 0, 1, 1);
        drawPen(1, 1, 1, 5, 1);
        // A pen with a baseline shift: its row 0 would be a point at (0, 7).
        drawPen(1, 2, 1, 9);
        tables.setPenSettings(1, 2, slot::kConversion, 1);
        tables.setPenSettings(1, 2, slot::kOffset, 7);
        chart->SetChnPointers();
        feed(1, 300);
        c.act(chart);

        const int rows = buffer->Rows();
        ASSERT_GT(rows, 0);
        for (int p = c.xy ? 1 : 0; p < 3; ++p) {
            SCOPED_TRACE(p);
            const charts::RtChartBuffer& b = *chart->rtChart()->channelBuffer(p + 1);
            ASSERT_EQ(b.size(), rows);
            for (int i = 0; i < rows; ++i) {
                const float x = c.xy ? chart->PenY(0)[i + 1] : buffer->RowTime(i + 1);
                ASSERT_EQ(b.x(i), x) << i;
                ASSERT_EQ(b.y(i), chart->PenY(p)[i + 1]) << i;
            }
        }

        // The rows gone, a redraw leaves the chart empty.
        buffer->setRows(0);
        chart->redraw_all();
        for (int channel = 1; channel <= 4; ++channel) EXPECT_EQ(points(chart, channel), 0);
    }
}

TEST_F(ChartRows, AssignChartRunsTheDialogThenWorksTheAddressesOut) {
    open();
    frmChart* chart = open();
    drawPen(2, 0, 1, 7);
    EXPECT_EQ(chart->assignChart(), 1.0);
    EXPECT_EQ(tables.CurrentChart(), 2);
    EXPECT_EQ(props.assigned, 1);
    EXPECT_EQ(props.unloaded, 1);
    EXPECT_EQ(chart->ChnPointers()[0], 2);
    EXPECT_EQ(chart->ChnPointers()[4], 3);
}

// A burst of 1,000 rows through the per-row step: the charts store every
// row at once but paint nothing meanwhile; afterwards a chart that shows
// paints at its pace and shows the newest row, a chart covered whole by
// another paints nothing until it is raised, and a minimised one paints
// nothing.
TEST_F(ChartRows, ABurstOfRowsPaintsAtThePaceOnlyWhatCanBeSeenAndShowsTheNewestRow) {
    constexpr int kBurst = 1000;
    std::array<frmChart*, 3> chart{};
    for (int n = 1; n <= 3; ++n) {
        chart[n - 1] = open();
        drawPen(n, 0, 1, 1);
        chart[n - 1]->SetChnPointers();
        chart[n - 1]->subWindow()->setGeometry(0, 0, 600, 400);
        // X 0..20 minutes, Y 0..100, all ends fixed.
        for (int w = 1; w <= 2; ++w) rt(chart[n - 1]).setWindowRange(w, 0, 20, 0, 100);
        for (int box : {0, 1, 5}) chart[n - 1]->auto_XY(box)->setChecked(true);
    }
    frmChart* shown = chart[1];
    frmChart* covered = chart[0];
    frmChart* minimised = chart[2];
    minimised->subWindow()->showMinimized();
    shown->subWindow()->raise();
    // The set-up is painted (the covered chart keeps waiting).
    charts::RepaintPacer& pacer = charts.repaintPacer();
    const qint64 setUp = pacer.ticks();
    ASSERT_TRUE(testsupport::waitFor([&] { return pacer.ticks() >= setUp + 3; }));
    auto paints = [](frmChart* c) {
        const charts::RtChartStats& s = c->rtChart()->stats();
        return s.fullReplots + s.directPaints;
    };
    const std::array<qint64, 3> before = {paints(covered), paints(shown), paints(minimised)};

    QElapsedTimer elapsed;
    elapsed.start();
    for (int r = 1; r <= kBurst; ++r) {
        buffer->setRawData(1, 1, r, r == kBurst ? 90.0f : 50.0f);
        buffer->setRowTime(r, r / 60.0f);
        buffer->setRows(r);
        step.dotherest(r);
    }
    EXPECT_EQ(paints(shown), before[1]) << "nothing painted while the rows came";
    for (frmChart* c : {shown, covered}) {
        const charts::RtChartBuffer* pen = c->rtChart()->channelBuffer(1);
        ASSERT_GT(pen->size(), 0);
        EXPECT_EQ(pen->x(pen->size() - 1), buffer->RowTime(kBurst)) << "every row stored";
    }

    const qint64 ticks = pacer.ticks();
    ASSERT_TRUE(testsupport::waitFor([&] { return paints(shown) > before[1]; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return pacer.ticks() >= ticks + 3; }));
    EXPECT_LE(paints(shown) - before[1], 1 + elapsed.elapsed() / charts::RepaintPacer::kIntervalMs);
    EXPECT_EQ(paints(covered), before[0]);
    EXPECT_EQ(paints(minimised), before[2]);

    // The newest row shows: the rise to 90 at 16.7 minutes.
    auto showsNewestRow = [this](frmChart* c) {
        QWidget* canvas = c->rtChart()->plot()->canvas();
        const QImage image = canvas->grab().toImage();
        const QRectF plot = c->rtChart()->viewportRect();
        const QPoint at = (QPointF(plot.left() + kBurst / 60.0 / 20.0 * plot.width(),
                                   plot.bottom() - 0.9 * plot.height()))
                              .toPoint() -
                          canvas->mapTo(c->rtChart(), QPoint(0, 0));
        for (int dx = -2; dx <= 2; ++dx) {
            for (int dy = -2; dy <= 2; ++dy) {
                // The pen's line on white (the grid is light grey).
                if (qGray(image.pixel(at.x() + dx, at.y() + dy)) < 128) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(showsNewestRow(shown));

    covered->subWindow()->raise();
    ASSERT_TRUE(testsupport::waitFor([&] { return paints(covered) > before[0]; }));
    EXPECT_TRUE(showsNewestRow(covered));
}

TEST_F(ChartRows, FormulaSourcesReadThePensOfTheOpenCharts) {
    frmChart* chart = open();
    drawPen(1, 3, 1, 1);
    tables.setChartNames(1, 3, QStringLiteral("U"));
    chart->SetChnPointers();
    for (int r = 0; r <= 2; ++r) storeRow(r);
    chart->drawIt(3, 0);
    buffer->setAdvPoints(5, 9);

    charts::ChartFormulaSources sources(
        charts, *buffer, [](int i) { return i == 0 ? QStringLiteral("1.5") : QString(); });
    EXPECT_EQ(sources.chartCount(), 1);
    EXPECT_EQ(sources.penName(1, 3), QStringLiteral("U"));
    EXPECT_EQ(sources.penSetting(1, 3, slot::kDrawn), 1.0f);
    EXPECT_EQ(sources.rows(), 2);
    EXPECT_EQ(sources.advPoints(5), 9);
    EXPECT_EQ(sources.advPoints(65), std::nullopt);
    EXPECT_EQ(sources.getG(1, 3, 2), 21.0);
    EXPECT_EQ(sources.getG(2, 3, 2), std::nullopt);
    EXPECT_EQ(sources.scriptVar(0), QStringLiteral("1.5"));
    EXPECT_EQ(shell::EvaluateFormula(QStringLiteral("U*2"), sources, dc), QStringLiteral("42"));
}

TEST_F(ChartRows, UnnamedPensSetUpAfterLoadAreDrawnInsideWindowsWidenedOntoThem) {
    // As a recording starts: a chart opened empty gets one unnamed pen on each
    // axis (the right one without a unit either) and is set up again as the
    // properties dialog does; then rows arrive half a second apart.
    frmChart* chart = open();
    drawPen(1, 0, 1, 1, 0);
    drawPen(1, 1, 1, 7, 1);
    tables.setPenSettings(1, 1, slot::kUnitCode, 0);
    chart->SetChnPointers();
    chart->init_GRAPH();
    chart->init_GRAPHScales();

    const int newest = 12;
    auto left = [](int r) { return 25.0f + 3.5f * r; };   // rising to 67
    auto right = [](int r) { return 70.0f - 3.0f * r; };  // falling from 67
    for (int r = 1; r <= newest; ++r) {
        buffer->setRawData(recording::channelColumn(1, 1), recording::channelSubIndex(1), r,
                           left(r));
        buffer->setRawData(recording::channelColumn(1, 7), recording::channelSubIndex(7), r,
                           right(r));
        buffer->setRowTime(r, r * 0.0083f);
        buffer->setRows(r);
        chart->drawIt(1, r);
    }

    charts::RtChart& c = rt(chart);
    const charts::RtWindowRange x = c.windowRange(1);
    EXPECT_LE(x.xmin, 0.0f);
    EXPECT_GE(x.xmin + x.width, buffer->RowTime(newest));
    EXPECT_LE(x.width, 1.0f);  // minutes: the window is not stretched far past the rows
    const struct {
        int window;
        float (*value)(int);
    } axes[] = {{1, left}, {2, right}};
    for (const auto& a : axes) {
        SCOPED_TRACE(a.window);
        c.setScale_Select(a.window);
        c.setScaleDimension(charts::RtChart_Vert);
        EXPECT_NE(c.ScaleVisibility(), charts::RtChart_Hidden);
        EXPECT_FALSE(chart->auto_XY(2 * a.window - 2)->isHidden());
        EXPECT_FALSE(chart->auto_XY(2 * a.window - 1)->isHidden());

        // Pen 0 draws on channel 1 in window 1, pen 1 on channel 2 in window 2.
        const charts::RtChartBuffer* pen = c.channelBuffer(a.window);
        ASSERT_EQ(pen->size(), newest);
        const charts::RtWindowRange y = c.windowRange(a.window);
        for (int r = 1; r <= newest; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(pen->x(r - 1), buffer->RowTime(r));
            EXPECT_EQ(pen->y(r - 1), a.value(r));
            EXPECT_GE(pen->y(r - 1), y.ymin);
            EXPECT_LE(pen->y(r - 1), y.ymin + y.height);
        }
        EXPECT_LE(y.height, 100.0f);  // rounded onto the values, not far beyond
    }
}

}  // namespace
}  // namespace chartstest
