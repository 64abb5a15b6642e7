#pragma once

#include <QPointer>
#include <QString>

#include "scripts/runner/action_services.h"

namespace advanced {
class AdvancedModule;
}
namespace charts {
class ChartsModule;
class SettingsFileCommands;
}  // namespace charts
namespace logfiles {
class LogFilesModule;
}
namespace recording {
class RecordingModule;
}
namespace shell {
class frmTerminal;
}

namespace app {

// What the script's System, pen and chart actions reach of the main window,
// the recording and the chart windows: the measurement commands with their
// marks, the status bar, the acquisition rate, the main window's place and
// close, the LOG file's name, the comments bar, and the chart windows by
// number with their print, the settings file, the LOG export and the report,
// and the fit window's caption.
class ScriptActionHosts : public scripts::ScriptMainWindow,
                          public scripts::ScriptComments,
                          public scripts::ScriptChartWindows,
                          public scripts::ScriptFitWindow {
public:
    // The references must outlive the object.
    ScriptActionHosts(recording::RecordingModule& recording, charts::ChartsModule& charts,
                      charts::SettingsFileCommands& settingsFile);

    void setMainWindow(shell::frmTerminal* terminal) { m_terminal = terminal; }
    // The export and the report; null: their actions report that they are missing.
    void setLogFiles(logfiles::LogFilesModule* logFiles) { m_logFiles = logFiles; }
    // The module that holds the fit window; null: no fit window is ever shown.
    void setAdvanced(advanced::AdvancedModule* advanced) { m_advanced = advanced; }

    // --- scripts::ScriptMainWindow ---
    void Record_Click() override;
    void Play_Click() override;
    void Pause_Click() override;
    void sstop_Click() override;
    bool acquisitionActive() const override;
    bool acquisitionPaused() const override;
    void setStatusText(const QString& text) override;
    void setAcquisitionRate(const QString& rate) override;
    void setTopmost() override;
    bool loadINI(const QString& path) override;
    void closeProgram() override;
    QString LogFileName() const override;
    bool exportLog(const QString& path) override;
    bool printReport() override;

    // --- scripts::ScriptComments ---
    int addComment(const QString& timeText, const QString& text,
                   const QString& firstColour) override;
    void EditComment() override;

    // --- scripts::ScriptChartWindows ---
    int NrChilds() const override;
    QString caption(int chart) const override;
    double getG(int chart, int pen, qint32 position) const override;
    void recalc(int chart, int pen) override;
    void Autosize(int chart) override;
    bool PrintChart(int chart) override;
    void redrawAll() override;

    // --- scripts::ScriptFitWindow ---
    bool isShown() const override;
    void setCaption(const QString& caption) override;

private:
    recording::RecordingModule& m_recording;
    charts::ChartsModule& m_charts;
    charts::SettingsFileCommands& m_settingsFile;
    QPointer<shell::frmTerminal> m_terminal;
    logfiles::LogFilesModule* m_logFiles = nullptr;
    advanced::AdvancedModule* m_advanced = nullptr;
};

}  // namespace app
