/*
 * Turns text payloads from two data sources into rows of the shared buffer. A primary payload may
 * hold many rows, which are read, checked for time order, stored over the device columns and
 * passed on one by one; an additional payload holds one row of four values, which becomes a point
 * of an advanced-data row and is drawn on the charts at once. Both paths parse into the same
 * m_row, so its contents last until the next parse. Refused values and rows are counted per source
 * and reported at intervals through the host. Analog output messages are also built and sent here.
 */
#include "recording/data_intake.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

#include "comm/server_info.h"
#include "comm/wire_protocol.h"
#include "recording/acquisition_state.h"
#include "recording/row_step.h"
#include "recording/row_time.h"
#include "shell/codepage.h"
#include "shell/text_limits.h"

namespace recording {

namespace {
// Shorter payloads carry no row.
constexpr int kMinPrimaryPayload = 16;
constexpr int kMinAdditionalPayload = 8;
constexpr int kAdditionalValues = 4;
const QLatin1String kRowBreak(comm::wire::kRowSeparator);

// Gives 0 for a value that does not fit the integer type, where a plain cast would be undefined or
// wrap. The limit of 1e18 keeps the rounded value within qint64, so the comparison with the limits
// of Int can be trusted.
template <typename Int>
Int nearestOrZero(double value) {
    if (!std::isfinite(value)) return 0;
    // Far outside every integer range: no rounding needed to refuse it.
    if (std::fabs(value) > 1e18) return 0;
    const qint64 rounded = roundHalfEven(value);
    if (rounded < std::numeric_limits<Int>::min() || rounded > std::numeric_limits<Int>::max())
        return 0;
    return static_cast<Int>(rounded);
}
}  // namespace

// a = 127, b = 1 gives 32513; a = 128 would give 32769, above the largest qint16, and returns 0.
qint16 MakeWord(double a, double b) { return nearestOrZero<qint16>(a * 256.0 + b); }

qint32 MakeLong(double a, double b) { return nearestOrZero<qint32>(a * 65536.0 + b); }

QByteArray analogOutMessage(qint16 DeviceID, qint16 Voltage) {
    const qint16 word = MakeWord(DeviceID, 1);
    // Adding 32768 moves the signed voltage into 0..65535, so it fills the low half without
    // borrowing from the word above. Device 2 with voltage -1 gives the word 513 and the low half
    // 32767, together 33652735. The sum is formed in double and cannot overflow 16 bits.
    return comm::wire::analogOutMessage(MakeLong(word, 32768.0 + Voltage));
}

DataIntake::DataIntake(RowStep& step, IntakeHost& host, const shell::DecimalChars& dc)
    : m_step(step), m_host(host), m_dc(dc) {
    // Single-shot, because tellRefused works out the next wait itself and starts the timer again
    // if a source is still waiting.
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.callOnTimeout([this] { tellRefused(); });
}

void DataIntake::ProcessData(const QString& SenderIDName, const QString& data, int Server) {
    if (Server == comm::kPrimarySource) {
        primaryPayload(SenderIDName, data);
    } else if (Server == comm::kAdditionalSource) {
        additionalPayload(SenderIDName, data);
    }
}

// Returns false when the time stamp is missing or unreadable; row.values is then untouched and
// refused unchanged. A value field that can't be read is stored as 0 and counted, while fields
// beyond valueCount are not looked at.
bool DataIntake::parseRow(QStringView text, int valueCount, ParsedRow& row, int& refused) const {
    comm::wire::DataRowReader fields(text);
    const std::optional<QStringView> stampField = fields.next();
    if (!stampField) return false;
    const std::optional<QString> stampText = comm::wire::numberText(*stampField);
    const std::optional<qint64> stamp = stampText ? parseFixed4(*stampText, m_dc) : std::nullopt;
    if (!stamp) return false;
    row.stamp = *stamp;
    int i = 0;
    for (; i < valueCount; ++i) {
        const std::optional<QStringView> field = fields.next();
        if (!field) break;
        const std::optional<double> value = comm::wire::readChannelValue(*field, m_dc);
        row.values[i] = value ? static_cast<float>(*value) : 0.0f;
        if (!value) ++refused;
    }
    // Fields the row did not bring are set to 0 without being counted as refused. The row object
    // is reused, so values of an earlier row would otherwise remain: with 64 expected and 60 sent,
    // entries 60..63 are cleared here.
    for (; i < valueCount; ++i) row.values[i] = 0.0f;
    return true;
}

void DataIntake::primaryPayload(const QString& sender, const QString& data) {
    if (data.size() < kMinPrimaryPayload) return;
    m_host.showPayload(data);
    DataBuffer& buffer = m_step.buffer();
    // Checked before the rows are split: a payload that arrives at this row count stops through
    // the host, and none of its rows is counted or stored.
    if (m_numDataPoints == buffer.Rows()) {
        m_host.sstop_Click();
        return;
    }
    AcquisitionState& acquisition = m_step.acquisition();
    const int installed = m_step.installedUnits();
    // Limited to the units whose columns fit: 25 installed units are read as 20, which makes 320
    // values per row.
    const int units = storableUnits(installed);
    const int valueCount = units * kChannelsPerUnit;

    int refusedValues = 0;
    int refusedRows = 0;
    int pos = 0;
    for (;;) {
        const int crlf = data.indexOf(kRowBreak, pos);
        // The last row is the one with no row break behind it; the order test below treats it
        // differently.
        const bool lastRow = crlf < 0;
        const int end = lastRow ? data.size() : crlf;

        // Counted on arrival, so a dropped or unreadable row shows as a gap in
        // the LOG file's counter.
        ++acquisition.Counts;
        int refused = 0;
        const bool placed =
            parseRow(QStringView(data).mid(pos, end - pos), valueCount, m_row, refused);
        refusedValues += refused;
        if (!placed) {
            // Without its time the row has no place; the rows after it have theirs.
            ++refusedRows;
        } else {
            // Rows are halved long before the buffer fills; should a row still
            // find it full (rows loaded from a file), it makes room instead of
            // being lost.
            if (buffer.Rows() >= kMaxRow) m_step.HalveDataBuffer();
            // Read after the possible halving, which lowers Rows.
            const int r = buffer.Rows() + 1;
            const float time = rowTimeMinutes(m_row.stamp, acquisition.startTimeCounter);

            // The first two rows are taken without a comparison. From row 3 on, a row followed by
            // a row break must be later than the one before it. The last row may carry an equal or
            // earlier time, and is dropped just when the time is equal and its values are all 0.
            // Leaving the loop still reaches the notice for refused data below.
            if (installed > 0 && r > 2) {
                const float previous = buffer.RowTime(r - 1);
                // Out of order: the rest is not read.
                if (!lastRow && !(time > previous)) break;
                if (lastRow && time == previous) {
                    double sum = 0.0;
                    for (int i = 0; i < valueCount; ++i) sum += std::fabs(m_row.values[i]);
                    if (sum == 0.0) break;  // an empty repeat of the previous row
                }
            }

            buffer.setRowTime(r, time);
            for (int u = 1; u <= units; ++u) {
                for (int j = 1; j <= kColumnsPerUnit; ++j) {
                    const int column = kColumnsPerUnit * (u - 1) + j;
                    for (int s = 1; s <= kMaxSubIndex; ++s) {
                        // Values lie unit by unit, four to a column: unit 2, column 3 of the unit,
                        // sub-index 4 is value 16 + 8 + 3 = 27 and goes to buffer column 7.
                        const int value =
                            (u - 1) * kChannelsPerUnit + (j - 1) * kMaxSubIndex + s - 1;
                        buffer.setRawData(column, s, r, m_row.values[value]);
                    }
                }
            }
            // Rows moves on after the time and the values are in place, so dotherest and whatever
            // reads the newest row find it complete.
            buffer.setRows(r);
            m_step.dotherest(r);
        }

        if (lastRow) break;
        pos = crlf + kRowBreak.size();
        // A remainder of 16 characters or fewer ends the payload without being counted as a row. A
        // payload that closes with a row break ends here, so each of its rows had to pass the
        // strict order test.
        if (data.size() - pos <= kMinPrimaryPayload) break;
    }
    if (refusedValues > 0 || refusedRows > 0) {
        noteRefused(comm::kPrimarySource, sender, refusedValues, refusedRows);
    }
}

void DataIntake::additionalPayload(const QString& sender, const QString& data) {
    if (data.size() < kMinAdditionalPayload) return;
    int refused = 0;
    const bool placed = parseRow(data, kAdditionalValues, m_row, refused);
    // Reported before the checks below, so bad data is noticed even when its values would have no
    // place to go.
    if (refused > 0 || !placed) {
        noteRefused(comm::kAdditionalSource, sender, refused, placed ? 0 : 1);
    }
    if (!placed) return;
    if (!m_step.additionalServerConfigured()) return;
    // The additional server's values belong to the advanced-data row after the
    // table's rows; with no row reserved for them, or no room for its column,
    // they are not stored.
    const int k = m_step.additionalRow();
    if (k < 1) return;
    // With 4 units and k = 2 the column is 18. With 20 units the first advanced-data row would
    // need column 81, so nothing is stored.
    const int column = advancedColumn(storableUnits(m_step.installedUnits()), k);
    if (column > kMaxColumn) return;

    DataBuffer& buffer = m_step.buffer();
    // Halved by its own point count before it passes the limit, so the newest
    // point (the one the LOG file gets) is stored as received.
    if (buffer.AdvPoints(k) >= kHalvingLimit) m_step.halveAdvancedRow(k);
    // Taken after the halving: a count of 27360 becomes 13680, and the new point is 13681.
    const int p = buffer.AdvPoints(k) + 1;
    buffer.setAdvancedTime(k, p,
                           rowTimeMinutes(m_row.stamp, m_step.acquisition().startTimeCounter));
    for (int s = 1; s <= kAdditionalValues; ++s)
        buffer.setRawData(column, s, p, m_row.values[s - 1]);
    // The count is raised once time and values are stored, and the charts are called last, so they
    // draw a finished point.
    buffer.setAdvPoints(k, p);
    buffer.setAdvPending(k, true);

    if (ChartCollection* charts = m_step.services().charts) {
        const int count = charts->NrChilds();
        for (int n = 1; n <= count; ++n) {
            if (ChartWindow* chart = charts->chart(n)) chart->drawFit(k, p);
        }
    }
}

// Adds to the counts of this source and keeps the latest sender's name. The first refusal is told
// at once; later ones inside the interval are gathered until the timer fires. After 3000 of 5000
// ms, for example, the timer is set to 2000.
void DataIntake::noteRefused(int source, const QString& sender, int values, int rows) {
    Refused& r = m_refused[std::size_t(source)];
    r.sender = sender;
    r.values += values;
    r.rows += rows;
    if (!r.lastNotice.isValid() || r.lastNotice.elapsed() >= m_noticeIntervalMs) {
        tellRefused();
    } else if (!m_noticeTimer.isActive()) {
        // The elapsed time is read a second time and may have passed the interval by now; max
        // keeps the wait from going negative.
        m_noticeTimer.start(int(std::max<qint64>(0, m_noticeIntervalMs - r.lastNotice.elapsed())));
    }
}

// Goes through both sources, whichever one led to the call, and tells those whose interval has
// passed. For the others it keeps the shortest remaining wait in nextDue, where -1 means that
// nobody is waiting.
void DataIntake::tellRefused() {
    qint64 nextDue = -1;
    for (int source : {comm::kPrimarySource, comm::kAdditionalSource}) {
        Refused& r = m_refused[std::size_t(source)];
        if (r.values == 0 && r.rows == 0) continue;
        if (r.lastNotice.isValid() && r.lastNotice.elapsed() < m_noticeIntervalMs) {
            const qint64 left = m_noticeIntervalMs - r.lastNotice.elapsed();
            if (nextDue < 0 || left < nextDue) nextDue = left;
            continue;
        }
        QStringList parts;
        if (r.values > 0) {
            parts << (r.values == 1 ? QStringLiteral("1 value that is no number or out of range "
                                                     "was written as 0")
                                    : QStringLiteral("%1 values that are no number or out of "
                                                     "range were written as 0")
                                          .arg(r.values));
        }
        if (r.rows > 0) {
            parts << (r.rows == 1 ? QStringLiteral("1 row without a readable time was dropped")
                                  : QStringLiteral("%1 rows without a readable time were dropped")
                                        .arg(r.rows));
        }
        const QString link = source == comm::kPrimarySource ? QStringLiteral("primary")
                                                            : QStringLiteral("additional");
        // The three texts go in through one arg call, so a "%1" or "%3" inside the sender's name
        // is not taken for a placeholder.
        m_host.intakeNotice(QStringLiteral("Data of the %1 data server \"%2\": %3")
                                .arg(link, shell::excerpt(r.sender), parts.join(QStringLiteral("; "))));
        // Counts start again from 0 after the notice, so the next one covers what was refused
        // since this one.
        r.values = 0;
        r.rows = 0;
        r.lastNotice.start();
    }
    // A timer already running is left alone; when it fires, this method looks at both sources
    // again and sets the next wait.
    if (nextDue >= 0 && !m_noticeTimer.isActive()) m_noticeTimer.start(int(nextDue));
}

void DataIntake::SetTavrineAnalogOut(qint16 DeviceID, qint16 Voltage) {
    m_host.sendOnPrimary(analogOutMessage(DeviceID, Voltage));
    // The message goes out for any DeviceID, but the potential is passed to the host just for
    // 1..80.
    if (DeviceID >= 1 && DeviceID <= 80) m_host.setPotential(DeviceID, Voltage);
}

}  // namespace recording
