#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>

#include "comm/wire_protocol.h"
#include "server/channel_tables.h"
#include "server/settings_file.h"
#include "server/settings_keys.h"
#include "shell/settings_store.h"
#include "tests/server/server_fakes.h"
#include "tests/server_app/server_app_support.h"
#include "tests/support/test_support.h"

using namespace serverapptest;
namespace wire = comm::wire;

namespace {

// A program of the build, ended when the test ends.
class Program {
public:
    Program(const QString& name, const QStringList& args,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
            QProcess::ProcessChannelMode channels = QProcess::SeparateChannels) {
        m_process.setProgram(QDir(testsupport::binDir()).filePath(name));
        m_process.setArguments(args);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(channels);
        m_process.start();
    }
    ~Program() { stop(); }

    void read() {
        m_out += QString::fromLocal8Bit(m_process.readAllStandardOutput())
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
    }
    // The first output line that starts with `prefix`, waiting for it.
    QString waitLine(const QString& prefix, int ms = 20000) {
        QString found;
        testsupport::waitFor(
            [&] {
                read();
                for (const QString& l : m_out) {
                    if (l.startsWith(prefix)) {
                        found = l;
                        return true;
                    }
                }
                return m_process.state() == QProcess::NotRunning;
            },
            ms);
        return found;
    }
    QStringList& out() { return m_out; }
    const QString& errors() const { return m_err; }
    // SIGTERM (or the signal given), then a kill if it does not end.
    bool stop(int ms = 10000, int signalNumber = SIGTERM) {
        if (m_process.state() == QProcess::NotRunning) return true;
        const bool ended = testsupport::endWithSignal(m_process, signalNumber, ms);
        read();
        return ended;
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QStringList m_out;
    QString m_err;
};

// The simulator's printed values of channel c (1..7) of COM<port>.
std::vector<double> printedValues(Program& sim, int port, int channel) {
    sim.read();
    const QString prefix = QStringLiteral("frame COM%1 ").arg(port);
    std::vector<double> v;
    for (const QString& line : sim.out()) {
        if (!line.startsWith(prefix)) continue;
        const QStringList f = line.mid(prefix.size()).split(QLatin1Char(' '));
        if (f.size() >= 7) v.push_back(f.at(channel - 1).toDouble());
    }
    return v;
}

// The server program with the simulator's two devices on COM1 and COM2, its
// own settings store and hardware settings file in a temporary folder.
class ServerProgram : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString configHome() const { return path(QStringLiteral("cfg")); }
    QString storeFile() const {
        return QDir(configHome()).filePath(QStringLiteral("Ryx_Server/Ryx_Server.conf"));
    }
    QProcessEnvironment serverEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    void writeDefFile(const server::ChannelTables& tables) {
        QDir().mkpath(path(QStringLiteral("def")));
        ASSERT_TRUE(server::WriteSettingsFile(
                        server::defaultSettingsFilePath(path(QStringLiteral("def"))), tables)
                        .ok);
    }
    void seedStore() {
        shell::SettingsStore store(storeFile());
        store.write(server::keys::kSettings, server::keys::comPortKey(1), QStringLiteral("1"));
        store.write(server::keys::kSettings, server::keys::comPortKey(2), QStringLiteral("2"));
    }

    void startSimulator(int framesPerSecond = 10) {
        sim = std::make_unique<Program>(
            QStringLiteral("ryx_simulator"),
            QStringList{path(QStringLiteral("ports")), QStringLiteral("-n"), QStringLiteral("2"),
                        QStringLiteral("--rate"), QString::number(framesPerSecond),
                        QStringLiteral("--print-frames")});
        ASSERT_FALSE(sim->waitLine(QStringLiteral("ready")).isEmpty())
            << sim->errors().toStdString();
    }
    // Starts the server; returns its port from "listening 127.0.0.1:PORT".
    quint16 startServer(const QStringList& extra = {}) {
        srv = std::make_unique<Program>(
            QStringLiteral("tcpRyx_Server"),
            QStringList{QStringLiteral("--port-folder"), path(QStringLiteral("ports")),
                        QStringLiteral("--def-folder"), path(QStringLiteral("def"))} +
                extra,
            serverEnv ? *serverEnv : serverEnvironment(),
            mergeServerOutput ? QProcess::MergedChannels : QProcess::SeparateChannels);
        const QString line = srv->waitLine(QStringLiteral("listening "));
        const QString prefix = QStringLiteral("listening 127.0.0.1:");
        if (!line.startsWith(prefix)) return 0;
        return static_cast<quint16>(line.mid(prefix.size()).toUInt());
    }

    void TearDown() override {
        if (srv) srv->stop();
        if (sim) sim->stop();
    }

    // How the next server starts: with standard error among its output lines
    // (what it says there keeps its place before "listening"), in another
    // environment.
    bool mergeServerOutput = false;
    std::optional<QProcessEnvironment> serverEnv;

    std::unique_ptr<Program> sim;
    std::unique_ptr<Program> srv;
};

// The output lines of a program before the one starting with `prefix`.
QStringList linesBefore(Program& program, const QString& prefix) {
    QStringList before;
    for (const QString& line : program.out()) {
        if (line.startsWith(prefix)) break;
        before << line;
    }
    return before;
}

QByteArray keyed(const char* key, const QString& payload = QString()) {
    return wire::keyedMessage(QLatin1String(key), payload);
}

// Field `index` of a data line (0: the time stamp; 8n: device n's samples).
QString dataField(const QByteArray& line, int index) {
    return payloadOf(line).split(QLatin1Char('\t')).value(index);
}

}  // namespace

TEST_F(ServerProgram, ServesTheSimulatorsDevicesThroughTheCalibration) {
    server::ChannelTables tables;
    tables.chnOffset[server::ChannelTables::index(1, 1)] = 10.0f;
    tables.chnGain[server::ChannelTables::index(1, 1)] = 2.0f;
    tables.chnGain[server::ChannelTables::index(2, 3)] = 0.5f;
    tables.chnName[server::ChannelTables::index(1, 1)] = QStringLiteral("glucose");
    writeDefFile(tables);
    seedStore();
    startSimulator();
    const quint16 port = startServer({QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << srv->errors().toStdString();

    Client c(QStringLiteral("Orvane"), port);
    ASSERT_TRUE(c.waitRegistered()) << srv->errors().toStdString();
    ASSERT_TRUE(testsupport::waitFor([&] { return c.messages.size() >= 9; }));
    EXPECT_EQ(c.keys(), descriptionKeys());

    auto got = c.exchange(keyed("Ping:", "0"), 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], QByteArray("Ping:           1"));
    got = c.exchange(keyed("InstalledUnits:", "-1"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(payloadOf(got[0]), QStringLiteral("4"));
    got = c.exchange(keyed("ChnInfo:"));
    ASSERT_EQ(got.size(), 4u);
    const auto unit1 = wire::parseChnInfoPayload(payloadOf(got[0]));
    ASSERT_TRUE(unit1.has_value());
    EXPECT_EQ(unit1->channels[0].name, QStringLiteral("glucose"));
    EXPECT_EQ(unit1->channels[0].offset, 10.0f);
    EXPECT_EQ(unit1->channels[0].gain, 2.0f);

    // Once the devices deliver, a periodic request of 1000 ms gets a line a second.
    c.messages.clear();
    c.sendKeyed(wire::key::kAnalogIn, QStringLiteral("1000\t1"));
    ASSERT_TRUE(testsupport::waitFor([&] { return c.count("data:") >= 4; }, 20000))
        << srv->errors().toStdString();
    const auto lines = c.withKey("data:");
    std::vector<double> stamps;
    for (size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(k);
        const QStringList f = payloadOf(lines[k]).split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 67);  // 66 fields, each followed by a TAB
        EXPECT_TRUE(f.last().isEmpty());
        stamps.push_back(f[0].toDouble());
        if (k == 0) continue;  // the first may average fewer frames
        const auto ch1 = printedValues(*sim, 1, 1);
        const auto dev2ch3 = printedValues(*sim, 2, 3);
        ASSERT_FALSE(ch1.empty());
        const auto [lo1, hi1] = std::minmax_element(ch1.begin(), ch1.end());
        const double raw1 = f[1].toDouble() / 2.0 + 10.0;
        EXPECT_GE(raw1, *lo1 - 0.01);
        EXPECT_LE(raw1, *hi1 + 0.01);
        const auto [lo2, hi2] = std::minmax_element(dev2ch3.begin(), dev2ch3.end());
        const double raw2 = f[8 + 3].toDouble() / 0.5;
        EXPECT_GE(raw2, *lo2 - 0.01);
        EXPECT_LE(raw2, *hi2 + 0.01);
        EXPECT_NEAR(f[7].toDouble(), 25.0, 1.0);  // device 1 temperature
        EXPECT_GE(f[8].toInt(), 5);               // frames averaged, about 10
        EXPECT_EQ(f[65], f[8]);                   // device 1's count at the end
        for (int i = 17; i <= 64; ++i) EXPECT_EQ(f[i], QStringLiteral("0")) << i;
    }
    for (size_t k = 2; k < stamps.size(); ++k) EXPECT_NEAR(stamps[k] - stamps[k - 1], 1.0, 0.3);

    // "65535" stops them: a once-off request of another client, answered
    // after 1.5 s, finds no further line for the first.
    c.exchange(keyed("AnalogIn:", "65535"));
    const int before = c.count("data:");
    Client clock(QStringLiteral("clock"), port);
    ASSERT_TRUE(clock.waitRegistered());
    clock.sendKeyed(wire::key::kAnalogIn, QStringLiteral("1500"));
    ASSERT_TRUE(testsupport::waitFor([&] { return clock.count("data:") == 1; }, 10000));
    EXPECT_EQ(c.count("data:"), before);

    // SIGTERM ends the server without a question, disconnecting its clients
    // and saving its settings.
    EXPECT_TRUE(srv->stop());
    EXPECT_EQ(srv->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(srv->process().exitCode(), 0);
    EXPECT_TRUE(testsupport::waitFor([&] { return !c.connected(); }));
    shell::SettingsStore store(storeFile());
    EXPECT_EQ(store.read(server::keys::kSettings, server::keys::kAutoUnload.key(), QString()),
              QStringLiteral("False"));
    EXPECT_EQ(store.read(server::keys::kSettings, server::keys::comPortKey(1), QString()),
              QStringLiteral("1"));
}

TEST_F(ServerProgram, AClientThatLeavesEndsItsRequests) {
    writeDefFile(server::ChannelTables());
    seedStore();
    startSimulator();
    const quint16 port = startServer({QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << srv->errors().toStdString();

    auto first = std::make_unique<Client>(QStringLiteral("A"), port);
    ASSERT_TRUE(first->waitRegistered());
    first->sendKeyed(wire::key::kAnalogIn, QStringLiteral("500\t1"));
    ASSERT_TRUE(testsupport::waitFor([&] { return first->count("data:") >= 1; }, 20000));
    first.reset();

    // A new client under the same name inherits nothing.
    Client again(QStringLiteral("A"), port);
    ASSERT_TRUE(again.waitRegistered());
    Client clock(QStringLiteral("clock"), port);
    ASSERT_TRUE(clock.waitRegistered());
    clock.sendKeyed(wire::key::kAnalogIn, QStringLiteral("2000"));
    ASSERT_TRUE(testsupport::waitFor([&] { return clock.count("data:") == 1; }, 10000));
    EXPECT_EQ(again.count("data:"), 0);
}

TEST_F(ServerProgram, TwoClientsWithInterleavedPartialMessages) {
    writeDefFile(server::ChannelTables());
    const quint16 port = startServer({QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << srv->errors().toStdString();

    QTcpSocket p;
    QTcpSocket q;
    QByteArray pIn;
    QByteArray qIn;
    QObject::connect(&p, &QTcpSocket::readyRead, [&] { pIn += p.readAll(); });
    QObject::connect(&q, &QTcpSocket::readyRead, [&] { qIn += q.readAll(); });
    for (QTcpSocket* s : {&p, &q}) {
        s->connectToHost(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(s->waitForConnected(5000));
    }
    const auto write = [](QTcpSocket& s, const QByteArray& bytes) {
        s.write(bytes);
        s.flush();
        // Let the piece travel on its own before the next.
        testsupport::waitFor([] { return false; }, 30);
    };
    // Registration in two pieces each, crossed.
    write(p, "Sender");
    write(q, "SenderIDQ");
    write(p, "IDP\xff");
    write(q, "\xff");
    ASSERT_TRUE(testsupport::waitFor([&] {
        return pIn.contains("ServerIDRyx_Server\xff") && qIn.contains("ServerIDRyx_Server\xff");
    }));

    const QByteArray ping = keyed("Ping:", "0");
    const QByteArray units = keyed("InstalledUnits:", "-1");
    pIn.clear();
    qIn.clear();
    // P's ping in three pieces, Q's two messages cut inside the second.
    write(p, ping.left(3));
    write(q, ping + units.left(5));
    write(p, ping.mid(3, 10));
    write(q, units.mid(5));
    write(p, ping.mid(13) + units);
    const auto replies = [](const QByteArray& in) {
        QStringList keys;
        for (const QByteArray& m : in.split('\xff')) {
            const QString k = keyOf(m);
            if (k == QLatin1String("Ping:") || k == QLatin1String("InstalledUnits:")) {
                keys << k + QLatin1Char('|') + payloadOf(m);
            }
        }
        return keys;
    };
    // Each registration also sends the server's description (units included)
    // to every client a moment later, which on a slow machine arrives in the
    // middle of this: each client must get one answer to its ping and, after
    // it, the answer to its units question.
    const auto answered = [&](const QByteArray& in) {
        const QStringList r = replies(in);
        const int ping = r.indexOf(QStringLiteral("Ping:|1"));
        return ping >= 0 && r.indexOf(QStringLiteral("InstalledUnits:|4"), ping + 1) > ping;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return answered(pIn) && answered(qIn); }))
        << replies(pIn).join(' ').toStdString() << " / " << replies(qIn).join(' ').toStdString();
    for (const QByteArray* in : {&pIn, &qIn}) {
        const QStringList r = replies(*in);
        EXPECT_EQ(r.count(QStringLiteral("Ping:|1")), 1) << r.join(' ').toStdString();
        for (const QString& k : r) {
            EXPECT_TRUE(k == QLatin1String("Ping:|1") || k == QLatin1String("InstalledUnits:|4"))
                << k.toStdString();
        }
    }
}

TEST_F(ServerProgram, AnEmptySettingsStoreGivesTheDefaults) {
    writeDefFile(server::ChannelTables());
    QTcpServer probe;
    const bool free = probe.listen(QHostAddress::LocalHost, 6850);
    probe.close();
    // Where another program holds 6850, everything but the port is checked.
    const quint16 port = startServer(
        free ? QStringList() : QStringList{QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << srv->errors().toStdString();
    if (free) {
        EXPECT_EQ(port, 6850);
    }
    Client c(QStringLiteral("probe"), port);
    EXPECT_TRUE(c.waitRegistered());
    c.disconnectNow();

    EXPECT_TRUE(srv->stop());
    EXPECT_EQ(srv->process().exitCode(), 0);
    shell::SettingsStore store(storeFile());
    const auto stored = [&](const shell::keys::Key& k) {
        return store.read(server::keys::kSettings, k.key(), QStringLiteral("<none>"));
    };
    EXPECT_EQ(stored(server::keys::kPriority), QStringLiteral("4"));
    // The window opened in the screen's middle and its place is kept.
    for (const shell::keys::Key& k : {server::keys::kLeft, server::keys::kTop}) {
        bool ok = false;
        EXPECT_GE(stored(k).toInt(&ok), 0) << k.key().toStdString();
        EXPECT_TRUE(ok) << stored(k).toStdString();
    }
    EXPECT_EQ(stored(server::keys::kMinimizeOnConnect), QStringLiteral("False"));
    EXPECT_EQ(stored(server::keys::kAutoUnload), QStringLiteral("False"));
    EXPECT_EQ(stored(server::keys::kTcpPort), QStringLiteral("<none>"));
    if (!free) GTEST_SKIP() << "port 6850 is in use here: the default port was not checked";
}

// Ctrl+C and a closed terminal end the server as SIGTERM does: its clients are
// disconnected and its settings saved.
TEST_F(ServerProgram, InterruptAndHangUpEndItAsTerminationDoes) {
    writeDefFile(server::ChannelTables());
    for (const int signalNumber : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        QFile::remove(storeFile());
        const quint16 port = startServer({QStringLiteral("--port"), QStringLiteral("0")});
        ASSERT_NE(port, 0) << srv->errors().toStdString();
        Client c(QStringLiteral("probe"), port);
        ASSERT_TRUE(c.waitRegistered());

        EXPECT_TRUE(srv->stop(10000, signalNumber));
        EXPECT_EQ(srv->process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(srv->process().exitCode(), 0);
        EXPECT_TRUE(testsupport::waitFor([&] { return !c.connected(); }));
        shell::SettingsStore store(storeFile());
        EXPECT_EQ(store.read(server::keys::kSettings, server::keys::kAutoUnload.key(), QString()),
                  QStringLiteral("False"));
    }
}

// A device that sends 50 frames a second is read frame for frame.
TEST_F(ServerProgram, AFastDeviceLosesNoFrame) {
    writeDefFile(server::ChannelTables());
    seedStore();
    startSimulator(50);
    const quint16 port = startServer({QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << srv->errors().toStdString();
    Client c(QStringLiteral("Orvane"), port);
    ASSERT_TRUE(c.waitRegistered());

    c.sendKeyed(wire::key::kAnalogIn, QStringLiteral("1000\t1"));
    ASSERT_TRUE(testsupport::waitFor([&] { return c.count("data:") >= 4; }, 20000))
        << srv->errors().toStdString();
    const auto lines = c.withKey("data:");
    for (size_t k = 1; k < lines.size(); ++k) {  // the first may cover less than a second
        SCOPED_TRACE(k);
        EXPECT_GE(dataField(lines[k], 8).toInt(), 40);   // device 1, about 50
        EXPECT_GE(dataField(lines[k], 16).toInt(), 40);  // device 2
    }
}

// Every good frame of a device follows a damaged one: each good frame is a
// sample, no damaged one is.
TEST_F(ServerProgram, DamagedFramesBeforeEachGoodFrameLoseNothing) {
    writeDefFile(server::ChannelTables());
    seedStore();
    startSimulator();
    const quint16 port = startServer({QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << srv->errors().toStdString();
    Client c(QStringLiteral("Orvane"), port);
    ASSERT_TRUE(c.waitRegistered());

    // Device 1 pauses; once device 2 has sent ten frames since device 1's
    // last, the server has read that one (it reads every 100 ms; the margin is
    // for a server slowed by a loaded machine or the sanitizers, which would
    // otherwise count device 1's last frames into the request below).
    ASSERT_TRUE(testsupport::waitFor([&] { return !printedValues(*sim, 1, 1).empty(); }, 10000));
    sim->process().write("pause 1\n");
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            sim->read();
            const QStringList& out = sim->out();
            int sinceDevice1 = 0;
            for (int k = out.size() - 1; k >= 0 && out[k].startsWith("frame COM2 "); --k) {
                ++sinceDevice1;
            }
            return sinceDevice1 >= 10;
        },
        10000));

    // A once-only request over the next two seconds, then 30 good frames
    // each after a damaged one, in one burst.
    c.exchange(keyed("AnalogIn:", "2000"));
    const int words[6] = {1234, 1234, 1234, 1234, 1234, 1234};
    const QByteArray good = servertest::type4(words, 0x0190, 1001);
    QByteArray badSum = good;
    badSum[9] = static_cast<char>(badSum[9] ^ 0x40);
    QByteArray badEnd = good;
    badEnd[good.size() - 1] = '\x17';
    const QByteArray damaged[] = {badSum, badEnd, good.left(15),
                                  servertest::ft12(QByteArray::fromHex("0907A0B0")),
                                  QByteArray::fromHex("68FFFF68")};
    QByteArray burst;
    for (int k = 0; k < 30; ++k) burst += damaged[k % 5] + good;
    // Enough good bytes behind to complete what a false header announced.
    burst += good.repeated(11);
    sim->process().write("raw 1 " + burst.toHex() + "\n");

    ASSERT_TRUE(testsupport::waitFor([&] { return c.count("data:") == 1; }, 10000));
    const QByteArray line = c.withKey("data:").front();
    EXPECT_EQ(dataField(line, 8), QStringLiteral("41"));
    EXPECT_NEAR(dataField(line, 1).toDouble(), 12.34, 0.01);
    EXPECT_NEAR(dataField(line, 6).toDouble(), 12.34, 0.01);
}

// The simulator writes the hardware definition file of its devices: the server
// started on it finds nothing missing and describes the channels by the names
// its settings window gives them.
TEST_F(ServerProgram, TheSimulatorsDefinitionFileLeavesTheFirstStartNothingToAsk) {
    seedStore();
    sim = std::make_unique<Program>(
        QStringLiteral("ryx_simulator"),
        QStringList{path(QStringLiteral("ports")), QStringLiteral("-n"), QStringLiteral("2"),
                    QStringLiteral("--write-def"), path(QStringLiteral("def"))});
    ASSERT_FALSE(sim->waitLine(QStringLiteral("ready")).isEmpty()) << sim->errors().toStdString();

    server::ChannelTables tables;
    const server::SettingsReadResult read =
        server::ReadSettingsFile(server::defaultSettingsFilePath(path(QStringLiteral("def"))), 0,
                                 tables, shell::DecimalChars::fromLocale());
    ASSERT_TRUE(read.opened) << read.message.toStdString();
    EXPECT_FALSE(read.damaged) << read.message.toStdString();
    struct Case {
        int device;
        int channel;
        const char* name;
        const char* unit;
    } cases[] = {
        {1, 1, "#1 blank1", "nA"},
        {2, 6, "#2 lactate2", "nA"},
        {2, 7, "#2 temperature", "\u00B0C"},
        {1, 8, "#1 n samples", ""},
        {3, 1, "", ""},  // the simulator runs two devices
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("device %1 channel %2").arg(c.device).arg(c.channel).toStdString());
        const int i = server::ChannelTables::index(c.device, c.channel);
        EXPECT_EQ(tables.chnName[i], QString::fromUtf8(c.name));
        EXPECT_EQ(server::UnitText(tables.chnUnit[i]), QString::fromUtf8(c.unit));
        EXPECT_EQ(tables.chnGain[i], 1.0f);
        EXPECT_EQ(tables.chnOffset[i], 0.0f);
    }

    mergeServerOutput = true;
    const quint16 port = startServer({QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << srv->out().join('\n').toStdString();
    const QStringList before = linesBefore(*srv, QStringLiteral("listening "));
    EXPECT_FALSE(before.join('\n').contains(QStringLiteral("not found")))
        << before.join('\n').toStdString();

    Client c(QStringLiteral("Orvane"), port);
    ASSERT_TRUE(c.waitRegistered());
    // The description pushed on registration comes first; on a busy machine
    // its last messages could otherwise be taken for the answer.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return c.messages.size() >= size_t(descriptionKeys().size()); }));
    const auto got = c.exchange(keyed("ChnInfo:"));
    ASSERT_FALSE(got.empty());
    const auto unit1 = wire::parseChnInfoPayload(payloadOf(got[0]));
    ASSERT_TRUE(unit1.has_value());
    EXPECT_EQ(unit1->channels[0].name, QStringLiteral("#1 blank1"));
}

// Started where no window can be seen, the server still tells of a missing
// definition file, before it listens.
TEST_F(ServerProgram, AMissingDefinitionFileIsReportedOnStandardError) {
    mergeServerOutput = true;
    const quint16 port = startServer({QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << srv->out().join('\n').toStdString();
    const QString expected = QStringLiteral("tcpRyx_Server: hardware definition file %1 not found")
                                 .arg(server::defaultSettingsFilePath(path(QStringLiteral("def"))));
    EXPECT_TRUE(linesBefore(*srv, QStringLiteral("listening ")).contains(expected))
        << srv->out().join('\n').toStdString();
}

// Without a display and without a platform chosen the server takes the
// offscreen platform instead of aborting in the platform plugin.
TEST_F(ServerProgram, WithoutADisplayItRunsOffscreen) {
    writeDefFile(server::ChannelTables());
    QProcessEnvironment env = serverEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    serverEnv = env;
    mergeServerOutput = true;
    const quint16 port = startServer({QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << srv->out().join('\n').toStdString();
    EXPECT_TRUE(srv->out().contains(
        QStringLiteral("tcpRyx_Server: no display, running on the offscreen platform")))
        << srv->out().join('\n').toStdString();
    Client c(QStringLiteral("probe"), port);
    EXPECT_TRUE(c.waitRegistered());
    EXPECT_TRUE(srv->stop());
    EXPECT_EQ(srv->process().exitCode(), 0);
}

// 256 connections that never send anything do not lock the clients out: a
// proper client registers at once, the silent ones are closed when their
// time is up, and a registered client keeps its connection throughout.
TEST_F(ServerProgram, SilentConnectionsDoNotLockTheClientsOut) {
    writeDefFile(server::ChannelTables());
    const quint16 port = startServer({QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << srv->errors().toStdString();
    Client early(QStringLiteral("early"), port);
    ASSERT_TRUE(early.waitRegistered());

    // One after the other, as the server takes them: a crowd at once would
    // overflow the listen queue and reach the server only seconds later.
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < comm::TCPControl::kMaxClients; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(testsupport::waitFor([&] {
            return silent.back()->state() == QAbstractSocket::ConnectedState;
        })) << i;
    }
    const auto allClosed = [&] {
        return std::all_of(silent.begin(), silent.end(), [](const auto& s) {
            return s->state() == QAbstractSocket::UnconnectedState;
        });
    };

    Client late(QStringLiteral("late"), port);
    EXPECT_TRUE(late.waitRegistered(comm::TCPControl::kRegistrationMs))
        << srv->errors().toStdString();
    EXPECT_TRUE(testsupport::waitFor(allClosed, 3 * comm::TCPControl::kRegistrationMs));
    for (Client* c : {&early, &late}) {
        EXPECT_TRUE(c->connected());
        EXPECT_EQ(c->exchange(keyed("InstalledUnits:", "-1")).size(), 1u);
    }
}

namespace {

bool saidOnStandardError(Program& program, const QString& text) {
    program.read();
    for (const QString& line : program.out()) {
        if (line.contains(text)) return true;
    }
    return program.errors().contains(text);
}

}  // namespace

// A client that asks and never reads its replies: the server stops reading
// its requests once 4 MiB wait for it, says so, keeps its memory, and serves
// the other clients meanwhile.
TEST_F(ServerProgram, AClientThatNeverReadsCostsTheServerABoundedMemory) {
    writeDefFile(server::ChannelTables());
    mergeServerOutput = true;
    const quint16 port = startServer({QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0);
    const qint64 pid = srv->process().processId();
    Client other(QStringLiteral("other"), port);
    ASSERT_TRUE(other.waitRegistered());
    const qint64 before = testsupport::residentKiB(pid);
    ASSERT_GT(before, 0);

    // 100,000 requests of about 2 KB of replies each: 200 MB if all were
    // answered at once.
    std::unique_ptr<QTcpSocket> greedy =
        testsupport::askWithoutReading(port, QStringLiteral("greedy"), keyed("ChnInfo:"), 100000);
    ASSERT_TRUE(greedy);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return saidOnStandardError(*srv, QStringLiteral("\"greedy\" reads its replies slower")); },
        60000))
        << srv->errors().toStdString();
    ASSERT_TRUE(testsupport::waitFor([&] { return greedy->bytesToWrite() == 0; }, 60000));

    EXPECT_EQ(other.exchange(keyed("InstalledUnits:", "-1")).size(), 1u);
    const qint64 after = testsupport::residentKiB(pid);
    if (testsupport::kResidentMemoryTellsWhatIsKept) {
        EXPECT_LT(after - before, 48 * 1024) << before << " KiB before, " << after << " KiB after";
    }
    EXPECT_EQ(greedy->state(), QAbstractSocket::ConnectedState);
}

// 300 connections that register and then stay idle: a new client always
// finds room (the registered client idle the longest makes it, and the server
// says so), and the client whose acquisition is served at every tick, though
// it registered first and asks nothing more, keeps its place and its rows.
TEST_F(ServerProgram, RegisteredIdleClientsLeaveRoomForANewClientAndARecording) {
    writeDefFile(server::ChannelTables());
    seedStore();
    startSimulator();
    mergeServerOutput = true;
    const quint16 port = startServer({QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0);

    Client recorder(QStringLiteral("Orvane"), port);
    ASSERT_TRUE(recorder.waitRegistered());
    recorder.sendKeyed(wire::key::kAnalogIn, QStringLiteral("200\t1"));
    ASSERT_TRUE(testsupport::waitFor([&] { return recorder.count("data:") >= 3; }, 20000));

    std::vector<std::unique_ptr<testsupport::IdleClient>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(
            std::make_unique<testsupport::IdleClient>(QStringLiteral("idle%1").arg(i), port));
        ASSERT_TRUE(testsupport::waitFor([&] { return idle.back()->answered(); }, 20000))
            << i << srv->errors().toStdString();
    }
    EXPECT_TRUE(saidOnStandardError(*srv, QStringLiteral("closed: all 256 places are taken")));

    Client late(QStringLiteral("late"), port);
    ASSERT_TRUE(late.waitRegistered(comm::TCPControl::kRegistrationMs));
    // Served: its request is answered (the description that every change of
    // the clients brings may come along).
    const std::vector<QByteArray> got = late.exchange(keyed("InstalledUnits:", "-1"));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(keyOf(got.back()), QStringLiteral("InstalledUnits:"));

    EXPECT_TRUE(recorder.connected());
    const int rows = recorder.count("data:");
    EXPECT_TRUE(testsupport::waitFor([&] { return recorder.count("data:") >= rows + 3; }, 20000));
}
