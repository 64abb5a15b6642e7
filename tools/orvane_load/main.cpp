// orvane_load: the main program under full load, measured from outside.
//
// A fake data server on a loopback port sends rows at a fixed rate (100 a
// second unless told otherwise) to a real Orvane process that has 24 chart
// windows of four pens in scroll mode, 64 fit rows of every method, and a
// script that first adds 300 comments and then, for ever, waits 2 s and 3 s
// between commands to the server and adds a comment after each wait. Orvane
// records everything into a LOG file of its own run folder. The rows are 1 s
// of row time apart (four days in an hour); while the first 300 comments go
// in they are 7.5 minutes apart, so the comments stand a quarter of an hour
// apart as in three days of recording (--clustered-comments: all within
// minutes, so the charts show all of them at first).
//
// After a warm-up the tool measures, over a window of N seconds:
//   - rows a second sent and rows a second that reached the LOG file;
//   - the backlog: how long a ping from the server takes to come back (it
//     passes every row Orvane still holds), in ms and in rows;
//   - Orvane's CPU time from /proc/<pid>/stat, as a share of one core;
//   - how late the script's waits end: the time between the commands around
//     a wait, less the wait and one 10 ms step pause.
// Then it ends Orvane with SIGTERM and reports how long the shut-down took and
// whether the LOG file got its trailer.
//
//   orvane_load [--seconds N] [--warmup N] [--rate R] [--stamp-step S]
//               [--charts N] [--fits N] [--comments N] [--cascade]
//               [--clustered-comments] [--keep]
//
// The offscreen platform unless a display is set. ORVANE_BIN_DIR: where
// Orvane is (default: beside this program).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

#include "tools/orvane_load/fake_data_server.h"
#include "tools/orvane_load/load_files.h"

using loadtool::FakeDataServer;

namespace {

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

// Runs the event loop until `done` or the time is up.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void runFor(int ms) {
    waitUntil([] { return false; }, ms);
}

// User plus system CPU time of a process, in seconds.
std::optional<double> cpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray stat = f.readAll();
    // The command name in parentheses may hold blanks: count after its end.
    const int close = stat.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13) return std::nullopt;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();  // utime, stime
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The counter of the last complete data line of the LOG file.
qint64 lastLoggedCounter(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const qint64 tail = 256 * 1024;
    if (f.size() > tail) f.seek(f.size() - tail);
    const QByteArray bytes = f.readAll();
    const int end = bytes.lastIndexOf("\r\n");
    if (end < 0) return 0;
    const int begin = bytes.lastIndexOf("\r\n", end - 1);
    if (begin < 0) return 0;
    const QByteArray line = bytes.mid(begin + 2, end - begin - 2);
    bool ok = false;
    const qint64 counter = line.left(line.indexOf('\t')).toLongLong(&ok);
    return ok ? counter : 0;
}

struct LogScan {
    qint64 dataLines = 0;
    qint64 notLater = 0;  // rows whose time is not after the row before
    qint64 counterGaps = 0;
    bool trailer = false;
};

LogScan scanLog(const QString& path) {
    LogScan scan;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return scan;
    double previousTime = -1e300;
    qint64 previousCounter = -1;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        if (line.startsWith("[Comments]")) scan.trailer = true;
        if (line.isEmpty() || line[0] < '0' || line[0] > '9') continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 2) continue;
        bool okCounter = false, okTime = false;
        const qint64 counter = fields[0].toLongLong(&okCounter);
        const double time = QString::fromLatin1(fields[1]).replace(',', '.').toDouble(&okTime);
        if (!okCounter || !okTime) continue;
        ++scan.dataLines;
        if (previousCounter >= 0 && counter != previousCounter + 1) ++scan.counterGaps;
        if (time <= previousTime) ++scan.notLater;
        previousCounter = counter;
        previousTime = time;
    }
    return scan;
}

double percentile(std::vector<qint64> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::lround(p * double(v.size() - 1)));
    return double(v[std::min(i, v.size() - 1)]);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs Orvane under full load against a fake data server and measures it."));
    parser.addHelpOption();
    auto option = [&](const char* name, const char* help, const char* def) {
        QCommandLineOption o(QLatin1String(name), QLatin1String(help), QStringLiteral("value"),
                             QLatin1String(def));
        parser.addOption(o);
        return o;
    };
    const auto seconds = option("seconds", "Measured seconds (default 120).", "120");
    const auto warmup = option("warmup", "Seconds of rows before measuring (default 30).", "30");
    const auto rate = option("rate", "Rows a second (default 100).", "100");
    const auto stampStep =
        option("stamp-step", "Seconds of row time per row (default 1: days in an hour).", "1");
    const auto charts = option("charts", "Chart windows (default 24).", "24");
    const auto fits = option("fits", "Fit rows (default 64).", "64");
    const auto comments = option("comments", "Comments added first (default 300).", "300");
    const QCommandLineOption cascade(QStringLiteral("cascade"),
                                     QStringLiteral("Cascade the charts instead of tiling them."));
    const QCommandLineOption clustered(
        QStringLiteral("clustered-comments"),
        QStringLiteral("Add the comments within seconds of row time instead of a quarter of an "
                       "hour apart, so that the charts show them all at first."));
    const QCommandLineOption keep(QStringLiteral("keep"),
                                  QStringLiteral("Keep the run folder and print its path."));
    parser.addOptions({cascade, clustered, keep});
    parser.process(app);

    const int measureS = std::max(5, parser.value(seconds).toInt());
    const int warmupS = std::max(0, parser.value(warmup).toInt());
    const double rowsPerSecond = std::max(1.0, parser.value(rate).toDouble());

    loadtool::LoadSetup setup;
    setup.charts = std::clamp(parser.value(charts).toInt(), 1, 24);
    setup.fits = std::clamp(parser.value(fits).toInt(), 0, 64);
    setup.comments = std::clamp(parser.value(comments).toInt(), 0, 999);
    setup.tiled = !parser.isSet(cascade);

    QString binDir = qEnvironmentVariable("ORVANE_BIN_DIR");
    if (binDir.isEmpty()) binDir = QCoreApplication::applicationDirPath();
    const QString orvane = QDir(binDir).filePath(QStringLiteral("Orvane"));
    if (!QFileInfo(orvane).isExecutable()) {
        std::fprintf(stderr, "orvane_load: no Orvane program at %s\n", qPrintable(orvane));
        return 2;
    }

    QTemporaryDir run;
    run.setAutoRemove(!parser.isSet(keep));
    const QDir dir(run.path());
    for (const char* sub : {"config", "data", "files"}) dir.mkpath(QLatin1String(sub));
    auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("files/") + name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "orvane_load: cannot write %s\n", qPrintable(path));
            std::exit(2);
        }
        return path;
    };
    const QString settingsPath = writeFile(QStringLiteral("load.ini"), loadtool::settingsFile(setup));
    const QString advancedPath =
        writeFile(QStringLiteral("load.adf"), loadtool::advancedDataFile(setup));
    const QString scriptPath = writeFile(QStringLiteral("load.sct"), loadtool::scriptFile(setup));
    const QString logPath = dir.filePath(QStringLiteral("files/load.txt"));

    FakeDataServer::Options serverOptions;
    serverOptions.rowsPerSecond = rowsPerSecond;
    serverOptions.stampStep = parser.value(stampStep).toDouble();
    // The script adds a comment every second row until its timed loop sends
    // the first command: rows 450 s apart meanwhile put the comments a quarter
    // of an hour apart, as in three days of a long recording.
    if (!parser.isSet(clustered)) serverOptions.leadStampStep = 450.0;
    FakeDataServer server(serverOptions);
    const quint16 port = server.listen();
    if (port == 0) {
        std::fprintf(stderr, "orvane_load: cannot listen on 127.0.0.1\n");
        return 2;
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) &&
        !env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(dir.filePath(QStringLiteral("orvane.out")));
    program.start(orvane, {settingsPath, scriptPath, advancedPath, logPath,
                           QStringLiteral("/tcpRemote.exe:127.0.0.1:%1").arg(port),
                           QStringLiteral("/tcpnone.exe"), QStringLiteral("/n"),
                           QStringLiteral("/s")});
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "orvane_load: Orvane did not start\n");
        return 2;
    }
    const qint64 pid = program.processId();
    auto endProgram = [&]() -> double {
        if (program.state() == QProcess::NotRunning) return 0.0;
        QElapsedTimer t;
        t.start();
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!waitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000)) {
            program.kill();
            program.waitForFinished(5000);
            return -1.0;
        }
        return t.elapsed() / 1000.0;
    };

    say("orvane_load: %d charts x 4 pens (%s), %d fit rows, %d comments (%s), %.0f rows/s, "
        "%.3g s of row time a row\n",
        setup.charts, setup.tiled ? "tiled" : "cascaded", setup.fits, setup.comments,
        parser.isSet(clustered) ? "clustered" : "15 min apart", rowsPerSecond,
        serverOptions.stampStep);
    if (!waitUntil([&] { return server.asked() || program.state() == QProcess::NotRunning; },
                   120000) ||
        !server.asked()) {
        std::fprintf(stderr, "orvane_load: Orvane did not start recording (see %s)\n",
                     qPrintable(dir.filePath(QStringLiteral("orvane.out"))));
        endProgram();
        return 1;
    }
    say("recording; warm-up %d s\n", warmupS);
    runFor(warmupS * 1000);

    struct Sample {
        double cpu = 0;
        qint64 wallMs = 0;
        qint64 sent = 0;
        qint64 logged = 0;
        std::size_t pings = 0;
        qint64 serverMs = 0;
    };
    auto sample = [&] {
        Sample s;
        s.cpu = cpuSeconds(pid).value_or(0.0);
        s.sent = server.rowsSent();
        s.logged = lastLoggedCounter(logPath);
        s.pings = server.pingLatencies().size();
        s.serverMs = server.nowMs();
        return s;
    };
    const Sample first = sample();
    Sample previous = first;
    for (int s = 1; s <= measureS; ++s) {
        runFor(1000);
        if (program.state() == QProcess::NotRunning) break;
        if (s % 10 == 0 || s == measureS) {
            const Sample now = sample();
            const double cpu = (now.cpu - previous.cpu) / ((now.serverMs - previous.serverMs) / 1000.0);
            say("  %4d s: rows sent %lld, logged %lld, ping out %lld ms, CPU %.0f %%\n", s,
                static_cast<long long>(now.sent), static_cast<long long>(now.logged),
                static_cast<long long>(server.oldestPingAgeMs()), 100.0 * cpu);
            previous = now;
        }
    }
    const Sample last = sample();
    const double window = (last.serverMs - first.serverMs) / 1000.0;

    std::vector<qint64> latencies(server.pingLatencies().begin() + first.pings,
                                  server.pingLatencies().end());
    latencies.push_back(server.oldestPingAgeMs());  // a ping still out counts as it stands
    std::vector<qint64> lateness;
    const auto& commands = server.commands();
    for (std::size_t i = 0; i + 1 < commands.size(); ++i) {
        const auto& a = commands[i];
        const auto& b = commands[i + 1];
        if (a.atMs < first.serverMs || b.atMs > last.serverMs) continue;
        bool okWait = false;
        const int waitMs = a.text.section(QLatin1Char('\t'), 1, 1).toInt(&okWait);
        if (!okWait || !b.text.contains(QLatin1String("end"))) continue;
        lateness.push_back(b.atMs - a.atMs - waitMs - 10);
    }

    const bool running = program.state() == QProcess::Running;
    const double endSeconds = endProgram();
    const LogScan scan = scanLog(logPath);

    say("\nover %.0f s after %d s of warm-up:\n", window, warmupS);
    say("  rows a second: sent %.1f, kept up (into the LOG file) %.1f\n",
        (last.sent - first.sent) / window, (last.logged - first.logged) / window);
    say("  backlog (ping round trip): median %.0f ms, 95 %% %.0f ms, max %.0f ms "
        "= %.0f rows at most\n",
        percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(latencies, 1.0),
        percentile(latencies, 1.0) / 1000.0 * rowsPerSecond);
    say("  Orvane CPU: %.1f %% of one core\n", 100.0 * (last.cpu - first.cpu) / window);
    if (lateness.empty()) {
        say("  script waits: none ended in the window\n");
    } else {
        say("  script waits ended late by: median %.0f ms, max %.0f ms (%zu waits)\n",
            percentile(lateness, 0.5), percentile(lateness, 1.0), lateness.size());
    }
    say("  LOG file: %lld data lines, %lld counter gaps, %lld rows not later than the one "
        "before, trailer %s\n",
        static_cast<long long>(scan.dataLines), static_cast<long long>(scan.counterGaps),
        static_cast<long long>(scan.notLater), scan.trailer ? "written" : "MISSING");
    if (!running) {
        say("  Orvane had ended before the measurement was over (see %s)\n",
            qPrintable(dir.filePath(QStringLiteral("orvane.out"))));
    } else if (endSeconds < 0) {
        say("  Orvane did not end within 60 s of SIGTERM and was killed\n");
    } else {
        say("  shut-down after SIGTERM: %.1f s\n", endSeconds);
    }
    if (parser.isSet(keep)) say("run folder: %s\n", qPrintable(run.path()));
    return running && endSeconds >= 0 && scan.trailer ? 0 : 1;
}
