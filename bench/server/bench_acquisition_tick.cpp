// One acquisition tick of the data server: 8 devices with two frames each
// waiting, 100 client requests. Argument 0: every request answered in the
// tick (zero interval, periodic), the worst case; 1: requests summed only.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>

#include "server/acquisition_engine.h"
#include "shell/settings_store.h"

namespace {

// Time stands still unless the benchmark moves it: the loop adds to counter by hand, and utcNow
// gives one fixed date, so a run does not depend on the machine's clock.
class BenchClock : public server::AcquisitionClock {
public:
    double counterSeconds() const override { return counter; }
    QDateTime utcNow() const override { return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC); }
    double counter = 0;
};

// Always has the same bytes waiting: two type 4 frames per read.
class BenchPort : public server::DevicePort {
public:
    explicit BenchPort(const QByteArray& bytes) : m_bytes(bytes) {}
    // Opening succeeds for whatever number is given. The number doubles as the open flag, so 0
    // means closed and a port has to be opened with a nonzero number, as the benchmark does with 1
    // to 8.
    bool open(int p) override {
        m_number = p;
        return true;
    }
    void close() override { m_number = 0; }
    bool isOpen() const override { return m_number != 0; }
    int portNumber() const override { return m_number; }
    bool stateOk() const override { return true; }
    qint64 bytesWaiting() override { return m_bytes.size(); }
    QByteArray readAll() override { return m_bytes; }
    qint64 write(const QByteArray& b) override { return b.size(); }

private:
    QByteArray m_bytes;
    int m_number = 0;
};

QByteArray twoFrames() {
    QByteArray user;
    user.append('\x04');
    for (int c = 1; c <= 6; ++c) {
        // Each word goes out high byte first. The largest, 1234 * 6 = 7404 = 0x1CEC, gives 1C then
        // EC and still fits 16 bits.
        const int w = 1234 * c;
        user.append(static_cast<char>(w >> 8));
        user.append(static_cast<char>(w & 0xFF));
    }
    user.append('\x01');
    user.append('\x90');
    user.append(QByteArray::fromHex("000003E9"));
    const QByteArray f = server::buildFrame(user);
    return f + f;
}

void BM_AcquisitionTick(benchmark::State& state) {
    QTemporaryDir dir;
    shell::SettingsStore settings(dir.filePath(QStringLiteral("Ryx_Server.conf")));
    server::ChannelTables tables;
    for (int i = 0; i < server::ChannelTables::kChannels; ++i) {
        tables.chnGain[i] = 1.5f;
        tables.chnOffset[i] = 0.25f;
        // In each group of eight channels the first six get 2 and the last two get 0.
        tables.chnTC[i] = i % 8 < 6 ? 2.0f : 0.0f;
    }
    tables.setNormTemp(25);
    BenchClock clock;
    // Declared before the engine, because the port factory captures it by reference and may be
    // called as long as the engine lives.
    const QByteArray frames = twoFrames();
    server::AcquisitionEngine engine(
        tables, settings, clock,
        [&]() -> std::unique_ptr<server::DevicePort> {
            return std::make_unique<BenchPort>(frames);
        },
        shell::DecimalChars::point());
    for (int n = 1; n <= 8; ++n) engine.chooseComPort(n, QString::number(n));
    const QString request =
        state.range(0) == 0 ? QStringLiteral("0\t1") : QStringLiteral("100000000\t1");
    for (int k = 1; k <= 100; ++k) engine.AnalogIn(QStringLiteral("client%1").arg(k), request);
    qint64 lines = 0;
    // Connected after the requests are placed, so lines sent during that setup are not counted.
    // Empty messages add nothing.
    QObject::connect(&engine, &server::AcquisitionEngine::dataLine,
                     [&lines](const QString&, const QString& m) { lines += m.size() > 0; });
    for (auto _ : state) {
        engine.tick();
        // Without this step the engine would see the same counter time at each tick.
        clock.counter += 0.1;
    }
    // The average over the run: 500 lines in 5 iterations show as 100.
    state.counters["lines/tick"] =
        benchmark::Counter(static_cast<double>(lines) / state.iterations());
}
BENCHMARK(BM_AcquisitionTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
