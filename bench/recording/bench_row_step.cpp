#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <array>
#include <memory>

#include "comm/server_info.h"
#include "recording/data_intake.h"
#include "recording/row_step.h"
#include "shell/settings_store.h"

using namespace recording;

namespace {

constexpr int kUnits = 4;
constexpr int kAdvRows = 64;

class Hardware : public HardwareLayout {
public:
    explicit Hardware(int units) : m_units(units) {}
    int InstalledUnits() const override { return m_units; }
    bool additionalServerConfigured() const override { return false; }

private:
    int m_units;
};

// 64 enabled rows whose fit appends one point per row, as the fit engine does.
class Advanced : public AdvancedData {
public:
    explicit Advanced(DataBuffer& buffer) : m_buffer(buffer) {
        for (int k = 1; k <= kAdvRows; ++k) {
            m_table[k][1] = QStringLiteral("Fit Linear");
            m_table[k][2] = QStringLiteral("Slope");
            m_table[k][3] = QStringLiteral("10");
            m_table[k][4] = QStringLiteral("0");
            m_table[k][5] = QStringLiteral("1");
        }
    }
    int AdvCount() const override { return kAdvRows; }
    QString AdvData(int row, int field) const override { return m_table[row][field]; }
    void setAdvData(int row, int field, const QString& text) override { m_table[row][field] = text; }
    double fitIt(int, int nrFit, const QString&, float, int, int, float, const QString&) override {
        if (m_buffer.AdvPoints(nrFit) >= kHalvingLimit)
            m_buffer.halveAdvancedRow(nrFit, advancedColumn(kUnits, nrFit));
        const int p = m_buffer.AdvPoints(nrFit) + 1;
        m_buffer.setAdvPoints(nrFit, p);
        m_buffer.setAdvancedTime(nrFit, p, p * 0.0167f);
        for (int s = 1; s <= 4; ++s)
            m_buffer.setRawData(advancedColumn(kUnits, nrFit), s, p, 0.001234f * p * s);
        m_buffer.setAdvPending(nrFit, true);
        return 0.0;
    }

private:
    DataBuffer& m_buffer;
    std::array<std::array<QString, 7>, 65> m_table;
};

// A running acquisition with a LOG file open and no chart window.
struct Recording {
    QTemporaryDir dir;
    std::unique_ptr<DataBuffer> buffer = std::make_unique<DataBuffer>();
    AcquisitionState acquisition;
    SystemClock clock;
    shell::DecimalChars dc = shell::DecimalChars::point();
    LogWriter log{clock, dc};
    shell::SettingsStore settings{dir.filePath(QStringLiteral("Orvane.conf"))};
    Hardware hardware{kUnits};
    Advanced advanced{*buffer};
    RowStep step{*buffer, acquisition, log, settings, clock, dc, {}, dir.filePath("data")};

    Recording() {
        RowStepServices s;
        s.hardware = &hardware;
        s.advanced = &advanced;
        step.setServices(s);
        log.makeNewLOGFile(dir.filePath(QStringLiteral("run.txt")), kUnits, *buffer, acquisition);
        acquisition.active = true;
        step.restartAutosaveInterval();  // the autosave is checked, never due
        for (int r = 1; r <= kRowsInUse; ++r) {
            buffer->setRowTime(r, r * 0.0167f);
            for (int c = 1; c <= 4 * kUnits; ++c)
                for (int s = 1; s <= 4; ++s) buffer->setRawData(c, s, r, 1.2345f * r + c + s * 0.001f);
        }
    }
    static constexpr int kRowsInUse = 20000;
};

void BM_RowStep4Units64AdvancedRowsLogOpen(benchmark::State& state) {
    Recording rec;
    int r = 0;
    for (auto _ : state) {
        r = r % Recording::kRowsInUse + 1;
        ++rec.acquisition.Counts;
        rec.step.dotherest(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowStep4Units64AdvancedRowsLogOpen)->Unit(benchmark::kMicrosecond);

// The whole road of one server row: parse 64 values and a count, store, step.
void BM_IntakeServerRow(benchmark::State& state) {
    Recording rec;
    class Host : public recording::IntakeHost {
    public:
        void sstop_Click() override {}
        void sendOnPrimary(const QByteArray&) override {}
        void setPotential(int, float) override {}
    } host;
    DataIntake intake(rec.step, host, rec.dc);
    rec.buffer->setRows(0);
    rec.acquisition.startTimeCounter = 0;
    double seconds = 1000.0;
    for (auto _ : state) {
        state.PauseTiming();
        QString payload = QString::number(seconds, 'f', 4);
        for (int v = 0; v < 64; ++v) payload += QStringLiteral("\t%1").arg(0.0123 * v + seconds, 0, 'f', 5);
        payload += QStringLiteral("\t5\t");
        seconds += 1.0;
        if (rec.buffer->Rows() >= Recording::kRowsInUse) rec.buffer->setRows(0);
        state.ResumeTiming();
        intake.ProcessData(QString(), payload, comm::kPrimarySource);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntakeServerRow)->Unit(benchmark::kMicrosecond);

// Halving a full buffer with 4 and with 20 units (80 columns), no chart window.
void BM_HalveDataBuffer(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    auto buffer = std::make_unique<DataBuffer>();
    for (int c = 1; c <= 4 * units; ++c)
        for (int s = 1; s <= 4; ++s)
            for (int r = 0; r <= kMaxRow; ++r) buffer->setRawData(c, s, r, r * 0.5f + c);
    AcquisitionState acquisition;
    SystemClock clock;
    LogWriter log(clock, shell::DecimalChars::point());
    QTemporaryDir dir;
    shell::SettingsStore settings(dir.filePath(QStringLiteral("Orvane.conf")));
    Hardware hardware(units);
    RowStepServices s;
    s.hardware = &hardware;
    RowStep step(*buffer, acquisition, log, settings, clock, shell::DecimalChars::point(), s);
    for (auto _ : state) {
        buffer->setRows(kHalvingLimit + 1);
        step.HalveDataBuffer();
        benchmark::DoNotOptimize(buffer->RawData(1, 1, 1));
    }
}
BENCHMARK(BM_HalveDataBuffer)->Arg(4)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
