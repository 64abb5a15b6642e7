#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "comm/stream_framer.h"
#include "comm/tcp_control.h"
#include "comm/wire_protocol.h"
#include "shell/codepage.h"
#include "tests/support/test_support.h"

namespace serverapptest {

// The key of a received message, blanks trimmed ("" for a bare word).
inline QString keyOf(const QByteArray& message) {
    return comm::wire::trimBlanks(shell::fromCp1252(message.left(comm::wire::kKeyWidth)));
}

inline QString payloadOf(const QByteArray& message) {
    return shell::fromCp1252(message.mid(comm::wire::kKeyWidth));
}

// A client of the data server on loopback, as the main program connects:
// a TCP link control in client mode that registers under its name and keeps
// every message it receives.
class Client : public QObject {
public:
    Client(const QString& name, quint16 port) {
        m_tcp.setIDName(name);
        m_tcp.setRemoteComputer(QStringLiteral("127.0.0.1"));
        m_tcp.setPort(port);
        comm::StreamFramer::Options o;
        o.recogniseResume = true;
        m_tcp.setFramerOptions(o);
        connect(&m_tcp, &comm::TCPControl::MessageIN, this,
                [this](const QString&, const QByteArray& m) { messages.push_back(m); });
        connect(&m_tcp, &comm::TCPControl::ResumeIN, this, [this](const QString&) {
            ++resumes;
            messages.push_back(QByteArray(comm::wire::kResumeWord));
        });
        m_tcp.Connect(false);
    }

    // The server has answered the registration with its name.
    bool registered() const { return m_tcp.ClientIDName(0) == m_serverName; }
    bool waitRegistered(int ms = 10000) {
        return testsupport::waitFor([this] { return registered(); }, ms);
    }
    bool connected() const { return m_tcp.ConnectState() == QLatin1String("Connected"); }
    void setServerName(const QString& name) { m_serverName = name; }

    void send(const QByteArray& bytes) { m_tcp.SendBytes(bytes); }
    void sendKeyed(const char* key, const QString& payload = QString()) {
        send(comm::wire::keyedMessage(QLatin1String(key), payload));
    }
    void disconnectNow() { m_tcp.Connect(false, true); }

    // Messages with this key received so far.
    std::vector<QByteArray> withKey(const QString& key) const {
        std::vector<QByteArray> out;
        for (const QByteArray& m : messages) {
            if (keyOf(m) == key) out.push_back(m);
        }
        return out;
    }
    int count(const QString& key) const { return static_cast<int>(withKey(key).size()); }
    QStringList keys() const {
        QStringList out;
        for (const QByteArray& m : messages) out << keyOf(m);
        return out;
    }

    // Sends `bytes`, then a ping as a marker, and returns the messages that
    // arrived before the marker's answer: the replies to `bytes` alone.
    // `ownPings` is the number of ping answers that `bytes` itself asks for.
    std::vector<QByteArray> exchange(const QByteArray& bytes, int ownPings = 0, int ms = 10000) {
        const size_t start = messages.size();
        send(bytes);
        send(comm::wire::keyedMessage(QStringLiteral("Ping:"), QStringLiteral("0")));
        const auto pingsSinceStart = [this, start] {
            int n = 0;
            for (size_t k = start; k < messages.size(); ++k) {
                n += keyOf(messages[k]) == QLatin1String("Ping:") ? 1 : 0;
            }
            return n;
        };
        const bool answered =
            testsupport::waitFor([&] { return pingsSinceStart() == ownPings + 1; }, ms);
        if (!answered) return {QByteArray("<no marker>")};
        // Everything before the marker's answer; later arrivals are not the
        // replies asked for.
        size_t marker = messages.size() - 1;
        while (keyOf(messages[marker]) != QLatin1String("Ping:")) --marker;
        return std::vector<QByteArray>(messages.begin() + static_cast<long>(start),
                                       messages.begin() + static_cast<long>(marker));
    }

    comm::TCPControl& tcp() { return m_tcp; }

    std::vector<QByteArray> messages;
    int resumes = 0;

private:
    comm::TCPControl m_tcp;
    QString m_serverName = QStringLiteral("Ryx_Server");
};

// The keys of the description pushed to every client whenever the set of
// clients changes, in order.
inline QStringList descriptionKeys() {
    return {QStringLiteral("ChnInfo:"),       QStringLiteral("ChnInfo:"),
            QStringLiteral("ChnInfo:"),       QStringLiteral("ChnInfo:"),
            QStringLiteral("Port:"),          QStringLiteral("Name:"),
            QStringLiteral("CommandDict:"),   QStringLiteral("DeviceIcon:"),
            QStringLiteral("InstalledUnits:")};
}

}  // namespace serverapptest
