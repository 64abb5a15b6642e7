/*
 * Ties the parts of a recording together: data buffer, LOG writer, row step, intake, comments and
 * LOG file commands. The constructor connects what works without a window; attachMainWindow() adds
 * the comments bar and the acquisition control, and releaseMainWindow() takes them away again.
 * Commands are passed to the control and do nothing while there is none. setNeighbours() hands the
 * services of other modules to the row step and, once they exist, to the bar and the control. The
 * nested Links, Layout and Comments classes give the inner parts access to the links, the hardware
 * data and the comments.
 */
#include "recording/recording_module.h"

#include <QFileInfo>
#include <QLineEdit>
#include <optional>

#include "comm/data_links.h"
#include "comm/device_info.h"
#include "comm/server_info.h"
#include "platform/dialogs.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/status_panel_bar.h"

namespace recording {

namespace {
const QString kNone = QStringLiteral("none");
constexpr int kCommentNoticeMs = 10000;
}  // namespace

RecordingModule::RecordingModule(shell::AppContext& app, platform::Dialogs& dialogs,
                                 comm::ServerInfo& info, comm::HardwareDescription& hardware,
                                 comm::DataLinks& links, QString autosaveFolder, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_dialogs(dialogs),
      m_info(info),
      m_hardware(hardware),
      m_links(*this, links, hardware),
      m_layout(info, app),
      m_log(m_clock, app.state.decimalChars),
      m_step(m_buffer, m_state, m_log, app.store, m_clock, app.state.decimalChars, {},
             std::move(autosaveFolder)),
      m_intake(m_step, m_links, app.state.decimalChars),
      m_comments(app.state.decimalChars),
      m_logFiles(app, m_step, dialogs, &m_commentsOfLog) {
    m_logFiles.setServerInfo(&info);
    // The comments of the open LOG file are kept on disk as they change.
    m_comments.setObserver(&m_journal);
    m_logFiles.setCommentsJournal(&m_journal);
    // No neighbours are known yet, but the call already gives the row step the hardware layout and
    // the comments, which belong to this module.
    setNeighbours({});
    // Rows the LOG file cannot take are told of in the status bar at once,
    // never in a box that would stop the recording; a LOG file closed with
    // rows still waiting leaves them beside the autosave copy.
    m_log.setNoticeHandler([this](const QString& text) { showLogNotice(text); });
    m_journal.setNoticeHandler([this](const QString& text) { showLogNotice(text); });
    m_log.setRescueFolder(QFileInfo(m_step.autosaveFilePath()).absolutePath());
}

// The window parts go first, while everything they refer to still exists. The handlers capture
// this object and must be cleared before the members are destroyed, since the LOG writer closes
// its file in its own destructor and may still send a notice.
RecordingModule::~RecordingModule() {
    releaseMainWindow();
    // What the LOG writer says while it closes goes to the program log only.
    m_log.setNoticeHandler(nullptr);
    m_journal.setNoticeHandler(nullptr);
    // Detaches the journal, so that the comments hold no pointer to it while the members are
    // destroyed.
    m_comments.setObserver(nullptr);
}

// Without a window the text is not shown here; LogWriter::notify() has already put its own notices
// in the program log. The tooltip repeats the text in case the panel is too narrow for it.
void RecordingModule::showLogNotice(const QString& text) {
    if (!m_terminal) return;
    if (shell::StatusPanel* status = m_terminal->sbrStatus->panel(QStringLiteral("Status"))) {
        status->setText(text);
        status->setToolTip(text);
    }
}

// Replaces the whole set: a member left null takes that service away again. It may be called
// before the window is attached, because the set is stored and attachMainWindow() applies it once
// more to the bar and the control.
void RecordingModule::setNeighbours(const Neighbours& neighbours) {
    m_neighbours = neighbours;
    RowStepServices rows;
    rows.charts = neighbours.charts;
    rows.advanced = neighbours.advanced;
    rows.hardware = &m_layout;
    rows.trailer.comments = &m_comments;
    // Any of the three section writers may be null; trailerBytes() then writes the section's
    // markers with nothing between them.
    rows.trailer.advancedData = neighbours.advancedSection;
    rows.trailer.settings = neighbours.settingsSection;
    rows.trailer.script = neighbours.scriptSection;
    m_step.setServices(rows);
    if (m_commentsBar) m_commentsBar->setMarks(neighbours.commentMarks);
    if (m_control) {
        AcquisitionControl::Neighbours controls;
        controls.logFiles = &m_logFiles;
        controls.charts = neighbours.acquisitionCharts;
        controls.script = neighbours.script;
        m_control->setNeighbours(controls);
    }
}

// Builds the parts that need the window's widgets. They keep working with `terminal`, so
// releaseMainWindow() has to run before the window is destroyed.
void RecordingModule::attachMainWindow(shell::frmTerminal& terminal) {
    m_terminal = &terminal;
    m_logFiles.setMainWindow(&terminal);
    m_commentsBar = std::make_unique<CommentsBar>(m_comments, *terminal.sbrComments, m_buffer,
                                                  m_dialogs, m_app.state.decimalChars);
    // A comment of a client or a script that the full table refused: a
    // notice in the status bar, and the comment in the program log.
    m_commentsBar->setRefusalNotice([this](const QString& text) {
        if (m_terminal) {
            if (shell::StatusPanel* status = m_terminal->sbrStatus->panel(QStringLiteral("Status"))) {
                status->showNotice(text, kCommentNoticeMs);
                status->setToolTip(text);
            }
        }
        // Outside the test for the window, so the program log gets the refused comment even when
        // no status panel is found.
        m_dialogs.log(text);
    });
    m_control =
        std::make_unique<AcquisitionControl>(m_app, terminal, m_dialogs, m_buffer, m_state, m_log,
                                             m_step, m_clock, m_info, m_hardware, m_links);
    // Has to follow the creation of both parts: an earlier call of setNeighbours() found neither
    // of them and could only store the set.
    setNeighbours(m_neighbours);
    connect(m_control.get(), &AcquisitionControl::activeChanged, &m_logFiles,
            &LogFileCommands::showWhereRowsGo);
    // The number of rows after which the intake stops the acquisition; -1 or
    // text that is no number: no limit.
    connect(terminal.numDataPoints, &QLineEdit::textChanged, this, [this](const QString& text) {
        const std::optional<int> rows = shell::frmTerminal::wholeNumber(text);
        // Text that is no whole number, such as an empty field, is passed on as -1 and so lifts
        // the limit.
        m_intake.setNumDataPoints(rows ? *rows : -1);
    });
}

// Destroys the bar and the control before the window pointer is cleared, since both were built on
// the window's widgets. Calling it again is harmless, which the destructor relies on when the
// window was released earlier.
void RecordingModule::releaseMainWindow() {
    m_commentsBar.reset();
    m_control.reset();
    m_logFiles.setMainWindow(nullptr);
    m_terminal = nullptr;
}

// False without a main window, as there is no control then; recordEnabled() and
// acquisitionPaused() answer in the same way.
bool RecordingModule::acquisitionActive() const {
    return m_control && m_control->acquisitionActive();
}

// ---------------------------------------------------------------------------
// Measurement commands

void RecordingModule::Record_Click() {
    // The null test lets a command arrive before the window is attached or after it is released;
    // it is then ignored. The commands below follow the same pattern.
    if (m_control) m_control->Record_Click();
}
void RecordingModule::recordAtStart() {
    if (m_control) m_control->recordAtStart();
}
void RecordingModule::Play_Click() {
    if (m_control) m_control->Play_Click();
}
void RecordingModule::Pause_Click() {
    if (m_control) m_control->Pause_Click();
}
void RecordingModule::sstop_Click() {
    if (m_control) m_control->sstop_Click();
}
void RecordingModule::set_dtget() {
    if (m_control) m_control->set_dtget();
}
void RecordingModule::mnuOversampling_Click() {
    if (m_control) m_control->mnuOversampling_Click();
}

bool RecordingModule::recordEnabled() const { return m_control && m_control->recordEnabled(); }

// Asks the menu entry itself rather than the control, so the answer is whatever state the window
// shows at the moment.
bool RecordingModule::playEnabled() const { return m_terminal && m_terminal->mnuPlay->isEnabled(); }

bool RecordingModule::acquisitionPaused() const {
    return m_control && m_control->acquisitionPaused();
}

// ---------------------------------------------------------------------------
// Links

void RecordingModule::Links::OpenServer(const QString& serverName) {
    m_links.OpenServer(serverName);
}

void RecordingModule::Links::sendOnPrimary(const QByteArray& message) {
    m_links.sendOnPrimary(message);
}

void RecordingModule::Links::sendOnAdditional(const QByteArray& message) {
    m_links.sendOnAdditional(message);
}

// Goes through the intake, unlike the messages above, which are handed straight to the links.
void RecordingModule::Links::SetTavrineAnalogOut(qint16 unit, qint16 millivolts) {
    m_recording.m_intake.SetTavrineAnalogOut(unit, millivolts);
}

// The unit number is itself the index, so unit 1 uses element 1, not element 0. Numbers outside
// 1..kMaxUnit, such as 0, are ignored without a message.
void RecordingModule::Links::setPotential(int unit, float millivolts) {
    if (unit >= 1 && unit <= comm::HardwareDescription::kMaxUnit) {
        m_hardware.Potentials[std::size_t(unit)] = millivolts;
    }
}

void RecordingModule::Links::showPayload(const QString& payload) { m_links.showPayload(payload); }

// ---------------------------------------------------------------------------
// Hardware layout and comments

int RecordingModule::Layout::InstalledUnits() const { return m_info.InstalledUnits; }

// Both an empty name and the exact text "none" mean that there is no additional server. The
// comparison is case-sensitive, so "None" counts as a server name.
bool RecordingModule::Layout::additionalServerConfigured() const {
    const QString& name = m_app.servers.AdditionalServer;
    return !name.isEmpty() && name != kNone;
}

// Clears through the comments bar while a window is attached, and directly in the comments object
// otherwise, so a reset works in both cases.
void RecordingModule::Comments::resetComments() {
    if (CommentsBar* bar = m_recording.commentsBar()) {
        bar->clearComments();
    } else {
        m_recording.m_comments.clear();
    }
}

// Read from the comments object and not from the bar, so it needs no window.
QString RecordingModule::Comments::currentCommentText() const {
    return m_recording.m_comments.currentCommentText();
}

}  // namespace recording
