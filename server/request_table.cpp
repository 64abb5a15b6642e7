#include "server/request_table.h"

#include <cmath>

namespace server {

namespace {
constexpr double kUnitsPerSecond = 10000.0;
// Far beyond any interval a client means, and far from overflowing.
constexpr double kMaxUnits = 1e15;
const QString kDataKey = QStringLiteral("data:           ");

// Appends v cut toward zero to four decimals, in the shortest general form
// with "." (as doubleTextPoint writes it). Up to 15 digits the cut value is an
// exact decimal, so it is written from the integer count of 1/10000 without a
// round trip through printf; that is most of the cost of a data line.
void appendCut(QString& text, double v) {
    const double t = std::trunc(v * 10000.0);
    if (!(std::fabs(t) < 1e15)) {
        text += shell::doubleTextPoint(t / 10000.0);
        return;
    }
    long long n = static_cast<long long>(t);
    if (n == 0) {
        text += QLatin1Char('0');
        return;
    }
    char buf[32];
    int pos = sizeof buf;
    const bool negative = n < 0;
    unsigned long long a =
        negative ? static_cast<unsigned long long>(-n) : static_cast<unsigned long long>(n);
    unsigned fraction = static_cast<unsigned>(a % 10000);
    a /= 10000;
    if (fraction != 0) {
        int digits = 4;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (int i = 0; i < digits; ++i) {
            buf[--pos] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        buf[--pos] = '.';
    }
    do {
        buf[--pos] = static_cast<char>('0' + a % 10);
        a /= 10;
    } while (a != 0);
    if (negative) buf[--pos] = '-';
    text += QLatin1String(buf + pos, static_cast<int>(sizeof buf) - pos);
}

qint64 toUnits(double seconds) {
    double u = std::round(seconds * kUnitsPerSecond);
    if (u > kMaxUnits) u = kMaxUnits;
    if (u < -kMaxUnits) u = -kMaxUnits;
    return static_cast<qint64>(u);
}
}  // namespace

RequestTable::RequestTable(const ChannelTables& tables, const AcquisitionClock& clock,
                           shell::DecimalChars dc)
    : m_tables(tables), m_clock(clock), m_dc(dc) {}

int RequestTable::activeCount() const {
    int n = 0;
    for (int k = 1; k <= m_slotCount; ++k) n += m_slots[k].slotActive ? 1 : 0;
    return n;
}

RequestTable::AnalogInResult RequestTable::AnalogIn(const QString& client,
                                                    const QString& acquisition) {
    QString intervalText = acquisition;
    bool periodic = false;
    const int tab = acquisition.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        bool ok = false;
        const double flag = shell::readNumber(acquisition.mid(tab + 1), m_dc, &ok);
        periodic = ok && flag > 0;
        intervalText = acquisition.left(tab);
    }

    for (int k = 1; k <= m_slotCount; ++k) {
        if (m_slots[k].slotActive && m_slots[k].slotClient == client) m_slots[k].slotActive = false;
    }

    bool ok = false;
    double intervalMs = shell::readNumber(intervalText, m_dc, &ok);
    if (!ok || intervalMs == kStopInterval) {
        while (m_slotCount > 0 && !m_slots[m_slotCount].slotActive) --m_slotCount;
        return AnalogInResult::Stopped;
    }
    if (intervalMs < 0) intervalMs = 0;

    int k = 1;
    while (k <= kSlots && m_slots[k].slotActive) ++k;
    if (k > kSlots) return AnalogInResult::Refused;

    // A fresh slot: nothing of an earlier request may leak into its first
    // reply.
    RequestSlot& s = m_slots[k];
    s = RequestSlot();
    s.slotActive = true;
    s.slotClient = client;
    s.slotPeriodic = periodic;
    s.slotInterval = periodic ? intervalMs / 1000.0 : 0.0;
    s.slotDue = toUnits(m_clock.counterSeconds() + intervalMs / 1000.0);
    if (k > m_slotCount) m_slotCount = k;
    while (m_slotCount > 0 && !m_slots[m_slotCount].slotActive) --m_slotCount;
    return AnalogInResult::Started;
}

void RequestTable::addSample(int device, const std::array<double, 9>& chnRaw) {
    if (device < 1 || device > kDevices) return;
    for (int k = 1; k <= m_slotCount; ++k) {
        RequestSlot& s = m_slots[k];
        if (!s.slotActive) continue;
        auto& sums = s.slotSums[device];
        qint32& samples = s.slotSamples[device];
        if (samples < 1) {
            for (int c = 1; c <= 7; ++c) sums[c] = chnRaw[c];
        } else {
            for (int c = 1; c <= 7; ++c) sums[c] += chnRaw[c];
        }
        ++samples;
        sums[8] = samples;
    }
}

bool RequestTable::isDue(const RequestSlot& s, qint64 now) const {
    if (s.slotPeriodic && s.slotInterval == 0) {
        // Zero interval, periodic: a reply for every pass that saw frames.
        for (int n = 1; n <= kDevices; ++n) {
            if (s.slotSamples[n] > 0) return true;
        }
        return false;
    }
    return now >= s.slotDue;
}

void RequestTable::freeSlot(int k) {
    RequestSlot& s = m_slots[k];
    s.slotActive = false;
    s.slotClient.clear();
    s.slotInterval = 0;
    s.slotPeriodic = false;
    s.slotEnding = false;
    while (m_slotCount > 0 && !m_slots[m_slotCount].slotActive) --m_slotCount;
}

int RequestTable::replyPass(const Sender& send) {
    const qint64 now = toUnits(m_clock.counterSeconds());
    int sent = 0;
    for (int k = m_slotCount; k >= 1; --k) {
        if (k > m_slotCount) continue;  // freed by an earlier answer of this pass
        RequestSlot& s = m_slots[k];
        if (!s.slotActive) continue;
        if (s.slotEnding) {
            // Its client has gone; a line for nobody would only reach a later
            // client of the same name.
            s.slotSamples.fill(0);
            freeSlot(k);
            continue;
        }
        if (!isDue(s, now)) continue;

        s.slotStamp =
            std::round(secondsSince2000(m_clock.utcNow()) * kUnitsPerSecond) / kUnitsPerSecond;
        for (int n = 1; n <= kDevices; ++n) {
            const qint32 samples = s.slotSamples[n];
            if (samples <= 0) continue;
            for (int c = 1; c <= 7; ++c) s.slotSums[n][c] /= samples;
        }
        const QString client = s.slotClient;
        const QString line = kDataKey + BuildDataString(k);
        if (s.slotPeriodic) {
            if (s.slotInterval > 0) s.slotDue += toUnits(s.slotInterval);
        } else {
            freeSlot(k);
        }
        s.slotSamples.fill(0);
        if (send) send(client, line);
        ++sent;
    }
    return sent;
}

void RequestTable::endSlotsOfDepartedClients(const QStringList& connectedClients) {
    for (int k = 1; k <= m_slotCount; ++k) {
        RequestSlot& s = m_slots[k];
        if (s.slotActive && !connectedClients.contains(s.slotClient)) {
            s.slotEnding = true;
            s.slotInterval = 0;
        }
    }
}

QString RequestTable::BuildDataString(int k) const {
    if (k < 1 || k > kSlots) return QString();
    const RequestSlot& s = m_slots[k];
    const auto& gain = m_tables.chnGain;
    const auto& offset = m_tables.chnOffset;
    const auto& weight = m_tables.chnWeight;
    const auto& tc = m_tables.chnTC;
    const double normTemp = m_tables.normTemp();

    QString text;
    text.reserve(1024);
    text += shell::doubleTextPoint(s.slotStamp);
    text += QLatin1Char('\t');
    for (int n = 1; n <= kDevices; ++n) {
        const auto& x = s.slotSums[n];
        const int tempIndex = ChannelTables::index(n, 7);
        const double temperature = (x[7] - offset[tempIndex]) * gain[tempIndex];
        for (int c = 1; c <= 8; ++c) {
            const int i = ChannelTables::index(n, c);
            double v = x[c];
            const int sub = m_tables.chnSubtract[i];
            if (sub >= 1 && sub <= 8) v = x[c] - weight[i] * x[sub];
            v = (v - offset[i]) * gain[i];
            if (c <= 7 && tc[i] != 0) v *= std::exp(tc[i] / 100.0 * (normTemp - temperature));
            // Cut, never round, to four decimals.
            appendCut(text, v);
            text += QLatin1Char('\t');
        }
    }
    text += QString::number(s.slotSamples[1]);
    text += QLatin1Char('\t');
    text += QChar(0xFF);
    return text;
}

}  // namespace server
