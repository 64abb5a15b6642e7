// The whole per-row step of a full measurement: 4 device units, 24 chart
// windows of four pens, 64 fit rows of every fit method over windows of 100 to
// 160 points, and the LOG line with its 64 fit groups. It runs with 100 and
// with 27,000 rows in the buffer (the most it holds before it is halved),
// beside a plain loop that does the same arithmetic on plain arrays: the step
// is held to within twice the plain loop, whatever the buffer's fill.

#include <benchmark/benchmark.h>

#include <QMdiArea>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "advanced/advanced_data.h"
#include "advanced/advanced_links.h"
#include "advanced/fit_catalogue.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_context.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/frm_chart.h"
#include "comm/server_info.h"
#include "recording/data_intake.h"
#include "recording/row_step.h"
#include "shell/app_context.h"
#include "shell/settings_store.h"

using namespace recording;

namespace {

constexpr int kUnits = 4;
constexpr int kChannels = 16 * kUnits;
constexpr int kAdvRows = 64;
constexpr int kCharts = 24;
constexpr int kPens = 4;
// Rows a run adds to the buffer before it starts again from its fill.
constexpr int kSpan = 300;

// The fit rows' methods: the Action list in turn; their windows.
const QStringList& fitActions() {
    static const QStringList actions = advanced::fitActionNames();
    return actions;
}
int windowOf(int k) { return 100 + 20 * (k % 4); }

// The value of device channel `ch` (0..63) at row r, and the row's time in minutes.
float channelValue(int ch, int r) {
    return 25.0f + 0.3f * ch + std::sin(r / 300.0f + ch) + 0.01f * float((r * 7 + ch) % 13);
}
float rowMinutes(int r) { return r / 60.0f + 0.0001f * float(r % 7); }

class Host : public advanced::AdvancedHost, public HardwareLayout {
public:
    int InstalledUnits() const override { return kUnits; }
    bool HasAdditional() const override { return false; }
    bool additionalConnected() const override { return false; }
    int AdditionalChannels() const override { return 0; }
    QString Potential() const override { return QStringLiteral("0"); }
    bool additionalServerConfigured() const override { return false; }
};

// A running acquisition with a LOG file open, 24 charts and 64 fit rows.
struct Measurement {
    QTemporaryDir dir;
    bool configured = [this] {
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        return true;
    }();
    shell::AppContext app;
    std::unique_ptr<DataBuffer> buffer = std::make_unique<DataBuffer>();
    AcquisitionState acquisition;
    SystemClock clock;
    shell::DecimalChars dc = shell::DecimalChars::point();
    LogWriter log{clock, dc};
    charts::ChartTables tables;
    comm::ServerInfo serverInfo;
    charts::TempColumnTable tempColumn{};
    QString primaryServer = QStringLiteral("Ryx_Server");
    charts::ChartContext ctx{tables, *buffer, app.state};
    QMdiArea area;
    charts::ChartCollection collection{ctx, &area};
    advanced::ChartFitLink fitCharts{collection};
    Host host;
    advanced::AdvancedData data{app, *buffer, acquisition, clock, tables, host};
    RowStep step{*buffer, acquisition, log, app.store, clock, dc, {}, dir.filePath("autosave")};
    int fill = 0;
    int row = 0;

    explicit Measurement(int rows) : fill(rows), row(rows) {
        app.servers.PrimaryServer = primaryServer;
        app.state.decimalChars = dc;
        serverInfo.InstalledUnits = kUnits;
        ctx.serverInfo = &serverInfo;
        ctx.transform.TempColumn = &tempColumn;
        ctx.transform.PrimaryServer = &primaryServer;
        for (int r = 0; r <= rows; ++r) storeRow(r);
        buffer->setRows(rows);

        area.resize(1600, 1200);
        area.show();
        namespace slot = charts::pen_slot;
        for (int n = 1; n <= kCharts; ++n) {
            charts::frmChart* chart = collection.newGraph();
            for (int p = 0; p < kPens; ++p) {
                const int channel = (n * kPens + p) % kChannels;
                tables.setPenSettings(n, p, slot::kDrawn, 1);
                tables.setPenSettings(n, p, slot::kUnit, 1 + channel / 16);
                tables.setPenSettings(n, p, slot::kChannel, 1 + channel % 16);
                tables.setPenSettings(n, p, slot::kAxis, p % 2);
                tables.setPenSettings(n, p, slot::kSecUnit, -1);
                tables.setPenSettings(n, p, slot::kGain, 2);
                tables.setPenSettings(n, p, slot::kConversion, 1);
            }
            chart->SetChnPointers();
            chart->drawIt(rows + 1, 0);  // the history, drawn once
        }

        auto& t = data.table();
        for (int k = 1; k <= kAdvRows; ++k) {
            t.setAdvData(k, 1, QStringLiteral("Fit Ryx_Server%1 chn%2").arg((k - 1) / 16 + 1).arg((k - 1) % 16 + 1));
            t.setAdvData(k, 2, fitActions()[(k - 1) % fitActions().size()]);
            t.setAdvData(k, 3, QString::number(windowOf(k)));
            t.setAdvData(k, 4, QStringLiteral("0"));
            t.setAdvData(k, 5, QStringLiteral("1"));
        }
        data.setCharts(&fitCharts);
        data.setFailureLog([](const QString&) {});
        data.calcFitNrs();

        RowStepServices s;
        s.charts = &collection;
        s.advanced = &data;
        s.hardware = &host;
        s.trailer.advancedData = &data;
        step.setServices(s);
        log.makeNewLOGFile(dir.filePath(QStringLiteral("run.txt")), kUnits, *buffer, acquisition);
        acquisition.active = true;
        step.restartAutosaveInterval();  // the autosave is checked, never due
    }

    void storeRow(int r) {
        buffer->setRowTime(r, rowMinutes(r));
        for (int ch = 0; ch < kChannels; ++ch)
            buffer->setRawData(channelColumn(1 + ch / 16, 1 + ch % 16), channelSubIndex(1 + ch % 16),
                               r, channelValue(ch, r));
    }

    // Back to the fill: the buffer, the fit rows' points and the charts as
    // before the run (outside the timing).
    void restart() {
        row = fill;
        buffer->setRows(fill);
        for (int k = 1; k <= kAdvRows; ++k) buffer->setAdvPoints(k, 0);
        for (int n = 1; n <= kCharts; ++n) collection.GRFchilds(n)->redraw_all();
    }
};

// One row as the intake hands it over: stored, then the step.
void BM_RowStep4Units64AdvancedRowsLogOpen(benchmark::State& state) {
    Measurement m(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (m.row == m.fill + kSpan) {
            state.PauseTiming();
            m.restart();
            state.ResumeTiming();
        }
        ++m.row;
        m.storeRow(m.row);
        m.buffer->setRows(m.row);
        ++m.acquisition.Counts;
        m.step.dotherest(m.row);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(m.fill) + " rows in the buffer");
}
BENCHMARK(BM_RowStep4Units64AdvancedRowsLogOpen)
    ->ArgName("rows")
    ->Arg(100)
    ->Arg(27000)
    ->Unit(benchmark::kMicrosecond);

// ---- the step across halvings -------------------------------------------------

// The rows a halving leaves in the buffer: from a newest index of 27,361 the
// buffer goes on at 13,681.
constexpr int kHalvedFill = (kHalvingLimit + 1) / 2 + 1;

// Rows stored one after another into a measurement, as the intake stores
// them: each row's time follows the one before, also after a halving, which
// leaves the buffer's newest time where it was.
struct RowsInSequence {
    std::unique_ptr<Measurement> m;
    int taken = 0;  // rows of the whole recording so far

    explicit RowsInSequence(int fill) : m(std::make_unique<Measurement>(fill)), taken(fill) {
        // The new LOG file of the set-up counts from row 0: the rows stored are kept.
        m->buffer->setRows(fill);
    }
    // The next row and its step; false when the step halved the buffer.
    bool next() {
        const int r = m->buffer->Rows() + 1;
        m->storeRow(r);
        m->buffer->setRowTime(r, rowMinutes(++taken));
        m->buffer->setRows(r);
        ++m->acquisition.Counts;
        m->step.dotherest(r);
        return m->buffer->Rows() >= r;
    }
};

// Rows a run of the steady step takes: fewer than a halving leaves room for.
constexpr int kSteadyRows = 3000;

// The same measurement in its steady state at the fill a halving leaves:
// never halved, or filled up to the limit and halved by `halvings` rows that
// passed it (each fills the buffer again before the next). Every later row is
// to cost what it cost before the first halving.
void BM_RowStepSteadyAcrossHalvings(benchmark::State& state) {
    const int halvings = static_cast<int>(state.range(0));
    RowsInSequence rows(halvings == 0 ? kHalvedFill : kHalvingLimit);
    for (int h = 1; h <= halvings; ++h) {
        while (rows.next()) {
        }
    }
    // The fit rows' windows (up to 160 points) fill first.
    for (int i = 0; i < 200; ++i) rows.next();
    const int fill = rows.m->buffer->Rows();
    for (auto _ : state) rows.next();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(fill) + " rows in the buffer, " + std::to_string(halvings) +
                   (halvings == 1 ? " halving" : " halvings") + " before");
}
// 0: the baseline, the step before the first halving at the same fill.
BENCHMARK(BM_RowStepSteadyAcrossHalvings)
    ->ArgName("halvings")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(kSteadyRows)
    ->Unit(benchmark::kMicrosecond);

// ---- the plain loop -----------------------------------------------------------

// The same rows, pens, fits and LOG line on plain arrays: each pen takes its
// newest value through its gain into an array and keeps its extremes; each
// fit row gathers its window and solves its normal equations (or takes its
// statistic); the line is written with the same number texts.
struct PlainLoop {
    struct Pen {
        int channel = 0;
        std::vector<float> x, y;
        int size = 0;
        float lo = 0, hi = 0;
    };
    struct FitRow {
        int channel = 0;
        int window = 0;
        const advanced::FitMethod* method = nullptr;
        std::array<float, 5> results{};
        // The row's points: times and four results each.
        std::vector<float> times;
        std::array<std::vector<float>, 4> points;
        int count = 0;
    };

    std::vector<float> minutes;
    std::vector<std::vector<float>> values;  // by channel
    std::vector<Pen> pens;
    std::vector<FitRow> fits;
    std::vector<double> wx, wy, scratch;
    std::vector<char> line;
    std::FILE* file = nullptr;
    QTemporaryDir dir;
    int fill = 0;
    int row = 0;
    qint32 counts = 0;

    explicit PlainLoop(int rows) : fill(rows), row(rows) {
        minutes.assign(kRowCapacity, 0.0f);
        values.assign(kChannels, std::vector<float>(kRowCapacity, 0.0f));
        for (int r = 0; r <= rows; ++r) storeRow(r);
        for (int n = 1; n <= kCharts; ++n) {
            for (int p = 0; p < kPens; ++p) {
                Pen pen;
                pen.channel = (n * kPens + p) % kChannels;
                pen.x.assign(kRowCapacity, 0.0f);
                pen.y.assign(kRowCapacity, 0.0f);
                pens.push_back(std::move(pen));
            }
        }
        for (int k = 1; k <= kAdvRows; ++k) {
            FitRow f;
            f.channel = k - 1;
            f.window = windowOf(k);
            f.method = advanced::findFitMethod(fitActions()[(k - 1) % fitActions().size()]);
            f.times.assign(kRowCapacity, 0.0f);
            for (auto& p : f.points) p.assign(kRowCapacity, 0.0f);
            fits.push_back(std::move(f));
        }
        line.resize(64 * 1024);
        file = std::fopen(dir.filePath(QStringLiteral("plain.txt")).toLocal8Bit().constData(), "wb");
    }
    ~PlainLoop() {
        if (file) std::fclose(file);
    }

    void storeRow(int r) {
        minutes[std::size_t(r)] = rowMinutes(r);
        for (int ch = 0; ch < kChannels; ++ch) values[std::size_t(ch)][std::size_t(r)] = channelValue(ch, r);
    }

    static double basis(double p, double x) {
        if (p == 0) return 1;
        if (p == 1) return x;
        if (p == 2) return x * x;
        if (p == 3) return x * x * x;
        if (p == 0.5) return std::sqrt(x);
        if (p == -1) return 1 / x;
        return 1 / std::sqrt(x);
    }

    void fit(FitRow& f, int last) {
        const int start = std::max(0, last - f.window);
        const int n = last - start;
        const std::vector<float>& v = values[std::size_t(f.channel)];
        wx.resize(std::size_t(n));
        wy.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            wx[std::size_t(i)] = (double(minutes[std::size_t(start + i + 1)]) - minutes[std::size_t(start)]) * 60.0;
            wy[std::size_t(i)] = v[std::size_t(start + i + 1)];
        }
        f.results = {};
        const advanced::FitMethod& m = *f.method;
        if (!m.order.numeric) {
            double s = 0;
            const QString& w = m.order.word;
            if (w == QLatin1String("Min")) {
                s = *std::min_element(wy.begin(), wy.end());
            } else if (w == QLatin1String("Max")) {
                s = *std::max_element(wy.begin(), wy.end());
            } else {
                const bool abs = w == QLatin1String("Abs");
                for (double y : wy) s += abs ? std::fabs(y) : y;
                if (abs) s /= n;
            }
            f.results[1] = float(s);
            return;
        }
        const int terms = m.order.terms;
        double A[4][5] = {};
        double basisOf[4];
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < terms; ++j) basisOf[j] = basis(m.fx[std::size_t(j)], wx[std::size_t(i)]);
            const double y = m.functionY.power == 1 ? wy[std::size_t(i)] : 1 / wy[std::size_t(i)];
            for (int j = 0; j < terms; ++j) {
                for (int l = 0; l < terms; ++l) A[j][l] += basisOf[j] * basisOf[l];
                A[j][terms] += basisOf[j] * y;
            }
        }
        for (int c = 0; c < terms; ++c) {
            int p = c;
            for (int r = c + 1; r < terms; ++r)
                if (std::fabs(A[r][c]) > std::fabs(A[p][c])) p = r;
            for (int j = 0; j <= terms; ++j) std::swap(A[c][j], A[p][j]);
            for (int r = c + 1; r < terms; ++r) {
                const double q = A[r][c] / A[c][c];
                for (int j = c; j <= terms; ++j) A[r][j] -= q * A[c][j];
            }
        }
        double a[4];
        for (int c = terms - 1; c >= 0; --c) {
            double s = A[c][terms];
            for (int j = c + 1; j < terms; ++j) s -= A[c][j] * a[j];
            a[c] = s / A[c][c];
        }
        double rss = 0;
        for (int i = 0; i < n; ++i) {
            double fitted = 0;
            for (int j = 0; j < terms; ++j) fitted += a[j] * basis(m.fx[std::size_t(j)], wx[std::size_t(i)]);
            if (m.functionY.power != 1) fitted = 1 / fitted;
            rss += (wy[std::size_t(i)] - fitted) * (wy[std::size_t(i)] - fitted);
        }
        for (int j = 0; j < terms && j < 4; ++j) f.results[std::size_t(j + 1)] = float(a[j]);
        if (terms < 4) f.results[std::size_t(terms + 1)] = float(std::sqrt(rss / n));
    }

    void step() {
        ++row;
        storeRow(row);
        ++counts;
        for (Pen& p : pens) {
            const float y = values[std::size_t(p.channel)][std::size_t(row)] * 2.0f;
            p.x[std::size_t(p.size)] = minutes[std::size_t(row)];
            p.y[std::size_t(p.size)] = y;
            ++p.size;
            p.lo = std::min(p.lo, y);
            p.hi = std::max(p.hi, y);
        }
        for (FitRow& f : fits) {
            fit(f, row);
            ++f.count;
            f.times[std::size_t(f.count)] = minutes[std::size_t(row)];
            for (int s = 0; s < 4; ++s) f.points[std::size_t(s)][std::size_t(f.count)] = f.results[std::size_t(s + 1)];
        }
        char* out = line.data();
        out = std::to_chars(out, out + 16, counts).ptr;
        *out++ = '\t';
        out = shell::writeCutNumberText(out, minutes[std::size_t(row)], 4, 7, 7, '.');
        for (int ch = 0; ch < kChannels; ++ch) {
            *out++ = '\t';
            out = shell::writeNumberText(out, values[std::size_t(ch)][std::size_t(row)], 7, '.');
        }
        for (const FitRow& f : fits) {
            *out++ = '\t';
            out = shell::writeCutNumberText(out, f.times[std::size_t(f.count)], 3, 7, 7, '.');
            for (int s = 0; s < 4; ++s) {
                *out++ = '\t';
                out = shell::writeCutNumberText(out, f.points[std::size_t(s)][std::size_t(f.count)], 3, 7, 7, '.');
            }
        }
        *out++ = '\t';
        *out++ = '\r';
        *out++ = '\n';
        std::fwrite(line.data(), 1, std::size_t(out - line.data()), file);
    }

    void restart() {
        row = fill;
        for (Pen& p : pens) p.size = 0;
        for (FitRow& f : fits) f.count = 0;
    }
};

void BM_RowStepPlainLoop(benchmark::State& state) {
    PlainLoop plain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (plain.row == plain.fill + kSpan) plain.restart();
        plain.step();
    }
    benchmark::DoNotOptimize(plain.fits.front().results);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(plain.fill) + " rows in the buffer");
}
BENCHMARK(BM_RowStepPlainLoop)->ArgName("rows")->Arg(100)->Arg(27000)->Unit(benchmark::kMicrosecond);

// The whole road of one server row: parse 64 values and a count, store, step.
void BM_IntakeServerRow(benchmark::State& state) {
    Measurement m(100);
    class IntakeHostStub : public recording::IntakeHost {
    public:
        void sstop_Click() override {}
        void sendOnPrimary(const QByteArray&) override {}
        void setPotential(int, float) override {}
    } host;
    DataIntake intake(m.step, host, m.dc);
    m.buffer->setRows(0);
    m.acquisition.startTimeCounter = 0;
    double seconds = 1000.0;
    for (auto _ : state) {
        state.PauseTiming();
        QString payload = QString::number(seconds, 'f', 4);
        for (int v = 0; v < 64; ++v) payload += QStringLiteral("\t%1").arg(0.0123 * v + seconds, 0, 'f', 5);
        payload += QStringLiteral("\t5\t");
        seconds += 1.0;
        if (m.buffer->Rows() >= kSpan) m.restart();
        state.ResumeTiming();
        intake.ProcessData(QString(), payload, comm::kPrimarySource);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntakeServerRow)->Unit(benchmark::kMicrosecond);

class Hardware : public HardwareLayout {
public:
    explicit Hardware(int units) : m_units(units) {}
    int InstalledUnits() const override { return m_units; }
    bool additionalServerConfigured() const override { return false; }

private:
    int m_units;
};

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
