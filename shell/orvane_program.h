#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

#include "charts/engine/chart_tables.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_context.h"
#include "charts/engine/chart_interaction.h"
#include "charts/interaction/frm_values.h"
#include "comm/data_client.h"
#include "comm/data_client_host.h"
#include "comm/device_info.h"
#include "recording/data_intake.h"
#include "comm/line_receivers.h"
#include "comm/remote_control.h"
#include "comm/server_info.h"
#include "recording/acquisition_control.h"
#include "recording/acquisition_state.h"
#include "recording/comments_bar.h"
#include "recording/comments_table.h"
#include "recording/data_buffer.h"
#include "recording/log_commands.h"
#include "recording/log_writer.h"
#include "recording/row_consumers.h"
#include "recording/row_step.h"
#include "shell/main_window_services.h"

namespace platform {
class Dialogs;
}

namespace shell {

struct AppContext;
class frmTerminal;
class ShellWindows;

// One run of the main program: owns, beside the application context, the
// data servers' description, the data buffer, the LOG writer and the per-row
// step, the data client with the row intake, the chart windows, the windows of
// the shell and the measurement controls, and wires them to each other.
//
// main() builds one after the start procedure has filled the context; a test
// builds its own on the offscreen platform.
class OrvaneProgram : public QObject,
                      public AcquisitionService,
                      public DataServerService,
                      public comm::DataClientHost,
                      public recording::IntakeHost,
                      public comm::DataRowReceiver,
                      public recording::HardwareLayout,
                      public recording::AcquisitionLinks,
                      public recording::AcquisitionCharts,
                      public recording::LogComments,
                      public recording::CommentMarks,
                      public comm::RemoteAcquisition,
                      public comm::RemoteChartValues {
    Q_OBJECT

public:
    struct Options {
        // Where the local data-server programs are and the program's own
        // folder; empty: the folder of the running program.
        QString programFolder;
        // Folder of the autosave copy; empty: the program's data folder.
        QString autosaveFolder;
        comm::frmDataClient::Timing timing;
    };

    // `app` must have been through the start procedure (decimal characters,
    // server settings). Both references must outlive the object.
    OrvaneProgram(AppContext& app, platform::Dialogs& dialogs, Options options);
    OrvaneProgram(AppContext& app, platform::Dialogs& dialogs);
    ~OrvaneProgram() override;

    // Loads the data client (its links connect), then the splash window, whose
    // load loads the main window.
    void start();
    // SIGINT, SIGTERM or SIGHUP: the program closes asking nothing.
    void requestTermination();

    AppContext& context() { return m_app; }
    ShellWindows& windows() { return *m_windows; }
    frmTerminal& terminal();
    recording::AcquisitionControl& acquisition() { return *m_control; }
    comm::frmDataClient& dataClient() { return *m_client; }
    recording::DataIntake& intake() { return m_intake; }
    comm::ServerInfo& serverInfo() { return m_info; }
    comm::HardwareDescription& hardware() { return m_hardware; }
    comm::DeviceInfo& deviceInfo() { return m_deviceInfo; }
    recording::DataBuffer& buffer() { return m_buffer; }
    recording::AcquisitionState& acquisitionState() { return m_acquisitionState; }
    recording::LogWriter& logWriter() { return m_log; }
    recording::RowStep& rowStep() { return m_step; }
    charts::ChartCollection& charts() { return m_charts; }
    charts::ChartTables& chartTables() { return m_chartTables; }
    recording::LogFileCommands& logFiles() { return m_logFiles; }
    recording::CommentsTable& comments() { return m_comments; }
    recording::CommentsBar& commentsBar() { return *m_commentsBar; }
    comm::RemoteControl& remoteControl() { return m_remote; }

    // The last link-state text of a data link (1, 2 or 4) for the options dialog.
    QString linkStatus(int source) const;

    // --- AcquisitionService (the controls exist once the main window does) ---
    void Record_Click() override;
    void Play_Click() override;
    void Pause_Click() override;
    // Also IntakeHost: the requested number of rows is reached.
    void sstop_Click() override;
    void set_dtget() override;
    void mnuOversampling_Click() override;

    // --- DataServerService; OpenServer also serves the measurement controls:
    // a server whose link is connected runs already and is left as it is ---
    void OpenServer(const QString& serverName) override;
    void showDataClientWindow() override;
    void disconnectDataLinks() override;
    void unloadDataClient() override;

    // --- comm::DataClientHost ---
    bool acquisitionActive() const override;
    QString acquisitionRateText() const override;
    bool oversamplingChecked() const override;
    bool optionsDialogVisible() const override { return false; }
    void setLinkStatusLabel(int source, const QString& text) override;
    void showServerStatus(const QString& text) override;

    // --- recording::IntakeHost; sendOnPrimary also serves the measurement controls ---
    void sendOnPrimary(const QByteArray& message) override;
    void setPotential(int unit, float millivolts) override;
    void showPayload(const QString& payload) override;

    // --- comm::DataRowReceiver ---
    void ProcessData(const QString& SenderIDName, const QString& data, int Server) override;

    // --- recording::HardwareLayout ---
    int InstalledUnits() const override { return m_info.InstalledUnits; }
    bool additionalServerConfigured() const override;

    // --- recording::AcquisitionLinks ---
    void sendOnAdditional(const QByteArray& message) override;
    void SetTavrineAnalogOut(qint16 unit, qint16 millivolts) override;

    // --- recording::AcquisitionCharts ---
    void RedrawCharts() override;
    void EnableChartHitTest() override;
    void rebuildCharts() override;
    void cycleMaximizedCharts() override;

    // --- recording::LogComments ---
    void resetComments() override;
    QString currentCommentText() const override;

    // --- recording::CommentMarks ---
    void ShowCommentMarks() override;
    void removeCommentMark() override;

    // --- comm::RemoteAcquisition (the commands are those above) ---
    bool recordEnabled() const override;
    bool playEnabled() const override;
    bool stopEnabled() const override;
    bool acquisitionPaused() const override;
    QDateTime startTime() const override { return m_acquisitionState.startTime; }

    // --- comm::RemoteChartValues ---
    int NrChilds() const override { return m_charts.NrChilds(); }
    bool Get_Values_Now(int chart) override;
    double penDrawFlag(int chart, int pen) const override;
    QString ChartName(int chart, int pen) const override;
    float penValue(int chart, int pen) const override;
    double penUnitCode(int chart, int pen) const override;

signals:
    // The main window was unloaded: the event loop should end.
    void programEnded();

private:
    MainWindowServices services();
    comm::LineReceivers lineReceivers();
    void wireTerminal();

    AppContext& m_app;
    platform::Dialogs& m_dialogs;
    Options m_options;

    comm::ServerInfo m_info;
    comm::HardwareDescription m_hardware;
    comm::DeviceInfo m_deviceInfo;

    recording::DataBuffer m_buffer;
    recording::AcquisitionState m_acquisitionState;
    recording::SystemClock m_clock;
    recording::LogWriter m_log;
    recording::RowStep m_step;
    recording::DataIntake m_intake;

    charts::ChartTables m_chartTables;
    charts::ChartContext m_chartContext;
    charts::ChartCollection m_charts;

    recording::CommentsTable m_comments;
    recording::LogFileCommands m_logFiles;
    comm::RemoteControl m_remote;

    // Created in this order once the parts above exist, destroyed in reverse.
    std::unique_ptr<ShellWindows> m_windows;
    std::unique_ptr<recording::AcquisitionControl> m_control;
    std::unique_ptr<recording::CommentsBar> m_commentsBar;
    std::unique_ptr<comm::frmDataClient> m_client;
    QPointer<charts::frmValues> m_values;  // a child of the main window

    // What a chart's comment marks do: they drive the comments bar.
    class ChartCommentActions : public charts::CommentMarkActions {
    public:
        explicit ChartCommentActions(OrvaneProgram& program) : m_program(program) {}
        void setCurrentComment(int n) override { m_program.m_comments.setCurrentComment(n); }
        void UpdateComments() override { m_program.m_commentsBar->UpdateComments(); }
        void UpdateCommentMarks() override { m_program.m_commentsBar->UpdateCommentMarks(); }
        void EditComment() override { m_program.m_commentsBar->EditComment(); }

    private:
        OrvaneProgram& m_program;
    };
    ChartCommentActions m_chartComments{*this};
    // Hands every new chart window its interaction services and the values window.
    void onChartCreated(charts::frmChart* chart);

    std::array<QString, 5> m_linkStatus;  // by source number 1..4
};

}  // namespace shell
