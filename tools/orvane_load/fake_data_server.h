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

    // Rows sent so far.
    qint64 rowsSent() const { return m_rowsSent; }
    // Latencies (ms) of the answered pings, oldest first; pings still out are
    // not in it.
    const std::vector<qint64>& pingLatencies() const { return m_latencies; }
    // How long the oldest unanswered ping has been out (0 when none is).
    qint64 oldestPingAgeMs() const;
    const std::vector<Command>& commands() const { return m_commands; }
    qint64 nowMs() const { return m_clock.elapsed(); }
    // The receiver asked for readings at least once.
    bool asked() const { return m_asked; }
    bool clientRegistered() const { return !m_client.isEmpty(); }

signals:
    void commandReceived(const QString& text);
    void readingsRequested();

private:
    void onMessage(const QString& sender, const QByteArray& message);
    void streamTick();
    void sendRows(int rows);
    QByteArray makeRows(int rows);
    void sendPing();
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
    std::deque<qint64> m_pingsOut;
    std::vector<qint64> m_latencies;
    std::vector<Command> m_commands;
};

}  // namespace loadtool
