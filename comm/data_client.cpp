/*
 * Keeps three data-server links alive and opens the remote-control listener, driven by timers and
 * state signals. A link that reports a failed or lost state arms its reconnect timer; the tick has
 * the launcher start a local server if needed, and the end of that start arms a short delay after
 * which the link connects. A link that comes up stops its reconnect timer, asks for the device
 * descriptions and repeats that on a second timer until the server's context menu has arrived. The
 * UnloadingAll flag keeps them from starting or connecting anything during shut-down.
 */
#include "comm/data_client.h"

#include <QDebug>
#include <QCoreApplication>
#include <cmath>
#include <limits>

#include "comm/data_client_host.h"
#include "comm/device_info.h"
#include "comm/server_info.h"
#include "comm/wire_protocol.h"
#include "shell/app_context.h"
#include "shell/helpers.h"
#include "shell/number_text.h"
#include "shell/settings_keys.h"

namespace comm {

namespace {

const QString kConnected = QStringLiteral("Connected");
const QString kConnecting = QStringLiteral("Connecting");
const QString kRemote = QStringLiteral("Remote");
const QString kNone = QStringLiteral("none");
const QString kLoopback = QStringLiteral("127.0.0.1");

// States in which a connect is on its way or done.
bool isUnderway(const QString& state) {
    return state == kConnected || state == kConnecting ||
           state == QLatin1String("Resolving Host") || state == QLatin1String("Host Resolved") ||
           state == QLatin1String("Connection Pending");
}

quint16 portNumber(const QString& text) {
    bool ok = false;
    // Text that is no number and a number above 65535 both give 0, so "70000" becomes 0 instead of
    // wrapping round to 4464.
    const uint port = wire::trimBlanks(text).toUInt(&ok);
    return ok && port <= 65535 ? static_cast<quint16>(port) : 0;
}

bool sameServer(const QString& a, const QString& b) {
    return LocalServerLauncher::plainName(a) == LocalServerLauncher::plainName(b);
}

}  // namespace

frmDataClient::frmDataClient(shell::AppContext& app, ServerInfo& info,
                             HardwareDescription& hardware, DataClientHost& host,
                             const LineReceivers& receivers, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_info(info),
      m_hardware(hardware),
      m_host(host),
      m_dispatcher(info, receivers, app.state.decimalChars) {
    // The dispatcher needs this object as its data client, which the caller could not fill in
    // before the object existed, so a completed copy replaces the receivers passed at
    // construction.
    LineReceivers rx = receivers;
    rx.dataClient = this;
    m_dispatcher.setReceivers(rx);

    // The order of the rows is the order by which dataLink() and the state handlers index m_links:
    // 0 primary, 1 additional, 2 third.
    const struct {
        int source;
        TCPControl* link;
        QTimer* reconnect;
        QTimer* infoRequest;
    } setup[] = {
        {kPrimarySource, &m_tcp, &m_tmrReconnect, &m_tmrServerData},
        {kAdditionalSource, &m_tcp2, &m_tmrReconnect2, &m_tmrServer2Data},
        {kThirdSource, &m_tcp3, &m_tmrReconnect3, &m_tmrServer3Data},
    };
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        // The lambdas below keep a reference to this element; that holds because the array is a
        // member of fixed size and its elements never move.
        DataLink& d = m_links[i];
        d.source = setup[i].source;
        d.link = setup[i].link;
        d.reconnect = setup[i].reconnect;
        d.infoRequest = setup[i].infoRequest;
        d.connectDelay.setSingleShot(true);
        connect(d.reconnect, &QTimer::timeout, this, [this, &d] { onReconnectTick(d); });
        connect(d.infoRequest, &QTimer::timeout, this, [this, &d] { onInfoRequestTick(d); });
        connect(&d.connectDelay, &QTimer::timeout, this, [this, &d] { connectUnlessUnderway(d); });
        // Rows cannot come while the server has not taken the registration
        // (for one, when its places are all taken): the user is told.
        connect(d.link, &TCPControl::registrationFailed, this, [this, &d](const QString& why) {
            if (m_app.state.UnloadingAll) return;
            const QString text =
                QStringLiteral("Data server %1 did not take this program's registration: %2")
                    .arg(LocalServerLauncher::plainName(serverName(d.source)), why);
            // The status bar at every try; the log once, until it registers.
            if (why != d.registrationFailure) qWarning().noquote() << "Orvane:" << text;
            d.registrationFailure = why;
            m_host.showLinkProblem(text);
        });
        connect(d.link, &TCPControl::ConnectStateChanged, this, [&d] {
            if (d.link->registered()) d.registrationFailure.clear();
        });
        m_dispatcher.attachLink(*d.link, d.source);
    }
    connect(&m_tcp, &TCPControl::ConnectStateChanged, this,
            &frmDataClient::tcp_ConnectStateChanged);
    connect(&m_tcp2, &TCPControl::ConnectStateChanged, this,
            &frmDataClient::tcp2_ConnectStateChanged);
    connect(&m_tcp3, &TCPControl::ConnectStateChanged, this,
            &frmDataClient::tcp3_ConnectStateChanged);

    connect(&m_launcher, &LocalServerLauncher::starting, this,
            [this](const QString& name, const QString&, qint64 pid) {
                m_host.showServerStatus(QStringLiteral("Starting data server tcp%1 ...")
                                            .arg(LocalServerLauncher::plainName(name)));
                emit ServerProgramStarted(name, pid);
            });
    connect(&m_launcher, &LocalServerLauncher::finished, this, &frmDataClient::onLauncherFinished);
    // A program started while the main program closes would outlive it.
    m_launcher.setStartAllowed([this] { return !m_app.state.UnloadingAll; });

    // A QTimer has an interval of 0 until told otherwise, so the defaults must be pushed into the
    // timers even when no caller sets a timing.
    setTiming(m_timing);
}

// Qt drops this object's connections by itself only in the QObject base destructor, which runs
// after the link members are gone. Disconnecting by receiver also removes the constructor's
// lambdas, since this object is their context.
frmDataClient::~frmDataClient() {
    // The links report their last state while they are destroyed; nothing
    // here may react to that any more.
    for (TCPControl* link : {&m_tcp, &m_tcp2, &m_tcp3, &m_tcpServer}) link->disconnect(this);
}

// The timers take new intervals here, and one that is running starts its countdown afresh. The
// connect and acquisition delays are read from m_timing at each use, so they need no step of their
// own.
void frmDataClient::setTiming(const Timing& timing) {
    m_timing = timing;
    for (QTimer* t : {&m_tmrReconnect, &m_tmrReconnect2, &m_tmrReconnect3, &m_tmrReconnectServer}) {
        t->setInterval(timing.reconnectMs);
    }
    for (QTimer* t : {&m_tmrServerData, &m_tmrServer2Data, &m_tmrServer3Data}) {
        t->setInterval(timing.infoRequestMs);
    }
    m_launcher.setPollInterval(timing.serverPollMs);
    m_launcher.setWaitLimit(timing.serverWaitLimitMs);
}

// ---- Settings of the links -------------------------------------------------------

QString& frmDataClient::serverName(int source) const {
    // The reference leads into the application's settings, so a caller that assigns to it changes
    // the configured name itself. A source that is neither additional nor third falls back to the
    // primary.
    shell::ServerSettings& s = m_app.servers;
    if (source == kAdditionalSource) return s.AdditionalServer;
    if (source == kThirdSource) return s.ThirdServer;
    return s.PrimaryServer;
}

QString frmDataClient::serverIP(int source) const {
    const shell::ServerSettings& s = m_app.servers;
    if (source == kAdditionalSource) return s.AdditionalIP;
    if (source == kThirdSource) return s.ThirdIP;
    return s.PrimaryIP;
}

QString frmDataClient::serverPort(int source) const {
    const shell::ServerSettings& s = m_app.servers;
    if (source == kAdditionalSource) return s.AdditionalPort;
    if (source == kThirdSource) return s.ThirdPort;
    return s.PrimaryPort;
}

frmDataClient::DataLink& frmDataClient::dataLink(int source) {
    if (source == kAdditionalSource) return m_links[1];
    if (source == kThirdSource) return m_links[2];
    return m_links[0];
}

TCPControl* frmDataClient::link(int source) {
    switch (source) {
        case kPrimarySource:
            return &m_tcp;
        case kAdditionalSource:
            return &m_tcp2;
        case kRemoteControlSource:
            return &m_tcpServer;
        case kThirdSource:
            return &m_tcp3;
        default:
            return nullptr;
    }
}

// A "Remote" server is reached at its address; every other one runs here.
void frmDataClient::applyLinkSettings(DataLink& d) {
    const QString& name = serverName(d.source);
    d.link->setRemoteComputer(name == kRemote ? serverIP(d.source) : kLoopback);
    d.link->setPortNr(serverPort(d.source));
}

// ---- Load and unload ----------------------------------------------------------------

void frmDataClient::Form_Load() {
    // The ID name tells the servers which main program on which computer
    // this is; the process id stands in for the window handle.
    QString local = m_tcp.LocalIP();
    local.replace(QLatin1Char('.'), QLatin1Char('/'));
    const QString id =
        QStringLiteral("Orvane") + local + QString::number(QCoreApplication::applicationPid());
    for (DataLink& d : m_links) {
        d.link->setIDName(id);
        applyLinkSettings(d);
    }

    // The primary connects whatever its name is; the other two connect only when a server is
    // named. An empty name of theirs is written back to the settings as "none", so later
    // comparisons find one spelling.
    m_tcp.Connect();
    for (int source : {kAdditionalSource, kThirdSource}) {
        QString& name = serverName(source);
        if (name.isEmpty()) name = kNone;
        if (name != kNone) dataLink(source).link->Connect();
    }

    namespace opt = shell::keys::options;
    const bool portValid = m_tcpServer.setPortNr(
        m_app.store.read(shell::keys::kOptions, opt::kServerPort.key(), opt::kServerPort.def()));
    // The handler gets the listener before the two checks below, so it holds the listener and its
    // timer even when the port stays closed at load.
    if (m_remoteHandler) m_remoteHandler->attachListener(m_tcpServer, m_tmrReconnectServer);
    if (m_app.store.read(shell::keys::kOptions, opt::kOpenPort.key(), opt::kOpenPort.def()) ==
        QLatin1String("0")) {
        return;
    }
    // A port setting that is no port number opens nothing rather than some
    // other program's port.
    if (portValid) m_tcpServer.Connect(true);
}

bool frmDataClient::Form_Unload() {
    if (!m_app.state.UnloadingAll) {
        m_shown = false;
        return false;
    }
    for (QTimer* t : {&m_tmrReconnect, &m_tmrReconnect2, &m_tmrReconnect3, &m_tmrReconnectServer,
                      &m_tmrServerData, &m_tmrServer2Data, &m_tmrServer3Data}) {
        t->stop();
    }
    // A pending delay would still fire after the timers above have stopped, and a set
    // awaitingStart would let a late launcher result arm the delay again through
    // onLauncherFinished.
    for (DataLink& d : m_links) {
        d.connectDelay.stop();
        d.awaitingStart = false;
    }
    return true;
}

void frmDataClient::disconnectDataLinks() {
    m_tcp.Connect(false, true);
    m_tcp2.Connect(false, true);
}

void frmDataClient::showPayload(const QString& payload) {
    if (!m_shown) return;
    m_text1 = payload;
    emit text1Changed(m_text1);
}

// ---- Local server programs --------------------------------------------------------

bool frmDataClient::OpenServer(const QString& Server) {
    if (m_app.state.UnloadingAll) return false;
    if (Server.isEmpty() || Server == kNone) {
        m_launcher.launch(Server, 0);
        return false;
    }
    if (Server == kRemote) {
        // Another computer's server is only connected to.
        connectLinkNamed(Server);
        emit OpenServerFinished(Server, true);
        return true;
    }
    int source = 0;
    // With the same name on two links, the first in this order supplies the port. Source numbers
    // start at 1, so 0 can mean that no link matched.
    for (int s : {kPrimarySource, kAdditionalSource, kThirdSource}) {
        if (serverName(s) == Server) {
            source = s;
            break;
        }
    }
    if (source == 0) {
        // Without a link of that name there is no port that would tell when
        // the program is ready, so it is not started.
        m_host.showServerStatus(QStringLiteral("Data server %1 is not configured").arg(Server));
        emit OpenServerFinished(Server, false);
        return false;
    }
    m_launcher.launch(Server, portNumber(serverPort(source)));
    // A launch that ends within the call is no longer waited for, so this gives false and
    // onReconnectTick knows that no later signal will come.
    return m_launcher.isWaiting(Server);
}

QString frmDataClient::statusText(const QString& serverName, LocalServerLauncher::Outcome outcome,
                                  const QString& programFolder) {
    using Outcome = LocalServerLauncher::Outcome;
    const QString name = LocalServerLauncher::plainName(serverName);
    switch (outcome) {
        case Outcome::Ready:
            return QStringLiteral("Data server %1 is ready").arg(name);
        case Outcome::NoServer:
            return QStringLiteral("No data server to start (none)");
        case Outcome::Refused:
            return QStringLiteral("Data server %1 refused: not a program name or no port")
                .arg(serverName);
        case Outcome::Missing:
            return QStringLiteral("Data server program tcp%1 not found in %2")
                .arg(name, programFolder);
        case Outcome::StartFailed:
            return QStringLiteral("Data server program tcp%1 could not be started").arg(name);
        case Outcome::TimedOut:
            return QStringLiteral("Data server %1 did not open its port").arg(name);
        case Outcome::NotAllowed:
            return QStringLiteral("Data server %1 not started: the program is closing").arg(name);
    }
    return QString();
}

// Only a ready server makes the named link connect at once. Links waiting from a reconnect tick go
// on after any outcome, even TimedOut: the tick stopped their reconnect timer, and the connect try
// is what brings the next state report that can arm it again. If the link is connecting by then,
// the delayed try does nothing.
void frmDataClient::onLauncherFinished(const QString& name, LocalServerLauncher::Outcome outcome) {
    const bool found = outcome == LocalServerLauncher::Outcome::Ready;
    m_host.showServerStatus(statusText(name, outcome, m_launcher.programFolder()));
    if (found) connectLinkNamed(name);
    emit OpenServerFinished(name, found);
    for (DataLink& d : m_links) {
        if (d.awaitingStart && sameServer(d.awaitedServer, name)) continueAfterStart(d);
    }
}

// The first link whose server carries the name; a link that is connected
// or connecting already is left as it is.
void frmDataClient::connectLinkNamed(const QString& Server) {
    for (int s : {kPrimarySource, kAdditionalSource, kThirdSource}) {
        if (serverName(s) == Server) {
            connectUnlessUnderway(dataLink(s));
            return;
        }
    }
}

void frmDataClient::connectUnlessUnderway(DataLink& d) {
    // Checked again here because the link may have come up, or shut-down may have begun, during
    // the delay before this call.
    if (m_app.state.UnloadingAll || isUnderway(d.link->ConnectState())) return;
    applyLinkSettings(d);
    d.link->Connect();
}

// ---- Reconnect and information requests ---------------------------------------------

void frmDataClient::enable(QTimer& timer) {
    // Calling start() on a running timer would begin its interval anew, so state reports closer
    // together than the interval could put the tick off for good.
    if (!timer.isActive()) timer.start();
}

void frmDataClient::onReconnectTick(DataLink& d) {
    // The timers repeat, so each tick stops its own and leaves it to a later state report to arm
    // the next try.
    d.reconnect->stop();
    if (m_app.state.UnloadingAll) return;
    const QString state = d.link->ConnectState();
    // The additional link also lets a connect under way finish.
    if (d.source == kAdditionalSource ? isUnderway(state) : state == kConnected) return;
    // The primary goes on even with an empty name or "none": OpenServer starts nothing, and the
    // link is still tried at the local address after the delay. This matches Form_Load, which
    // connects it regardless.
    QString& name = serverName(d.source);
    if (d.source != kPrimarySource) {
        if (name.isEmpty()) name = kNone;
        if (name == kNone) return;
    }
    if (name == kRemote) {
        continueAfterStart(d);
        return;
    }
    // Both fields are set before OpenServer in case the launcher finishes inside that call.
    // onLauncherFinished then clears awaitingStart and arms the delay, and the check below does
    // not arm it again. When false comes back with the flag still set, no signal is due, so the
    // tick goes on by itself.
    d.awaitingStart = true;
    d.awaitedServer = name;
    if (!OpenServer(name) && d.awaitingStart) continueAfterStart(d);
}

void frmDataClient::continueAfterStart(DataLink& d) {
    d.awaitingStart = false;
    d.connectDelay.start(d.source == kPrimarySource ? m_timing.primaryConnectDelayMs
                                                    : m_timing.connectDelayMs);
}

void frmDataClient::onInfoRequestTick(DataLink& d) {
    const QString* menu = m_info.contextMenu(d.source);
    // A null pointer ends the tick too. Once the menu has content the ticks do nothing, yet the
    // timer runs on until stopInfoRequestTimer or Form_Unload stops it.
    if (!menu || !menu->isEmpty()) return;
    if (d.source == kPrimarySource) m_tcp.SendBytes(wire::settingsRequest());
    sendDeviceRequests(*d.link, d.source != kThirdSource);
}

// The third server has no channels to describe.
void frmDataClient::sendDeviceRequests(TCPControl& link, bool withChannelInfo) {
    namespace key = wire::key;
    if (withChannelInfo) link.SendBytes(wire::requestMessage(key::kChnInfo));
    link.SendBytes(wire::requestMessage(key::kDeviceIcon));
    link.SendBytes(wire::requestMessage(key::kSendContextMenu));
    link.SendBytes(wire::requestMessage(key::kCommandDict));
}

// Stopping lasts for the current connection only: the state handlers start the timer again at the
// next "Connected" report.
void frmDataClient::stopInfoRequestTimer(int source) {
    switch (source) {
        case kPrimarySource:
            m_tmrServerData.stop();
            break;
        case kAdditionalSource:
            m_tmrServer2Data.stop();
            break;
        case kThirdSource:
            m_tmrServer3Data.stop();
            break;
        default:
            break;
    }
}

void frmDataClient::sendOnPrimaryLink(const QByteArray& message) { m_tcp.SendBytes(message); }

QByteArray frmDataClient::acquisitionRequest() const {
    bool ok = false;
    const double seconds =
        shell::readNumber(m_host.acquisitionRateText(), m_app.state.decimalChars, &ok);
    if (!ok || !std::isfinite(seconds)) return QByteArray();
    // Halves go to the even neighbour.
    const double ms = std::nearbyint(seconds * 1000.0);
    // The range is checked before the cast, as converting a double that does not fit an int is
    // undefined. 0.5 s gives 500; 0.0625 s gives 62.5 and so 62; 3000000 s gives 3000000000, above
    // the int limit, and yields an empty request.
    if (ms < 0 || ms > std::numeric_limits<int>::max()) return QByteArray();
    return wire::analogInMessage(static_cast<int>(ms));
}

// ---- Link states ----------------------------------------------------------------------

void frmDataClient::tcp_ConnectStateChanged(const QString& State) {
    // Only the primary drops a repeated state, so its requests go out once per change and
    // m_primaryGeneration counts changes, not signals.
    if (m_app.state.UnloadingAll || State == m_lastPrimaryState) return;
    m_lastPrimaryState = State;
    ++m_primaryGeneration;
    DataLink& d = m_links[0];

    m_host.setLinkStatusLabel(kPrimarySource, QStringLiteral("..."));
    if (m_host.optionsDialogVisible()) {
        m_host.setLinkStatusLabel(kPrimarySource, m_tcp.ConnectState());
    }
    if (State == kConnected) {
        m_tmrReconnect.stop();
        enable(m_tmrServerData);
        if (m_host.acquisitionActive()) {
            // The server gets a moment after the registration before the
            // acquisition request; the other requests follow it.
            const quint64 generation = m_primaryGeneration;
            // Suppose the link connects as report 5 and drops as report 6 within the wait: the
            // callback still carries 5, and sendPrimaryRequests discards it. With this object as
            // context, the callback also cannot run after its destruction.
            QTimer::singleShot(m_timing.acquisitionDelayMs, this,
                               [this, generation] { sendPrimaryRequests(generation); });
        } else {
            sendDeviceRequests(m_tcp, true);
        }
    }
    if (State != kConnected && State != kConnecting) enable(m_tmrReconnect);
    hardwareNotice(d, State);
}

void frmDataClient::sendPrimaryRequests(quint64 generation) {
    // The link has reported another state meanwhile: that report rules.
    if (generation != m_primaryGeneration || m_app.state.UnloadingAll) return;
    // Asked again because the acquisition may have ended during the wait; the device requests are
    // due either way.
    if (m_host.acquisitionActive()) {
        const QByteArray request = acquisitionRequest();
        if (!request.isEmpty()) m_tcp.SendBytes(request);
    }
    sendDeviceRequests(m_tcp, true);
}

void frmDataClient::tcp2_ConnectStateChanged(const QString& State) {
    if (m_app.state.UnloadingAll) return;
    const QString& name = m_app.servers.AdditionalServer;
    if (name.isEmpty() || name == kNone) {
        m_tmrReconnect2.stop();
        return;
    }
    DataLink& d = m_links[1];
    if (m_host.optionsDialogVisible()) {
        m_host.setLinkStatusLabel(kAdditionalSource, m_tcp2.ConnectState());
    }
    if (State != kConnected) {
        // The commands belong to the connection that ended; sendDeviceRequests asks for them again
        // at the next "Connected".
        m_info.AdditionalCommandDict.clear();
        if (State != kConnecting) enable(m_tmrReconnect2);
    } else {
        m_tmrReconnect2.stop();
        // The reset comes before the requests go out, so it cannot wipe the answers to them.
        shell::ResetServerInfo(additionalServerState(m_hardware, m_info));
        sendDeviceRequests(m_tcp2, true);
        enable(m_tmrServer2Data);
        if (m_host.acquisitionActive()) {
            // Without oversampling the request carries 0, whatever the rate box holds; with it, an
            // unusable rate means that no request is sent. Unlike the primary, this link sends it
            // at once, after the device requests.
            const QByteArray request =
                m_host.oversamplingChecked() ? acquisitionRequest() : wire::analogInMessage(0);
            if (!request.isEmpty()) m_tcp2.SendBytes(request);
        }
    }
    hardwareNotice(d, State);
}

void frmDataClient::tcp3_ConnectStateChanged(const QString& State) {
    if (m_app.state.UnloadingAll) return;
    const QString& name = m_app.servers.ThirdServer;
    if (name.isEmpty() || name == kNone) {
        m_tmrReconnect3.stop();
        return;
    }
    DataLink& d = m_links[2];
    if (m_host.optionsDialogVisible()) {
        m_host.setLinkStatusLabel(kThirdSource, m_tcp3.ConnectState());
    }
    if (State != kConnected) {
        m_info.ThirdCommandDict.clear();
        if (State != kConnecting) enable(m_tmrReconnect3);
    } else {
        m_tmrReconnect3.stop();
        sendDeviceRequests(m_tcp3, false);
        enable(m_tmrServer3Data);
    }
    hardwareNotice(d, State);
}

// The hardware tree shows which servers are reachable: it is rebuilt when a
// link comes up or goes down.
void frmDataClient::hardwareNotice(DataLink& d, const QString& State) {
    // Only a change of this flag counts: "Connecting" to "Connected" asks for one rebuild, while a
    // repeated "Connected" or a failed try from "Connecting" asks for none.
    const bool connected = State == kConnected;
    if (connected != d.connected) requestHardwareUpdate();
    d.connected = connected;
}

void frmDataClient::requestHardwareUpdate() {
    if (HardwareTreeReceiver* tree = m_dispatcher.receivers().hardwareTree) {
        tree->requestHardwareUpdate();
    }
}

}  // namespace comm
