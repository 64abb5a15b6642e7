#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <vector>

#include "comm/tcp_control.h"

namespace loadtool {

// A data server on a loopback port that speaks the primary link as the main
// program expects it (description of four units, channel names, pings) and,
// once asked for readings, sends rows at a fixed rate whatever interval was
// asked for: the load under which the main program is measured.
//
// Every row is stamped when it is made, on a steady schedule (`stampStep`
// seconds after the row before, the first with the time it was made), and
// sent at once; a receiver that falls behind gets the rows late, never with
// other stamps.
// Besides, it times what comes back: the answers to its pings (each the time a
// message needs to pass everything the receiver still holds) and the commands
// the receiver's script sends.
class FakeDataServer : public QObject {
    Q_OBJECT

public:
    static constexpr int kUnits = 4;
    static constexpr int kValuesPerRow = 16 * kUnits;

    struct Options {
        double rowsPerSecond = 100.0;
        double stampStep = 0.01;  // seconds of row time from one row to the next
        // Until the first command of the receiver arrives, the rows are this far
        // apart instead (0: no different step).
        double leadStampStep = 0.0;
        int pingIntervalMs = 250;
        QString name = QStringLiteral("Ryx_Server");
    };

    // One command of the receiver, with the time it arrived (ms of this server's clock).
    struct Command {
        QString text;
        qint64 atMs = 0;
    };

    explicit FakeDataServer(const Options& options, QObject* parent = nullptr);

    // Listens on 127.0.0.1 at a free port; 0 when that failed.
    quint16 listen();
    quint16 port() const { return m_tcp.listeningPort(); }

    // Sends `rows` rows at once (a burst), stamped on the same schedule.
    void sendBurst(int rows);
    // Stops and restarts the steady stream (it starts when the receiver asks).
    void setStreaming(bool on);
    bool streaming() const { return m_stream.isActive(); }
    // Sends `rows` rows as fast as the receiver takes them, instead of the
    // steady stream: `chunk` rows at a time, each followed by a ping, with at
    // most two chunks whose ping has not come back. Then the steady stream
    // goes on (once the receiver has asked) and `fastRowsTaken` is emitted.
    void sendAsFastAsTaken(qint64 rows, int chunk = 500);
    bool sendingFast() const { return m_fastLeft > 0 || m_fastChunksOut > 0; }

    // Sends a ping now; its answer comes once the receiver has taken every
    // row sent before it.
    void sendPing();
    // Rows sent so far.
    qint64 rowsSent() const { return m_rowsSent; }
    // Latencies (ms) of the answered pings, oldest first; pings still out are
    // not in it.
    const std::vector<qint64>& pingLatencies() const { return m_latencies; }
    // How long the oldest unanswered ping has been out (0 when none is).
    qint64 oldestPingAgeMs() const;
    // Pings not answered yet.
    std::size_t pingsOut() const { return m_pingsOut.size(); }
    const std::vector<Command>& commands() const { return m_commands; }
    qint64 nowMs() const { return m_clock.elapsed(); }
    // The receiver asked for readings at least once.
    bool asked() const { return m_asked; }
    bool clientRegistered() const { return !m_client.isEmpty(); }

signals:
    void commandReceived(const QString& text);
    void readingsRequested();
    // The rows of sendAsFastAsTaken have all been taken.
    void fastRowsTaken();

private:
    void onMessage(const QString& sender, const QByteArray& message);
    void streamTick();
    void sendRows(int rows);
    QByteArray makeRows(int rows);
    // Sends chunks of the fast rows while fewer than two are out.
    void sendFastChunks();
    void describe(const QString& client);
    void sendChannelNames(const QString& client);

    Options m_options;
    comm::TCPControl m_tcp;
    QTimer m_stream;
    QTimer m_ping;
    QElapsedTimer m_clock;
    QString m_client;
    bool m_asked = false;
    qint64 m_streamStartMs = 0;
    qint64 m_streamRows = 0;  // rows of the current steady stream
    qint64 m_rowsSent = 0;
    double m_nextStamp = 0.0;
    qint64 m_fastLeft = 0;  // rows of sendAsFastAsTaken not sent yet
    int m_fastChunk = 500;
    int m_fastChunksOut = 0;  // chunks whose ping has not come back
    bool m_streamWanted = false;  // the receiver asked for readings meanwhile
    std::deque<qint64> m_pingsOut;
    std::deque<bool> m_pingEndsChunk;  // beside m_pingsOut: the ping behind a fast chunk
    std::vector<qint64> m_latencies;
    std::vector<Command> m_commands;
};

}  // namespace loadtool
