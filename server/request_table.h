#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "server/acquisition_clock.h"
#include "server/channel_tables.h"
#include "shell/number_text.h"

namespace server {

// One client request: the sums of the device frames since its last reply and
// when it falls due. Devices and channels are 1-based (index 0 unused).
struct RequestSlot {
    bool slotActive = false;
    QString slotClient;
    bool slotPeriodic = false;
    double slotInterval = 0;  // seconds between replies of a periodic request
    bool slotEnding = false;  // the client has gone: free at the next pass
    qint64 slotDue = 0;       // next due time, 1/10000 s on the counter
    double slotStamp = 0;     // seconds since 2000-01-01 UTC of the last reply
    // Channels 1..7: sum of raw values since the last reply, the mean after it.
    // Channel 8: the device's frame count at its last frame.
    std::array<std::array<double, 9>, 9> slotSums{};
    std::array<qint32, 9> slotSamples{};
    // The slot has summed a frame of the device at some time: its values in
    // the slot are the device's, not the zeros the slot started with.
    std::array<bool, 9> slotHeard{};
    // Counter time (units) the request came in, and whether it was answered.
    qint64 slotStarted = 0;
    bool slotAnswered = false;
};

// What the server still waits for before it knows a device's values: the
// port scan (which devices will be read is not known before it ends), and
// each device whose port was chosen and that has not sent its first frame
// yet. Devices are 1-based (index 0 unused).
struct AwaitedDevices {
    bool scanning = false;
    std::array<bool, 9> device{};
    // Devices sending values now: a request's first reply waits until it has
    // a frame of each (a slow moment of one device would give it zeros), but
    // no longer than `firstReplyWait` seconds after the request came in.
    std::array<bool, 9> delivering{};
    double firstReplyWait = 0;
};

// The request table of the data server: up to 100 requests of the clients,
// each summing every accepted device frame and answered with one data line
// when due.
class RequestTable {
public:
    static constexpr int kSlots = 100;
    static constexpr int kDevices = ChannelTables::kDevices;
    // The interval that stops a client's requests.
    static constexpr double kStopInterval = 65535;
    // Readings keep four decimals, cut and never rounded; the noise of the
    // double is rounded away at ten digits first, so that the mean of equal
    // samples of 7.89 stays 7.89.
    static constexpr int kDecimals = 4;
    static constexpr int kNoiseDigits = 10;
    // A calibrated value as its data line field reads.
    static double cutReading(double v);

    enum class AnalogInResult {
        Started,  // a slot now holds the request
        Stopped,  // the client's requests ended ("65535" or no number)
        Refused,  // every slot is taken
    };

    // client, message ("data:" key and payload with its FFh terminator)
    using Sender = std::function<void(const QString& client, const QString& message)>;

    RequestTable(const ChannelTables& tables, const AcquisitionClock& clock,
                 shell::DecimalChars dc = shell::DecimalChars::point());

    // `acquisition`: the interval in milliseconds in the locale's notation,
    // optionally a TAB and a flag (1 periodic, 0 once; missing or not a number:
    // once). Every earlier request of the client ends without a reply.
    // Interval 0 periodic answers at every pass that saw frames.
    AnalogInResult AnalogIn(const QString& client, const QString& acquisition);

    // Summing step for one accepted frame of `device` (1..8); chnRaw[1..7].
    void addSample(int device, const std::array<double, 9>& chnRaw);

    // Answers every due slot, highest slot first; returns the lines sent.
    // A slot that has heard nothing of a device in `awaited` (nothing at all
    // during the scan) is not answered yet: its line would carry zeros for
    // the device as if they were readings. A periodic slot held so keeps its
    // due times, without the replies it missed.
    int replyPass(const Sender& send, const AwaitedDevices& awaited = {});
    // The counter time (seconds) by which the next reply pass must run for
    // the slots held: now for a slot whose client has gone, the due time of
    // a slot that has one; nothing while the slots wait for frames alone
    // (interval 0, periodic) or none is active.
    std::optional<double> nextDue() const;

    // Slots of clients that are no longer connected end at the next pass,
    // without a reply.
    void endSlotsOfDepartedClients(const QStringList& connectedClients);

    // The payload of slot k's data line: time stamp, 64 calibrated values,
    // device 1's frame count, each followed by a TAB, then FFh. "." whatever
    // the locale (comm::wire::DataRowWriter).
    QString BuildDataString(int slot) const;

    // Highest slot index in use (0 when none) and the number of active slots.
    int slotCount() const { return m_slotCount; }
    int activeCount() const;
    const RequestSlot& slot(int k) const { return m_slots[static_cast<size_t>(k)]; }

    void setDecimalChars(const shell::DecimalChars& dc) { m_dc = dc; }

private:
    bool isDue(const RequestSlot& s, qint64 now) const;
    static bool awaitsValues(const RequestSlot& s, const AwaitedDevices& awaited, qint64 now);
    void freeSlot(int k);

    const ChannelTables& m_tables;
    const AcquisitionClock& m_clock;
    shell::DecimalChars m_dc;
    std::array<RequestSlot, kSlots + 1> m_slots{};
    int m_slotCount = 0;
};

}  // namespace server
