#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "shell/settings_store.h"
#include "tests/support/test_support.h"
#include "tools/orvane_load/fake_data_server.h"
#include "tools/orvane_load/load_files.h"
#include "tools/orvane_load/remote_commenter.h"

namespace {

using loadtool::FakeDataServer;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Orvane on the files of a load set-up in a folder of its own, recording
// into a new LOG file there from the fake data server at `serverPort`, with
// its remote-control port open at `remotePort` (0: closed). However the test
// ends, Orvane goes on (should the test hold it) and is ended.
class LoadedOrvane {
public:
    LoadedOrvane(const loadtool::LoadSetup& setup, quint16 serverPort, quint16 remotePort = 0) {
        const QDir dir(m_home.path());
        logPath = dir.filePath("run.txt");
        const QString settings = dir.filePath("load.ini");
        const QString advanced = dir.filePath("load.adf");
        const QString script = dir.filePath("load.sct");
        if (!writeFile(settings, loadtool::settingsFile(setup)) ||
            !writeFile(advanced, loadtool::advancedDataFile(setup)) ||
            !writeFile(script, loadtool::scriptFile(setup))) {
            return;
        }
        if (remotePort != 0) {
            shell::SettingsStore store(dir.filePath("config/Orvane/Orvane.conf"));
            // "Events File" marks "Options" as set up, so the old section is not copied over it.
            store.write("Options", "Events File", "1");
            store.write("Options", "Open Port", "1");
            store.write("Options", "ServerPort", QString::number(remotePort));
        }
        const QString program = QDir(testsupport::binDir()).filePath("Orvane");
        testsupport::prepareOrvaneProcess(process, dir.filePath("config"), dir.filePath("data"),
                                          m_marker);
        process.start(program, {settings, script, advanced, logPath,
                                QStringLiteral("/tcpRemote.exe:127.0.0.1:%1").arg(serverPort),
                                "/tcpnone.exe", "/n", "/s"});
        if (process.waitForStarted(10000)) pid = process.processId();
    }
    ~LoadedOrvane() {
        if (pid > 0) ::kill(pid_t(pid), SIGCONT);
        if (process.state() != QProcess::NotRunning) testsupport::endWithSigterm(process);
    }
    bool running() const { return process.state() == QProcess::Running; }
    std::string output() { return process.readAll().toStdString(); }

    QProcess process;
    qint64 pid = 0;
    QString logPath;

private:
    QTemporaryDir m_home;
    testsupport::ProcessMarker m_marker;
};

// The script's waits as the server saw them: a command "mark <ms>" before a
// wait, "mark end" after it, and between them the wait and one 10 ms step.
struct Wait {
    int ms = 0;
    qint64 startMs = 0;
    qint64 lateMs = 0;
};

std::vector<Wait> waitsSeen(const FakeDataServer& server) {
    std::vector<Wait> waits;
    const auto& c = server.commands();
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
        bool ok = false;
        const int ms = c[i].text.section(QLatin1Char('\t'), 1, 1).toInt(&ok);
        if (!ok || !c[i + 1].text.contains(QLatin1String("end"))) continue;
        waits.push_back({ms, c[i].atMs, c[i + 1].atMs - c[i].atMs - ms - 10});
    }
    return waits;
}

std::string describe(const std::vector<qint64>& late) {
    std::string all;
    for (const qint64 l : late) all += std::to_string(l) + " ms ";
    return all;
}

qint64 median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Orvane under the load of a fake data server that sends 100 rows a second,
// 1 s of row time apart.
class OrvaneUnderLoad : public ::testing::Test {
protected:
    static FakeDataServer::Options steadyRows() {
        FakeDataServer::Options options;
        options.rowsPerSecond = 100;
        options.stampStep = 1.0;
        return options;
    }
    // Starts Orvane on `setup` against the server; false when it did not start.
    bool start(const loadtool::LoadSetup& setup, quint16 remotePort = 0) {
        const quint16 port = server.listen();
        if (port == 0) return false;
        orvane = std::make_unique<LoadedOrvane>(setup, port, remotePort);
        return orvane->pid > 0;
    }
    // Orvane has asked the server for rows (or has ended).
    bool recording() {
        testsupport::waitFor([&] { return server.asked() || !orvane->running(); }, 60000);
        return server.asked();
    }

    FakeDataServer server{steadyRows()};
    std::unique_ptr<LoadedOrvane> orvane;  // ended before the server goes
};

}  // namespace

// Orvane with 24 charts of four pens, 64 fit rows and a script that waits 2 s
// and 3 s between two commands to the data server, recording 100 rows a
// second from a fake data server on loopback. Shortly before each wait runs
// out, 1,000 rows arrive at once, as after a backlog: Orvane works through
// them in slices with the timers in between, so the 2 s waits end within
// 300 ms of their time (as the server sees the commands around them), and
// the backlog is gone again afterwards.
TEST_F(OrvaneUnderLoad, AScriptWaitOfTwoSecondsEndsOnTimeDuringABurstOfRows) {
    loadtool::LoadSetup setup;
    setup.comments = 0;
    // Fits over the server's channels: no chart pen feeds a fit, so closing
    // the charts at the end asks nothing.
    setup.fitsOnServer = true;
    ASSERT_TRUE(start(setup));
    // A command "mark <ms>" starts a wait of that length. 900 ms before its
    // end Orvane is held (SIGSTOP) for 600 ms, as if it had been busy; the
    // server sends a burst of 1,000 rows meanwhile besides its steady rows, so
    // that they wait in the link and arrive all at once when Orvane goes on,
    // 300 ms before the end.
    const qint64 pid = orvane->pid;
    QObject::connect(&server, &FakeDataServer::commandReceived, [&](const QString& text) {
        bool ok = false;
        const int waitMs = text.section(QLatin1Char('\t'), 1, 1).toInt(&ok);
        if (!ok) return;
        QTimer::singleShot(waitMs - 900, &server, [pid] { ::kill(pid_t(pid), SIGSTOP); });
        QTimer::singleShot(waitMs - 800, &server, [&] { server.sendBurst(1000); });
        QTimer::singleShot(waitMs - 300, &server, [pid] { ::kill(pid_t(pid), SIGCONT); });
    });

    // Three 2 s waits (and the 3 s waits between them), each with its burst.
    auto twoSecondWaits = [&] {
        std::vector<qint64> late;
        for (const Wait& w : waitsSeen(server)) {
            if (w.ms == 2000) late.push_back(w.lateMs);
        }
        return late;
    };
    const bool ran = testsupport::waitFor(
        [&] { return twoSecondWaits().size() >= 3 || !orvane->running(); }, 90000);
    const std::string output = orvane->output();
    ASSERT_TRUE(ran && orvane->running()) << output;
    EXPECT_GE(server.rowsSent(), 3000);
    // The middle one of the three: a single wait may also have met this
    // machine's other work.
    const std::vector<qint64> late = twoSecondWaits();
    // Worked through in one piece, the burst holds a wait back by the whole
    // burst's work, most of a second; the limit leaves room for a CI machine
    // of two cores running other tests beside this one.
    EXPECT_LE(median(late), 300) << "the 2 s waits ended late by " << describe(late);
    EXPECT_GE(median(late), -300) << "the 2 s waits ended late by " << describe(late);
    // The last ping passed all the rows Orvane still held within a second.
    ASSERT_FALSE(server.pingLatencies().empty());
    testsupport::waitFor([&] { return server.oldestPingAgeMs() < 1000; }, 10000);
    EXPECT_LT(server.oldestPingAgeMs(), 1000);

    EXPECT_TRUE(testsupport::endWithSigterm(orvane->process)) << output;
}

// The rows of a long recording: sent as fast as Orvane takes them past two
// halvings of its data buffer, then at the fixed rate. The backlog clears,
// and the LOG file holds every row sent, once and in order.
TEST_F(OrvaneUnderLoad, PastTwoHalvingsAtTheFastestRateEveryRowReachesTheLogOnceInOrder) {
    loadtool::LoadSetup setup;
    setup.charts = 4;
    setup.fits = 8;
    setup.fitsOnServer = true;
    setup.comments = 0;
    setup.commentAfterWaits = false;
    ASSERT_TRUE(start(setup));
    ASSERT_TRUE(recording()) << orvane->output();

    // Past the second halving (27,361 rows, then 13,680 more) and 2,000 rows on.
    const qint64 fast = 27361 + 13680 + 2000 - server.rowsSent();
    bool taken = false;
    QObject::connect(&server, &FakeDataServer::fastRowsTaken, [&taken] { taken = true; });
    server.sendAsFastAsTaken(fast);
    ASSERT_TRUE(testsupport::waitFor([&] { return taken || !orvane->running(); }, 180000));
    ASSERT_TRUE(taken) << orvane->output();
    const qint64 fastDone = server.rowsSent();
    EXPECT_GE(loadtool::halvingsAfter(fastDone), 2);
    // Then the fixed rate for a while, and the backlog clears.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return server.rowsSent() >= fastDone + 500 || !orvane->running(); }, 60000));
    ASSERT_TRUE(orvane->running()) << orvane->output();
    server.setStreaming(false);
    server.sendPing();
    ASSERT_TRUE(testsupport::waitFor([&] { return server.pingsOut() == 0; }, 30000))
        << "Orvane still holds rows after 30 s";
    ASSERT_TRUE(testsupport::endWithSigterm(orvane->process)) << orvane->output();
    const loadtool::LogScan scan = loadtool::scanLog(orvane->logPath);
    EXPECT_TRUE(scan.trailer);
    EXPECT_EQ(scan.dataLines, server.rowsSent());
    EXPECT_EQ(scan.firstCounter, 1);
    EXPECT_EQ(scan.lastCounter, server.rowsSent());
    EXPECT_EQ(scan.counterGaps, 0);
    EXPECT_EQ(scan.notLater, 0);
}

// Bursts of comments from a remote-control client into a table that fills
// up, each sent 1 s into a 2 s wait of the script, with 24 charts and 64 fit
// rows under 100 rows a second: every comment that fits is taken, the rest
// are answered as refused, and the waits end within their second.
TEST_F(OrvaneUnderLoad, CommentBurstsOverTheRemotePortLeaveTheScriptsWaitsOnTime) {
    loadtool::LoadSetup setup;
    setup.fitsOnServer = true;
    setup.comments = 0;
    setup.commentAfterWaits = false;
    const quint16 remotePort = freePort();
    ASSERT_NE(remotePort, 0);
    ASSERT_TRUE(start(setup, remotePort));
    ASSERT_TRUE(recording()) << orvane->output();
    loadtool::RemoteCommenter client(remotePort);
    client.connectToProgram();
    ASSERT_TRUE(testsupport::waitFor([&] { return client.registered(); }, 20000));

    // 300, 300, 300 and 200 comments: the last burst finds room for 100.
    const std::vector<int> bursts = {300, 300, 300, 200};
    std::vector<qint64> burstAtMs;
    int answered = 0;
    QObject::connect(&client, &loadtool::RemoteCommenter::readAllAnswered,
                     [&answered](qint64) { ++answered; });
    QObject::connect(&server, &FakeDataServer::commandReceived, [&](const QString& text) {
        if (text.section(QLatin1Char('\t'), 1, 1) != QLatin1String("2000")) return;
        if (burstAtMs.size() >= bursts.size()) return;
        const int count = bursts[burstAtMs.size()];
        burstAtMs.push_back(server.commands().back().atMs);
        QTimer::singleShot(1000, &client, [&client, count] {
            client.sendBurst(count, QStringLiteral("burst"));
            client.askReadAll();  // answered once all before it are taken
        });
    });
    auto lateOfBurstWaits = [&] {
        std::vector<qint64> late;
        for (const Wait& w : waitsSeen(server)) {
            if (std::find(burstAtMs.begin(), burstAtMs.end(), w.startMs) != burstAtMs.end()) {
                late.push_back(w.lateMs);
            }
        }
        return late;
    };
    const bool ran = testsupport::waitFor(
        [&] {
            return (lateOfBurstWaits().size() >= bursts.size() && answered >= 4) ||
                   !orvane->running();
        },
        120000);
    ASSERT_TRUE(ran && orvane->running()) << orvane->output();
    EXPECT_EQ(client.refused(), 100);
    // The middle one of the four: a single wait may also have met this
    // machine's other work.
    const std::vector<qint64> late = lateOfBurstWaits();
    EXPECT_LE(median(late), 1000) << "the 2 s waits with a burst ended late by " << describe(late);
    EXPECT_GE(median(late), -300) << "the 2 s waits with a burst ended late by " << describe(late);
    testsupport::waitFor([&] { return server.oldestPingAgeMs() < 1000; }, 10000);
    EXPECT_LT(server.oldestPingAgeMs(), 1000);

    ASSERT_TRUE(testsupport::endWithSigterm(orvane->process)) << orvane->output();
    EXPECT_EQ(loadtool::scanLog(orvane->logPath).comments, 1000);
}
