// Cost of the automatic scaling of a chart whose four pens hold a full buffer
// (28,801 rows): once with the extremes the chart keeps between calls (a row
// arrives between two calls, as in a running measurement), once with every pen
// computed anew before each call (its extremes must be found by a full scan),
// and once scanning nothing, which leaves the resending of the pens.
// The window-free scans are measured beside it. Painting is left out: the chart
// control merges it into its own timer ticks.

#include <benchmark/benchmark.h>

#include <QMdiArea>
#include <cmath>
#include <memory>
#include <vector>

#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_context.h"
#include "charts/engine/chart_scaling.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/frm_chart.h"
#include "charts/interaction/chart_annotator.h"
#include "comm/server_info.h"
#include "recording/data_buffer.h"
#include "shell/program_state.h"

namespace {

namespace slot = charts::pen_slot;
constexpr int kFull = recording::kMaxRow;  // newest row of a full buffer

float sample(int r, int c) { return 25.0f + 10.0f * std::sin(r / 300.0f + c); }

// One chart of four drawn pens (two on each axis) over `rows` + 1 rows.
struct OneChart {
    explicit OneChart(int rows) {
        serverInfo.InstalledUnits = 1;
        ctx.serverInfo = &serverInfo;
        ctx.annotations = &annotator;
        for (int r = 0; r <= rows; ++r) storeRow(r);
        buffer->setRows(rows);
        area.resize(1200, 900);
        area.show();
        chart = collection.newGraph();
        for (int p = 0; p < 4; ++p) {
            tables.setPenSettings(1, p, slot::kDrawn, 1);
            tables.setPenSettings(1, p, slot::kUnit, 1);
            tables.setPenSettings(1, p, slot::kChannel, p + 1);
            tables.setPenSettings(1, p, slot::kAxis, p % 2);
        }
        chart->SetChnPointers();
        chart->setCaptions();
        chart->drawIt(rows + 1, 0);
    }
    void storeRow(int r) {
        for (int c = 1; c <= 4; ++c) {
            buffer->setRawData(recording::channelColumn(1, c), recording::channelSubIndex(c), r,
                               sample(r, c));
        }
        buffer->setRowTime(r, r / 60.0f);
    }

    charts::ChartTables tables;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    shell::ProgramState state;
    comm::ServerInfo serverInfo;
    charts::ChartContext ctx{tables, *buffer, state};
    charts::ChartAnnotator annotator{ctx};
    QMdiArea area;
    charts::ChartCollection collection{ctx, &area};
    charts::frmChart* chart = nullptr;
};

// Autosize in a running measurement: a new row arrives and is drawn between two
// calls (outside the timing), so the buffer is all but full throughout.
constexpr int kAppendedRows = 1500;

void BM_AutosizeFourFullPens(benchmark::State& state) {
    OneChart world(kFull - kAppendedRows);
    int r = kFull - kAppendedRows;
    for (auto _ : state) {
        state.PauseTiming();
        world.storeRow(++r);
        world.buffer->setRows(r);
        world.chart->drawIt(1, r);
        state.ResumeTiming();
        world.chart->Autosize();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutosizeFourFullPens)->Iterations(kAppendedRows)->Unit(benchmark::kMicrosecond);

// The same call when every pen was computed anew since the last one (another
// setting of each pen changes what its values come from).
void BM_AutosizeFourFullPensRecomputed(benchmark::State& state) {
    OneChart world(kFull);
    float mark = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        mark = mark == 0.0f ? 1.0f : 0.0f;
        for (int p = 0; p < 4; ++p) world.tables.setPenSettings(1, p, 31, mark);
        state.ResumeTiming();
        world.chart->Autosize();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutosizeFourFullPensRecomputed)->Unit(benchmark::kMicrosecond);

// What remains of a call when nothing is scanned: the zoom-history entry, the
// channels initialised and every pen sent again.
void BM_AutosizeNeitherAxis(benchmark::State& state) {
    OneChart world(kFull);
    for (auto _ : state) world.chart->Autosize(true, true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutosizeNeitherAxis)->Unit(benchmark::kMicrosecond);

// The window-free part: extremes of four pens and the row times, found by a
// full scan or taken from the cache after one more row.
void BM_ExtremesFullScan(benchmark::State& state) {
    std::vector<std::vector<float>> series(5, std::vector<float>(kFull + 1));
    for (int s = 0; s < 5; ++s)
        for (int r = 0; r <= kFull; ++r) series[s][r] = sample(r, s);
    for (auto _ : state) {
        charts::ChartExtremes e;
        for (int p = 0; p < 4; ++p)
            benchmark::DoNotOptimize(e.pens[p].over(series[p].data(), kFull));
        benchmark::DoNotOptimize(e.time.over(series[4].data(), kFull));
    }
    state.SetItemsProcessed(state.iterations() * 5 * kFull);
}
BENCHMARK(BM_ExtremesFullScan)->Unit(benchmark::kMicrosecond);

// Each call sees one more row than the last, up to a full buffer.
constexpr int kGrowthCalls = 20000;

void BM_ExtremesCachedOneNewRow(benchmark::State& state) {
    std::vector<std::vector<float>> series(5, std::vector<float>(kFull + 1));
    for (int s = 0; s < 5; ++s)
        for (int r = 0; r <= kFull; ++r) series[s][r] = sample(r, s);
    charts::ChartExtremes e;
    int n = kFull - kGrowthCalls;
    for (int p = 0; p < 4; ++p) e.pens[p].over(series[p].data(), n);
    e.time.over(series[4].data(), n);
    for (auto _ : state) {
        ++n;
        for (int p = 0; p < 4; ++p) benchmark::DoNotOptimize(e.pens[p].over(series[p].data(), n));
        benchmark::DoNotOptimize(e.time.over(series[4].data(), n));
    }
}
BENCHMARK(BM_ExtremesCachedOneNewRow)->Iterations(kGrowthCalls);

}  // namespace
