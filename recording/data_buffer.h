#pragma once

#include <QtGlobal>

#include <array>
#include <bitset>
#include <cstdlib>
#include <memory>

namespace recording {

// Fixed sizes of the shared data buffer. Columns, sub-indexes and advanced-data
// rows are 1-based; every table has one more slot so that the indexes stay as
// the rest of the program uses them.
constexpr int kMaxColumn = 80;
constexpr int kMaxSubIndex = 4;
constexpr int kMaxRow = 28800;             // rows 0..28800
constexpr int kRowCapacity = kMaxRow + 1;  // 28,801 rows
constexpr int kHalvingLimit = 27360;       // 95 % of 28,800: a newest index above it halves
constexpr int kMaxAdvRows = 64;            // advanced-data rows 1..64
constexpr int kChannelsPerUnit = 16;
constexpr int kColumnsPerUnit = 4;
// A device unit owns four of the 80 columns, so no more than 20 units fit.
constexpr int kMaxUnits = kMaxColumn / kColumnsPerUnit;

// Number of device units whose columns fit in the buffer.
inline int storableUnits(int installedUnits) {
    return installedUnits < 0 ? 0 : (installedUnits > kMaxUnits ? kMaxUnits : installedUnits);
}

// Column and sub-index of channel c (1..16) of unit u (1..).
inline int channelColumn(int unit, int channel) {
    return (unit - 1) * kColumnsPerUnit + (channel - 1) / 4 + 1;
}
inline int channelSubIndex(int channel) { return (channel - 1) % 4 + 1; }
// Column of advanced-data row k; it lies behind the device units.
inline int advancedColumn(int installedUnits, int k) { return kColumnsPerUnit * installedUnits + k; }

// Halves one series in place: pairs (0,1), (2,3) ... become their means, an odd
// last entry is kept as it is, and everything behind the new newest entry is
// zeroed up to kMaxRow. Returns the new newest index (newest / 2).
int halveSeries(float* series, int newest);

// Halves the points 1..count of an advanced-data series in place: pairs (1,2),
// (3,4) ... become points 1, 2 ...; an odd last point is kept as the point
// after them. Point 0 holds no point and is left alone, and nothing past
// `count` is read. Returns the new count, (count + 1) / 2. Entries behind it are
// left as they were.
int halvePoints(float* series, int count);

// The measurement in memory: `RawData` (column 1..80, sub-index 1..4, row
// 0..28800), `RowTime` and `Rows`, plus the point tables of the advanced-data
// rows that share the buffer's columns (`AdvancedTime`, `AdvPoints`,
// `AdvPending`).
//
// Every (column, sub-index) series and every advanced-data row's point times
// is one block over its rows, taken (zeroed) when something first writes to it
// and kept from then on, so a pointer to it stays good: charts and the halving
// walk one series over many rows, while a row touches at most 320 cells, and
// a measurement of four devices holds 64 series, not 320. A series never
// written reads 0. Reads outside the tables give 0 and writes outside them are
// refused, so an index from the wire or a file can never reach past the
// buffer.
class DataBuffer {
public:
    DataBuffer();
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    static bool validCell(int column, int sub, int row) {
        return column >= 1 && column <= kMaxColumn && sub >= 1 && sub <= kMaxSubIndex &&
               row >= 0 && row <= kMaxRow;
    }
    static bool validRow(int row) { return row >= 0 && row <= kMaxRow; }
    static bool validAdvRow(int k) { return k >= 0 && k <= kMaxAdvRows; }

    float RawData(int column, int sub, int row) const {
        if (!validCell(column, sub, row)) return 0.0f;
        const float* s = m_raw[slot(column, sub)].get();
        return s ? s[row] : 0.0f;
    }
    bool setRawData(int column, int sub, int row, float value) {
        if (!validCell(column, sub, row)) return false;
        series(column, sub)[row] = value;
        return true;
    }
    // Rows 0..28800 of one series; nullptr outside columns 1..80 / sub-index 1..4.
    // Read-only, a series never written is a block of zeros shared by all.
    const float* series(int column, int sub) const;
    float* series(int column, int sub);

    float RowTime(int row) const { return validRow(row) ? m_rowTime[row] : 0.0f; }
    bool setRowTime(int row, float minutes) {
        if (!validRow(row)) return false;
        m_rowTime[row] = minutes;
        m_rowTimeWritten = true;
        return true;
    }
    const float* rowTimes() const { return m_rowTime.get(); }
    // Every row time set to 0 (nothing to do when none was written since).
    void zeroRowTimes();

    // Index of the newest row, kept within 0..28800.
    int Rows() const { return m_rows; }
    void setRows(int rows) { m_rows = rows < 0 ? 0 : (rows > kMaxRow ? kMaxRow : rows); }

    // Advanced-data row k (0..64): its points' times, its newest point and
    // whether the newest point still waits for the LOG file.
    float AdvancedTime(int k, int point) const {
        if (!validAdvRow(k) || !validRow(point)) return 0.0f;
        const float* times = m_advTime[static_cast<std::size_t>(k)].get();
        return times ? times[point] : 0.0f;
    }
    bool setAdvancedTime(int k, int point, float minutes) {
        if (!validAdvRow(k) || !validRow(point)) return false;
        advancedTimes(k)[point] = minutes;
        return true;
    }
    float* advancedTimes(int k);
    // Every point time of row k set to 0 (without taking storage for it;
    // nothing to do when none was written since).
    void zeroAdvancedTimes(int k);
    // Bytes the blocks taken so far hold.
    std::size_t storageBytes() const;
    int AdvPoints(int k) const { return validAdvRow(k) ? m_advPoints[k] : 0; }
    void setAdvPoints(int k, int points) {
        if (validAdvRow(k)) m_advPoints[k] = points < 0 ? 0 : (points > kMaxRow ? kMaxRow : points);
    }
    bool AdvPending(int k) const { return validAdvRow(k) && m_advPending[k]; }
    void setAdvPending(int k, bool pending) {
        if (validAdvRow(k)) m_advPending[k] = pending;
    }

    // Zeroes every row of `RowTime`, all 80 columns and all advanced-data point
    // times; `Rows`, the point counts and the pending flags stay. Only the
    // series written since the last clean (through a setter, or handed out for
    // writing by series() or advancedTimes()) hold anything else, and only
    // those are written: a pointer handed out before a clean must not be
    // written through after it.
    void cleanXY();

    // Halves `RowTime` and the device columns 1..4*units (see halveSeries) and
    // sets `Rows` to the halved newest row. Advanced-data columns are halved by
    // their own point count (halveAdvancedRow). Charts are not touched here.
    void halveRows(int installedUnits);

    // Halves advanced-data row k's point times and its column's four series by
    // its own point count (see halvePoints), so that times and values stay
    // together; the points behind the new count are zeroed.
    void halveAdvancedRow(int k, int column);

private:
    static constexpr int kColumnSlots = kMaxColumn + 1;
    static constexpr int kSubSlots = kMaxSubIndex + 1;
    static constexpr int kAdvSlots = kMaxAdvRows + 1;

    static std::size_t slot(int column, int sub) {
        return static_cast<std::size_t>(column) * kSubSlots + static_cast<std::size_t>(sub);
    }

    struct FreeDeleter {
        void operator()(float* p) const { std::free(p); }
    };
    using Block = std::unique_ptr<float[], FreeDeleter>;
    static Block allocateZeroed(std::size_t count);
    // The block of a series or point times, taken on first use.
    static float* take(Block& block);

    std::array<Block, static_cast<std::size_t>(kColumnSlots) * kSubSlots> m_raw;
    // Taken at once: charts know the row times by this block's address.
    Block m_rowTime;
    std::array<Block, kAdvSlots> m_advTime;
    // The series that may hold something other than 0 (see cleanXY).
    std::bitset<static_cast<std::size_t>(kColumnSlots) * kSubSlots> m_rawWritten;
    bool m_rowTimeWritten = false;
    std::bitset<kAdvSlots> m_advWritten;
    int m_rows = 0;
    int m_advPoints[kAdvSlots] = {};
    bool m_advPending[kAdvSlots] = {};
};

}  // namespace recording
