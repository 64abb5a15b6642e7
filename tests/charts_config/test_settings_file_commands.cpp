/*
 * Exercises the commands that load, save and remember chart layouts, using a real main window and
 * real chart windows with scripted answers in place of dialogs. A fixture wires context, chart
 * collection, commands and window together, and the tests share its application state, tables and
 * settings store. Layout data travels from a record through its file bytes and a load into the
 * tables and windows, and back through the captured layout into a file. Dialog answers are queued
 * before the call that consumes them, in the order the questions come. Stored places are in twips,
 * 15 to the pixel, while window frames are in pixels.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QToolBar>
#include <memory>

#include "charts/config/settings_file_commands.h"
#include "charts/config/settings_file_format.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/frm_chart.h"
#include "charts/interaction/chart_annotator.h"
#include "comm/server_info.h"
#include "platform/dialogs.h"
#include "recording/data_buffer.h"
#include "shell/app_context.h"
#include "shell/codepage.h"
#include "shell/frm_terminal.h"
#include "shell/settings_keys.h"
#include "shell/shell_windows.h"
#include "shell/status_panel_bar.h"
#include "tests/shell/qstring_printer.h"
#include "tests/shell_ui/fake_services.h"
#include "tests/support/test_support.h"

namespace {

using charts::ChartTables;
using charts::frmChart;
using charts::SettingsChart;
using charts::SettingsFile;
namespace slot = charts::pen_slot;
namespace cslot = charts::chart_slot;
namespace keys = shell::keys;

// The main window without its start, its MDI area holding the chart windows,
// the settings-file commands on both, and scripted dialogs.
class SettingsCommands : public ::testing::Test {
protected:
    // The objects refer to each other in circles, so the last links are made here, after the
    // members exist: the context gets the annotator that was built on it, and the commands get the
    // windows that were built with them as a service.
    SettingsCommands() {
        ctx.serverInfo = &serverInfo;
        ctx.dialogs = &dialogs;
        ctx.annotations = &annotator;
        // Matches the sample charts, whose pen 2 lies on unit 2.
        serverInfo.InstalledUnits = 2;
        shell::MainWindowServices services = fakes.all();
        // Puts the real commands in the place of the service from the fakes, so that triggering a
        // menu action of the window reaches the object under test.
        services.settingsFile = &commands;
        windows = std::make_unique<shell::ShellWindows>(*app, services, dialogs, folder.path());
        shell::frmTerminal& t = windows->terminal();
        t.show();
        // The collection is constructed with a null MDI area because the area belongs to the main
        // window, which is created in this body. It has to be set before the first chart opens.
        charts.setMdiArea(t.mdiArea);
        commands.setWindows(windows.get());
        app->state.StartupDone = true;
    }
    // The windows go first, while the commands, charts and tables they use are still alive. Qt
    // holds back deleteLater deletions until an event loop runs, and none runs here, so the posted
    // deletions are carried out by hand before the members are destroyed.
    ~SettingsCommands() override {
        windows.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    shell::frmTerminal& main() { return windows->terminal(); }
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // A failed ASSERT returns from this helper, not from the calling test, which carries on with
    // the file missing.
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives the same empty array as an empty file, so compare with
    // expected bytes rather than test for emptiness.
    QByteArray contents(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString stored(const QString& section, const QString& key) const {
        return app->store.read(section, key, QStringLiteral("<none>"));
    }

    // A chart as a settings file holds it: pens 0 (channel 1 of unit 1) and 2
    // (channel 3 of unit 2, right axis) drawn, at Left/Top/Width/Height twips.
    static SettingsChart chartAt(int c, std::array<qint32, 4> place, int state = 0) {
        // The tables are local and row 1 is just a scratch row. The number c goes into names and
        // colours and does not tie the record to a chart row; the position in the file's list does
        // that.
        ChartTables t;
        t.ResetChart(1);
        SettingsChart chart = charts::settingsChartFromTables(t, 1);
        for (int k : {0, 2}) {
            // Names and colours carry c and k, so a record loaded into the wrong chart or pen
            // shows up. Chart 3, pen 2 is named "c3 pen2" and has colour 5.
            chart.penNames[k] = QStringLiteral("c%1 pen%2").arg(c).arg(k);
            chart.pens[k][slot::kDrawn] = 1;
            chart.pens[k][slot::kUnit] = k == 0 ? 1 : 2;
            chart.pens[k][slot::kChannel] = k + 1;
            chart.pens[k][slot::kAxis] = k == 0 ? 0 : 1;
            chart.pens[k][slot::kColor] = static_cast<float>(c + k);
        }
        chart.geometry = place;
        chart.selectedPenTab = 2;
        // The micro sign lies outside ASCII, so the name also tests the code page conversion on
        // the way to the file and back.
        chart.name = QStringLiteral("chart µ%1").arg(c);
        // The window states are 0 for normal, 1 for minimised and 2 for maximised.
        chart.settings[cslot::kWindowState] = static_cast<float>(state);
        chart.settings[cslot::kBackColor] = 16777215;
        return chart;
    }
    static SettingsFile threeCharts() {
        SettingsFile f;
        f.mainWindow = {300, 450, 7500, 9000};
        // Chart 2 is the minimised one, between two normal ones, so a state applied to the wrong
        // window is noticed.
        f.charts = {chartAt(1, {600, 450, 4500, 3000}), chartAt(2, {900, 900, 3000, 3000}, 1),
                    chartAt(3, {1500, 1200, 4200, 3600})};
        f.fitWindow = charts::SettingsFitWindow{{150, 300, 4500, 3000}, true};
        f.fitWindowState = 0;
        // Neighbouring switches have opposite values, so two that are swapped while reading do not
        // pass by chance.
        f.view.environment = true;
        f.view.toolBar = false;
        f.view.commentsBar = true;
        f.view.statusBar = false;
        f.view.paneWidth = 3000;
        f.view.menu = true;
        f.mainWindowState = 0;
        return f;
    }

    // Chart numbers start at 1, and the chart must be open. The frame is in pixels relative to the
    // MDI area.
    QRect frameOf(int n) { return charts.GRFchilds(n)->subWindow()->geometry(); }

    // Members are built in this order and destroyed in reverse. The configuration home comes
    // before the application context, and the tables, buffer and state come before the chart
    // context that keeps references to them. Moving a line can leave a reference to something not
    // yet built.
    testsupport::ScopedConfigHome home;
    QTemporaryDir folder;
    std::unique_ptr<shell::AppContext> app = std::make_unique<shell::AppContext>();
    shelltest::FakeServices fakes{app->state};
    platform::ScriptedDialogs dialogs;
    ChartTables tables;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    comm::ServerInfo serverInfo;
    charts::ChartContext ctx{tables, *buffer, app->state};
    charts::ChartAnnotator annotator{ctx};
    charts::ChartCollection charts{ctx, nullptr};
    charts::SettingsFileCommands commands{*app, dialogs, charts};
    // Stays empty until the constructor body fills it, because the main window needs the services
    // and the commands first.
    std::unique_ptr<shell::ShellWindows> windows;
};

TEST_F(SettingsCommands, LoadingAFilePutsTheChartsAtTheirPlacesAndStates) {
    charts.newGraph();  // closed by the load
    writeFile("three.ini", charts::settingsFileBytes(threeCharts()));
    // Both flags start out set, so finding them false at the end shows that the load cleared them.
    app->state.SettingsChanged = true;
    app->state.LoadingSettings = true;

    ASSERT_TRUE(commands.loadINI(path("three.ini")));
    // Three and not four: the chart opened before the load is gone.
    ASSERT_EQ(charts.NrChilds(), 3);
    // The stored 600, 450, 4500, 3000 twips divided by 15 give 40, 30, 300, 200 pixels.
    EXPECT_EQ(frameOf(1), QRect(40, 30, 300, 200));
    EXPECT_EQ(frameOf(3), QRect(100, 80, 280, 240));
    EXPECT_TRUE(charts.GRFchilds(2)->subWindow()->isMinimized());
    EXPECT_FALSE(charts.GRFchilds(1)->subWindow()->isMinimized());
    for (int c = 1; c <= 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(tables.ChartNames(c, 4), QStringLiteral("chart µ%1").arg(c));
        EXPECT_EQ(tables.ChartNames(c, 2), QStringLiteral("c%1 pen2").arg(c));
        EXPECT_EQ(tables.PenSettings(c, 2, slot::kDrawn), 1);
        EXPECT_EQ(tables.SelectedPenTab(c), 2);
        EXPECT_EQ(charts.GRFchilds(c)->windowTitle(), QStringLiteral("chart µ%1").arg(c));
        EXPECT_FALSE(charts.GRFchilds(c)->PenDisp(2)->isHidden());
    }
    EXPECT_EQ(tables.ChartSettings(2, cslot::kWindowState), 1);
    // Row 4 is the row after the three charts. Columns 0 and 3 are left and height, and the table
    // keeps them in twips without conversion.
    EXPECT_EQ(tables.WindowGeometry(4, 0), 150);  // the fit window's row
    EXPECT_EQ(tables.WindowGeometry(4, 3), 3000);

    // Main window and view switches.
    shell::frmTerminal& t = main();
    EXPECT_EQ(t.MainWindowGeometry, (shell::TwipsGeometry{300, 450, 7500, 9000}));
    EXPECT_TRUE(t.mnuShowFit->isChecked());
    // The log shows that both calls were made, but not in which order.
    EXPECT_TRUE(fakes.log.contains("advanced.ShowFitWindow"));
    EXPECT_TRUE(fakes.log.contains("advanced.unloadFitWindow"));
    EXPECT_TRUE(fakes.log.contains("environment.requestTreeUpdate"));
    EXPECT_FALSE(t.mnuToolbar->isChecked());
    EXPECT_TRUE(t.tbrToolBar->isHidden());
    EXPECT_TRUE(t.sbrStatus->isHidden());
    EXPECT_FALSE(t.sbrComments->isHidden());
    // 3000 twips of pane width are 200 pixels.
    EXPECT_EQ(t.pbHW->width(), 200);

    EXPECT_EQ(stored(keys::kSettings, keys::settings::kIniFile.key()), path("three.ini"));
    EXPECT_FALSE(app->state.SettingsChanged);
    EXPECT_FALSE(app->state.LoadingSettings);
    EXPECT_FALSE(ctx.KeepChartSettings);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

// The text comes with a name that serves the error message. The refused second text holds a
// version line and nothing more, and it must leave the three charts of the first one open.
TEST_F(SettingsCommands, RecordsFromALogFileLoadWithoutBecomingTheSettingsFile) {
    const QByteArray records = charts::settingsFileBytes(threeCharts());
    ASSERT_TRUE(commands.loadSettingsText(records, QStringLiteral("run1.txt")));
    EXPECT_EQ(charts.NrChilds(), 3);
    EXPECT_EQ(stored(keys::kSettings, keys::settings::kIniFile.key()), QStringLiteral("<none>"));
    EXPECT_FALSE(commands.loadSettingsText("\"Version 34 \"\r\n", QStringLiteral("run2.txt")));
    EXPECT_EQ(charts.NrChilds(), 3);
    // A single message in total also shows that the successful load before it said nothing.
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].contains(QStringLiteral("run2.txt")));

    // A file put aside under the name "tempINI" is not remembered either.
    writeFile("section.ini", records);
    // The name in the application state decides here, not the path handed to loadINI, which is an
    // ordinary one.
    app->state.IniFileName = QStringLiteral("tempINI");
    ASSERT_TRUE(commands.loadINI(path("section.ini")));
    EXPECT_EQ(stored(keys::kSettings, keys::settings::kIniFile.key()), QStringLiteral("<none>"));
}

// A LOG file's settings section with a pen and a chart name of 20 MB: the
// charts open with the names cut to 255 characters (no window lays out the
// whole text), the cut told once in the program log and never in a box.
TEST_F(SettingsCommands, OversizedNamesReachTheChartsCut) {
    SettingsFile f = threeCharts();
    // 20 * 1024 * 1024 is 20,971,520 characters. One huge name sits in a pen record and the other
    // in a chart name, so both ways into the tables are covered.
    const QString huge(20 * 1024 * 1024, QLatin1Char('n'));
    f.charts[0].penNames[2] = huge;
    f.charts[1].name = huge;
    testsupport::WarningLog log;
    ASSERT_TRUE(commands.loadSettingsText(charts::settingsFileBytes(f), QStringLiteral("run1.txt")));
    ASSERT_EQ(charts.NrChilds(), 3);
    const QString cut(255, QLatin1Char('n'));
    EXPECT_EQ(tables.ChartNames(1, 2), cut);
    EXPECT_EQ(tables.ChartNames(2, 4), cut);
    EXPECT_EQ(charts.GRFchilds(2)->windowTitle(), cut);
    // A short name after the huge ones arrives whole, so the records behind them are still read at
    // the right place.
    EXPECT_EQ(tables.ChartNames(3, 2), QStringLiteral("c3 pen2"));
    // Two names are cut but one line is logged: the notice is given per load, not per name.
    EXPECT_EQ(log.lines().filter(QStringLiteral("are cut")).size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

// A file has to be read completely before the open charts are touched. The name "kept", the
// remembered path, the changed mark and the fit window are witnesses that a failed load stopped
// before replacing anything.
TEST_F(SettingsCommands, AFileThatCannotBeReadLeavesTheChartsAndReports) {
    charts.newGraph();
    charts.newGraph();
    tables.setChartNames(2, 4, QStringLiteral("kept"));
    app->store.write(keys::kSettings, keys::settings::kIniFile.key(),
                     QStringLiteral("/before.ini"));
    app->state.SettingsChanged = true;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first case breaks off inside a pen record, with two values after the name. The second
    // has a word where the number of charts belongs, and the third lacks even the version line.
    const Case cases[] = {
        {"short pen record", "\"Version 34 \"\r\n1,0,0,8000,12000\r\n\"a\",1,2\r\n"},
        {"no number", "\"Version 34 \"\r\nmany,0,0,8000,12000\r\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("bad.ini", c.bytes);
        // The dialogs collect messages over the whole test, so each pass compares with the count
        // from before its load.
        const int asked = static_cast<int>(dialogs.messageTexts().size());
        EXPECT_FALSE(commands.loadINI(path("bad.ini")));
        EXPECT_EQ(charts.NrChilds(), 2);
        EXPECT_EQ(tables.ChartNames(2, 4), QStringLiteral("kept"));
        ASSERT_EQ(dialogs.messageTexts().size(), asked + 1);
        EXPECT_TRUE(dialogs.messageTexts().last().contains(path("bad.ini")));
    }
    EXPECT_FALSE(commands.loadINI(path("missing.ini")));
    EXPECT_TRUE(dialogs.messageTexts().last().contains(path("missing.ini")));
    EXPECT_EQ(stored(keys::kSettings, keys::settings::kIniFile.key()),
              QStringLiteral("/before.ini"));
    EXPECT_TRUE(app->state.SettingsChanged);
    EXPECT_FALSE(fakes.log.contains("advanced.unloadFitWindow"));

    // The default file of a first start is allowed to be missing.
    const int asked = static_cast<int>(dialogs.messageTexts().size());
    // With false as the second argument a missing file still makes the load fail, but without a
    // message.
    EXPECT_FALSE(commands.loadINI(path("missing.ini"), false));
    EXPECT_EQ(dialogs.messageTexts().size(), asked);
}

// A file that can be read but holds implausible values is not a failed load. It returns true and
// keeps the number of charts, but the charts come up new, without the names and pens of the file.
TEST_F(SettingsCommands, DataThatFailTheSanityTestGiveNewChartsAndTheDefaultPlace) {
    SettingsFile f = threeCharts();
    f.charts[0].pens[0][slot::kSecUnit] = 0;
    // Leaves the main window's state out of the file, which is different from storing state 0.
    f.mainWindowState.reset();
    writeFile("odd.ini", charts::settingsFileBytes(f));
    ASSERT_TRUE(commands.loadINI(path("odd.ini")));
    ASSERT_EQ(charts.NrChilds(), 3);
    EXPECT_EQ(tables.ChartNames(1, 4), QString());
    EXPECT_EQ(tables.PenSettings(1, 0, slot::kDrawn), 0);
    // In twips this frame is 300, 300, 6000, 6000, none of which comes from the record of chart 1.
    EXPECT_EQ(frameOf(1), QRect(20, 20, 400, 400));
    // The default place of 12000 x 8000 twips, as far as the screen holds it.
    EXPECT_GT(main().MainWindowGeometry[shell::kWidth], 11500);
    EXPECT_GT(main().MainWindowGeometry[shell::kHeight], 7500);
}

// Records are grouped by kind, so the reader must step over charts 25 to 30 in each group. If it
// stopped at 24, it would take a record of chart 25 for the next group and miss the fit record.
TEST_F(SettingsCommands, ThirtyChartsGiveTwentyFourWindowsAndTheFitRecordInRow25) {
    QStringList lines{QStringLiteral("\"Version 34 \""), QStringLiteral("30,0,0,8000,12000")};
    SettingsFile one;
    one.charts.push_back(chartAt(1, {0, 0, 3000, 3000}));
    // The lines of a one-chart file serve as building blocks: 0 and 1 are the head, 2 to 5 the
    // four pen records, 6 and 7 the two further records of the chart.
    const QStringList chartLines = charts::WriteINIString(one);
    // 30 charts with 4 pen records give 120 lines here. The two loops below add 30 lines each,
    // before the three closing records for fit window, view and main window state.
    for (int c = 0; c < 30; ++c) lines << chartLines.mid(2, 4);
    for (int c = 0; c < 30; ++c) lines << chartLines[6];
    for (int c = 0; c < 30; ++c) lines << chartLines[7];
    lines << QStringLiteral("11,22,3333,4444,0") << QStringLiteral("1,1,1,1,2835,1")
          << QStringLiteral("0");
    writeFile("thirty.ini", shell::toCp1252(lines.join(QStringLiteral("\r\n"))));
    ASSERT_TRUE(commands.loadINI(path("thirty.ini")));
    EXPECT_EQ(charts.NrChilds(), 24);
    EXPECT_EQ(tables.WindowGeometry(25, 0), 11);
    EXPECT_EQ(tables.WindowGeometry(25, 3), 4444);
    EXPECT_TRUE(main().mnuMenu->isChecked());
}

TEST_F(SettingsCommands, SavedLayoutLoadsBackWithPlacesStatesAndPens) {
    writeFile("three.ini", charts::settingsFileBytes(threeCharts()));
    ASSERT_TRUE(commands.loadINI(path("three.ini")));
    // The user moves chart 1, maximises chart 3 and hides the legend of chart 1.
    charts.GRFchilds(1)->subWindow()->setGeometry(60, 45, 330, 210);
    charts.GRFchilds(3)->subWindow()->showMaximized();
    ASSERT_TRUE(charts.GRFchilds(3)->subWindow()->isMaximized());
    frmChart* first = charts.GRFchilds(1);
    first->Legend = false;
    first->Legend_do();
    // Redrawing the legend of chart 1 must not take chart 3 out of its maximised state, or the
    // save below would record the wrong state.
    ASSERT_TRUE(charts.GRFchilds(3)->subWindow()->isMaximized());
    app->state.SettingsChanged = true;

    // One answer is enough because saved.ini does not exist yet, so there is no question about
    // replacing it.
    dialogs.answerFile(path("saved"));  // the save adds ".ini"
    commands.SaveSettingsFile();
    EXPECT_FALSE(app->state.SettingsChanged);
    EXPECT_EQ(app->state.IniFileName, path("saved.ini"));
    EXPECT_EQ(stored(keys::kSettings, keys::settings::kIniFile.key()), path("saved.ini"));
    EXPECT_EQ(commands.history().first(), path("saved.ini"));
    // The capture: chart 2 was minimised, and it still is.
    EXPECT_EQ(tables.ChartSettings(2, cslot::kWindowState), 1);
    EXPECT_EQ(tables.ChartSettings(3, cslot::kWindowState), 2);
    EXPECT_TRUE(charts.GRFchilds(2)->subWindow()->isMinimized());
    EXPECT_TRUE(charts.GRFchilds(3)->subWindow()->isMaximized());

    // The LOG trailer's section holds the same records.
    QStringList section;
    commands.writeSection(section);
    // The section comes as lines without their ends, while the file closes its last line too,
    // hence the extra line break before the bytes are compared.
    EXPECT_EQ(shell::toCp1252(section.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")),
              contents("saved.ini"));

    // With the charts closed first, what is checked below can come only from the saved file.
    charts.unloadAll();
    ASSERT_TRUE(commands.loadINI(path("saved.ini")));
    ASSERT_EQ(charts.NrChilds(), 3);
    EXPECT_EQ(frameOf(1), QRect(60, 45, 330, 210));
    EXPECT_TRUE(charts.GRFchilds(2)->subWindow()->isMinimized());
    EXPECT_TRUE(charts.GRFchilds(3)->subWindow()->isMaximized());
    EXPECT_FALSE(charts.GRFchilds(1)->Legend);
    EXPECT_TRUE(charts.GRFchilds(2)->Legend);
    EXPECT_EQ(tables.PenSettings(3, 2, slot::kChannel), 3);
}

// The queued answers are used up in order: old.ini, Cancel, old.ini again, Ok. That makes four
// dialogs, a file dialog and a question in turn, and the file is replaced after the second
// question.
TEST_F(SettingsCommands, SavingOntoAFileAsksToReplaceItAndCancelAsksForAnotherName) {
    writeFile("old.ini", "old");
    charts.newGraph();
    app->state.IniFileName = path("preset.ini");
    dialogs.answerFile(path("old.ini"));
    dialogs.answer(platform::Answer::Cancel);
    dialogs.answerFile(path("old.ini"));
    dialogs.answer(platform::Answer::Ok);
    commands.SaveSettingsFile();

    const auto& asked = dialogs.asked();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].kind, platform::ScriptedDialogs::Asked::File);
    EXPECT_EQ(asked[0].file.title, QStringLiteral("Save changed Settings File"));
    EXPECT_EQ(asked[0].file.kind, platform::FileDialogKind::Save);
    EXPECT_EQ(asked[0].file.startPath, path("preset.ini"));
    EXPECT_EQ(asked[0].file.fileName, path("preset.ini"));
    EXPECT_EQ(asked[0].file.filter, QStringLiteral("INI files (*.INI)|*.ini"));
    EXPECT_EQ(asked[1].message.text,
              QStringLiteral("Replace file - ") + path("old.ini") + QStringLiteral("?"));
    EXPECT_EQ(asked[1].message.buttons, platform::MessageButtons::OkCancel);
    // Cancel on "Replace file" offers the settings file's name again.
    EXPECT_EQ(asked[2].file.startPath, path("preset.ini"));
    EXPECT_EQ(asked[2].file.fileName, path("preset.ini"));
    // The version line is followed by the number of charts, here 1, in place of the old content.
    EXPECT_TRUE(contents("old.ini").startsWith("\"Version 34 \"\r\n1,"));

    // Cancelled in the file dialog: nothing is written or changed.
    app->state.SettingsChanged = true;
    commands.SaveSettingsFile();
    EXPECT_TRUE(app->state.SettingsChanged);
    EXPECT_EQ(app->state.IniFileName, path("old.ini"));
}

TEST_F(SettingsCommands, AFailedSaveKeepsWhatWasThereAndTheChangedMark) {
    // A folder where the file should go: it cannot be replaced by a file.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("layout.ini")));
    // The file inside keeps the folder from being empty, so the folder cannot simply be removed to
    // make room, and its content shows that nothing was lost.
    writeFile("layout.ini/keep", "kept");
    charts.newGraph();
    app->state.SettingsChanged = true;
    dialogs.answerFile(path("layout.ini"));
    dialogs.answer(platform::Answer::Ok);
    commands.SaveSettingsFile();
    EXPECT_TRUE(app->state.SettingsChanged);
    EXPECT_EQ(contents("layout.ini/keep"), QByteArray("kept"));
    // The first text is the question about replacing, the second the error.
    ASSERT_EQ(dialogs.messageTexts().size(), 2);
    // The file and the system's reason.
    const QString named = QStringLiteral("Error trying to write file ") + path("layout.ini") +
                          QStringLiteral(": ");
    EXPECT_TRUE(dialogs.messageTexts()[1].startsWith(named));
    // The message must be longer than its fixed part, so a reason has to follow the colon. Its
    // wording depends on the system and is not compared.
    EXPECT_GT(dialogs.messageTexts()[1].size(), named.size());
}

TEST_F(SettingsCommands, TheHistoryKeepsNineEntriesNewestFirst) {
    for (int k = 1; k <= 9; ++k) {
        app->store.write(keys::kIniFileList, QString::number(k), QStringLiteral("/p%1.ini").arg(k));
    }
    // Compares the stored list and the menu with the same order. Menu entries count from 1 and the
    // list from 0, so entry k belongs to want[k - 1], and the order passed in must have nine
    // numbers.
    auto expectHistory = [&](std::initializer_list<int> order) {
        QStringList want;
        for (int k : order) want << QStringLiteral("/p%1.ini").arg(k);
        EXPECT_EQ(commands.history(), want);
        for (int k = 1; k <= 9; ++k) {
            EXPECT_EQ(shell::frmTerminal::historyPath(main().mi[std::size_t(k)]), want[k - 1]);
            EXPECT_TRUE(main().mi[std::size_t(k)]->isVisible());
        }
    };
    // A path already in the list moves to the top and the ones above it slide down, without a
    // second copy. Repeating the call changes nothing, and a tenth path pushes out the last one,
    // /p9.ini.
    commands.UpdateSettingsHistory(QStringLiteral("/p5.ini"));
    expectHistory({5, 1, 2, 3, 4, 6, 7, 8, 9});
    commands.UpdateSettingsHistory(QStringLiteral("/p5.ini"));
    expectHistory({5, 1, 2, 3, 4, 6, 7, 8, 9});
    commands.UpdateSettingsHistory(QStringLiteral("/p10.ini"));
    expectHistory({10, 5, 1, 2, 3, 4, 6, 7, 8});

    // A click on entry 5 loads that file, moves it to the top and makes it the
    // file the next save offers.
    SettingsFile one;
    one.charts.push_back(chartAt(1, {0, 0, 3000, 3000}));
    // Position 5 holds /p3.ini at this point and is overwritten directly in the store, so
    // showHistory has to bring the menu up to date before the click.
    app->store.write(keys::kIniFileList, QStringLiteral("5"), path("five.ini"));
    commands.showHistory();
    writeFile("five.ini", charts::settingsFileBytes(one));
    main().mi[5]->trigger();
    EXPECT_EQ(charts.NrChilds(), 1);
    EXPECT_EQ(commands.history().first(), path("five.ini"));
    // With five.ini moved to the top, the former first four follow it: /p10, /p5, /p1 and /p2,
    // which puts /p2.ini at index 4.
    EXPECT_EQ(commands.history()[4], QStringLiteral("/p2.ini"));
    EXPECT_EQ(app->state.IniFileName, path("five.ini"));
}

// The file to open is asked for first, then the place to save the old layout, and only then are
// the charts replaced. Swapping the two queued answers would save over the file meant to be
// loaded.
TEST_F(SettingsCommands, ReplacingAChangedLayoutOffersToSaveItFirst) {
    SettingsFile one;
    one.charts.push_back(chartAt(1, {0, 0, 3000, 3000}));
    writeFile("next.ini", charts::settingsFileBytes(one));
    charts.newGraph();
    charts.newGraph();
    app->state.SettingsChanged = true;
    dialogs.answerFile(path("next.ini"));    // "Open INI File"
    dialogs.answerFile(path("before.ini"));  // "Save changed Settings File"
    app->store.write(keys::kSettings, QStringLiteral("INI File"), path("current.ini"));
    main().mnuReadINI->trigger();
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].file.title, QStringLiteral("Open INI File"));
    EXPECT_EQ(dialogs.asked()[0].file.fileName, path("current.ini"));
    EXPECT_EQ(dialogs.asked()[0].file.filter, QStringLiteral("INI files (*.INI)|*.ini"));
    EXPECT_EQ(dialogs.asked()[1].file.title, QStringLiteral("Save changed Settings File"));
    EXPECT_EQ(dialogs.asked()[1].file.fileName, path("current.ini"));
    // The count 2 shows that the old layout was written before the load reduced it to one chart.
    EXPECT_TRUE(contents("before.ini").startsWith("\"Version 34 \"\r\n2,"));
    EXPECT_EQ(charts.NrChilds(), 1);
    // The save in between went to before.ini, but the loaded file is the one that remains current.
    EXPECT_EQ(app->state.IniFileName, path("next.ini"));
    EXPECT_FALSE(app->state.SettingsChanged);
    EXPECT_FALSE(app->state.LoadingSettings);
}

TEST_F(SettingsCommands, StartUpFollowsTheRememberedFileOrTheOption) {
    SettingsFile one;
    one.charts.push_back(chartAt(1, {0, 0, 3000, 3000}));
    writeFile("start.ini", charts::settingsFileBytes(one));
    // Each case gives the starting values first and then what is expected: open charts, whether a
    // file dialog appears, and the first history entry.
    struct Case {
        const char* name;
        QString commandLine;  // IniFileName from the start procedure
        QString option;       // "Options", "INI File"
        int charts;
        bool asks;
        QString history;
    };
    // A given file wins over the option. Without one, "0" asks, "1" takes the default file and "2"
    // does nothing. The default file is missing here, yet it enters the history and no message
    // appears.
    const Case cases[] = {
        {"remembered file, option ask", path("start.ini"), "0", 1, false, path("start.ini")},
        {"nothing remembered, option open", "", "1", 0, false,
         charts::SettingsFileCommands::defaultSettingsFile()},
        {"nothing remembered, option ask", "", "0", 0, true, "<none>"},
        {"nothing remembered, option none", "", "2", 0, false, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Charts, history and remembered settings are cleared in each pass, since the first case
        // leaves all three behind for the next.
        charts.unloadAll();
        app->store.deleteSection(keys::kIniFileList);
        app->store.deleteSection(keys::kSettings);
        app->store.write(keys::kOptions, keys::options::kIniFile.key(), c.option);
        app->state.IniFileName = c.commandLine;
        app->state.LoadingForm = true;
        const std::size_t asked = dialogs.asked().size();
        commands.ReadINI();
        EXPECT_EQ(charts.NrChilds(), c.charts);
        // The list of dialogs grows over the whole test, so the difference counts those of this
        // pass. The dialog that does appear has no answer queued and ends as cancelled.
        EXPECT_EQ(dialogs.asked().size() - asked, c.asks ? 1u : 0u);
        EXPECT_EQ(stored(keys::kIniFileList, QStringLiteral("1")), c.history);
        EXPECT_FALSE(app->state.LoadingForm);
        EXPECT_FALSE(app->state.SettingsChanged);
    }
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

// A settings file the start was given that is missing or cannot be read (a
// stored gain of 0 in a file that stores reciprocals): no box, the start goes
// on, and the report and the status bar say it. Later, from the menu, a box.
TEST_F(SettingsCommands, AStartWithAMissingOrUnreadableFileTellsAndGoesOn) {
    QStringList reported;
    dialogs.setUnattendedReport([&](const QString& text) { reported << text; });
    QString gainZero = QStringLiteral("\"Version 30 \"\r\n1,0,0,8000,12000\r\n\"a\"");
    // Gives the pen record its full number of values, so that the zero gain is the cause of the
    // failure and not a record that is too short.
    for (int k = 0; k < ChartTables::kPenSlots; ++k) gainZero += QStringLiteral(",0");
    writeFile("gain0.ini", gainZero.toLatin1() + "\r\n");
    const struct {
        const char* name;
        QString file;
        QString said;
    } cases[] = {
        {"missing", path("missing.ini"), QStringLiteral("Settings file not found: ") + path("missing.ini")},
        {"gain 0", path("gain0.ini"), QStringLiteral("Error reading settings file ") + path("gain0.ini")},
    };
    shell::StatusPanel* status = main().sbrStatus->panel(QStringLiteral("Status"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        charts.newGraph();
        app->state.IniFileName = c.file;
        // ReadINI is entered as during the start, with the form still loading. It must clear the
        // flag even when the file fails, or the program would remain in its loading state.
        app->state.LoadingForm = true;
        commands.ReadINI();
        EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join(" | ").toStdString();
        ASSERT_EQ(reported.size(), 1) << reported.join(" | ").toStdString();
        EXPECT_TRUE(reported[0].startsWith(c.said)) << reported[0].toStdString();
        EXPECT_TRUE(status->text().startsWith(c.said)) << status->text().toStdString();
        EXPECT_EQ(status->toolTip(), status->text());
        EXPECT_FALSE(app->state.LoadingForm) << "the start goes on";
        EXPECT_EQ(charts.NrChilds(), 1) << "nothing of the layout changed";
        charts.unloadAll();
    }
    // The list is cleared at the top of each pass and so still holds the report of the last case,
    // the one with gain 0. The check for emptiness protects the index.
    if (!reported.isEmpty()) {
        EXPECT_TRUE(reported[0].contains("a stored gain of 0 cannot be inverted"))
            << reported[0].toStdString();
    }

    // Asked for from the menu, the same file is a box.
    reported.clear();
    dialogs.answerFile(path("missing.ini"));
    main().mnuReadINI->trigger();
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{QStringLiteral("Settings file not found: ") + path("missing.ini")});
    EXPECT_TRUE(reported.isEmpty());
}

// The captured layout takes a normal window's place from the window itself, but for a minimised or
// maximised one it must use a place remembered earlier, since the current frame is not the one to
// return to.
TEST_F(SettingsCommands, TheLayoutRecordsFollowTheWindowsStates) {
    shell::frmTerminal& t = main();
    t.setNormalGeometryTwips({1500, 1500, 6000, 7500});
    frmChart* chart = charts.newGraph();
    chart->subWindow()->setGeometry(10, 20, 300, 200);
    SettingsFile f = commands.currentLayout();
    EXPECT_EQ(f.mainWindow, (std::array<double, 4>{1500, 1500, 6000, 7500}));
    EXPECT_EQ(f.mainWindowState, 0);
    // 10, 20, 300 and 200 pixels times 15.
    EXPECT_EQ(f.charts[0].geometry, (std::array<qint32, 4>{150, 300, 4500, 3000}));
    EXPECT_EQ(f.charts[0].settings[cslot::kWindowState], 0.0f);

    // Minimised: the place last captured, and state 1.
    tables.setWindowGeometry(1, 0, 7);
    chart->minimize();
    f = commands.currentLayout();
    EXPECT_EQ(f.charts[0].geometry[0], 7);
    EXPECT_EQ(f.charts[0].settings[cslot::kWindowState], 1.0f);
    // A maximised main window writes its last normal place.
    t.showMaximized();
    f = commands.currentLayout();
    EXPECT_EQ(f.mainWindowState, 2);
    EXPECT_EQ(f.mainWindow[charts::kMainLeft], 1500);
}

}  // namespace
