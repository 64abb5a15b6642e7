#pragma once

#include <QString>

// What the main window, the splash window and the shut-down need of the other
// subsystems. Each group is one small interface; the owner of the subsystem
// implements it and the program's start hands it to the windows through
// `MainWindowServices`. A group left null is not there yet: the window leaves
// the menu entries and toolbar buttons that need it disabled and skips the
// steps of the start and the shut-down that would call it.
//
// Every method runs on the window thread and may show its own dialogs; none of
// them reports a failure to the caller unless its result says so.

namespace shell {

// LOG file writer and commands (recording).
class LogFileService {
public:
    virtual ~LogFileService() = default;
    // A LOG file is open for writing (`hlogfile` is not 0).
    virtual bool logFileOpen() const = 0;
    // "New...": the "New Communications Log File" dialog, the replace question,
    // then the new LOG file; sets the File menu and the toolbar as a created
    // file needs them.
    virtual void mnuNewLog_Click() = 0;
    // "Save as...": moves the LOG file with its rows to a new name.
    virtual void mnuSaveAs_Click() = 0;
    // "Close": completes the open LOG file with its trailer, asking nothing
    // while `ScriptExit` is set; the unnamed LOG file of the start is discarded
    // when it holds no row, or the user is asked "Save <path> ?" with Yes, No and
    // Cancel, where Cancel leaves it open. Leaves the File menu and the toolbar
    // in their state for no LOG file.
    virtual void mnuCloseLog_Click() = 0;
    // Creates the LOG file at `path` anew with its header and makes it the open
    // one (reports its own failure).
    virtual void makeNewLOGFile(const QString& path) = 0;
    // The number for the next unnamed LOG file: one more than the highest N of
    // the files "unnamed<N>.txt" in `unnamedLogFolder()`.
    virtual int NextFreeUnnamedFile() = 0;
    // Where unnamed LOG files are made and counted.
    virtual QString unnamedLogFolder() const = 0;
    // Remembers the unnamed LOG file the start made (`UnnamedLogFile`), which
    // the close command discards or offers to save.
    virtual void setUnnamedLogFile(const QString& path) = 0;
    // Deletes the autosave copy of the LOG file; a missing file is no error.
    virtual void deleteAutosaveFile() = 0;
    // The text of comment `CurrentComment`; "" when it is outside 1..1000.
    virtual QString currentCommentText() const = 0;
};

// Reading LOG files back (LOG reading).
class LogReadingService {
public:
    virtual ~LogReadingService() = default;
    // `OpenLog_open`: reads a LOG file back into the buffer, charts and editors.
    virtual void OpenLog_open(const QString& path) = 0;
    // "Open...": asks for a LOG file and opens it (a foreign export is converted).
    virtual void mnuOpenLog_Click() = 0;
};

// Export, report and printer (LOG reading).
class LogExportService {
public:
    virtual ~LogExportService() = default;
    // "Export...", "Print report", "Printer...".
    virtual void mnuExportLog_Click() = 0;
    virtual void mnuPrintReport_Click() = 0;
    virtual void mnuPrinter_Click() = 0;
};

// Measurement commands and the rate, polarization and electrode controls
// (acquisition control). The commands set the enabled states of the menu
// items and toolbar buttons themselves.
class AcquisitionService {
public:
    virtual ~AcquisitionService() = default;
    virtual void Record_Click() = 0;
    // The start's "/s": Record as the menu does, except that no LOG file is
    // asked for when none could be made (nobody may be there to answer); the
    // rows are then acquired and charted but not written.
    virtual void recordAtStart() { Record_Click(); }
    virtual void Play_Click() = 0;
    // Pause, or Resume when the "Pause" button's tooltip is "Resume".
    virtual void Pause_Click() = 0;
    virtual void sstop_Click() = 0;
    // Fills the acquisition-rate and polarization lists of the toolbar.
    virtual void set_dtget() = 0;
    // The "Oversampling" item was clicked; its check mark is already inverted.
    virtual void mnuOversampling_Click() = 0;
};

// Data-server links (data communication).
class DataServerService {
public:
    virtual ~DataServerService() = default;
    // `OpenServer`: starts the local server program of that name when it does
    // not run and connects its link; "Remote" is only connected.
    virtual void OpenServer(const QString& serverName) = 0;
    // "Open Server Window": shows the data client window.
    virtual void showDataClientWindow() = 0;
    // Disconnects the primary and the additional link (`tcp`, `tcp2`); the
    // third link and the remote-control port stay.
    virtual void disconnectDataLinks() = 0;
    // Unloads the data client window.
    virtual void unloadDataClient() = 0;
};

// Settings file: window layout, charts and pens (chart and pen configuration).
class SettingsFileService {
public:
    virtual ~SettingsFileService() = default;
    // `ReadINI`: while the main window's `LoadingForm` is set it takes the
    // settings file by the start-up rule, otherwise it asks. It may hide and
    // show the splash window around its dialog. At its end it clears
    // `LoadingForm`, `LoadingSettings` and `SettingsChanged`. The second start
    // stage's timer is started by the main window after it returns.
    virtual void ReadINI() = 0;
    // "Load Settings...": `ReadINI` inside `LoadingSettings`.
    virtual void mnuReadINI_Click() = 0;
    // `SaveSettingsFile` ("Save Settings..." and the shut-down): the dialog
    // "Save changed Settings File"; cancelled, nothing is written.
    virtual void SaveSettingsFile() = 0;
    // Entry `mi(index)` of "Settings History" was clicked (index 1..9).
    virtual void mi_Click(int index) = 0;
    // Unloads the chart properties dialog that loading a file may have loaded.
    virtual void unloadChartProperties() = 0;
};

// Chart windows (chart engine, chart interaction).
class ChartService {
public:
    virtual ~ChartService() = default;
    // `NrChilds`: the number of open chart windows.
    virtual int NrChilds() const = 0;
    // "New Graph": a new chart window, unless 24 are open.
    virtual void mnuGraph_Click() = 0;
    // The pointer moves over the main window's background: when the charts'
    // axis-scaling dialog is shown, its unload timer `tmrUnload` is enabled.
    virtual void pointerOverBackground() = 0;
};

// Script runner and script editor.
class ScriptService {
public:
    virtual ~ScriptService() = default;
    // Shows the script editor window modeless; its first showing runs its load,
    // which opens the advanced data file and the current script; the script
    // reader clears `ScriptWindowLoading` in its closing steps.
    virtual void showEditor() = 0;
    virtual void hideEditor() = 0;
    // "Edit Script...": runs the editor's load again, then shows it.
    virtual void editScript() = 0;
    // "Load Script file...": `ReadEvents`.
    virtual void ReadEvents() = 0;
    virtual void OpenEventFile(const QString& path) = 0;
    // Puts the script at the top of the history "Script File List" and `ms`.
    virtual void setScriptList(const QString& path) = 0;
    // The editor's "Save Script" is enabled: the open script has unsaved changes.
    virtual bool scriptChanged() const = 0;
    // `WriteEventsToFile`: with an empty path it asks for one.
    virtual void WriteEventsToFile(const QString& path) = 0;
    // Entry 0 of `ScriptFiles`, the top-level script.
    virtual QString topLevelScript() const = 0;
    virtual void setTopLevelScript(const QString& path) = 0;
};

// Advanced data and the fit window.
class AdvancedService {
public:
    virtual ~AdvancedService() = default;
    // Shows the advanced data editor modeless.
    virtual void showEditor() = 0;
    virtual void ReadAdvanced() = 0;
    virtual void OpenAdvancedFile(const QString& path) = 0;
    virtual void setAdvancedList(const QString& path) = 0;
    // Has every chart window rebuild its legend (nothing while loading or closing).
    virtual void showAdvancedIcons() = 0;
    // `ShowFitWindow` and the fit window's `drawGraph` and `showResult`.
    virtual void ShowFitWindow() = 0;
    virtual void hideFitWindow() = 0;
    virtual void setFitDisplay(bool drawGraph, bool showResult) = 0;
    virtual void unloadFitWindow() = 0;
    // Before a settings file is written: while the fit window is shown, its
    // normal-state place and its window state go to its row of the chart
    // tables (the row after the open chart windows).
    virtual void captureFitWindowPlace() {}
};

// Hardware tree of the environment pane.
class EnvironmentService {
public:
    virtual ~EnvironmentService() = default;
    // Puts the 16 channel pictures into the tree's image list.
    virtual void loadTreeImages() = 0;
    // Loads the tree's host window, which starts its 3000 ms refresh timer.
    virtual void loadHost() = 0;
    // Sets `UpdateHW`: the next refresh tick rebuilds the tree.
    virtual void requestTreeUpdate() = 0;
    // "&Hardware search".
    virtual void mnuHWsearch_Click() = 0;
};

// Options dialog and shortcut maker.
class OptionsService {
public:
    virtual ~OptionsService() = default;
    // "Options...": shows "Program Options" modeless and sets its status labels
    // from the connection states of the data links and the remote-control port.
    virtual void showProgramOptions() = 0;
    // "Make Shortcut...".
    virtual void showShortcutMaker() = 0;
};

// The services the windows of the shell use; null: not there.
struct MainWindowServices {
    LogFileService* logFiles = nullptr;
    LogReadingService* logReading = nullptr;
    LogExportService* logExport = nullptr;
    AcquisitionService* acquisition = nullptr;
    DataServerService* dataServers = nullptr;
    SettingsFileService* settingsFile = nullptr;
    ChartService* charts = nullptr;
    ScriptService* scripts = nullptr;
    AdvancedService* advanced = nullptr;
    EnvironmentService* environment = nullptr;
    OptionsService* options = nullptr;
};

}  // namespace shell
