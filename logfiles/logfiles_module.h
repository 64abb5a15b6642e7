#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "logfiles/log_reader_host.h"
#include "logfiles/log_sections.h"
#include "shell/main_window_services.h"

namespace advanced {
class AdvancedData;
}
namespace charts {
class ChartCollection;
class SettingsFileCommands;
}  // namespace charts
namespace comm {
struct ServerInfo;
}
namespace platform {
class Dialogs;
}
namespace recording {
class RecordingModule;
}
namespace shell {
struct AppContext;
class frmTerminal;
}  // namespace shell

namespace logfiles {

class ChartImport;
class LogReading;
class frmStatus;

// LOG reading, as the program object sees it: the status window, the reading
// of LOG files with the File menu's "Open..." and recent list, and what these
// reach of the main window, the recording, the hardware description and the
// chart windows. It offers the main window's LOG reading service; once the
// main window is attached, the status window is also the comments bar's
// comment input.
//
// The owners of the trailer sections (advanced data, script, settings) sit
// above or beside it and are handed in when they exist; until then their
// sections are kept (`LogReading::lastSections`) and not applied.
class LogFilesModule : public QObject, public shell::LogReadingService {
    Q_OBJECT

public:
    // The references must outlive the module.
    LogFilesModule(shell::AppContext& app, platform::Dialogs& dialogs,
                   recording::RecordingModule& recording, comm::ServerInfo& info,
                   charts::ChartCollection& charts, QObject* parent = nullptr);
    ~LogFilesModule() override;

    // The owners of the trailer sections; null: that section is not applied.
    void setAdvancedData(advanced::AdvancedData* advanced);
    void setSettingsFile(charts::SettingsFileCommands* settings);
    void setScriptReader(ScriptSectionReader* script);

    // After the recording's parts are on the main window.
    void attachMainWindow(shell::frmTerminal& terminal);
    // Before the main window goes.
    void releaseMainWindow();

    frmStatus& statusWindow() { return *m_status; }
    LogReading& reading() { return *m_reading; }

    // --- shell::LogReadingService ---
    void OpenLog_open(const QString& path) override;
    void mnuOpenLog_Click() override;

private:
    // The main window, the recording and the hardware description as the
    // reader reaches them.
    class Host : public LogReaderHost {
    public:
        Host(recording::RecordingModule& recording, comm::ServerInfo& info)
            : m_recording(recording), m_info(info) {}
        void setTerminal(shell::frmTerminal* terminal);

        QWidget* mainWindow() const override;
        bool acquisitionRunning() const override;
        void stopAcquisition() override;
        bool logFileOpen() const override;
        QString openLogFileName() const override;
        void closeLogFile() override;
        void setRecordPlayEnabled(bool enabled) override;
        void setReading(bool reading) override;
        void setMainCaption(const QString& caption) override;
        void logFileTaken(const QString& path) override;
        void applyStoredPriority() override;
        void setStatusPanel(const QString& key, const QString& text) override;
        void setInstalledUnits(int units) override;
        void setLogCreated(const QString& date, const QString& time) override;
        void setMeasurementStart(const QString& date, const QString& time) override;
        void commentsReplaced() override;

    private:
        recording::RecordingModule& m_recording;
        comm::ServerInfo& m_info;
        QPointer<shell::frmTerminal> m_terminal;
    };

    // The advanced data table and the settings file as section owners.
    class Sections : public AdvancedSectionReader, public SettingsSectionReader {
    public:
        void loadAdvancedSection(const QByteArray& body, const QString& logPath) override;
        void applySettingsSection(const QByteArray& body, const QString& logPath) override;

        advanced::AdvancedData* advanced = nullptr;
        charts::SettingsFileCommands* settings = nullptr;
    };
    void passSectionReaders();

    recording::RecordingModule& m_recording;
    Host m_host;
    Sections m_sections;
    ScriptSectionReader* m_script = nullptr;
    std::unique_ptr<ChartImport> m_charts;
    std::unique_ptr<frmStatus> m_status;
    std::unique_ptr<LogReading> m_reading;
};

}  // namespace logfiles
