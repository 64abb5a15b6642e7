// Cost of rebuilding one pen over a full data buffer (28,801 rows, or an
// advanced-data row of 28,801 points): the window-free recalculation for each
// way of pairing the sources, and the chart window's `recalc`, which adds the
// full redraw of the chart. The loader, the options dialog and the halving
// recalculate every pen of every chart this way, so it runs up to 96 times in a row.

#include <benchmark/benchmark.h>

#include <QMdiArea>
#include <cmath>
#include <memory>

#include "charts/engine/chart_tables.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_context.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/pen_buffers.h"
#include "charts/engine/pen_recalc.h"
#include "charts/engine/pen_sources.h"
#include "charts/engine/rt_chart.h"
#include "comm/server_info.h"
#include "recording/data_buffer.h"
#include "shell/program_state.h"

namespace {

namespace slot = charts::pen_slot;
constexpr int kUnits = 4;
constexpr int kPrimaryRow = 2;
constexpr int kSecondaryRow = 3;

enum Sources { kDevice = 1, kDeviceDevice = 3, kDeviceAdvanced = 4, kAdvancedAdvanced = 6 };

// A full buffer: rows one second apart; advanced-data row 2 with a point every
// row, row 3 with a point every minute (a fit over recent rows).
struct FullBuffer {
    FullBuffer() {
        for (int u = 1; u <= kUnits; ++u) tempColumn[u] = {static_cast<std::int16_t>(4 * u), 4};
        env.buffer = buffer.get();
        env.TempColumn = &tempColumn;
        env.PrimaryServer = &primaryServer;
        const int last = recording::kMaxRow;
        for (int r = 0; r <= last; ++r) {
            for (int col = 1; col <= 4 * kUnits + kSecondaryRow; ++col) {
                for (int sub = 1; sub <= 4; ++sub) {
                    buffer->setRawData(col, sub, r, 25.0f + std::sin(r / 300.0f + col + sub));
                }
            }
            buffer->setRowTime(r, r / 60.0f);
            buffer->setAdvancedTime(kPrimaryRow, r, r / 60.0f + 0.001f);
        }
        for (int j = 0; j <= last / 60; ++j) buffer->setAdvancedTime(kSecondaryRow, j, j + 0.5f);
        buffer->setRows(last);
        buffer->setAdvPoints(kPrimaryRow, last);
        buffer->setAdvPoints(kSecondaryRow, last / 60);
    }

    // Pen 0 of chart 1 with the given sources; the transform takes its dearest
    // path when tempCorrected (secondary stage, two-point conversion, temperature).
    void configure(int chart, int sources, bool tempCorrected) {
        auto set = [&](int s, float v) { tables.setPenSettings(chart, 0, s, v); };
        set(slot::kDrawn, 1);
        const bool advPrimary = sources == kAdvancedAdvanced;
        set(slot::kUnit, advPrimary ? kPrimaryRow : 2);
        set(slot::kChannel, advPrimary ? 1 : 3);
        set(slot::kAdvRow, advPrimary ? kPrimaryRow : 0);
        if (sources == kDevice) {
            set(slot::kSecUnit, -1);
        } else if (sources == kDeviceDevice) {
            set(slot::kSecUnit, 3);
            set(slot::kSecChannel, 5);
            set(slot::kSecAdvRow, 0);
        } else {
            set(slot::kSecUnit, kSecondaryRow);
            set(slot::kSecChannel, 1);
            set(slot::kSecAdvRow, kSecondaryRow);
        }
        set(slot::kOperator, 0);
        set(slot::kWeight, 0.5f);
        set(slot::kConversion, 2);
        set(slot::kGain, 3);
        set(slot::kTempCorrection, tempCorrected ? 1 : 0);
        set(slot::kTempCoeff, 2);
    }

    charts::ChartTables tables;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    charts::TempColumnTable tempColumn{};
    QString primaryServer = QStringLiteral("Ryx_Server");
    charts::PenTransformEnv env;
};

void BM_RecalcPen(benchmark::State& state) {
    FullBuffer world;
    const int sources = static_cast<int>(state.range(0));
    world.configure(1, sources, state.range(1) != 0);
    charts::PenBuffers pens;
    charts::SetChnPointers(pens.ChnPointers, world.tables, 1, kUnits);
    int written = 0;
    for (auto _ : state) {
        written = charts::recalcPen(pens, 1, 0, world.tables, *world.buffer, world.env, kUnits);
        benchmark::DoNotOptimize(pens.PenY[0].data());
    }
    state.SetItemsProcessed(state.iterations() * written);
    state.counters["entries"] = written;
}
BENCHMARK(BM_RecalcPen)
    ->ArgNames({"case", "temp"})
    ->Args({kDevice, 0})
    ->Args({kDeviceDevice, 0})
    ->Args({kDeviceAdvanced, 0})
    ->Args({kAdvancedAdvanced, 0})
    ->Args({kDevice, 1})
    ->Args({kDeviceAdvanced, 1})
    ->Unit(benchmark::kMicrosecond);

// The chart window's member: addresses, the pen, and the full redraw of the
// chart's four pens (three more drawn pens on device data beside pen 0).
void BM_RecalcChartWindow(benchmark::State& state) {
    FullBuffer world;
    shell::ProgramState programState;
    comm::ServerInfo serverInfo;
    serverInfo.InstalledUnits = kUnits;
    charts::ChartContext ctx{world.tables, *world.buffer, programState};
    ctx.serverInfo = &serverInfo;
    ctx.transform = world.env;
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    charts::ChartCollection collection{ctx, &area};
    // A new chart starts from the defaults: the pens are set up after it opened.
    charts::frmChart* chart = collection.newGraph();
    world.configure(1, static_cast<int>(state.range(0)), false);
    for (int p = 1; p < 4; ++p) {
        world.tables.setPenSettings(1, p, slot::kDrawn, 1);
        world.tables.setPenSettings(1, p, slot::kUnit, 1);
        world.tables.setPenSettings(1, p, slot::kChannel, p);
        world.tables.setPenSettings(1, p, slot::kSecUnit, -1);
    }
    for (int p = 1; p < 4; ++p) chart->recalc(p);
    for (auto _ : state) {
        chart->recalc(0);
    }
    state.SetItemsProcessed(state.iterations() * (recording::kMaxRow + 1));
    state.counters["points_in_channel"] = chart->rtChart()->channelBuffer(1)->size();
}
BENCHMARK(BM_RecalcChartWindow)
    ->ArgName("case")
    ->Arg(kDevice)
    ->Arg(kDeviceAdvanced)
    ->Unit(benchmark::kMillisecond);

}  // namespace
