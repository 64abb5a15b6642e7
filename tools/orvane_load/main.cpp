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
// A run goes through these phases:
//   1. baseline: --baseline seconds at the fixed rate, measured (less a
//      start of 10 s): the load before the data buffer is first halved;
//   2. warm-up: rows as fast as Orvane takes them (each chunk is sent once
//      the one before the last has been taken), up to --warmup-rows rows in
//      all (60,000: past the third halving), then --warmup seconds at the
//      fixed rate;
//   3. the measurement: --seconds seconds at the fixed rate; meanwhile a
//      remote-control client may add a comment every --comment-every seconds
//      and send a burst of --comment-burst comments in one write.
// Every minute it prints what Orvane did in it: rows sent and taken into the
// LOG file, the halvings so far, Orvane's CPU time as a share of one core
// (from /proc/<pid>/stat), its resident memory, the backlog (how long the
// server's pings took to come back: each passes every row Orvane still
// holds) and how late the script's waits ended (the time between the
// commands around a wait, less the wait and one 10 ms step pause).
// Then it ends Orvane with SIGTERM and reports how long the shut-down took
// and whether the LOG file holds every row once, in order, with its trailer.
//
//   orvane_load [--seconds N] [--warmup N] [--warmup-rows N] [--baseline N]
//               [--rate R] [--stamp-step S] [--charts N] [--fits N]
//               [--comments N] [--no-script-comments] [--comment-every S]
//               [--comment-burst N] [--burst-at S] [--cascade]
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
#include <QTcpServer>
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

#include "shell/settings_store.h"
#include "tools/orvane_load/fake_data_server.h"
#include "tools/orvane_load/load_files.h"
#include "tools/orvane_load/remote_commenter.h"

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
bool waitUntil(const std::function<bool()>& done, qint64 ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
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

// Resident memory of a process in MB (VmRSS); 0 when it cannot be read.
double residentMB(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0.0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.startsWith("VmRSS:")) continue;
        return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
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

double percentile(std::vector<qint64> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::lround(p * double(v.size() - 1)));
    return double(v[std::min(i, v.size() - 1)]);
}

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// What Orvane and the server have done so far, read at one moment.
struct Sample {
    double cpu = 0;
    qint64 sent = 0;
    qint64 logged = 0;
    std::size_t pings = 0;
    std::size_t commands = 0;
    qint64 serverMs = 0;
    double rssMB = 0;
};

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
    const auto warmup = option(
        "warmup", "Seconds at the fixed rate after the fast rows, before measuring (default 30).",
        "30");
    const auto warmupRows = option(
        "warmup-rows",
        "Rows in all after which the fast rows stop (default 60000: past three halvings; "
        "0: none).",
        "60000");
    const auto baseline = option(
        "baseline",
        "Seconds at the fixed rate measured first, before the first halving (default 60; 0: none).",
        "60");
    const auto rate = option("rate", "Rows a second (default 100).", "100");
    const auto stampStep =
        option("stamp-step", "Seconds of row time per row (default 1: days in an hour).", "1");
    const auto charts = option("charts", "Chart windows (default 24).", "24");
    const auto fits = option("fits", "Fit rows (default 64).", "64");
    const auto comments = option("comments", "Comments the script adds first (default 300).", "300");
    const auto commentEvery = option(
        "comment-every",
        "Seconds between two comments of a remote-control client while measuring (default 0: "
        "none).",
        "0");
    const auto commentBurst = option(
        "comment-burst", "Comments a remote-control client sends in one write while measuring.",
        "0");
    const auto burstAt =
        option("burst-at", "Second of the measurement at which the burst goes (default 60).", "60");
    const QCommandLineOption noScriptComments(
        QStringLiteral("no-script-comments"),
        QStringLiteral("The script's loop adds no comment after its waits."));
    const QCommandLineOption cascade(QStringLiteral("cascade"),
                                     QStringLiteral("Cascade the charts instead of tiling them."));
    const QCommandLineOption clustered(
        QStringLiteral("clustered-comments"),
        QStringLiteral("Add the comments within seconds of row time instead of a quarter of an "
                       "hour apart, so that the charts show them all at first."));
    const QCommandLineOption keep(QStringLiteral("keep"),
                                  QStringLiteral("Keep the run folder and print its path."));
    parser.addOptions({noScriptComments, cascade, clustered, keep});
    parser.process(app);

    const int measureS = std::max(5, parser.value(seconds).toInt());
    const int warmupS = std::max(0, parser.value(warmup).toInt());
    const qint64 fastRows = std::max<qint64>(0, parser.value(warmupRows).toLongLong());
    const int baselineS = std::max(0, parser.value(baseline).toInt());
    const double rowsPerSecond = std::max(1.0, parser.value(rate).toDouble());
    const int commentEveryS = std::max(0, parser.value(commentEvery).toInt());
    const int burst = std::max(0, parser.value(commentBurst).toInt());
    const int burstAtS = std::clamp(parser.value(burstAt).toInt(), 0, measureS - 1);

    loadtool::LoadSetup setup;
    setup.charts = std::clamp(parser.value(charts).toInt(), 1, 24);
    setup.fits = std::clamp(parser.value(fits).toInt(), 0, 64);
    setup.comments = std::clamp(parser.value(comments).toInt(), 0, 999);
    setup.commentAfterWaits = !parser.isSet(noScriptComments);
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
    // The remote-control port, on a free loopback port, for the comments.
    const quint16 remotePort = freePort();
    {
        shell::SettingsStore store(dir.filePath(QStringLiteral("config/Orvane/Orvane.conf")));
        // "Events File" marks "Options" as set up, so the old section is not copied over it.
        store.write(QStringLiteral("Options"), QStringLiteral("Events File"), QStringLiteral("1"));
        store.write(QStringLiteral("Options"), QStringLiteral("Open Port"), QStringLiteral("1"));
        store.write(QStringLiteral("Options"), QStringLiteral("ServerPort"),
                    QString::number(remotePort));
    }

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
    auto running = [&] { return program.state() != QProcess::NotRunning; };
    auto endProgram = [&]() -> double {
        if (!running()) return 0.0;
        QElapsedTimer t;
        t.start();
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!waitUntil([&] { return !running(); }, 60000)) {
            program.kill();
            program.waitForFinished(5000);
            return -1.0;
        }
        return t.elapsed() / 1000.0;
    };

    say("orvane_load: %d charts x 4 pens (%s), %d fit rows, %d comments (%s)%s, %.0f rows/s, "
        "%.3g s of row time a row\n",
        setup.charts, setup.tiled ? "tiled" : "cascaded", setup.fits, setup.comments,
        parser.isSet(clustered) ? "clustered" : "15 min apart",
        setup.commentAfterWaits ? " and one after each wait" : "", rowsPerSecond,
        serverOptions.stampStep);
    if (!waitUntil([&] { return server.asked() || !running(); }, 120000) || !server.asked()) {
        std::fprintf(stderr, "orvane_load: Orvane did not start recording (see %s)\n",
                     qPrintable(dir.filePath(QStringLiteral("orvane.out"))));
        endProgram();
        return 1;
    }

    loadtool::RemoteCommenter commenter(remotePort);
    commenter.connectToProgram();
    std::vector<qint64> readAllMs;
    QObject::connect(&commenter, &loadtool::RemoteCommenter::readAllAnswered,
                     [&readAllMs](qint64 ms) { readAllMs.push_back(ms); });

    auto sample = [&] {
        Sample s;
        s.cpu = cpuSeconds(pid).value_or(0.0);
        s.sent = server.rowsSent();
        s.logged = lastLoggedCounter(logPath);
        s.pings = server.pingLatencies().size();
        s.commands = server.commands().size();
        s.serverMs = server.nowMs();
        s.rssMB = residentMB(pid);
        return s;
    };
    // How late the script's waits ended that ended between two samples.
    auto lateness = [&](const Sample& a, const Sample& b) {
        std::vector<qint64> late;
        const auto& c = server.commands();
        for (std::size_t i = a.commands > 0 ? a.commands - 1 : 0; i + 1 < b.commands; ++i) {
            bool okWait = false;
            const int waitMs = c[i].text.section(QLatin1Char('\t'), 1, 1).toInt(&okWait);
            if (!okWait || !c[i + 1].text.contains(QLatin1String("end"))) continue;
            if (c[i + 1].atMs <= a.serverMs || c[i + 1].atMs > b.serverMs) continue;
            late.push_back(c[i + 1].atMs - c[i].atMs - waitMs - 10);
        }
        return late;
    };
    // The backlog between two samples: the pings answered in between, and the
    // one still out at the end as it stands.
    auto backlog = [&](const Sample& a, const Sample& b) {
        std::vector<qint64> ms(server.pingLatencies().begin() + a.pings,
                               server.pingLatencies().begin() + b.pings);
        ms.push_back(server.oldestPingAgeMs());
        return ms;
    };
    auto cpuShare = [](const Sample& a, const Sample& b) {
        return b.serverMs > a.serverMs ? (b.cpu - a.cpu) / ((b.serverMs - a.serverMs) / 1000.0)
                                       : 0.0;
    };

    struct Minute {
        const char* phase;
        int halvings;
        double cpu;
        double rss;
        double backlogMs;
        double lateMs;
    };
    std::vector<Minute> minutes;
    say("\n%-9s %4s %8s %8s %8s %3s %6s %8s %9s %10s\n", "phase", "min", "sent", "taken",
        "rows/s", "hv", "CPU %", "RSS MB", "backlog", "waits late");
    auto reportMinute = [&](const char* phase, int number, const Sample& a, const Sample& b) {
        const std::vector<qint64> late = lateness(a, b);
        const double maxLate = late.empty() ? 0.0 : percentile(late, 1.0);
        const double maxBacklog = percentile(backlog(a, b), 1.0);
        const Minute m{phase, loadtool::halvingsAfter(b.logged), 100.0 * cpuShare(a, b), b.rssMB,
                       maxBacklog, maxLate};
        minutes.push_back(m);
        say("%-9s %4d %8lld %8lld %8.1f %3d %6.1f %8.1f %6.0f ms %7.0f ms\n", phase, number,
            static_cast<long long>(b.sent), static_cast<long long>(b.logged),
            (b.logged - a.logged) / ((b.serverMs - a.serverMs) / 1000.0), m.halvings, m.cpu,
            m.rss, m.backlogMs, m.lateMs);
    };
    // Runs the event loop for `s` seconds, with a report line every minute
    // and `each` once a second (its argument: the second of the phase).
    auto phase = [&](const char* name, int s, const std::function<void(int)>& each) {
        Sample start = sample();
        Sample minuteStart = start;
        int minute = 0;
        for (int second = 1; second <= s && running(); ++second) {
            if (each) each(second);
            waitUntil([] { return false; }, 1000);
            if (second % 60 == 0 || second == s) {
                const Sample now = sample();
                reportMinute(name, ++minute, minuteStart, now);
                minuteStart = now;
            }
        }
        return start;
    };

    // 1. The load before the first halving.
    double baselineCpu = -1.0;
    double baselineRss = 0.0;
    if (baselineS > 0) {
        constexpr int kSettleS = 10;
        phase("start", kSettleS, {});
        const Sample a = phase("baseline", baselineS, {});
        const Sample b = sample();
        baselineCpu = 100.0 * cpuShare(a, b);
        baselineRss = b.rssMB;
        if (loadtool::halvingsAfter(b.logged) > 0) {
            say("  (the baseline ran into the first halving: shorten it or lower the rate)\n");
        }
    }

    // 2. Past the halvings as fast as Orvane takes the rows, then the fixed rate.
    const qint64 toSend = fastRows - server.rowsSent();
    if (toSend > 0 && running()) {
        QElapsedTimer fast;
        fast.start();
        const Sample a = sample();
        bool taken = false;
        QObject::connect(&server, &FakeDataServer::fastRowsTaken, [&taken] { taken = true; });
        server.sendAsFastAsTaken(toSend);
        int minute = 0;
        Sample minuteStart = a;
        while (!taken && running()) {
            waitUntil([&] { return taken || !running(); }, 60000);
            const Sample now = sample();
            reportMinute("fast", ++minute, minuteStart, now);
            minuteStart = now;
        }
        const Sample b = sample();
        say("  %lld rows taken as fast as they went in %.1f s (%.0f rows/s), %d halvings\n",
            static_cast<long long>(b.sent - a.sent), fast.elapsed() / 1000.0,
            (b.sent - a.sent) / (fast.elapsed() / 1000.0), loadtool::halvingsAfter(b.logged));
    }
    if (warmupS > 0) phase("warm-up", warmupS, {});

    // 3. The measurement, with the remote-control client registered when it
    // is to send comments.
    if ((commentEveryS > 0 || burst > 0) && !commenter.registered()) {
        commenter.connectToProgram();
        if (!waitUntil([&] { return commenter.registered(); }, 10000)) {
            say("  (the remote-control client did not register: no comments from it)\n");
        }
    }
    // The burst is judged by the minute that begins with it.
    constexpr int kBurstWindowS = 60;
    Sample burstStart;
    std::optional<Sample> burstEnd;
    qint64 burstSentMs = -1;
    const Sample first = phase("measured", measureS, [&](int second) {
        if (burstSentMs >= 0 && second == burstAtS + 1 + kBurstWindowS) burstEnd = sample();
        if (commentEveryS > 0 && second % commentEveryS == 0 && commenter.registered()) {
            commenter.sendComment(QStringLiteral("load comment at %1 s").arg(second));
        }
        if (burst > 0 && second == burstAtS + 1) {
            if (!commenter.registered()) {
                say("  (the remote-control client is not registered: no burst)\n");
                return;
            }
            burstStart = sample();
            burstSentMs = server.nowMs();
            commenter.sendBurst(burst, QStringLiteral("burst comment"));
            // Answered once every comment before it is taken.
            commenter.askReadAll();
        }
    });
    const Sample last = sample();
    const double window = (last.serverMs - first.serverMs) / 1000.0;

    const std::vector<qint64> latencies = backlog(first, last);
    const std::vector<qint64> late = lateness(first, last);
    const bool stillRunning = running();
    const qint64 refusedBeforeEnd = commenter.refused();
    const double endSeconds = endProgram();
    const loadtool::LogScan scan = loadtool::scanLog(logPath);

    say("\nover %.0f s after the warm-up:\n", window);
    say("  rows a second: sent %.1f, kept up (into the LOG file) %.1f\n",
        (last.sent - first.sent) / window, (last.logged - first.logged) / window);
    say("  backlog (ping round trip): median %.0f ms, 95 %% %.0f ms, max %.0f ms "
        "= %.0f rows at most\n",
        percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(latencies, 1.0),
        percentile(latencies, 1.0) / 1000.0 * rowsPerSecond);
    double cpuMax = 0.0, rssFirst = 0.0, rssMax = 0.0, rssMin = 1e300;
    double afterTen = 0.0;
    int afterTenMinutes = 0;
    double halvedRss = 0.0;
    for (const Minute& m : minutes) {
        if (std::string(m.phase) != "measured") {
            continue;
        }
        cpuMax = std::max(cpuMax, m.cpu);
        if (rssFirst == 0.0) rssFirst = m.rss;
        rssMax = std::max(rssMax, m.rss);
        rssMin = std::min(rssMin, m.rss);
        if (m.halvings >= 10) {
            afterTen += m.cpu;
            ++afterTenMinutes;
        }
    }
    for (const Minute& m : minutes) {
        if (m.halvings >= 1 && halvedRss == 0.0) halvedRss = m.rss;
    }
    say("  Orvane CPU: %.1f %% of one core over the window, at most %.1f %% in a minute\n",
        100.0 * cpuShare(first, last), cpuMax);
    if (baselineCpu >= 0.0) {
        say("  before the first halving (baseline, %d s): CPU %.1f %%, RSS %.1f MB\n", baselineS,
            baselineCpu, baselineRss);
    }
    if (afterTenMinutes > 0) {
        const double cpu = afterTen / afterTenMinutes;
        say("  after ten halvings (%d minutes): CPU %.1f %%", afterTenMinutes, cpu);
        if (baselineCpu > 0.0) say(", %.2f x the baseline", cpu / baselineCpu);
        say("\n");
    }
    say("  resident memory: %.1f MB at the first halving; in the window %.1f .. %.1f MB "
        "(first minute %.1f MB, %+.1f %% at most)\n",
        halvedRss, rssMin == 1e300 ? 0.0 : rssMin, rssMax, rssFirst,
        rssFirst > 0.0 ? 100.0 * (rssMax - rssFirst) / rssFirst : 0.0);
    say("  halvings: %d by the end of the window\n", loadtool::halvingsAfter(last.logged));
    if (late.empty()) {
        say("  script waits: none ended in the window\n");
    } else {
        say("  script waits ended late by: median %.0f ms, max %.0f ms (%zu waits)\n",
            percentile(late, 0.5), percentile(late, 1.0), late.size());
    }
    if (commentEveryS > 0 || burst > 0) {
        say("  remote comments: %lld sent, %lld refused as the table was full\n",
            static_cast<long long>(commenter.sent()), static_cast<long long>(refusedBeforeEnd));
    }
    if (burstSentMs >= 0) {
        const Sample& end = burstEnd ? *burstEnd : last;
        const std::vector<qint64> burstWaits = lateness(burstStart, end);
        const std::vector<qint64> burstPings = backlog(burstStart, end);
        if (readAllMs.empty()) {
            say("  burst of %d comments: not all taken in by the end", burst);
        } else {
            say("  burst of %d comments: all taken in after %lld ms", burst,
                static_cast<long long>(readAllMs.front()));
        }
        say("; in the %.0f s from the burst on: backlog at most %.0f ms, %zu script waits late by "
            "at most %.0f ms\n",
            (end.serverMs - burstStart.serverMs) / 1000.0, percentile(burstPings, 1.0),
            burstWaits.size(), burstWaits.empty() ? 0.0 : percentile(burstWaits, 1.0));
    }
    say("  LOG file: %lld data lines (counters %lld .. %lld), %lld counter gaps, %lld rows not "
        "later than the one before, %lld comments, trailer %s\n",
        static_cast<long long>(scan.dataLines), static_cast<long long>(scan.firstCounter),
        static_cast<long long>(scan.lastCounter), static_cast<long long>(scan.counterGaps),
        static_cast<long long>(scan.notLater), static_cast<long long>(scan.comments),
        scan.trailer ? "written" : "MISSING");
    say("  rows sent %lld, rows in the LOG file %lld\n", static_cast<long long>(server.rowsSent()),
        static_cast<long long>(scan.dataLines));
    if (!stillRunning) {
        say("  Orvane had ended before the measurement was over (see %s)\n",
            qPrintable(dir.filePath(QStringLiteral("orvane.out"))));
    } else if (endSeconds < 0) {
        say("  Orvane did not end within 60 s of SIGTERM and was killed\n");
    } else {
        say("  shut-down after SIGTERM: %.1f s\n", endSeconds);
    }
    if (parser.isSet(keep)) say("run folder: %s\n", qPrintable(run.path()));
    return stillRunning && endSeconds >= 0 && scan.trailer ? 0 : 1;
}
