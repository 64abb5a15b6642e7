#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "comm/remote_interfaces.h"
#include "recording/acquisition_control.h"
#include "recording/acquisition_state.h"
#include "recording/comments_bar.h"
#include "recording/comments_journal.h"
#include "recording/comments_table.h"
#include "recording/data_buffer.h"
#include "recording/data_intake.h"
#include "recording/log_commands.h"
#include "recording/log_writer.h"
#include "recording/row_consumers.h"
#include "recording/row_step.h"
#include "shell/main_window_services.h"

namespace comm {
class DataLinks;
struct HardwareDescription;
struct ServerInfo;
}  // namespace comm
namespace platform {
class Dialogs;
}
namespace shell {
struct AppContext;
class frmTerminal;
}  // namespace shell

namespace recording {

// The recording, as the program object sees it: the data buffer, the state of
// the acquisition and its clock, the row intake, the LOG writer with the
// per-row step and the LOG file commands, the comments table and, once the
// main window exists, the comments bar and the measurement controls. It offers
// the main window's measurement commands and LOG file commands, the row
// receiver of the data client and the acquisition the remote-control port
// drives.
//
// It reaches the data servers through the communication module's links; the
// neighbours above it (chart windows, advanced data, script) are handed to it
// by the program and may stay null.
class RecordingModule : public QObject,
                        public shell::AcquisitionService,
                        public comm::RemoteAcquisition {
    Q_OBJECT

public:
    // What the recording reaches in the subsystems above; a null one is not
    // there and the steps that need it are skipped.
    struct Neighbours {
        // The per-row step draws each row into them; halving rebuilds their pens.
        ChartCollection* charts = nullptr;
        // The measurement controls redraw, rebuild and lay out the charts.
        AcquisitionCharts* acquisitionCharts = nullptr;
        // The comments bar has the charts draw its marks.
        CommentMarks* commentMarks = nullptr;
        // The per-row step computes the enabled advanced-data rows.
        AdvancedData* advanced = nullptr;
        // The measurement controls start, stop and save the script.
        AcquisitionScript* script = nullptr;
        // Sections of the LOG trailer beside the comments.
        const SectionWriter* advancedSection = nullptr;
        const SectionWriter* settingsSection = nullptr;
        const SectionWriter* scriptSection = nullptr;
    };

    // The references must outlive the module. `autosaveFolder` empty: the
    // program's data folder.
    RecordingModule(shell::AppContext& app, platform::Dialogs& dialogs, comm::ServerInfo& info,
                    comm::HardwareDescription& hardware, comm::DataLinks& links,
                    QString autosaveFolder = QString(), QObject* parent = nullptr);
    ~RecordingModule() override;

    void setNeighbours(const Neighbours& neighbours);
    const Neighbours& neighbours() const { return m_neighbours; }

    // Builds the parts that live on the main window: the comments bar and the
    // measurement controls; the File menu follows the LOG file, and the row
    // limit box sets the intake's limit.
    void attachMainWindow(shell::frmTerminal& terminal);
    // Destroys those parts before the main window goes.
    void releaseMainWindow();

    DataBuffer& buffer() { return m_buffer; }
    AcquisitionState& acquisitionState() { return m_state; }
    const Clock& clock() const { return m_clock; }
    LogWriter& logWriter() { return m_log; }
    RowStep& rowStep() { return m_step; }
    DataIntake& intake() { return m_intake; }
    CommentsTable& comments() { return m_comments; }
    CommentsJournal& commentsJournal() { return m_journal; }
    LogFileCommands& logFiles() { return m_logFiles; }
    // Null until the main window is attached.
    CommentsBar* commentsBar() { return m_commentsBar.get(); }
    AcquisitionControl* acquisitionIfCreated() { return m_control.get(); }
    AcquisitionControl& acquisition() { return *m_control; }

    // An acquisition runs or is paused (false before the controls exist).
    bool acquisitionActive() const;

    // --- shell::AcquisitionService (the controls exist once the main window does) ---
    void Record_Click() override;
    void recordAtStart() override;
    void Play_Click() override;
    void Pause_Click() override;
    void sstop_Click() override;
    void set_dtget() override;
    void mnuOversampling_Click() override;

    // --- comm::RemoteAcquisition (its commands are those above) ---
    bool recordEnabled() const override;
    bool playEnabled() const override;
    bool stopEnabled() const override { return acquisitionActive(); }
    bool acquisitionPaused() const override;
    QDateTime startTime() const override { return m_state.startTime; }

private:
    // A notice of the LOG writer, in the main window's status bar.
    void showLogNotice(const QString& text);

    // The data links as the measurement controls and the intake use them.
    class Links : public AcquisitionLinks, public IntakeHost {
    public:
        Links(RecordingModule& recording, comm::DataLinks& links,
              comm::HardwareDescription& hardware)
            : m_recording(recording), m_links(links), m_hardware(hardware) {}
        void OpenServer(const QString& serverName) override;
        void sendOnPrimary(const QByteArray& message) override;
        void sendOnAdditional(const QByteArray& message) override;
        void SetTavrineAnalogOut(qint16 unit, qint16 millivolts) override;
        void sstop_Click() override { m_recording.sstop_Click(); }
        void setPotential(int unit, float millivolts) override;
        void showPayload(const QString& payload) override;
        // Told as the LOG file's notices are: status bar and program log.
        void intakeNotice(const QString& text) override { m_recording.m_log.notify(text); }

    private:
        RecordingModule& m_recording;
        comm::DataLinks& m_links;
        comm::HardwareDescription& m_hardware;
    };

    // The installed units of the primary server and the additional server's name.
    class Layout : public HardwareLayout {
    public:
        Layout(const comm::ServerInfo& info, const shell::AppContext& app)
            : m_info(info), m_app(app) {}
        int InstalledUnits() const override;
        bool additionalServerConfigured() const override;

    private:
        const comm::ServerInfo& m_info;
        const shell::AppContext& m_app;
    };

    // The comments as the LOG file commands reset and read them.
    class Comments : public LogComments {
    public:
        explicit Comments(RecordingModule& recording) : m_recording(recording) {}
        void resetComments() override;
        QString currentCommentText() const override;

    private:
        RecordingModule& m_recording;
    };

    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    comm::ServerInfo& m_info;
    comm::HardwareDescription& m_hardware;
    Neighbours m_neighbours;

    Links m_links;
    Layout m_layout;
    Comments m_commentsOfLog{*this};

    DataBuffer m_buffer;
    AcquisitionState m_state;
    SystemClock m_clock;
    LogWriter m_log;
    RowStep m_step;
    DataIntake m_intake;
    CommentsTable m_comments;
    CommentsJournal m_journal{m_comments};
    LogFileCommands m_logFiles;

    // On the main window, from its attachment to its release.
    QPointer<shell::frmTerminal> m_terminal;
    std::unique_ptr<CommentsBar> m_commentsBar;
    std::unique_ptr<AcquisitionControl> m_control;
};

}  // namespace recording
