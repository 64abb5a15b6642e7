// What a damaged or hostile file or server sends the program: a field of
// megabytes in a LOG file's settings section, values that are no numbers in
// one channel of the data rows.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#include "charts/config/settings_file_format.h"
#include "charts/engine/chart_collection.h"
#include "logfiles/frm_status.h"
#include "logfiles/log_reading.h"
#include "logfiles/logfiles_module.h"
#include "shell/status_panel_bar.h"
#include "tests/app/offline_program.h"
#include "tests/logfiles/log_fixtures.h"

namespace {

using testsupport::waitFor;

class HostileInput : public apptest::OfflineProgram {};

// A LOG file whose settings section holds a pen setting of 4 MB: the file is
// read with its rows, and the box that says why its settings are not taken
// quotes 80 characters of the field, not the field.
TEST_F(HostileInput, ALogFileWithAFieldOfMegabytesReadsAndSaysSoShortly) {
    QByteArray settings = charts::settingsFileBytes([] {
        charts::SettingsFile f;
        f.declaredCharts = 1;
        f.mainWindow = {0, 0, 9000, 7000};
        charts::ChartTables tables;
        tables.ResetChart(1);
        f.charts.push_back(charts::settingsChartFromTables(tables, 1));
        return f;
    }());
    QList<QByteArray> lines = settings.split('\n');
    QList<QByteArray> pen = lines[2].split(',');
    pen[3] = QByteArray(4 * 1024 * 1024, '7');
    lines[2] = pen.join(',');
    settings = lines.join('\n');
    if (!settings.endsWith('\n')) settings += "\r\n";

    const QString log = path(QStringLiteral("huge.txt"));
    logtest::writeFile(log, logtest::crlf({logtest::creation(), logtest::header(1),
                                           logtest::dataLine(1, "1", 1, 0),
                                           logtest::dataLine(2, "2", 1, 0), "[Comments]",
                                           "[Comments End]", "[Settings]"}) +
                                settings + logtest::crlf({"[Settings End]", ""}));
    program->logFiles().OpenLog_open(log);
    logfiles::LogReading& reading = program->logFiles().reading();
    ASSERT_TRUE(reading.isReading());
    ASSERT_TRUE(program->logFiles().statusWindow().chkApplySettings->isChecked());
    program->logFiles().statusWindow().cmdOKMain->click();
    ASSERT_TRUE(waitFor([&] { return !reading.isReading(); }, 60000));

    EXPECT_EQ(program->recording().buffer().Rows(), 2);
    ASSERT_FALSE(dialogs.messageTexts().isEmpty());
    const QString told = dialogs.messageTexts().last();
    EXPECT_TRUE(told.contains(log)) << told.left(300).toStdString();
    EXPECT_TRUE(told.contains(QString(80, QLatin1Char('7')) + QStringLiteral("...")))
        << told.left(300).toStdString();
    EXPECT_LE(told.size(), 300 + log.size()) << told.left(300).toStdString();
}

// Rows of which a third of the fields are no numbers or out of range: every
// row is recorded with its good channels, and the status bar says how many
// values of which link were written as 0.
TEST_F(HostileInput, RowsWithHostileValuesAreRecordedAndTold) {
    const QString run = path(QStringLiteral("run.txt"));
    program->recording().logFiles().makeNewLOGFile(run);
    program->terminal().mnuRecord->trigger();
    program->comm().serverInfo().InstalledUnits = 1;
    const QString hostile[] = {QStringLiteral("NaN"), QStringLiteral("inf"),
                               QStringLiteral("1e309"), QStringLiteral("3.5e38"), QString(),
                               QStringLiteral("1e")};
    const double start = startSeconds();
    for (int r = 1; r <= 12; ++r) {
        QString payload = QString::number(start + 60.0 * r, 'f', 3) + QLatin1Char('\t');
        for (int c = 1; c <= 16; ++c) {
            payload += (c % 3 == 0 ? hostile[(r + c) % 6] : QString::number(c)) + QLatin1Char('\t');
        }
        primaryPayload(payload);
    }
    EXPECT_EQ(program->recording().buffer().Rows(), 12);
    const QList<QByteArray> lines = logtest::readFile(run).split('\n');
    int dataLines = 0;
    for (const QByteArray& line : lines) {
        if (line.startsWith(QByteArray::number(dataLines + 1) + "\t")) ++dataLines;
    }
    EXPECT_EQ(dataLines, 12);
    EXPECT_TRUE(logtest::readFile(run).contains("\t1\t2\t0\t4\t5\t0\t7\t"));
    const QString status =
        program->terminal().sbrStatus->panel(QStringLiteral("Status"))->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Data of the primary data server \"Ryx\": 5 values "
                                                 "that are no number or out of range were "
                                                 "written as 0")))
        << status.toStdString();
}

// A data server that closes every connection before it answers the
// registration (as one whose places are all taken by others would): the
// status bar says so, also while a recording runs.
class RefusingServer : public apptest::OfflineProgram {
protected:
    RefusingServer() {
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) s->close();
        });
        server.listen(QHostAddress::LocalHost, 0);
    }
    QString primaryServer() const override {
        return QStringLiteral("/tcpRemote.exe:127.0.0.1:%1").arg(server.serverPort());
    }
    QTcpServer server;
};

TEST_F(RefusingServer, ADataLinkThatCannotRegisterIsToldInTheStatusBar) {
    ASSERT_TRUE(server.isListening());
    program->terminal().mnuRecord->trigger();
    ASSERT_TRUE(program->terminal().mnuStop->isEnabled());
    shell::StatusPanel* status = program->terminal().sbrStatus->panel(QStringLiteral("Status"));
    EXPECT_TRUE(waitFor(
        [&] {
            return status->text() ==
                   QStringLiteral("Data server Remote did not take this program's registration: "
                                  "the server closed the connection before it answered the "
                                  "registration");
        },
        20000))
        << status->text().toStdString();
}

}  // namespace
