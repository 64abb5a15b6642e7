#include "comm/tcp_control.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QPointer>
#include <QSignalBlocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "comm/wire_protocol.h"
#include "shell/codepage.h"
#include "shell/text_limits.h"

namespace comm {

struct TCPControl::Client {
    QTcpSocket* socket = nullptr;
    QString tag;  // the name the client registered
    StreamFramer framer;
    QElapsedTimer connected;  // since the connection was accepted
    // Since the client last asked something or was served a standing request.
    QElapsedTimer lastActive;
    // Messages taken from the connection but not handed on yet: they wait
    // while the replies to the earlier ones wait to be read.
    std::deque<StreamFramer::Frame> waiting;
    bool pauseLogged = false;
};

namespace {

constexpr int kStateClosed = 0;
constexpr int kStateListening = 2;

int stateNumberOf(QAbstractSocket::SocketState state) {
    switch (state) {
        case QAbstractSocket::UnconnectedState:
            return kStateClosed;
        case QAbstractSocket::BoundState:
            return 1;
        case QAbstractSocket::ListeningState:
            return kStateListening;
        case QAbstractSocket::HostLookupState:
            return 4;
        case QAbstractSocket::ConnectingState:
            return 6;
        case QAbstractSocket::ConnectedState:
            return 7;
        case QAbstractSocket::ClosingState:
            return 8;
    }
    return 9;
}

bool isBlank(const QByteArray& message) {
    for (char c : message) {
        if (c != ' ') return false;
    }
    return true;
}

// Closes at once, without the socket's own signals; what was handed to Send
// before is written out first where the system takes it.
void closeQuietly(QTcpSocket* socket) {
    const QSignalBlocker blocker(socket);
    if (socket->state() == QAbstractSocket::ConnectedState) socket->flush();
    socket->abort();
}

}  // namespace

TCPControl::TCPControl(QObject* parent) : QObject(parent) {
    m_registrationCheck = new QTimer(this);
    m_registrationCheck->setSingleShot(true);
    // A coarse timer may fire early and find nobody's time up yet.
    m_registrationCheck->setTimerType(Qt::PreciseTimer);
    connect(m_registrationCheck, &QTimer::timeout, this, &TCPControl::closeLateRegistrations);
    m_registrationAnswer = new QTimer(this);
    m_registrationAnswer->setSingleShot(true);
    connect(m_registrationAnswer, &QTimer::timeout, this, &TCPControl::onRegistrationDue);
}

TCPControl::~TCPControl() { fullDisconnect(); }

void TCPControl::setIDName(const QString& name) {
    m_idName = name;
    m_tag0 = name;
}

bool TCPControl::setPortNr(const QString& port) {
    bool ok = false;
    const uint value = wire::trimBlanks(port).toUInt(&ok);
    if (!ok || value > 65535) return false;
    m_port = static_cast<quint16>(value);
    return true;
}

quint16 TCPControl::listeningPort() const {
    return m_server && m_server->isListening() ? m_server->serverPort() : 0;
}

QString TCPControl::LocalIP() const {
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        return m_socket->localAddress().toString();
    }
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    }
    return QStringLiteral("127.0.0.1");
}

QString TCPControl::LocalHostName() const { return QHostInfo::localHostName(); }

int TCPControl::stateNumber() const {
    if (m_serverMode) return m_server && m_server->isListening() ? kStateListening : kStateClosed;
    return m_socket ? stateNumberOf(m_socket->state()) : kStateClosed;
}

QString TCPControl::ConnectState() const { return StateText(stateNumber()); }

QString TCPControl::StateText(int state) {
    switch (state) {
        case 0:
            return QStringLiteral("Closed");
        case 1:
            return QStringLiteral("Open");
        case 2:
            return QStringLiteral("Listening");
        case 3:
            return QStringLiteral("Connection Pending");
        case 4:
            return QStringLiteral("Resolving Host");
        case 5:
            return QStringLiteral("Host Resolved");
        case 6:
            return QStringLiteral("Connecting");
        case 7:
            return QStringLiteral("Connected");
        case 8:
            return QStringLiteral("Closing");
        case 9:
            return QStringLiteral("Error");
        default:
            return QStringLiteral("ERROR: UNKNOWN SOCKET STATE");
    }
}

int TCPControl::ConnectedClients() const {
    if (!m_serverMode) return 0;
    int n = 0;
    for (int i = 1; i <= kMaxClients; ++i) {
        if (m_clients[i]) ++n;
    }
    return n;
}

QString TCPControl::ClientIDName(int Index) const {
    if (Index == 0) return m_tag0;
    if (Index < 0) return QString();
    int n = 0;
    for (int i = 1; i <= kMaxClients; ++i) {
        const Client* c = m_clients[i].get();
        if (c && c->socket->state() == QAbstractSocket::ConnectedState && ++n == Index) {
            return c->tag;
        }
    }
    return QString();
}

void TCPControl::setFramerOptions(const StreamFramer::Options& options) {
    m_framerOptions = options;
    m_framer.setOptions(options);
    for (auto& c : m_clients) {
        if (c) c->framer.setOptions(options);
    }
}

void TCPControl::Connect(bool AsServer, bool Disconnect) {
    if (m_idName.isEmpty()) setIDName(QStringLiteral("unnamed"));
    if (Disconnect) {
        fullDisconnect();
    } else if (!AsServer) {
        connectAsClient();
    } else {
        listen();
    }
    emit ConnectStateChanged(ConnectState());
}

void TCPControl::fullDisconnect() {
    for (int i = 1; i <= kMaxClients; ++i) {
        if (m_clients[i]) removeClient(i);
    }
    if (m_server) m_server->close();
    closeClientSocket();
    m_tag0 = m_idName;
    m_serverMode = false;
}

void TCPControl::closeClientSocket() {
    m_clientLinkUp = false;
    m_serverAnswered = false;
    m_registrationAnswer->stop();
    ++m_clientGeneration;
    if (m_socket) closeQuietly(m_socket);
    m_framer.reset();
    m_clientFrames.clear();
}

void TCPControl::connectAsClient() {
    // Leaving server mode ends its connections as well.
    for (int i = 1; i <= kMaxClients; ++i) {
        if (m_clients[i]) removeClient(i);
    }
    if (m_server) m_server->close();
    m_serverMode = false;
    closeClientSocket();
    m_tag0 = m_idName;
    if (wire::trimBlanks(m_remoteComputer).isEmpty()) {
        m_remoteComputer = QStringLiteral("127.0.0.1");
    }
    if (!m_socket) {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, &TCPControl::onClientConnected);
        connect(m_socket, &QTcpSocket::readyRead, this, &TCPControl::onClientSocketData);
        connect(m_socket, &QTcpSocket::disconnected, this, &TCPControl::onClientSocketClosed);
        connect(m_socket, &QTcpSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError e) { onClientSocketError(e); });
    }
    m_framer.setOptions(m_framerOptions);
    m_socket->connectToHost(m_remoteComputer, m_port);
}

void TCPControl::listen() {
    if (m_socket) closeClientSocket();
    m_serverMode = true;
    m_tag0 = m_idName;
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &TCPControl::acceptConnections);
        connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError e) {
            emit Error(m_tag0, e, m_server->errorString());
            fullDisconnect();
            emit ConnectStateChanged(ConnectState());
        });
    }
    if (m_server->isListening()) return;
    if (!m_server->listen(m_listenAddress, m_port)) {
        emit Error(m_tag0, 1, QStringLiteral("Port already in use"));
    }
}

bool TCPControl::Send(const QString& Message, const QString& ExclusiveRecipient) {
    return SendBytes(shell::toCp1252(Message), ExclusiveRecipient);
}

bool TCPControl::SendBytes(const QByteArray& Message, const QString& ExclusiveRecipient) {
    if (isBlank(Message)) return true;
    if (!m_serverMode) {
        if (m_socket) sendOn(m_socket, Message);
        return true;
    }
    // Every client present is reached, however the slots were freed and taken.
    for (int i = 1; i <= kMaxClients; ++i) {
        Client* c = m_clients[i].get();
        if (!c) continue;
        if (ExclusiveRecipient.isEmpty()) {
            sendToClient(i, Message);
        } else if (c->tag == ExclusiveRecipient) {
            sendToClient(i, Message);
            break;
        }
    }
    return true;
}

bool TCPControl::sendToClient(int slot, const QByteArray& message) {
    Client& c = *m_clients[slot];
    if (c.socket->state() != QAbstractSocket::ConnectedState) return false;
    if (c.socket->bytesToWrite() + message.size() > m_queueCloseBytes) {
        closeClient(slot, QStringLiteral("%1 bytes wait to be sent to it: it does not read what "
                                         "it is sent")
                              .arg(c.socket->bytesToWrite()));
        return false;
    }
    return sendOn(c.socket, message);
}

void TCPControl::setQueueLimits(qint64 pauseBytes, qint64 closeBytes) {
    m_queuePauseBytes = std::max<qint64>(1, pauseBytes);
    m_queueCloseBytes = std::max(m_queuePauseBytes, closeBytes);
}

qint64 TCPControl::queuedFor(const QString& name) const {
    for (int i = 1; i <= kMaxClients; ++i) {
        const Client* c = m_clients[i].get();
        if (c && c->tag == name) return c->socket->bytesToWrite();
    }
    return 0;
}

void TCPControl::noteClientServed(const QString& name) {
    if (name.isEmpty()) return;
    for (int i = 1; i <= kMaxClients; ++i) {
        Client* c = m_clients[i].get();
        // A client that does not read what it is served is not in use.
        if (c && c->tag == name && !queueFull(*c)) c->lastActive.restart();
    }
}

bool TCPControl::sendOn(QTcpSocket* socket, const QByteArray& message) {
    if (socket->state() != QAbstractSocket::ConnectedState) return false;
    const bool taken = socket->write(message) == message.size();
    // Handed to the system now, as far as it takes it without waiting, rather
    // than in a turn of the event loop of its own.
    socket->flush();
    return taken;
}

// ---- Client mode ------------------------------------------------------------

void TCPControl::onClientConnected() {
    m_clientLinkUp = true;
    m_serverAnswered = false;
    m_registrationAnswer->start(m_registrationMs);
    sendOn(m_socket, wire::senderIdMessage(m_idName));
    // Stands in for the report at the end of Connect once the connection is up.
    emit ConnectStateChanged(ConnectState());
}

void TCPControl::onClientSocketData() {
    std::vector<StreamFramer::Frame> frames;
    m_framer.feed(m_socket->readAll(), frames);
    for (StreamFramer::Frame& f : frames) m_clientFrames.push_back(std::move(f));
    scheduleHandOn();
}

void TCPControl::scheduleHandOn() {
    // Handed on from a posted event rather than from the arrival itself: the
    // event loop lets timers have their turn after every posted event, but
    // not while sockets keep reporting data, as they do after a backlog.
    if (m_handOnPosted || m_clientFrames.empty()) return;
    m_handOnPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_handOnPosted = false;
            handOnClientFrames(false);
        },
        Qt::QueuedConnection);
}

void TCPControl::handOnClientFrames(bool all) {
    // What has arrived is handed on in one go, but for no longer than a slice
    // at a time: after a backlog the rest follows once the other events have
    // had their turn, so timers and input stay on time whatever the link
    // delivers. Messages keep their order; a handler that runs an event loop
    // of its own meets the following messages in it, in order.
    QElapsedTimer slice;
    slice.start();
    const quint64 generation = m_clientGeneration;
    while (!m_clientFrames.empty()) {
        // A handler may have closed or reopened the link: the rest is stale
        // (and was dropped with it).
        if (generation != m_clientGeneration) return;
        if (!all && slice.elapsed() >= kHandOnSliceMs) {
            scheduleHandOn();
            return;
        }
        const StreamFramer::Frame f = std::move(m_clientFrames.front());
        m_clientFrames.pop_front();
        const QString sender = m_tag0;
        if (f.kind == StreamFramer::Frame::Kind::Resume) {
            emit ResumeIN(sender);
        } else if (const auto name = wire::registrationName(f.bytes, wire::kServerId)) {
            m_tag0 = *name;
            m_serverAnswered = true;
            m_registrationAnswer->stop();
            emit ConnectStateChanged(ConnectState());
        } else if (wire::registrationName(f.bytes, wire::kSenderId)) {
            emit ConnectStateChanged(ConnectState());
        } else {
            emit MessageIN(sender, f.bytes);
        }
    }
}

void TCPControl::onClientSocketClosed() {
    if (!m_clientLinkUp) return;
    if (m_socket->bytesAvailable() > 0) onClientSocketData();
    // Everything the server sent before it closed is handed on before the
    // link reports itself closed.
    if (m_clientLinkUp) handOnClientFrames(true);
    if (!m_clientLinkUp) return;
    const bool refused = !m_serverAnswered;
    fullDisconnect();
    if (refused) {
        emit registrationFailed(
            QStringLiteral("the server closed the connection before it answered the registration"));
    }
    emit ConnectStateChanged(ConnectState());
}

void TCPControl::onClientSocketError(int error) {
    // A close by the server also reports itself as disconnected().
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    const bool refused = m_clientLinkUp && !m_serverAnswered;
    emit Error(m_tag0, error, m_socket->errorString());
    fullDisconnect();
    if (refused) {
        emit registrationFailed(
            QStringLiteral("the connection failed before the server answered the registration"));
    }
    emit ConnectStateChanged(ConnectState());
}

void TCPControl::onRegistrationDue() {
    if (m_serverMode || !m_clientLinkUp || m_serverAnswered) return;
    emit registrationFailed(QStringLiteral("the server has not answered the registration"));
}

// ---- Server mode ------------------------------------------------------------

void TCPControl::acceptConnections() {
    while (m_server->hasPendingConnections()) {
        QTcpSocket* s = m_server->nextPendingConnection();
        int slot = 1;
        while (slot <= kMaxClients && m_clients[slot]) ++slot;
        if (slot > kMaxClients) slot = makeRoomForConnection();
        if (slot == 0) {
            closeQuietly(s);
            s->deleteLater();
            continue;
        }
        auto c = std::make_unique<Client>();
        c->socket = s;
        c->framer.setOptions(m_framerOptions);
        c->connected.start();
        c->lastActive.start();
        // While a client's requests are not read, they wait in the system
        // rather than in this program.
        s->setReadBufferSize(kClientReadBufferBytes);
        m_clients[slot] = std::move(c);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onPeerData(s); });
        connect(s, &QTcpSocket::bytesWritten, this, [this, s] { onPeerWritten(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] { onPeerClosed(s); });
        connect(s, &QTcpSocket::errorOccurred, this,
                [this, s](QAbstractSocket::SocketError e) { onPeerError(s, e); });
    }
    scheduleRegistrationCheck();
}

int TCPControl::makeRoomForConnection() {
    // The unregistered connection that has waited longest goes; when every
    // place is registered, the client idle the longest.
    int oldest = 0;
    int idlest = 0;
    for (int i = 1; i <= kMaxClients; ++i) {
        const Client* c = m_clients[i].get();
        if (!c) continue;
        if (c->tag.isEmpty()) {
            if (oldest == 0 || c->connected.elapsed() > m_clients[oldest]->connected.elapsed())
                oldest = i;
        } else if (idlest == 0 ||
                   c->lastActive.elapsed() > m_clients[idlest]->lastActive.elapsed()) {
            idlest = i;
        }
    }
    if (oldest != 0) {
        removeClient(oldest);
        return oldest;
    }
    if (idlest != 0) {
        closeClient(idlest,
                    QStringLiteral("all %1 places are taken and it has been idle the longest "
                                   "(%2 s); a new connection takes its place")
                        .arg(kMaxClients)
                        .arg(m_clients[idlest]->lastActive.elapsed() / 1000));
    }
    return idlest;
}

void TCPControl::closeClient(int slot, const QString& why) {
    const Client* c = m_clients[slot].get();
    if (!c) return;
    qWarning().noquote() << m_idName + QStringLiteral(": client") << '"' + shell::excerpt(c->tag) + '"'
                         << QStringLiteral("closed:") << why;
    removeClient(slot);
    reportStateLater();
}

void TCPControl::reportStateLater() {
    // Reported once the step that closed the client is over: its owner
    // re-sends to the clients, which must not happen inside a send.
    if (m_stateReportPosted) return;
    m_stateReportPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_stateReportPosted = false;
            if (m_serverMode) emit ConnectStateChanged(ConnectState());
        },
        Qt::QueuedConnection);
}

void TCPControl::setRegistrationTimeoutMs(int ms) {
    m_registrationMs = std::max(0, ms);
    scheduleRegistrationCheck();
}

void TCPControl::closeLateRegistrations() {
    closeUnregisteredClients(m_registrationMs);
    scheduleRegistrationCheck();
}

void TCPControl::scheduleRegistrationCheck() {
    qint64 next = -1;  // ms until the first unregistered connection's time is up
    for (int i = 1; i <= kMaxClients; ++i) {
        const Client* c = m_clients[i].get();
        if (!c || !c->tag.isEmpty()) continue;
        const qint64 left = std::max<qint64>(0, m_registrationMs - c->connected.elapsed());
        if (next < 0 || left < next) next = left;
    }
    if (next < 0) {
        m_registrationCheck->stop();
    } else {
        m_registrationCheck->start(static_cast<int>(next));
    }
}

int TCPControl::slotOf(const QTcpSocket* socket) const {
    for (int i = 1; i <= kMaxClients; ++i) {
        if (m_clients[i] && m_clients[i]->socket == socket) return i;
    }
    return -1;
}

int TCPControl::closeUnregisteredClients(qint64 minAgeMs) {
    if (!m_serverMode) return 0;
    int closed = 0;
    for (int i = 1; i <= kMaxClients; ++i) {
        const Client* c = m_clients[i].get();
        if (c && c->tag.isEmpty() && c->connected.elapsed() >= minAgeMs) {
            removeClient(i);
            ++closed;
        }
    }
    return closed;
}

void TCPControl::removeClient(int slot) {
    std::unique_ptr<Client> c = std::move(m_clients[slot]);
    if (!c) return;
    c->socket->disconnect(this);
    closeQuietly(c->socket);
    c->socket->deleteLater();
}

bool TCPControl::queueFull(const Client& c) const {
    return c.socket->bytesToWrite() >= m_queuePauseBytes;
}

void TCPControl::onPeerData(QTcpSocket* socket) {
    const int slot = slotOf(socket);
    if (slot < 1) return;
    Client& c = *m_clients[slot];
    // While its replies wait to be read, the client's further requests stay
    // where they are; onPeerWritten takes them up again.
    if (!c.waiting.empty() || queueFull(c)) return;
    std::vector<StreamFramer::Frame> frames;
    c.framer.feed(socket->readAll(), frames);
    // A handler may take in another arrival in the middle of its work. Only
    // frames handed on now belong to this arrival; ones that wait are not whole.
    const bool outer = m_wholeArrival;
    m_wholeArrival = frames.size() == 1 && !c.framer.holdsUnfinished();
    for (StreamFramer::Frame& f : frames) c.waiting.push_back(std::move(f));
    handOnPeerFrames(socket);
    m_wholeArrival = outer;
}

void TCPControl::onPeerWritten(QTcpSocket* socket) {
    int slot = slotOf(socket);
    if (slot < 1) return;
    // Taken up again once the client has read half of what waited for it.
    if (m_clients[slot]->socket->bytesToWrite() > m_queuePauseBytes / 2) return;
    if (m_clients[slot]->waiting.empty() && socket->bytesAvailable() == 0) return;
    handOnPeerFrames(socket);
    slot = slotOf(socket);
    if (slot >= 1 && m_clients[slot]->waiting.empty() && socket->bytesAvailable() > 0) {
        onPeerData(socket);
    }
}

void TCPControl::handOnPeerFrames(QTcpSocket* socket) {
    for (;;) {
        // A handler may have closed this client: the rest is stale.
        const int slot = slotOf(socket);
        if (slot < 1) return;
        Client& c = *m_clients[slot];
        if (c.waiting.empty()) return;
        if (m_incomingHeld && !m_departing) return;
        if (queueFull(c)) {
            // Said once for the connection, however often it catches up.
            if (!c.pauseLogged) {
                c.pauseLogged = true;
                qWarning().noquote()
                    << m_idName + QStringLiteral(": client") << '"' + shell::excerpt(c.tag) + '"'
                    << QStringLiteral("reads its replies slower than it asks; its requests wait "
                                      "until it has read %1 bytes")
                           .arg(c.socket->bytesToWrite() - m_queuePauseBytes / 2);
            }
            return;
        }
        const StreamFramer::Frame f = std::move(c.waiting.front());
        c.waiting.pop_front();
        c.lastActive.restart();
        const QString sender = c.tag;
        if (f.kind == StreamFramer::Frame::Kind::Resume) {
            emit ResumeIN(sender);
        } else if (const auto name = wire::registrationName(f.bytes, wire::kSenderId)) {
            c.tag = *name;
            if (c.tag.isEmpty()) {
                removeClient(slot);
                return;
            }
            emit ConnectStateChanged(ConnectState());
            if (const int now = slotOf(socket); now >= 1) {
                sendToClient(now, wire::serverIdMessage(m_idName));
            }
        } else if (wire::registrationName(f.bytes, wire::kServerId)) {
            // Only a server answers with its name; a client cannot rename this one.
        } else {
            emit MessageIN(sender, f.bytes);
        }
    }
}

void TCPControl::holdIncoming(bool hold) {
    m_incomingHeld = hold;
    if (hold || m_resumePosted) return;
    m_resumePosted = true;
    // Not within the handler's own call: it may be in the middle of a message.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_resumePosted = false;
            std::vector<QPointer<QTcpSocket>> sockets;
            for (const auto& c : m_clients) {
                if (c) sockets.emplace_back(c->socket);
            }
            for (const QPointer<QTcpSocket>& socket : sockets) {
                if (m_incomingHeld) return;
                if (!socket) continue;
                handOnPeerFrames(socket);
                const int slot = slotOf(socket);
                if (slot >= 1 && m_clients[slot]->waiting.empty() && socket->bytesAvailable() > 0) {
                    onPeerData(socket);
                }
            }
        },
        Qt::QueuedConnection);
}

void TCPControl::onPeerClosed(QTcpSocket* socket) {
    if (slotOf(socket) < 1) return;
    // What a departing client sent is taken even while the link is held.
    const bool departing = m_departing;
    m_departing = true;
    handOnPeerFrames(socket);
    if (slotOf(socket) >= 1 && socket->bytesAvailable() > 0) onPeerData(socket);
    m_departing = departing;
    const int slot = slotOf(socket);
    if (slot < 1) return;
    removeClient(slot);
    emit ConnectStateChanged(ConnectState());
}

void TCPControl::onPeerError(QTcpSocket* socket, int error) {
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    const int slot = slotOf(socket);
    if (slot < 1) return;
    const QString tag = m_clients[slot]->tag;
    const QString text = socket->errorString();
    removeClient(slot);
    emit Error(tag, error, text);
    emit ConnectStateChanged(ConnectState());
}

}  // namespace comm
