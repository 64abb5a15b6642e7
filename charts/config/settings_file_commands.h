#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "charts/config/settings_file_format.h"
#include "charts/interaction/frm_values.h"
#include "recording/row_consumers.h"
#include "shell/main_window_services.h"

namespace platform {
class Dialogs;
}
namespace shell {
struct AppContext;
class frmTerminal;
class ShellWindows;
}  // namespace shell

namespace charts {

class ChartCollection;

// The settings file on the windows: the main window's commands "Load
// Settings...", "Save Settings..." and "Settings History" with the start-up
// choice of the file (`ReadINI`, `SaveSettingsFile`, `mi_Click`), loading a
// file into the windows (`loadINI`), the current layout as settings records
// (`WriteINIString`, also the "[Settings]" section of the LOG trailer and the
// autosave copy) and the capture of the windows' places before a save.
//
// Built before the shell's windows (they are handed this object as their
// settings-file service) and given them once they exist; until then, and
// for a main window it does not find, the steps on the main window are skipped.
class SettingsFileCommands : public QObject,
                             public shell::SettingsFileService,
                             public recording::SectionWriter {
    Q_OBJECT

public:
    static constexpr int kHistoryEntries = 9;

    SettingsFileCommands(shell::AppContext& app, platform::Dialogs& dialogs,
                         ChartCollection& charts, QObject* parent = nullptr);

    void setWindows(shell::ShellWindows* windows);
    // The values window, closed before the window places are captured.
    void setValuesWindow(frmValues* values) { m_values = values; }

    // ---- loading ----
    // Replaces the window layout by the one of the settings file at `path`.
    // The file is read whole first: when it cannot be opened or read, nothing
    // changes, the failure is reported with the file name, and the result is
    // false. `reportMissing` false: a file that does not exist is no failure
    // to report (the default file at the first start).
    bool loadINI(const QString& path, bool reportMissing = true);
    // The same for records already read (a LOG file's "[Settings]" section):
    // `source` names them in a report.
    bool loadSettingsText(const QByteArray& bytes, const QString& source);

    // ---- writing ----
    // The current layout: the tables of the open charts, their windows, the
    // fit window's row and the main window with its view switches.
    SettingsFile currentLayout() const;
    QStringList WriteINIString() const { return charts::WriteINIString(currentLayout()); }
    // recording::SectionWriter: the "[Settings]" section of the LOG trailer.
    void writeSection(QStringList& lines) const override { lines += WriteINIString(); }

    // Stores the normal-state places and window states of the chart windows
    // into `WindowGeometry` and `ChartSettings` slot 7.
    void CaptureWindowLayout();

    // ---- history ----
    // Puts the path at the top of "INI File List" and refreshes the menu; 1.
    double UpdateSettingsHistory(const QString& path);
    // Gives `mi`(1..9) the entries of the history.
    void showHistory();
    QStringList history() const;

    // Where the settings file is when none was ever chosen: "Orvane.ini" in
    // the program's data folder.
    static QString defaultSettingsFile();

    // ---- shell::SettingsFileService ----
    void ReadINI() override;
    void mnuReadINI_Click() override;
    void SaveSettingsFile() override;
    void mi_Click(int index) override;
    void unloadChartProperties() override;

private:
    shell::frmTerminal* terminal() const;
    QWidget* dialogParent() const;
    void report(const QString& text);
    // Reads the records and, when they can be read, applies them; `remember`:
    // `source` becomes the stored settings file.
    bool loadRecords(const QByteArray& bytes, const QString& source, bool remember);
    // The steps of the load once the file is read.
    void applyLayout(const SettingsFile& file);
    void applyView(const SettingsFile& file);
    // Every chart window takes the window state of its `ChartSettings` slot 7.
    void restoreWindowStates();
    // Offers to save a changed layout before it is replaced.
    void offerSaveBeforeReplacing();
    QString storedSettingsFile() const;
    QString startFolder() const;

    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    ChartCollection& m_charts;
    QPointer<shell::ShellWindows> m_windows;
    QPointer<frmValues> m_values;
    // The start-up's load runs: what goes wrong is told, not asked.
    bool m_startingUp = false;
};

}  // namespace charts
