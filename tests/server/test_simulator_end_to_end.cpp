/*
 * Runs the simulator program as a child process with two devices and lets a real acquisition
 * engine talk to it through pseudo-terminals. The test compares what the engine decoded with what
 * the simulator printed, and steers the simulator through commands on its standard input. It is
 * one long sequence: the stored port numbers lead to the scan, the scan to the running engine, and
 * each later step builds on the state left by the one before. The port marks follow this path,
 * Yellow after the scan, Green while frames arrive and Red once the simulator has gone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "server/acquisition_engine.h"
#include "server/settings_keys.h"
#include "shell/settings_store.h"
#include "tests/support/test_support.h"

using namespace server;

namespace {

// The simulator program on pseudo-terminals, ended when the test ends.
class Simulator {
public:
    // start() does not wait for the program to be up, so waitReady() has to succeed before its
    // ports are used.
    explicit Simulator(const QString& folder, const QStringList& extra) {
        m_process.setProgram(QDir(testsupport::binDir()).filePath(QStringLiteral("ryx_simulator")));
        m_process.setArguments(QStringList{folder} + extra);
        m_process.start();
    }
    ~Simulator() { stop(); }

    bool waitReady() {
        return testsupport::waitFor(
            [this] {
                read();
                return m_out.contains(QStringLiteral("ready"));
            },
            10000);
    }
    // Moves the output received since the last call into the collected lists. errors() and out()
    // do not call it, so a wait on them must call read() in its loop.
    void read() {
        m_out += QString::fromLocal8Bit(m_process.readAllStandardOutput())
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
    }
    // The values the simulator printed for frames of COM<port>, newest last.
    QStringList framesOf(int port) {
        read();
        // The blank after the number keeps COM4 from also matching COM40.
        const QString prefix = QStringLiteral("frame COM%1 ").arg(port);
        QStringList l;
        for (const QString& line : m_out)
            if (line.startsWith(prefix)) l << line.mid(prefix.size());
        return l;
    }
    const QString& errors() const { return m_err; }
    QStringList& out() { return m_out; }
    void command(const QByteArray& line) { m_process.write(line + '\n'); }
    // Asks the program to end first, so that it can tidy up, and kills it only after five seconds.
    // The last read() collects its closing output. A second call, as from the destructor after an
    // explicit stop(), returns at once.
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        read();
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QStringList m_out;
    QString m_err;
};

// What the server shows of a device in the simulator's print form:
// channels 1..6, the temperature and the device ID.
QString shownValues(const DeviceState& d) {
    QStringList v;
    // Index 7 is the temperature. Two decimals match the simulator's printed form, because the
    // result is compared as text.
    for (int c = 1; c <= 7; ++c) v << QString::number(d.readings.chnRaw[c], 'f', 2);
    // Drops the first three characters, so a status of "ID=1004" leaves "1004".
    v << d.readings.status.mid(3);
    return v.join(QLatin1Char(' '));
}

}  // namespace

TEST(SimulatorEndToEnd, SerialLayerDecodesWhatTheSimulatorSent) {
    testsupport::ScopedConfigHome home;
    QTemporaryDir dir;
    // Locals are destroyed in reverse order: declaring dir before sim ends the simulator before
    // its folder is removed.
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("ports"));
    Simulator sim(folder,
                  {QStringLiteral("--devices"), QStringLiteral("2"), QStringLiteral("--first-port"),
                   QStringLiteral("4"), QStringLiteral("--rate"), QStringLiteral("20"),
                   QStringLiteral("--print-frames")});
    ASSERT_TRUE(sim.waitReady()) << sim.errors().toStdString();
    EXPECT_TRUE(sim.out().contains(QStringLiteral("COM4 ") +
                                   QFileInfo(folder + "/COM4").symLinkTarget() +
                                   QStringLiteral(" ") + folder + QStringLiteral("/COM4")))
        << sim.out().join('\n').toStdString();

    shell::SettingsStore settings(shell::SettingsStore::userFilePath(keys::kApplication));
    // The folder and port numbers have to be stored before the port map and the engine are built
    // from these settings. Device 1 gets COM4 and device 2 COM5.
    settings.write(keys::kSettings, keys::kPortFolder.key(), folder);
    settings.write(keys::kSettings, keys::comPortKey(1), QStringLiteral("4"));
    settings.write(keys::kSettings, keys::comPortKey(2), QStringLiteral("5"));
    // Only the simulator's links count as ports here, whatever the machine has.
    PortMap map(portFolderFromSettings(settings), QString());
    ASSERT_EQ(map.folder(), folder);
    ChannelTables tables;
    SystemClock clock;
    AcquisitionEngine engine(tables, settings, clock, serialPortFactory(map),
                             shell::DecimalChars::point());

    // The spy is attached before the scan starts, so the finishing signal cannot be missed.
    QSignalSpy scanned(&engine, &AcquisitionEngine::scanFinished);
    engine.ScanComPorts();
    ASSERT_TRUE(testsupport::waitFor([&] { return scanned.count() == 1; }, 20000));
    EXPECT_EQ(engine.device(1).portList, (QStringList{"X", "4", "5"}));
    ASSERT_EQ(engine.device(1).mark, PortMark::Yellow);
    ASSERT_EQ(engine.device(2).mark, PortMark::Yellow);

    engine.start();
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return engine.device(1).mark == PortMark::Green &&
                   engine.device(2).mark == PortMark::Green;
        },
        10000));

    // The newest values the server decoded are among the frames the simulator
    // says it sent.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        bool matched = false;
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                // Read anew on each poll, since the engine keeps decoding while the simulator's
                // printed lines may arrive later than the frames themselves.
                const QString shown = shownValues(engine.device(n));
                // Device n sits on COM(3 + n), so device 2 is compared with the frames of COM5.
                matched = sim.framesOf(3 + n).contains(shown);
                return matched;
            },
            10000))
            << shownValues(engine.device(n)).toStdString();
        EXPECT_EQ(engine.device(n).labels[8], QStringLiteral("ID=%1").arg(1003 + n));
        EXPECT_NEAR(engine.device(n).readings.chnRaw[7], 25.0, 1.0);
    }

    // A periodic request gets data lines averaging the frames.
    QSignalSpy lines(&engine, &AcquisitionEngine::dataLine);
    engine.AnalogIn(QStringLiteral("Orvane"), QStringLiteral("500\t1"));
    ASSERT_TRUE(testsupport::waitFor([&] { return lines.count() >= 2; }, 10000));
    // Cuts the first 16 characters off the line and splits the rest at tabs. Of the 67 fields,
    // number 1 is the first channel's value and number 65 the count of averaged frames: 20 per
    // second for 500 ms gives about 10.
    const QStringList fields = lines.last().at(1).toString().mid(16).split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 67);
    EXPECT_NEAR(fields[1].toDouble(), 20 * 4 + 5, 4.0);  // device 1 channel 1 drifts around 85
    EXPECT_GE(fields[65].toInt(), 5);                    // about 10 frames in half a second

    // Type 2 and 5 frames on request, with the measurement frames paused so
    // that none follows them in the same tick.
    sim.command("pause 5");
    sim.command("error 5 9");
    // This wait is also a marker. Bytes of one port arrive in order, so once "Error 9" shows, the
    // measurement frames sent before it have been decoded and the values saved next stay put.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return engine.device(2).labels[8] == "Error 9"; }, 5000));
    const double before = engine.device(2).readings.chnRaw[1];
    const int frames = engine.device(2).frameCount;
    sim.command("temp 5");
    // The count must rise by exactly one. That frame brings a temperature only, so channel 1 and
    // the error label have to remain as they were.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return engine.device(2).frameCount == frames + 1; }, 5000));
    EXPECT_EQ(engine.device(2).readings.chnRaw[1], before);
    EXPECT_NEAR(engine.device(2).readings.chnRaw[7], 25.0, 1.0);
    EXPECT_EQ(engine.device(2).labels[8], QStringLiteral("Error 9"));
    sim.command("resume 5");
    // A measurement frame after the pause replaces the error label with the ID.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return engine.device(2).labels[8] == "ID=1005"; }, 5000));

    // The service frame reaches the device.
    ASSERT_TRUE(engine.writeServiceFrame(3, 0, 1, 128));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            // errors() returns only what read() has gathered, so without this call the loop would
            // never see the simulator's report.
            sim.read();
            return sim.errors().contains(
                QStringLiteral("COM4: service frame HW=3 hw=0 Ser=1 Tcor=128"));
        },
        5000))
        << sim.errors().toStdString();

    // The simulator ends while its ports are open: it removes its links, and
    // the server closes the ports and finds nothing to re-open.
    engine.setDeviceTimeoutMs(300);
    sim.stop();
    // A simulator that had to be killed would not report a normal exit, so this also shows that it
    // ended on request.
    EXPECT_EQ(sim.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.process().exitCode(), 0);
    EXPECT_FALSE(QFileInfo(folder + "/COM4").isSymLink());
    EXPECT_FALSE(QFileInfo(folder + "/COM5").isSymLink());
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return engine.device(1).mark == PortMark::Red && engine.device(2).mark == PortMark::Red;
        },
        10000));
    // Losing the port leaves the stored choice alone: device 1 is still assigned to COM4.
    EXPECT_EQ(settings.read(keys::kSettings, keys::comPortKey(1), QString()), QStringLiteral("4"));
    engine.stop();
    engine.closePorts();
}
