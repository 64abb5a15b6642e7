#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "logfiles/frm_excel.h"
#include "logfiles/log_reader_host.h"
#include "logfiles/log_sections.h"
#include "logfiles/report_printing.h"
#include "recording/comments_bar.h"
#include "shell/main_window_services.h"

namespace advanced {
class AdvancedData;
}
namespace charts {
class ChartCollection;
class ChartPrinting;
class SettingsFileCommands;
}  // namespace charts
namespace comm {
struct HardwareDescription;
struct ServerInfo;
}  // namespace comm
namespace platform {
class Dialogs;
}
namespace recording {
class RecordingModule;
}
namespace shell {
struct AppContext;
class SettingsStore;
class frmTerminal;
}  // namespace shell

namespace logfiles {

class ChartExport;
class ChartImport;
class ChartReportPages;
class LogExport;
class LogReading;
class frmStatus;

// LOG reading, as the program object sees it: the status window, the reading
// of LOG files with the File menu's "Open..." and recent list, and what these
// reach of the main window, the recording, the hardware description and the
// chart windows. It offers the main window's LOG reading service; once the
// main window is attached, the status window is also the comments bar's
// comment input.
//
// The status window is built when it is first needed: by the first reading,
// or when the comments bar first opens its input. Until then the module keeps
// what it is to know (the main window, the comments bar).
//
// The owners of the trailer sections (advanced data, script, settings) sit
// above or beside it and are handed in when they exist; until then their
// sections are kept (`LogReading::lastSections`) and not applied.
//
// It also offers the main window's export, report and printer entries, and
// the same export and report as plain calls for scripts.
class LogFilesModule : public QObject,
                       public shell::LogReadingService,
                       public shell::LogExportService {
    Q_OBJECT

public:
    // The references must outlive the module.
    LogFilesModule(shell::AppContext& app, platform::Dialogs& dialogs,
                   recording::RecordingModule& recording, comm::ServerInfo& info,
                   const comm::HardwareDescription& hardware, charts::ChartCollection& charts,
                   charts::ChartPrinting& chartPrinting, QObject* parent = nullptr);
    ~LogFilesModule() override;

    // The owners of the trailer sections; null: that section is not applied.
    void setAdvancedData(advanced::AdvancedData* advanced);
    void setSettingsFile(charts::SettingsFileCommands* settings);
    void setScriptReader(ScriptSectionReader* script);
    // The script the report lists; null: "none".
    void setReportScript(ReportScriptSource* script) { m_reports.script = script; }

    // After the recording's parts are on the main window.
    void attachMainWindow(shell::frmTerminal& terminal);
    // Before the main window goes.
    void releaseMainWindow();

    // The status window, built now when it is not.
    frmStatus& statusWindow();
    frmStatus* statusWindowIfBuilt() const { return m_status.get(); }
    LogReading& reading() { return *m_reading; }
    LogExport& exporting() { return *m_export; }
    ReportPrinting& printing() { return *m_printing; }

    // --- shell::LogReadingService ---
    void OpenLog_open(const QString& path) override;
    void mnuOpenLog_Click() override;

    // --- shell::LogExportService ---
    void mnuExportLog_Click() override;
    void mnuPrintReport_Click() override;
    void mnuPrinter_Click() override;

    // --- for scripts ---
    // Exports the buffer to `path` with the export window's values, as the
    // "Export" button does: those its user set while it is open, else all
    // rows in groups of 1. True when the file was written.
    bool exportLog(const QString& path);
    // The whole report; true when it went to the printer or its PDF file.
    bool printReport();
    // The texts the report's pages show now.
    ReportData reportData() const { return m_reports.reportData(); }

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

    // What the export and the report read of the recording, the hardware
    // description, the advanced data and the script.
    class Reports : public ExportHost, public ReportHost {
    public:
        Reports(recording::RecordingModule& recording, const comm::ServerInfo& info,
                const comm::HardwareDescription& hardware, const shell::DecimalChars& dc)
            : m_recording(recording), m_info(info), m_hardware(hardware), m_dc(dc) {}
        void setTerminal(shell::frmTerminal* terminal);

        QWidget* mainWindow() const override;
        // ExportHost
        QString LogFileName() const override;
        QString MeasurementStartDate() const override;
        QString MeasurementStartTime() const override;
        int AdvCount() const override;
        // ReportHost
        QString mainCaption() const override;
        ReportData reportData() const override;
        void setPrinterCaption(const QString& caption) override;

        const advanced::AdvancedData* advanced = nullptr;
        ReportScriptSource* script = nullptr;

    private:
        recording::RecordingModule& m_recording;
        const comm::ServerInfo& m_info;
        const comm::HardwareDescription& m_hardware;
        const shell::DecimalChars& m_dc;
        QPointer<shell::frmTerminal> m_terminal;
    };

    // The comments bar's editor: the status window, which this builds when
    // the bar first opens it; one that is not built is not open and holds
    // no text.
    class StatusEditor : public recording::CommentEditorView {
    public:
        explicit StatusEditor(LogFilesModule& module) : m_module(module) {}
        bool isOpen() const override;
        void open(const QString& caption, const QString& text, const QColor& colour) override;
        void follow(const QString& caption, const QString& text, const QColor& colour) override;
        QString text() const override;
        void accept() override;

    private:
        LogFilesModule& m_module;
    };

    shell::SettingsStore& m_store;
    recording::RecordingModule& m_recording;
    Host m_host;
    Reports m_reports;
    Sections m_sections;
    ScriptSectionReader* m_script = nullptr;
    std::unique_ptr<ChartImport> m_charts;
    // What the status window takes when it is built.
    QPointer<QWidget> m_statusMainWindow;
    QPointer<recording::CommentsBar> m_statusCommentsBar;
    StatusEditor m_statusEditor{*this};
    std::unique_ptr<frmStatus> m_status;
    std::unique_ptr<LogReading> m_reading;
    std::unique_ptr<ChartExport> m_exportCharts;
    std::unique_ptr<LogExport> m_export;
    std::unique_ptr<ChartReportPages> m_reportCharts;
    std::unique_ptr<ReportPrinting> m_printing;
};

}  // namespace logfiles
