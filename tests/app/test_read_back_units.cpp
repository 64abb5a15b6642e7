// A LOG file read back while a data server is connected: the file's unit
// count stays in force while the file is shown, whatever the server reports
// (its fit groups sit behind the file's units in the buffer), so its charts
// draw what the file holds; a new LOG file gives the server's count back.
// The server is a small one of the test on a loopback port.

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "app/orvane_program.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/pen_buffers.h"
#include "comm/data_client.h"
#include "comm/server_info.h"
#include "comm/wire_protocol.h"
#include "logfiles/frm_status.h"
#include "logfiles/log_reading.h"
#include "logfiles/logfiles_module.h"
#include "platform/dialogs.h"
#include "recording/recording_module.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"
#include "shell/start_procedure.h"
#include "tests/app/program_end.h"
#include "tests/comm_client/client_fakes.h"
#include "tests/logfiles/log_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::waitFor;
namespace slot = charts::pen_slot;

constexpr int kRows = 6;

// Fit group 1 has a point on every row, group 2 on every second one.
float fitValue(int k, int s, int point) { return float(100 * k + 10 * point + s); }

QByteArray logWith(int units) {
    QList<QByteArray> lines{logtest::creation(), logtest::header(units),
                            "Start: 2027-01-02\t03:04:05"};
    for (int i = 1; i <= kRows; ++i) {
        auto group = [i](int k, int point) {
            QByteArray g = QByteArray::number(i * 0.5);
            for (int s = 1; s <= 4; ++s) g += "\t" + QByteArray::number(fitValue(k, s, point));
            return g;
        };
        lines << logtest::dataLine(i, QByteArray::number(i * 0.5), units, 10 * i,
                                   {group(1, i), i % 2 == 0 ? group(2, i / 2) : QByteArray()});
    }
    return logtest::crlf(lines);
}

class ReadBackUnits : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        app = std::make_unique<shell::AppContext>();
        shell::Main(*app, shell::commandLineFromArguments(
                              {QStringLiteral("Orvane"),
                               QStringLiteral("/tcpRemote.exe:127.0.0.1:") + server.portText()}));
        app::OrvaneProgram::Options options;
        options.programFolder = folder.path();
        options.autosaveFolder = folder.path();
        options.timing.reconnectMs = 300;
        options.timing.primaryConnectDelayMs = 100;
        options.timing.connectDelayMs = 100;
        program = std::make_unique<app::OrvaneProgram>(*app, dialogs, options);
        program->start();
        program->windows().splash().Timer1.setInterval(24 * 3600 * 1000);
        ASSERT_TRUE(waitFor([&] { return program->terminal().isLoaded(); }, 20000));
        ASSERT_TRUE(waitFor([&] { return server.hasClient(); }, 20000));
    }
    void TearDown() override { apptest::endProgram(program); }

    comm::ServerInfo& info() { return program->comm().serverInfo(); }

    // The server reports its units, as it does on a device request; the
    // report has arrived when the name sent behind it has.
    void report(int units) {
        server.send(comm::wire::unitCountMessage(comm::wire::key::kInstalledUnits, units));
        const QString mark = QStringLiteral("report %1").arg(++m_reports);
        server.send(comm::wire::textMessage(comm::wire::key::kName, mark));
        ASSERT_TRUE(waitFor([&] { return info().PrimaryServerTitle == mark; }, 20000));
    }

    // Chart 1: pens on fit group 1 (value 1) and group 2 (value 4), and on
    // channel 3 of unit 1.
    charts::frmChart* chartOfTheFits() {
        program->terminal().mnuGraph->trigger();
        charts::ChartTables& tables = program->charts().tables();
        const int pens[3][4] = {
            {1, 1, 1, 1}, {2, 4, 2, 1}, {1, 3, 0, 1}};  // unit/row, channel/value, row, drawn
        for (int p = 0; p < 3; ++p) {
            tables.setPenSettings(1, p, slot::kDrawn, float(pens[p][3]));
            tables.setPenSettings(1, p, slot::kUnit, float(pens[p][0]));
            tables.setPenSettings(1, p, slot::kChannel, float(pens[p][1]));
            tables.setPenSettings(1, p, slot::kAdvRow, float(pens[p][2]));
            tables.setPenSettings(1, p, slot::kSecUnit, -1.0f);
        }
        charts::frmChart* chart = program->charts().collection().GRFchilds(1);
        if (chart) chart->applyPenSettings();
        return chart;
    }

    bool read(const QString& path) { return apptest::readLogBack(*program, path); }

    testsupport::ScopedConfigHome home;
    QTemporaryDir folder;
    clienttest::FakeServer server;
    std::unique_ptr<shell::AppContext> app;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<app::OrvaneProgram> program;
    int m_reports = 0;
};

TEST_F(ReadBackUnits, TheFilesUnitsHoldWhateverTheServerReports) {
    charts::frmChart* chart = chartOfTheFits();
    ASSERT_NE(chart, nullptr);
    // The server has not reported yet (0), then reports 1, 2 and 4 units.
    for (int serverUnits : {0, 1, 2, 4}) {
        if (serverUnits > 0) report(serverUnits);
        for (int fileUnits : {1, 2, 4}) {
            SCOPED_TRACE(::testing::Message()
                         << fileUnits << " units in the file, " << serverUnits << " on the server");
            const QString path = folder.filePath(QStringLiteral("run%1.txt").arg(fileUnits));
            logtest::writeFile(path, logWith(fileUnits));
            ASSERT_TRUE(read(path));
            ASSERT_EQ(program->recording().buffer().Rows(), kRows);
            EXPECT_EQ(info().InstalledUnits, fileUnits);
            // The server reports again while the file is shown, and the chart
            // draws its pens anew (as any change of a pen does).
            if (serverUnits > 0) report(serverUnits);
            EXPECT_EQ(info().InstalledUnits, fileUnits);
            EXPECT_EQ(info().serverUnits(), serverUnits > 0 ? serverUnits : fileUnits);
            chart->applyPenSettings();
            const charts::PenBuffers& pens = chart->pens();
            for (int p = 1; p <= kRows; ++p) {
                ASSERT_EQ(pens.PenY[0][std::size_t(p)], fitValue(1, 1, p)) << "point " << p;
                ASSERT_EQ(pens.PenX[0][std::size_t(p)], float(p * 0.5)) << "point " << p;
                ASSERT_EQ(pens.PenY[2][std::size_t(p)], float(10 * p + 3)) << "row " << p;
            }
            for (int q = 1; q <= kRows / 2; ++q) {
                ASSERT_EQ(pens.PenY[1][std::size_t(q)], fitValue(2, 4, q)) << "point " << q;
            }
        }
    }
    // A new LOG file takes rows of the server again: its count is in force.
    const QString fresh = folder.filePath(QStringLiteral("new.txt"));
    dialogs.answerFile(fresh);
    program->terminal().mnuNewLog->trigger();
    EXPECT_EQ(info().InstalledUnits, 4);
    EXPECT_FALSE(info().FileUnitsHeld);
}

}  // namespace
