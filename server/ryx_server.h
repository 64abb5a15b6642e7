#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

#include "comm/tcp_control.h"
#include "server/acquisition_clock.h"
#include "server/acquisition_engine.h"
#include "server/channel_tables.h"
#include "shell/number_text.h"

namespace shell {
class SettingsStore;
}

namespace server {

// Where the server keeps its files.
struct ServerPaths {
    // Folder of the default hardware settings file "#Ryx.def".
    QString programFolder;
    // Folder that settings files named by a client ("Save settings") go to.
    QString settingsFolder;

    QString defaultSettingsFile() const;
};

// The device data server without its window: the TCP link to the clients, the
// acquisition, the answers to every key of the protocol and the client
// commands. A window observes it through its signals; everything here runs
// without one, so tests drive it directly or over real sockets.
class RyxServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kClientCheckMs = 5000;
    static constexpr int kReconnectMs = 1000;
    static constexpr int kCloseMs = 30000;
    // The name clients know the server by, whatever the program file is called.
    static inline const QString kProgramTitle = QStringLiteral("Ryx_Server");

    RyxServer(ChannelTables& tables, shell::SettingsStore& settings, AcquisitionEngine& engine,
              const AcquisitionClock& clock, ServerPaths paths,
              shell::DecimalChars dc = shell::DecimalChars::fromLocale(),
              QObject* parent = nullptr);
    ~RyxServer() override;

    comm::TCPControl& tcp() { return m_tcp; }
    const comm::TCPControl& tcp() const { return m_tcp; }
    AcquisitionEngine& engine() { return m_engine; }
    const ServerPaths& paths() const { return m_paths; }
    const shell::DecimalChars& decimalChars() const { return m_dc; }

    // ---- Listening ---------------------------------------------------------

    // The ID name answered to registering clients (the window caption).
    void setServerName(const QString& name);
    // A port used for this run instead of the saved "TCPPort"; never saved.
    void setPortOverride(std::optional<quint16> port) { m_portOverride = port; }
    // The saved "TCPPort" (6850 when missing or not a port number).
    quint16 savedTcpPort() const;
    // The port the server listens on, or will listen on.
    quint16 tcpPort() const {
        return m_tcp.listeningPort() != 0 ? m_tcp.listeningPort() : m_tcp.port();
    }
    // "ListenAddress": loopback unless set; an unusable text means loopback.
    QHostAddress listenAddressSetting() const;
    // Takes port and address from the settings (or the override) and listens.
    void startListening();
    // The TCP port menu after its answer: a new port drops every connection,
    // listens on the new port and saves it; the saved port changes nothing.
    // False when the number is no port (1..65535).
    bool changeTcpPort(int port);

    // ---- Protocol ----------------------------------------------------------

    // One message of a registered client, without its terminator.
    void ProcessLine(const QString& sender, const QString& message);
    void ExecuteCommand(const QString& command, const QString& client);
    void ExecuteContextMenu(const QString& entry);

    bool SendChnInfo(const QString& client);
    bool SendPort(const QString& client);
    bool SendName(const QString& client);
    bool SendSerial(const QString& client);
    bool SendSettings(const QString& client);
    bool SendNumDevices(const QString& client);
    bool SendDeviceIcon(const QString& client);
    bool SendContextMenu(const QString& client);
    bool SendCommandDictionary(const QString& client);
    // SendChnInfo to every registered client (after the settings dialog).
    void sendChnInfoToAll();

    // The registered names of the connected clients, in connection order.
    QStringList registeredClients() const;
    int connectedClients() const { return m_tcp.ConnectedClients(); }
    // "Clients: X" while not listening, else "Clients: " and the count.
    QString clientsMenuText() const { return m_clientsMenuText; }

    // ---- Closing -----------------------------------------------------------

    bool autoUnload() const { return m_autoUnload; }
    // The load's setting: the close timer runs exactly when ticked.
    void setAutoUnload(bool on);
    // The menu's toggle: the close timer follows only while no client is connected.
    void toggleAutoUnload();
    bool closeTimerActive() const { return m_closeTimer.isActive(); }
    void setCloseIntervalMs(int ms) { m_closeTimer.setInterval(ms); }

    bool skipExitQuestion() const { return m_skipExitQuestion; }
    void setSkipExitQuestion() { m_skipExitQuestion = true; }

    // Drops every connection, stops the protocol timers and the acquisition,
    // and closes the ports: the end of the program.
    void shutdown();
    bool isShutDown() const { return m_shutDown; }

    // The client check closes connections that never registered through this
    // hook (it returns how many it closed); by default the link control closes
    // those that have been connected for a whole check interval.
    void setUnregisteredCloser(std::function<int()> closer) {
        m_closeUnregistered = std::move(closer);
    }
    bool clientCheckActive() const { return m_checkTimer.isActive(); }
    bool reconnectActive() const { return m_reconnectTimer.isActive(); }
    // The timer handlers, public so that tests need not wait for them.
    void clientCheck();
    void relisten();
    void closeTimerTick();

    // Clients waiting for the next frame of device 1 ("RESUME").
    const QStringList& waitingForDevice1() const { return m_waitingForDevice1; }

signals:
    void clientsMenuTextChanged(const QString& text);
    // After each connection-state event, with the number of connections.
    void clientsChanged(int connected);
    void showWindowRequested();
    void minimizeWindowRequested();
    void settingsDialogRequested();
    void aboutRequested();
    // skipExitQuestion is set: the window closes without asking.
    void closeRequested();
    void tcpPortChanged(quint16 port);
    // Listening failed (for example the port is taken); it is retried.
    void listenError(const QString& text);

private:
    void onMessage(const QString& sender, const QByteArray& message);
    void onConnectState(const QString& state);
    void handleConnectState(const QString& state);
    void onDevice1Resumed();
    void sendDescription(const QString& client);
    bool send(const QByteArray& message, const QString& client);
    void saveSettingsCommand(const QString& command);
    void calibrateCommand(const QString& command, bool gain);
    void getReadingsCommand(const QString& command, const QString& client);
    void systemTimeCommand(const QString& command, const QString& client);
    void showCommand(const QString& command);
    std::optional<double> number(const QString& text) const;
    void setClientsMenuText(const QString& text);

    ChannelTables& m_tables;
    shell::SettingsStore& m_settings;
    AcquisitionEngine& m_engine;
    const AcquisitionClock& m_clock;
    ServerPaths m_paths;
    shell::DecimalChars m_dc;
    comm::TCPControl m_tcp;
    std::optional<quint16> m_portOverride;

    QString m_clientsMenuText = QStringLiteral("Clients: X");
    bool m_autoUnload = false;
    bool m_skipExitQuestion = false;
    bool m_shutDown = false;
    QTimer m_checkTimer;
    QTimer m_reconnectTimer;
    QTimer m_closeTimer;
    std::function<int()> m_closeUnregistered;
    QStringList m_waitingForDevice1;

    // Kept between commands: a time that does not convert leaves it.
    double m_acquisitionSeconds = 0;
};

// A file name a client may save settings under: a bare name, no folder, no
// path separator, not "." or "..". ".def" is appended unless the name holds
// it. Nothing when the name is refused.
std::optional<QString> clientSettingsFileName(const QString& name);

}  // namespace server
