/*
 * Plays a data server for a receiver: it answers the receiver's requests, sends it generated rows
 * and times what comes back. Rows start from the stream timer, a burst or the fast chunks, and all
 * pass through sendRows to makeRows, which keeps one row counter and one next stamp for all of
 * them. The last sender of a message is the client; until there is one, no rows or pings go out.
 * Ping answers drive the fast chunks: onMessage matches each to the oldest ping out, then sends
 * the next chunk or lets the stream go on.
 */
#include "tools/orvane_load/fake_data_server.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "comm/wire_protocol.h"
#include "shell/codepage.h"

namespace loadtool {

namespace wire = comm::wire;

namespace {

constexpr int kStreamTickMs = 5;

double secondsSince2000Now() {
    static const QDateTime kEpoch(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    return kEpoch.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0;
}

}  // namespace

FakeDataServer::FakeDataServer(const Options& options, QObject* parent)
    : QObject(parent), m_options(options) {
    m_tcp.setIDName(options.name);
    m_tcp.setListenAddress(QHostAddress(QHostAddress::LocalHost));
    m_tcp.setPort(0);
    connect(&m_tcp, &comm::TCPControl::MessageIN, this, &FakeDataServer::onMessage);
    m_stream.setTimerType(Qt::PreciseTimer);
    m_stream.setInterval(kStreamTickMs);
    connect(&m_stream, &QTimer::timeout, this, &FakeDataServer::streamTick);
    m_ping.setInterval(options.pingIntervalMs);
    connect(&m_ping, &QTimer::timeout, this, &FakeDataServer::sendPing);
    m_clock.start();
}

quint16 FakeDataServer::listen() {
    m_tcp.Connect(true);
    return m_tcp.listeningPort();
}

void FakeDataServer::setStreaming(bool on) {
    // Recorded before both early returns, so a request that comes during the fast rows is met when
    // onMessage sees their last ping answered.
    m_streamWanted = on;
    // The fast rows go first: the stream waits for them.
    if (on && sendingFast()) return;
    // A repeated request must not restart a running stream: that would set its start time and row
    // count back.
    if (on == m_stream.isActive()) return;
    if (on) {
        m_streamStartMs = m_clock.elapsed();
        m_streamRows = 0;
        m_stream.start();
        // A QTimer with interval 0 fires on every pass of the event loop, so 0 has to mean no
        // regular pings.
        if (m_options.pingIntervalMs > 0) m_ping.start();
    } else {
        m_stream.stop();
        m_ping.stop();
    }
}

void FakeDataServer::streamTick() {
    // As many rows as the rate makes due by now, so the rate holds on average
    // however the ticks fall.
    const double seconds = (m_clock.elapsed() - m_streamStartMs) / 1000.0;
    // At 100 rows a second, 37 ms after the start make 3 rows due; if 2 have gone, this tick sends
    // 1.
    const auto due = static_cast<qint64>(std::floor(seconds * m_options.rowsPerSecond));
    const qint64 rows = due - m_streamRows;
    if (rows <= 0) return;
    m_streamRows += rows;
    sendRows(static_cast<int>(rows));
}

void FakeDataServer::sendBurst(int rows) { sendRows(rows); }

void FakeDataServer::sendAsFastAsTaken(qint64 rows, int chunk) {
    if (rows <= 0) return;
    // setStreaming(false) clears the wish for a stream, so it is put back for the time after the
    // fast rows.
    const bool wanted = m_streamWanted;
    setStreaming(false);
    m_streamWanted = wanted;
    m_fastLeft = rows;
    // A chunk of 0 would never reduce m_fastLeft.
    m_fastChunk = std::max(1, chunk);
    sendFastChunks();
}

void FakeDataServer::sendFastChunks() {
    // Without a client sendPing queues nothing, so back() below would have no ping of this chunk
    // to mark. The rows stay in m_fastLeft until a request for readings calls this again.
    if (m_client.isEmpty()) return;
    // 1200 rows in chunks of 500: two chunks go at once, the last 200 when the first ping is back.
    while (m_fastLeft > 0 && m_fastChunksOut < 2) {
        const int rows = static_cast<int>(std::min<qint64>(m_fastLeft, m_fastChunk));
        m_fastLeft -= rows;
        sendRows(rows);
        ++m_fastChunksOut;
        sendPing();
        m_pingEndsChunk.back() = true;
    }
}

void FakeDataServer::sendRows(int rows) {
    if (m_client.isEmpty() || rows <= 0) return;
    m_tcp.SendBytes(makeRows(rows), m_client);
}

QByteArray FakeDataServer::makeRows(int rows) {
    if (m_rowsSent == 0) m_nextStamp = secondsSince2000Now();
    // The "data:" message of each row, written straight into bytes: a burst of
    // a thousand rows is made in milliseconds, so the server stays on time.
    const QByteArray key = wire::padKey(QLatin1String(wire::key::kData)).toLatin1();
    QByteArray bytes;
    bytes.reserve(rows * (key.size() + 16 * (kValuesPerRow + 2)));
    char field[64];
    auto append = [&](const char* format, double value) {
        const int n = std::snprintf(field, sizeof field, format, value);
        bytes.append(field, n);
        bytes.append('\t');
    };
    for (int i = 0; i < rows; ++i) {
        // Counted over all calls, so the waves run on without a jump from one chunk to the next.
        const qint64 n = m_rowsSent++;
        bytes.append(key);
        // Four decimals are what the receiver keeps of a stamp.
        append("%.4f", m_nextStamp);
        // The step is added after a row is written, so a first command shows one row later. With
        // steps of 450 and 1 and the command after the row at T+450, the next rows are at T+900
        // and T+901.
        const bool lead = m_options.leadStampStep > 0.0 && m_commands.empty();
        m_nextStamp += lead ? m_options.leadStampStep : m_options.stampStep;
        const double t = static_cast<double>(n);
        for (int v = 0; v < kValuesPerRow; ++v) {
            // Slow waves with a little ripple: every fit has a solution.
            append("%.5f", 20.0 + v + 5.0 * std::sin(t / (400.0 + 13.0 * v) + v) +
                               0.01 * std::sin(t * 1.7 + v));
        }
        append("%.0f", 5.0);  // the sample count
        bytes.append(wire::kTerminator);
    }
    return bytes;
}

void FakeDataServer::sendPing() {
    if (m_client.isEmpty()) return;
    // Entries join both queues together and onMessage removes them together; if one slipped, a
    // plain ping would pass for the end of a chunk.
    m_pingsOut.push_back(m_clock.elapsed());
    m_pingEndsChunk.push_back(false);
    m_tcp.SendBytes(wire::pingMessage(false), m_client);
}

qint64 FakeDataServer::oldestPingAgeMs() const {
    return m_pingsOut.empty() ? 0 : m_clock.elapsed() - m_pingsOut.front();
}

void FakeDataServer::onMessage(const QString& sender, const QByteArray& message) {
    // An empty m_client means no client, so a message without a sender cannot set it.
    if (sender.isEmpty()) return;
    m_client = sender;
    const wire::KeyedLine line = wire::splitKeyedLine(shell::fromCp1252(message));
    const auto is = [&line](const char* key) { return line.key == QLatin1String(key); };
    if (is(wire::key::kDeviceIcon)) {
        describe(sender);
    } else if (is(wire::key::kChnInfo)) {
        sendChannelNames(sender);
    } else if (is(wire::key::kInstalledUnits)) {
        m_tcp.SendBytes(wire::unitCountMessage(wire::key::kInstalledUnits, kUnits), sender);
    } else if (is(wire::key::kSerial)) {
        m_tcp.SendBytes(wire::serialMessage({{1, QStringLiteral("COM")}}), sender);
    } else if (is(wire::key::kSendContextMenu)) {
        m_tcp.SendBytes(wire::contextMenuMessage({QStringLiteral("Show")}), sender);
    } else if (is(wire::key::kSettings)) {
        for (const char* key : {wire::key::kShowCE, wire::key::kShowRE, wire::key::kShowUP})
            m_tcp.SendBytes(wire::showControlMessage(key, QStringLiteral("False")), sender);
    } else if (is(wire::key::kPing)) {
        if (wire::pingWantsAnswer(line.payload)) {
            m_tcp.SendBytes(wire::pingMessage(true), sender);
        } else if (!m_pingsOut.empty()) {
            m_latencies.push_back(m_clock.elapsed() - m_pingsOut.front());
            m_pingsOut.pop_front();
            const bool endsChunk = m_pingEndsChunk.front();
            m_pingEndsChunk.pop_front();
            // Pings come back in order: all rows before this one are taken.
            if (endsChunk) {
                // The count drops first so that sendFastChunks can fill the free place.
                // sendingFast() turns false when the last chunk's ping is back, not when its rows
                // are sent, and setStreaming(true) needs it false to start the timer.
                --m_fastChunksOut;
                sendFastChunks();
                if (!sendingFast()) {
                    if (m_streamWanted) setStreaming(true);
                    emit fastRowsTaken();
                }
            }
        }
    } else if (is(wire::key::kAnalogIn)) {
        const auto request = wire::parseAnalogInPayload(line.payload);
        // A payload that yields no request counts as asking for readings, not as a stop.
        const bool stop = request && request->stop;
        if (!stop) {
            m_asked = true;
            emit readingsRequested();
        }
        setStreaming(!stop);
        // Starts fast rows that were ordered before there was a client; setStreaming has held the
        // stream back for them.
        if (!stop) sendFastChunks();
    } else if (is(wire::key::kCommand)) {
        // Stored before the signal, so a slot finds it in commands().
        m_commands.push_back({line.payload, m_clock.elapsed()});
        emit commandReceived(line.payload);
    }
}

void FakeDataServer::describe(const QString& client) {
    m_tcp.SendBytes(wire::textMessage(wire::key::kName, m_options.name), client);
    m_tcp.SendBytes(wire::textMessage(wire::key::kPort, QStringLiteral("COM")), client);
    m_tcp.SendBytes(wire::unitCountMessage(wire::key::kInstalledUnits, kUnits), client);
}

void FakeDataServer::sendChannelNames(const QString& client) {
    for (int u = 1; u <= kUnits; ++u) {
        wire::ChnInfo info;
        info.unit = u;
        // 16 channels on each of 4 units match the 64 values of a row; channel 5 of unit 2 is
        // named U2C5.
        for (int c = 1; c <= 16; ++c) {
            wire::ChannelEntry e;
            e.name = QStringLiteral("U%1C%2").arg(u).arg(c);
            e.unitText = QStringLiteral("mV");
            e.offset = 0.0f;
            e.gain = 1.0f;
            info.channels.push_back(e);
        }
        m_tcp.SendBytes(wire::chnInfoMessage(info), client);
    }
}

}  // namespace loadtool
