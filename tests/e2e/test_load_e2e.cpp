#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/orvane_load/fake_data_server.h"
#include "tools/orvane_load/load_files.h"

namespace {

using loadtool::FakeDataServer;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

// Orvane with 24 charts of four pens, 64 fit rows and a script that waits 2 s
// and 3 s between two commands to the data server, recording 100 rows a
// second from a fake data server on loopback. Shortly before each wait runs
// out, 1,000 rows arrive at once, as after a backlog: Orvane works through
// them in slices with the timers in between, so the 2 s waits end within
// 300 ms of their time (as the server sees the commands around them), and
// the backlog is gone again afterwards.
TEST(OrvaneUnderLoad, AScriptWaitOfTwoSecondsEndsOnTimeDuringABurstOfRows) {
    const QString program = QDir(testsupport::binDir()).filePath("Orvane");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir dir(home.path());

    loadtool::LoadSetup setup;
    setup.comments = 0;
    // Fits over the server's channels: no chart pen feeds a fit, so closing
    // the charts at the end asks nothing.
    setup.fitsOnServer = true;
    const QString settings = dir.filePath("load.ini");
    const QString advanced = dir.filePath("load.adf");
    const QString script = dir.filePath("load.sct");
    ASSERT_TRUE(writeFile(settings, loadtool::settingsFile(setup)));
    ASSERT_TRUE(writeFile(advanced, loadtool::advancedDataFile(setup)));
    ASSERT_TRUE(writeFile(script, loadtool::scriptFile(setup)));

    FakeDataServer::Options options;
    options.rowsPerSecond = 100;
    options.stampStep = 1.0;
    FakeDataServer server(options);
    const quint16 port = server.listen();
    ASSERT_NE(port, 0);
    // A command "mark <ms>" starts a wait of that length. 900 ms before its
    // end Orvane is held (SIGSTOP) for 600 ms, as if it had been busy; the
    // server sends a burst of 1,000 rows meanwhile besides its steady rows, so
    // that they wait in the link and arrive all at once when Orvane goes on,
    // 300 ms before the end.
    qint64 pid = 0;
    QObject::connect(&server, &FakeDataServer::commandReceived, [&](const QString& text) {
        bool ok = false;
        const int waitMs = text.section(QLatin1Char('\t'), 1, 1).toInt(&ok);
        if (!ok || pid <= 0) return;
        QTimer::singleShot(waitMs - 900, &server, [&] { ::kill(pid_t(pid), SIGSTOP); });
        QTimer::singleShot(waitMs - 800, &server, [&] { server.sendBurst(1000); });
        QTimer::singleShot(waitMs - 300, &server, [&] { ::kill(pid_t(pid), SIGCONT); });
    });

    testsupport::ProcessMarker marker;
    QProcess orvane;
    testsupport::prepareOrvaneProcess(orvane, dir.filePath("config"), dir.filePath("data"), marker);
    orvane.start(program, {settings, script, advanced, dir.filePath("run.txt"),
                           QStringLiteral("/tcpRemote.exe:127.0.0.1:%1").arg(port),
                           "/tcpnone.exe", "/n", "/s"});
    ASSERT_TRUE(orvane.waitForStarted(10000));
    pid = orvane.processId();
    // However the test ends, Orvane goes on and is ended.
    struct End {
        QProcess& orvane;
        qint64& pid;
        ~End() {
            if (pid > 0) ::kill(pid_t(pid), SIGCONT);
            if (orvane.state() != QProcess::NotRunning) testsupport::endWithSigterm(orvane);
        }
    } end{orvane, pid};

    // Three 2 s waits (and the 3 s waits between them), each with its burst.
    struct Wait {
        int ms = 0;
        qint64 lateMs = 0;
    };
    std::vector<Wait> waits;
    auto collect = [&] {
        waits.clear();
        const auto& c = server.commands();
        for (std::size_t i = 0; i + 1 < c.size(); ++i) {
            bool ok = false;
            const int ms = c[i].text.section(QLatin1Char('\t'), 1, 1).toInt(&ok);
            if (!ok || !c[i + 1].text.contains(QLatin1String("end"))) continue;
            // One 10 ms step pause lies between the wait and the command after it.
            waits.push_back({ms, c[i + 1].atMs - c[i].atMs - ms - 10});
        }
        int twoSecond = 0;
        for (const Wait& w : waits) twoSecond += w.ms == 2000 ? 1 : 0;
        return twoSecond >= 3 || orvane.state() == QProcess::NotRunning;
    };
    const bool ran = testsupport::waitFor(collect, 90000);
    const std::string output = orvane.readAll().toStdString();
    ASSERT_TRUE(ran && orvane.state() == QProcess::Running) << output;
    EXPECT_GE(server.rowsSent(), 3000);
    // The middle one of the three: a single wait may also have met this
    // machine's other work.
    std::vector<qint64> late;
    for (const Wait& w : waits) {
        if (w.ms == 2000) late.push_back(w.lateMs);
    }
    ASSERT_GE(late.size(), 3u);
    std::sort(late.begin(), late.end());
    const qint64 median = late[late.size() / 2];
    std::string all;
    for (const qint64 l : late) all += std::to_string(l) + " ms ";
    // Worked through in one piece, the burst holds a wait back by the whole
    // burst's work, most of a second; the limit leaves room for a CI machine
    // of two cores running other tests beside this one.
    EXPECT_LE(median, 300) << "the 2 s waits ended late by " << all;
    EXPECT_GE(median, -300) << "the 2 s waits ended late by " << all;
    // The last ping passed all the rows Orvane still held within a second.
    ASSERT_FALSE(server.pingLatencies().empty());
    testsupport::waitFor([&] { return server.oldestPingAgeMs() < 1000; }, 10000);
    EXPECT_LT(server.oldestPingAgeMs(), 1000);

    EXPECT_TRUE(testsupport::endWithSigterm(orvane)) << output;
}
