#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "comm/stream_framer.h"
#include "comm/tcp_control.h"
#include "comm/wire_protocol.h"
#include "shell/settings_store.h"
#include "tests/support/test_support.h"

namespace {

namespace wire = comm::wire;

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Orvane recording into a new LOG file, with its remote-control port open on
// a free loopback port; no data server answers.
class OrvaneRemotePort : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        const QString program = QDir(testsupport::binDir()).filePath("Orvane");
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        port = freePort();
        ASSERT_NE(port, 0);
        {
            shell::SettingsStore store(QDir(home.path()).filePath("config/Orvane/Orvane.conf"));
            // "Events File" marks "Options" as set up, so the old section is not copied over it.
            store.write("Options", "Events File", "1");
            store.write("Options", "Open Port", "1");
            store.write("Options", "ServerPort", QString::number(port));
        }
        logPath = QDir(home.path()).filePath("run.txt");
        testsupport::prepareOrvaneProcess(orvane, QDir(home.path()).filePath("config"),
                                          QDir(home.path()).filePath("data"), marker);
        const QString primary = QStringLiteral("/tcpRemote.exe:127.0.0.1:%1").arg(freePort());
        orvane.start(program, {logPath, primary, "/tcpnone.exe", "/n", "/s"});
        ASSERT_TRUE(orvane.waitForStarted(10000));
        ASSERT_TRUE(testsupport::waitFor([&] { return portAnswers(); }, 60000)) << output();
    }
    void TearDown() override { testsupport::endWithSigterm(orvane); }

    bool portAnswers() {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        const bool up = testsupport::waitFor(
            [&] { return probe.state() == QAbstractSocket::ConnectedState; }, 200);
        probe.abort();
        return up;
    }
    std::string output() { return orvane.readAll().toStdString(); }

    // A client as another program registers: its link control, named `name`.
    std::unique_ptr<comm::TCPControl> client(const QString& name) {
        auto c = std::make_unique<comm::TCPControl>();
        c->setIDName(name);
        c->setPort(port);
        c->Connect();
        return c;
    }
    static bool registered(const comm::TCPControl& c) {
        return c.ClientIDName(0) == QLatin1String("Orvane Server");
    }

    QTemporaryDir home;
    testsupport::ProcessMarker marker;
    QProcess orvane;
    quint16 port = 0;
    QString logPath;
};

// 256 connections that never send anything do not lock a proper client out:
// it registers at once, and the silent ones are closed when their time is up.
TEST_F(OrvaneRemotePort, SilentConnectionsDoNotLockTheClientsOut) {
    // One after the other, as the port takes them: a crowd at once would
    // overflow the listen queue and reach the program only seconds later.
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < comm::TCPControl::kMaxClients; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(testsupport::waitFor([&] {
            return silent.back()->state() == QAbstractSocket::ConnectedState;
        })) << i;
    }

    auto c = client("Remote");
    EXPECT_TRUE(
        testsupport::waitFor([&] { return registered(*c); }, comm::TCPControl::kRegistrationMs))
        << output();
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            for (const auto& s : silent) {
                if (s->state() != QAbstractSocket::UnconnectedState) return false;
            }
            return true;
        },
        3 * comm::TCPControl::kRegistrationMs));
    EXPECT_TRUE(registered(*c));
    EXPECT_EQ(c->ConnectState(), "Connected");
}

// A client's comment with control bytes reaches the LOG trailer with blanks in
// their places: the file holds no control byte but TAB, CR and LF.
TEST_F(OrvaneRemotePort, ControlBytesOfACommentBecomeBlanksInTheLogFile) {
    ASSERT_TRUE(
        testsupport::waitFor([&] { return contentsOf(logPath).contains("\r\nStart: "); }, 60000))
        << output();
    auto c = client("Notes");
    QByteArrayList replies;
    QObject::connect(c.get(), &comm::TCPControl::MessageIN,
                     [&](const QString&, const QByteArray& m) { replies << m; });
    ASSERT_TRUE(testsupport::waitFor([&] { return registered(*c); }));
    c->SendBytes(testsupport::commentWithControlBytes());
    // Answered after the comment: the comment has been taken.
    c->SendBytes(wire::keyedMessage(QLatin1String(wire::key::kCommand), "Read All"));
    ASSERT_TRUE(testsupport::waitFor([&] {
        for (const QByteArray& m : replies) {
            if (m.startsWith(wire::key::kReadAll)) return true;
        }
        return false;
    }));

    ASSERT_TRUE(testsupport::endWithSigterm(orvane)) << output();
    const QByteArray log = contentsOf(logPath);
    const int comments = log.indexOf("[Comments]\r\n");
    ASSERT_GE(comments, 0);
    EXPECT_GT(log.indexOf("\t a b c d e f g\t255\r\n", comments), comments)
        << log.mid(comments, 200).toStdString();
    for (int i = 0; i < log.size(); ++i) {
        const auto b = static_cast<unsigned char>(log[i]);
        const bool allowed = (b >= 0x20 && b != 0x7F) || b == '\t' || b == '\r' || b == '\n';
        ASSERT_TRUE(allowed) << "byte " << int(b) << " at " << i;
    }
}

// A client that asks and never reads its replies: Orvane stops reading its
// requests once 4 MiB wait for it, says so, keeps its memory, and serves the
// other clients meanwhile.
TEST_F(OrvaneRemotePort, AClientThatNeverReadsCostsOrvaneABoundedMemory) {
    std::string said;
    const auto saidSo = [&](const std::string& text) {
        said += output();
        return said.find(text) != std::string::npos;
    };
    // Replies of about 4 KB: the four variables hold 1,000 characters each.
    auto setter = client("setter");
    QByteArrayList replies;
    QObject::connect(setter.get(), &comm::TCPControl::MessageIN,
                     [&](const QString&, const QByteArray& m) { replies << m; });
    ASSERT_TRUE(testsupport::waitFor([&] { return registered(*setter); })) << output();
    for (const char* name : {"Set A", "Set B", "Set C", "Set D"}) {
        setter->SendBytes(wire::keyedMessage(QLatin1String(wire::key::kCommand),
                                             QLatin1String(name) + QStringLiteral("\t") +
                                                 QString(1000, QLatin1Char('7'))));
    }
    const QByteArray readAll =
        wire::keyedMessage(QLatin1String(wire::key::kCommand), QStringLiteral("Read All"));
    const auto answered = [&](int size) {
        for (const QByteArray& m : replies) {
            if (m.startsWith(wire::key::kReadAll) && m.size() >= size) return true;
        }
        return false;
    };
    setter->SendBytes(readAll);
    ASSERT_TRUE(testsupport::waitFor([&] { return answered(4000); })) << output();

    const qint64 pid = orvane.processId();
    const qint64 before = testsupport::residentKiB(pid);
    ASSERT_GT(before, 0);
    // 20,000 requests: 80 MB of replies if all were answered at once.
    std::unique_ptr<QTcpSocket> greedy =
        testsupport::askWithoutReading(port, QStringLiteral("greedy"), readAll, 20000);
    ASSERT_TRUE(greedy);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return saidSo("client \"greedy\" reads its replies slower"); }, 60000))
        << said;
    ASSERT_TRUE(testsupport::waitFor([&] { return greedy->bytesToWrite() == 0; }, 60000));

    replies.clear();
    setter->SendBytes(readAll);
    EXPECT_TRUE(testsupport::waitFor([&] { return answered(4000); })) << said;
    const qint64 after = testsupport::residentKiB(pid);
    if (testsupport::kResidentMemoryTellsWhatIsKept) {
        EXPECT_LT(after - before, 48 * 1024) << before << " KiB before, " << after << " KiB after";
    }
}

// 300 clients that register and then stay idle: a new client always finds
// room, the client idle the longest is closed and the log says so.
TEST_F(OrvaneRemotePort, RegisteredIdleClientsLeaveRoomForANewClient) {
    std::string said;
    std::vector<std::unique_ptr<testsupport::IdleClient>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(
            std::make_unique<testsupport::IdleClient>(QStringLiteral("idle%1").arg(i), port));
        ASSERT_TRUE(testsupport::waitFor([&] { return idle.back()->answered(); }, 20000))
            << i << output();
    }
    auto late = client("late");
    QByteArrayList replies;
    QObject::connect(late.get(), &comm::TCPControl::MessageIN,
                     [&](const QString&, const QByteArray& m) { replies << m; });
    ASSERT_TRUE(testsupport::waitFor([&] { return registered(*late); },
                                     comm::TCPControl::kRegistrationMs))
        << output();
    late->SendBytes(
        wire::keyedMessage(QLatin1String(wire::key::kCommand), QStringLiteral("Read All")));
    EXPECT_TRUE(testsupport::waitFor([&] {
        for (const QByteArray& m : replies) {
            if (m.startsWith(wire::key::kReadAll)) return true;
        }
        return false;
    }));
    said += output();
    EXPECT_NE(said.find("Orvane Server: client \"idle0\" closed: all 256 places are taken"),
              std::string::npos)
        << said;
}

}  // namespace
