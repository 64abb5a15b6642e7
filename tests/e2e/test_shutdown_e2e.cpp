#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>

#include "shell/settings_store.h"
#include "tests/support/test_support.h"

namespace {

// Ctrl+C in a terminal, a closed terminal and a system shut-down end Orvane
// through its own shut-down: nothing is asked, the keys are written and the autostart
// launcher, which exists only while the program runs, is removed.
TEST(OrvaneShutDown, TerminationSignalsEndTheProgramThroughItsShutDown) {
    const QString program = QDir(testsupport::binDir()).filePath("Orvane");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString config = QDir(home.path()).filePath("config");
        const QString iniPath = QDir(config).filePath("Orvane/Orvane.conf");
        const QString launcher = QDir(config).filePath("autostart/orvane-autostart.desktop");
        {
            shell::SettingsStore store(iniPath);
            // "Events File" marks "Options" as set up, so the old section is not copied over it.
            store.write("Options", "Events File", "1");
            store.write("Options", "Autostart", "1");
            store.write("Options", "LOG File", "0");
            store.write("Settings", "Show Tool Bar", "0");
        }

        // Orvane may start data-server programs detached; the marker ends them.
        testsupport::ProcessMarker marker;
        QProcess orvane;
        testsupport::prepareOrvaneProcess(orvane, config, QDir(home.path()).filePath("data"),
                                          marker);
        // A remote primary server: nothing is looked for or started.
        orvane.start(program, {"/tcpRemote.exe:127.0.0.1:6850"});
        ASSERT_TRUE(orvane.waitForStarted(10000));

        // The priority is written near the end of the main window's load.
        const bool loaded = testsupport::waitFor(
            [&] {
                return QFileInfo::exists(launcher) &&
                       shell::SettingsStore(iniPath).read("Settings", "Priority", "") == "4";
            },
            30000);
        ::kill(pid_t(orvane.processId()), signalNumber);
        const bool ended =
            testsupport::waitFor([&] { return orvane.state() == QProcess::NotRunning; }, 30000);
        if (!ended) {
            orvane.kill();
            orvane.waitForFinished(5000);
        }
        const std::string output = orvane.readAll().toStdString();
        ASSERT_TRUE(loaded) << output;
        ASSERT_TRUE(ended) << output;
        EXPECT_EQ(orvane.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(orvane.exitCode(), 0) << output;

        EXPECT_FALSE(QFileInfo::exists(launcher));
        shell::SettingsStore store(iniPath);
        EXPECT_EQ(store.read("Options", "OrvanePrimaryDataServer", "<absent>"), "Remote");
        EXPECT_EQ(store.read("Settings", "Show Tool Bar", "<absent>"), "0");
        EXPECT_EQ(store.read("Settings", "Show Status Bar", "<absent>"), "-1");
        EXPECT_EQ(store.read("Settings", "Version", "<absent>").left(8), "Version ");
    }
}

}  // namespace
