#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What the line dispatcher hands on to the rest of the main program. Each
// interface belongs to the subsystem that implements it; the dispatcher skips
// an action whose receiver is not set.
namespace comm {

// Script runner: a step waiting for a data-server message ("Wait for " and a
// word) and the script step timer `EventTimer`.
class ScriptWaitReceiver {
public:
    virtual ~ScriptWaitReceiver() = default;
    // `CurrentStep`: the number of the next step to run, 0 before a run.
    virtual int currentStep() const = 0;
    // The Action field (field 2) of `EventTable` row 1..99.
    virtual QString eventAction(int row) const = 0;
    // Switch `EventTimer` on (no effect when it runs already).
    virtual void switchEventTimerOn() = 0;
};

// Acquisition control of the main window.
class AcquisitionReceiver {
public:
    virtual ~AcquisitionReceiver() = default;
    // The tooltip of the toolbar button "Pause" reads "Resume".
    virtual bool acquisitionPaused() const = 0;
    // `mnuRecord` is enabled: no acquisition runs.
    virtual bool recordEnabled() const = 0;
    virtual void Pause_Click() = 0;
};

// The main window's electrode switches and polarization list.
enum class ElectrodeControl {
    CounterElectrode,    // `chkCEOn`
    ReferenceElectrode,  // `chkRefOn`
    Polarization,        // the polarization list `Potential`
};

struct ControlDisplay {
    bool visible = false;
    // The caption (for the polarization list: its text); unchanged when unset.
    std::optional<QString> caption;
    // Unchanged when unset.
    std::optional<QString> tooltip;
};

class ElectrodeControlsReceiver {
public:
    virtual ~ElectrodeControlsReceiver() = default;
    virtual void showControl(ElectrodeControl control, const ControlDisplay& display) = 0;
    // Only the switch's look changes (0 off, 1 on); no command is sent.
    virtual void setSwitchValue(ElectrodeControl control, int value) = 0;
    virtual void setPotentialText(const QString& text) = 0;
};

// Data row intake: a "data:" payload, "." already replaced by the locale's
// decimal character.
class DataRowReceiver {
public:
    virtual ~DataRowReceiver() = default;
    virtual void ProcessData(const QString& SenderIDName, const QString& data, int Server) = 0;
};

// Device information intake.
class DeviceInfoReceiver {
public:
    virtual ~DeviceInfoReceiver() = default;
    virtual void ChnInfoString(const QString& SenderIDName, const QString& StChn, int Server) = 0;
    // The payload holds a file block; comm::wire::takeFileBlock gives its bytes.
    virtual void DeviceIcon(const QString& SenderIDName, const QString& StIcon, int Server) = 0;
    // Primary server only.
    virtual void GetTavrineSerials(const QString& entry) = 0;
};

// Remote-control commands ("Command:" lines from any link).
class RemoteCommandReceiver {
public:
    virtual ~RemoteCommandReceiver() = default;
    virtual void ExecuteCommand(const QString& commandstring, const QString& Client) = 0;
};

// Hardware tree: set `UpdateHW`, so the tree is rebuilt at its next refresh.
class HardwareTreeReceiver {
public:
    virtual ~HardwareTreeReceiver() = default;
    virtual void requestHardwareUpdate() = 0;
};

// Data client: its info-request timers and its primary link.
class DataClientReceiver {
public:
    virtual ~DataClientReceiver() = default;
    // Stop `tmrServerData` (1), `tmrServer2Data` (2) or `tmrServer3Data` (4).
    virtual void stopInfoRequestTimer(int source) = 0;
    // Send a whole message (terminator included) on `tcp`.
    virtual void sendOnPrimaryLink(const QByteArray& message) = 0;
};

// Script editor: its value boxes `txtContent` 0..2.
class EditorResultReceiver {
public:
    virtual ~EditorResultReceiver() = default;
    virtual bool isValueBoxVisible(int box) const = 0;
    virtual void setValueBoxText(int box, const QString& text) = 0;
};

// The receivers the dispatcher calls; each may be left unset.
struct LineReceivers {
    ScriptWaitReceiver* script = nullptr;
    AcquisitionReceiver* acquisition = nullptr;
    ElectrodeControlsReceiver* controls = nullptr;
    DataRowReceiver* dataRows = nullptr;
    DeviceInfoReceiver* deviceInfo = nullptr;
    RemoteCommandReceiver* commands = nullptr;
    HardwareTreeReceiver* hardwareTree = nullptr;
    DataClientReceiver* dataClient = nullptr;
    EditorResultReceiver* editor = nullptr;
};

}  // namespace comm
