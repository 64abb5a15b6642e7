// A LOG file on a real, small tmpfs that fills up while Orvane records from
// the data server reading the device simulator. Mounting needs a private
// mount namespace (unshare); where the system allows none, the test is
// skipped and says why.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "shell/settings_store.h"
#include "tests/support/test_support.h"

namespace {

// Why a tmpfs cannot be mounted in a private mount namespace here; "" when it
// can.
QString whyNoPrivateMount(const QString& folder) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) return QStringLiteral("there is no unshare program");
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(unshare, {"-rm", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$0\"", folder});
    if (!probe.waitForFinished(10000)) {
        probe.kill();
        probe.waitForFinished();
        return QStringLiteral("unshare did not end");
    }
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        return QStringLiteral("mounting a tmpfs in a private namespace is not allowed here: ") +
               QString::fromLocal8Bit(probe.readAll()).trimmed();
    }
    return QString();
}

// The counters of the data lines, and whether every data line has as many
// fields as the first one (no half line).
struct DataLines {
    QList<int> counters;
    bool whole = true;
};

DataLines dataLines(const QByteArray& log) {
    DataLines out;
    int fields = -1;
    for (const QByteArray& raw : log.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.startsWith('[')) break;  // the trailer
        if (line.isEmpty() || line.front() < '0' || line.front() > '9') continue;
        out.counters << line.left(line.indexOf('\t')).toInt();
        const int n = line.count('\t');
        if (fields < 0) fields = n;
        if (n != fields) out.whole = false;
    }
    return out;
}

}  // namespace

// The disk fills up during the recording: the rows that cannot be written
// are kept and told of; once there is room again they are written first, and
// the LOG file holds every row once, in order, without a half line.
TEST(OrvaneFullDisk, RowsThatMeetAFullDiskAreWrittenOnceThereIsRoomAgain) {
    for (const char* name : {"Orvane", "tcpRyx_Server", "ryx_simulator"}) {
        const QString program = QDir(testsupport::binDir()).filePath(name);
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir dir(home.path());
    const QString mount = dir.filePath("disk");
    const QString control = dir.filePath("control");
    ASSERT_TRUE(QDir().mkpath(mount) && QDir().mkpath(control));
    const QString why = whyNoPrivateMount(mount);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();

    testsupport::ProcessMarker marker;
    const QProcessEnvironment env =
        testsupport::programEnvironment(dir.filePath("config"), dir.filePath("data"), marker);
    shell::SettingsStore(dir.filePath("config/Ryx_Server/Ryx_Server.conf"))
        .write("Settings", "COM Port0", "1");
    testsupport::SimulatedDataServer devices;
    ASSERT_TRUE(devices.start(env, dir.filePath("ports"))) << devices.errors.toStdString();
    const QString& port = devices.port;

    // Inside its own mount namespace: a 1 MiB tmpfs holds the LOG file; the
    // test asks through files of the control folder to fill it, to free it
    // and to end Orvane, whose LOG file is then copied out.
    const QString script = QStringLiteral(
        "set -e\n"
        "mount -t tmpfs -o size=1m tmpfs \"$MNT\"\n"
        "\"$ORVANE\" \"$MNT/run.txt\" \"/tcpRemote.exe:127.0.0.1:$PORT\" /tcpnone.exe /n /s &\n"
        "pid=$!\n"
        "waitfor() { while [ ! -e \"$CTL/$1\" ]; do sleep 0.05; done; }\n"
        "waitfor fill\n"
        "dd if=/dev/zero of=\"$MNT/filler\" bs=4096 2>/dev/null || true\n"
        "touch \"$CTL/filled\"\n"
        "waitfor free\n"
        "rm -f \"$MNT/filler\"\n"
        "waitfor stop\n"
        "kill -TERM $pid\n"
        "wait $pid || true\n"
        "cp \"$MNT/run.txt\" \"$CTL/run.txt\"\n");
    QProcessEnvironment inner = env;
    inner.insert("MNT", mount);
    inner.insert("CTL", control);
    inner.insert("PORT", port);
    inner.insert("ORVANE", QDir(testsupport::binDir()).filePath("Orvane"));
    QProcess orvane;
    orvane.setProcessEnvironment(inner);
    orvane.setProcessChannelMode(QProcess::MergedChannels);
    orvane.start(QStringLiteral("unshare"), {"-rm", "sh", "-c", script});
    ASSERT_TRUE(orvane.waitForStarted(10000));
    // The LOG file as the namespace sees it.
    const QString live =
        QStringLiteral("/proc/%1/root%2/run.txt").arg(orvane.processId()).arg(mount);
    QByteArray output;
    auto outputHas = [&](const char* text) {
        output += orvane.readAll();
        return output.contains(text);
    };
    auto touch = [&](const char* name) {
        QFile f(QDir(control).filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::WriteOnly);
    };

    const bool recording =
        testsupport::waitFor([&] { return dataLines(testsupport::fileContents(live)).counters.size() >= 3; },
                             90000);
    if (!recording) outputHas("");
    ASSERT_TRUE(recording) << output.constData();
    ASSERT_TRUE(touch("fill"));
    const bool told = testsupport::waitFor([&] { return outputHas("LOG file not written"); }, 30000);
    // Rows go on arriving (one a second) while the disk is full.
    QTest::qWait(3000);
    ASSERT_TRUE(touch("free"));
    const bool toldAgain =
        testsupport::waitFor([&] { return outputHas("LOG file written again"); }, 30000);
    const int before = dataLines(testsupport::fileContents(live)).counters.size();
    testsupport::waitFor([&] { return dataLines(testsupport::fileContents(live)).counters.size() >= before + 3; },
                         20000);
    ASSERT_TRUE(touch("stop"));
    const bool ended = orvane.waitForFinished(60000);
    outputHas("");
    EXPECT_TRUE(told) << output.constData();
    EXPECT_TRUE(toldAgain) << output.constData();
    ASSERT_TRUE(ended) << output.constData();

    const QByteArray log = testsupport::fileContents(QDir(control).filePath("run.txt"));
    const DataLines lines = dataLines(log);
    ASSERT_GE(lines.counters.size(), before + 3) << output.constData();
    EXPECT_TRUE(lines.whole);
    for (int i = 0; i < lines.counters.size(); ++i) {
        ASSERT_EQ(lines.counters[i], i + 1) << "every row once and in order";
    }
    EXPECT_TRUE(log.endsWith("[Script End]\r\n\r\n")) << log.right(300).constData();
    // Rows did wait: the notice of their writing counts more than one.
    EXPECT_FALSE(output.contains("LOG file written again: 1 row ")) << output.constData();
    EXPECT_TRUE(output.contains("LOG file not written (No space left on device)"))
        << output.constData();
}
