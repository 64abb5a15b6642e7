/*
 * Ties the data servers' descriptions, the device information intake, the data client and the
 * remote-control port into one object and forwards the main window's commands to the client. The
 * client exists only between createDataClient and releaseDataClient; outside that span the
 * forwarding methods do nothing. The remote-control port uses the client's line dispatcher, so
 * that pointer is set and cleared along with the client.
 */
#include "comm/comm_module.h"

#include <utility>

#include "comm/tcp_control.h"
#include "shell/app_context.h"

namespace comm {

namespace {
const QString kConnected = QStringLiteral("Connected");
}  // namespace

CommModule::CommModule(shell::AppContext& app, QObject* parent)
    : QObject(parent), m_app(app), m_deviceInfo(m_hardware, nullptr), m_remote(app, m_info) {}

CommModule::~CommModule() { releaseDataClient(); }

void CommModule::createDataClient(DataClientHost& host, LineReceivers receivers,
                                  const frmDataClient::Timing& timing,
                                  const QString& programFolder) {
    if (!receivers.deviceInfo) receivers.deviceInfo = &m_deviceInfo;
    if (!receivers.commands) receivers.commands = &m_remote;
    m_client = std::make_unique<frmDataClient>(m_app, m_info, m_hardware, host, receivers);
    m_client->setTiming(timing);
    m_client->setProgramFolder(programFolder);
    m_remote.setLineDispatcher(&m_client->dispatcher());
    m_client->setRemoteControlHandler(&m_remote);
}

void CommModule::load() {
    if (m_client) m_client->Form_Load();
}

void CommModule::releaseDataClient() {
    // The dispatcher is a member of the client, so the remote-control port must let go of it
    // before reset() destroys it.
    m_remote.setLineDispatcher(nullptr);
    m_client.reset();
}

void CommModule::setRemoteServices(RemoteControlServices services, const shell::Clock* clock) {
    if (!services.deviceInfo) services.deviceInfo = &m_deviceInfo;
    m_remote.setServices(services);
    m_remote.setClock(clock);
}

void CommModule::OpenServer(const QString& serverName) {
    if (!m_client) return;
    const shell::ServerSettings& sv = m_app.servers;
    // A connected link is the sign that its server program runs.
    const std::pair<const QString*, TCPControl*> links[] = {
        {&sv.PrimaryServer, &m_client->tcp()},
        {&sv.AdditionalServer, &m_client->tcp2()},
        {&sv.ThirdServer, &m_client->tcp3()},
    };
    for (const auto& [name, link] : links) {
        // Only the first link with this name counts, in the order primary, additional, third, as
        // in the client's own lookup. If it is not connected, the request still goes to the
        // client, which also reports a name that no link carries.
        if (*name == serverName) {
            if (link->ConnectState() == kConnected) return;
            break;
        }
    }
    m_client->OpenServer(serverName);
}

void CommModule::showDataClientWindow() {
    if (m_client) m_client->show();
}

void CommModule::disconnectDataLinks() {
    if (m_client) m_client->disconnectDataLinks();
}

void CommModule::unloadDataClient() {
    if (m_client) m_client->Form_Unload();
}

void CommModule::sendOnPrimary(const QByteArray& message) {
    if (m_client) m_client->tcp().SendBytes(message);
}

void CommModule::sendOnAdditional(const QByteArray& message) {
    if (m_client) m_client->tcp2().SendBytes(message);
}

void CommModule::showPayload(const QString& payload) {
    if (m_client) m_client->showPayload(payload);
}

}  // namespace comm
