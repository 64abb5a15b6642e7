// A long recording through the whole program object, without a data server:
// the rows that follow a halving of the data buffer, a LOG file read back and
// a save under another name cost the chart what a row cost before (no
// channel takes the summary of its points anew, no full redraw for each row),
// and a burst of comments leaves each chart's marks to its next repaint.

#include <gtest/gtest.h>

#include <QAction>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "app/orvane_program.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "charts/interaction/chart_annotator.h"
#include "comm/server_info.h"
#include "platform/dialogs.h"
#include "recording/recording_module.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"
#include "shell/start_procedure.h"
#include "shell/status_panel_bar.h"
#include "tests/app/program_end.h"
#include "tests/logfiles/log_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::waitFor;
namespace slot = charts::pen_slot;

// What the chart controls did for a stretch of rows.
struct ChartCost {
    qint64 rebuilds = 0;  // channels that took the summary of all their points anew
    qint64 fullReplots = 0;
};

class LongRecording : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<shell::AppContext>();
        // A server on another computer is only connected to, never started;
        // nothing listens on this loopback port.
        shell::Main(*app,
                    shell::commandLineFromArguments(
                        {QStringLiteral("Orvane"), QStringLiteral("/tcpRemote.exe:127.0.0.1:9")}));
        app::OrvaneProgram::Options options;
        options.programFolder = folder.path();
        options.autosaveFolder = folder.path();
        dialogs.setUnattendedReport([this](const QString& text) { programLog << text; });
        program = std::make_unique<app::OrvaneProgram>(*app, dialogs, options);
        program->start();
        program->windows().splash().Timer1.setInterval(24 * 3600 * 1000);
        ASSERT_TRUE(waitFor([&] { return program->terminal().isLoaded(); }, 20000));
        program->comm().serverInfo().InstalledUnits = 1;
    }
    void TearDown() override { apptest::endProgram(program); }

    recording::DataBuffer& buffer() { return program->recording().buffer(); }
    charts::ChartCollection& collection() { return program->charts().collection(); }

    // A new chart with its four pens on channels 1..4 of unit 1.
    charts::frmChart* openChart() {
        program->terminal().mnuGraph->trigger();
        const int n = collection().NrChilds();
        charts::ChartTables& tables = program->charts().tables();
        for (int p = 0; p < 4; ++p) {
            tables.setPenSettings(n, p, slot::kDrawn, 1);
            tables.setPenSettings(n, p, slot::kUnit, 1);
            tables.setPenSettings(n, p, slot::kChannel, float(p + 1));
            tables.setPenSettings(n, p, slot::kSecUnit, -1);
        }
        charts::frmChart* chart = collection().GRFchilds(n);
        if (chart) chart->applyPenSettings();
        return chart;
    }

    // The next row as the intake stores it, then the per-row step.
    void nextRow() {
        const int r = buffer().Rows() + 1;
        m_minutes += 1.0 / 60.0;
        for (int c = 1; c <= 4; ++c) {
            buffer().setRawData(recording::channelColumn(1, c), recording::channelSubIndex(c), r,
                                float(10.0 * c + std::sin(m_minutes + c)));
        }
        buffer().setRowTime(r, float(m_minutes));
        buffer().setRows(r);
        program->recording().rowStep().dotherest(r);
    }
    void rows(int n) {
        for (int i = 0; i < n; ++i) nextRow();
    }

    ChartCost cost() const {
        ChartCost c;
        for (int n = 1; n <= program->charts().collection().NrChilds(); ++n) {
            const charts::RtChartStats& s = program->charts().collection().GRFchilds(n)->rtChart()->stats();
            c.rebuilds += s.summaryRebuilds;
            c.fullReplots += s.fullReplots;
        }
        return c;
    }
    // `n` rows, each drawn at once as a repaint after every row would.
    ChartCost rowsCost(int n) {
        const ChartCost before = cost();
        for (int i = 0; i < n; ++i) {
            nextRow();
            for (int k = 1; k <= collection().NrChilds(); ++k) {
                collection().GRFchilds(k)->rtChart()->flush();
            }
        }
        const ChartCost after = cost();
        return {after.rebuilds - before.rebuilds, after.fullReplots - before.fullReplots};
    }
    // The charts draw what the rows moved: once, whatever that takes.
    void drawOnce() {
        for (int k = 1; k <= collection().NrChilds(); ++k) {
            collection().GRFchilds(k)->rtChart()->flush();
        }
    }

    testsupport::ScopedConfigHome home;
    QTemporaryDir folder;
    std::unique_ptr<shell::AppContext> app;
    platform::ScriptedDialogs dialogs;
    QStringList programLog;
    std::unique_ptr<app::OrvaneProgram> program;
    double m_minutes = 0.0;
};

// 1,000 rows after each move of the buffer's rows against 1,000 rows before
// the first halving: no channel takes its summary anew, and the chart redraws
// in full no more often than it did then.
TEST_F(LongRecording, RowsAfterAHalvingAReadBackOrASaveAsCostWhatTheyCostBefore) {
    constexpr int kRows = 1000;
    ASSERT_NE(openChart(), nullptr);
    rows(recording::kHalvingLimit - kRows);
    const ChartCost before = rowsCost(kRows);
    EXPECT_EQ(before.rebuilds, 0);
    auto expectAsBefore = [&](const char* after) {
        SCOPED_TRACE(after);
        drawOnce();
        const ChartCost cost = rowsCost(kRows);
        EXPECT_EQ(cost.rebuilds, 0);
        EXPECT_LE(cost.fullReplots, before.fullReplots + 2)
            << before.fullReplots << " full redraws for the rows before the first halving";
    };

    // Two halvings.
    for (int h = 1; h <= 2; ++h) {
        const int halved = buffer().Rows();
        while (buffer().Rows() >= halved) nextRow();
        expectAsBefore(h == 1 ? "the first halving" : "the second halving");
        rows(recording::kHalvingLimit - buffer().Rows() - kRows);
    }

    // A LOG file of 2,000 rows read back; the rows go on behind its rows.
    QList<QByteArray> lines{logtest::creation(), logtest::header(1), "Start: 2027-01-02\t03:04:05"};
    for (int i = 1; i <= 2000; ++i) {
        lines << logtest::dataLine(i, QByteArray::number(i / 30.0, 'f', 4), 1, i % 50);
    }
    const QString readBack = folder.filePath(QStringLiteral("back.txt"));
    logtest::writeFile(readBack, logtest::crlf(lines));
    ASSERT_TRUE(apptest::readLogBack(*program, readBack));
    ASSERT_EQ(buffer().Rows(), 2000);
    m_minutes = buffer().RowTime(2000);
    expectAsBefore("a LOG file read back");

    // A new LOG file, then the recording saved under another name.
    recording::LogFileCommands& files = program->recording().logFiles();
    dialogs.answerFile(folder.filePath(QStringLiteral("new.txt")));
    files.mnuNewLog_Click();
    ASSERT_TRUE(program->recording().logWriter().isOpen());
    ASSERT_EQ(buffer().Rows(), 0);
    m_minutes = 0.0;
    expectAsBefore("a new LOG file");
    dialogs.answerFile(folder.filePath(QStringLiteral("saved.txt")));
    files.mnuSaveAs_Click();
    ASSERT_EQ(program->recording().logWriter().LogFileName(), folder.filePath("saved.txt"));
    expectAsBefore("Save as");
}

// Comments in a burst, as a remote client or a script sends them: none of
// them places a mark; each chart places its marks once at its next repaint.
// A comment the full table refuses is told in the status bar and the
// program log.
TEST_F(LongRecording, ACommentBurstPlacesEachChartsMarksOnceAtItsNextRepaint) {
    for (int n = 0; n < 3; ++n) ASSERT_NE(openChart(), nullptr);
    rows(100);
    auto* annotator =
        dynamic_cast<const charts::ChartAnnotator*>(program->charts().context().annotations);
    ASSERT_NE(annotator, nullptr);
    charts::RepaintPacer& pacer = collection().repaintPacer();
    ASSERT_TRUE(waitFor([&] { return !pacer.pending(); }));
    const qint64 before = annotator->markPlacements();

    recording::CommentsBar& bar = *program->recording().commentsBar();
    for (int i = 1; i <= 300; ++i) {
        ASSERT_EQ(bar.addComment(QStringLiteral("1"), QStringLiteral("burst %1").arg(i),
                                 QStringLiteral("255")),
                  i);
    }
    EXPECT_EQ(annotator->markPlacements(), before) << "no placement for a comment";
    ASSERT_TRUE(waitFor([&] { return !pacer.pending(); }));
    const qint64 placed = annotator->markPlacements() - before;
    EXPECT_GE(placed, 3);
    EXPECT_LE(placed, 6) << "once for each chart (and once more when its plot area moves)";
    for (int n = 1; n <= 3; ++n) {
        charts::frmChart* chart = collection().GRFchilds(n);
        EXPECT_EQ(chart->commentMarkCount(), 301);
        ASSERT_FALSE(chart->c(300)->isHidden());
        EXPECT_EQ(chart->c(300)->toolTip(), QStringLiteral("Comment 300: burst 300"));
    }

    while (program->recording().comments().CommentCount() < recording::CommentsTable::kMaxComments) {
        bar.addComment(QStringLiteral("2"), QStringLiteral("more"), QStringLiteral("255"));
    }
    programLog.clear();
    EXPECT_EQ(bar.addComment(QStringLiteral("3"), QStringLiteral("one too many"),
                             QStringLiteral("255")),
              0);
    const QString status =
        program->terminal().sbrStatus->panel(QStringLiteral("Status"))->text();
    EXPECT_TRUE(status.contains(QStringLiteral("comments table is full"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("one too many"))) << status.toStdString();
    ASSERT_EQ(programLog.size(), 1);
    EXPECT_EQ(programLog.front(), status);
}

}  // namespace
