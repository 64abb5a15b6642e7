#include "recording/data_intake.h"

#include <cmath>
#include <limits>

#include "comm/server_info.h"
#include "comm/wire_protocol.h"
#include "recording/acquisition_state.h"
#include "recording/row_step.h"
#include "recording/row_time.h"
#include "shell/codepage.h"

namespace recording {

namespace {
// Shorter payloads carry no row.
constexpr int kMinPrimaryPayload = 16;
constexpr int kMinAdditionalPayload = 8;
constexpr int kAdditionalValues = 4;
const QString kCrLf = QStringLiteral("\r\n");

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

qint16 MakeWord(double a, double b) { return nearestOrZero<qint16>(a * 256.0 + b); }

qint32 MakeLong(double a, double b) { return nearestOrZero<qint32>(a * 65536.0 + b); }

QByteArray analogOutMessage(qint16 DeviceID, qint16 Voltage) {
    const qint16 word = MakeWord(DeviceID, 1);
    return comm::wire::analogOutMessage(MakeLong(word, 32768.0 + Voltage));
}

DataIntake::DataIntake(RowStep& step, IntakeHost& host, const shell::DecimalChars& dc)
    : m_step(step), m_host(host), m_dc(dc) {}

void DataIntake::ProcessData(const QString& SenderIDName, const QString& data, int Server) {
    Q_UNUSED(SenderIDName);
    if (Server == comm::kPrimarySource) {
        primaryPayload(data);
    } else if (Server == comm::kAdditionalSource) {
        additionalPayload(data);
    }
}

bool DataIntake::parseRow(const QString& data, int begin, int end, int valueCount,
                          ParsedRow& row) const {
    int field = 0;
    int pos = begin;
    while (pos < end && field <= valueCount) {
        int tab = data.indexOf(QLatin1Char('\t'), pos);
        if (tab < 0 || tab > end) tab = end;
        const QString text = data.mid(pos, tab - pos);
        if (field == 0) {
            const std::optional<qint64> stamp = parseFixed4(text, m_dc);
            if (!stamp) return false;
            row.stamp = *stamp;
        } else {
            bool ok = false;
            const double value = shell::readNumber(text, m_dc, &ok);
            if (!ok || std::fabs(value) > std::numeric_limits<float>::max()) return false;
            row.values[field - 1] = static_cast<float>(value);
        }
        ++field;
        pos = tab + 1;
    }
    if (field == 0) return false;
    for (int i = field - 1; i < valueCount; ++i) row.values[i] = 0.0f;
    return true;
}

void DataIntake::primaryPayload(const QString& data) {
    if (data.size() < kMinPrimaryPayload) return;
    m_host.showPayload(data);
    DataBuffer& buffer = m_step.buffer();
    if (m_numDataPoints == buffer.Rows()) {
        m_host.sstop_Click();
        return;
    }
    AcquisitionState& acquisition = m_step.acquisition();
    const int installed = m_step.installedUnits();
    const int units = storableUnits(installed);
    const int valueCount = units * kChannelsPerUnit;

    int pos = 0;
    for (;;) {
        const int crlf = data.indexOf(kCrLf, pos);
        const bool lastRow = crlf < 0;
        const int end = lastRow ? data.size() : crlf;

        // Counted on arrival, so a dropped or unreadable row shows as a gap in
        // the LOG file's counter.
        ++acquisition.Counts;
        if (!parseRow(data, pos, end, valueCount, m_row)) return;

        // Rows are halved long before the buffer fills; should a row still find
        // it full (rows loaded from a file), it makes room instead of being lost.
        if (buffer.Rows() >= kMaxRow) m_step.HalveDataBuffer();
        const int r = buffer.Rows() + 1;
        const float time = rowTimeMinutes(m_row.stamp, acquisition.startTimeCounter);

        if (installed > 0 && r > 2) {
            const float previous = buffer.RowTime(r - 1);
            if (!lastRow && !(time > previous)) return;  // out of order: the rest is not read
            if (lastRow && time == previous) {
                double sum = 0.0;
                for (int i = 0; i < valueCount; ++i) sum += std::fabs(m_row.values[i]);
                if (sum == 0.0) return;  // an empty repeat of the previous row
            }
        }

        buffer.setRowTime(r, time);
        for (int u = 1; u <= units; ++u) {
            for (int j = 1; j <= kColumnsPerUnit; ++j) {
                const int column = kColumnsPerUnit * (u - 1) + j;
                for (int s = 1; s <= kMaxSubIndex; ++s) {
                    const int value = (u - 1) * kChannelsPerUnit + (j - 1) * kMaxSubIndex + s - 1;
                    buffer.setRawData(column, s, r, m_row.values[value]);
                }
            }
        }
        buffer.setRows(r);
        m_step.dotherest(r);

        if (lastRow) return;
        pos = crlf + kCrLf.size();
        if (data.size() - pos <= kMinPrimaryPayload) return;
    }
}

void DataIntake::additionalPayload(const QString& data) {
    if (data.size() < kMinAdditionalPayload) return;
    if (!parseRow(data, 0, data.size(), kAdditionalValues, m_row)) return;
    if (!m_step.additionalServerConfigured()) return;
    // The additional server's values belong to the advanced-data row after the
    // table's rows; with no row reserved for them, or no room for its column,
    // they are not stored.
    const int k = m_step.additionalRow();
    if (k < 1) return;
    const int column = advancedColumn(storableUnits(m_step.installedUnits()), k);
    if (column > kMaxColumn) return;

    DataBuffer& buffer = m_step.buffer();
    // Halved by its own point count before it passes the limit, so the newest
    // point (the one the LOG file gets) is stored as received.
    if (buffer.AdvPoints(k) >= kHalvingLimit) m_step.halveAdvancedRow(k);
    const int p = buffer.AdvPoints(k) + 1;
    buffer.setAdvancedTime(k, p,
                           rowTimeMinutes(m_row.stamp, m_step.acquisition().startTimeCounter));
    for (int s = 1; s <= kAdditionalValues; ++s)
        buffer.setRawData(column, s, p, m_row.values[s - 1]);
    buffer.setAdvPoints(k, p);
    buffer.setAdvPending(k, true);

    if (ChartCollection* charts = m_step.services().charts) {
        const int count = charts->NrChilds();
        for (int n = 1; n <= count; ++n) {
            if (ChartWindow* chart = charts->chart(n)) chart->drawFit(k, p);
        }
    }
}

void DataIntake::SetTavrineAnalogOut(qint16 DeviceID, qint16 Voltage) {
    m_host.sendOnPrimary(analogOutMessage(DeviceID, Voltage));
    if (DeviceID >= 1 && DeviceID <= 80) m_host.setPotential(DeviceID, Voltage);
}

}  // namespace recording
