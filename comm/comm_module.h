#pragma once

#include <QObject>
#include <memory>

#include "comm/data_client.h"
#include "comm/data_links.h"
#include "comm/device_info.h"
#include "comm/line_receivers.h"
#include "comm/remote_control.h"
#include "comm/server_info.h"
#include "shell/main_window_services.h"

namespace shell {
struct AppContext;
}

namespace comm {

// The main program's data communication, as the program object sees it: the
// data servers' description (server information, hardware description), the
// device information intake, the data client with its links and its line
// dispatcher, and the remote-control port. It offers the main window's
// data-server commands and the links the subsystems above send through.
//
// The data client comes second (`createDataClient`): its lines go to
// receivers of the subsystems above (the measurement controls, the row
// intake), and the measurement controls exist only once the main window does.
class CommModule : public QObject, public shell::DataServerService, public DataLinks {
    Q_OBJECT

public:
    // `app` must outlive the module.
    explicit CommModule(shell::AppContext& app, QObject* parent = nullptr);
    ~CommModule() override;

    ServerInfo& serverInfo() { return m_info; }
    HardwareDescription& hardware() { return m_hardware; }
    DeviceInfo& deviceInfo() { return m_deviceInfo; }
    RemoteControl& remoteControl() { return m_remote; }

    // Creates the data client. `receivers` are those of the subsystems above;
    // the device information and the remote-control commands are this
    // module's own, and the remote-control port takes over the client's
    // listener at its load. `programFolder` is where local server programs are
    // looked for. `host` must outlive the client.
    void createDataClient(DataClientHost& host, LineReceivers receivers,
                          const frmDataClient::Timing& timing, const QString& programFolder);
    frmDataClient& dataClient() { return *m_client; }
    frmDataClient* dataClientIfCreated() { return m_client.get(); }
    // Loads the data client: its links connect and the remote-control port opens.
    void load();
    // Destroys the data client before the main window goes; its links report
    // their last states while they go, and nothing may act on them.
    void releaseDataClient();

    // What the remote-control port reaches in the subsystems above; its device
    // information is this module's own. `clock` gives a client comment's time
    // (null: the system clock).
    void setRemoteServices(RemoteControlServices services, const shell::Clock* clock);

    // --- shell::DataServerService; OpenServer also serves DataLinks ---
    void OpenServer(const QString& serverName) override;
    void showDataClientWindow() override;
    void disconnectDataLinks() override;
    void unloadDataClient() override;

    // --- DataLinks ---
    void sendOnPrimary(const QByteArray& message) override;
    void sendOnAdditional(const QByteArray& message) override;
    void showPayload(const QString& payload) override;

private:
    shell::AppContext& m_app;
    ServerInfo m_info;
    HardwareDescription m_hardware;
    DeviceInfo m_deviceInfo;
    RemoteControl m_remote;
    std::unique_ptr<frmDataClient> m_client;
};

}  // namespace comm
