/*
 * Replies come in through one handler that the constructor connects before any connection is made,
 * and it sorts them by key. A Read All reply ends the timing that askReadAll began, and a refusal
 * raises a count and emits the text. The sent count rises as bytes are handed to the socket,
 * whatever the reply.
 */
#include "tools/orvane_load/remote_commenter.h"

#include "comm/wire_protocol.h"
#include "shell/codepage.h"

namespace loadtool {

namespace wire = comm::wire;

RemoteCommenter::RemoteCommenter(quint16 port, const QString& name, QObject* parent)
    : QObject(parent) {
    m_tcp.setIDName(name);
    m_tcp.setRemoteComputer(QStringLiteral("127.0.0.1"));
    m_tcp.setPort(port);
    connect(&m_tcp, &comm::TCPControl::MessageIN, this,
            [this](const QString&, const QByteArray& message) {
                const wire::KeyedLine line = wire::splitKeyedLine(shell::fromCp1252(message));
                // A valid timer doubles as the mark of an open question; an unasked Read All line
                // falls through and is dropped by the next key test.
                if (line.key == QLatin1String(wire::key::kReadAll) && m_asked.isValid()) {
                    emit readAllAnswered(m_asked.elapsed());
                    m_asked.invalidate();
                    return;
                }
                if (line.key != QLatin1String(wire::key::kComment)) return;
                const QStringList fields = wire::splitFieldList(line.payload);
                if (fields.value(0) != QLatin1String("Refused")) return;
                ++m_refused;
                // value(2) gives an empty string for a shorter list, so such a refusal is still
                // counted and reported.
                emit commentRefused(fields.value(2));
            });
}

void RemoteCommenter::connectToProgram() { m_tcp.Connect(); }

bool RemoteCommenter::registered() const {
    return m_tcp.ClientIDName(0) == QLatin1String("Orvane Server");
}

void RemoteCommenter::sendComment(const QString& text) {
    m_tcp.SendBytes(wire::commentMessage(text));
    ++m_sent;
}

void RemoteCommenter::sendBurst(int count, const QString& prefix) {
    QByteArray burst;
    for (int i = 1; i <= count; ++i) {
        burst += wire::commentMessage(QStringLiteral("%1 %2").arg(prefix).arg(i));
    }
    m_tcp.SendBytes(burst);
    m_sent += count;
}

void RemoteCommenter::askReadAll() {
    // Asking again before the answer restarts the clock, so the next answer is timed from the
    // later question.
    m_asked.start();
    m_tcp.SendBytes(wire::commandMessage(QStringLiteral("Read All")));
}

}  // namespace loadtool
