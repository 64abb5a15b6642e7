// The per-row step with 64 fit rows of 100 points each, over a data buffer of
// 100 rows (the baseline) and of 28,000 rows: a fit works on its own window,
// so both cost the same.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>

#include "advanced/advanced_data.h"
#include "charts/engine/chart_tables.h"
#include "recording/row_step.h"
#include "shell/app_context.h"

namespace {

constexpr int kUnits = 4;  // 80 - 4 x 4 = 64 fit rows fit the buffer
constexpr int kFitRows = 64;

class Host : public advanced::AdvancedHost, public recording::HardwareLayout {
public:
    int InstalledUnits() const override { return kUnits; }
    bool HasAdditional() const override { return false; }
    bool additionalConnected() const override { return false; }
    int AdditionalChannels() const override { return 0; }
    QString Potential() const override { return QStringLiteral("0"); }
    bool additionalServerConfigured() const override { return false; }
};

// Fit methods in turn: means, lines, polynomials and the square-root models.
const char* const kMethods[] = {"Mean",      "Linear",      "2nd order", "3rd order",
                                "Max slope", "Linear+Sqrt", "Konst+1/x", "Max"};

struct Recording {
    QTemporaryDir dir;
    bool configured = [this] {
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        return true;
    }();
    shell::AppContext app;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    recording::AcquisitionState acquisition;
    recording::SystemClock clock;
    shell::DecimalChars dc = shell::DecimalChars::point();
    recording::LogWriter log{clock, dc};
    charts::ChartTables tables;
    Host host;
    advanced::AdvancedData data{app, *buffer, acquisition, clock, tables, host};
    recording::RowStep step{*buffer, acquisition, log, app.store,
                            clock,   dc,          {},  dir.filePath(QStringLiteral("autosave"))};

    explicit Recording(int rows) {
        app.servers.PrimaryServer = QStringLiteral("Ryx_Server");
        app.servers.AdditionalServer = QStringLiteral("none");
        app.state.decimalChars = dc;
        for (int k = 1; k <= kFitRows; ++k) {
            auto& t = data.table();
            t.setAdvData(k, 1,
                         QStringLiteral("Fit Ryx_Server%1 chn%2")
                             .arg((k - 1) / 16 + 1)
                             .arg((k - 1) % 16 + 1));
            t.setAdvData(k, 2, QLatin1String(kMethods[k % 8]));
            t.setAdvData(k, 3, QStringLiteral("100"));
            t.setAdvData(k, 4, QStringLiteral("0"));
            t.setAdvData(k, 5, QStringLiteral("1"));
        }
        data.calcFitNrs();
        recording::RowStepServices s;
        s.advanced = &data;
        s.hardware = &host;
        s.trailer.advancedData = &data;
        step.setServices(s);
        log.makeNewLOGFile(dir.filePath(QStringLiteral("run.txt")), kUnits, *buffer, acquisition);
        for (int r = 1; r <= rows; ++r) {
            buffer->setRowTime(r, r / 60.0f);
            for (int c = 1; c <= 4 * kUnits; ++c)
                for (int sub = 1; sub <= 4; ++sub)
                    buffer->setRawData(c, sub, r,
                                       1.5f + 0.01f * r + 0.3f * c + sub * std::sin(r * 0.01f));
        }
        buffer->setRows(rows);
    }
};

// One row step: the 64 fits, their points, and the LOG line with 64 groups.
// The row passed stays below the halving of the main buffer, so a buffer of
// 28,000 rows is not halved by the step itself.
void BM_RowStep64FitsOf100Points(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Recording rec(rows);
    const int datcount = std::min(rows, recording::kHalvingLimit);
    for (auto _ : state) {
        rec.buffer->setRows(rows);
        ++rec.acquisition.Counts;
        rec.step.dotherest(datcount);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(rows) + " rows in the buffer");
}
BENCHMARK(BM_RowStep64FitsOf100Points)->Arg(100)->Arg(28000)->Unit(benchmark::kMicrosecond);

}  // namespace
