#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "comm/data_client_host.h"
#include "comm/line_receivers.h"
#include "comm/tcp_control.h"
#include "recording/acquisition_state.h"
#include "shell/settings_keys.h"

namespace shell {
struct AppContext;
}

namespace recording {
class AdvancedData;
class CommentSink;
}  // namespace recording

namespace comm {

class DeviceInfo;
class LineDispatcher;
struct ServerInfo;

// The measurement commands a remote client reaches, and the marks of the
// acquisition's state that guard them (the main window's menu items).
class RemoteAcquisition {
public:
    virtual ~RemoteAcquisition() = default;
    // `mnuRecord` is enabled: no acquisition runs.
    virtual bool recordEnabled() const = 0;
    // `mnuPlay` is enabled.
    virtual bool playEnabled() const = 0;
    // `mnuStop` is enabled: an acquisition runs or is paused.
    virtual bool stopEnabled() const = 0;
    // The tooltip of the toolbar button "Pause" reads "Resume".
    virtual bool acquisitionPaused() const = 0;
    // `startTime`: local date and time of the acquisition start (moved back
    // on a resume, so that it continues the row times).
    virtual QDateTime startTime() const = 0;
    virtual void Record_Click() = 0;
    virtual void Play_Click() = 0;
    // Pause, or Resume while paused.
    virtual void Pause_Click() = 0;
    virtual void sstop_Click() = 0;
};

// The script variables A, B, C and D (`ScriptVars` 0..3).
class RemoteScriptVariables {
public:
    virtual ~RemoteScriptVariables() = default;
    virtual QString ScriptVar(int index) const = 0;
    virtual void setScriptVar(int index, const QString& value) = 0;
};

// The chart windows as "Read All" reads them: chart i is the i-th window of
// `GRFchilds`, pens 0..3.
class RemoteChartValues {
public:
    virtual ~RemoteChartValues() = default;
    // `NrChilds`.
    virtual int NrChilds() const = 0;
    // Has chart i update `val1`..`val4` (`Get_Values_Now`); false when there
    // is no chart i.
    virtual bool Get_Values_Now(int chart) = 0;
    // `PenSettings`(i, p, 0): the draw flag.
    virtual double penDrawFlag(int chart, int pen) const = 0;
    // `ChartNames`(i, p).
    virtual QString ChartName(int chart, int pen) const = 0;
    // `val1`..`val4` of chart i.
    virtual float penValue(int chart, int pen) const = 0;
    // `PenSettings`(i, p, 10): the unit code.
    virtual double penUnitCode(int chart, int pen) const = 0;
};

// The options dialog's label `lblServerStatus`.
class RemotePortStatusView {
public:
    virtual ~RemotePortStatusView() = default;
    virtual bool optionsDialogVisible() const = 0;
    virtual void setServerStatusLabel(const QString& state) = 0;
};

// What the remote-control port reaches in the rest of the program; each may be
// null, and a step that needs a missing one is skipped.
struct RemoteControlServices {
    RemoteAcquisition* acquisition = nullptr;
    RemoteScriptVariables* variables = nullptr;
    RemoteChartValues* charts = nullptr;
    // User-data rows become "Set " commands of the dictionary.
    const recording::AdvancedData* advancedData = nullptr;
    // A client's "COMMENT" goes here (the comments bar, which also shows it).
    recording::CommentSink* comments = nullptr;
    HardwareTreeReceiver* hardwareTree = nullptr;
    RemotePortStatusView* statusView = nullptr;
    // A client that leaves takes its picture along.
    DeviceInfo* deviceInfo = nullptr;
};

// The remote-control port: the listening link `TCPServer` of the data client,
// through which other programs register as clients to start and stop the
// recording, add comments, set the script variables and read the newest pen
// values. Every registered client receives the program's command dictionary
// and icon whenever a client registers or leaves.
//
// The port listens on 127.0.0.1 unless the option "RemoteBindAddress" names
// another address ("0.0.0.0": every interface). Each client's arrivals are
// framed on their own (TCPControl keeps one framer per connection), so two
// clients sending at once never mix their messages. Lines from a connection
// that has not registered are ignored: a reply to it could not be addressed.
class RemoteControl : public QObject, public RemoteControlHandler, public RemoteCommandReceiver {
    Q_OBJECT

public:
    static const QString kIDName;  // "Orvane Server"
    // Section "Options": the address the port listens on.
    static constexpr shell::keys::Key kBindAddress{"RemoteBindAddress", "127.0.0.1"};

    // The references must outlive the object.
    RemoteControl(shell::AppContext& app, ServerInfo& info,
                  const RemoteControlServices& services = {}, QObject* parent = nullptr);
    ~RemoteControl() override;

    void setServices(const RemoteControlServices& services) { m_services = services; }
    const RemoteControlServices& services() const { return m_services; }
    // The dispatcher that takes the keyed lines of clients (source 3): the
    // data client's own.
    void setLineDispatcher(LineDispatcher* dispatcher) { m_dispatcher = dispatcher; }
    // The clock of a client comment's time; the system clock unless set.
    void setClock(const recording::Clock* clock);

    // The program's picture (`imgOrvane`); a drawn default until set.
    void setProgramIcon(const QImage& icon);
    // The picture as a Windows icon file, as clients receive it.
    QByteArray iconFile() const { return m_iconFile; }
    static QImage defaultProgramIcon();
    // A picture as a Windows icon file, written in memory; empty when it
    // cannot be written.
    static QByteArray iconFileOf(const QImage& image);

    // RemoteControlHandler: names the listener "Orvane Server", sets its
    // address and takes over its signals and the re-listen timer.
    void attachListener(TCPControl& TCPServer, QTimer& tmrReconnectServer) override;
    TCPControl* TCPServer() const { return m_link; }

    // The address the settings name (127.0.0.1 when they name none or no address).
    QHostAddress bindAddress() const;
    // For the options dialog: listen at the configured address, or close.
    void openPort();
    void closePort();

    // Sends the dictionary / the icon to the client registered as `Client`.
    bool SendCommandDictionary(const QString& Client);
    bool SendIcon(const QString& Client);
    // The command names of the dictionary, in order.
    QStringList commandNames() const;

    // RemoteCommandReceiver: one "Command:" text from any link; replies go out
    // on the port to `Client`.
    void ExecuteCommand(const QString& commandstring, const QString& Client) override;
    // The "Read All:" payload: drawn pens' triples, then the four variables.
    QString readAllPayload();

    // Handlers of the link and the timer.
    void TCPServer_ConnectStateChanged(const QString& State);
    void TCPServer_DataIN(const QString& SenderIDName, const QByteArray& message);
    void tmrReconnectServer_Timer();

private:
    void addClientComment(QString text);
    bool setVariable(const QString& commandstring);
    void forgetDepartedClients(const QStringList& present);
    bool portWanted() const;

    shell::AppContext& m_app;
    ServerInfo& m_info;
    RemoteControlServices m_services;
    LineDispatcher* m_dispatcher = nullptr;
    recording::SystemClock m_systemClock;
    const recording::Clock* m_clock = &m_systemClock;
    QPointer<TCPControl> m_link;
    QPointer<QTimer> m_timer;
    QByteArray m_iconFile;
    QStringList m_clients;  // registered names at the last listening report
};

}  // namespace comm
