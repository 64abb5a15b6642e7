#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <csignal>

#include "tests/support/test_support.h"

namespace {

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// A LOG file named on the command line with "/n" and "/s" and no data server
// answering:
// the second start stage creates it with its head and starts the recording;
// SIGTERM, and SIGHUP of a closed terminal alike, close it with its trailer.
TEST(OrvaneLogFile, CreatedFromTheCommandLineAndClosedWithItsTrailerOnTermination) {
    const QString program = QDir(testsupport::binDir()).filePath("Orvane");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString logPath = QDir(home.path()).filePath("runs/run1.txt");
        QDir().mkpath(QFileInfo(logPath).absolutePath());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QDir(home.path()).filePath("config"));
        env.insert("XDG_DATA_HOME", QDir(home.path()).filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        testsupport::ProcessMarker marker;
        marker.addTo(env);

        QProcess orvane;
        orvane.setProcessEnvironment(env);
        orvane.setProcessChannelMode(QProcess::MergedChannels);
        // The primary server is a remote one on a loopback port where nothing
        // listens (its link only retries); there is no additional server.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        const QString primary =
            QStringLiteral("/tcpRemote.exe:127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        orvane.start(program, {logPath, primary, "/tcpnone.exe", "/n", "/s"});
        ASSERT_TRUE(orvane.waitForStarted(10000));

        // The head is written by the second start stage, about 5 s after the
        // start; the recording then adds its "Start:" line.
        const bool started = testsupport::waitFor(
            [&] { return contentsOf(logPath).contains("\r\nStart: "); }, 60000);
        const bool ended = testsupport::endWithSignal(orvane, signalNumber);
        const std::string output = orvane.readAll().toStdString();
        ASSERT_TRUE(started) << output;
        ASSERT_TRUE(ended) << output;
        EXPECT_EQ(orvane.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(orvane.exitCode(), 0) << output;

        const QByteArray log = contentsOf(logPath);
        EXPECT_TRUE(log.startsWith("Created: ")) << log.left(200).constData();
        EXPECT_TRUE(log.contains("\r\ncounter\t")) << log.left(400).constData();
        // The trailer's sections, in order, after the head.
        int at = log.indexOf("\r\nStart: ");
        for (const char* line : {"[Comments]", "[Comments End]", "[Settings]", "[Settings End]"}) {
            SCOPED_TRACE(line);
            const int next = log.indexOf(QByteArray(line) + "\r\n", at);
            EXPECT_GT(next, at);
            if (next > at) at = next;
        }
    }
}
