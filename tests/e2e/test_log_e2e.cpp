#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <csignal>

#include <unistd.h>

#include "charts/config/settings_file_format.h"
#include "logfiles/log_data_reader.h"
#include "logfiles/log_text.h"
#include "recording/data_buffer.h"
#include "shell/settings_store.h"
#include "tests/support/test_support.h"

namespace {

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a run of Orvane left: it was given `leading` arguments, a LOG file
// named with "/n" and "/s", and no data server that answers (the primary is a
// remote one on a loopback port where nothing listens, so its link only
// retries; there is no additional server). Once the recording had started it
// was ended by `signalNumber`.
struct OrvaneRun {
    bool started = false;
    bool ended = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    std::string output;
    QByteArray log;
    QByteArray named;  // the file named on the command line, after the run
};

// `existing`: the content of a file of the LOG file's name before the run
// (none when empty); the recording then goes into "run1(1).txt". `locale`:
// the LC_ALL of the run (empty: the test's own environment).
OrvaneRun recordAndEnd(const QStringList& leading, int signalNumber,
                       const QByteArray& existing = QByteArray(),
                       const QString& locale = QString()) {
    OrvaneRun run;
    const QString program = QDir(testsupport::binDir()).filePath("Orvane");
    QTemporaryDir home;
    const QString namedPath = QDir(home.path()).filePath("runs/run1.txt");
    QDir().mkpath(QFileInfo(namedPath).absolutePath());
    QString logPath = namedPath;
    if (!existing.isEmpty()) {
        QFile f(namedPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(existing) != existing.size()) return run;
        logPath = QDir(home.path()).filePath("runs/run1(1).txt");
    }

    testsupport::ProcessMarker marker;
    QProcess orvane;
    testsupport::prepareOrvaneProcess(orvane, QDir(home.path()).filePath("config"),
                                      QDir(home.path()).filePath("data"), marker);
    if (!locale.isEmpty()) {
        QProcessEnvironment env = orvane.processEnvironment();
        env.insert("LC_ALL", locale);
        orvane.setProcessEnvironment(env);
    }
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return run;
    const QString primary = QStringLiteral("/tcpRemote.exe:127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    orvane.start(program, leading + QStringList{namedPath, primary, "/tcpnone.exe", "/n", "/s"});
    if (!orvane.waitForStarted(10000)) return run;

    // The head is written by the second start stage, about 5 s after the
    // start; the recording then adds its "Start:" line.
    run.started =
        testsupport::waitFor([&] { return contentsOf(logPath).contains("\r\nStart: "); }, 60000);
    run.ended = testsupport::endWithSignal(orvane, signalNumber);
    run.output = orvane.readAll().toStdString();
    run.exitStatus = orvane.exitStatus();
    run.exitCode = orvane.exitCode();
    run.log = contentsOf(logPath);
    run.named = contentsOf(namedPath);
    return run;
}

// The lines between "[Settings]" and "[Settings End]" of a LOG file, with their
// line ends.
QByteArray settingsSection(const QByteArray& log) {
    const QByteArray begin = "\r\n[Settings]\r\n";
    const int from = log.indexOf(begin);
    if (from < 0) return QByteArray();
    const int start = from + begin.size();
    const int end = log.indexOf("[Settings End]\r\n", start);
    return end < 0 ? QByteArray() : log.mid(start, end - start);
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
        const OrvaneRun run = recordAndEnd({}, signalNumber);
        ASSERT_TRUE(run.started) << run.output;
        ASSERT_TRUE(run.ended) << run.output;
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;

        const QByteArray& log = run.log;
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

// Run on a German locale, Orvane writes the creation and the start line with
// that locale's short date and long time, and the LOG reader takes them back.
// Qt takes the locale from LC_ALL by name, with its own locale data, whether
// or not the system has that locale installed; the dates themselves show
// that the run was German.
TEST(OrvaneLogFile, DatesFollowTheLocaleAndReadBack) {
    const QDate before = QDate::currentDate();
    const OrvaneRun run = recordAndEnd({}, SIGTERM, QByteArray(), "de_DE.UTF-8");
    const QDate after = QDate::currentDate();
    ASSERT_TRUE(run.started) << run.output;
    ASSERT_TRUE(run.ended) << run.output;

    const QString german = QStringLiteral("(\\d\\d\\.\\d\\d\\.\\d{4})\t(\\d\\d:\\d\\d:\\d\\d)\r\n");
    const QString text = QString::fromLatin1(run.log);
    const QRegularExpressionMatch created =
        QRegularExpression(QStringLiteral("^Created: ") + german).match(text);
    const QRegularExpressionMatch start =
        QRegularExpression(QStringLiteral("\r\nStart: ") + german).match(text);
    ASSERT_TRUE(created.hasMatch()) << run.log.left(80).constData();
    ASSERT_TRUE(start.hasMatch()) << run.log.left(3000).constData();
    const QStringList days{before.toString("dd.MM.yyyy"), after.toString("dd.MM.yyyy")};
    EXPECT_TRUE(days.contains(created.captured(1))) << created.captured(1).toStdString();
    EXPECT_TRUE(days.contains(start.captured(1))) << start.captured(1).toStdString();

    const logfiles::LogFileHead head = logfiles::inspectLogText(run.log);
    EXPECT_EQ(head.verdict, logfiles::LogFileHead::Verdict::Readable);
    EXPECT_EQ(head.createdDate, created.captured(1));
    EXPECT_EQ(head.createdTime, created.captured(2));
    auto buffer = std::make_unique<recording::DataBuffer>();
    logfiles::LogDataReader reader(run.log, *buffer, logfiles::ColumnMap::fromHeader(head.header));
    EXPECT_EQ(reader.step(1000000), logfiles::LogDataReader::Stop::DataEnd);
    EXPECT_TRUE(reader.hasStart());
    EXPECT_EQ(reader.startDate(), start.captured(1));
    EXPECT_EQ(reader.startTime(), start.captured(2));
}

// "/n" naming a LOG file that exists keeps it byte for byte: the recording
// goes into the next free name, and standard error says which.
TEST(OrvaneLogFile, NewOnAnExistingFileKeepsItAndRecordsIntoTheNextFreeName) {
    const QByteArray existing = "Created: 2026-01-02\t03:04:05\r\ncounter\tt[min]\t\r\n"
                                "1\t0.5\t\r\n[Comments]\r\n[Comments End]\r\n";
    const OrvaneRun run = recordAndEnd({}, SIGTERM, existing);
    ASSERT_TRUE(run.started) << run.output;
    ASSERT_TRUE(run.ended) << run.output;
    EXPECT_EQ(run.named, existing);
    EXPECT_TRUE(run.log.startsWith("Created: ")) << run.log.left(200).constData();
    EXPECT_NE(run.output.find("exists already; recording into "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("run1(1).txt"), std::string::npos) << run.output;
}

// Orvane started with the run command's settings file: its two charts open,
// and the LOG trailer's "[Settings]" section holds them as the file does.
TEST(OrvaneLogFile, TheTrailerCarriesTheChartsOfTheLoadedSettingsFile) {
    const QString settingsPath = QStringLiteral(ORVANE_SOURCE_DIR "/tools/simulated_devices.ini");
    const charts::SettingsReadResult given = charts::readSettingsFile(contentsOf(settingsPath));
    ASSERT_TRUE(given.file.has_value()) << given.error.toStdString();
    ASSERT_EQ(given.file->charts.size(), 2u);

    const OrvaneRun run = recordAndEnd({settingsPath}, SIGTERM);
    ASSERT_TRUE(run.started) << run.output;
    ASSERT_TRUE(run.ended) << run.output;
    const QByteArray section = settingsSection(run.log);
    ASSERT_FALSE(section.isEmpty()) << run.log.right(600).constData();
    const charts::SettingsReadResult logged = charts::readSettingsFile(section);
    ASSERT_TRUE(logged.file.has_value()) << logged.error.toStdString();
    const charts::SettingsFile& a = *given.file;
    const charts::SettingsFile& b = *logged.file;
    EXPECT_EQ(b.version, charts::kSettingsFileVersion);
    ASSERT_EQ(b.charts.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(testing::Message() << "chart " << c + 1);
        EXPECT_EQ(b.charts[c].name, a.charts[c].name);
        EXPECT_EQ(b.charts[c].geometry, a.charts[c].geometry);
        EXPECT_EQ(b.charts[c].selectedPenTab, a.charts[c].selectedPenTab);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(b.charts[c].penNames[k], a.charts[c].penNames[k]);
            for (int slot = 0; slot < 32; ++slot) {
                // Slots 12, 16 and 18 hold the chart's run-time axis state.
                if (slot == 12 || slot == 16 || slot == 18) continue;
                SCOPED_TRACE(testing::Message() << "pen " << k << " slot " << slot);
                EXPECT_EQ(b.charts[c].pens[k][slot], a.charts[c].pens[k][slot]);
            }
        }
        for (int slot = 0; slot < 13; ++slot) {
            SCOPED_TRACE(testing::Message() << "chart slot " << slot);
            EXPECT_EQ(b.charts[c].settings[slot], a.charts[c].settings[slot]);
        }
    }
    EXPECT_EQ(b.view.menu, true);
    EXPECT_EQ(b.view.toolBar, true);
}

// A settings file named with "/n /s" that is missing, or that holds a stored
// gain of 0 in a version that stores reciprocals: no box holds the start up.
// The recording starts and fills the LOG file from the data server, and
// standard error and the program log say what became of the file.
TEST(OrvaneLogFile, ASettingsFileThatCannotBeLoadedHoldsNoUnattendedStartUp) {
    for (const char* name : {"Orvane", "tcpRyx_Server", "ryx_simulator"}) {
        const QString program = QDir(testsupport::binDir()).filePath(name);
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    }
    QByteArray gainZero = "\"Version 30 \"\r\n1,0,0,8000,12000\r\n\"a\"";
    for (int k = 0; k < 32; ++k) gainZero += ",0";
    gainZero += "\r\n";
    const struct {
        const char* name;
        const char* file;
        QByteArray content;  // none: the file is missing
        const char* said;
    } cases[] = {
        {"missing", "missing.ini", QByteArray(), "Settings file not found: "},
        {"gain 0", "gain0.ini", gainZero, "Error reading settings file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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

        const QString settings = dir.filePath(c.file);
        if (!c.content.isEmpty()) {
            QFile f(settings);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        const QString logPath = dir.filePath("runs/run1.txt");
        QDir().mkpath(QFileInfo(logPath).absolutePath());
        QProcess orvane;
        orvane.setProcessEnvironment(env);
        orvane.setProcessChannelMode(QProcess::MergedChannels);
        orvane.start(QDir(testsupport::binDir()).filePath("Orvane"),
                     {settings, logPath, "/tcpRemote.exe:127.0.0.1:" + devices.port,
                      "/tcpnone.exe", "/n", "/s"});
        ASSERT_TRUE(orvane.waitForStarted(10000));
        // Three data rows after the recording's start.
        const bool filled = testsupport::waitFor(
            [&] {
                const QByteArray log = contentsOf(logPath);
                const int start = log.indexOf("\r\nStart: ");
                return start > 0 && log.indexOf("\r\n3\t", start) > 0;
            },
            90000);
        const bool ended = testsupport::endWithSigterm(orvane);
        const QString output = QString::fromLocal8Bit(orvane.readAll());
        ASSERT_TRUE(filled) << output.toStdString() << contentsOf(logPath).left(600).constData();
        EXPECT_TRUE(ended) << output.toStdString();
        const QString said = QLatin1String(c.said) + settings;
        EXPECT_TRUE(output.contains(said)) << output.toStdString();
        const QByteArray programLog = contentsOf(dir.filePath("data/Orvane/Orvane.log"));
        EXPECT_TRUE(QString::fromUtf8(programLog).contains(said)) << programLog.constData();
    }
}

// "/n /s" naming a LOG file in a folder that cannot be written: the box
// (which waits for nobody), standard error and the program log name the file
// and the system's reason, and the start records at once, into an unnamed LOG
// file of the data folder. Root writes into any folder its mode forbids, so
// there the folder is a read-only mount in a private namespace (skipped where
// the system allows none).
TEST(OrvaneLogFile, AFolderThatCannotBeWrittenIsNamedWithTheReasonAndTheStartStillRecords) {
    const QString program = QDir(testsupport::binDir()).filePath("Orvane");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir dir(home.path());
    const QString runs = dir.filePath("runs");
    ASSERT_TRUE(QDir().mkpath(runs));
    const QString named = QDir(runs).filePath("run1.txt");

    testsupport::ProcessMarker marker;
    QProcess orvane;
    testsupport::prepareOrvaneProcess(orvane, dir.filePath("config"), dir.filePath("data"), marker);
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QStringList arguments = {named,
                                   QStringLiteral("/tcpRemote.exe:127.0.0.1:%1").arg(probe.serverPort()),
                                   "/tcpnone.exe", "/n", "/s"};
    probe.close();

    QString reason;
    if (geteuid() == 0) {
        const QString mountReadOnly =
            QStringLiteral("mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" \"$0\"");
        QProcess probeMount;
        probeMount.setProcessChannelMode(QProcess::MergedChannels);
        probeMount.start(QStringLiteral("unshare"), {"-rm", "sh", "-c", mountReadOnly, runs});
        if (!probeMount.waitForFinished(10000) || probeMount.exitStatus() != QProcess::NormalExit ||
            probeMount.exitCode() != 0) {
            GTEST_SKIP() << "no read-only mount in a private namespace here: "
                         << probeMount.readAll().toStdString();
        }
        orvane.start(QStringLiteral("unshare"),
                     QStringList{"-rm", "sh", "-c", mountReadOnly + " && exec \"$@\"", runs,
                                 program} +
                         arguments);
        reason = QStringLiteral("Read-only file system");
    } else {
        ASSERT_TRUE(QFile::setPermissions(runs, QFile::ReadOwner | QFile::ExeOwner));
        orvane.start(program, arguments);
        reason = QStringLiteral("Permission denied");
    }
    ASSERT_TRUE(orvane.waitForStarted(10000));

    const QString unnamed = dir.filePath("data/Orvane/unnamed1.txt");
    const bool started =
        testsupport::waitFor([&] { return contentsOf(unnamed).contains("\r\nStart: "); }, 60000);
    const bool ended = testsupport::endWithSignal(orvane, SIGTERM);
    const std::string output = orvane.readAll().toStdString();
    QFile::setPermissions(runs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(started) << output;
    EXPECT_TRUE(ended) << output;

    const std::string told = ("File error ! " + named + ": " + reason).toStdString();
    EXPECT_NE(output.find("Orvane: " + told), std::string::npos) << output;
    EXPECT_NE(output.find("recording into " + unnamed.toStdString()), std::string::npos) << output;
    const std::string programLog = contentsOf(dir.filePath("data/Orvane/Orvane.log")).toStdString();
    EXPECT_NE(programLog.find(told), std::string::npos) << programLog;
    EXPECT_FALSE(QFileInfo::exists(named));
}
