/*
 * Keeps the clients' reading requests in numbered slots, sums the device frames into them and
 * turns due slots into data lines. AnalogIn() fills a slot, addSample() adds a frame to the active
 * slots, and replyPass() makes means of the sums, builds the line and then frees or reschedules
 * the slot. Due times are whole units on the clock's counter, while the stamp in a line comes from
 * its UTC time. m_slotCount bounds the passes over the slots, so code that deactivates a slot must
 * let it shrink again.
 */
#include "server/request_table.h"

#include <cmath>

#include "comm/wire_protocol.h"

namespace server {

namespace {
constexpr double kUnitsPerSecond = 10000.0;
// Far beyond any interval a client means, and far from overflowing.
constexpr double kMaxUnits = 1e15;
const QString kDataKey = comm::wire::padKey(QLatin1String(comm::wire::key::kData));

// Clamps before the cast, because converting a double beyond the range of qint64 is undefined.
// 0.02 s gives 200 units.
qint64 toUnits(double seconds) {
    double u = std::round(seconds * kUnitsPerSecond);
    if (u > kMaxUnits) u = kMaxUnits;
    if (u < -kMaxUnits) u = -kMaxUnits;
    return static_cast<qint64>(u);
}
}  // namespace

double RequestTable::cutReading(double v) { return shell::cutDecimals(v, kDecimals, kNoiseDigits); }

// Tables and clock are held by reference and must outlive this object; a changed calibration shows
// in the next line built.
RequestTable::RequestTable(const ChannelTables& tables, const AcquisitionClock& clock,
                           shell::DecimalChars dc)
    : m_tables(tables), m_clock(clock), m_dc(dc) {}

// Can be less than slotCount(): with slots 1 and 3 active and 2 free it gives 2, while slotCount()
// is 3.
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

    // Ending the client's own slots before the search leaves it at most one slot and lets it
    // replace a request even when the table is full.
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

    // Takes the lowest free slot. The bound is tested first, so that index 101, one past the
    // array, is never read.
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
    // A single request keeps interval 0; its delay is held in slotDue alone, and isDue() tells the
    // two kinds apart by slotPeriodic.
    s.slotInterval = periodic ? intervalMs / 1000.0 : 0.0;
    s.slotStarted = toUnits(m_clock.counterSeconds());
    s.slotDue = toUnits(m_clock.counterSeconds() + intervalMs / 1000.0);
    // The new slot may lie below the one just ended: when slot 5 was the highest and slot 2 is
    // taken, the count falls to the highest slot still active.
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
        // After a reply the sums still hold the last means, so the first new frame overwrites them
        // and later ones add. Frames of 7 and 8 give 15 with 2 samples, which replyPass() makes
        // 7.5.
        if (samples < 1) {
            for (int c = 1; c <= 7; ++c) sums[c] = chnRaw[c];
        } else {
            for (int c = 1; c <= 7; ++c) sums[c] += chnRaw[c];
        }
        ++samples;
        sums[8] = samples;
        s.slotHeard[device] = true;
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

// One unheard device is enough to hold the reply if it is awaited, or if it is delivering and the
// first reply is still within its wait. During a scan a single heard device lets the line go,
// unless another one holds it.
bool RequestTable::awaitsValues(const RequestSlot& s, const AwaitedDevices& awaited, qint64 now) {
    const bool firstReply =
        !s.slotAnswered && now - s.slotStarted < toUnits(awaited.firstReplyWait);
    bool heardAny = false;
    for (int n = 1; n <= kDevices; ++n) {
        if (!s.slotHeard[n] && (awaited.device[n] || (firstReply && awaited.delivering[n]))) {
            return true;
        }
        heardAny = heardAny || s.slotHeard[n];
    }
    return awaited.scanning && !heardAny;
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

int RequestTable::replyPass(const Sender& send, const AwaitedDevices& awaited) {
    const qint64 now = toUnits(m_clock.counterSeconds());
    int sent = 0;
    // Running downwards lets freeSlot() lower m_slotCount without disturbing the slots still to be
    // visited.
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
        if (awaitsValues(s, awaited, now)) {
            // The replies missed meanwhile are not made up for later: a
            // burst of lines a tick apart would follow the first frames.
            const qint64 step = toUnits(s.slotInterval);
            // Moves the due time to the first step after now: due 10000, now 21000 and step 5000
            // give 11000 / 5000 + 1 = 3 steps, so 25000.
            if (s.slotPeriodic && step > 0) s.slotDue += ((now - s.slotDue) / step + 1) * step;
            continue;
        }

        s.slotStamp =
            std::round(secondsSince2000(m_clock.utcNow()) * kUnitsPerSecond) / kUnitsPerSecond;
        for (int n = 1; n <= kDevices; ++n) {
            const qint32 samples = s.slotSamples[n];
            // A device without new frames keeps the means of the last reply, and the line repeats
            // them.
            if (samples <= 0) continue;
            for (int c = 1; c <= 7; ++c) s.slotSums[n][c] /= samples;
        }
        // The name is copied and the line built first, since freeSlot() clears the name and the
        // samples, which the line reports, are zeroed below.
        const QString client = s.slotClient;
        const QString line = kDataKey + BuildDataString(k);
        if (s.slotPeriodic) {
            // Added to the due time and not to now, so that the lateness of a pass does not add up
            // over the replies.
            if (s.slotInterval > 0) s.slotDue += toUnits(s.slotInterval);
        } else {
            freeSlot(k);
        }
        s.slotSamples.fill(0);
        s.slotAnswered = true;
        if (send) send(client, line);
        ++sent;
    }
    return sent;
}

std::optional<double> RequestTable::nextDue() const {
    std::optional<double> due;
    for (int k = 1; k <= m_slotCount; ++k) {
        const RequestSlot& s = m_slots[k];
        // The test for slotEnding matters because a departed client's interval is set to 0:
        // without it a periodic slot would seem to wait for frames and ask for no pass to free it.
        if (!s.slotActive || (s.slotPeriodic && s.slotInterval == 0 && !s.slotEnding)) continue;
        const double at = s.slotEnding ? m_clock.counterSeconds() : s.slotDue / kUnitsPerSecond;
        if (!due || at < *due) due = at;
    }
    return due;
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

// Expects means in slotSums, so replyPass() divides before it calls this.
QString RequestTable::BuildDataString(int k) const {
    if (k < 1 || k > kSlots) return QString();
    const RequestSlot& s = m_slots[k];
    const auto& weight = m_tables.chnWeight;

    std::array<double, kDevices * 8> readings;
    for (int n = 1; n <= kDevices; ++n) {
        const auto& x = s.slotSums[n];
        const double temperature = deviceTemperature(m_tables, n, x[7]);
        for (int c = 1; c <= 8; ++c) {
            const int i = ChannelTables::index(n, c);
            double v = x[c];
            const int sub = m_tables.chnSubtract[i];
            // Subtracts a weighted raw mean of another channel of the same device: 10 with weight
            // 0.5 and a mean of 4 gives 8. Since x is not changed, the order of the channels does
            // not matter; a number outside 1..8 subtracts nothing.
            if (sub >= 1 && sub <= 8) v = x[c] - decimalValue(weight[i]) * x[sub];
            readings[static_cast<size_t>((n - 1) * 8 + c - 1)] =
                calibrate(m_tables, n, c, v, temperature);
        }
    }
    comm::wire::DataRowWriter row(static_cast<int>(readings.size()));
    row.stamp(s.slotStamp);
    row.readings(readings.data(), static_cast<int>(readings.size()), kDecimals, kNoiseDigits);
    row.count(s.slotSamples[1]);
    return row.terminatedPayload();
}

}  // namespace server
