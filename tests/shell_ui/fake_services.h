/*
 * Stands in for the services behind the main window with fakes that do almost no work: they append
 * their calls to one shared log and keep a few flags and values a test can set or read. Because
 * the log is shared, the order of calls across different services can be checked. A test can also
 * hook a call by name to act in the middle of it. The settings and script fakes also clear loading
 * flags in the program state they are given, so that state must outlive them.
 */
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shell/main_window_services.h"
#include "shell/program_state.h"

namespace shelltest {

// The calls the windows made into the services, in order ("logFiles.mnuCloseLog_Click",
// "logFiles.makeNewLOGFile(/x/unnamed3.txt)"); queries are not recorded. A hook
// registered under a call's name (without the argument) runs inside the call.
struct CallLog {
    std::vector<std::string> calls;
    std::map<std::string, std::function<void()>> hooks;

    // The entry is added before the hook runs, so a hook finds its own call already last in the
    // log. withArgument is separate from the argument so that an empty one still shows: an empty
    // path is logged as "name()", a call without argument as "name". Hooks are looked up by the
    // bare name, so one hook serves every argument.
    void record(const std::string& name, const QString& argument = QString(),
                bool withArgument = false) {
        calls.push_back(withArgument ? name + "(" + argument.toStdString() + ")" : name);
        auto hook = hooks.find(name);
        if (hook != hooks.end() && hook->second) hook->second();
    }
    // The calls whose names start with one of the prefixes.
    std::vector<std::string> matching(std::initializer_list<const char*> prefixes) const {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            for (const char* p : prefixes) {
                // rfind with position 0 can only match at the start, which makes this a prefix
                // test. The break below keeps a call that matches two prefixes from being listed
                // twice, and the result stays in call order.
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    break;
                }
            }
        }
        return out;
    }
    // Needs the whole entry, argument included: "logFiles.makeNewLOGFile" alone does not find
    // "logFiles.makeNewLOGFile(/x/a.txt)". Use matching for that.
    bool contains(const std::string& call) const {
        for (const auto& c : calls) {
            if (c == call) return true;
        }
        return false;
    }
};

// Tracks only whether a log file counts as open; no file is touched. The members are set directly
// by a test to choose what the queries answer.
struct FakeLogFiles : shell::LogFileService {
    explicit FakeLogFiles(CallLog& l) : log(l) {}
    CallLog& log;
    bool open = false;
    bool refuseClose = false;  // the unnamed file's save question answered Cancel
    QString folder = QStringLiteral("/unnamed-folder");
    QString comment;
    bool logFileOpen() const override { return open; }
    void mnuNewLog_Click() override { log.record("logFiles.mnuNewLog_Click"); }
    void mnuSaveAs_Click() override { log.record("logFiles.mnuSaveAs_Click"); }
    void mnuCloseLog_Click() override {
        // Recording comes first, so a hook on this call still sees the file as open, and a
        // refuseClose it sets takes effect in this same call. When the close is refused, open
        // stays true and the caller can tell from logFileOpen.
        log.record("logFiles.mnuCloseLog_Click");
        if (!refuseClose) open = false;
    }
    // Marks a file as open, unlike mnuNewLog_Click and mnuSaveAs_Click, which are only recorded. A
    // test that needs an open file after those must set open itself or do it in a hook.
    void makeNewLOGFile(const QString& path) override {
        log.record("logFiles.makeNewLOGFile", path, true);
        open = true;
    }
    // A fixed number lets a test write out the expected file name beforehand.
    int NextFreeUnnamedFile() override { return 3; }
    QString unnamedLogFolder() const override { return folder; }
    void setUnnamedLogFile(const QString& path) override {
        log.record("logFiles.setUnnamedLogFile", path, true);
    }
    void deleteAutosaveFile() override { log.record("logFiles.deleteAutosaveFile"); }
    QString currentCommentText() const override { return comment; }
};

struct FakeLogReading : shell::LogReadingService {
    explicit FakeLogReading(CallLog& l) : log(l) {}
    CallLog& log;
    void OpenLog_open(const QString& path) override {
        log.record("logReading.OpenLog_open", path, true);
    }
    void mnuOpenLog_Click() override { log.record("logReading.mnuOpenLog_Click"); }
};

struct FakeLogExport : shell::LogExportService {
    explicit FakeLogExport(CallLog& l) : log(l) {}
    CallLog& log;
    void mnuExportLog_Click() override { log.record("logExport.mnuExportLog_Click"); }
    void mnuPrintReport_Click() override { log.record("logExport.mnuPrintReport_Click"); }
    void mnuPrinter_Click() override { log.record("logExport.mnuPrinter_Click"); }
};

// The recording flag follows Record_Click and sstop_Click only; playing and pausing leave it
// alone. It changes after the hook has run, so a hook on either call sees the earlier value.
struct FakeAcquisition : shell::AcquisitionService {
    explicit FakeAcquisition(CallLog& l) : log(l) {}
    CallLog& log;
    bool recording = false;
    void Record_Click() override {
        log.record("acquisition.Record_Click");
        recording = true;
    }
    void Play_Click() override { log.record("acquisition.Play_Click"); }
    void Pause_Click() override { log.record("acquisition.Pause_Click"); }
    void sstop_Click() override {
        log.record("acquisition.sstop_Click");
        recording = false;
    }
    void set_dtget() override { log.record("acquisition.set_dtget"); }
    void mnuOversampling_Click() override { log.record("acquisition.mnuOversampling_Click"); }
};

struct FakeDataServers : shell::DataServerService {
    explicit FakeDataServers(CallLog& l) : log(l) {}
    CallLog& log;
    // The server name becomes part of the entry, so opening several servers leaves one
    // distinguishable entry for each, in the order they were opened.
    void OpenServer(const QString& name) override {
        log.record("dataServers.OpenServer", name, true);
    }
    void showDataClientWindow() override { log.record("dataServers.showDataClientWindow"); }
    void disconnectDataLinks() override { log.record("dataServers.disconnectDataLinks"); }
    void unloadDataClient() override { log.record("dataServers.unloadDataClient"); }
};

struct FakeSettingsFile : shell::SettingsFileService {
    FakeSettingsFile(CallLog& l, shell::ProgramState& s) : log(l), state(s) {}
    CallLog& log;
    shell::ProgramState& state;
    // Clears the three flags in the shared program state, so code that waits for loading to end
    // can go on without a real settings file. The flags are cleared after recording: a hook sees
    // them as they were before the read, and whatever it writes to them is overwritten.
    void ReadINI() override {
        log.record("settingsFile.ReadINI");
        state.LoadingForm = false;
        state.LoadingSettings = false;
        state.SettingsChanged = false;
    }
    void mnuReadINI_Click() override { log.record("settingsFile.mnuReadINI_Click"); }
    void SaveSettingsFile() override { log.record("settingsFile.SaveSettingsFile"); }
    // The index is logged as decimal text, so mi_Click(2) leaves "settingsFile.mi_Click(2)".
    void mi_Click(int index) override {
        log.record("settingsFile.mi_Click", QString::number(index), true);
    }
    void unloadChartProperties() override { log.record("settingsFile.unloadChartProperties"); }
};

struct FakeCharts : shell::ChartService {
    explicit FakeCharts(CallLog& l) : log(l) {}
    CallLog& log;
    // The number of charts the window is told exist; a test sets it, as nothing here changes it.
    int charts = 0;
    int NrChilds() const override { return charts; }
    void mnuGraph_Click() override { log.record("charts.mnuGraph_Click"); }
    // Left out of the log on purpose of the interface's silent calls: a test that compares call
    // lists will not find pointer movement in them.
    void pointerOverBackground() override {}
};

struct FakeScripts : shell::ScriptService {
    FakeScripts(CallLog& l, shell::ProgramState& s) : log(l), state(s) {}
    CallLog& log;
    shell::ProgramState& state;
    bool changed = false;
    QString topLevel;
    // The script reader clears the flag in its closing steps.
    void showEditor() override {
        log.record("scripts.showEditor");
        state.ScriptWindowLoading = false;
    }
    void hideEditor() override { log.record("scripts.hideEditor"); }
    void editScript() override { log.record("scripts.editScript"); }
    void ReadEvents() override { log.record("scripts.ReadEvents"); }
    void OpenEventFile(const QString& path) override {
        log.record("scripts.OpenEventFile", path, true);
    }
    void setScriptList(const QString& path) override {
        log.record("scripts.setScriptList", path, true);
    }
    bool scriptChanged() const override { return changed; }
    // Writes no file, but clears changed as a save would, so a later scriptChanged answers false.
    // A hook on this call still sees the script as changed.
    void WriteEventsToFile(const QString& path) override {
        log.record("scripts.WriteEventsToFile", path, true);
        changed = false;
    }
    QString topLevelScript() const override { return topLevel; }
    // Keeps the path so that topLevelScript returns what was last set; a test may also preset
    // topLevel without leaving an entry in the log.
    void setTopLevelScript(const QString& path) override {
        log.record("scripts.setTopLevelScript", path, true);
        topLevel = path;
    }
};

struct FakeAdvanced : shell::AdvancedService {
    explicit FakeAdvanced(CallLog& l) : log(l) {}
    CallLog& log;
    void showEditor() override { log.record("advanced.showEditor"); }
    void ReadAdvanced() override { log.record("advanced.ReadAdvanced"); }
    void OpenAdvancedFile(const QString& path) override {
        log.record("advanced.OpenAdvancedFile", path, true);
    }
    void setAdvancedList(const QString& path) override {
        log.record("advanced.setAdvancedList", path, true);
    }
    void showAdvancedIcons() override { log.record("advanced.showAdvancedIcons"); }
    void ShowFitWindow() override { log.record("advanced.ShowFitWindow"); }
    void hideFitWindow() override { log.record("advanced.hideFitWindow"); }
    void setFitDisplay(bool drawGraph, bool showResult) override {
        // Both flags go into one argument as digits: drawGraph true with showResult false is
        // logged as "advanced.setFitDisplay(1,0)".
        log.record("advanced.setFitDisplay",
                   QStringLiteral("%1,%2").arg(int(drawGraph)).arg(int(showResult)), true);
    }
    void unloadFitWindow() override { log.record("advanced.unloadFitWindow"); }
};

struct FakeEnvironment : shell::EnvironmentService {
    explicit FakeEnvironment(CallLog& l) : log(l) {}
    CallLog& log;
    void loadTreeImages() override { log.record("environment.loadTreeImages"); }
    void loadHost() override { log.record("environment.loadHost"); }
    void requestTreeUpdate() override { log.record("environment.requestTreeUpdate"); }
    void mnuHWsearch_Click() override { log.record("environment.mnuHWsearch_Click"); }
};

struct FakeOptions : shell::OptionsService {
    explicit FakeOptions(CallLog& l) : log(l) {}
    CallLog& log;
    void showProgramOptions() override { log.record("options.showProgramOptions"); }
    void showShortcutMaker() override { log.record("options.showShortcutMaker"); }
};

// All services, recording into one log.
struct FakeServices {
    // Each fake keeps a reference to this object's log, and two also keep one to the caller's
    // state. A copy of this struct would still record into the original's log, so it should stay
    // in one place for its whole life.
    explicit FakeServices(shell::ProgramState& state)
        : logFiles(log),
          logReading(log),
          logExport(log),
          acquisition(log),
          dataServers(log),
          settingsFile(log, state),
          charts(log),
          scripts(log, state),
          advanced(log),
          environment(log),
          options(log) {}

    // The returned struct holds plain pointers to the members below and owns nothing, so this
    // object must outlive every window given them. A service added to the struct has to be set
    // here as well.
    shell::MainWindowServices all() {
        shell::MainWindowServices s;
        s.logFiles = &logFiles;
        s.logReading = &logReading;
        s.logExport = &logExport;
        s.acquisition = &acquisition;
        s.dataServers = &dataServers;
        s.settingsFile = &settingsFile;
        s.charts = &charts;
        s.scripts = &scripts;
        s.advanced = &advanced;
        s.environment = &environment;
        s.options = &options;
        return s;
    }

    // Declared before the fakes, since members are built in declaration order and destroyed in
    // reverse: the log exists for as long as any fake refers to it.
    CallLog log;
    FakeLogFiles logFiles;
    FakeLogReading logReading;
    FakeLogExport logExport;
    FakeAcquisition acquisition;
    FakeDataServers dataServers;
    FakeSettingsFile settingsFile;
    FakeCharts charts;
    FakeScripts scripts;
    FakeAdvanced advanced;
    FakeEnvironment environment;
    FakeOptions options;
};

}  // namespace shelltest
