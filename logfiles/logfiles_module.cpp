/*
 * Joins the reading, export and printing of LOG files to the main window, the recording, the
 * hardware description and the chart windows. Menu entries and script calls are passed straight on
 * to the reading, export and printing objects. These reach the rest of the program through small
 * adapter objects held here as members: one serves the reader, another both the export and the
 * report. A further adapter lets the comments bar use the status window as its input. The main
 * window is attached after construction and released before it goes; without it the adapters skip
 * its controls and return null or empty values for it.
 */
#include "logfiles/logfiles_module.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

#include "advanced/advanced_data.h"
#include "charts/config/settings_file_commands.h"
#include "charts/engine/chart_collection.h"
#include "comm/device_info.h"
#include "comm/server_info.h"
#include "logfiles/chart_import.h"
#include "logfiles/chart_pages.h"
#include "logfiles/frm_status.h"
#include "logfiles/log_export.h"
#include "logfiles/log_reading.h"
#include "recording/recording_module.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/status_panel_bar.h"

namespace logfiles {

// Members are initialized in the order the header declares them, not in the order of this list. A
// helper that is handed on must therefore be declared before its user: m_charts before m_reading,
// m_exportCharts before m_export, m_reportCharts before m_printing. The reading gets a function
// rather than a window, so the status window need not exist yet.
LogFilesModule::LogFilesModule(shell::AppContext& app, platform::Dialogs& dialogs,
                               recording::RecordingModule& recording, comm::ServerInfo& info,
                               const comm::HardwareDescription& hardware,
                               charts::ChartCollection& charts,
                               charts::ChartPrinting& chartPrinting, QObject* parent)
    : QObject(parent),
      m_store(app.store),
      m_recording(recording),
      m_host(recording, info),
      m_reports(recording, info, hardware, app.state.decimalChars),
      m_charts(std::make_unique<ChartImport>(charts)),
      m_reading(std::make_unique<LogReading>(
          app.store, app.state.decimalChars, dialogs, recording.buffer(), recording.comments(),
          m_host, [this]() -> frmStatus& { return statusWindow(); }, m_charts.get())),
      m_exportCharts(std::make_unique<ChartExport>(charts)),
      m_export(std::make_unique<LogExport>(app, dialogs,
                                           ExportSources{recording.buffer(), recording.comments(),
                                                         charts.context().tables, *m_exportCharts},
                                           m_reports)),
      m_reportCharts(std::make_unique<ChartReportPages>(charts, chartPrinting)),
      m_printing(std::make_unique<ReportPrinting>(dialogs, m_reports, m_reportCharts.get())) {
    // The folder is worked out from the recording's autosave path once, here; this class does not
    // pass it on again later.
    m_reading->setCommentsJournalFolder(
        QFileInfo(recording.rowStep().autosaveFilePath()).absolutePath());
}

// The reading holds m_charts as a plain pointer. That object is still alive here, because the
// remaining members are destroyed only after this body has run.
LogFilesModule::~LogFilesModule() {
    // The reading goes before the window and the charts it drives.
    m_reading.reset();
    m_status.reset();
}

// Builds the window on the first call and returns the same one afterwards. The main window and
// comments bar stored so far are handed over only at that moment, so later changes must go both to
// the stored pointers and to a window already built, as attachMainWindow does.
frmStatus& LogFilesModule::statusWindow() {
    if (!m_status) {
        m_status = std::make_unique<frmStatus>(m_store);
        m_status->setMainWindow(m_statusMainWindow);
        m_status->setCommentsBar(m_statusCommentsBar);
        // The reading must learn of the window even when the comments bar was the one that caused
        // it to be built.
        if (m_reading) m_reading->attachStatus(*m_status);
    }
    return *m_status;
}

// The table has two users: the sections adapter loads a LOG file's section into it, and the
// reports adapter counts and lists its rows. Both pointers must change together, or a report would
// list another table than the one last loaded.
void LogFilesModule::setAdvancedData(advanced::AdvancedData* advanced) {
    m_sections.advanced = advanced;
    m_reports.advanced = advanced;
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

// Builds the whole set of readers anew from what is known now, so the three setters may be called
// in any order and again with null. With only the settings owner set, the reading gets null,
// &m_sections, null. The sections adapter is offered only for an owner that exists, because a
// non-null reader tells the reading that the section can be applied.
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

// Needs the recording's comments bar to exist already: without it the status window does not
// become the comment input, and a later call is needed to connect it. The main window is stored as
// well as passed on, since the status window may be built much later.
void LogFilesModule::attachMainWindow(shell::frmTerminal& terminal) {
    m_host.setTerminal(&terminal);
    m_reports.setTerminal(&terminal);
    m_statusMainWindow = &terminal;
    if (m_status) m_status->setMainWindow(&terminal);
    if (recording::CommentsBar* bar = m_recording.commentsBar()) {
        // One window for the import display and the comment input.
        m_statusCommentsBar = bar;
        if (m_status) m_status->setCommentsBar(bar);
        bar->setEditor(&m_statusEditor);
    }
}

// Undoes the links of attachMainWindow while the main window and its comments bar still exist.
// Afterwards the adapters find no main window and leave its controls alone.
void LogFilesModule::releaseMainWindow() {
    if (recording::CommentsBar* bar = m_recording.commentsBar()) {
        // Another editor may have been set on the bar since; only our own is taken off.
        if (bar->editor() == &m_statusEditor) bar->setEditor(nullptr);
    }
    m_statusCommentsBar = nullptr;
    if (m_status) m_status->setCommentsBar(nullptr);
    m_host.setTerminal(nullptr);
    m_reports.setTerminal(nullptr);
}

void LogFilesModule::OpenLog_open(const QString& path) { m_reading->OpenLog_open(path); }

void LogFilesModule::mnuOpenLog_Click() { m_reading->mnuOpenLog_Click(); }

void LogFilesModule::mnuExportLog_Click() { m_export->mnuExportLog_Click(); }

void LogFilesModule::mnuPrintReport_Click() { m_printing->mnuPrintReport_Click(); }

void LogFilesModule::mnuPrinter_Click() { m_printing->mnuPrinter_Click(); }

bool LogFilesModule::exportLog(const QString& path) { return m_export->exportLog(path); }

// The same call as the menu entry, but its result is returned here, while the menu handler drops
// it.
bool LogFilesModule::printReport() { return m_printing->mnuPrintReport_Click(); }

// ---- StatusEditor ------------------------------------------------------------------

bool LogFilesModule::StatusEditor::isOpen() const {
    // Asks for the window without building it, so a mere question from the bar does not create
    // one.
    const frmStatus* status = m_module.statusWindowIfBuilt();
    return status && status->isOpen();
}

void LogFilesModule::StatusEditor::open(const QString& caption, const QString& text,
                                        const QColor& colour) {
    // The one call of this editor that builds the window; the others treat a missing window as
    // closed and empty.
    m_module.statusWindow().open(caption, text, colour);
}

void LogFilesModule::StatusEditor::follow(const QString& caption, const QString& text,
                                          const QColor& colour) {
    // The bar asks only an open editor to follow; a window not built is not.
    if (frmStatus* status = m_module.statusWindowIfBuilt()) status->follow(caption, text, colour);
}

QString LogFilesModule::StatusEditor::text() const {
    const frmStatus* status = m_module.statusWindowIfBuilt();
    return status ? status->text() : QString();
}

void LogFilesModule::StatusEditor::accept() {
    if (frmStatus* status = m_module.statusWindowIfBuilt()) status->accept();
}

// ---- Host --------------------------------------------------------------------------

void LogFilesModule::Host::setTerminal(shell::frmTerminal* terminal) { m_terminal = terminal; }

// Null before the main window is attached, after it is released, and also once it has been
// destroyed, as QPointer clears itself.
QWidget* LogFilesModule::Host::mainWindow() const { return m_terminal.data(); }

bool LogFilesModule::Host::acquisitionRunning() const { return m_recording.acquisitionActive(); }

void LogFilesModule::Host::stopAcquisition() { m_recording.sstop_Click(); }

bool LogFilesModule::Host::logFileOpen() const { return m_recording.logFiles().logFileOpen(); }

QString LogFilesModule::Host::openLogFileName() const {
    return m_recording.logWriter().LogFileName();
}

void LogFilesModule::Host::closeLogFile() { m_recording.logFiles().mnuCloseLog_Click(); }

// Menu entries and toolbar buttons for the same action are switched together. A toolbar without
// one of the buttons is accepted and that button is skipped.
void LogFilesModule::Host::setRecordPlayEnabled(bool enabled) {
    if (!m_terminal) return;
    m_terminal->mnuRecord->setEnabled(enabled);
    m_terminal->mnuPlay->setEnabled(enabled);
    for (const char* key : {"Record", "Play"}) {
        if (QAction* button = m_terminal->toolButton(QLatin1String(key)))
            button->setEnabled(enabled);
    }
}

// To be called at both ends of a reading, as the state is worked out only at the moment of the
// call. With reading true the entry is off; with reading false it comes back on only if no LOG
// file is open then.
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

// The name goes to the log writer, which is also where the export and the report look it up.
void LogFilesModule::Host::logFileTaken(const QString& path) {
    m_recording.logWriter().setLogFileName(path);
    m_recording.logFiles().UpdateLogHistory(path, false);
}

void LogFilesModule::Host::applyStoredPriority() {
    if (m_terminal) m_terminal->applyStoredPriority();
}

// A key without a panel is ignored, as is the call when there is no status bar.
void LogFilesModule::Host::setStatusPanel(const QString& key, const QString& text) {
    if (!m_terminal || !m_terminal->sbrStatus) return;
    if (shell::StatusPanel* panel = m_terminal->sbrStatus->panel(key)) panel->setText(text);
}

// A count outside 0 to kMaxInstalledUnits is dropped without notice and the count held before
// stays in force. Both ends of the range are accepted.
void LogFilesModule::Host::setInstalledUnits(int units) {
    if (units >= 0 && units <= comm::ServerInfo::kMaxInstalledUnits) m_info.holdFileUnits(units);
}

void LogFilesModule::Host::setLogCreated(const QString& date, const QString& time) {
    m_recording.logWriter().setLogCreated(date, time);
}

// Does not create the acquisition control. While there is none, the start is not kept, and the
// report shows it as empty.
void LogFilesModule::Host::setMeasurementStart(const QString& date, const QString& time) {
    if (recording::AcquisitionControl* control = m_recording.acquisitionIfCreated()) {
        control->setMeasurementStart(date, time);
    }
}

void LogFilesModule::Host::commentsReplaced() {
    if (recording::CommentsBar* bar = m_recording.commentsBar()) bar->UpdateComments();
}

// ---- Reports -----------------------------------------------------------------------

void LogFilesModule::Reports::setTerminal(shell::frmTerminal* terminal) { m_terminal = terminal; }

QWidget* LogFilesModule::Reports::mainWindow() const { return m_terminal.data(); }

QString LogFilesModule::Reports::LogFileName() const {
    return m_recording.logWriter().LogFileName();
}

QString LogFilesModule::Reports::MeasurementStartDate() const {
    const recording::AcquisitionControl* control = m_recording.acquisitionIfCreated();
    return control ? control->MeasurementStartDate() : QString();
}

QString LogFilesModule::Reports::MeasurementStartTime() const {
    const recording::AcquisitionControl* control = m_recording.acquisitionIfCreated();
    return control ? control->MeasurementStartTime() : QString();
}

// Without a table the count is 0, the same as for a table with no rows.
int LogFilesModule::Reports::AdvCount() const { return advanced ? advanced->AdvCount() : 0; }

QString LogFilesModule::Reports::mainCaption() const {
    return m_terminal ? m_terminal->windowTitle() : QString();
}

void LogFilesModule::Reports::setPrinterCaption(const QString& caption) {
    if (m_terminal && m_terminal->mnuPrinter) m_terminal->mnuPrinter->setText(caption);
}

// Collects everything the text pages show into one plain value, so that laying them out needs no
// access to the recording or the hardware. Parts without a source, such as the script, stay empty
// vectors, which the pages print as "none".
ReportData LogFilesModule::Reports::reportData() const {
    ReportData d;
    const recording::LogWriter& log = m_recording.logWriter();
    d.LogFileName = log.LogFileName();
    d.LogCreatedDate = log.LogCreatedDate();
    d.LogCreatedTime = log.LogCreatedTime();
    d.MeasurementStartDate = MeasurementStartDate();
    d.MeasurementStartTime = MeasurementStartTime();
    // The same forms as the dates of the LOG file beside them.
    const QDateTime now = QDateTime::currentDateTime();
    // Date and time come from one reading of the clock. Two readings around midnight could pair
    // the old date with the new time.
    d.reportDate = recording::logDateText(now);
    d.reportTime = recording::logTimeText(now);
    d.dc = m_dc;

    const recording::CommentsTable& comments = m_recording.comments();
    // The comments table counts from 1 up to and including CommentCount; the vector keeps their
    // order but starts at 0.
    for (int j = 1; j <= comments.CommentCount(); ++j) {
        d.comments.push_back({comments.Comments(j, recording::CommentsTable::kTimeField),
                              comments.Comments(j, recording::CommentsTable::kTextField)});
    }
    const recording::DataBuffer& buffer = m_recording.buffer();
    // The time of the last row decides the unit in which all comment times are printed.
    d.newestRowMinutes = buffer.RowTime(buffer.Rows());

    if (script) {
        d.ScriptFileName = script->ScriptFileName();
        // One place more than the 99 rows, so that the index equals the row number and place 0
        // stays unused. Fields are shifted instead: the source counts them from 1, so field 5
        // lands at index 4.
        d.scriptRows.resize(100);
        for (int r = 1; r <= 99; ++r) {
            for (int f = 0; f < 5; ++f)
                d.scriptRows[std::size_t(r)][std::size_t(f)] = script->scriptField(r, f + 1);
        }
    }
    if (advanced) {
        d.AdvFileName = advanced->AdvFileName();
        d.advancedRows.resize(advanced::AdvancedTable::kRows + 1);
        for (int r = 1; r <= advanced::AdvancedTable::kRows; ++r) {
            for (int f = 0; f < 4; ++f) {
                d.advancedRows[std::size_t(r)][std::size_t(f)] =
                    advanced->table().AdvData(r, f + 1);
            }
        }
    }

    // The installed count is cut to what the hardware arrays can be asked for. A count of 0 or
    // less gives no units.
    const int units = std::min(m_info.InstalledUnits, comm::HardwareDescription::kMaxUnit);
    for (int u = 1; u <= units; ++u) {
        ReportUnit unit;
        // Units count from 1 in the hardware description and channels from 0, so unit 1 becomes
        // d.units[0]. The indexes are not checked: kChannels must not exceed the 16 places of a
        // ReportUnit.
        for (int c = 0; c < comm::HardwareDescription::kChannels; ++c) {
            ReportChannel& k = unit[std::size_t(c)];
            k.offset = m_hardware.ChannelOffsets[std::size_t(u)][std::size_t(c)];
            k.gain = m_hardware.ChannelGains[std::size_t(u)][std::size_t(c)];
            k.unitCode = m_hardware.ChannelUnits[std::size_t(u)][std::size_t(c)];
            k.name = m_hardware.ChannelNames[std::size_t(u)][std::size_t(c)];
        }
        d.units.push_back(unit);
    }
    return d;
}

}  // namespace logfiles
