#include "logfiles/logfiles_module.h"

#include <QAction>

#include "advanced/advanced_data.h"
#include "charts/config/settings_file_commands.h"
#include "comm/server_info.h"
#include "logfiles/chart_import.h"
#include "logfiles/frm_status.h"
#include "logfiles/log_reading.h"
#include "recording/recording_module.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/status_panel_bar.h"

namespace logfiles {

LogFilesModule::LogFilesModule(shell::AppContext& app, platform::Dialogs& dialogs,
                               recording::RecordingModule& recording, comm::ServerInfo& info,
                               charts::ChartCollection& charts, QObject* parent)
    : QObject(parent),
      m_recording(recording),
      m_host(recording, info),
      m_charts(std::make_unique<ChartImport>(charts)),
      m_status(std::make_unique<frmStatus>(app.store)),
      m_reading(std::make_unique<LogReading>(app.store, app.state.decimalChars, dialogs,
                                             recording.buffer(), recording.comments(), m_host,
                                             *m_status, m_charts.get())) {}

LogFilesModule::~LogFilesModule() {
    // The reading goes before the window and the charts it drives.
    m_reading.reset();
    m_status.reset();
}

void LogFilesModule::setAdvancedData(advanced::AdvancedData* advanced) {
    m_sections.advanced = advanced;
    passSectionReaders();
}

void LogFilesModule::setSettingsFile(charts::SettingsFileCommands* settings) {
    m_sections.settings = settings;
    passSectionReaders();
}

void LogFilesModule::setScriptReader(ScriptSectionReader* script) {
    m_script = script;
    passSectionReaders();
}

void LogFilesModule::passSectionReaders() {
    SectionReaders readers;
    readers.advanced = m_sections.advanced ? &m_sections : nullptr;
    readers.settings = m_sections.settings ? &m_sections : nullptr;
    readers.script = m_script;
    m_reading->setSectionReaders(readers);
}

void LogFilesModule::Sections::loadAdvancedSection(const QByteArray& body, const QString& logPath) {
    if (advanced) advanced->loadAdvancedBytes(body, logPath);
}

void LogFilesModule::Sections::applySettingsSection(const QByteArray& body,
                                                    const QString& logPath) {
    if (settings) settings->loadSettingsText(body, logPath);
}

void LogFilesModule::attachMainWindow(shell::frmTerminal& terminal) {
    m_host.setTerminal(&terminal);
    if (recording::CommentsBar* bar = m_recording.commentsBar()) {
        // One window for the import display and the comment input.
        m_status->setCommentsBar(bar);
        bar->setEditor(m_status.get());
    }
}

void LogFilesModule::releaseMainWindow() {
    if (recording::CommentsBar* bar = m_recording.commentsBar()) {
        if (bar->editor() == m_status.get()) bar->setEditor(nullptr);
    }
    m_status->setCommentsBar(nullptr);
    m_host.setTerminal(nullptr);
}

void LogFilesModule::OpenLog_open(const QString& path) { m_reading->OpenLog_open(path); }

void LogFilesModule::mnuOpenLog_Click() { m_reading->mnuOpenLog_Click(); }

// ---- Host --------------------------------------------------------------------------

void LogFilesModule::Host::setTerminal(shell::frmTerminal* terminal) { m_terminal = terminal; }

QWidget* LogFilesModule::Host::mainWindow() const { return m_terminal.data(); }

bool LogFilesModule::Host::acquisitionRunning() const { return m_recording.acquisitionActive(); }

void LogFilesModule::Host::stopAcquisition() { m_recording.sstop_Click(); }

bool LogFilesModule::Host::logFileOpen() const { return m_recording.logFiles().logFileOpen(); }

QString LogFilesModule::Host::openLogFileName() const {
    return m_recording.logWriter().LogFileName();
}

void LogFilesModule::Host::closeLogFile() { m_recording.logFiles().mnuCloseLog_Click(); }

void LogFilesModule::Host::setRecordPlayEnabled(bool enabled) {
    if (!m_terminal) return;
    m_terminal->mnuRecord->setEnabled(enabled);
    m_terminal->mnuPlay->setEnabled(enabled);
    for (const char* key : {"Record", "Play"}) {
        if (QAction* button = m_terminal->toolButton(QLatin1String(key)))
            button->setEnabled(enabled);
    }
}

void LogFilesModule::Host::setReading(bool reading) {
    if (!m_terminal) return;
    // No LOG file is open while a file is read, nor after it.
    const bool enabled = !reading && !logFileOpen();
    m_terminal->mnuNewLog->setEnabled(enabled);
    if (QAction* button = m_terminal->toolButton(QStringLiteral("NewLogFile"))) {
        button->setEnabled(enabled);
    }
}

void LogFilesModule::Host::setMainCaption(const QString& caption) {
    if (m_terminal) m_terminal->setWindowTitle(caption);
}

void LogFilesModule::Host::logFileTaken(const QString& path) {
    m_recording.logWriter().setLogFileName(path);
    m_recording.logFiles().UpdateLogHistory(path, false);
}

void LogFilesModule::Host::applyStoredPriority() {
    if (m_terminal) m_terminal->applyStoredPriority();
}

void LogFilesModule::Host::setStatusPanel(const QString& key, const QString& text) {
    if (!m_terminal || !m_terminal->sbrStatus) return;
    if (shell::StatusPanel* panel = m_terminal->sbrStatus->panel(key)) panel->setText(text);
}

void LogFilesModule::Host::setInstalledUnits(int units) {
    if (units >= 0 && units <= comm::ServerInfo::kMaxInstalledUnits) m_info.InstalledUnits = units;
}

void LogFilesModule::Host::setLogCreated(const QString& date, const QString& time) {
    m_recording.logWriter().setLogCreated(date, time);
}

void LogFilesModule::Host::setMeasurementStart(const QString& date, const QString& time) {
    if (recording::AcquisitionControl* control = m_recording.acquisitionIfCreated()) {
        control->setMeasurementStart(date, time);
    }
}

void LogFilesModule::Host::commentsReplaced() {
    if (recording::CommentsBar* bar = m_recording.commentsBar()) bar->UpdateComments();
}

}  // namespace logfiles
