// The repaint rounds of 24 chart windows tiled in a main window's MDI area in
// scroll mode, as a long recording shows them: each round brings one new row
// to every chart, then every chart draws what it holds and the window system
// gets the painted area (here a round per row; in the program the charts'
// pace merges rows into rounds). `rows_per_pixel` is how many rows move the X
// window by one pixel: 1 scrolls every chart in every round, 40 is one row a
// second on the 60-minute window of a tiled chart.
//
// Beside it in the same run, the baseline: the same rounds with every chart
// redrawn whole (scales laid out and labelled anew, the canvas drawn from
// scratch), as every scroll was drawn before.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <cmath>

#include "bench/support/chart_world.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/rt_chart.h"

namespace {

using benchsupport::ChartWorld;
constexpr int kCharts = ChartWorld::kCharts;
constexpr int kColumns = 6;
constexpr float kWindowMinutes = 60.0f;
constexpr int kHistory = 100;
// Rows a run adds before it starts again from the history.
constexpr int kSpan = 2000;

struct ScrollingCharts : ChartWorld {
    float minutesPerRow = 0.0f;
    int row = kHistory;

    explicit ScrollingCharts(int rowsPerPixel) : ChartWorld(false) {
        namespace ps = charts::pen_slot;
        area.resize(1560, 780);
        const int width = 1560 / kColumns;
        const int height = 780 / (kCharts / kColumns);
        for (int n = 1; n <= kCharts; ++n) {
            charts::frmChart* chart = collection.GRFchilds(n);
            chart->subWindow()->setGeometry(((n - 1) % kColumns) * width,
                                            ((n - 1) / kColumns) * height, width, height);
            tables.setPenSettings(n, 2, ps::kXAxis, 0.0f);
            tables.setPenSettings(n, 3, ps::kXAxis, kWindowMinutes);
            chart->Scroll = true;
            chart->scroll_do();
            chart->init_GRAPHScales();
        }
        // The window system shows the main window (offscreen too): from then
        // on the charts paint.
        QApplication::processEvents();
        settle();
        const double pixels = collection.GRFchilds(1)->rtChart()->viewportRect().width();
        minutesPerRow = static_cast<float>(kWindowMinutes / pixels / rowsPerPixel);
        for (int r = 0; r <= kHistory; ++r) store(r);
        buffer->setRows(kHistory);
        for (int n = 1; n <= kCharts; ++n) collection.GRFchilds(n)->drawIt(kHistory + 1, 0);
        repaintAll();
    }

    void store(int r) {
        for (int col = 1; col <= 4 * kUnits; ++col) {
            for (int sub = 1; sub <= 4; ++sub) {
                buffer->setRawData(col, sub, r, 25.0f + std::sin(r / 300.0f + col + sub));
            }
        }
        buffer->setRowTime(r, r * minutesPerRow);
    }

    // What the window system does with the painted area, and the layouts
    // that painting asked for.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    void repaintAll() {
        for (int n = 1; n <= kCharts; ++n) collection.GRFchilds(n)->repaintNow();
        settle();
    }

    // One row into every chart and the round that draws it.
    // (Not inlined, so that an instruction count can be taken of it alone.)
    [[gnu::noinline]] void round(bool whole) {
        if (row == kHistory + kSpan) restart();
        ++row;
        store(row);
        buffer->setRows(row);
        for (int n = 1; n <= kCharts; ++n) collection.GRFchilds(n)->drawIt(1, row);
        if (whole) {
            for (int n = 1; n <= kCharts; ++n) {
                collection.GRFchilds(n)->rtChart()->setAction(charts::RtChart_Rescale);
            }
        }
        repaintAll();
    }

    void restart() {
        row = kHistory;
        buffer->setRows(kHistory);
        for (int n = 1; n <= kCharts; ++n) {
            collection.GRFchilds(n)->redraw_all();
            collection.GRFchilds(n)->X_rescale();
        }
        repaintAll();
    }
};

void scrollRounds(benchmark::State& state, bool whole) {
    ScrollingCharts world(static_cast<int>(state.range(0)));
    const charts::RtChart& first = *world.collection.GRFchilds(1)->rtChart();
    const qint64 fullBefore = first.stats().fullReplots;
    for (auto _ : state) world.round(whole);
    state.SetItemsProcessed(state.iterations() * kCharts);
    state.counters["full_redraws_per_round"] =
        static_cast<double>(first.stats().fullReplots - fullBefore) / state.iterations();
}

void BM_ScrollRepaintRound(benchmark::State& state) { scrollRounds(state, false); }
void BM_ScrollRepaintRoundAllWhole(benchmark::State& state) { scrollRounds(state, true); }

BENCHMARK(BM_ScrollRepaintRound)->ArgName("rows_per_pixel")->Arg(1)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollRepaintRoundAllWhole)
    ->ArgName("rows_per_pixel")
    ->Arg(1)
    ->Arg(40)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

