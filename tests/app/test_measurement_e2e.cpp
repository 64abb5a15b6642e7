// A whole measurement in this process: the program object on the offscreen
// platform starts the real data server from its program folder, the server
// reads the simulated devices, and the rows end up in the LOG file.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "app/orvane_program.h"
#include "charts/engine/frm_chart.h"
#include "platform/dialogs.h"
#include "server/channel_tables.h"
#include "server/settings_file.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/settings_store.h"
#include "shell/shell_windows.h"
#include "shell/start_procedure.h"
#include "tests/comm/qt_print.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::waitFor;

bool processRuns(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

// Ends a process this test caused to run, by its id.
void endProcess(qint64 pid) {
    if (!processRuns(pid)) return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!waitFor([pid] { return !processRuns(pid); }, 15000)) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The device simulator as a child of the test, with its printed frames.
class Simulator {
public:
    explicit Simulator(const QString& portFolder) {
        m_process.setProgram(QDir(testsupport::binDir()).filePath(QStringLiteral("ryx_simulator")));
        m_process.setArguments({portFolder, QStringLiteral("-n"), QStringLiteral("1"),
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
        ASSERT_TRUE(
            server::WriteSettingsFile(server::defaultSettingsFilePath(folder.path()), tables).ok);

        ports = folder.filePath(QStringLiteral("ports"));
        simulator = std::make_unique<Simulator>(ports);
        ASSERT_TRUE(simulator->waitReady()) << simulator->errors().toStdString();

        port = freePort();
        shell::SettingsStore serverStore(
            shell::SettingsStore::userFilePath(QStringLiteral("Ryx_Server")));
        serverStore.write(QStringLiteral("Settings"), QStringLiteral("TCPPort"),
                          QString::number(port));
        serverStore.write(QStringLiteral("Settings"), QStringLiteral("PortFolder"), ports);
        serverStore.write(QStringLiteral("Settings"), QStringLiteral("COM Port0"),
                          QStringLiteral("1"));

        app = std::make_unique<shell::AppContext>();
        app->store.write(QStringLiteral("Options"), QStringLiteral("RemotePort"),
                         QString::number(port));
        shell::Main(*app, QStringLiteral("Orvane"));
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

    void TearDown() override {
        if (program) {
            bool ended = false;
            QObject::connect(program.get(), &app::OrvaneProgram::programEnded,
                             [&ended] { ended = true; });
            program->requestTermination();
            EXPECT_TRUE(waitFor([&] { return ended; }, 20000));
            program.reset();
        }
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

}  // namespace

TEST_F(Measurement, RecordsPausesResumesSurvivesAServerLossAndStops) {
    // The program starts its data server and learns the devices.
    ASSERT_TRUE(waitFor([&] { return connected(); }, 60000))
        << program->linkStatus(comm::kPrimarySource).toStdString();
    ASSERT_TRUE(waitFor([&] { return program->comm().serverInfo().InstalledUnits == 4; }, 20000));
    ASSERT_TRUE(
        waitFor([&] { return !program->comm().serverInfo().PrimaryContextMenu.isEmpty(); }, 20000));
    ASSERT_EQ(serverPids.size(), 1u);

    shell::frmTerminal& t = program->terminal();
    const QString logPath = folder.filePath(QStringLiteral("run1.txt"));
    program->recording().logFiles().makeNewLOGFile(logPath);
    ASSERT_TRUE(program->recording().logWriter().isOpen());
    t.dt_get_show->setEditText(QStringLiteral("0.5"));
    // Two charts draw the rows live (their picture is kept for a look by eye).
    t.mnuGraph->trigger();
    t.mnuGraph->trigger();
    ASSERT_EQ(program->charts().collection().NrChilds(), 2);
    {
        // Chart 1: four currents of device 1; chart 2: the temperatures of both
        // devices (the second on the right axis). The properties dialog that
        // normally sets these comes with the chart configuration.
        namespace slot = charts::pen_slot;
        charts::ChartTables& tables = program->charts().tables();
        const struct {
            int chart, pen, unit, channel, axis;
        } pens[] = {{1, 0, 1, 1, 0}, {1, 1, 1, 2, 0}, {1, 2, 1, 3, 0}, {1, 3, 1, 4, 0},
                    {2, 0, 1, 7, 0}, {2, 1, 2, 7, 1}};
        for (const auto& p : pens) {
            tables.setPenSettings(p.chart, p.pen, slot::kDrawn, 1);
            tables.setPenSettings(p.chart, p.pen, slot::kColor, float(p.pen + 9));
            tables.setPenSettings(p.chart, p.pen, slot::kUnit, float(p.unit));
            tables.setPenSettings(p.chart, p.pen, slot::kChannel, float(p.channel));
            tables.setPenSettings(p.chart, p.pen, slot::kSecUnit, -1);
            tables.setPenSettings(p.chart, p.pen, slot::kAxis, float(p.axis));
        }
        for (int n = 1; n <= 2; ++n) {
            charts::frmChart* chart = program->charts().collection().GRFchilds(n);
            ASSERT_NE(chart, nullptr);
            // As the dialog leaves a chart after a pen edit: pens and channels,
            // then the windows and the Y axes (shown, with their fix boxes).
            chart->SetChnPointers();
            chart->init_GRAPH();
            chart->init_GRAPHScales();
            chart->setCaptions();
        }
    }

    // Record.
    program->recording().acquisition().Record_Click();
    EXPECT_TRUE(t.mnuStop->isEnabled());
    EXPECT_FALSE(t.mnuRecord->isEnabled());
    ASSERT_TRUE(countsReach(6)) << "rows: " << counts();

    // Pause: the rows stop (one may still be on its way).
    program->recording().acquisition().Pause_Click();
    EXPECT_TRUE(program->recording().acquisition().acquisitionPaused());
    const qint32 atPause = counts();
    QElapsedTimer paused;
    paused.start();
    waitFor([] { return false; }, 2000);
    EXPECT_LE(counts(), atPause + 1);
    const qint32 beforeResume = counts();

    // Resume: the rows come again, later on the time axis by the pause.
    program->recording().acquisition().Pause_Click();
    const double pauseMinutes = paused.elapsed() / 60000.0;
    EXPECT_FALSE(program->recording().acquisition().acquisitionPaused());
    ASSERT_TRUE(countsReach(beforeResume + 4)) << "rows: " << counts();

    // The server program dies: the link is restored with a new server, which
    // is asked for rows again because the acquisition is still on.
    const qint64 first = serverPids.front();
    ::kill(static_cast<pid_t>(first), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return !connected(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return serverPids.size() >= 2 && connected(); }, 60000))
        << program->linkStatus(comm::kPrimarySource).toStdString();
    const qint32 afterReconnect = counts();
    ASSERT_TRUE(countsReach(afterReconnect + 4)) << "rows: " << counts();

    // A picture of the main window while recording: a build artifact, not compared.
    const QString artifacts = QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("../artifacts"));
    QDir().mkpath(artifacts);
    t.resize(1280, 800);
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(t.grab().save(QDir(artifacts).filePath(QStringLiteral("orvane_recording.png"))));

    // Stop, then close the LOG file with its trailer.
    program->recording().acquisition().sstop_Click();
    EXPECT_FALSE(t.mnuStop->isEnabled());
    EXPECT_TRUE(t.mnuRecord->isEnabled());
    const qint32 total = counts();
    waitFor([] { return false; }, 1500);
    EXPECT_LE(counts(), total + 1);
    program->recording().logFiles().mnuCloseLog_Click();
    EXPECT_FALSE(program->recording().logWriter().isOpen());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty())
        << dialogs.messageTexts().join(" | ").toStdString();

    int startLines = 0;
    const std::vector<DataLine> lines = dataLines(logPath, &startLines);
    EXPECT_EQ(startLines, 1);
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines.front().counter, 1);

    const std::vector<double> raw = simulator->values(1);
    ASSERT_FALSE(raw.empty());
    const auto [lo, hi] = std::minmax_element(raw.begin(), raw.end());
    double largestStep = 0;
    int rowsWithoutFrames = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(k);
        const DataLine& d = lines[k];
        // counter, time, 4 units of 16 channels, a final TAB
        ASSERT_EQ(d.fields.size(), 2 + 64 + 1);
        if (k > 0) {
            EXPECT_EQ(d.counter, lines[k - 1].counter + 1);
            EXPECT_GT(d.minutes, lines[k - 1].minutes);
            largestStep = std::max(largestStep, d.minutes - lines[k - 1].minutes);
        }
        // A server that has just opened its device may answer before the
        // device's first frame: that row averages no frame (channel 8 counts
        // them) and carries no measurement.
        if (d.fields[2 + 7].toDouble() == 0) {
            ++rowsWithoutFrames;
            continue;
        }
        // Channel 1 of the first device, through offset 10 and gain 2.
        const double value = d.fields[2].toDouble();
        EXPECT_GE(value / 2.0 + 10.0, *lo - 0.01);
        EXPECT_LE(value / 2.0 + 10.0, *hi + 0.01);
        EXPECT_NEAR(d.fields[2 + 6].toDouble(), 25.0, 1.0);  // the device's temperature
    }
    EXPECT_LE(rowsWithoutFrames, 2);
    // The pause shows as a gap on the time axis.
    EXPECT_GE(largestStep, pauseMinutes * 0.8);
}
