#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "comm/line_receivers.h"
#include "recording/acquisition_state.h"
#include "shell/main_window_services.h"
#include "shell/number_text.h"

class QCheckBox;
class QComboBox;

namespace comm {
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

class DataBuffer;
class LogWriter;
class RowStep;

// What the measurement controls send and start through the data client.
class AcquisitionLinks {
public:
    virtual ~AcquisitionLinks() = default;
    // Brings the local data-server program of that name up unless it is
    // reachable already, and connects its link. Returns at once.
    virtual void OpenServer(const QString& serverName) = 0;
    // One whole wire message on the primary (`tcp`) or the additional (`tcp2`)
    // link; a link that is not connected drops it.
    virtual void sendOnPrimary(const QByteArray& message) = 0;
    virtual void sendOnAdditional(const QByteArray& message) = 0;
    // The analogue output of unit 1..80 of the primary server, in mV.
    virtual void SetTavrineAnalogOut(qint16 unit, qint16 millivolts) = 0;
};

// The chart windows, as the measurement controls reach them.
class AcquisitionCharts {
public:
    virtual ~AcquisitionCharts() = default;
    // Every chart in the normal window state (neither minimized nor
    // maximized) redraws itself once.
    virtual void RedrawCharts() = 0;
    // Every chart answers mouse hit tests.
    virtual void EnableChartHitTest() = 0;
    // Every chart, in collection order, halves its pens and rebuilds pens 0..3
    // from the data buffer (`cutdown`, `recalc`).
    virtual void rebuildCharts() = 0;
    // Every maximized chart goes once through the normal state and back, so
    // that it lays itself out for the window it fills.
    virtual void cycleMaximizedCharts() = 0;
};

// The script runner and its editor, as the measurement controls reach them.
class AcquisitionScript {
public:
    virtual ~AcquisitionScript() = default;
    // The editor's "Save Script" is enabled: the open script has unsaved changes.
    virtual bool scriptChanged() const = 0;
    virtual QString ScriptFileName() const = 0;
    // Asks for a name when `path` is empty.
    virtual void WriteEventsToFile(const QString& path) = 0;
    // Disables the editor's "Save Script" menu item and toolbar button.
    virtual void disableSaveScript() = 0;
    // A new measurement: no wait, step 0, the open script as the file of the
    // current level, back to level 0 (reloading the top-level script when
    // another level was open), every jump counter 0, step timer at 10 ms.
    virtual void resetScriptPosition() = 0;
    // `resetCounters` and the step timer on at 10 ms: the script runs from its top.
    virtual void startScript() = 0;
    virtual void stopEventTimer() = 0;
    // The editor's "RunScript" is disabled and "StopScript" enabled while an
    // acquisition runs, and the reverse.
    virtual void setAcquisitionRunning(bool running) = 0;
};

// The measurement controls of the main window: Record, Play, Pause/Resume and
// Stop with the one-second clock, the acquisition rate with "Oversampling",
// the polarization list and the electrode switches.
//
// The state of the acquisition lives in the main window's controls, where
// every part of the program reads it: active while "Stop" is enabled, paused
// while the "Pause" button's tooltip is "Resume", none running while "Record"
// is enabled. `AcquisitionState::active` and `paused` follow those marks for
// the window-free code.
class AcquisitionControl : public QObject,
                           public shell::AcquisitionService,
                           public comm::AcquisitionReceiver,
                           public comm::ElectrodeControlsReceiver {
    Q_OBJECT

public:
    // The neighbours reached through the program; each may stay null, and
    // the steps that need it are skipped.
    struct Neighbours {
        shell::LogFileService* logFiles = nullptr;
        AcquisitionCharts* charts = nullptr;
        AcquisitionScript* script = nullptr;
    };

    enum class WindowIcon { Rest, Busy, Blank };

    static constexpr int kClockIntervalMs = 1000;
    // Between the stop request and the new request of a rate change.
    static constexpr int kRateChangeWaitMs = 100;
    // The polarization the devices take, in mV.
    static constexpr int kMaxPolarization = 1000;

    AcquisitionControl(shell::AppContext& app, shell::frmTerminal& terminal,
                       platform::Dialogs& dialogs, DataBuffer& buffer, AcquisitionState& state,
                       LogWriter& log, RowStep& step, const Clock& clock, comm::ServerInfo& info,
                       comm::HardwareDescription& hardware, AcquisitionLinks& links,
                       QObject* parent = nullptr);
    ~AcquisitionControl() override;

    void setNeighbours(const Neighbours& neighbours) { m_neighbours = neighbours; }
    const Neighbours& neighbours() const { return m_neighbours; }

    // --- Measurement commands (none of them checks the state; the enabled
    // states of the controls and the callers guard them) ---
    void Record_Click() override;
    void recordAtStart() override;
    void Play_Click() override;
    void Pause_Click() override;
    void sstop_Click() override;

    // --- Rate, polarization and electrode switches ---
    void set_dtget() override;
    // The check mark of "Oversampling" is already inverted; nothing is sent.
    void mnuOversampling_Click() override {}
    // A rate was chosen (or confirmed with Enter, or put there by a script).
    void dt_get_show_Click();
    // A polarization was chosen from the list or confirmed with Enter.
    void Potential_Click();
    // A mouse button pressed on the switch was released.
    void chkCEOn_MouseUp();
    void chkRefOn_MouseUp();

    // --- The marks other parts read ---
    bool acquisitionActive() const;
    bool acquisitionPaused() const override;
    bool recordEnabled() const override;

    // --- What the line dispatcher sets ---
    void showControl(comm::ElectrodeControl control, const comm::ControlDisplay& display) override;
    void setSwitchValue(comm::ElectrodeControl control, int value) override;
    void setPotentialText(const QString& text) override;

    // The interval the acquisition request carries: the rate in milliseconds
    // with "Oversampling" checked, else 0; nothing when the rate text is no
    // usable number.
    std::optional<int> requestInterval() const;
    // Seconds in the locale's notation to whole milliseconds (halves to even);
    // nothing for text that is no number, a negative rate or one too large.
    static std::optional<int> rateIntervalMs(const QString& rateText,
                                             const shell::DecimalChars& dc);
    // The clock's text: "hh:mm:ss " below one day, "d:hh:mm:ss " from then on.
    static QString elapsedText(qint64 elapsedMs);
    // The status text for a rate that is no usable number.
    static QString invalidRateStatus(const QString& rateText);

    // Date and time of the measurement start, in the forms of the "Start: " line.
    const QString& MeasurementStartDate() const { return m_measurementStartDate; }
    const QString& MeasurementStartTime() const { return m_measurementStartTime; }
    // A LOG file read back brings its own.
    void setMeasurementStart(const QString& date, const QString& time) {
        m_measurementStartDate = date;
        m_measurementStartTime = time;
    }

    // `tmrCONNECT`: the elapsed-time clock.
    QTimer& clockTimer() { return m_tmrCONNECT; }
    void tmrCONNECT_Timer();
    WindowIcon windowIconShown() const { return m_icon; }
    // The new request of a rate change is waiting for its moment.
    bool rateChangePending() const { return m_rateChangeTimer.isActive(); }

signals:
    // An acquisition began (Record, Play) or ended (Stop).
    void activeChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Record; without a LOG file open, `askForLogFile` asks for a new one.
    void record(bool askForLogFile);
    void StartAcquisition();
    bool sendAcquisitionRequest();
    void sendStopRequest();
    void fixStartTime();
    void setAcquiringControls();
    void setStoppedControls();
    void setPauseMark(bool paused);
    void setStatus(const QString& text);
    void setPanel(const QString& key, const QString& text);
    void setWindowIcon(WindowIcon icon);
    void electrodeMouseUp(QCheckBox* box, const QString& command, const QString& key);
    void connectControls();
    QCheckBox* switchOf(comm::ElectrodeControl control) const;
    // True once for the box whose open list an entry was just picked from.
    bool takeListChoice(const QComboBox* box);

    shell::AppContext& m_app;
    shell::frmTerminal& m_terminal;
    platform::Dialogs& m_dialogs;
    DataBuffer& m_buffer;
    AcquisitionState& m_state;
    LogWriter& m_log;
    RowStep& m_step;
    const Clock& m_clock;
    comm::ServerInfo& m_info;
    comm::HardwareDescription& m_hardware;
    AcquisitionLinks& m_links;
    Neighbours m_neighbours;

    QTimer m_tmrCONNECT;
    QTimer m_rateChangeTimer;
    bool m_blink = false;
    WindowIcon m_icon = WindowIcon::Rest;
    QIcon m_imgOrvane;
    QIcon m_imgBusy;
    QIcon m_imgBlank;
    QString m_measurementStartDate;
    QString m_measurementStartTime;
    // The switch on which a mouse button went down.
    QCheckBox* m_pressedSwitch = nullptr;
    // The box whose list is open (or was closed by the pick being reported).
    const QComboBox* m_listOpen = nullptr;
};

}  // namespace recording
