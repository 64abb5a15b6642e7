// A whole measurement: recording with pause and resume, a lost server, the
// charts drawing, the rows in the LOG file.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>

#include "charts/engine/frm_chart.h"
#include "shell/frm_terminal.h"
#include "tests/app/measurement_fixture.h"
#include "tests/comm/qt_print.h"

namespace {

using apptest::DataLine;
using apptest::Measurement;
using testsupport::waitFor;

}  // namespace

TEST_F(Measurement, RecordsPausesResumesSurvivesAServerLossAndStops) {
    // The program starts its data server and learns the devices.
    ASSERT_TRUE(waitFor([&] { return connected(); }, 60000))
        << program->linkStatus(comm::kPrimarySource).toStdString();
    ASSERT_TRUE(waitFor([&] { return program->comm().serverInfo().InstalledUnits == 4; }, 20000));
    ASSERT_TRUE(
        waitFor([&] { return !program->comm().serverInfo().PrimaryContextMenu.isEmpty(); }, 20000));
    ASSERT_EQ(serverPids.size(), 1u);

    shell::frmTerminal& t = program->terminal();
    const QString logPath = folder.filePath(QStringLiteral("run1.txt"));
    program->recording().logFiles().makeNewLOGFile(logPath);
    ASSERT_TRUE(program->recording().logWriter().isOpen());
    t.dt_get_show->setEditText(QStringLiteral("0.5"));
    // Two charts draw the rows live (their picture is kept for a look by eye).
    t.mnuGraph->trigger();
    t.mnuGraph->trigger();
    ASSERT_EQ(program->charts().collection().NrChilds(), 2);
    {
        // Chart 1: four currents of device 1; chart 2: the temperatures of both
        // devices (the second on the right axis). The properties dialog that
        // normally sets these comes with the chart configuration.
        namespace slot = charts::pen_slot;
        charts::ChartTables& tables = program->charts().tables();
        // Named, so that the pictures show the legend and the axis labels.
        const struct {
            int chart, pen, unit, channel, axis;
            const char* name;
        } pens[] = {{1, 0, 1, 1, 0, "I1"}, {1, 1, 1, 2, 0, "I2"}, {1, 2, 1, 3, 0, "I3"},
                    {1, 3, 1, 4, 0, "I4"}, {2, 0, 1, 7, 0, "T1"}, {2, 1, 2, 7, 1, "T2"}};
        for (const auto& p : pens) {
            tables.setChartNames(p.chart, p.pen, QString::fromUtf8(p.name));
            tables.setPenSettings(p.chart, p.pen, slot::kDrawn, 1);
            tables.setPenSettings(p.chart, p.pen, slot::kColor, float(p.pen + 9));
            tables.setPenSettings(p.chart, p.pen, slot::kUnit, float(p.unit));
            tables.setPenSettings(p.chart, p.pen, slot::kChannel, float(p.channel));
            tables.setPenSettings(p.chart, p.pen, slot::kSecUnit, -1);
            tables.setPenSettings(p.chart, p.pen, slot::kAxis, float(p.axis));
        }
        for (int n = 1; n <= 2; ++n) {
            charts::frmChart* chart = program->charts().collection().GRFchilds(n);
            ASSERT_NE(chart, nullptr);
            // As the dialog leaves a chart after a pen edit: pens and channels,
            // then the windows and the Y axes (shown, with their fix boxes).
            chart->SetChnPointers();
            chart->init_GRAPH();
            chart->init_GRAPHScales();
            chart->setCaptions();
        }
    }

    // Record.
    program->recording().acquisition().Record_Click();
    EXPECT_TRUE(t.mnuStop->isEnabled());
    EXPECT_FALSE(t.mnuRecord->isEnabled());
    ASSERT_TRUE(countsReach(6)) << "rows: " << counts();

    // Pause: the rows stop (one may still be on its way).
    program->recording().acquisition().Pause_Click();
    EXPECT_TRUE(program->recording().acquisition().acquisitionPaused());
    const qint32 atPause = counts();
    QElapsedTimer paused;
    paused.start();
    waitFor([] { return false; }, 2000);
    EXPECT_LE(counts(), atPause + 1);
    const qint32 beforeResume = counts();

    // Resume: the rows come again, later on the time axis by the pause.
    program->recording().acquisition().Pause_Click();
    const double pauseMinutes = paused.elapsed() / 60000.0;
    EXPECT_FALSE(program->recording().acquisition().acquisitionPaused());
    ASSERT_TRUE(countsReach(beforeResume + 4)) << "rows: " << counts();

    // The server program dies: the link is restored with a new server, which
    // is asked for rows again because the acquisition is still on.
    const qint32 atKill = counts();
    const qint64 first = serverPids.front();
    ::kill(static_cast<pid_t>(first), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return !connected(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return serverPids.size() >= 2 && connected(); }, 60000))
        << program->linkStatus(comm::kPrimarySource).toStdString();
    const qint32 afterReconnect = counts();
    ASSERT_TRUE(countsReach(afterReconnect + 4)) << "rows: " << counts();

    // A picture of the main window while recording: a build artifact, not compared.
    const QString artifacts =
        QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("../artifacts"));
    QDir().mkpath(artifacts);
    t.resize(1280, 800);
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(t.grab().save(QDir(artifacts).filePath(QStringLiteral("orvane_recording.png"))));
    // The same charts tiled, with the comments bar shown and a comment made: a
    // shorter MDI area, and a mark under each time axis.
    if (!t.mnuComments->isChecked()) t.mnuComments_Click();
    const int comments = program->recording().comments().CommentCount();
    EXPECT_GT(program->recording().commentsBar()->addComment(
                  QStringLiteral("0.05"), QStringLiteral("first look"), QStringLiteral("255")),
              comments);
    t.mnuTileHorizontal_Click();
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(
        t.grab().save(QDir(artifacts).filePath(QStringLiteral("orvane_recording_tiled.png"))));

    // Stop, then close the LOG file with its trailer.
    program->recording().acquisition().sstop_Click();
    EXPECT_FALSE(t.mnuStop->isEnabled());
    EXPECT_TRUE(t.mnuRecord->isEnabled());
    const qint32 total = counts();
    waitFor([] { return false; }, 1500);
    EXPECT_LE(counts(), total + 1);
    program->recording().logFiles().mnuCloseLog_Click();
    EXPECT_FALSE(program->recording().logWriter().isOpen());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty())
        << dialogs.messageTexts().join(" | ").toStdString();

    int startLines = 0;
    const std::vector<DataLine> lines = dataLines(logPath, &startLines);
    EXPECT_EQ(startLines, 1);
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines.front().counter, 1);

    const std::vector<double> raw = simulator->values(1);
    ASSERT_FALSE(raw.empty());
    const auto [lo, hi] = std::minmax_element(raw.begin(), raw.end());
    double largestStep = 0;
    int rowsWithoutFrames = 0;
    // Whether the server serving this row has delivered a device frame yet:
    // once it has, every later row of that server carries one.
    bool framesFlowing = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(k);
        const DataLine& d = lines[k];
        // counter, time, 4 units of 16 channels, a final TAB
        ASSERT_EQ(d.fields.size(), 2 + 64 + 1);
        if (k > 0) {
            EXPECT_EQ(d.counter, lines[k - 1].counter + 1);
            EXPECT_GT(d.minutes, lines[k - 1].minutes);
            largestStep = std::max(largestStep, d.minutes - lines[k - 1].minutes);
        }
        // A server that has just opened its device may answer before the
        // device's first frame: that row averages no frame (channel 8 counts
        // them) and carries no measurement.
        // Rows around the server's loss may come from either server (one of the
        // old one may still be on its way); the new one opens its device afresh.
        const bool restarting = d.counter > atKill && d.counter <= afterReconnect + 1;
        if (restarting) framesFlowing = false;
        if (d.fields[2 + 7].toDouble() == 0) {
            EXPECT_FALSE(framesFlowing) << "a row without frames while the device delivers";
            ++rowsWithoutFrames;
            continue;
        }
        if (!restarting) framesFlowing = true;
        // Channel 1 of the first device, through offset 10 and gain 2.
        const double value = d.fields[2].toDouble();
        EXPECT_GE(value / 2.0 + 10.0, *lo - 0.01);
        EXPECT_LE(value / 2.0 + 10.0, *hi + 0.01);
        EXPECT_NEAR(d.fields[2 + 6].toDouble(), 25.0, 1.0);  // the device's temperature
    }
    // How many rows come before a server's first frame depends on the load of
    // the machine; only that most rows carry measurements is fixed.
    EXPECT_LE(rowsWithoutFrames, int(lines.size()) / 3);
    // The pause shows as a gap on the time axis.
    EXPECT_GE(largestStep, pauseMinutes * 0.8);
}
