/*
 * Runs the real Orvane program with different command lines, each time in a temporary home of its
 * own, and judges it from outside by its settings file, its output, its exit and its program log.
 * Each test polls until a sign of the start shows, ends the process with SIGTERM and then makes
 * its final checks. That order matters: a signal sent before the settings are written could end
 * the program with nothing to check.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "shell/settings_store.h"
#include "tests/support/test_support.h"

namespace {

struct Expected {
    const char* key;
    const char* value;
};

// What the command line below writes back into "Options".
const Expected kWritten[] = {
    {"OrvanePrimaryDataServer", "Remote"}, {"RemoteIP", "127.0.0.9"}, {"RemotePort", "6850"},
    {"OrvaneDataServer", "Ryx_Server"},    {"RemotePort2", "6851"},
};

// True only when the entries are all there together, so a poll that falls between two writes
// simply tries again.
bool holdsAll(const QString& iniPath) {
    if (!QFileInfo::exists(iniPath)) return false;
    shell::SettingsStore store(iniPath);
    for (const auto& e : kWritten) {
        // A missing key comes back as the null default, which differs from each of these non-empty
        // values, so absent counts as wrong.
        if (store.read("Options", e.key, QString()) != QLatin1String(e.value)) return false;
    }
    return true;
}

}  // namespace

TEST(OrvaneStart, CommandLineServersReachTheStoreAndSigtermEndsCleanly) {
    const QString program = QDir(testsupport::binDir()).filePath("Orvane");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = QDir(home.path()).filePath("config");
    QDir().mkpath(config);
    const QString iniPath = QDir(config).filePath("Orvane/Orvane.conf");

    // Orvane may start data-server programs detached; the marker ends them.
    testsupport::ProcessMarker marker;
    QProcess orvane;
    testsupport::prepareOrvaneProcess(orvane, config, QDir(home.path()).filePath("data"), marker);
    orvane.start(program, {"/tcpRemote.exe:127.0.0.9:6850", "/tcpRyx_Server.exe:6851", "/s"});
    ASSERT_TRUE(orvane.waitForStarted(10000));

    // The result is kept, not asserted here: a failing ASSERT leaves the test at once, and the
    // process must first be ended and its output read for the failure message.
    const bool written = testsupport::waitFor([&] { return holdsAll(iniPath); }, 30000);
    const bool ended = testsupport::endWithSigterm(orvane);
    const std::string output = orvane.readAll().toStdString();

    ASSERT_TRUE(written) << output;
    ASSERT_TRUE(ended) << output;
    EXPECT_EQ(orvane.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(orvane.exitCode(), 0) << output;

    shell::SettingsStore store(iniPath);
    for (const auto& e : kWritten) {
        SCOPED_TRACE(e.key);
        // The default "<absent>" tells a key that is missing from one stored with an empty value.
        EXPECT_EQ(store.read("Options", e.key, "<absent>").toStdString(), e.value);
    }
    // Not on the command line: read with its default, never written.
    EXPECT_EQ(store.read("Options", "RemoteIP2", "<absent>").toStdString(), "<absent>");
}

// Without a display and without a platform chosen Orvane takes the offscreen
// platform instead of aborting in the platform plugin.
TEST(OrvaneStart, WithoutADisplayItRunsOffscreen) {
    const QString program = QDir(testsupport::binDir()).filePath("Orvane");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = QDir(home.path()).filePath("config");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three have to go, since the machine running the test may offer a display or preset a
    // platform, and either would take the choice away from Orvane.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("XDG_DATA_HOME", QDir(home.path()).filePath("data"));
    testsupport::ProcessMarker marker;
    marker.addTo(env);

    QProcess orvane;
    orvane.setProcessEnvironment(env);
    orvane.setProcessChannelMode(QProcess::MergedChannels);
    // A server on another computer is only connected to, never started.
    orvane.start(program, {"/tcpRemote.exe:127.0.0.9:6850"});
    ASSERT_TRUE(orvane.waitForStarted(10000));
    QByteArray output;
    // Its settings are written once it runs its start.
    const bool running = testsupport::waitFor(
        [&] {
            // Gathered on each poll, so the text stays complete and in order for the check after
            // the end.
            output += orvane.readAll();
            return QFileInfo::exists(QDir(config).filePath("Orvane/Orvane.conf")) ||
                   orvane.state() == QProcess::NotRunning;
        },
        30000);
    ASSERT_TRUE(running) << output.toStdString();
    // The wait also stops when the process has exited, so a start that aborts is told apart here
    // from one that runs.
    ASSERT_EQ(orvane.state(), QProcess::Running) << output.toStdString();
    EXPECT_TRUE(testsupport::endWithSigterm(orvane)) << output.toStdString();
    output += orvane.readAll();
    EXPECT_EQ(orvane.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Orvane: no display, running on the offscreen platform"))
        << output.toStdString();
}

// A file whose name holds a second "." is taken by its last extension, and the
// server link behind it with it; what the line cannot use is said on standard
// error and in the program log.
TEST(OrvaneStart, ADottedFileNameAndTheLinkBehindItAreTakenAndTheRestIsNamed) {
    const QString program = QDir(testsupport::binDir()).filePath("Orvane");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir dir(home.path());
    const QString config = dir.filePath("config");
    const QString iniPath = QDir(config).filePath("Orvane/Orvane.conf");
    // Cut at its first ".", this name would have the extension "orig.adf"; cut at its last, "adf".
    const QString adf = dir.filePath("ed.orig.adf");
    {
        QFile f(adf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\"Version 1.0\"\r\n\"User data\",\"Add datafield\",\"dose\",\"\",\"0\"\r\n");
    }
    const QString unusable = dir.filePath("run.xyz");

    testsupport::ProcessMarker marker;
    QProcess orvane;
    testsupport::prepareOrvaneProcess(orvane, config, dir.filePath("data"), marker);
    orvane.start(program, {adf, "/tcpRemote.exe:127.0.0.9:6850", "/tcpnone.exe", unusable});
    ASSERT_TRUE(orvane.waitForStarted(10000));
    QByteArray output;
    const bool written = testsupport::waitFor(
        [&] {
            output += orvane.readAll();
            if (!QFileInfo::exists(iniPath)) return false;
            shell::SettingsStore store(iniPath);
            // Both signs are required, whichever comes first; a message seen in an earlier poll
            // still counts because the output accumulates.
            return store.read("Options", "OrvanePrimaryDataServer", QString()) == "Remote" &&
                   output.contains("command line: ");
        },
        30000);
    // EXPECT does not leave the test, so the remaining output is still collected before the
    // assertion that prints it.
    EXPECT_TRUE(testsupport::endWithSigterm(orvane));
    output += orvane.readAll();
    ASSERT_TRUE(written) << output.toStdString();

    shell::SettingsStore store(iniPath);
    EXPECT_EQ(store.read("Settings", "Advanced File", "<absent>"), adf);
    EXPECT_EQ(store.read("Options", "RemoteIP", "<absent>").toStdString(), "127.0.0.9");
    // "/tcpnone.exe" is stored as the name between "/tcp" and ".exe".
    EXPECT_EQ(store.read("Options", "OrvaneDataServer", "<absent>").toStdString(), "none");
    const QString said = QStringLiteral("command line: not taken: \"%1\"").arg(unusable);
    EXPECT_TRUE(QString::fromLocal8Bit(output).contains(said)) << output.toStdString();
    // The same sentence must be in the log, which is decoded as UTF-8, while the process output
    // uses the local 8-bit encoding.
    const QByteArray log = testsupport::fileContents(dir.filePath("data/Orvane/Orvane.log"));
    EXPECT_TRUE(QString::fromUtf8(log).contains(said)) << log.toStdString();
}
