#include <gtest/gtest.h>

#include <QDir>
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

bool holdsAll(const QString& iniPath) {
    if (!QFileInfo::exists(iniPath)) return false;
    shell::SettingsStore store(iniPath);
    for (const auto& e : kWritten) {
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

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("XDG_DATA_HOME", QDir(home.path()).filePath("data"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Orvane may start data-server programs detached; the marker ends them.
    testsupport::ProcessMarker marker;
    marker.addTo(env);

    QProcess orvane;
    orvane.setProcessEnvironment(env);
    orvane.setProcessChannelMode(QProcess::MergedChannels);
    orvane.start(program, {"/tcpRemote.exe:127.0.0.9:6850", "/tcpRyx_Server.exe:6851", "/s"});
    ASSERT_TRUE(orvane.waitForStarted(10000));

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
        EXPECT_EQ(store.read("Options", e.key, "<absent>").toStdString(), e.value);
    }
    // Not on the command line: read with its default, never written.
    EXPECT_EQ(store.read("Options", "RemoteIP2", "<absent>").toStdString(), "<absent>");
}
