/*
 * Runs the client against the real server program instead of a script. A copy of the program in a
 * temporary folder gets a free port through its settings, the client starts it on loading, and the
 * test waits for the connection and then for the end of the description requests before it looks
 * at the data received. The process id reported at the start is what lets the program be ended
 * with the test.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "comm/data_client.h"
#include "comm/device_info.h"
#include "comm/server_info.h"
#include "shell/app_context.h"
#include "shell/settings_store.h"
#include "tests/comm/qt_print.h"
#include "tests/comm_client/client_fakes.h"
#include "tests/support/test_support.h"

namespace {

using clienttest::FakeHost;
using clienttest::FakeTree;
using comm::frmDataClient;
using testsupport::waitFor;

// Signal 0 delivers nothing and only tells whether the process can be signalled. The test for a
// positive id matters, since kill takes 0 and negative numbers as groups of processes.
bool processRuns(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

// Ends the server program the test started, by its process id.
struct StartedProcess {
    // 0 means that nothing was started, and the destructor then does nothing.
    qint64 pid = 0;
    ~StartedProcess() {
        if (!processRuns(pid)) return;
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        // Gives it up to 15 s to end by itself before it is killed.
        if (!waitFor([this] { return !processRuns(pid); }, 15000)) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
};

TEST(DataClientWithRealServer, StartsTheServerOnceAndReadsItsDescription) {
    const QString program = QDir(testsupport::binDir()).filePath("tcpRyx_Server");
    if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "tcpRyx_Server is not built";

    // The server writes its hardware settings file beside itself: a copy in a
    // temporary folder keeps the build's folder as it is.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath("tcpRyx_Server");
    ASSERT_TRUE(QFile::copy(program, copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(program)));

    testsupport::ScopedConfigHome home;
    const quint16 port = clienttest::freePort();
    shell::SettingsStore serverSettings(shell::SettingsStore::userFilePath("Ryx_Server"));
    // Written before the client can start the program; the same number goes into PrimaryPort, so
    // both sides agree on the port.
    serverSettings.write("Settings", "TCPPort", QString::number(port));

    shell::AppContext app;
    app.servers.PrimaryServer = "Ryx_Server";
    app.servers.PrimaryIP = "127.0.0.1";
    app.servers.PrimaryPort = QString::number(port);
    app.servers.AdditionalServer = "none";
    app.servers.ThirdServer = "none";
    comm::ServerInfo info;
    comm::HardwareDescription hw;
    FakeHost host;
    FakeTree tree;
    comm::DeviceInfo deviceInfo(hw, &tree);
    comm::LineReceivers rx;
    rx.deviceInfo = &deviceInfo;
    rx.hardwareTree = &tree;
    frmDataClient client(app, info, hw, host, rx);
    client.setProgramFolder(folder.path());

    StartedProcess server;
    int starts = 0;
    QObject::connect(&client, &frmDataClient::ServerProgramStarted, &client,
                     [&](const QString&, qint64 pid) {
                         ++starts;
                         server.pid = pid;
                     });
    client.Form_Load();
    EXPECT_TRUE(client.OpenServer("Ryx_Server"));
    EXPECT_TRUE(client.OpenServer("Ryx_Server"));

    ASSERT_TRUE(waitFor([&] { return client.tcp().ConnectState() == "Connected"; }, 60000))
        << host.status.join(" | ").toStdString();
    // Asked only after the connection, because a timer not yet started is inactive too.
    ASSERT_TRUE(waitFor([&] { return !client.tmrServerData().isActive(); }, 20000));
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(processRuns(server.pid));
    EXPECT_FALSE(info.PrimaryContextMenu.isEmpty());
    ASSERT_TRUE(waitFor([&] { return hw.PrimaryIconReceived && hw.PrimaryChnInfoReceived; }));
    EXPECT_FALSE(deviceInfo.serverIcon(comm::kPrimarySource).isNull());
    // The folder is new, so no hardware settings of an earlier run can change these figures.
    EXPECT_EQ(info.InstalledUnits, 4);
    EXPECT_EQ(hw.TempColumn[1][0], 2);
    EXPECT_EQ(hw.TempColumn[1][1], 3);
    EXPECT_FALSE(info.PrimaryServerTitle.isEmpty());
}

}  // namespace
