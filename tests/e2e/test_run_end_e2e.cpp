// The programs as the run command starts them: two simulated devices, the
// data server reading them with its settings in a file of the run (named by
// RYX_SERVER_SETTINGS, which every program of the run inherits), and Orvane
// recording from it with a chart pen that feeds a fit. Whatever ends Orvane,
// it ends by itself with its LOG file complete and without leaving a data
// server of its own; a server that dies is started again for its link and
// records the devices.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

#include "platform/process_table.h"
#include "shell/settings_store.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::waitFor;

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The data lines of a LOG file (a counter first).
QList<QByteArray> dataLines(const QByteArray& log) {
    QList<QByteArray> lines;
    for (const QByteArray& l : log.split('\n')) {
        if (!l.isEmpty() && l.at(0) >= '0' && l.at(0) <= '9') lines << l.trimmed();
    }
    return lines;
}

// Unit 1's channel c of a data line (after the counter and the time).
double channel(const QByteArray& line, int c) {
    return line.split('\t').value(1 + c).replace(',', '.').toDouble();
}
double firstChannel(const QByteArray& line) { return channel(line, 1); }
// The second simulated device's first channel.
double secondDevicesFirstChannel(const QByteArray& line) { return channel(line, 9); }

class RunningSystem : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Orvane", "tcpRyx_Server", "ryx_simulator"}) {
            ASSERT_TRUE(QFileInfo(bin(name)).isExecutable()) << name;
        }
        ASSERT_TRUE(dir.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("RYX_SERVER_SETTINGS", path("server/Ryx_Server.conf"));
        marker.addTo(env);

        simulator.setProcessEnvironment(env);
        simulator.start(bin("ryx_simulator"),
                        {path("ports"), "--devices", "2", "--write-def", path("def")});
        ASSERT_FALSE(testsupport::waitForLine(simulator, "ready").isEmpty())
            << simulator.readAllStandardError().toStdString();

        // The server's settings of this run: what a server started again
        // reads as well.
        shell::SettingsStore settings(path("server/Ryx_Server.conf"));
        settings.write({{"Settings", "COM Port0", "1"},
                        {"Settings", "COM Port1", "2"},
                        {"Settings", "PortFolder", path("ports")},
                        {"Settings", "DefFolder", path("def")}});
        server.setProcessEnvironment(env);
        server.start(bin("tcpRyx_Server"), {"--minimized", "--port", "0"});
        const QString listening = testsupport::waitForLine(server, "listening 127.0.0.1:");
        ASSERT_FALSE(listening.isEmpty()) << server.readAllStandardError().toStdString();
        port = listening.mid(QStringLiteral("listening 127.0.0.1:").size()).trimmed();

        // Orvane's settings: set up once ("Events File"), no autostart, the
        // LOG file from the command line.
        shell::SettingsStore orvaneSettings(path("config/Orvane/Orvane.conf"));
        orvaneSettings.write({{"Options", "Events File", "1"}, {"Options", "LOG File", "0"}});
        QFile::copy(QStringLiteral(ORVANE_SOURCE_DIR "/tools/simulated_devices.ini"),
                    path("charts.ini"));
        // A fit on the pen "I2 dev1" of the first chart.
        QFile adf(path("pen_fit.adf"));
        ASSERT_TRUE(adf.open(QIODevice::WriteOnly));
        adf.write("\"Version 1.0\"\r\n\"Fit I2 dev1\",\"Mean\",\"5\",\"0\",\"1\"\r\n");
    }

    void TearDown() override {
        testsupport::endWithSigterm(orvane, 10000);
        testsupport::endWithSigterm(server, 10000);
        testsupport::endWithSigterm(simulator, 10000);
        // A server that Orvane started carries the marker and ends with it.
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    static QString bin(const char* name) { return QDir(testsupport::binDir()).filePath(name); }

    // Orvane recording into `log`, its primary server the local tcpRyx_Server
    // on this run's port, so that it would start one itself when none answers.
    void startOrvane() {
        orvane.setProcessEnvironment(env);
        orvane.start(bin("Orvane"), {path("charts.ini"), path("pen_fit.adf"), log,
                                     "/tcpRyx_Server.exe:" + port, "/tcpnone.exe", "/n", "/s"});
        ASSERT_TRUE(orvane.waitForStarted(10000));
    }
    bool recordedLines(int n, int ms = 60000) {
        return waitFor([&] { return dataLines(contentsOf(log)).size() >= n; }, ms);
    }
    std::string output() {
        seenOutput +=
            QString::fromLocal8Bit(orvane.readAllStandardOutput() + orvane.readAllStandardError());
        return seenOutput.toStdString();
    }

    // The data servers of this test's processes that run now, the one the
    // test started among them.
    QList<qint64> runningServers() const {
        QList<qint64> servers;
        for (qint64 pid : platform::processesWithEnvironmentEntry(marker.environmentEntry())) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            if (!comm.open(QIODevice::ReadOnly)) continue;
            if (comm.readAll().trimmed() == "tcpRyx_Server" && platform::processRunning(pid)) {
                servers << pid;
            }
        }
        return servers;
    }

    void endBySignal(int signalNumber, bool serverFirst);

    // The LOG file ends with its whole trailer.
    void expectCompleteLog() {
        const QByteArray text = contentsOf(log);
        EXPECT_TRUE(text.startsWith("Created: ")) << text.left(200).constData();
        EXPECT_TRUE(text.endsWith("[Script End]\r\n\r\n")) << text.right(300).constData();
        int at = text.indexOf("\r\nStart: ");
        EXPECT_GT(at, 0);
        for (const char* line : {"[Comments]", "[Advanced data]", "[Settings]", "[Script]"}) {
            SCOPED_TRACE(line);
            const int next = text.indexOf(QByteArray(line) + "\r\n", at);
            EXPECT_GT(next, at);
            if (next > at) at = next;
        }
        EXPECT_TRUE(text.contains("\"Fit I2 dev1\"")) << "the fit row is in the trailer";
    }

    QTemporaryDir dir;
    testsupport::ProcessMarker marker;
    QProcessEnvironment env;
    QProcess simulator;
    QProcess server;
    QProcess orvane;
    QString port;
    QString seenOutput;
    QString log = path("runs/run1.txt");
};

// A small tmpfs mounted for the life of the object, where this machine lets
// the test mount one.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder) : m_folder(folder) {
        QDir().mkpath(folder);
        m_mounted =
            QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", folder}) == 0;
    }
    ~SmallDisk() {
        if (m_mounted) QProcess::execute("umount", {"-l", m_folder});
    }
    bool mounted() const { return m_mounted; }

    // Writes a file until the disk takes no more.
    void fill() const {
        QFile filler(QDir(m_folder).filePath("filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {
        }
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

// Orvane is ended by `signalNumber`, `serverFirst`: the server got SIGINT
// half a second before (Ctrl+C of the run command reaches every program of
// it). Orvane ends by itself within a few seconds, asks nothing about the
// fit's chart, writes the LOG trailer, and starts no data server on its way
// out.
void RunningSystem::endBySignal(int signalNumber, bool serverFirst) {
    QDir().mkpath(QFileInfo(log).absolutePath());
    startOrvane();
    ASSERT_TRUE(recordedLines(5)) << output();

    if (serverFirst) {
        ::kill(pid_t(server.processId()), SIGINT);
        ASSERT_TRUE(waitFor([&] { return server.state() == QProcess::NotRunning; }, 10000));
        waitFor([] { return false; }, 500);
    }
    ::kill(pid_t(orvane.processId()), signalNumber);
    const bool ended = waitFor([&] { return orvane.state() == QProcess::NotRunning; }, 10000);
    ASSERT_TRUE(ended) << output();
    EXPECT_EQ(orvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(orvane.exitCode(), 0) << output();
    EXPECT_FALSE(QString::fromStdString(output()).contains("data source for a Fit")) << output();
    expectCompleteLog();

    const QList<qint64> servers = runningServers();
    if (serverFirst) {
        EXPECT_TRUE(servers.isEmpty()) << "a server started while Orvane ended";
    } else {
        EXPECT_EQ(servers, QList<qint64>{server.processId()});
    }
}

TEST_F(RunningSystem, SigtermEndsOrvaneWithItsLogComplete) { endBySignal(SIGTERM, false); }

TEST_F(RunningSystem, CtrlCOfTheRunEndsOrvaneWithoutStartingAServer) { endBySignal(SIGINT, true); }

// The LOG file on a disk that fills up: SIGTERM still ends Orvane at once,
// and what could not be written is said on standard error and in the
// program's log, not in a box that nobody answers.
TEST_F(RunningSystem, AFullDiskDoesNotHoldOrvaneOnASignal) {
    SmallDisk disk(path("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    log = QDir(path("disk")).filePath("run1.txt");
    startOrvane();
    ASSERT_TRUE(recordedLines(3)) << output();
    disk.fill();

    ::kill(pid_t(orvane.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return orvane.state() == QProcess::NotRunning; }, 10000)) << output();
    EXPECT_EQ(orvane.exitStatus(), QProcess::NormalExit);
    const QString errors = QString::fromStdString(output());
    const QString reason = QStringLiteral("The end sections could not be written to ") + log;
    EXPECT_TRUE(errors.contains(reason)) << output();
    EXPECT_TRUE(contentsOf(path("data/Orvane/Orvane.log")).contains(reason.toUtf8()));
    // The rows that the disk took are there; the trailer is not.
    EXPECT_GE(dataLines(contentsOf(log)).size(), 3);
}

// The data server killed during a recording: Orvane starts it again on its
// link's port, the server finds the devices through its own settings, and the
// rows after the restart hold the devices' values, not zeros. One server
// runs afterwards, not two.
TEST_F(RunningSystem, AServerKilledDuringARecordingIsStartedAgainAndRecordsTheDevices) {
    QDir().mkpath(QFileInfo(log).absolutePath());
    startOrvane();
    ASSERT_TRUE(recordedLines(5)) << output();
    const QList<QByteArray> before = dataLines(contentsOf(log));
    for (const QByteArray& line : before) ASSERT_NE(firstChannel(line), 0.0) << line.constData();

    const qint64 killed = server.processId();
    server.kill();
    ASSERT_TRUE(server.waitForFinished(10000));
    const int linesAtKill = dataLines(contentsOf(log)).size();

    ASSERT_TRUE(waitFor([&] { return !runningServers().isEmpty(); }, 30000)) << output();
    ASSERT_TRUE(recordedLines(linesAtKill + 10, 60000)) << output();
    const QList<QByteArray> after = dataLines(contentsOf(log)).mid(linesAtKill);
    for (const QByteArray& line : after) {
        EXPECT_NE(firstChannel(line), 0.0) << line.constData();
        EXPECT_NE(secondDevicesFirstChannel(line), 0.0) << line.constData();
    }

    const QList<qint64> servers = runningServers();
    ASSERT_EQ(servers.size(), 1);
    EXPECT_NE(servers.front(), killed);
    QByteArray cmdline = contentsOf(QStringLiteral("/proc/%1/cmdline").arg(servers.front()));
    EXPECT_TRUE(cmdline.contains(QByteArray("--port\0", 7) + port.toLatin1() + '\0'))
        << cmdline.replace('\0', ' ').constData();

    EXPECT_TRUE(testsupport::endWithSigterm(orvane, 10000)) << output();
    expectCompleteLog();
}

}  // namespace
