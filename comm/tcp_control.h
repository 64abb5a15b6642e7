#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <array>
#include <deque>
#include <memory>

#include "comm/stream_framer.h"

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace comm {

// The one TCP link of both programs: either a client holding one connection,
// or a server listening on a port with one connection per client (at most 256).
// A connection that has not registered a name within registrationTimeoutMs of
// its own connect is closed, whatever the other connections do. At the limit
// a new connection always finds room: the oldest unregistered connection
// makes it, else the registered client idle the longest (the one that has
// neither asked anything nor been served a standing request for the longest
// time, see noteClientServed), which is closed and logged. Neither silent nor
// registered idle connections can lock the clients out.
//
// What waits to be sent to one client is bounded: past queuePauseBytes its
// further requests are not read (they wait in the system) until it has read
// part of its replies; past queueCloseBytes (what it is sent without asking,
// the rows of a standing request, grows on) it is closed and logged. A client
// that never reads costs the server no more than that.
//
// Every instance carries an ID name that the peer learns at connect time: the
// client sends "SenderID" and its name, the server stores it as that client's
// address and answers "ServerID" and its own name. Arrivals are cut into
// messages per connection (see StreamFramer) and handed on with the registered
// name of the peer they came from.
//
// Nothing here waits: Connect and Send return at once and the outcome arrives
// through the signals.
class TCPControl : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxClients = 256;
    static constexpr quint16 kDefaultPort = 6850;
    // Time a new connection has to register (the data server's client check).
    static constexpr int kRegistrationMs = 5000;
    // Longest stretch spent handing on arrived messages before the other
    // events get their turn (client mode).
    static constexpr int kHandOnSliceMs = 20;
    // What may wait to be sent to one client before its requests are no
    // longer read, and before it is closed (server mode).
    static constexpr qint64 kQueuePauseBytes = 4 * 1024 * 1024;
    static constexpr qint64 kQueueCloseBytes = 16 * 1024 * 1024;
    // What is taken from a client's connection at a time; more waits in the
    // system until it is read.
    static constexpr qint64 kClientReadBufferBytes = 64 * 1024;

    explicit TCPControl(QObject* parent = nullptr);
    ~TCPControl() override;

    // Own ID name, sent in the registration; "unnamed" at creation.
    QString IDName() const { return m_idName; }
    void setIDName(const QString& name);

    // Host to connect to in client mode; "127.0.0.1" at creation.
    QString RemoteComputer() const { return m_remoteComputer; }
    void setRemoteComputer(const QString& RemotePC) { m_remoteComputer = RemotePC; }

    // Remote port in client mode, listening port in server mode, as text.
    QString PortNr() const { return QString::number(m_port); }
    // Returns false and keeps the port when the text is no port number 0..65535.
    bool setPortNr(const QString& port);
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }

    // Address a server listens on; 127.0.0.1 unless told otherwise.
    QHostAddress listenAddress() const { return m_listenAddress; }
    void setListenAddress(const QHostAddress& address) { m_listenAddress = address; }
    // The port actually listened on (the system's choice for port 0); 0 when not listening.
    quint16 listeningPort() const;

    QString LocalIP() const;
    QString LocalHostName() const;
    // State text of the connection (client) or of the listening socket (server).
    QString ConnectState() const;
    // Client connections present, registered or not; 0 in client mode.
    int ConnectedClients() const;
    // Index 0: own name, or in client mode the server's name once it answered.
    // Index n: the name the n-th connected client registered ("" before it has).
    QString ClientIDName(int Index) const;
    // Closes the client connections that have not registered a name although
    // they have been connected for at least `minAgeMs`; a client that has only
    // just connected gets its chance to register. Returns how many it closed.
    int closeUnregisteredClients(qint64 minAgeMs);
    int registrationTimeoutMs() const { return m_registrationMs; }
    void setRegistrationTimeoutMs(int ms);
    bool isServer() const { return m_serverMode; }

    // The bounds of what waits to be sent to one client (see above).
    void setQueueLimits(qint64 pauseBytes, qint64 closeBytes);
    qint64 queuePauseBytes() const { return m_queuePauseBytes; }
    // Bytes waiting to be sent to the client registered as `name`; 0 for none.
    qint64 queuedFor(const QString& name) const;
    // The client registered as `name` was served a standing request (a row
    // of its acquisition): it is in use, and not the idle one that makes
    // room for a new connection.
    void noteClientServed(const QString& name);
    // Client mode: the server has answered the registration.
    bool registered() const { return m_serverAnswered; }

    // Framing of the connections opened from now on (and of the current client
    // connection): e.g. whether the bare word "RESUME" is taken out.
    void setFramerOptions(const StreamFramer::Options& options);

    // Disconnect true closes everything; otherwise AsServer true listens on
    // the port, false connects to RemoteComputer:port.
    void Connect(bool AsServer = false, bool Disconnect = false);

    // Sends the message unchanged (the caller adds the terminator): in client
    // mode to the server, in server mode to the client registered as
    // ExclusiveRecipient, or to every connected client when that is empty.
    // A blank message, an unknown recipient or a closed link sends nothing.
    // Always returns true.
    bool Send(const QString& Message, const QString& ExclusiveRecipient = QString());
    bool SendBytes(const QByteArray& Message, const QString& ExclusiveRecipient = QString());

    // While MessageIN of a client's message runs in server mode: whether that
    // message was all its arrival held, no other message and nothing
    // unfinished beside it (a bare word counts only as such a message).
    bool messageIsWholeArrival() const { return m_wholeArrival; }

    // Server mode: a handler that takes the messages in later slices holds
    // the link while its backlog is long. The clients' requests then stay
    // with their connections (and in the system, whose buffers make the
    // clients wait) instead of piling up before the handler; on release the
    // link takes them up again in a later turn of the event loop.
    void holdIncoming(bool hold);
    bool incomingHeld() const { return m_incomingHeld; }

    // Text of a socket state number 0..9.
    static QString StateText(int state);
    // State number of the connection or listening socket.
    int stateNumber() const;

signals:
    // One complete message (terminator removed) from the peer registered as SenderIDName.
    void MessageIN(const QString& SenderIDName, const QByteArray& message);
    // The bare word "RESUME" at a message boundary (only with recogniseResume).
    void ResumeIN(const QString& SenderIDName);
    void Error(const QString& SenderIDName, int ErrorNr, const QString& ErrorMsg);
    // Always the state text of the connection or listening socket.
    void ConnectStateChanged(const QString& State);
    // Client mode: the connection was made, but the server closed it before it
    // answered the registration, or did not answer within
    // registrationTimeoutMs (its places may all be taken).
    void registrationFailed(const QString& why);

private:
    struct Client;

    void fullDisconnect();
    void connectAsClient();
    void listen();
    void closeClientSocket();
    void onClientConnected();
    void onClientSocketData();
    void onClientSocketClosed();
    void onClientSocketError(int error);
    void acceptConnections();
    // Frees a place for a new connection: the oldest unregistered connection's,
    // else the one of the registered client idle the longest. Its slot.
    int makeRoomForConnection();
    // Closes the client in `slot` for the reason given, says so in the log and
    // reports the new state once the current step is over.
    void closeClient(int slot, const QString& why);
    void reportStateLater();
    void closeLateRegistrations();
    void scheduleRegistrationCheck();
    void onPeerData(QTcpSocket* socket);
    void onPeerWritten(QTcpSocket* socket);
    void onPeerClosed(QTcpSocket* socket);
    void onPeerError(QTcpSocket* socket, int error);
    int slotOf(const QTcpSocket* socket) const;
    void removeClient(int slot);
    // Hands the arrived messages on, all of them or until a slice is used up.
    void handOnClientFrames(bool all);
    void scheduleHandOn();
    // Hands on the client's waiting messages while its replies fit its queue.
    void handOnPeerFrames(QTcpSocket* socket);
    bool queueFull(const Client& c) const;
    static bool sendOn(QTcpSocket* socket, const QByteArray& message);
    bool sendToClient(int slot, const QByteArray& message);
    void onRegistrationDue();

    QString m_idName = QStringLiteral("unnamed");
    QString m_remoteComputer = QStringLiteral("127.0.0.1");
    quint16 m_port = kDefaultPort;
    QHostAddress m_listenAddress = QHostAddress(QHostAddress::LocalHost);
    QString m_tag0 = m_idName;  // own name, or the server's once it answered
    bool m_serverMode = false;
    bool m_wholeArrival = false;
    bool m_incomingHeld = false;
    bool m_departing = false;  // a closed client's last requests are handed on
    bool m_resumePosted = false;
    StreamFramer::Options m_framerOptions;

    QTcpSocket* m_socket = nullptr;  // client mode
    StreamFramer m_framer;
    std::deque<StreamFramer::Frame> m_clientFrames;  // arrived, not handed on yet
    bool m_handOnPosted = false;                     // a hand-on waits in the event queue
    bool m_clientLinkUp = false;
    quint64 m_clientGeneration = 0;  // counts closes, so stale frames are not handed on
    QTcpServer* m_server = nullptr;  // server mode
    int m_registrationMs = kRegistrationMs;
    QTimer* m_registrationCheck = nullptr;  // due when the next connection's time is up
    std::array<std::unique_ptr<Client>, kMaxClients + 1> m_clients;  // slots 1..256
    qint64 m_queuePauseBytes = kQueuePauseBytes;
    qint64 m_queueCloseBytes = kQueueCloseBytes;
    bool m_stateReportPosted = false;
    // Client mode: the server's "ServerID" has arrived on this connection.
    bool m_serverAnswered = false;
    QTimer* m_registrationAnswer = nullptr;  // client mode: due when the answer is late
};

}  // namespace comm
