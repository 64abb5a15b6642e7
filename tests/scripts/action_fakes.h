/*
 * Lets script actions run without windows, devices or a real acquisition by standing in for
 * everything they reach. The doubles note calls in journals and answer with values a test sets
 * beforehand; a few do real work, such as the comments table and the creation of LOG files in a
 * temporary folder. ActionsRunner owns them all, installs the actions on the runner it inherits
 * and hands over pointers to the doubles, after which a test runs rows and compares journals.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <tuple>

#include "charts/engine/chart_tables.h"
#include "platform/com_port_map.h"
#include "platform/power_control.h"
#include "platform/window_control.h"
#include "recording/acquisition_state.h"
#include "recording/comments_table.h"
#include "recording/data_buffer.h"
#include "scripts/runner/runner_actions.h"
#include "shell/main_window_services.h"
#include "tests/scripts/script_fakes.h"
#include "tests/support/recording_launcher.h"

// Test doubles of what the script's own actions reach, and a runner with those
// actions installed.
namespace actionfakes {

// Clicks change the state without checking it first, so a script that starts twice leaves two
// entries in the journal.
struct MainWindow : scripts::ScriptMainWindow {
    QStringList calls;
    bool active = false;
    bool paused = false;
    QString status;
    // The rate last set. It starts as "1" and is what a call with a null rate uses.
    QString rateBox = QStringLiteral("1");
    // Answer of loadINI(). Like the two flags below it starts as false, so a test has to ask for
    // success.
    bool settingsFiles = false;
    bool exportAvailable = false;
    bool reportAvailable = false;
    QString logFile;
    QStringList exported;
    std::function<void()> onRecord;  // what the acquisition start does to the script

    void Record_Click() override {
        calls << "Record";
        active = true;
        // Runs after `active` is set, so the hook sees a running acquisition. The check is needed
        // because calling an empty std::function throws.
        if (onRecord) onRecord();
    }
    void Play_Click() override {
        calls << "Play";
        active = true;
        if (onRecord) onRecord();
    }
    void Pause_Click() override {
        calls << "Pause_Click";
        paused = !paused;
    }
    void sstop_Click() override {
        calls << "Stop";
        active = false;
        paused = false;
    }
    bool acquisitionActive() const override { return active; }
    bool acquisitionPaused() const override { return paused; }
    void setStatusText(const QString& text) override { status = text; }
    void setAcquisitionRate(const QString& rate) override {
        // A null string keeps the rate, while an empty but non-null one replaces it. From the
        // start, null journals "dt_get_show_Click 1" and "5" journals "dt_get_show_Click 5".
        if (!rate.isNull()) rateBox = rate;
        calls << "dt_get_show_Click " + rateBox;
    }
    void setTopmost() override { calls << "Topmost"; }
    bool loadINI(const QString& path) override {
        calls << "loadINI " + path;
        return settingsFiles;
    }
    void closeProgram() override { calls << "Close"; }
    QString LogFileName() const override { return logFile; }
    bool exportLog(const QString& path) override {
        // The path is noted even when the answer is false, so a failed export can be checked too.
        exported << path;
        return exportAvailable;
    }
    bool printReport() override {
        calls << "PrintReport";
        return reportAvailable;
    }
};

// The comments bar over a real comments table.
struct Comments : scripts::ScriptComments {
    recording::CommentsTable table;
    int edits = 0;
    // Passed on unchanged, so row numbers and the limit are those of the real table.
    int addComment(const QString& time, const QString& text, const QString& first) override {
        return table.addComment(time, text, first);
    }
    void EditComment() override { ++edits; }
};

struct ChartWindows : scripts::ScriptChartWindows {
    int charts = 0;
    std::map<int, QString> captions;
    // Positions without an entry read as 0.0. With {1, 0, 5} set to 2.5, getG(1, 0, 5) gives 2.5
    // and getG(1, 0, 6) gives 0.
    std::map<std::tuple<int, int, int>, double> values;  // chart, pen, position
    QStringList journal;
    // Answer of PrintChart(), which is journaled whichever way it goes.
    bool printing = false;

    int NrChilds() const override { return charts; }
    QString caption(int chart) const override {
        // Looked up with find(), since operator[] would add an entry and cannot be used in a const
        // method.
        const auto it = captions.find(chart);
        return it == captions.end() ? QString() : it->second;
    }
    double getG(int chart, int pen, qint32 position) const override {
        const auto it = values.find({chart, pen, position});
        return it == values.end() ? 0.0 : it->second;
    }
    void recalc(int chart, int pen) override {
        journal << QStringLiteral("recalc %1 %2").arg(chart).arg(pen);
    }
    void Autosize(int chart) override { journal << QStringLiteral("Autosize %1").arg(chart); }
    bool PrintChart(int chart) override {
        journal << QStringLiteral("PrintChart %1").arg(chart);
        return printing;
    }
    void redrawAll() override { journal << QStringLiteral("redraw_all"); }
};

struct FitWindow : scripts::ScriptFitWindow {
    bool shown = false;
    QString caption;
    bool isShown() const override { return shown; }
    void setCaption(const QString& c) override { caption = c; }
};

// The LOG file commands over a folder of the test's own: a new LOG file is
// created there, so the names that follow see it.
struct LogFiles : shell::LogFileService {
    QString folder;
    bool open = false;
    // Handed out as it stands. Creating a file does not raise it, so a test that needs the next
    // number sets it.
    int nextUnnamed = 1;
    QStringList made;
    QStringList calls;

    bool logFileOpen() const override { return open; }
    void mnuNewLog_Click() override {}
    void mnuSaveAs_Click() override {}
    // Journaled even when no file is open, so a needless close is visible.
    void mnuCloseLog_Click() override {
        calls << "Close";
        open = false;
    }
    void makeNewLOGFile(const QString& path) override {
        // Noted relative to the folder, so expectations do not depend on the temporary path: a
        // file "a.txt" in it appears as just that name.
        calls << "makeNewLOGFile " + QDir(folder).relativeFilePath(path);
        made << QDir(folder).relativeFilePath(path);
        QFile f(path);
        // Creates an empty file or empties an existing one. If that fails, `open` keeps its old
        // value although the name is already in `made`.
        if (f.open(QIODevice::WriteOnly)) open = true;
    }
    int NextFreeUnnamedFile() override { return nextUnnamed; }
    QString unnamedLogFolder() const override { return folder; }
    void setUnnamedLogFile(const QString&) override {}
    void deleteAutosaveFile() override {}
    QString currentCommentText() const override { return QString(); }
};

// Opening a file is the one command that leaves a trace; the others do nothing.
struct AdvancedService : shell::AdvancedService {
    QStringList opened;
    void showEditor() override {}
    void ReadAdvanced() override {}
    void OpenAdvancedFile(const QString& path) override { opened << path; }
    void setAdvancedList(const QString&) override {}
    void showAdvancedIcons() override {}
    void ShowFitWindow() override {}
    void hideFitWindow() override {}
    void setFitDisplay(bool, bool) override {}
    void unloadFitWindow() override {}
};

// Stands still until a test changes `when`.
struct Clock : shell::Clock {
    QDateTime when = QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0));
    QDateTime now() const override { return when; }
};

// The window-free runner with every action of the program installed and every
// neighbour faked; COM port n is the link COM<n> in `ports`.
struct ActionsRunner : scriptfakes::Runner {
    QTemporaryDir ports;
    QTemporaryDir files;
    // Declared ahead of the power and window controls, which are built with it.
    testsupport::RecordingLauncher launcher;
    platform::PowerControl power{launcher, [] { return true; }};
    platform::WindowControl windows{launcher, QString()};
    MainWindow main;
    Comments comments;
    ChartWindows chartWindows;
    FitWindow fitWindow;
    LogFiles logFiles;
    AdvancedService advancedService;
    Clock clockNow;
    // Null until the constructor body runs. The neighbours receive its value there, so pointing it
    // elsewhere later does not reach them.
    recording::DataBuffer* buffer = nullptr;
    recording::AcquisitionState acquisitionState;
    charts::ChartTables tables;
    std::unique_ptr<recording::DataBuffer> ownBuffer = std::make_unique<recording::DataBuffer>();
    // Built from the runner and state of the base class, which exist before any member here, and
    // from the path of `ports`, which is declared above.
    scripts::RunnerActions actions{runner, state, platform::ComPortMap(ports.path(), QString())};

    ActionsRunner() {
        state.decimalChars = shell::DecimalChars::point();
        buffer = ownBuffer.get();
        logFiles.folder = files.path();
        actions.install();
        // The flow keeps working with the system actions inside `actions`, so both have to live in
        // the same object.
        flow.setFurtherActions(&actions.system());
        // A local bundle of pointers to members of this object; the doubles themselves stay owned
        // here.
        scripts::RunnerActions::Neighbours n;
        n.system.mainWindow = &main;
        n.system.logFiles = &logFiles;
        n.system.comments = &comments;
        n.system.advanced = &advancedService;
        // The same buffer also goes to the pens and the fits, so what one action writes the others
        // can read.
        n.system.buffer = buffer;
        n.system.acquisition = &acquisitionState;
        n.system.clock = &clockNow;
        n.system.launcher = &launcher;
        n.system.power = &power;
        n.system.windows = &windows;
        n.pens.tables = &tables;
        n.pens.charts = &chartWindows;
        n.pens.buffer = buffer;
        n.fits.buffer = buffer;
        n.fits.charts = &chartWindows;
        n.fits.fitWindow = &fitWindow;
        // `controls` comes from the base class, as do `flow`, `runner` and `state`.
        n.fits.deviceControls = &controls;
        actions.setNeighbours(n);
    }

    // Runs one row by itself, as the editor's "!" button does.
    void step(const QStringList& row) {
        // The given row is the whole script, and rows count from 1, hence executeNow(1).
        setRows({row});
        runner.executeNow(1);
    }
};

}  // namespace actionfakes
