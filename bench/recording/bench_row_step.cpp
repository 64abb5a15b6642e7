// The whole per-row step of a full measurement: 4 device units, 24 chart
// windows of four pens, 64 fit rows of every fit method over windows of 100 to
// 160 points, and the LOG line with its 64 fit groups. It runs with 100 and
// with 27,000 rows in the buffer (the most it holds before it is halved),
// beside a plain loop that does the same arithmetic on plain arrays: the step
// is held to within twice the plain loop, whatever the buffer's fill.

#include <benchmark/benchmark.h>

#include <QMdiArea>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "advanced/advanced_data.h"
#include "advanced/advanced_links.h"
#include "advanced/fit_catalogue.h"
#include "advanced/least_squares.h"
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

// ---- the lean loop ------------------------------------------------------------

// The same rows, pens, fits and LOG line as lean as they come: each pen
// stores its newest value through its gain and keeps its extremes; the fits
// that slide keep running sums (the polynomials their normal equations about
// a fixed centre, read again once a window; the sums of values and of
// magnitudes; queues of the smallest and largest value), the square-root and
// reciprocal fits, whose X starts at the row before the window and so moves
// with every row, are solved over the window in one pass for the sums and
// one for the deviations; the line's numbers go through std::to_chars (the
// shortest text that reads back as the same float), and the line is written
// with one write() (what the program does: each row reaches the file by
// itself).
// The rows, pens and line buffer are the plain loop's; the fits its own.
struct LeanLoop : PlainLoop {
    enum class Kind { Polynomial, Sum, Abs, Min, Max, General };
    struct LeanFit {
        int channel = 0;
        int window = 0;
        Kind kind = Kind::General;
        int degree = 0;   // polynomials
        bool maxSlope = false;
        int terms = 0;    // general: the powers of its terms
        double powers[4] = {};
        bool inverseY = false;
        // Running sums: the window's first row, the centre and scale of u.
        int first = 1;
        int sinceAnchor = 0;
        double centre = 0, scale = 1, yCentre = 0;
        double su[7] = {}, suy[4] = {}, syy = 0;
        double sum = 0, sumAbs = 0;
        std::vector<int> minQ, maxQ;  // row numbers, values rising / falling
        std::size_t minHead = 0, maxHead = 0;
        std::array<float, 5> results{};
        std::vector<float> times;
        std::array<std::vector<float>, 4> points;
        int count = 0;
    };

    std::vector<LeanFit> leanFits;
    int fd = -1;

    explicit LeanLoop(int rows) : PlainLoop(rows) {
        for (int k = 1; k <= kAdvRows; ++k) {
            LeanFit f;
            f.channel = k - 1;
            f.window = windowOf(k);
            const advanced::FitMethod& m =
                *advanced::findFitMethod(fitActions()[(k - 1) % fitActions().size()]);
            if (!m.order.numeric) {
                const QString& w = m.order.word;
                f.kind = w == QLatin1String("Sum")   ? Kind::Sum
                         : w == QLatin1String("Abs") ? Kind::Abs
                         : w == QLatin1String("Min") ? Kind::Min
                                                     : Kind::Max;
            } else {
                bool polynomial = m.functionY.power == 1.0;
                for (int j = 0; j < m.order.terms; ++j) {
                    f.powers[j] = m.fx[std::size_t(j)];
                    polynomial = polynomial && f.powers[j] == j;
                }
                f.kind = polynomial ? Kind::Polynomial : Kind::General;
                f.degree = m.order.terms - 1;
                f.terms = m.order.terms;
                f.inverseY = m.functionY.power == -1.0;
                f.maxSlope = m.name == QLatin1String("Max slope");
            }
            f.minQ.reserve(kRowCapacity);
            f.maxQ.reserve(kRowCapacity);
            f.times.assign(kRowCapacity, 0.0f);
            for (auto& p : f.points) p.assign(kRowCapacity, 0.0f);
            leanFits.push_back(std::move(f));
        }
        fd = ::open(dir.filePath(QStringLiteral("lean.txt")).toLocal8Bit().constData(),
                    O_WRONLY | O_CREAT | O_TRUNC, 0644);
        restart();
    }
    ~LeanLoop() {
        if (fd >= 0) ::close(fd);
    }

    double seconds(int r) const { return double(minutes[std::size_t(r)]) * 60.0; }
    double value(const LeanFit& f, int r) const { return values[std::size_t(f.channel)][std::size_t(r)]; }

    // ---- sliding sums -----------------------------------------------------------
    void addToSums(LeanFit& f, int r, double sign) {
        const double u = (seconds(r) - f.centre) / f.scale;
        const double dy = value(f, r) - f.yCentre;
        double p = sign;
        for (int k = 0; k <= 2 * f.degree; ++k) {
            f.su[k] += p;
            if (k <= f.degree) f.suy[k] += p * dy;
            p *= u;
        }
        f.syy += sign * dy * dy;
    }
    void anchor(LeanFit& f, int last) {
        f.centre = (seconds(f.first) + seconds(last)) / 2;
        f.scale = std::max(1e-9, (seconds(last) - seconds(f.first)) / 2);
        f.yCentre = value(f, last);
        std::fill(std::begin(f.su), std::end(f.su), 0.0);
        std::fill(std::begin(f.suy), std::end(f.suy), 0.0);
        f.syy = 0;
        for (int r = f.first; r <= last; ++r) addToSums(f, r, 1.0);
        f.sinceAnchor = 0;
    }
    void slide(LeanFit& f, int last) {
        const int first = std::max(0, last - f.window) + 1;
        switch (f.kind) {
            case Kind::Polynomial:
                if (f.count == 0 || f.sinceAnchor >= f.window) {
                    f.first = first;
                    anchor(f, last);
                    return;
                }
                addToSums(f, last, 1.0);
                while (f.first < first) addToSums(f, f.first++, -1.0);
                ++f.sinceAnchor;
                return;
            case Kind::Sum:
            case Kind::Abs:
                f.sum += value(f, last);
                f.sumAbs += std::fabs(value(f, last));
                while (f.first < first) {
                    f.sum -= value(f, f.first);
                    f.sumAbs -= std::fabs(value(f, f.first));
                    ++f.first;
                }
                return;
            case Kind::Min:
            case Kind::Max: {
                const bool min = f.kind == Kind::Min;
                std::vector<int>& q = min ? f.minQ : f.maxQ;
                std::size_t& head = min ? f.minHead : f.maxHead;
                const double v = value(f, last);
                while (q.size() > head && (min ? value(f, q.back()) >= v : value(f, q.back()) <= v)) q.pop_back();
                q.push_back(last);
                while (q[head] < first) ++head;
                f.first = first;
                return;
            }
            case Kind::General:
                f.first = first;
                return;
        }
    }

    // ---- the fits -----------------------------------------------------------------
    void fitPolynomial(LeanFit& f, int last) {
        const int k = f.degree + 1;
        double G[16] = {};
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) G[i * k + j] = f.su[i + j];
        advanced::lsq::CentredPoly poly;
        poly.degree = f.degree;
        advanced::lsq::solveSmall(G, f.suy, k, poly.b);
        double bh = 0, bGb = 0;
        for (int i = 0; i < k; ++i) {
            bh += poly.b[i] * f.suy[i];
            for (int j = 0; j < k; ++j) bGb += poly.b[i] * G[i * k + j] * poly.b[j];
        }
        const double n = f.su[0];
        const double sigma = std::sqrt(std::max(0.0, f.syy - 2 * bh + bGb) / n);
        poly.b[0] += f.yCentre;
        // X counts seconds from the row before the window.
        poly.centre = f.centre - seconds(f.first - 1);
        poly.scale = f.scale;
        f.results = {};
        if (f.maxSlope) {
            const double xm = poly.centre - poly.scale * poly.b[2] / (3.0 * poly.b[3]);
            f.results = {0.0f, float(poly.slopeAt(xm)), float(xm), float(poly.at(xm)), float(sigma)};
            return;
        }
        double raw[4];
        poly.rawCoefficients(raw);
        for (int j = 0; j < k; ++j) f.results[std::size_t(j + 1)] = float(raw[j]);
        if (k < 4) f.results[std::size_t(k + 1)] = float(sigma);
    }

    // The terms of the window's points, column by column (term j of point i
    // at j * kRowCapacity + i), then the normal equations in one pass over
    // them and the deviations in another.
    std::vector<double> columns = std::vector<double>(5 * std::size_t(kRowCapacity));

    template <int M>
    void solveGeneral(LeanFit& f, int n) {
        const double* ty = columns.data() + kRowCapacity;
        const double* b = ty + kRowCapacity;
        double G[M * M] = {}, h[M] = {};
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < M; ++j) {
                const double bj = b[std::size_t(j) * kRowCapacity + i];
                h[j] += bj * ty[i];
                for (int l = 0; l <= j; ++l) G[j * M + l] += bj * b[std::size_t(l) * kRowCapacity + i];
            }
        }
        for (int j = 0; j < M; ++j)
            for (int l = 0; l < j; ++l) G[l * M + j] = G[j * M + l];
        double c[M] = {};
        advanced::lsq::solveSmall(G, h, M, c);
        double rss = 0;
        for (int i = 0; i < n; ++i) {
            double fitted = 0;
            for (int j = 0; j < M; ++j) fitted += c[j] * b[std::size_t(j) * kRowCapacity + i];
            if (f.inverseY) fitted = 1 / fitted;
            const double d = value(f, f.first + i) - fitted;
            rss += d * d;
        }
        f.results = {};
        for (int j = 0; j < M; ++j) f.results[std::size_t(j + 1)] = float(c[j]);
        if (M < 4) f.results[std::size_t(M + 1)] = float(std::sqrt(rss / n));
    }

    void fitGeneral(LeanFit& f, int last) {
        const int m = f.terms;
        const int n = last - f.first + 1;
        const double t0 = seconds(f.first - 1);
        double* x = columns.data();
        double* ty = x + kRowCapacity;
        for (int i = 0; i < n; ++i) {
            x[i] = seconds(f.first + i) - t0;
            ty[i] = f.inverseY ? 1 / value(f, f.first + i) : value(f, f.first + i);
        }
        for (int j = 0; j < m; ++j) {
            double* b = ty + std::size_t(j + 1) * kRowCapacity;
            const double p = f.powers[j];
            if (p == 0) {
                std::fill(b, b + n, 1.0);
            } else if (p == 1) {
                std::copy(x, x + n, b);
            } else if (p == 0.5) {
                for (int i = 0; i < n; ++i) b[i] = std::sqrt(x[i]);
            } else if (p == -1) {
                for (int i = 0; i < n; ++i) b[i] = 1 / x[i];
            } else {
                for (int i = 0; i < n; ++i) b[i] = 1 / std::sqrt(x[i]);
            }
        }
        if (m == 2) {
            solveGeneral<2>(f, n);
        } else {
            solveGeneral<3>(f, n);
        }
    }

    void fit(LeanFit& f, int last) {
        slide(f, last);
        const int n = last - f.first + 1;
        switch (f.kind) {
            case Kind::Polynomial:
                fitPolynomial(f, last);
                break;
            case Kind::General:
                fitGeneral(f, last);
                break;
            case Kind::Sum:
                f.results = {0.0f, float(f.sum)};
                break;
            case Kind::Abs:
                f.results = {0.0f, float(f.sumAbs / n)};
                break;
            case Kind::Min:
                f.results = {0.0f, float(value(f, f.minQ[f.minHead]))};
                break;
            case Kind::Max:
                f.results = {0.0f, float(value(f, f.maxQ[f.maxHead]))};
                break;
        }
    }

    static char* number(char* out, float v) { return std::to_chars(out, out + 32, v).ptr; }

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
        for (LeanFit& f : leanFits) {
            fit(f, row);
            ++f.count;
            f.times[std::size_t(f.count)] = minutes[std::size_t(row)];
            for (int s = 0; s < 4; ++s) f.points[std::size_t(s)][std::size_t(f.count)] = f.results[std::size_t(s + 1)];
        }
        char* out = line.data();
        out = std::to_chars(out, out + 16, counts).ptr;
        *out++ = '\t';
        out = number(out, minutes[std::size_t(row)]);
        for (int ch = 0; ch < kChannels; ++ch) {
            *out++ = '\t';
            out = number(out, values[std::size_t(ch)][std::size_t(row)]);
        }
        for (const LeanFit& f : leanFits) {
            *out++ = '\t';
            out = number(out, f.times[std::size_t(f.count)]);
            for (int s = 0; s < 4; ++s) {
                *out++ = '\t';
                out = number(out, f.points[std::size_t(s)][std::size_t(f.count)]);
            }
        }
        *out++ = '\t';
        *out++ = '\r';
        *out++ = '\n';
        benchmark::DoNotOptimize(::write(fd, line.data(), std::size_t(out - line.data())));
    }

    // Back to the fill, the windows full as a recording's.
    void restart() {
        PlainLoop::restart();
        for (LeanFit& f : leanFits) {
            f.count = 0;
            f.first = std::max(0, fill - f.window) + 1;
            f.sum = f.sumAbs = 0;
            f.minQ.clear();
            f.maxQ.clear();
            f.minHead = f.maxHead = 0;
            for (int r = f.first; r <= fill; ++r) {
                f.sum += value(f, r);
                f.sumAbs += std::fabs(value(f, r));
                for (bool min : {true, false}) {
                    std::vector<int>& q = min ? f.minQ : f.maxQ;
                    const double v = value(f, r);
                    while (!q.empty() && (min ? value(f, q.back()) >= v : value(f, q.back()) <= v)) q.pop_back();
                    q.push_back(r);
                }
            }
            if (f.kind == Kind::Polynomial) {
                anchor(f, fill);
                f.count = 1;  // the sums stand
            }
        }
    }
};

void BM_RowStepLeanLoop(benchmark::State& state) {
    LeanLoop lean(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (lean.row == lean.fill + kSpan) lean.restart();
        lean.step();
    }
    benchmark::DoNotOptimize(lean.leanFits.front().results);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(lean.fill) + " rows in the buffer");
}
BENCHMARK(BM_RowStepLeanLoop)->ArgName("rows")->Arg(100)->Arg(27000)->Unit(benchmark::kMicrosecond);

// The step beside both baselines in the same run, in turns: rounds of kSpan
// rows each of the step, the plain loop and the lean loop, one after the
// other; per row, the median round of each, and the step against each.
void BM_RowStepBesideBaselines(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Measurement m(rows);
    PlainLoop plain(rows);
    LeanLoop lean(rows);
    using Clock = std::chrono::steady_clock;
    auto perRow = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::micro>(b - a).count() / kSpan;
    };
    std::vector<double> stepUs, plainUs, leanUs;
    for (auto _ : state) {
        for (int round = 0; round < 9; ++round) {
            m.restart();
            auto t0 = Clock::now();
            for (int k = 0; k < kSpan; ++k) {
                ++m.row;
                m.storeRow(m.row);
                m.buffer->setRows(m.row);
                ++m.acquisition.Counts;
                m.step.dotherest(m.row);
            }
            stepUs.push_back(perRow(t0, Clock::now()));
            plain.restart();
            t0 = Clock::now();
            for (int k = 0; k < kSpan; ++k) plain.step();
            plainUs.push_back(perRow(t0, Clock::now()));
            lean.restart();
            t0 = Clock::now();
            for (int k = 0; k < kSpan; ++k) lean.step();
            leanUs.push_back(perRow(t0, Clock::now()));
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["step_us"] = median(stepUs);
    state.counters["plain_us"] = median(plainUs);
    state.counters["lean_us"] = median(leanUs);
    state.counters["x_plain"] = median(stepUs) / median(plainUs);
    state.counters["x_lean"] = median(stepUs) / median(leanUs);
    state.SetLabel(std::to_string(rows) + " rows in the buffer");
}
BENCHMARK(BM_RowStepBesideBaselines)
    ->ArgName("rows")
    ->Arg(27000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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
