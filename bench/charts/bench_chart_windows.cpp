// Cost of the per-row step in the chart windows: every open chart (24) draws the
// newest row on its four pens (transform, append to the chart control, values
// and axes). It must not grow with the rows already in the buffer, so it runs
// with 100 and with 28,000 rows held. Painting is left out: the chart control
// merges it into its own timer ticks.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/chart_world.h"
#include "charts/engine/pen_sources.h"

namespace {

using benchsupport::ChartWorld;
constexpr int kCharts = ChartWorld::kCharts;
constexpr int kUnits = ChartWorld::kUnits;

// 24 charts over a buffer of `rows` + 1 rows.
struct Charts : ChartWorld {
    Charts(int rows, bool tempCorrected) : ChartWorld(tempCorrected) { fill(rows); }
};

// What the per-row step does for the charts: drawIt(1, newest) on every chart.
void BM_DrawItAllCharts(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Charts world(rows, state.range(1) != 0);
    // Every iteration appends a point to each channel; resending the history now
    // and then keeps the channels near `rows` points, as in a measurement of that
    // length (28,000 rows fill them, so they stay full).
    constexpr int kResendEvery = 2000;
    int sinceResend = 0;
    for (auto _ : state) {
        if (++sinceResend == kResendEvery) {
            state.PauseTiming();
            for (int n = 1; n <= kCharts; ++n) world.collection.GRFchilds(n)->redraw_all();
            sinceResend = 0;
            state.ResumeTiming();
        }
        for (int n = 1; n <= kCharts; ++n) {
            benchmark::DoNotOptimize(world.collection.GRFchilds(n)->drawIt(1, rows));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCharts * 4);  // pens
    state.counters["points_in_channel"] =
        world.collection.GRFchilds(1)->rtChart()->channelBuffer(1)->size();
}
BENCHMARK(BM_DrawItAllCharts)
    ->ArgNames({"rows", "temp"})
    ->Args({100, 0})
    ->Args({28000, 0})
    ->Args({100, 1})
    ->Args({28000, 1})
    ->Unit(benchmark::kMicrosecond);

// The window-free part alone: the transform of one row for 24 × 4 pens.
void BM_TransformRowAllCharts(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Charts world(rows, false);
    std::vector<charts::PenBuffers> pens(kCharts);
    for (int n = 1; n <= kCharts; ++n) {
        charts::SetChnPointers(pens[n - 1].ChnPointers, world.tables, n, kUnits);
    }
    for (auto _ : state) {
        for (int n = 1; n <= kCharts; ++n) {
            benchmark::DoNotOptimize(pens[n - 1].transformRows(n, rows, rows, false, world.tables,
                                                               world.ctx.transform, kUnits));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCharts * 4);
}
BENCHMARK(BM_TransformRowAllCharts)->ArgName("rows")->Arg(100)->Arg(28000);

}  // namespace
