#pragma once

// The chart windows of a measurement with every chart open: 24 charts of four
// drawn pens, each pen on its own channel of four device units (64 channels),
// in a main window's MDI area. Shared by the chart benchmarks and the memory
// figures.

#include <QMdiArea>
#include <cmath>
#include <cstdint>
#include <memory>

#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_context.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/pen_buffers.h"
#include "charts/engine/rt_chart.h"
#include "comm/server_info.h"
#include "recording/data_buffer.h"
#include "shell/program_state.h"

namespace benchsupport {

struct ChartWorld {
    static constexpr int kCharts = 24;
    static constexpr int kUnits = 4;

    // The charts, open and empty; `tempCorrected` switches the temperature
    // stage on for every pen, the dearest path of the transform.
    explicit ChartWorld(bool tempCorrected) {
        namespace slot = charts::pen_slot;
        serverInfo.InstalledUnits = kUnits;
        ctx.serverInfo = &serverInfo;
        for (int u = 1; u <= kUnits; ++u) tempColumn[u] = {static_cast<std::int16_t>(4 * u), 4};
        ctx.transform.TempColumn = &tempColumn;
        ctx.transform.PrimaryServer = &primaryServer;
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
        }
    }

    // Rows 0..rows of every channel into the data buffer, then every chart
    // draws them, the history drawn once.
    void fill(int rows) {
        for (int r = 0; r <= rows; ++r) {
            for (int col = 1; col <= 4 * kUnits; ++col) {
                for (int sub = 1; sub <= 4; ++sub) {
                    buffer->setRawData(col, sub, r, 25.0f + std::sin(r / 300.0f + col + sub));
                }
            }
            buffer->setRowTime(r, r / 60.0f);
        }
        buffer->setRows(rows);
        for (int n = 1; n <= kCharts; ++n) collection.GRFchilds(n)->drawIt(rows + 1, 0);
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

}  // namespace benchsupport
