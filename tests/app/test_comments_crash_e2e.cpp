// Comments survive a crash. The real Orvane records into a LOG file with its
// remote-control port open, takes a client's comment and is killed with
// SIGKILL: the LOG file has no trailer, but the comment is on disk beside the
// autosave copy. The program object, run on the same data folder, reads the
// LOG file back with that comment.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

#include "app/orvane_program.h"
#include "comm/tcp_control.h"
#include "comm/wire_protocol.h"
#include "logfiles/frm_status.h"
#include "logfiles/log_reading.h"
#include "platform/dialogs.h"
#include "recording/comments_journal.h"
#include "recording/comments_table.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/settings_store.h"
#include "shell/shell_windows.h"
#include "shell/start_procedure.h"
#include "shell/status_panel_bar.h"
#include "tests/app/program_end.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::waitFor;

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

TEST(CommentsAfterACrash, AreOnDiskWhenTheProgramIsKilledAndReadBackWithTheLogFile) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString program = QDir(testsupport::binDir()).filePath(QStringLiteral("Orvane"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    const QString config = QDir(home.path()).filePath(QStringLiteral("config"));
    const QString data = QDir(home.path()).filePath(QStringLiteral("data"));
    {
        shell::SettingsStore store(QDir(config).filePath(QStringLiteral("Orvane/Orvane.conf")));
        // "Events File" marks "Options" as set up, so the old section is not copied over it.
        store.write("Options", "Events File", "1");
        store.write("Options", "Open Port", "1");
        store.write("Options", "ServerPort", QString::number(port));
    }
    const QString logPath = QDir(home.path()).filePath(QStringLiteral("run.txt"));
    testsupport::ProcessMarker marker;
    // The data server reading the simulated device, so that rows come in.
    shell::SettingsStore(QDir(config).filePath(QStringLiteral("Ryx_Server/Ryx_Server.conf")))
        .write("Settings", "COM Port0", "1");
    testsupport::SimulatedDataServer devices;
    ASSERT_TRUE(devices.start(testsupport::programEnvironment(config, data, marker),
                              QDir(home.path()).filePath(QStringLiteral("ports"))))
        << devices.errors.toStdString();
    QProcess orvane;
    testsupport::prepareOrvaneProcess(orvane, config, data, marker);
    orvane.start(program, {logPath, QStringLiteral("/tcpRemote.exe:127.0.0.1:") + devices.port,
                           QStringLiteral("/tcpnone.exe"), QStringLiteral("/n"),
                           QStringLiteral("/s")});
    ASSERT_TRUE(orvane.waitForStarted(10000));
    // A few rows are in the LOG file.
    ASSERT_TRUE(waitFor([&] { return testsupport::fileContents(logPath).contains("\r\n3\t"); },
                        60000))
        << orvane.readAll().toStdString();

    comm::TCPControl client;
    client.setIDName(QStringLiteral("Notes"));
    client.setPort(port);
    client.Connect();
    ASSERT_TRUE(waitFor([&] { return client.ClientIDName(0) == QLatin1String("Orvane Server"); },
                        30000));
    client.SendBytes(comm::wire::commentMessage(QStringLiteral("calibrated at pH 7.4")));

    // Beside the autosave copy of the data folder, named by the process.
    const QString journal =
        QDir(data).filePath(QStringLiteral("Orvane/autosave%1.comments").arg(orvane.processId()));
    ASSERT_TRUE(waitFor(
        [&] { return testsupport::fileContents(journal).contains("\tcalibrated at pH 7.4\t"); },
        30000))
        << orvane.readAll().toStdString();

    ::kill(static_cast<pid_t>(orvane.processId()), SIGKILL);
    ASSERT_TRUE(orvane.waitForFinished(10000));
    client.Connect(false, true);
    EXPECT_FALSE(testsupport::fileContents(logPath).contains("[Comments]"))
        << "a crash leaves no trailer";
    const recording::JournalContent kept =
        recording::readCommentsJournal(testsupport::fileContents(journal));
    EXPECT_EQ(kept.logPath, logPath);
    ASSERT_EQ(kept.comments.size(), 1u);
    EXPECT_EQ(kept.comments[0][1], QStringLiteral("calibrated at pH 7.4"));

    // The program on the same data folder reads the LOG file back.
    testsupport::ScopedConfigHome readerHome;
    auto app = std::make_unique<shell::AppContext>();
    shell::Main(*app, shell::commandLineFromArguments(
                          {QStringLiteral("Orvane"), QStringLiteral("/tcpRemote.exe:127.0.0.1:9")}));
    platform::ScriptedDialogs dialogs;
    app::OrvaneProgram::Options options;
    options.programFolder = home.path();
    options.autosaveFolder = QDir(data).filePath(QStringLiteral("Orvane"));
    auto reader = std::make_unique<app::OrvaneProgram>(*app, dialogs, options);
    reader->start();
    reader->windows().splash().Timer1.setInterval(24 * 3600 * 1000);
    ASSERT_TRUE(waitFor([&] { return reader->terminal().isLoaded(); }, 20000));
    reader->logFiles().OpenLog_open(logPath);
    logfiles::LogReading& reading = reader->logFiles().reading();
    ASSERT_TRUE(reading.isReading());
    reader->logFiles().statusWindow().cmdOKMain->click();
    ASSERT_TRUE(waitFor([&] { return !reading.isReading(); }, 20000));

    const recording::CommentsTable& comments = reader->recording().comments();
    ASSERT_EQ(comments.CommentCount(), 1);
    EXPECT_EQ(comments.Comments(1, recording::CommentsTable::kTextField),
              QStringLiteral("calibrated at pH 7.4"));
    EXPECT_EQ(comments.Comments(1, recording::CommentsTable::kColourField),
              kept.comments[0][2]);
    const QString status =
        reader->terminal().sbrStatus->panel(QStringLiteral("Status"))->text();
    EXPECT_TRUE(status.contains(QStringLiteral("LOG file not closed")) && status.contains(journal))
        << status.toStdString();
    EXPECT_GT(reader->recording().buffer().Rows(), 0) << "the rows written before the crash";
    apptest::endProgram(reader);
}

}  // namespace
