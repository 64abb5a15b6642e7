#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QElapsedTimer>
#include <QTimer>
#include <deque>
#include <optional>

#include "comm/data_client_host.h"
#include "comm/line_receivers.h"
#include "comm/remote_interfaces.h"
#include "comm/tcp_control.h"
#include "shell/clock.h"
#include "shell/settings_keys.h"

namespace shell {
struct AppContext;
}

namespace comm {

class DeviceInfo;
class LineDispatcher;
struct ServerInfo;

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
//
// What the clients send is taken in arrival order, but for no longer than a
// slice at a time: a burst (a thousand comments in one arrival) is worked
// through with the timers, the data links and the user in between.
class RemoteControl : public QObject, public RemoteControlHandler, public RemoteCommandReceiver {
    Q_OBJECT

public:
    static const QString kIDName;  // "Orvane Server"
    // Longest stretch spent on the clients' messages before the other events
    // get their turn.
    static constexpr int kSliceMs = 20;
    // Messages that may wait for their turn before the link is held: the
    // rest stay with the clients, so that one that asks faster than it is
    // answered still meets the link's bounds on what waits for it.
    static constexpr std::size_t kWaitingHeldAt = 64;
    // The reason a "Comment:" answer gives for a comment the table had no
    // room for.
    static const QString kCommentsFull;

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
    void setClock(const shell::Clock* clock);

    // The program's picture (`imgOrvane`); a drawn default until set.
    void setProgramIcon(const QImage& icon);
    // The picture as a Windows icon file, as clients receive it.
    QByteArray iconFile() const;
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

    // Handlers of the link and the timer. TCPServer_DataIN takes one message
    // now; the link's messages reach it through messageArrived.
    void TCPServer_ConnectStateChanged(const QString& State);
    void TCPServer_DataIN(const QString& SenderIDName, const QByteArray& message);
    void messageArrived(const QString& SenderIDName, const QByteArray& message);
    // Messages that arrived and wait for their turn.
    std::size_t messagesWaiting() const { return m_arrivals.size(); }
    // Slices begun so far: one for each turn of the event loop that found
    // messages to take.
    qint64 slices() const { return m_slices; }
    void tmrReconnectServer_Timer();

private:
    struct Arrival {
        QString sender;
        QByteArray message;
    };

    // Takes waiting messages until the slice since the event loop's last
    // turn is used up; the rest follow at its next turn.
    void takeArrivals();
    void addClientComment(const QString& SenderIDName, QString text);
    bool setVariable(const QString& commandstring);
    void forgetDepartedClients(const QStringList& present);
    bool portWanted() const;

    shell::AppContext& m_app;
    ServerInfo& m_info;
    RemoteControlServices m_services;
    LineDispatcher* m_dispatcher = nullptr;
    shell::SystemClock m_systemClock;
    const shell::Clock* m_clock = &m_systemClock;
    QPointer<TCPControl> m_link;
    QPointer<QTimer> m_timer;
    QImage m_icon;
    // Written when a client first asks: the icon writer loads every image
    // plugin, which a program whose clients never ask would carry for days.
    mutable std::optional<QByteArray> m_iconFile;
    QStringList m_clients;  // registered names at the last listening report
    std::deque<Arrival> m_arrivals;
    QElapsedTimer m_slice;      // since the slice began
    bool m_sliceOpen = false;   // the event loop has had no turn since
    bool m_taking = false;      // a message is being handled
    qint64 m_slices = 0;
};

}  // namespace comm
