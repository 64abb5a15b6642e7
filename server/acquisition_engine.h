#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "server/acquisition_clock.h"
#include "server/channel_tables.h"
#include "server/device_frame.h"
#include "server/device_port.h"
#include "server/request_table.h"
#include "shell/number_text.h"

namespace shell {
class SettingsStore;
}

namespace server {

// The calibrated value of channel c (1..7) of device n from its raw values:
// subtraction, offset, gain and temperature compensation.
double calibratedValue(const ChannelTables& tables, const std::array<double, 9>& raw, int device,
                       int channel);

// Colour of a device's port mark.
enum class PortMark {
    Red,     // closed, chosen "X", or cannot be opened
    Yellow,  // open and waiting for the first frame, or just closed by the time-out
    Green,   // valid frames arrive
};

// What the window shows of one device, and the device's reading state.
struct DeviceState {
    QStringList portList{QStringLiteral("X")};
    QString portChoice = QStringLiteral("X");  // the entry the port list shows
    PortMark mark = PortMark::Red;
    bool markBorderSolid = false;  // toggles with every display refresh
    // Labels of channels 1..7 and the status label 8 (index 0 unused).
    std::array<QString, 9> labels;
    // Frames came since the labels were written: they are written again when
    // read (AcquisitionEngine::device).
    bool labelsStale = false;
    int bar = 0;  // characters waiting, 0..100
    QString barToolTip;
    // Frames came since the tooltip was written: it is written again when
    // read, from the time of the newest of them.
    bool toolTipStale = false;
    double lastFrameTime = 0;
    DeviceReadings readings;  // chnRaw[1..7] and the status text
    qint32 frameCount = 0;
    // A frame arrived since the port was last chosen: the values are current,
    // whether or not the window shows them.
    bool hasReading = false;
    // A port was chosen and the device has not sent its values yet (also
    // when the port did not open at once): client requests wait for them
    // (RequestTable::replyPass). Its time-out ends the wait, also for the
    // later attempts to open it again.
    bool awaitingFirstValues = false;
    double firstFrameTime = 0;  // counter seconds of the frame that turned the mark green
    FrameSearch frames;         // rxBuffer and the frame search

    DeviceState() { labels.fill(QStringLiteral("-")); }
};

// The acquisition of the data server: eight device slots on their serial
// ports, the port scan, the acquisition tick (port pass, frame search,
// decoding, display values) and the client request table with its data lines.
// No window: a window shows device(n) on deviceChanged(), a protocol layer
// calls AnalogIn() and sends what dataLine() hands it.
class AcquisitionEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int kDevices = ChannelTables::kDevices;
    static constexpr int kFirstTickMs = 50;
    static constexpr int kTickMs = 100;
    // Bytes that arrive this much before the next tick is due are read at
    // once, so that devices sending every 100 ms are read in the wake-up that
    // their frames cause, not in one of their own.
    static constexpr int kTickSlackMs = 20;
    static constexpr int kDeviceTimeoutMs = 5000;

    AcquisitionEngine(ChannelTables& tables, shell::SettingsStore& settings,
                      const AcquisitionClock& clock, PortFactory ports,
                      shell::DecimalChars dc = shell::DecimalChars::fromLocale(),
                      QObject* parent = nullptr);
    ~AcquisitionEngine() override;

    // The acquisition timer: first tick after 50 ms, then at least 100 ms
    // after the end of the previous tick, as soon as there is something to do:
    // bytes arrived at a port, a request falls due, a port failed. Ports that
    // cannot tell when bytes come in are looked at every 100 ms. A quiet
    // server does not wake up.
    void start();
    void stop();
    bool isRunning() const { return m_running; }
    // One acquisition tick: every device's port pass, then the reply pass.
    void tick();

    // Probes COM 1..127 one port per turn of the event loop, then restores each
    // device's saved port. Progress in scanProgress(), end in scanFinished().
    void ScanComPorts();
    bool scanRunning() const { return m_scanNext > 0; }

    // The port choice of device n (1..8): "X" or a port number as text.
    void chooseComPort(int device, const QString& choice);
    // The device time-out (normally fired by the device's own timer).
    void deviceTimeout(int device);
    void setDeviceTimeoutMs(int ms);

    // Device n's state; its labels and tooltip written anew first when frames
    // came since.
    const DeviceState& device(int n) const;

    // The calibrated value of channel c (1..7) of device n as the window shows
    // it (subtraction, offset, gain, temperature compensation), computed from
    // the newest frame; nothing when the device has no reading since its port
    // was chosen, or for a device or channel out of range.
    std::optional<double> shownValue(int device, int channel) const;

    // The calibration commands: stores `exact` as channel c's gain (or offset)
    // of device n. The tables hold singles, and the single nearest to `exact`
    // can leave the channel a unit short in the last decimal of its data
    // lines (an offset of -2.11 is -2.1099999); of that single and its two
    // neighbours the first that makes the channel show `target` is taken.
    // False, with nothing changed, when `exact` is no finite single or the
    // channel has no reading.
    bool setCalibration(int device, int channel, bool gain, double exact, double target);

    // While false (window minimized) the display values are not refreshed;
    // frames are still parsed and summed.
    void setDisplayActive(bool active);

    // Client requests (see RequestTable::AnalogIn).
    RequestTable::AnalogInResult AnalogIn(const QString& client, const QString& acquisition);
    void endSlotsOfDepartedClients(const QStringList& connectedClients);
    QString BuildDataString(int slot) const { return m_requests.BuildDataString(slot); }
    const RequestTable& requests() const { return m_requests; }

    // "Wait for RYX #1 data": set by the command, cleared by the next accepted
    // frame of device 1 or by hand (the About window); device1Resumed() then.
    void setAwaitingDevice1() { m_awaitingDevice1 = true; }
    bool awaitingDevice1() const { return m_awaitingDevice1; }
    void releaseAwaitingDevice1();

    // Writes the service frame to device 1; false when its port is closed.
    bool writeServiceFrame(double hw, double hwLow, double ser, double tcor);

    // Closes every port and stops the device timers (the server's unload).
    void closePorts();

    const ChannelTables& tables() const { return m_tables; }
    void setDecimalChars(const shell::DecimalChars& dc);

signals:
    // Anything of device(n) the window shows has changed.
    void deviceChanged(int device);
    // A line for the device's log of frames the server cannot interpret.
    void deviceLog(int device, const QString& line);
    void portListsChanged();
    void scanProgress(const QString& text);
    void scanFinished();
    // A data line for one client: key, payload and FFh terminator.
    void dataLine(const QString& client, const QString& message);
    // The number of active requests changed ("Requests: " in the menu).
    void requestCountChanged(int activeRequests);
    // Emitted by every reply pass (the window's activity indication).
    void activity();
    void device1Resumed();

private:
    DeviceState& dev(int n) { return m_devices[static_cast<size_t>(n)]; }
    // The acquisition timer set to fire in `ms` at the latest.
    void tickWithin(int ms);
    // Sets the timer for what the next tick must serve (see start()).
    void scheduleTick();
    // What the reply pass still waits for: the scan, the devices whose port
    // was chosen and that have not sent their first values yet, and the
    // devices sending values (for a request's first line).
    AwaitedDevices awaitedDevices() const;
    // Bytes came in at a port, or it failed: a tick soon.
    void portChanged();
    void portPass(int n);
    void onFrame(int n, const QByteArray& buffer, int length);
    void frameStatistics(int n);
    void refreshDisplay(int n);
    void writeLabels(DeviceState& d, int n) const;
    void scanStep();
    void finishScan();
    void emitRequestCount();
    QString fixedText(double v, int places) const;

    ChannelTables& m_tables;
    shell::SettingsStore& m_settings;
    const AcquisitionClock& m_clock;
    shell::DecimalChars m_dc;
    RequestTable m_requests;

    // Mutable for the labels, which are written when read (device()): a device
    // sends about ten frames a second, the window shows a few of them.
    mutable std::array<DeviceState, kDevices + 1> m_devices;
    std::array<std::unique_ptr<DevicePort>, kDevices + 1> m_ports;
    std::array<QTimer*, kDevices + 1> m_timeouts{};
    std::unique_ptr<DevicePort> m_probe;

    QTimer m_acqTimer;
    QElapsedTimer m_sinceTick;  // since the end of the last tick
    bool m_pollPorts = false;   // a port cannot tell when bytes come in
    QTimer m_scanTimer;
    int m_scanNext = 0;  // next port to probe; 0 when no scan runs
    bool m_running = false;
    bool m_displayActive = true;
    bool m_awaitingDevice1 = false;
};

}  // namespace server
