// Cost of the per-row step in the chart windows: every open chart (24) draws the
// newest row on its four pens (transform, append to the chart control, values
// and axes). It must not grow with the rows already in the buffer, so it runs
// with 100 and with 28,000 rows held. Painting is left out: the chart control
// merges it into its own timer ticks.

#include <benchmark/benchmark.h>

#include <QMdiArea>
#include <cmath>
#include <memory>

#include "charts/engine/chart_tables.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_context.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/pen_buffers.h"
#include "charts/engine/rt_chart.h"
#include "comm/server_info.h"
#include "recording/data_buffer.h"
#include "shell/program_state.h"

namespace {

namespace slot = charts::pen_slot;
constexpr int kCharts = 24;
constexpr int kUnits = 4;

// 24 charts of four drawn pens over a buffer of `rows` + 1 rows, each pen on its
// own channel of four device units; `tempCorrected` switches the temperature
// stage on for every pen, the dearest path of the transform.
struct Charts {
    Charts(int rows, bool tempCorrected) {
        serverInfo.InstalledUnits = kUnits;
        ctx.serverInfo = &serverInfo;
        for (int u = 1; u <= kUnits; ++u) tempColumn[u] = {static_cast<std::int16_t>(4 * u), 4};
        ctx.transform.TempColumn = &tempColumn;
        ctx.transform.PrimaryServer = &primaryServer;
        for (int r = 0; r <= rows; ++r) {
            for (int col = 1; col <= 4 * kUnits; ++col) {
                for (int sub = 1; sub <= 4; ++sub) {
                    buffer->setRawData(col, sub, r, 25.0f + std::sin(r / 300.0f + col + sub));
                }
            }
            buffer->setRowTime(r, r / 60.0f);
        }
        buffer->setRows(rows);
        area.resize(1600, 1200);
        area.show();
        for (int n = 1; n <= kCharts; ++n) {
            charts::frmChart* chart = collection.newGraph();
            for (int p = 0; p < 4; ++p) {
                const int channel = (n * 4 + p) % 64;
                tables.setPenSettings(n, p, slot::kDrawn, 1);
                tables.setPenSettings(n, p, slot::kUnit, 1 + channel / 16);
                tables.setPenSettings(n, p, slot::kChannel, 1 + channel % 16);
                tables.setPenSettings(n, p, slot::kAxis, p % 2);
                tables.setPenSettings(n, p, slot::kSecUnit, 1);
                tables.setPenSettings(n, p, slot::kSecChannel, 1 + (channel + 5) % 16);
                tables.setPenSettings(n, p, slot::kOperator, 0);
                tables.setPenSettings(n, p, slot::kWeight, 0.5f);
                tables.setPenSettings(n, p, slot::kConversion, 2);
                tables.setPenSettings(n, p, slot::kGain, 3);
                tables.setPenSettings(n, p, slot::kTempCorrection, tempCorrected ? 1 : 0);
                tables.setPenSettings(n, p, slot::kTempCoeff, 2);
            }
            chart->SetChnPointers();
            chart->drawIt(rows + 1, 0);  // the history, drawn once
        }
    }

    charts::ChartTables tables;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    shell::ProgramState state;
    comm::ServerInfo serverInfo;
    charts::TempColumnTable tempColumn{};
    QString primaryServer = QStringLiteral("Ryx_Server");
    charts::ChartContext ctx{tables, *buffer, state};
    QMdiArea area;
    charts::ChartCollection collection{ctx, &area};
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
