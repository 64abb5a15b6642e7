// Memory of the chart windows, printed as figures with their goals:
//
// 1. 24 charts of four pens, full (28,801 rows): the heap that filling them
//    takes (data buffer series, pen buffers, what the chart controls keep to
//    draw them) against the distinct numbers they hold: the pen values, the
//    source series and the row times, each once. Goal: at most 1.5 times.
// 2. The program started with 24 empty charts (a settings file that opens
//    them), and with the 24 charts of four pens of the load runs (the
//    sample layout), each against a bare Qt window program of the same main
//    window size started alike (bare_qt_window: a shown main window, none of
//    Qwt or the program's code): resident memory once each has settled.
//    Goals: at most 1.2 and 1.3 times. The program draws without OpenGL,
//    which a bare Qt window loads with its first window: each figure is
//    printed also against a bare window that draws without it, for
//    reference.
//
//   chart_memory [--structures-only] [--rounds N]   (N starts of each, default 3)
//
// Runs on the offscreen platform unless another one is set. ORVANE_BIN_DIR:
// where Orvane is (default: ../bin beside this program); the bare window
// program is beside this one.

#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "bench/support/chart_world.h"
#include "charts/config/settings_file_format.h"
#include "tools/orvane_load/load_files.h"

namespace {

using benchsupport::ChartWorld;

constexpr double kMB = 1e6;
constexpr int kPlainWidth = 1024;
constexpr int kPlainHeight = 768;

// Bytes in use on the heap: what malloc handed out, from its arena and in
// chunks of their own.
double heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

void structures() {
    const double base = heapInUse();
    ChartWorld world(false);
    settle();
    const double empty = heapInUse();
    world.fill(recording::kMaxRow);
    // Shown charts draw once, so what a redraw keeps is counted too.
    for (int n = 1; n <= ChartWorld::kCharts; ++n) {
        world.collection.GRFchilds(n)->rtChart()->replotNow();
    }
    settle();
    const double full = heapInUse();

    const double rows = recording::kRowCapacity;
    const double pens = ChartWorld::kCharts * 4 * rows * sizeof(float);
    const double series = ChartWorld::kUnits * 16 * rows * sizeof(float);
    const double times = rows * sizeof(float);
    const double distinct = pens + series + times;
    double penBuffers = 0, charts = 0;
    for (int n = 1; n <= ChartWorld::kCharts; ++n) {
        const charts::frmChart* chart = world.collection.GRFchilds(n);
        for (int p = 0; p < 4; ++p) {
            penBuffers += (chart->PenY(p).held() + chart->PenX(p).held()) * sizeof(float);
        }
        charts += static_cast<double>(chart->rtChart()->storageBytes());
    }
    const double held = full - empty;
    std::printf("24 charts x 4 pens, full (%d rows):\n", recording::kRowCapacity);
    std::printf(
        "  distinct numbers         %7.2f MB (pen values %.2f, source series %.2f, row times "
        "%.2f)\n",
        distinct / kMB, pens / kMB, series / kMB, times / kMB);
    std::printf(
        "  heap taken by filling    %7.2f MB = %.2f x the distinct numbers (goal: at most "
        "1.5 x)\n",
        held / kMB, held / distinct);
    std::printf("    data buffer blocks     %7.2f MB\n", world.buffer->storageBytes() / kMB);
    std::printf("    pen buffers            %7.2f MB\n", penBuffers / kMB);
    std::printf("    chart controls         %7.2f MB (time axes, summaries, kept columns)\n",
                charts / kMB);
    std::printf("  24 empty charts: heap %.2f MB (windows included)\n", (empty - base) / kMB);
}

// A figure of /proc/<pid>/status ("VmRSS:", "VmHWM:") in bytes; nothing
// when the process is gone.
std::optional<double> statusBytes(const QProcess& process, const char* key) {
    QFile file(QStringLiteral("/proc/%1/status").arg(process.processId()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toDouble() *
                   1024.0;
        }
    }
    return std::nullopt;
}

// Resident memory of a process once it has settled: read every half second
// until it has changed by less than 0.2 % over three seconds, the last of
// them after `warmUpMs`; the latest reading, nothing when the process ended.
// (The program gives about 1 % back when its start has settled: a coarser
// test took the figure from before that.)
std::optional<double> settledResident(QProcess& process, int warmUpMs) {
    QElapsedTimer clock;
    clock.start();
    std::optional<double> reference;
    std::optional<double> latest;
    qint64 steadySince = 0;
    while (clock.elapsed() < 60000) {
        process.waitForFinished(500);
        if (process.state() != QProcess::Running) return std::nullopt;
        latest = statusBytes(process, "VmRSS:");
        if (!latest) return std::nullopt;
        if (!reference || std::abs(*latest - *reference) > 0.002 * *reference) {
            reference = latest;
            steadySince = clock.elapsed();
        } else if (clock.elapsed() >= warmUpMs && clock.elapsed() - steadySince >= 3000) {
            return latest;
        }
    }
    return latest;
}

void end(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The main window as it first comes: menu, environment pane, tool bar,
// status bar and comments bar shown. A file without them would hide them.
void showBars(charts::SettingsFile& layout) {
    layout.view.menu = true;
    layout.view.environment = true;
    layout.view.toolBar = true;
    layout.view.statusBar = true;
    layout.view.commentsBar = true;
}

// A settings file that opens 24 new charts in a main window of the plain
// window's size.
charts::SettingsFile emptyCharts() {
    charts::ChartTables tables;
    charts::SettingsFile layout;
    layout.declaredCharts = ChartWorld::kCharts;
    layout.mainWindow = {0, 0, kPlainHeight * 15.0, kPlainWidth * 15.0};
    showBars(layout);
    // The charts keep their default size and cascade inside the window, as a
    // user would keep them: left to the program's own cascade, 24 charts
    // reach past a 1024 x 768 window, which then grows to hold them and
    // would be measured with a larger surface than the plain window's.
    constexpr qint32 kStepTwips = 120;
    constexpr qint32 kChartTwips = 6000;
    for (int n = 1; n <= ChartWorld::kCharts; ++n) {
        tables.ResetChart(n);
        charts::SettingsChart chart = charts::settingsChartFromTables(tables, n);
        const qint32 offset = (n - 1) * kStepTwips;
        chart.geometry = {offset, offset, kChartTwips, kChartTwips};
        layout.charts.push_back(chart);
    }
    return layout;
}

// The load runs' layout (24 tiled charts of four pens in scroll mode) with
// the main window's bars shown.
std::optional<charts::SettingsFile> sampleLayout() {
    const charts::SettingsReadResult read =
        charts::readSettingsFile(loadtool::settingsFile(loadtool::LoadSetup{}));
    if (!read.file) return std::nullopt;
    charts::SettingsFile layout = *read.file;
    showBars(layout);
    return layout;
}

struct Run {
    const char* name;
    QString program;
    QStringList arguments;
    std::optional<double> resident;
    std::optional<double> peak;
};

// Starts the runs in turn, `rounds` times (a single start varies by about a
// megabyte); each figure is its pair's median round.
void start(int rounds) {
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) &&
        !env.contains(QStringLiteral("DISPLAY"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    auto write = [&](const QString& name, const charts::SettingsFile& layout) {
        const QString path = home.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(charts::settingsFileBytes(layout)) < 0) {
            std::printf("start: cannot write %s\n", qPrintable(path));
            return QString();
        }
        return path;
    };
    const std::optional<charts::SettingsFile> sample = sampleLayout();
    if (!sample) {
        std::printf("start: the load runs' layout cannot be read\n");
        return;
    }
    const QString empty = write(QStringLiteral("charts24.ini"), emptyCharts());
    const QString loaded = write(QStringLiteral("sample24.ini"), *sample);
    if (empty.isEmpty() || loaded.isEmpty()) return;
    const int sampleWidth = qRound(sample->mainWindow[charts::kMainWidth] / 15.0);
    const int sampleHeight = qRound(sample->mainWindow[charts::kMainHeight] / 15.0);

    QString bin = qEnvironmentVariable("ORVANE_BIN_DIR");
    if (bin.isEmpty()) bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    const QString orvane = QDir(bin).filePath(QStringLiteral("Orvane"));
    const QString bare =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bare_qt_window"));
    auto size = [](int w, int h) { return QStringList{QString::number(w), QString::number(h)}; };
    // A data server on another computer is only connected to, never
    // started; this one is on a loopback address where nothing listens.
    const QString server = QStringLiteral("/tcpRemote.exe:127.0.0.9:6850");
    const QString raster = QStringLiteral("--raster");
    Run runs[] = {
        {"Orvane, 24 empty charts", orvane, {empty, server}, std::nullopt, std::nullopt},
        {"a bare Qt window", bare, size(kPlainWidth, kPlainHeight), std::nullopt, std::nullopt},
        {"Orvane, sample layout", orvane, {loaded, server}, std::nullopt, std::nullopt},
        {"a bare Qt window as large", bare, size(sampleWidth, sampleHeight), std::nullopt,
         std::nullopt},
        {"  the same without OpenGL", bare, size(kPlainWidth, kPlainHeight) << raster,
         std::nullopt, std::nullopt},
        {"  as large without OpenGL", bare, size(sampleWidth, sampleHeight) << raster,
         std::nullopt, std::nullopt},
    };
    constexpr std::size_t kRuns = std::size(runs);
    std::vector<std::array<double, kRuns>> results;  // resident memory of each run, by round
    std::printf("Start on the %s platform, resident memory once settled:\n",
                qPrintable(QGuiApplication::platformName()));
    for (int round = 0; round < rounds; ++round) {
        for (Run& run : runs) {
            QProcess process;
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(run.program, run.arguments);
            if (!process.waitForStarted(10000)) {
                std::printf("start: %s did not start\n", qPrintable(run.program));
                return;
            }
            // The program's second start stage runs 5 s after its start, and 10 s
            // after it, once settled, it gives freed memory back.
            run.resident = settledResident(process, 14000);
            run.peak = statusBytes(process, "VmHWM:");
            end(process);
            if (!run.resident) {
                std::printf("start: %s ended early:\n%s\n", run.name,
                            process.readAll().constData());
                return;
            }
        }
        std::printf("  round %d:\n", round + 1);
        for (const Run& run : runs) {
            std::printf("    %-28s %7.1f MB (at most %.1f MB on the way)\n", run.name,
                        *run.resident / kMB, run.peak.value_or(0) / kMB);
        }
        std::array<double, kRuns> resident{};
        for (std::size_t r = 0; r < kRuns; ++r) resident[r] = *runs[r].resident;
        results.push_back(resident);
        std::fflush(stdout);
    }
    auto median = [&](std::size_t program, std::size_t window) {
        std::vector<std::pair<double, double>> pairs;
        for (const auto& r : results) pairs.emplace_back(r[program], r[window]);
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            return a.first / a.second < b.first / b.second;
        });
        return pairs[pairs.size() / 2];
    };
    auto print = [&](std::size_t program, std::size_t window, std::size_t rasterWindow,
                     const char* what, double goal) {
        const auto m = median(program, window);
        std::printf("  %s, median round: %.1f MB against %.1f MB for the bare Qt window = %.3f x "
                    "(goal: at most %.1f x)\n",
                    what, m.first / kMB, m.second / kMB, m.first / m.second, goal);
        const auto r = median(program, rasterWindow);
        std::printf("    for reference, against %.1f MB for a bare Qt window also drawn without "
                    "OpenGL = %.3f x\n",
                    r.second / kMB, r.first / r.second);
    };
    print(0, 1, 4, "24 empty charts", 1.2);
    print(2, 3, 5, "sample layout", 1.3);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    structures();
    std::fflush(stdout);
    const int at = args.indexOf(QStringLiteral("--rounds"));
    const int rounds = at >= 0 ? std::max(1, args.value(at + 1).toInt()) : 3;
    if (!args.contains(QStringLiteral("--structures-only"))) start(rounds);
    return 0;
}
