#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>

#include "comm/data_client_launcher.h"
#include "comm/line_dispatcher.h"
#include "comm/line_receivers.h"
#include "comm/tcp_control.h"

namespace shell {
struct AppContext;
}

namespace comm {

class DataClientHost;
class RemoteControlHandler;
struct HardwareDescription;
struct ServerInfo;

// The main program's connections: the links to the primary, additional and
// third data server and the remote-control listener, with their reconnect
// and device-information timers. It has no window of its own; what its
// diagnostic window would show is kept here (caption, last payload).
//
// Nothing here blocks: starting a local server, the waits before a reconnect
// and before the acquisition request are timers and signals.
class frmDataClient : public QObject, public DataClientReceiver {
    Q_OBJECT

public:
    // Intervals and waits; tests shorten them.
    struct Timing {
        int reconnectMs = 3000;    // tmrReconnect, tmrReconnect2, tmrReconnect3, tmrReconnectServer
        int infoRequestMs = 2000;  // tmrServerData, tmrServer2Data, tmrServer3Data
        int primaryConnectDelayMs = 1000;  // from the end of a start to the primary's connect
        int connectDelayMs = 500;          // the same for the additional and third link
        int acquisitionDelayMs = 100;      // before the primary's requests while acquiring
        int serverPollMs = LocalServerLauncher::kDefaultPollMs;
        int serverWaitLimitMs = LocalServerLauncher::kDefaultWaitLimitMs;
    };

    // `receivers` are handed to the dispatcher of the three data links, with
    // this object as its data client. The references must outlive the object.
    frmDataClient(shell::AppContext& app, ServerInfo& info, HardwareDescription& hardware,
                  DataClientHost& host, const LineReceivers& receivers, QObject* parent = nullptr);
    ~frmDataClient() override;

    QString caption() const { return m_caption; }

    const Timing& timing() const { return m_timing; }
    void setTiming(const Timing& timing);
    // Where local server programs are looked for; the program's own folder
    // unless set.
    QString programFolder() const { return m_launcher.programFolder(); }
    void setProgramFolder(const QString& folder) { m_launcher.setProgramFolder(folder); }
    // Takes over the remote-control listener at load; set before Form_Load.
    void setRemoteControlHandler(RemoteControlHandler* handler) { m_remoteHandler = handler; }

    // Names the links, sets their addresses and connects them, then opens
    // the remote-control port when the options say so.
    void Form_Load();

    // Starts the local server program `Server` unless its port accepts
    // connections already, and connects the link of that name once it does.
    // Returns at once; `OpenServerFinished` tells the outcome. False when
    // nothing is waited for (empty name, "none", a refused name, a missing
    // program: the state is shown through the host's status text).
    // "Remote" is never started: its link is connected at once. While the
    // program closes (`UnloadingAll`) nothing is started or connected.
    bool OpenServer(const QString& Server);

    // Closing the window: while the program is not shutting down it is only
    // hidden and the result is false (the close is cancelled); otherwise every
    // timer stops and the result is true.
    bool Form_Unload();
    // The diagnostic window: while shown it keeps the newest primary payload.
    void show() { m_shown = true; }
    void hide() { m_shown = false; }
    bool isShown() const { return m_shown; }
    QString Text1() const { return m_text1; }
    // A primary "data:" payload as the intake received it.
    void showPayload(const QString& payload);

    // Disconnects the primary and the additional link (shut-down).
    void disconnectDataLinks();

    // Handlers of the links' `ConnectStateChanged`.
    void tcp_ConnectStateChanged(const QString& State);
    void tcp2_ConnectStateChanged(const QString& State);
    void tcp3_ConnectStateChanged(const QString& State);

    // DataClientReceiver
    void stopInfoRequestTimer(int source) override;
    void sendOnPrimaryLink(const QByteArray& message) override;

    // "AnalogIn:" at the main window's rate; empty when the rate box holds no
    // usable number.
    QByteArray acquisitionRequest() const;

    TCPControl& tcp() { return m_tcp; }
    TCPControl& tcp2() { return m_tcp2; }
    TCPControl& tcp3() { return m_tcp3; }
    TCPControl& TCPServer() { return m_tcpServer; }
    // The link of a source number (1, 2, 3 or 4); nullptr for others.
    TCPControl* link(int source);
    LineDispatcher& dispatcher() { return m_dispatcher; }

    const QTimer& tmrReconnect() const { return m_tmrReconnect; }
    const QTimer& tmrReconnect2() const { return m_tmrReconnect2; }
    const QTimer& tmrReconnect3() const { return m_tmrReconnect3; }
    QTimer& tmrReconnectServer() { return m_tmrReconnectServer; }
    const QTimer& tmrServerData() const { return m_tmrServerData; }
    const QTimer& tmrServer2Data() const { return m_tmrServer2Data; }
    const QTimer& tmrServer3Data() const { return m_tmrServer3Data; }

    // The launcher's status line for an outcome.
    static QString statusText(const QString& serverName, LocalServerLauncher::Outcome outcome,
                              const QString& programFolder);

signals:
    void OpenServerFinished(const QString& Server, bool found);
    // A local server program was started as process `pid`.
    void ServerProgramStarted(const QString& Server, qint64 pid);
    void text1Changed(const QString& text);

private:
    // Per data link: its settings, timers and what the data client remembers.
    struct DataLink {
        int source = 0;
        TCPControl* link = nullptr;
        QTimer* reconnect = nullptr;
        QTimer* infoRequest = nullptr;
        QTimer connectDelay;         // the wait between a start and the connect
        bool connected = false;      // noticed connected state, for the tree notice
        bool awaitingStart = false;  // a reconnect tick waits for its server
        QString awaitedServer;
        // Why the server did not take the registration, as last told; told
        // again only when it changes or after the link registered.
        QString registrationFailure;
    };

    QString& serverName(int source) const;
    QString serverIP(int source) const;
    QString serverPort(int source) const;
    DataLink& dataLink(int source);
    void applyLinkSettings(DataLink& d);

    void onReconnectTick(DataLink& d);
    void continueAfterStart(DataLink& d);
    void connectUnlessUnderway(DataLink& d);
    void onInfoRequestTick(DataLink& d);
    void onLauncherFinished(const QString& name, LocalServerLauncher::Outcome outcome);
    void connectLinkNamed(const QString& Server);
    void hardwareNotice(DataLink& d, const QString& State);
    void sendDeviceRequests(TCPControl& link, bool withChannelInfo);
    void sendPrimaryRequests(quint64 generation);
    void requestHardwareUpdate();
    static void enable(QTimer& timer);

    shell::AppContext& m_app;
    ServerInfo& m_info;
    HardwareDescription& m_hardware;
    DataClientHost& m_host;
    RemoteControlHandler* m_remoteHandler = nullptr;
    Timing m_timing;
    const QString m_caption = QStringLiteral("Orvane Client");

    TCPControl m_tcp;
    TCPControl m_tcp2;
    TCPControl m_tcp3;
    TCPControl m_tcpServer;
    QTimer m_tmrReconnect;
    QTimer m_tmrReconnect2;
    QTimer m_tmrReconnect3;
    QTimer m_tmrReconnectServer;
    QTimer m_tmrServerData;
    QTimer m_tmrServer2Data;
    QTimer m_tmrServer3Data;
    std::array<DataLink, 3> m_links;  // primary, additional, third

    LineDispatcher m_dispatcher;
    LocalServerLauncher m_launcher;

    QString m_lastPrimaryState;
    quint64 m_primaryGeneration = 0;  // counts primary state reports
    bool m_shown = false;
    QString m_text1;
};

}  // namespace comm
