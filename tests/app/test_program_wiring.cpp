// The program object without a data server: the main window's entries reach
// the services it wires, and a row handed to the data client's dispatcher
// travels through the intake into the buffer and the per-row step.

#include <gtest/gtest.h>
#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_text.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <functional>
#include <memory>

#include "advanced/frm_edit_advanced.h"
#include "advanced/frm_fit.h"
#include "app/main_window_host.h"
#include "app/orvane_program.h"
#include "charts/config/frm_chart_props.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/drag_items.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "charts/interaction/frm_values.h"
#include "comm/tcp_control.h"
#include "comm/wire_protocol.h"
#include "logfiles/frm_excel.h"
#include "logfiles/frm_status.h"
#include "logfiles/log_export.h"
#include "logfiles/log_reading.h"
#include "logfiles/report_printing.h"
#include "options/options_module.h"
#include "platform/dialogs.h"
#include "recording/log_writer.h"
#include "recording/row_time.h"
#include "scripts/editor/frm_timing.h"
#include "shell/app_context.h"
#include "shell/codepage.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"
#include "shell/start_procedure.h"
#include "shell/status_panel_bar.h"
#include "tests/app/program_end.h"
#include "tests/comm/qt_print.h"
#include "tests/logfiles/log_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::waitFor;

// Each number of a chart's X scale names the value at its tick (the tick's
// value in the scale's unit, to the decimals shown); at least two are shown.
void expectXNumbersNameTheirTicks(charts::frmChart& chart) {
    charts::RtChart& rt = *chart.rtChart();
    rt.viewportRect();  // the layout as it stands, pending settings applied
    rt.setScale_Select(1);
    rt.setScaleDimension(0);
    const double factor = rt.ScaleFactor();
    const double decimal = std::pow(10.0, -rt.ScalePlaces());
    const QwtScaleDraw* draw = rt.plot()->axisScaleDraw(QwtPlot::xBottom);
    QStringList shown;
    for (double tick : draw->scaleDiv().ticks(QwtScaleDiv::MajorTick)) {
        const QString text = draw->label(tick).text();
        if (text.isEmpty()) continue;
        shown << text;
        bool ok = false;
        const double number = QLocale().toDouble(text, &ok);
        EXPECT_TRUE(ok) << text.toStdString();
        EXPECT_NEAR(number, tick * factor, decimal * 1e-3) << text.toStdString();
    }
    EXPECT_GE(shown.size(), 2) << shown.join(QLatin1Char(' ')).toStdString();
}

// A pattern of the texts of a date or time format: each run of its letters
// one word, its other characters as they are (blanks as any space).
QString formatPattern(const QString& format) {
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c.isLetter()) {
            while (i + 1 < format.size() && format.at(i + 1).isLetter()) ++i;
            out += QStringLiteral("\\w+");
        } else if (c.isSpace()) {
            out += QStringLiteral("\\s+");
        } else {
            out += QRegularExpression::escape(QString(c));
        }
    }
    return out;
}

// A date and a time in the LOG file's own forms (the locale's), joined by "/".
QString logDateTimePattern() {
    return formatPattern(recording::logDateFormat()) + QLatin1Char('/') +
           formatPattern(recording::logTimeFormat());
}

class ProgramWiring : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<shell::AppContext>();
        // A server on another computer is only connected to, never started;
        // nothing listens on this loopback port.
        shell::Main(*app,
                    shell::commandLineFromArguments(
                        {QStringLiteral("Orvane"), QStringLiteral("/tcpRemote.exe:127.0.0.1:9")}));
        // The remote-control port on a free loopback port.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        remotePort = probe.serverPort();
        probe.close();
        app->store.write(QStringLiteral("Options"), QStringLiteral("Open Port"),
                         QStringLiteral("1"));
        app->store.write(QStringLiteral("Options"), QStringLiteral("ServerPort"),
                         QString::number(remotePort));
        app::OrvaneProgram::Options options;
        options.programFolder = folder.path();
        options.autosaveFolder = folder.path();
        program = std::make_unique<app::OrvaneProgram>(*app, dialogs, options);
        program->start();
        program->windows().splash().Timer1.setInterval(24 * 3600 * 1000);
        ASSERT_TRUE(waitFor([&] { return program->terminal().isLoaded(); }, 20000));
    }
    void TearDown() override { apptest::endProgram(program); }

    // An advanced data file of a fit of channel 3 of unit 1 ("Mean", two
    // results) and a user data row "dose".
    QString writeAdvancedFile() {
        const QString path = folder.filePath(QStringLiteral("table.adf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "\"Version 1.0\"\r\n\"Fit Remote1 chn3\",\"Mean\",\"2\",\"0\",\"1\"\r\n"
            "\"User data\",\"Add datafield\",\"dose\",\"\",\"0\"\r\n");
        return path;
    }

    // A "data:" line of the primary server: a time stamp and 16 values.
    void row(double seconds) {
        QString payload = QString::number(seconds, 'f', 3) + QLatin1Char('\t');
        for (int c = 1; c <= 16; ++c) payload += QString::number(c) + QLatin1Char('\t');
        program->comm().dataClient().dispatcher().ProcessLine(
            QStringLiteral("Ryx"), comm::wire::padKey(QStringLiteral("data:")) + payload,
            comm::kPrimarySource);
    }

    // A recording without a LOG file of one unit, two rows a minute apart.
    void recordTwoRows() {
        program->terminal().mnuRecord->trigger();
        program->comm().serverInfo().InstalledUnits = 1;
        const double start = program->recording().acquisitionState().startTimeCounter /
                             double(recording::kFixedScale);
        row(start + 60.0);
        row(start + 120.0);
    }

    // A recording without a LOG file, two rows, and chart 1 whose pen Glc
    // shows channel 3 of unit 1 (value 3). `start`: the recording's start (s).
    charts::frmChart* recordIntoAGlcChart(double& start) {
        dialogs.answerFile(QString());
        program->terminal().mnuRecord->trigger();
        program->comm().serverInfo().InstalledUnits = 1;
        start = program->recording().acquisitionState().startTimeCounter /
                double(recording::kFixedScale);
        program->terminal().mnuGraph->trigger();
        charts::ChartTables& tables = program->charts().tables();
        tables.setPenSettings(1, 0, charts::pen_slot::kDrawn, 1);
        tables.setPenSettings(1, 0, charts::pen_slot::kUnit, 1);
        tables.setPenSettings(1, 0, charts::pen_slot::kChannel, 3);
        tables.setChartNames(1, 0, QStringLiteral("Glc"));
        charts::frmChart* chart = program->charts().collection().GRFchilds(1);
        if (!chart) return nullptr;
        chart->applyPenSettings();
        row(start + 60.0);
        row(start + 120.0);
        return chart;
    }

    // Runs a script of these rows (Class, Action, Value1 ...) to its end.
    bool runScript(const std::vector<QStringList>& rows) {
        scripts::ScriptModel& m = program->scripts().model();
        m.table().fill(QString());
        int n = 0;
        for (const QStringList& r : rows) {
            ++n;
            m.table().setField(n, scripts::kReservedField, QStringLiteral("0"));
            for (int f = 0; f < r.size(); ++f)
                m.table().setField(n, scripts::kClassField + f, r[f]);
        }
        shell::StatusPanel* info =
            program->terminal().sbrStatus->panel(QStringLiteral("ScriptInfo"));
        info->setText(QString());
        program->scripts().runner().startRun();
        return waitFor([&] { return info->text() == QStringLiteral("Script completed "); });
    }

    testsupport::ScopedConfigHome home;
    QTemporaryDir folder;
    quint16 remotePort = 0;
    std::unique_ptr<shell::AppContext> app;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<app::OrvaneProgram> program;
};

}  // namespace

TEST_F(ProgramWiring, MenusReachTheControlsAndRowsReachTheBuffer) {
    shell::frmTerminal& t = program->terminal();
    EXPECT_TRUE(t.mnuRecord->isEnabled());
    EXPECT_TRUE(t.mnuNewLog->isEnabled());
    EXPECT_TRUE(t.mnuGraph->isEnabled());
    EXPECT_EQ(t.dt_get_show->count(), 9);

    // Record without a LOG file asks for one; cancelled, the acquisition runs.
    t.mnuRecord->trigger();
    ASSERT_FALSE(dialogs.asked().empty());
    EXPECT_EQ(dialogs.asked().front().kind, platform::ScriptedDialogs::Asked::File)
        << dialogs.messageTexts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(t.mnuStop->isEnabled());
    EXPECT_TRUE(program->recording().acquisitionState().active);
    EXPECT_TRUE(program->mainWindowHost().acquisitionActive());

    // Rows of the primary server go through the dispatcher and the intake.
    program->comm().serverInfo().InstalledUnits = 1;
    const double start =
        program->recording().acquisitionState().startTimeCounter / double(recording::kFixedScale);
    row(start + 60.0);
    row(start + 120.0);
    EXPECT_EQ(program->recording().buffer().Rows(), 2);
    EXPECT_EQ(program->recording().acquisitionState().Counts, 2);
    EXPECT_FLOAT_EQ(program->recording().buffer().RowTime(2), 2.0f);
    EXPECT_FLOAT_EQ(program->recording().buffer().RawData(1, 3, 2), 3.0f);

    // A chart window opened from the menu draws the rows that follow.
    t.mnuGraph->trigger();
    EXPECT_EQ(program->charts().collection().NrChilds(), 1);
    row(start + 180.0);
    EXPECT_EQ(program->recording().buffer().Rows(), 3);

    // The requested number of rows stops the acquisition.
    t.numDataPoints->setText(QStringLiteral("3"));
    row(start + 240.0);
    EXPECT_FALSE(t.mnuStop->isEnabled());
    EXPECT_EQ(program->recording().buffer().Rows(), 3);
    EXPECT_EQ(t.sbrStatus->panel(QStringLiteral("Status"))->text(), QStringLiteral("Stopped... "));
}

// A LOG file that stops taking lines (here the full device /dev/full) is told
// of in the status bar at once, without a box; closed with rows still
// waiting, it leaves them in a rescue file beside the autosave copy and says
// where.
TEST_F(ProgramWiring, ALogFileThatCannotBeWrittenIsToldOfInTheStatusBarAndLosesNoRow) {
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable()) GTEST_SKIP() << "no /dev/full";
    program->recording().logFiles().makeNewLOGFile(folder.filePath(QStringLiteral("rows.txt")));
    recording::LogWriter& log = program->recording().logWriter();
    ASSERT_TRUE(log.isOpen());
    recordTwoRows();
    shell::StatusPanel* status = program->terminal().sbrStatus->panel(QStringLiteral("Status"));
    ASSERT_TRUE(log.continueIn(QStringLiteral("/dev/full")));
    const double start = program->recording().acquisitionState().startTimeCounter /
                         double(recording::kFixedScale);
    row(start + 180.0);
    row(start + 240.0);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("LOG file not written (")))
        << status->text().toStdString();
    EXPECT_EQ(log.backlogRows(), 2);

    log.close();
    const QString rescue = log.rescueFile();
    EXPECT_EQ(QFileInfo(rescue).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    EXPECT_TRUE(status->text().contains(QStringLiteral("2 rows not written; they are in ") + rescue))
        << status->text().toStdString();
    QFile file(rescue);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5);  // head, the two rows, and the end of the last line
    EXPECT_TRUE(lines[2].startsWith("3\t"));
    EXPECT_TRUE(lines[3].startsWith("4\t"));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join(" | ").toStdString();
}

// A recording with no LOG file open (its New dialog cancelled) says in the
// title and the status bar that its rows go to no file; a LOG file made while
// it runs (as a script's "New LOG File") takes the next rows after the
// measurement's start line.
TEST_F(ProgramWiring, ARecordingWithoutALogFileSaysSoUntilANewOneTakesItsRows) {
    shell::frmTerminal& t = program->terminal();
    shell::StatusPanel* notice = t.sbrStatus->panel(QStringLiteral("NoLogFile"));
    ASSERT_NE(notice, nullptr);
    const QString noFile = QStringLiteral("Orvane - No LOG file open: rows go to no file");
    dialogs.answerFile(QString());
    t.mnuRecord->trigger();
    ASSERT_TRUE(t.mnuStop->isEnabled());
    EXPECT_EQ(t.windowTitle(), noFile);
    EXPECT_FALSE(notice->isHidden());

    const QString path = folder.filePath(QStringLiteral("next.txt"));
    program->recording().logFiles().makeNewLOGFile(path);
    EXPECT_EQ(t.windowTitle(), QStringLiteral("Orvane - ") + path);
    EXPECT_TRUE(notice->isHidden());
    program->comm().serverInfo().InstalledUnits = 1;
    const recording::AcquisitionState& state = program->recording().acquisitionState();
    row(state.startTimeCounter / double(recording::kFixedScale) + 60.0);
    QList<QByteArray> lines = testsupport::fileContents(path).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[2], shell::toCp1252(recording::startLine(state.startTime)) + '\r');
    EXPECT_TRUE(lines[3].startsWith("1\t1\t")) << lines[3].toStdString();

    program->recording().logFiles().mnuCloseLog_Click();
    EXPECT_EQ(t.windowTitle(), noFile);
    EXPECT_FALSE(notice->isHidden());
    t.mnuStop->trigger();
    EXPECT_EQ(t.windowTitle(), QStringLiteral("Orvane"));
    EXPECT_TRUE(notice->isHidden());
}

TEST_F(ProgramWiring, ARemoteClientStartsCommentsAndStopsTheRecording) {
    shell::frmTerminal& t = program->terminal();
    comm::TCPControl client;
    client.setIDName(QStringLiteral("tester"));
    client.setPort(remotePort);
    client.Connect();
    ASSERT_TRUE(waitFor([&] { return client.ClientIDName(0) == QStringLiteral("Orvane Server"); }))
        << client.ConnectState().toStdString();

    client.SendBytes(comm::wire::plainWord(QStringLiteral("START")));
    ASSERT_TRUE(waitFor([&] { return t.mnuStop->isEnabled(); }));
    client.SendBytes(comm::wire::commentMessage(QStringLiteral("calibrated")));
    ASSERT_TRUE(waitFor([&] { return program->recording().comments().CommentCount() == 1; }));
    EXPECT_EQ(program->recording().comments().Comments(1, 1), QStringLiteral("calibrated"));
    client.SendBytes(comm::wire::plainWord(QStringLiteral("STOP")));
    ASSERT_TRUE(waitFor([&] { return !t.mnuStop->isEnabled(); }));
}

TEST_F(ProgramWiring, ACommentDuringARecordingMarksTheChartsAndItsMarkSelectsIt) {
    shell::frmTerminal& t = program->terminal();
    double start = 0;
    charts::frmChart* chart = recordIntoAGlcChart(start);
    ASSERT_NE(chart, nullptr);

    // Comments from a remote client and from the comments bar, each marked at
    // the chart's next repaint.
    comm::TCPControl client;
    client.setIDName(QStringLiteral("tester"));
    client.setPort(remotePort);
    client.Connect();
    ASSERT_TRUE(waitFor([&] { return client.ClientIDName(0) == QStringLiteral("Orvane Server"); }));
    client.SendBytes(comm::wire::commentMessage(QStringLiteral("calibrated")));
    ASSERT_TRUE(waitFor([&] { return program->recording().comments().CommentCount() == 1; }));
    ASSERT_TRUE(waitFor([&] { return chart->commentMarkCount() == 2; }));
    row(start + 180.0);
    program->recording().commentsBar()->addComment(QStringLiteral("3"), QStringLiteral("sample"),
                                                   QStringLiteral("255"));
    ASSERT_TRUE(waitFor([&] { return chart->commentMarkCount() == 3; }));
    charts::RepaintPacer& pacer = program->charts().collection().repaintPacer();
    ASSERT_TRUE(waitFor([&] { return !pacer.pending(); }));
    QPushButton* first = chart->c(1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(chart->c(2)->isVisible());
    EXPECT_EQ(first->toolTip(), QStringLiteral("Comment 1: calibrated"));
    EXPECT_GT(first->y(),
              chart->rtChart()->y() + chart->rtChart()->axisRect(charts::RtChart::kAxisX).y())
        << "under the time axis";

    // A click on the first mark makes it the comments bar's comment.
    ASSERT_EQ(program->recording().comments().CurrentComment(), 2);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(program->recording().comments().CurrentComment(), 1);
    EXPECT_EQ(t.sbrComments->panel(QStringLiteral("Current"))->text(), QStringLiteral("1"));
    EXPECT_EQ(t.sbrComments->panel(QStringLiteral("Text"))->text(), QStringLiteral("calibrated"));
    EXPECT_TRUE(waitFor([&] { return chart->c(1)->size() == QSize(14, 18); }))
        << "the current mark is the big one";

    // "Read All" answers with the chart's newest value.
    QByteArray reply;
    QObject::connect(&client, &comm::TCPControl::MessageIN,
                     [&reply](const QString&, const QByteArray& m) { reply = m; });
    client.SendBytes(comm::wire::commandMessage(QStringLiteral("Read All")));
    ASSERT_TRUE(waitFor([&] { return reply.startsWith("Read All:"); }));
    EXPECT_TRUE(reply.contains("Glc\t3\tV\t")) << reply.constData();  // a new pen's unit
    EXPECT_EQ(chart->val1, 3.0f);
}

// A right click on a legend label, sent to the main window where the mouse
// is, opens the pen menu for that pen; only the bare background opens the
// View menu.
TEST_F(ProgramWiring, ARightClickOnALegendLabelOpensThePenMenuNotTheViewMenu) {
    shell::frmTerminal& t = program->terminal();
    double start = 0;
    charts::frmChart* chart = recordIntoAGlcChart(start);
    ASSERT_NE(chart, nullptr);
    QLabel* label = chart->PenDisp(0);
    ASSERT_NE(label, nullptr);
    QWindow* window = t.windowHandle();
    ASSERT_NE(window, nullptr);
    // Room beside the chart window for a click on the background.
    t.resize(1000, 700);
    chart->subWindow()->showNormal();
    chart->subWindow()->setGeometry(0, 0, 300, 200);
    ASSERT_TRUE(waitFor([&] {
        return label->isVisible() && window->isExposed() && t.mdiArea->viewport()->width() > 400;
    }));
    charts::ChartTables& tables = program->charts().tables();
    tables.setCurrentChart(0);
    tables.setSelectedPenTab(1, 3);

    const QPoint onLabel = label->mapTo(&t, label->rect().center());
    ASSERT_EQ(t.childAt(onLabel), label);
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, onLabel);
    EXPECT_FALSE(t.mnuView->isVisible());
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, onLabel);
    EXPECT_TRUE(t.mnuTopPen->isVisible());
    EXPECT_FALSE(t.mnuView->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), t.mnuTopPen);
    EXPECT_EQ(tables.CurrentChart(), 1);
    EXPECT_EQ(tables.SelectedPenTab(1), 0);
    QStringList items;
    for (QAction* a : t.mnuTopPen->actions()) items << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, (QStringList{"Properties...", "-", "Delete"}));
    t.mnuTopPen->hide();

    // The chart area's background, beside the chart window.
    QWidget* background = t.mdiArea->viewport();
    const QPoint free(chart->subWindow()->geometry().right() + 10, 10);
    ASSERT_LT(free.x(), background->width());
    ASSERT_EQ(background->childAt(free), nullptr);
    const QPoint onBackground = background->mapTo(&t, free);
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, onBackground);
    EXPECT_TRUE(t.mnuView->isVisible());
    t.mnuView->hide();
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, onBackground);
}

TEST_F(ProgramWiring, ChartsOpenedFromTheMenuReachTheValuesWindowAndTheCommentsBar) {
    shell::frmTerminal& t = program->terminal();
    t.mnuGraph->trigger();
    t.mnuGraph->trigger();
    ASSERT_EQ(program->charts().collection().NrChilds(), 2);

    // The second chart asks for the values window: the program's window answers.
    charts::frmChart* second = program->charts().collection().GRFchilds(2);
    ASSERT_NE(second, nullptr);
    second->showvalues();
    const auto* values = t.findChild<charts::frmValues*>();
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(waitFor([&] { return values->shownChart() == second; }, 5000));

    // A chart with four drawn pens refuses a dropped channel and says why in
    // the status bar.
    charts::ChartTables& tables = program->charts().tables();
    for (int p = 0; p < 4; ++p) tables.setPenSettings(2, p, charts::pen_slot::kDrawn, 1.0f);
    const std::unique_ptr<QMimeData> node(charts::treeNodeMimeData({"P1Chn3", "I3"}));
    EXPECT_FALSE(program->charts().dragDrop().DragOver(*second, node.get()));
    EXPECT_EQ(t.sbrStatus->panel(QStringLiteral("Status"))->text(),
              QStringLiteral("Chart 2 has no free pen: drop on the free area for a new chart."));
}

// A start that loads a layout of charts builds no chart properties dialog
// (each chart applied its pens through a dialog loaded and closed again).
TEST_F(ProgramWiring, AStartLoadingALayoutBuildsNoPropertiesDialog) {
    shell::frmTerminal& t = program->terminal();
    for (int n = 0; n < 3; ++n) t.mnuGraph->trigger();
    charts::ChartTables& tables = program->charts().tables();
    tables.setPenSettings(2, 1, charts::pen_slot::kDrawn, 1);
    tables.setPenSettings(2, 1, charts::pen_slot::kConversion, 1);
    tables.setChartNames(2, 1, QStringLiteral("second"));
    dialogs.answerFile(QDir(folder.path()).filePath(QStringLiteral("layout.ini")));
    t.mnuWriteINI->trigger();
    apptest::endProgram(program);

    // Every properties dialog, however briefly it lives.
    struct DialogSpy : QObject {
        QSet<QObject*> seen;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (qobject_cast<charts::frmChartProps*>(watched)) seen.insert(watched);
            return QObject::eventFilter(watched, event);
        }
    } spy;
    qApp->installEventFilter(&spy);
    SetUp();
    qApp->removeEventFilter(&spy);
    if (HasFatalFailure()) return;

    ASSERT_EQ(program->charts().collection().NrChilds(), 3);
    EXPECT_EQ(program->charts().tables().ChartNames(2, 1), QStringLiteral("second"));
    EXPECT_EQ(program->charts().tables().PenSettings(2, 1, charts::pen_slot::kConversion), 1.0f);
    EXPECT_TRUE(spy.seen.isEmpty()) << "a properties dialog was built";

    // The spy sees a dialog that is built.
    qApp->installEventFilter(&spy);
    program->charts().tables().setCurrentChart(2);
    program->chartConfig().chartProperties().Form_Load();
    qApp->removeEventFilter(&spy);
    EXPECT_EQ(spy.seen.size(), 1);
}

TEST_F(ProgramWiring, OptionsAreLoadedAtStartAndTheExtrasEntriesShowThem) {
    shell::frmTerminal& t = program->terminal();
    options::OptionsModule& o = program->options();
    // The primary link reported its state during the start: the dialog's load
    // ran, without the dialog, and set the temperature; the screen saver waits
    // to be switched on.
    ASSERT_TRUE(waitFor([&] { return o.optionsLoaded(); }));
    EXPECT_EQ(o.startUpIfLoaded(), nullptr);
    EXPECT_EQ(o.NormTemp(), 25.0f);
    EXPECT_EQ(program->charts().context().transform.NormTemp, 25.0f);
    EXPECT_EQ(o.screenSaverIfLoaded(), nullptr);

    ASSERT_TRUE(t.mnuStartOptions->isEnabled());
    t.mnuStartOptions->trigger();
    options::frmStartUp* d = o.startUpIfLoaded();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->lblServerStatus->text(), QStringLiteral("Listening"));
    EXPECT_EQ(d->lblBindAddress->text(), QStringLiteral("on 127.0.0.1"));

    // A new temperature reaches the charts' pen transform.
    d->txtNormTemp->setText(QStringLiteral("37"));
    EXPECT_EQ(program->charts().context().transform.NormTemp, 37.0f);

    ASSERT_TRUE(t.mnuShortCut->isEnabled());
    t.mnuShortCut->trigger();
    ASSERT_NE(o.shortcutIfLoaded(), nullptr);
    EXPECT_TRUE(o.shortcutIfLoaded()->isVisible());
    o.shortcutIfLoaded()->close();
}

// The start builds neither the options dialog (its load runs without it) nor
// the status window. The comment input is a first need of the status window;
// a reading after it goes through the same window and follows its buttons.
TEST_F(ProgramWiring, TheStartBuildsNeitherTheOptionsDialogNorTheStatusWindow) {
    shell::frmTerminal& t = program->terminal();
    ASSERT_TRUE(waitFor([&] { return program->options().optionsLoaded(); }));
    EXPECT_EQ(program->options().startUpIfLoaded(), nullptr);
    EXPECT_EQ(program->logFiles().statusWindowIfBuilt(), nullptr);
    for (const QWidget* w : QApplication::allWidgets()) {
        EXPECT_NE(w->objectName(), QStringLiteral("frmStartUp"));
        EXPECT_EQ(qobject_cast<const logfiles::frmStatus*>(w), nullptr)
            << w->objectName().toStdString();
    }

    program->recording().commentsBar()->EditComment();
    logfiles::frmStatus* status = program->logFiles().statusWindowIfBuilt();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isOpen());
    EXPECT_TRUE(status->isVisible());
    QTest::keyClicks(status->txtInput, QStringLiteral("pH"));
    EXPECT_EQ(t.sbrComments->panel(QStringLiteral("Text"))->text(), QStringLiteral("pH"));
    status->accept();
    EXPECT_FALSE(status->isOpen());

    const QString log = folder.filePath(QStringLiteral("after_comment.txt"));
    logtest::writeFile(log, logtest::crlf({logtest::creation(), logtest::header(1),
                                           logtest::dataLine(1, "0.5", 1, 100)}));
    program->logFiles().OpenLog_open(log);
    logfiles::LogReading& reading = program->logFiles().reading();
    ASSERT_TRUE(reading.isReading());
    EXPECT_EQ(&program->logFiles().statusWindow(), status);
    EXPECT_TRUE(status->isVisible());
    status->CancelImport->click();
    EXPECT_FALSE(reading.isReading()) << "the reading follows the window the comment built";
}

TEST_F(ProgramWiring, ScriptsRunWithTheRecordingAndShareTheirVariablesWithTheRemotePort) {
    shell::frmTerminal& t = program->terminal();
    scripts::ScriptModule& s = program->scripts();
    const QString script = QDir(folder.path()).filePath(QStringLiteral("run.sct"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "\"Nr. of Events\",3,\"Version 4.16\"\r\n"
            "\"1\",\"0\",\"Variables\",\"Set B\",\"A*2\",\"\",\"\"\r\n"
            "\"2\",\"0\",\"Remote\",\"Show\",\"1\",\"\",\"\"\r\n"
            "\"3\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    }
    // "Load Script file..." of the Extras menu, and the script history.
    ASSERT_TRUE(t.mnuLoadEVT->isEnabled());
    dialogs.answerFile(script);
    t.mnuLoadEVT->trigger();
    EXPECT_EQ(app->state.ScriptFileName, script);
    EXPECT_EQ(t.ms[1]->text(), script);
    EXPECT_TRUE(t.ms[1]->isVisible());

    // A remote client sets A; Record runs the script, which reads it.
    comm::TCPControl client;
    client.setIDName(QStringLiteral("tester"));
    client.setPort(remotePort);
    client.Connect();
    ASSERT_TRUE(waitFor([&] { return client.ClientIDName(0) == QStringLiteral("Orvane Server"); }));
    client.SendBytes(comm::wire::commandMessage(QStringLiteral("Set A"), {QStringLiteral("21")}));
    ASSERT_TRUE(waitFor([&] { return s.scriptVar(0) == QStringLiteral("21"); }));
    dialogs.answerFile(QString());
    t.mnuRecord->trigger();
    ASSERT_TRUE(waitFor([&] {
        return t.sbrStatus->panel(QStringLiteral("ScriptInfo"))->text() ==
               QStringLiteral("Script completed ");
    }));
    EXPECT_EQ(s.scriptVar(1), QStringLiteral("42"));

    // "Read All" answers with the variables the script set.
    QByteArray reply;
    QObject::connect(&client, &comm::TCPControl::MessageIN,
                     [&reply](const QString&, const QByteArray& m) { reply = m; });
    client.SendBytes(comm::wire::commandMessage(QStringLiteral("Read All")));
    ASSERT_TRUE(waitFor([&] { return reply.startsWith("Read All:"); }));
    EXPECT_TRUE(reply.endsWith("A\t21\t\tB\t42\t\tC\t\t\tD\t\t\t")) << reply.constData();

    // Stop leaves the script where it is; "Edit Script..." shows the editor.
    t.mnuStop->trigger();
    EXPECT_TRUE(s.editor().toolButton(QStringLiteral("RunScript"))->isEnabled());
    t.mnuTiming->trigger();
    EXPECT_TRUE(s.editor().isVisible());
    EXPECT_EQ(s.editor().ListView1->topLevelItemCount(), 3);
}

// "Wait for proceed" on a recording already paused: the CNC client hears
// "Waiting", the recording stays paused, and the client's plain "proceed"
// (no colon) lets the script go on.
TEST_F(ProgramWiring, WaitForProceedKeepsAPausedRecordingPausedAndAPlainProceedGoesOn) {
    recordTwoRows();
    recording::RecordingModule& rec = program->recording();
    rec.Pause_Click();
    ASSERT_TRUE(rec.acquisitionPaused());

    comm::TCPControl client;
    client.setIDName(QStringLiteral("cnc"));
    client.setPort(remotePort);
    client.Connect();
    ASSERT_TRUE(waitFor([&] { return client.ClientIDName(0) == QStringLiteral("Orvane Server"); }));
    QByteArrayList heard;
    QObject::connect(&client, &comm::TCPControl::MessageIN,
                     [&heard](const QString&, const QByteArray& m) { heard << m; });

    scripts::ScriptModule& s = program->scripts();
    scripts::ScriptModel& m = s.model();
    m.table().fill(QString());
    const QStringList rows[] = {{"Bortel CNC", "Wait for proceed"}, {"Variables", "Set A", "7"}};
    for (int n = 1; n <= 2; ++n) {
        m.table().setField(n, scripts::kReservedField, QStringLiteral("0"));
        for (int f = 0; f < rows[n - 1].size(); ++f)
            m.table().setField(n, scripts::kClassField + f, rows[n - 1][f]);
    }
    shell::StatusPanel* info = program->terminal().sbrStatus->panel(QStringLiteral("ScriptInfo"));
    info->setText(QString());
    s.runner().startRun();
    ASSERT_TRUE(waitFor([&] { return heard.contains("Waiting"); })) << heard.join('|').constData();
    EXPECT_TRUE(rec.acquisitionPaused());
    EXPECT_NE(info->text(), QStringLiteral("Script completed "));
    EXPECT_EQ(s.scriptVar(0), QString());

    client.SendBytes(comm::wire::plainWord(QStringLiteral("proceed")));
    ASSERT_TRUE(waitFor([&] { return info->text() == QStringLiteral("Script completed "); }));
    EXPECT_EQ(s.scriptVar(0), QStringLiteral("7"));
    EXPECT_TRUE(rec.acquisitionPaused()) << "proceed does not resume the recording";
}

// The start loads the script editor (its place, its script, its recent list
// in the main window) without building its window; the editor and the
// runner's message window are built when first shown.
TEST_F(ProgramWiring, TheStartBuildsNeitherTheScriptEditorNorTheMessageWindow) {
    const auto windows = [](const char* name) {
        int n = 0;
        for (const QWidget* w : QApplication::topLevelWidgets()) {
            n += w->objectName() == QLatin1String(name);
        }
        return n;
    };
    EXPECT_EQ(windows("frmTiming"), 0);
    EXPECT_EQ(windows("frmInfo"), 0);
    EXPECT_FALSE(app->state.ScriptWindowLoading);

    // A script from the main window's recent list opens and shows the editor.
    shell::frmTerminal& t = program->terminal();
    const QString script = QDir(folder.path()).filePath(QStringLiteral("beep.sct"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "\"Nr. of Events\",2,\"Version 4.16\"\r\n"
            "\"1\",\"0\",\"System\",\"Beep\",\"\",\"\",\"\"\r\n"
            "\"2\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    }
    program->scripts().setScriptList(script);
    EXPECT_EQ(windows("frmTiming"), 0);
    ASSERT_TRUE(t.ms[1]->isVisible());
    t.ms[1]->trigger();
    ASSERT_EQ(windows("frmTiming"), 1);
    scripts::frmTiming& editor = program->scripts().editor();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.windowTitle(), "Script Editor - " + script);
    EXPECT_EQ(editor.itemOfRow(1)->text(2), QStringLiteral("Beep"));
    EXPECT_EQ(editor.f[1]->text(), script);
    EXPECT_EQ(windows("frmInfo"), 0);
}

TEST_F(ProgramWiring, AdvancedDataReachTheRowStepTheChartsTheRemotePortAndTheHistory) {
    advanced::AdvancedData& data = program->advanced().data();
    // The primary server of this test is "Remote": its channels are the sources.
    const QString path = writeAdvancedFile();
    data.OpenAdvancedFile(path);
    data.setAdvancedList(path);
    EXPECT_EQ(data.AdvCount(), 2);
    EXPECT_EQ(program->terminal().ma[1]->data().toString(), path);
    EXPECT_TRUE(program->terminal().ma[1]->isVisible());
    EXPECT_TRUE(
        program->comm().remoteControl().commandNames().contains(QStringLiteral("Set dose")));

    // A recorded row computes the enabled fit into the row's column.
    recordTwoRows();
    recording::DataBuffer& buffer = program->recording().buffer();
    ASSERT_EQ(buffer.AdvPoints(1), 2);
    EXPECT_FLOAT_EQ(buffer.RawData(recording::advancedColumn(1, 1), 1, 2), 3.0f);
    EXPECT_EQ(buffer.AdvPoints(2), 0) << "a user data row waits for a script";

    // The chart legends read the fit rows' sources.
    EXPECT_EQ(program->charts().context().advanced->AdvData(1, 6), "Remote1 chn3");
}

TEST_F(ProgramWiring, SettingsFileEntriesSaveAndLoadTheChartsAndTheLogTrailerHoldsThem) {
    shell::frmTerminal& t = program->terminal();
    charts::ChartCollection& all = program->charts().collection();
    charts::ChartTables& tables = program->charts().tables();
    ASSERT_TRUE(t.mnuReadINI->isEnabled());
    ASSERT_TRUE(t.mnuWriteINI->isEnabled());
    ASSERT_TRUE(t.toolButton(QStringLiteral("ReadINI"))->isEnabled());
    t.mnuGraph->trigger();
    t.mnuGraph->trigger();
    tables.setChartNames(2, 4, QStringLiteral("second"));

    // "Save Settings...": the layout goes to the chosen file and the history.
    const QString layout = QDir(folder.path()).filePath(QStringLiteral("layout.ini"));
    dialogs.answerFile(layout);
    t.mnuWriteINI->trigger();
    QFile saved(layout);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = saved.readAll();
    EXPECT_TRUE(savedBytes.startsWith("\"Version 34 \"\r\n2,"));
    EXPECT_EQ(shell::frmTerminal::historyPath(t.mi[1]), layout);

    // The LOG trailer's "[Settings]" section holds the same records.
    const QString logPath = QDir(folder.path()).filePath(QStringLiteral("run.txt"));
    program->recording().logFiles().makeNewLOGFile(logPath);
    program->recording().logFiles().mnuCloseLog_Click();
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("\r\n[Settings]\r\n" + savedBytes + "[Settings End]\r\n"))
        << text.right(400).constData();

    // A click on the history entry loads the file again.
    all.GRFchilds(1)->close();
    ASSERT_TRUE(waitFor([&] { return all.NrChilds() == 1; }));
    t.mi[1]->trigger();
    ASSERT_EQ(all.NrChilds(), 2);
    EXPECT_EQ(tables.ChartNames(2, 4), QStringLiteral("second"));
    // Each chart went through the properties dialog, and each dialog is gone
    // already, not waiting for the event loop (24 of them took about 25 MB).
    EXPECT_TRUE(t.findChildren<charts::frmChartProps*>().isEmpty());

    // The main window's chart menu acts on the chart its right click named.
    charts::frmChart* chart = all.GRFchilds(2);
    ASSERT_TRUE(chart->Legend);
    tables.setCurrentChart(2);
    t.Autosize[10]->trigger();
    EXPECT_FALSE(chart->Legend);
    EXPECT_TRUE(all.GRFchilds(1)->Legend);
}

TEST_F(ProgramWiring, FileOpenReadsALogFileBackIntoBufferChartsAndComments) {
    shell::frmTerminal& t = program->terminal();
    // The start made an unnamed LOG file without rows; closing drops it and
    // frees "Open...".
    if (t.mnuCloseLog->isEnabled()) t.mnuCloseLog->trigger();
    ASSERT_TRUE(t.mnuOpenLog->isEnabled());
    t.mnuGraph->trigger();
    ASSERT_EQ(program->charts().collection().NrChilds(), 1);

    // Rows over 80 seconds: the chart's X window is no round number of minutes.
    const QString path = folder.filePath(QStringLiteral("earlier.txt"));
    logtest::writeFile(
        path, logtest::crlf({logtest::creation(), logtest::header(1), "Start: 2026-12-14\t22:35:30",
                             logtest::dataLine(1, "0.5", 1, 100), logtest::dataLine(2, "1", 1, 200),
                             logtest::dataLine(3, "1.333333", 1, 300), "[Comments]",
                             "1\tfirst\t255", "1.3\tsecond\t65280", "[Comments End]"}));
    dialogs.answerFile(path);
    t.mnuOpenLog->trigger();
    logfiles::LogReading& reading = program->logFiles().reading();
    ASSERT_TRUE(reading.isReading());
    EXPECT_FALSE(t.mnuRecord->isEnabled());
    EXPECT_FALSE(t.mnuNewLog->isEnabled());
    EXPECT_EQ(t.windowTitle(), QStringLiteral("Orvane - ") + path);
    logfiles::frmStatus& status = program->logFiles().statusWindow();
    status.cmdOKMain->click();
    ASSERT_TRUE(waitFor([&] { return !reading.isReading(); }, 20000));

    const recording::DataBuffer& buffer = program->recording().buffer();
    EXPECT_EQ(buffer.Rows(), 3);
    EXPECT_FLOAT_EQ(buffer.RawData(4, 4, 3), 316.0f);
    // The chart shows the file's 80 seconds with numbers that name their ticks.
    charts::frmChart* chart = program->charts().collection().GRFchilds(1);
    ASSERT_NE(chart, nullptr);
    expectXNumbersNameTheirTicks(*chart);
    EXPECT_EQ(program->comm().serverInfo().InstalledUnits, 1);
    EXPECT_EQ(program->recording().comments().CommentCount(), 2);
    EXPECT_EQ(t.sbrComments->panel(QStringLiteral("Current"))->text(), QStringLiteral("2"));
    EXPECT_EQ(t.sbrStatus->panel(QStringLiteral("show_counts"))->text(),
              QStringLiteral("Counts: 3 "));
    EXPECT_EQ(program->recording().logWriter().LogCreatedDate(), QStringLiteral("2026-12-14"));
    EXPECT_EQ(program->recording().acquisition().MeasurementStartTime(),
              QStringLiteral("22:35:30"));
    EXPECT_EQ(shell::frmTerminal::historyPath(t.f[1]), path);
    EXPECT_FALSE(t.mnuRecord->isEnabled());
    EXPECT_TRUE(t.mnuNewLog->isEnabled());

    // The export offers the file read back, without its extension.
    dialogs.answerFile(QString());
    t.mnuExportLog->trigger();
    ASSERT_EQ(dialogs.asked().back().kind, platform::ScriptedDialogs::Asked::File);
    EXPECT_EQ(dialogs.asked().back().file.fileName, folder.filePath(QStringLiteral("earlier")));

    // The status window is the comment input too.
    program->recording().commentsBar()->EditComment();
    EXPECT_TRUE(status.isOpen());
    status.accept();
    EXPECT_FALSE(status.isOpen());

    // The recent list opens the file again.
    t.f[1]->trigger();
    EXPECT_TRUE(reading.isReading());
    status.CancelImport->click();
    EXPECT_FALSE(reading.isReading());
}

TEST_F(ProgramWiring, ALogFilesSectionsGoToTheirOwnersWithoutFiles) {
    shell::frmTerminal& t = program->terminal();
    if (t.mnuCloseLog->isEnabled()) t.mnuCloseLog->trigger();
    const QString settingsKeys[] = {QStringLiteral("Events File"), QStringLiteral("Advanced File"),
                                    QStringLiteral("INI File")};
    for (const QString& key : settingsKeys) {
        app->store.write(QStringLiteral("Settings"), key, QStringLiteral("/mine/") + key);
    }
    // The layout of two charts as a LOG trailer holds it; then no chart is open.
    t.mnuGraph->trigger();
    t.mnuGraph->trigger();
    program->charts().tables().setChartNames(2, 4, QStringLiteral("second"));
    QList<QByteArray> settings;
    for (const QString& line : program->chartConfig().settingsFile().WriteINIString()) {
        settings << line.toLatin1();
    }
    charts::ChartCollection& all = program->charts().collection();
    app->state.UnloadingAll = true;
    ASSERT_TRUE(all.unloadAll());
    app->state.UnloadingAll = false;

    const QString path = folder.filePath(QStringLiteral("sections.txt"));
    logtest::writeFile(
        path,
        logtest::crlf({logtest::creation(), logtest::header(1),
                       logtest::dataLine(1, "1", 1, 0, {""}), logtest::dataLine(2, "2", 1, 0, {""}),
                       "[Comments]", "[Comments End]", "[Advanced data]", "\"Version 1.0\"",
                       "\"Fit Ryx_Server1 chn2\",\"Mean\",\"5\",\"0\",\"1\"", "[Advanced data End]",
                       "[Settings]"}) +
            logtest::crlf(settings) +
            logtest::crlf({"[Settings End]", "[Script]", "\"Nr. of Events\",1,\"Version 4.16\"",
                           "\"1\",\"0\",\"System\",\"Wait\",\"00:00:05\",\"\",\"\"", "[Script End]",
                           ""}));
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);
    dialogs.answer(platform::Answer::Yes);  // take the script
    program->logFiles().OpenLog_open(path);
    logfiles::LogReading& reading = program->logFiles().reading();
    ASSERT_TRUE(reading.isReading());
    ASSERT_TRUE(program->logFiles().statusWindow().chkApplySettings->isChecked());
    program->logFiles().statusWindow().cmdOKMain->click();
    ASSERT_TRUE(waitFor([&] { return !reading.isReading(); }, 20000));

    EXPECT_TRUE(dialogs.messageTexts().last().contains(path));
    EXPECT_EQ(program->recording().buffer().Rows(), 2);
    EXPECT_EQ(program->advanced().data().table().AdvData(1, 1),
              QStringLiteral("Fit Ryx_Server1 chn2"));
    EXPECT_EQ(program->advanced().data().AdvFileName(), QString());
    EXPECT_EQ(program->scripts().model().table().actionOf(1), QStringLiteral("Wait"));
    EXPECT_EQ(app->state.ScriptFileName, QString());
    ASSERT_EQ(all.NrChilds(), 2);
    EXPECT_EQ(program->charts().tables().ChartNames(2, 4), QStringLiteral("second"));
    // The user's own files stay remembered, and nothing was written beside the program.
    for (const QString& key : settingsKeys) {
        EXPECT_EQ(app->store.read(QStringLiteral("Settings"), key, QString()),
                  QStringLiteral("/mine/") + key);
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);
}

TEST_F(ProgramWiring, TheScriptEditorsListsFollowTheServersChartsAndAdvancedRows) {
    scripts::frmTiming& editor = program->scripts().editor();
    // The primary server ("Remote") announces its commands.
    program->comm().dataClient().dispatcher().ProcessLine(
        QStringLiteral("Remote"),
        comm::wire::padKey(QStringLiteral("CommandDict:")) +
            QStringLiteral("Stop Acquisition\tSetup,file [press button for editor]\t"),
        comm::kPrimarySource);
    // A chart with one drawn pen.
    program->terminal().mnuGraph->trigger();
    ASSERT_EQ(program->charts().collection().NrChilds(), 1);
    program->charts().tables().setPenSettings(1, 0, 0, 1.0f);
    program->charts().tables().setChartNames(1, 0, QStringLiteral("Glc"));
    // A fit row and a user data field.
    advanced::AdvancedTable& adv = program->advanced().data().table();
    adv.setAdvData(3, advanced::AdvancedTable::kType, QStringLiteral("Fit Glc"));
    adv.setAdvData(4, advanced::AdvancedTable::kType, QStringLiteral("User data"));
    adv.setAdvData(4, advanced::AdvancedTable::kAction, QStringLiteral("Add datafield"));
    adv.setAdvData(4, advanced::AdvancedTable::kValue1, QStringLiteral("dose"));

    const scripts::CatalogueState state = editor.catalogueState();
    const QStringList classes = scripts::fillClassList(state);
    EXPECT_EQ(classes.mid(0, 2), (QStringList{"System", "Remote"}));
    EXPECT_TRUE(classes.contains(QStringLiteral("IF Glc")));
    EXPECT_EQ(scripts::eventActions(QStringLiteral("Remote"), state),
              (QStringList{"Stop Acquisition", "Setup"}));
    EXPECT_EQ(scripts::eventActions(QStringLiteral("Make Fit"), state), QStringList{"3:Fit Glc"});
    EXPECT_EQ(scripts::eventActions(QStringLiteral("User data"), state),
              (QStringList{"Add data to dose", "Clear data from dose"}));

    // A server editor's answer reaches the value box of the row being edited.
    scripts::EventTable& t = program->scripts().model().table();
    t.setField(1, scripts::kClassField, QStringLiteral("Remote"));
    t.setField(1, scripts::kActionField, QStringLiteral("Setup"));
    editor.fillEventList();
    editor.ListView1_ItemClick(editor.itemOfRow(1));
    EXPECT_FALSE(editor.cmd->isHidden());
    program->comm().dataClient().dispatcher().ProcessLine(
        QStringLiteral("Remote"),
        comm::wire::padKey(QStringLiteral("EditorResult:")) + QStringLiteral("cal.ini"),
        comm::kPrimarySource);
    EXPECT_EQ(t.rawValue(1, 1), QStringLiteral("cal.ini"));
}

TEST_F(ProgramWiring, AnOldServerClassBecomesThePrimaryServerOnceItAnnouncedItsCommands) {
    scripts::ScriptModel& m = program->scripts().model();
    const QString path = QDir(folder.path()).filePath(QStringLiteral("old.sct"));
    logtest::writeFile(path, logtest::crlf({"\"Nr. of Events\",1,\"Version 4.16\"",
                                            "\"1\",\"0\",\"USB Pots all\",\"Stop Acquisition\","
                                            "\"\",\"\",\"\""}));
    m.OpenEventFile(path);
    EXPECT_EQ(m.table().classOf(1), QStringLiteral("Do Nothing"));

    // The primary server ("Remote") announces its commands on its link.
    program->comm().dataClient().dispatcher().ProcessLine(
        QStringLiteral("Remote"),
        comm::wire::padKey(QStringLiteral("CommandDict:")) + QStringLiteral("Stop Acquisition\t"),
        comm::kPrimarySource);
    m.OpenEventFile(path);
    EXPECT_EQ(m.table().classOf(1), QStringLiteral("Remote"));
    EXPECT_EQ(m.table().actionOf(1), QStringLiteral("Stop Acquisition"));
}

TEST_F(ProgramWiring, ScriptActionsReachTheStatusBarCommentsChartsAndLogFiles) {
    shell::frmTerminal& t = program->terminal();
    double start = 0;
    charts::frmChart* chart = recordIntoAGlcChart(start);
    ASSERT_NE(chart, nullptr);
    charts::ChartTables& tables = program->charts().tables();
    ASSERT_DOUBLE_EQ(chart->getG(0, 2), 3.0);

    const QString log = QDir(folder.path()).filePath(QStringLiteral("run1.txt"));
    ASSERT_TRUE(runScript({{"System", "Status bar message", "measuring"},
                           {"Calibrate Pen", "Glc", "0", "1", "2"},
                           {"Graphs", "Autosize", "CHART 1"}}));
    EXPECT_EQ(t.sbrStatus->panel(QStringLiteral("Status"))->text(), QStringLiteral("measuring"));
    EXPECT_EQ(tables.PenSettings(1, 0, charts::pen_slot::kConversion), 1.0f);
    EXPECT_EQ(tables.PenSettings(1, 0, charts::pen_slot::kOffset), 2.0f);
    EXPECT_DOUBLE_EQ(chart->getG(0, 2), 1.0);

    // A new LOG file starts without comments; the script's comment is its first.
    ASSERT_TRUE(runScript({{"System", "New LOG File", log}, {"System", "Add Comment", "started"}}));
    EXPECT_EQ(program->recording().logWriter().LogFileName(), log);
    EXPECT_TRUE(QFileInfo::exists(log));
    const recording::CommentsTable& comments = program->recording().comments();
    ASSERT_EQ(comments.CommentCount(), 1);
    EXPECT_EQ(comments.Comments(1, 1), QStringLiteral("started"));
    EXPECT_EQ(comments.Comments(1, 2), QStringLiteral("255"));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty())
        << dialogs.messageTexts().join(QStringLiteral(" | ")).toStdString();
}

TEST_F(ProgramWiring, AScriptsExitEndsTheProgramWithoutAQuestion) {
    shell::frmTerminal& t = program->terminal();
    dialogs.answerFile(QString());
    t.mnuRecord->trigger();
    scripts::ScriptModel& m = program->scripts().model();
    m.table().setField(1, scripts::kClassField, QStringLiteral("System"));
    m.table().setField(1, scripts::kActionField, QStringLiteral("Exit"));
    m.table().setField(2, scripts::kClassField, QStringLiteral("System"));
    m.table().setField(2, scripts::kActionField, QStringLiteral("Beep"));
    m.setChanged(true);  // an unsaved script is not asked about either
    bool ended = false;
    QObject::connect(program.get(), &app::OrvaneProgram::programEnded, [&ended] { ended = true; });
    const std::size_t asked = dialogs.asked().size();
    program->scripts().runner().startRun();
    ASSERT_TRUE(waitFor([&] { return ended; }, 20000));
    EXPECT_TRUE(app->state.ScriptExit);
    EXPECT_EQ(dialogs.asked().size(), asked);
    program.reset();
}

TEST_F(ProgramWiring, TheChartPropertiesDialogAnswersTheChartsAndListsTheAdvancedRows) {
    advanced::AdvancedData& data = program->advanced().data();
    const QString path = writeAdvancedFile();
    data.OpenAdvancedFile(path);
    program->comm().serverInfo().InstalledUnits = 1;

    shell::frmTerminal& t = program->terminal();
    t.setEnabled(true);  // as the splash window's tick leaves it; the dialog is its child
    charts::ChartTables& tables = program->charts().tables();
    t.mnuGraph->trigger();
    charts::frmChart* chart = program->charts().collection().GRFchilds(1);
    ASSERT_NE(chart, nullptr);
    tables.setPenSettings(1, 0, 0, 1);
    tables.setPenSettings(1, 0, 2, 1);
    tables.setPenSettings(1, 0, 14, 1);
    tables.setChartNames(1, 0, QStringLiteral("mean"));

    // The chart's toolbar button: the dialog over the chart, the fit's results
    // counted by the advanced data.
    chart->tbrGraph_ButtonClick(QStringLiteral("chartProps"));
    charts::ChartPropertiesHost& props = program->chartConfig().chartProperties();
    charts::frmChartProps* form = props.form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->parentWidget(), &t);
    EXPECT_EQ(program->charts().context().chartProps, &props);
    EXPECT_EQ(form->cmbDevice(0)->currentText(), "1: Fit Remote1 chn3");
    EXPECT_EQ(form->cmbChannel(0)->count(), 2);
    EXPECT_EQ(form->cmbDevice(0)->itemText(0), "#1 Remote");
    form->cmdHelp(0)->click();
    ASSERT_FALSE(dialogs.messageTexts().isEmpty());
    EXPECT_FALSE(dialogs.messageTexts().constLast().isEmpty());
    form->cmdOK()->click();
    EXPECT_EQ(props.form(), nullptr);

    // The pen menu's "Properties..." opens it on that pen's tab.
    tables.setCurrentChart(1);
    tables.setSelectedPenTab(1, 2);
    t.mnuPen[0]->trigger();
    ASSERT_NE(props.form(), nullptr);
    EXPECT_EQ(props.form()->SSTab2()->currentIndex(), 2);
    props.form()->cmdOK()->click();
    EXPECT_EQ(props.form(), nullptr);
}

// File > Export, Print report and Printer reach the export and the report:
// a LOG file read back is exported as group means with its comments beside
// them, and the report goes into a PDF file (no printer installed) with a
// text page and a landscape page per chart.
TEST_F(ProgramWiring, ExportAndReportOfALogFileReadBack) {
    shell::frmTerminal& t = program->terminal();
    if (t.mnuCloseLog->isEnabled()) t.mnuCloseLog->trigger();
    EXPECT_TRUE(t.mnuExportLog->isEnabled());
    EXPECT_TRUE(t.mnuPrintReport->isEnabled());
    EXPECT_TRUE(t.mnuPrinter->isEnabled());

    // One chart drawing channel 1 of unit 1 as "I", one drawing nothing.
    t.mnuGraph->trigger();
    t.mnuGraph->trigger();
    charts::ChartTables& tables = program->charts().tables();
    tables.setPenSettings(1, 0, charts::pen_slot::kDrawn, 1.0f);
    tables.setPenSettings(1, 0, charts::pen_slot::kUnit, 1.0f);
    tables.setPenSettings(1, 0, charts::pen_slot::kChannel, 1.0f);
    tables.setChartNames(1, 0, QStringLiteral("I"));
    program->charts().collection().GRFchilds(1)->applyPenSettings();

    const QString log = folder.filePath(QStringLiteral("run7.txt"));
    logtest::writeFile(
        log, logtest::crlf(
                 {logtest::creation(), logtest::header(1), "Start: 2026-12-14\t22:35:30",
                  logtest::dataLine(1, "0.5", 1, 100), logtest::dataLine(2, "1", 1, 200),
                  logtest::dataLine(3, "1.5", 1, 300), "[Comments]", "1.5\tsecond\t255",
                  "0.9\tfirst\t255", "[Comments End]", "[Advanced data]", "\"Version 1.0\"",
                  "\"Fit I\",\"Mean\",\"5\",\"0\",\"1\"", "[Advanced data End]", "[Script]",
                  "\"Nr. of Events\",1,\"Version 4.16\"",
                  "\"1\",\"0\",\"System\",\"Wait\",\"00:00:05\",\"\",\"\"", "[Script End]", ""}));
    dialogs.answer(platform::Answer::Yes);  // take the script
    program->logFiles().OpenLog_open(log);
    logfiles::LogReading& reading = program->logFiles().reading();
    ASSERT_TRUE(reading.isReading());
    program->logFiles().statusWindow().chkApplySettings->setChecked(false);
    program->logFiles().statusWindow().cmdOKMain->click();
    ASSERT_TRUE(waitFor([&] { return !reading.isReading(); }, 20000));
    ASSERT_EQ(program->recording().buffer().Rows(), 3);
    // What a data server described of unit 1; unit 2 has no devices.
    comm::HardwareDescription& hardware = program->comm().hardware();
    for (int c = 0; c < 16; ++c) {
        hardware.ChannelNames[1][std::size_t(c)] = QStringLiteral("I%1").arg(c + 1);
        hardware.ChannelOffsets[1][std::size_t(c)] = -0.0012345f;
        hardware.ChannelGains[1][std::size_t(c)] = 2.5f;
        hardware.ChannelUnits[1][std::size_t(c)] = -1;
        hardware.ChannelNames[2][std::size_t(c)].clear();
        hardware.ChannelOffsets[2][std::size_t(c)] = 0;
        hardware.ChannelGains[2][std::size_t(c)] = 1;
        hardware.ChannelUnits[2][std::size_t(c)] = 0;
    }
    program->comm().serverInfo().InstalledUnits = 2;

    // Export: the dialog, the window, groups of two rows.
    const QString tab = folder.filePath(QStringLiteral("run7.tab"));
    dialogs.answerFile(tab);
    t.mnuExportLog->trigger();
    logfiles::frmExcel& window = program->logFiles().exporting().window();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.num->text(), QStringLiteral("3"));
    window.ModExp->setText(QStringLiteral("2"));
    window.cmdExport->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(QString::fromLatin1(logtest::readFile(tab)),
              QStringLiteral("Created: 2026-12-14 22:35:30\r\n"
                             "counter\t[min]\tI [V]\t[min] (Comments)\tComment\t\r\n"
                             "1\t0.75\t151\t0.9\tfirst\t\r\n"
                             "3\t1.5\t301\t1.5\tsecond\t\r\n"));
    // The script's export takes the window's values for now: every row.
    EXPECT_TRUE(program->logFiles().exportLog(folder.filePath(QStringLiteral("all.tab"))));
    EXPECT_EQ(QString::fromLatin1(logtest::readFile(folder.filePath(QStringLiteral("all.tab"))))
                  .count(QStringLiteral("\r\n")),
              2 + 3);

    // What the report lists.
    const logfiles::ReportData data = program->logFiles().reportData();
    EXPECT_EQ(data.LogFileName, log);
    EXPECT_EQ(data.MeasurementStartTime, QStringLiteral("22:35:30"));
    ASSERT_EQ(data.comments.size(), 2u);
    EXPECT_EQ(data.comments[0].text, QStringLiteral("second"));
    EXPECT_EQ(data.scriptRows[1][1], QStringLiteral("Wait"));
    EXPECT_EQ(data.advancedRows[1][0], QStringLiteral("Fit I"));
    EXPECT_EQ(data.units.size(), 2u);

    // Print report into a PDF file: one text page, two chart pages.
    logfiles::ReportPrinting& printing = program->logFiles().printing();
    printing.setPrinterSystem({[] { return QStringList(); }, [] { return QString(); }});
    const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
    dialogs.answerFile(pdf);
    t.mnuPrintReport->trigger();
    const QByteArray bytes = logtest::readFile(pdf);
    EXPECT_EQ(bytes.count("/Type /Page\n"), 3);
    EXPECT_EQ(bytes.count("/MediaBox [0 0 842.000000 595.000000]") +
                  bytes.count("/MediaBox [0 0 792.000000 612.000000]"),
              2);
    // Each chart prints its own page: the first chart's carries the LOG file
    // as its title, the report's dates and its pen's formula.
    if (const std::optional<QString> page = testsupport::pdfPageText(pdf, 2)) {
        EXPECT_TRUE(page->contains(log)) << page->toStdString();
        EXPECT_TRUE(page->contains(QStringLiteral("Measurement started: ") +
                                   data.MeasurementStartDate))
            << page->toStdString();
        static const QRegularExpression formula(QStringLiteral("I\\s+=\\s+\\(#1\\S* Chn\\.1\\)"));
        EXPECT_TRUE(page->contains(formula)) << page->toStdString();
        // The file's dates as the file has them, the report's own in the
        // forms the program writes dates in.
        const QRegularExpression dates(QStringLiteral("Measurement started: 2026-12-14/22:35:30"
                                                      "\\s+LOG-file created: 2026-12-14/22:35:27"
                                                      "\\s+Report: ") +
                                       logDateTimePattern());
        EXPECT_TRUE(page->contains(dates)) << page->toStdString();
    }
    // The text page: the same dates, and the channel table of unit 1 with
    // each channel's number apart from its offset.
    if (const std::optional<QString> page = testsupport::pdfPageText(pdf, 1)) {
        EXPECT_TRUE(page->contains(QStringLiteral("File created at: 2026-12-14/22:35:27")))
            << page->toStdString();
        EXPECT_TRUE(page->contains(
            QRegularExpression(QStringLiteral("Report created at: ") + logDateTimePattern())))
            << page->toStdString();
        EXPECT_TRUE(page->contains(QStringLiteral("Hardware settings: USB-device #1")));
        EXPECT_FALSE(page->contains(QStringLiteral("USB-device #2"))) << "not installed";
        static const QRegularExpression channelRow(
            QStringLiteral("Channel: (\\d+)\\s+-0.0012345\\s+2.5\\s+nA\\s+I(\\d+)"));
        int rows = 0;
        for (auto it = channelRow.globalMatch(*page); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            ++rows;
            EXPECT_EQ(m.captured(1), m.captured(2)) << m.captured(0).toStdString();
        }
        EXPECT_EQ(rows, 16) << page->toStdString();
    }

    // Printer: the choice names the entry.
    printing.setPrinterSystem(
        {[] { return QStringList{QStringLiteral("Lab")}; }, [] { return QString(); }});
    printing.setChooser([](QWidget*, const QStringList&, const QString&) {
        return std::optional<QString>(QStringLiteral("Lab"));
    });
    t.mnuPrinter->trigger();
    EXPECT_EQ(t.mnuPrinter->text(), QStringLiteral("Printer: Lab"));
    EXPECT_TRUE(t.mnuPrinter->isEnabled());
    EXPECT_EQ(program->charts().printing().host().jobPrinter(), QStringLiteral("Lab"))
        << "a chart prints where the reports print";

    // A script exports beside the LOG file and prints the report.
    printing.setPrinterSystem({[] { return QStringList(); }, [] { return QString(); }});
    const QString scriptPdf = folder.filePath(QStringLiteral("script.pdf"));
    dialogs.answerFile(scriptPdf);
    scripts::ScriptModel& m = program->scripts().model();
    m.table().fill(QString());
    m.table().setField(1, scripts::kClassField, QStringLiteral("System"));
    m.table().setField(1, scripts::kActionField, QStringLiteral("Export LOG File"));
    m.table().setField(2, scripts::kClassField, QStringLiteral("System"));
    m.table().setField(2, scripts::kActionField, QStringLiteral("Print Report"));
    QFile::remove(tab);
    program->scripts().runner().startRun();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(scriptPdf); }, 20000));
    EXPECT_EQ(QString::fromLatin1(logtest::readFile(tab)).count(QStringLiteral("\r\n")), 2 + 3);
    EXPECT_EQ(app->state.ExportFileName, tab);
}

TEST_F(ProgramWiring, TheExtrasAndWindowEntriesShowTheEditorAndTheFitWindow) {
    shell::frmTerminal& t = program->terminal();
    advanced::AdvancedModule& adv = program->advanced();
    const QString path = folder.filePath(QStringLiteral("table.adf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\"Version 1.0\"\r\n\"Fit Remote1 chn3\",\"Mean\",\"2\",\"0\",\"1\"\r\n");
    file.close();
    adv.data().setAdvancedList(path);

    // The history entry reads the file and shows the editor with it.
    ASSERT_TRUE(t.ma[1]->isEnabled());
    t.ma[1]->trigger();
    ASSERT_NE(adv.editor(), nullptr);
    EXPECT_TRUE(adv.editor()->isVisible());
    EXPECT_EQ(adv.editor()->windowTitle(), "Advanced Data Editor - " + path);
    EXPECT_EQ(adv.editor()->itemOfRow(1)->text(1), "Fit Remote1 chn3");
    EXPECT_TRUE(adv.editor()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(adv.editor(), nullptr) << "closing ends it";
    ASSERT_TRUE(t.mnuEditAdvanced->isEnabled());
    t.mnuEditAdvanced->trigger();
    ASSERT_NE(adv.editor(), nullptr);
    EXPECT_TRUE(adv.editor()->isVisible());

    // "Show Fit Window": a child of the main window that draws the fits of
    // the recorded rows.
    ASSERT_TRUE(t.mnuShowFit->isEnabled());
    t.mnuShowFit->trigger();
    EXPECT_TRUE(t.mnuShowFit->isChecked());
    advanced::frmFit* fit = adv.fitWindow();
    ASSERT_NE(fit, nullptr);
    EXPECT_TRUE(fit->isVisible());
    EXPECT_EQ(fit->mdiArea(), t.mdiArea);
    recordTwoRows();
    ASSERT_EQ(program->recording().buffer().AdvPoints(1), 2);
    EXPECT_TRUE(waitFor([&] { return fit->str == "y = a1*x^0"; }, 5000)) << fit->str.toStdString();
    t.mnuStop->trigger();

    // Closing the fit window unticks the entry and keeps its place.
    fit->move(45, 30);
    fit->close();
    EXPECT_FALSE(t.mnuShowFit->isChecked());
    EXPECT_FALSE(fit->isVisible());
    EXPECT_EQ(program->charts().tables().WindowGeometry(1, charts::ChartTables::kLeft), 675);
}

// A script's "Make Fit" computes the row now from its source and, while the
// fit window is shown, names it in the window's caption; a hidden window keeps
// its caption. A row without a number of points gets one.
TEST_F(ProgramWiring, AScriptsMakeFitFitsTheRowAndCaptionsTheShownFitWindow) {
    shell::frmTerminal& t = program->terminal();
    advanced::AdvancedData& data = program->advanced().data();
    data.OpenAdvancedFile(writeAdvancedFile());
    recordTwoRows();
    recording::DataBuffer& buffer = program->recording().buffer();
    ASSERT_EQ(buffer.AdvPoints(1), 2);
    advanced::frmFit* fit = program->advanced().fitWindow();
    ASSERT_NE(fit, nullptr);
    const QString firstCaption = fit->windowTitle();

    struct Case {
        const char* name;
        bool showFit;
        QString points;  // the row's number of points before the step
        QString caption;
        QString pointsAfter;
    } cases[] = {
        {"hidden window", false, QStringLiteral("2"), firstCaption, QStringLiteral("2")},
        {"shown window", true, QStringLiteral("2"), QStringLiteral("Fit Remote1 chn3"),
         QStringLiteral("2")},
        {"no number of points", true, QString(), QStringLiteral("Fit Remote1 chn3"),
         QStringLiteral("1")},
    };
    int points = buffer.AdvPoints(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.showFit != t.mnuShowFit->isChecked()) t.mnuShowFit->trigger();
        ASSERT_EQ(fit->isVisible(), c.showFit);
        fit->setWindowTitle(firstCaption);
        data.setAdvData(1, 3, c.points);
        ASSERT_TRUE(runScript({{"Make Fit", "1:Fit Remote1 chn3"}}));
        EXPECT_EQ(fit->windowTitle(), c.caption);
        EXPECT_EQ(data.AdvData(1, 3), c.pointsAfter);
        ASSERT_EQ(buffer.AdvPoints(1), ++points) << "one fitted point";
        EXPECT_FLOAT_EQ(buffer.RawData(recording::advancedColumn(1, 1), 1, points), 3.0f);
    }
    t.mnuStop->trigger();
}

TEST_F(ProgramWiring, ChartsPrintFromTheirMenuAndScriptsAndOpenTheAxisDialog) {
    shell::frmTerminal& t = program->terminal();
    t.setEnabled(true);
    t.mnuGraph->trigger();
    charts::frmChart* chart = program->charts().collection().GRFchilds(1);
    ASSERT_NE(chart, nullptr);
    charts::ChartTables& tables = program->charts().tables();
    tables.setPenSettings(1, 0, charts::pen_slot::kDrawn, 1);
    tables.setChartNames(1, 0, QStringLiteral("Glc"));
    tables.setChartNames(1, charts::ChartTables::kChartNameEntry, QStringLiteral("Flow"));
    chart->applyPenSettings();
    // No printer on this machine: every print goes to a PDF file the user names.
    program->charts().printing().setHost([&] {
        charts::ChartPrinting::Host h = program->charts().printing().host();
        h.jobPrinter = [] { return QString(); };
        return h;
    }());
    const bool printerEntry = t.mnuPrinter->isEnabled();

    // The chart pop-up menu's "Print" and the chart's own toolbar button.
    const QString first = folder.filePath(QStringLiteral("menu.pdf"));
    dialogs.answerFile(first);
    tables.setCurrentChart(1);
    t.Autosize[15]->trigger();
    EXPECT_TRUE(QFileInfo::exists(first));
    // Its report date has the form of the LOG file's dates beside it.
    if (const std::optional<QString> page = testsupport::pdfPageText(first, 1)) {
        EXPECT_TRUE(
            page->contains(QRegularExpression(QStringLiteral("Report: ") + logDateTimePattern())))
            << page->toStdString();
    }
    EXPECT_EQ(t.mnuPrinter->isEnabled(), printerEntry);
    const QString fromToolbar = folder.filePath(QStringLiteral("toolbar.pdf"));
    dialogs.answerFile(fromToolbar);
    for (QAction* a : chart->tbrGraph()->actions()) {
        if (a->objectName() == QLatin1String("chartPrint")) a->trigger();
    }
    EXPECT_TRUE(QFileInfo::exists(fromToolbar));

    // The script's "Print Graph" on the chart of that caption.
    const QString second = folder.filePath(QStringLiteral("script.pdf"));
    dialogs.answerFile(second);
    scripts::ScriptModel& m = program->scripts().model();
    m.table().fill(QString());
    const QStringList step = {"Graphs", "Print Graph", chart->windowTitle().toLower()};
    m.table().setField(1, scripts::kReservedField, QStringLiteral("0"));
    for (int f = 0; f < step.size(); ++f) m.table().setField(1, scripts::kClassField + f, step[f]);
    program->scripts().runner().startRun();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(second); }));
    EXPECT_FALSE(
        t.sbrStatus->panel(QStringLiteral("ScriptInfo"))->text().contains("not available"));

    // The chart's axes open the axis dialog, a window of the main window that
    // the pointer over the main window's free area starts to close.
    charts::AxisScalingHost& axis = program->charts().axisScaling();
    axis.ShowAxisScaling(*chart, 1);
    ASSERT_NE(axis.form(), nullptr);
    EXPECT_EQ(axis.form()->parentWidget(), &t);
    EXPECT_EQ(axis.form()->windowTitle(), "Left Y-axis");
    program->charts().collection().pointerOverBackground();
    EXPECT_TRUE(axis.form()->tmrUnload().isActive());
}

// However the program is ended, it closes a chart whose pen feeds a fit
// without the refusal that guards a single chart's close, and leaves no
// crash-autostart entry, also after "Autostart" was ticked in the options
// dialog and the dialog closed with OK (it loads again, hidden, on the next
// link state, and its load writes the entry). A signal and a script's Exit
// ask nothing at all.
TEST_F(ProgramWiring, EveryWayOfEndingClosesAFitSourceChartAndLeavesNoAutostartEntry) {
    struct Case {
        const char* name;
        bool attended;  // the exit question is asked and answered Yes
        std::function<void(app::OrvaneProgram&)> end;
    };
    const Case cases[] = {
        {"menu Exit", true, [](app::OrvaneProgram& p) { p.terminal().mnuFileExit->trigger(); }},
        {"window close", true, [](app::OrvaneProgram& p) { p.terminal().close(); }},
        {"termination signal", false, [](app::OrvaneProgram& p) { p.requestTermination(); }},
        {"script Exit", false,
         [](app::OrvaneProgram& p) {
             scripts::ScriptModel& m = p.scripts().model();
             m.table().fill(QString());
             m.table().setField(1, scripts::kReservedField, QStringLiteral("0"));
             m.table().setField(1, scripts::kClassField, QStringLiteral("System"));
             m.table().setField(1, scripts::kActionField, QStringLiteral("Exit"));
             p.scripts().runner().startRun();
         }},
    };
    const QString adf = folder.filePath(QStringLiteral("pen_fit.adf"));
    {
        QFile file(adf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\"Version 1.0\"\r\n\"Fit Glc\",\"Mean\",\"2\",\"0\",\"1\"\r\n");
    }
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            program.reset();
            app->store.write(QStringLiteral("Options"), QStringLiteral("Autostart"),
                             QStringLiteral("0"));
            dialogs = platform::ScriptedDialogs();
            SetUp();
            if (HasFatalFailure()) return;
        }
        first = false;
        const QString launcher =
            app->registry.autostartFilePath(QStringLiteral("Orvane Autostart"));

        // The primary link connected to a server, steady until the end.
        comm::TCPControl server;
        server.setIDName(QStringLiteral("Remote"));
        server.Connect(true);
        ASSERT_NE(server.listeningPort(), 0);
        app->servers.PrimaryPort = QString::number(server.listeningPort());
        comm::TCPControl& primary = program->comm().dataClient().tcp();
        primary.setPortNr(app->servers.PrimaryPort);
        primary.Connect();
        ASSERT_TRUE(waitFor([&] { return primary.ConnectState() == QLatin1String("Connected"); }));

        shell::frmTerminal& t = program->terminal();
        t.setEnabled(true);  // as the second start stage leaves it
        t.mnuStartOptions->trigger();
        options::frmStartUp* d = program->options().startUpIfLoaded();
        ASSERT_NE(d, nullptr);
        d->Start[0]->click();
        ASSERT_TRUE(d->Start[0]->isChecked());
        const QPointer<options::frmStartUp> closed(d);
        d->cmdOK->click();
        // The event loop would delete it now; the test's waits do not.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(closed.isNull());
        ASSERT_TRUE(QFileInfo::exists(launcher));

        double start = 0;
        charts::frmChart* chart = recordIntoAGlcChart(start);
        ASSERT_NE(chart, nullptr);
        program->advanced().data().OpenAdvancedFile(adf);
        ASSERT_TRUE(chart->penFeedsFit(0));

        bool ended = false;
        QObject::connect(program.get(), &app::OrvaneProgram::programEnded,
                         [&ended] { ended = true; });
        const std::size_t asked = dialogs.asked().size();
        if (c.attended) {
            dialogs.answerFile(QString());  // the changed layout's settings file: not saved
            dialogs.answer(platform::Answer::Yes);
        }
        c.end(*program);
        ASSERT_TRUE(waitFor([&] { return ended; }, 20000));

        for (const QString& text : dialogs.messageTexts()) {
            EXPECT_FALSE(text.contains(QStringLiteral("is the data source for a Fit")))
                << text.toStdString();
        }
        if (!c.attended) {
            EXPECT_EQ(dialogs.asked().size(), asked);
        }
        EXPECT_EQ(program->charts().collection().NrChilds(), 0);
        EXPECT_TRUE(app->state.UnloadingAll);
        EXPECT_FALSE(QFileInfo::exists(launcher));
    }
    program.reset();
}
