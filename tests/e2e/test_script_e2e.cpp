#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "shell/settings_store.h"
#include "tests/support/test_support.h"

// Orvane started with a script and "/s" against the data server reading the
// device simulator: the recording starts the script, which waits for the
// server's next frame of device 1, waits, loops on a variable and at its end
// has the server save its settings under a name of its own. The LOG file
// carries the script in its trailer.
TEST(OrvaneScript, StartedWithTheRecordingItRunsToItsEndAgainstTheDataServer) {
    for (const char* name : {"Orvane", "tcpRyx_Server", "ryx_simulator"}) {
        const QString program = QDir(testsupport::binDir()).filePath(name);
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir dir(home.path());
    testsupport::ProcessMarker marker;

    const QProcessEnvironment env =
        testsupport::programEnvironment(dir.filePath("config"), dir.filePath("data"), marker);
    shell::SettingsStore(dir.filePath("config/Ryx_Server/Ryx_Server.conf"))
        .write("Settings", "COM Port0", "1");
    testsupport::SimulatedDataServer devices;
    ASSERT_TRUE(devices.start(env, dir.filePath("ports"))) << devices.errors.toStdString();
    const QString& port = devices.port;

    const QString script = dir.filePath("cycle.sct");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "\"Nr. of Events\",7,\"Version 4.16\"\r\n"
            "\"1\",\"0\",\"Variables\",\"Set A\",\"3\",\"\",\"\"\r\n"
            "\"2\",\"0\",\"Remote\",\"Wait for RYX #1 data\",\"\",\"\",\"\"\r\n"
            "\"3\",\"0\",\"System\",\"Wait\",\"1\",\"\",\"\"\r\n"
            "\"4\",\"0\",\"Variables\",\"Increment A\",\"1\",\"\",\"\"\r\n"
            "\"5\",\"0\",\"IF A\",\"<\",\"5\",\"4\",\"\"\r\n"
            "\"6\",\"0\",\"Remote\",\"Save settings\",\"script_end_A\",\"\",\"\"\r\n"
            "\"7\",\"0\",\"\",\"\",\"\",\"\",\"\"\r\n");
    }
    const QString logPath = dir.filePath("runs/run1.txt");
    QDir().mkpath(QFileInfo(logPath).absolutePath());

    QProcess orvane;
    orvane.setProcessEnvironment(env);
    orvane.setProcessChannelMode(QProcess::MergedChannels);
    orvane.start(QDir(testsupport::binDir()).filePath("Orvane"),
                 {script, logPath, "/tcpRemote.exe:127.0.0.1:" + port, "/tcpnone.exe", "/n", "/s"});
    ASSERT_TRUE(orvane.waitForStarted(10000));

    // The settings file the script's last row asks for.
    const QString saved = dir.filePath("config/Ryx_Server/script_end_A.def");
    const bool ran = testsupport::waitFor([&] { return QFileInfo::exists(saved); }, 90000);
    const bool ended = testsupport::endWithSigterm(orvane);
    const std::string output = orvane.readAll().toStdString();
    ASSERT_TRUE(ran) << output;
    EXPECT_TRUE(ended) << output;

    const QByteArray log = testsupport::fileContents(logPath);
    const int section = log.indexOf("[Script]\r\n");
    ASSERT_GT(section, 0) << log.right(600).constData();
    EXPECT_TRUE(log.mid(section).startsWith("[Script]\r\n\"Nr. of Events\",7,\"Version 4.16\"\r\n"))
        << log.mid(section, 200).constData();
    EXPECT_TRUE(
        log.contains("\"6\",\"0\",\"Remote\",\"Save settings\",\"script_end_A\",\"\",\"\"\r\n"
                     "\"7\",\"0\",\"\",\"\",\"\",\"\",\"\"\r\n[Script End]\r\n"))
        << log.mid(section).constData();
}
