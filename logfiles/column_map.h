#pragma once

#include <QByteArray>
#include <array>

// Where the channel columns of a LOG file's header go in the data buffer.
namespace logfiles {

struct ColumnSlot {
    // `RawData` column 1..80 and sub-index 1..4; both 0: the column is not used.
    qint16 column = 0;
    qint16 sub = 0;
    bool used() const { return column > 0; }
};

// The column map of one reading, built from the header (line 2): an entry for
// each of the first 400 header names after "counter" and "t[min]". A name
// "#" u "ch" k maps to column (u - 1) * 4 + (k - 1) div 4 + 1, sub-index
// (k - 1) mod 4 + 1: channels numbered above 16 continue into the next unit's
// columns, and a unit-1 name after the 16th entry lands one unit further.
// Names of any other form, and places outside the buffer, are not used.
class ColumnMap {
public:
    static constexpr int kMaxEntries = 400;

    ColumnMap() = default;
    // `header` is line 2 without its CR LF.
    static ColumnMap fromHeader(const char* begin, const char* end);
    static ColumnMap fromHeader(const QByteArray& header) {
        return fromHeader(header.constData(), header.constData() + header.size());
    }

    // Entry j (1..400); an unused slot outside.
    ColumnSlot entry(int j) const {
        return j >= 1 && j <= kMaxEntries ? m_entries[static_cast<std::size_t>(j)] : ColumnSlot{};
    }
    // The number of leading channel names ("#" u "ch" k) among the entries.
    int headerChannels() const { return m_channels; }
    // The units the header names: its channel count in units of 16, or -1
    // when that count is not a whole number of units.
    int headerUnits() const { return m_channels % 16 == 0 ? m_channels / 16 : -1; }

    // The place of channel j (1..) in the buffer's standard layout: unit
    // (j - 1) div 16 + 1, channel (j - 1) mod 16 + 1.
    static ColumnSlot standardSlot(int j);

private:
    std::array<ColumnSlot, kMaxEntries + 1> m_entries{};
    int m_channels = 0;
};

}  // namespace logfiles
