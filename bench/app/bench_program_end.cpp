// How long Orvane takes to end after SIGTERM while it records into a LOG file
// with nothing to ask, beside a bare Qt window program ending the same way
// (the floor), and where the difference went: the shut-down's settings keys,
// each written as a whole rewrite and sync of the settings file, against all
// of them in one rewrite and a rewrite skipped for values stored already.
//
// Each program run takes some seconds to start; the timings are of the end
// alone, from the signal to the process being gone.

#include <benchmark/benchmark.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "shell/settings_store.h"

namespace {

QString binDir() {
    QString dir = qEnvironmentVariable("ORVANE_BIN_DIR");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    return QDir(dir).absolutePath();
}

bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Starts `program`, waits for `ready`, sends SIGTERM and times the end; the
// iteration's time. A run that does not come up or end is ended and skipped.
void timeEnd(benchmark::State& state, QProcess& p, const std::function<bool()>& ready) {
    if (!p.waitForStarted(10000) || !waitUntil(ready, 60000)) {
        p.kill();
        p.waitForFinished(5000);
        state.SkipWithError("the program did not come up");
        return;
    }
    // Let the start settle: the timing is of the end alone.
    QThread::msleep(500);
    QElapsedTimer t;
    t.start();
    ::kill(pid_t(p.processId()), SIGTERM);
    const bool ended = p.waitForFinished(30000);
    const double seconds = t.nsecsElapsed() / 1e9;
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
        state.SkipWithError("the program did not end within 30 s");
        return;
    }
    state.SetIterationTime(seconds);
}

void BM_BareWindowEndsAfterSigterm(benchmark::State& state) {
    for (auto _ : state) {
        QProcess p;
        p.start(QDir(binDir()).filePath(QStringLiteral("bench_bare_window")), QStringList());
        timeEnd(state, p, [&] {
            p.waitForReadyRead(50);
            return p.peek(64).startsWith("shown");
        });
    }
}
BENCHMARK(BM_BareWindowEndsAfterSigterm)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Orvane recording into a named LOG file, its primary server on a loopback
// port where nothing listens: SIGTERM stops the recording, closes the LOG file
// with its trailer, writes the shut-down's keys and ends.
void BM_OrvaneEndsAfterSigterm(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir home;
        const QDir dir(home.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        shell::SettingsStore(dir.filePath(QStringLiteral("config/Orvane/Orvane.conf")))
            .write({{QStringLiteral("Options"), QStringLiteral("Events File"), QStringLiteral("1")},
                    {QStringLiteral("Options"), QStringLiteral("LOG File"), QStringLiteral("0")}});
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const QString primary =
            QStringLiteral("/tcpRemote.exe:127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        const QString log = dir.filePath(QStringLiteral("run1.txt"));

        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QDir(binDir()).filePath(QStringLiteral("Orvane")),
                {log, primary, QStringLiteral("/tcpnone.exe"), QStringLiteral("/n"),
                 QStringLiteral("/s")});
        timeEnd(state, p, [&] { return contentsOf(log).contains("\r\nStart: "); });
        if (!contentsOf(log).endsWith("[Script End]\r\n\r\n")) {
            state.SkipWithError("the LOG file has no trailer");
        }
    }
}
BENCHMARK(BM_OrvaneEndsAfterSigterm)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The seven keys the shut-down writes (server names, bar flags, potential).
std::vector<shell::SettingsEntry> shutDownKeys(int round) {
    const QString flag = round % 2 ? QStringLiteral("-1") : QStringLiteral("0");
    return {{QStringLiteral("Options"), QStringLiteral("OrvanePrimaryDataServer"),
             round % 2 ? QStringLiteral("Ryx_Server") : QStringLiteral("Remote")},
            {QStringLiteral("Options"), QStringLiteral("OrvaneDataServer"), QStringLiteral("none")},
            {QStringLiteral("Settings"), QStringLiteral("Show Status Bar"), flag},
            {QStringLiteral("Settings"), QStringLiteral("Show Comments Bar"), flag},
            {QStringLiteral("Settings"), QStringLiteral("Show Tool Bar"), flag},
            {QStringLiteral("Settings"), QStringLiteral("Show Hardware"), flag},
            {QStringLiteral("Settings"), QStringLiteral("Last Potential"), QString::number(round)}};
}

// A settings file of the size a running program has, in a folder of its own.
struct SettingsFile {
    QTemporaryDir dir;
    shell::SettingsStore store{QDir(dir.path()).filePath(QStringLiteral("Orvane.conf"))};
    SettingsFile() {
        std::vector<shell::SettingsEntry> history;
        for (int k = 1; k <= 9; ++k) {
            history.push_back({QStringLiteral("LOG File List"), QString::number(k),
                               QStringLiteral("/home/user/measurements/run%1.txt").arg(k)});
        }
        store.write(history);
    }
};

// As before: each key a write of its own, each rewriting and syncing the file.
void BM_ShutDownKeysEachWrittenAlone(benchmark::State& state) {
    SettingsFile file;
    int round = 0;
    for (auto _ : state) {
        for (const shell::SettingsEntry& e : shutDownKeys(++round)) {
            file.store.write(e.section, e.key, e.value);
        }
    }
}
BENCHMARK(BM_ShutDownKeysEachWrittenAlone)->Unit(benchmark::kMillisecond);

void BM_ShutDownKeysInOneWrite(benchmark::State& state) {
    SettingsFile file;
    int round = 0;
    for (auto _ : state) file.store.write(shutDownKeys(++round));
}
BENCHMARK(BM_ShutDownKeysInOneWrite)->Unit(benchmark::kMillisecond);

// The usual shut-down: the bars and servers as they were stored.
void BM_ShutDownKeysStoredAlready(benchmark::State& state) {
    SettingsFile file;
    file.store.write(shutDownKeys(1));
    for (auto _ : state) file.store.write(shutDownKeys(1));
}
BENCHMARK(BM_ShutDownKeysStoredAlready)->Unit(benchmark::kMillisecond);

}  // namespace
