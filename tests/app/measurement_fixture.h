#pragma once

// A whole measurement in this process: the program object on the offscreen
// platform starts the real data server from its program folder, the server
// reads the simulated devices, and the rows end up in the LOG file.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "app/orvane_program.h"
#include "platform/dialogs.h"
#include "server/channel_tables.h"
#include "server/settings_file.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/settings_store.h"
#include "shell/shell_windows.h"
#include "shell/start_procedure.h"
#include "tests/app/program_end.h"
#include "tests/support/test_support.h"

namespace apptest {

using testsupport::waitFor;

inline bool processRuns(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

// Ends a process this test caused to run, by its id.
inline void endProcess(qint64 pid) {
    if (!processRuns(pid)) return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!waitFor([pid] { return !processRuns(pid); }, 15000)) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

inline quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The device simulator as a child of the test, with its printed frames.
class Simulator {
public:
    // Devices 1..`devices` on COM1, COM2, ...
    explicit Simulator(const QString& portFolder, int devices = 1) {
        m_process.setProgram(QDir(testsupport::binDir()).filePath(QStringLiteral("ryx_simulator")));
        m_process.setArguments({portFolder, QStringLiteral("-n"), QString::number(devices),
                                QStringLiteral("--rate"), QStringLiteral("10"),
                                QStringLiteral("--print-frames")});
        m_process.start();
    }
    ~Simulator() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool waitReady() {
        return waitFor(
                   [this] {
                       read();
                       return m_lines.contains(QStringLiteral("ready")) ||
                              m_process.state() == QProcess::NotRunning;
                   },
                   20000) &&
               m_lines.contains(QStringLiteral("ready"));
    }
    void read() {
        m_lines += QString::fromLocal8Bit(m_process.readAllStandardOutput())
                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Every value the device sent on channel `channel` (1..7) so far.
    std::vector<double> values(int channel) {
        read();
        const QString prefix = QStringLiteral("frame COM1 ");
        std::vector<double> v;
        for (const QString& line : m_lines) {
            if (!line.startsWith(prefix)) continue;
            const QStringList f = line.mid(prefix.size()).split(QLatin1Char(' '));
            if (f.size() >= channel) v.push_back(f.at(channel - 1).toDouble());
        }
        return v;
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QStringList m_lines;
};

struct DataLine {
    qint64 counter = 0;
    double minutes = 0;
    QStringList fields;
};

class Measurement : public ::testing::Test {
protected:
    void SetUp() override {
        const QString server =
            QDir(testsupport::binDir()).filePath(QStringLiteral("tcpRyx_Server"));
        if (!QFileInfo(server).isExecutable()) GTEST_SKIP() << "tcpRyx_Server is not built";
        ASSERT_TRUE(folder.isValid());
        // The program folder: a copy of the server program beside its hardware
        // settings file, which calibrates channel 1 of the first device.
        const QString copy = folder.filePath(QStringLiteral("tcpRyx_Server"));
        ASSERT_TRUE(QFile::copy(server, copy));
        ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(server)));
        server::ChannelTables tables;
        tables.chnOffset[server::ChannelTables::index(1, 1)] = 10.0f;
        tables.chnGain[server::ChannelTables::index(1, 1)] = 2.0f;
        describeChannels(tables);
        ASSERT_TRUE(
            server::WriteSettingsFile(server::defaultSettingsFilePath(folder.path()), tables).ok);

        ports = folder.filePath(QStringLiteral("ports"));
        simulator = std::make_unique<Simulator>(ports, simulatedDevices());
        ASSERT_TRUE(simulator->waitReady()) << simulator->errors().toStdString();

        port = freePort();
        shell::SettingsStore serverStore(
            shell::SettingsStore::userFilePath(QStringLiteral("Ryx_Server")));
        serverStore.write(QStringLiteral("Settings"), QStringLiteral("TCPPort"),
                          QString::number(port));
        serverStore.write(QStringLiteral("Settings"), QStringLiteral("PortFolder"), ports);
        for (int d = 0; d < simulatedDevices(); ++d) {
            serverStore.write(QStringLiteral("Settings"), QStringLiteral("COM Port%1").arg(d),
                              QString::number(d + 1));
        }

        app = std::make_unique<shell::AppContext>();
        app->store.write(QStringLiteral("Options"), QStringLiteral("RemotePort"),
                         QString::number(port));
        shell::Main(*app, startCommandLine());
        ASSERT_EQ(app->servers.PrimaryServer, QStringLiteral("Ryx_Server"));

        app::OrvaneProgram::Options options;
        options.programFolder = folder.path();
        options.autosaveFolder = folder.filePath(QStringLiteral("autosave"));
        options.timing.reconnectMs = 500;
        options.timing.infoRequestMs = 500;
        options.timing.primaryConnectDelayMs = 200;
        options.timing.connectDelayMs = 200;
        options.timing.serverPollMs = 100;
        options.timing.serverWaitLimitMs = 30000;
        program = std::make_unique<app::OrvaneProgram>(*app, dialogs, options);
        QObject::connect(&program->comm().dataClient(), &comm::frmDataClient::ServerProgramStarted,
                         [this](const QString&, qint64 pid) { serverPids.push_back(pid); });
        program->start();
        // The second start stage (and its automatic LOG file) stays away: this
        // test makes its LOG file once the server has described its devices.
        program->windows().splash().Timer1.setInterval(24 * 3600 * 1000);
    }

    // The program's command line; a test writes the files it names here.
    virtual QString startCommandLine() { return QStringLiteral("Orvane"); }
    // Names and units of the channels in the server's hardware settings file;
    // none unless a test gives them.
    virtual void describeChannels(server::ChannelTables& tables) {}
    // The simulated devices the server reads, on COM1, COM2, ...
    virtual int simulatedDevices() const { return 1; }

    void TearDown() override {
        endProgram(program);
        for (qint64 pid : serverPids) endProcess(pid);
        simulator.reset();
    }

    bool connected() {
        return program->comm().dataClient().tcp().ConnectState() == QLatin1String("Connected");
    }
    qint32 counts() { return program->recording().acquisitionState().Counts; }
    bool countsReach(qint32 n, int ms = 30000) {
        return waitFor([&] { return counts() >= n; }, ms);
    }

    std::vector<DataLine> dataLines(const QString& path, int* startLines) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        std::vector<DataLine> lines;
        *startLines = 0;
        const QStringList all = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
        for (const QString& l : all) {
            if (l.startsWith(QStringLiteral("Start: "))) ++*startLines;
            if (l.isEmpty() || !l.at(0).isDigit()) continue;
            DataLine d;
            d.fields = l.split(QLatin1Char('\t'));
            bool ok1 = false;
            bool ok2 = false;
            d.counter = d.fields.value(0).toLongLong(&ok1);
            d.minutes = d.fields.value(1).toDouble(&ok2);
            if (ok1 && ok2) lines.push_back(d);
        }
        return lines;
    }

    QTemporaryDir folder;
    testsupport::ScopedConfigHome home;
    QString ports;
    quint16 port = 0;
    std::unique_ptr<Simulator> simulator;
    std::unique_ptr<shell::AppContext> app;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<app::OrvaneProgram> program;
    std::vector<qint64> serverPids;
};

}  // namespace apptest
