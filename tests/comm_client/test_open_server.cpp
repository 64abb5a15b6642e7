/*
 * Checks how frmDataClient::OpenServer finds, starts and waits for a data server. Small shell
 * scripts in a temporary folder play the server program and leave a trace in starts.log, while a
 * FakeServer plays the listening port. A request may return before its work is done, so the tests
 * wait with waitFor until the OpenServerFinished handler has put "name:0" or "name:1" into the
 * finished list, then look at the log, the host's status texts and the socket state. The names and
 * ports in app->servers must be set before a request, since they decide which link it belongs to.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "comm/data_client.h"
#include "comm/device_info.h"
#include "comm/server_info.h"
#include "shell/app_context.h"
#include "tests/comm/qt_print.h"
#include "tests/comm_client/client_fakes.h"
#include "tests/support/test_support.h"

namespace {

using clienttest::FakeHost;
using clienttest::FakeServer;
using clienttest::FakeTree;
using comm::frmDataClient;
using Outcome = comm::LocalServerLauncher::Outcome;
using testsupport::waitFor;

// A stand-in server program: it only notes each start with its arguments in
// "starts.log" beside itself, and never listens. `then` runs after that.
void writeNotingProgram(const QString& path, const QByteArray& then = QByteArray()) {
    // The script finds its own folder through $0, so the log lands beside it whatever the working
    // directory is. It appends, which gives one line per start. A failed ASSERT_TRUE leaves only
    // this helper, not the calling test.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/starts.log\"\n" + then);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A missing log counts as no start yet. The newline after the last entry yields an empty piece,
// which is skipped; a start without arguments would write an empty line and so would not be
// counted either.
QStringList startsOf(const QTemporaryDir& dir) {
    QFile f(dir.filePath("starts.log"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

int startsIn(const QTemporaryDir& dir) { return startsOf(dir).size(); }

class OpenServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        app = std::make_unique<shell::AppContext>();
        shell::ServerSettings& s = app->servers;
        s.PrimaryServer = "Fake";
        s.PrimaryIP = "127.0.0.1";
        s.PrimaryPort = QString::number(clienttest::freePort());
        s.AdditionalServer = "none";
        s.ThirdServer = "none";
        comm::LineReceivers rx;
        rx.deviceInfo = &deviceInfo;
        rx.hardwareTree = &tree;
        client = std::make_unique<frmDataClient>(*app, info, hw, host, rx);
        // Short intervals keep the tests fast. The wait limit stays long, so that a slow machine
        // does not end a wait by itself; tests about the time limit lower it.
        frmDataClient::Timing t;
        t.reconnectMs = 100;
        t.infoRequestMs = 200;
        t.primaryConnectDelayMs = 50;
        t.connectDelayMs = 50;
        t.serverPollMs = 50;
        t.serverWaitLimitMs = 20000;
        client->setTiming(t);
        client->setProgramFolder(folder.path());
        // context is declared after client and so is destroyed before it, which cuts this
        // connection before the client goes. The bool is formatted as a number: found gives
        // "Fake:1", not found "Fake:0".
        QObject::connect(client.get(), &frmDataClient::OpenServerFinished, &context,
                         [this](const QString& name, bool found) {
                             finished << QString("%1:%2").arg(name).arg(found);
                         });
    }

    testsupport::ScopedConfigHome home;
    QTemporaryDir folder;
    std::unique_ptr<shell::AppContext> app;
    comm::ServerInfo info;
    comm::HardwareDescription hw;
    FakeHost host;
    FakeTree tree;
    comm::DeviceInfo deviceInfo{hw, &tree};
    std::unique_ptr<frmDataClient> client;
    QObject context;
    QStringList finished;
};

// Every case here ends inside the call: the result is in the list without any waiting, and
// OpenServer returns false.
TEST_F(OpenServerTest, EndsAtOnceWithNothingToStart) {
    writeNotingProgram(folder.filePath("tcpFake"));
    struct Case {
        const char* name;
        QString server;
        QString primaryName;  // the setting, so that the name is a configured one
        Outcome outcome;
    };
    const Case cases[] = {
        {"none", "none", "Fake", Outcome::NoServer},
        {"empty", "", "Fake", Outcome::NoServer},
        {"missing program", "Ghost", "Ghost", Outcome::Missing},
        {"path separator", "../Fake", "../Fake", Outcome::Refused},
        {"backslash", "sub\\Fake", "sub\\Fake", Outcome::Refused},
        {"absolute path", "/bin/sh", "/bin/sh", Outcome::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->servers.PrimaryServer = c.primaryName;
        host.status.clear();
        finished.clear();
        EXPECT_FALSE(client->OpenServer(c.server));
        EXPECT_EQ(finished, QStringList{c.server + ":0"});
        EXPECT_EQ(host.status,
                  QStringList{frmDataClient::statusText(c.server, c.outcome, folder.path())});
    }
    EXPECT_EQ(startsIn(folder), 0);
    EXPECT_EQ(client->tcp().ConnectState(), "Closed");
}

// A program tcpOther is there and could run, but the settings give the name to no link, so the
// request fails at once.
TEST_F(OpenServerTest, NameOfNoLinkStartsNothing) {
    writeNotingProgram(folder.filePath("tcpOther"));
    EXPECT_FALSE(client->OpenServer("Other"));
    EXPECT_EQ(finished, QStringList{"Other:0"});
    EXPECT_EQ(startsIn(folder), 0);
}

TEST_F(OpenServerTest, ExeBehindTheNameIsDropped) {
    writeNotingProgram(folder.filePath("tcpFake"));
    // The ending is cut off before the program is looked up: "Fake.exe" leads to tcpFake, not to
    // tcpFake.exe.
    app->servers.PrimaryServer = "Fake.exe";
    client->setTiming([&] {
        auto t = client->timing();
        // The script never listens, so the request can only finish by running out of time.
        t.serverWaitLimitMs = 300;
        return t;
    }());
    EXPECT_TRUE(client->OpenServer("Fake.exe"));
    ASSERT_TRUE(waitFor([&] { return !finished.isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return startsIn(folder) == 1; }));
}

TEST_F(OpenServerTest, StartsOnceAndConnectsWhenThePortOpens) {
    writeNotingProgram(folder.filePath("tcpFake"));
    const quint16 port = app->servers.PrimaryPort.toUShort();

    // The load's connect fails, the reconnect tick starts the program, for
    // the link's port; the main window asks as well while it comes up.
    client->Form_Load();
    ASSERT_TRUE(waitFor([&] { return startsIn(folder) == 1; }));
    EXPECT_EQ(startsOf(folder), QStringList{QString("--minimized --port %1").arg(port)});
    EXPECT_TRUE(client->OpenServer("Fake"));
    EXPECT_TRUE(client->OpenServer("Fake"));
    EXPECT_TRUE(host.status.contains("Starting data server tcpFake ..."));
    // Several polls go by without a second start and without a reconnect tick.
    waitFor([] { return false; }, 300);
    // The 300 ms cover about six polls of 50 ms and three reconnect periods of 100 ms.
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(startsIn(folder), 1);
    EXPECT_FALSE(client->tmrReconnect().isActive());

    FakeServer server(port);
    ASSERT_TRUE(server.listening());
    ASSERT_TRUE(
        waitFor([&] { return client->tcp().ConnectState() == "Connected" && server.hasClient(); }));
    // One result for all the requests, not one for each.
    EXPECT_EQ(finished, QStringList{"Fake:1"});
    EXPECT_EQ(startsIn(folder), 1);
    EXPECT_TRUE(
        host.status.contains(frmDataClient::statusText("Fake", Outcome::Ready, folder.path())));
}

// The port answers before any start is tried, so the request goes straight to the connection
// although a program is at hand.
TEST_F(OpenServerTest, RunningServerIsNotStartedAgain) {
    writeNotingProgram(folder.filePath("tcpFake"));
    FakeServer server(app->servers.PrimaryPort.toUShort());
    ASSERT_TRUE(server.listening());
    EXPECT_TRUE(client->OpenServer("Fake"));
    ASSERT_TRUE(waitFor([&] { return server.hasClient(); }));
    EXPECT_EQ(finished, QStringList{"Fake:1"});
    EXPECT_EQ(startsIn(folder), 0);
}

TEST_F(OpenServerTest, WaitEndsAfterItsLimit) {
    writeNotingProgram(folder.filePath("tcpFake"));
    auto t = client->timing();
    t.serverWaitLimitMs = 400;
    client->setTiming(t);
    EXPECT_TRUE(client->OpenServer("Fake"));
    ASSERT_TRUE(waitFor([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished, QStringList{"Fake:0"});
    // The program runs on its own and may write its line after the wait has ended, hence another
    // waitFor.
    EXPECT_TRUE(waitFor([&] { return startsIn(folder) == 1; }));
    EXPECT_TRUE(
        host.status.contains(frmDataClient::statusText("Fake", Outcome::TimedOut, folder.path())));
    EXPECT_EQ(client->tcp().ConnectState(), "Closed");
}

// The program closing: a start asked for is not made, nor one whose wait had
// begun before, and no reconnect tick asks for one.
TEST_F(OpenServerTest, NothingIsStartedWhileTheProgramCloses) {
    writeNotingProgram(folder.filePath("tcpFake"));
    EXPECT_TRUE(client->OpenServer("Fake"));  // the port is being probed
    // Set between the request and the wait, so that the first request is caught half way, after it
    // was accepted but before its program was started.
    app->state.UnloadingAll = true;
    ASSERT_TRUE(waitFor([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished, QStringList{"Fake:0"});
    EXPECT_TRUE(host.status.contains(
        frmDataClient::statusText("Fake", Outcome::NotAllowed, folder.path())));

    EXPECT_FALSE(client->OpenServer("Fake"));
    // Calling the handler by hand plays a lost connection, which would otherwise be a reason to
    // reconnect.
    client->tcp_ConnectStateChanged("Closed");
    EXPECT_FALSE(client->tmrReconnect().isActive());
    waitFor([] { return false; }, 300);
    EXPECT_EQ(startsIn(folder), 0);
}

// A program started earlier that still runs without answering on its port
// (slow to come up, or hung) is waited for again, never started a second
// time; once it has gone, the next request starts one.
TEST_F(OpenServerTest, AProgramStillRunningIsNotStartedAgain) {
    // The stand-in stays until the test's marker ends it; a program started
    // detached takes this process's environment.
    testsupport::ProcessMarker marker;
    // Puts the marker into this process's environment for the length of the test and takes it out
    // again, so that programs of later tests do not carry it. The entry is split at its first
    // equals sign: "A=b=c" gives the name "A" and the value "b=c".
    struct MarkedEnvironment {
        QByteArray name;
        explicit MarkedEnvironment(const QByteArray& entry) : name(entry.left(entry.indexOf('='))) {
            qputenv(name.constData(), entry.mid(entry.indexOf('=') + 1));
        }
        ~MarkedEnvironment() { qunsetenv(name.constData()); }
    } marked(marker.environmentEntry());
    // exec lets sleep take the place of the shell, so each start leaves one process; killAll
    // counts it as 1 below.
    writeNotingProgram(folder.filePath("tcpFake"), "exec sleep 60\n");
    auto t = client->timing();
    t.serverWaitLimitMs = 300;
    client->setTiming(t);

    EXPECT_TRUE(client->OpenServer("Fake"));
    ASSERT_TRUE(waitFor([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished, QStringList{"Fake:0"});  // timed out, still running
    // The second request waits its 300 ms as well and adds a second result, but no second line to
    // the log.
    EXPECT_TRUE(client->OpenServer("Fake"));
    ASSERT_TRUE(waitFor([&] { return finished.size() == 2; }));
    EXPECT_EQ(startsIn(folder), 1);

    EXPECT_EQ(marker.killAll(), 1);
    EXPECT_TRUE(client->OpenServer("Fake"));
    EXPECT_TRUE(waitFor([&] { return startsIn(folder) == 2; }));
    ASSERT_TRUE(waitFor([&] { return finished.size() == 3; }));
}

TEST_F(OpenServerTest, RemoteIsOnlyConnected) {
    FakeServer server;
    app->servers.PrimaryServer = "Remote";
    app->servers.PrimaryPort = server.portText();
    EXPECT_TRUE(client->OpenServer("Remote"));
    ASSERT_TRUE(waitFor([&] { return server.hasClient(); }));
    EXPECT_EQ(finished, QStringList{"Remote:1"});
}

// Both links carry the same name and port, so the second could connect just as well; its socket
// must stay closed.
TEST_F(OpenServerTest, NameOfTwoLinksConnectsThePrimaryOnly) {
    FakeServer server;
    app->servers.PrimaryPort = server.portText();
    app->servers.AdditionalServer = "Fake";
    app->servers.AdditionalPort = server.portText();
    writeNotingProgram(folder.filePath("tcpFake"));
    EXPECT_TRUE(client->OpenServer("Fake"));
    ASSERT_TRUE(waitFor([&] { return client->tcp().ConnectState() == "Connected"; }));
    EXPECT_EQ(client->tcp2().ConnectState(), "Closed");
}

}  // namespace
