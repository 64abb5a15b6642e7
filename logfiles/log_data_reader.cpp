#include "logfiles/log_data_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "logfiles/log_text.h"
#include "shell/codepage.h"

namespace logfiles {

using namespace recording;

namespace {

bool startsWith(const char* b, const char* e, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return static_cast<std::size_t>(e - b) >= n && std::memcmp(b, prefix, n) == 0;
}

bool equals(const char* b, const char* e, const char* text) {
    const std::size_t n = std::strlen(text);
    return static_cast<std::size_t>(e - b) == n && std::memcmp(b, text, n) == 0;
}

// The first line of the trailer: the comments, or a later section when the
// comments are missing.
bool isSectionMarker(const char* b, const char* e) {
    return startsWith(b, e, "[Comme") || equals(b, e, "[Advanced data]") ||
           equals(b, e, "[Settings]") || equals(b, e, "[Script]");
}

bool isBlank(const char* b, const char* e) {
    for (; b < e; ++b) {
        if (*b != ' ') return false;
    }
    return true;
}

// Rows closer than a quarter of a second are one row.
constexpr double kSameRowMinutes = 0.25 / 60.0;

}  // namespace

LogDataReader::LogDataReader(LogSource& source, DataBuffer& buffer, const ColumnMap& map,
                             qsizetype windowBytes)
    : LogDataReader(nullptr, &source, buffer, map, windowBytes) {}

LogDataReader::LogDataReader(const QByteArray& text, DataBuffer& buffer, const ColumnMap& map)
    : LogDataReader(std::make_unique<MemorySource>(text), nullptr, buffer, map, 0) {}

LogDataReader::LogDataReader(std::unique_ptr<LogSource> own, LogSource* source, DataBuffer& buffer,
                             const ColumnMap& map, qsizetype windowBytes)
    : m_ownSource(std::move(own)),
      m_window(source ? *source : *m_ownSource, 0, windowBytes),
      m_buffer(buffer),
      m_map(map) {
    m_buffer.setRows(0);
    for (int k = 0; k <= kMaxAdvRows; ++k) m_buffer.setAdvPoints(k, 0);
    // Data start behind the creation line and the header.
    LineCursor lines(m_window);
    LinePiece piece;
    int ended = 0;
    while (ended < 2 && lines.next(&piece)) {
        if (piece.last && piece.ended) ++ended;
    }
    if (ended < 2) {
        m_pos = m_window.size();
        m_finished = true;
    } else {
        m_pos = static_cast<qsizetype>(lines.consumed() - m_window.offset());
    }
}

LogDataReader::Stop LogDataReader::step(int maxLines) {
    const Stop stop = readLines(maxLines);
    flushRows();
    flushAllPoints();
    return stop;
}

LogDataReader::Stop LogDataReader::readLines(int maxLines) {
    for (int n = 0; n < maxLines;) {
        if (m_finished) return m_dataEnd ? Stop::DataEnd : Stop::TextEnd;
        // Every line's fields are read, also those of lines that turn out to
        // be no data line: they are few, and the fields are read fastest
        // together with the line end.
        const char* data = m_window.data();
        const qsizetype size = m_window.size();
        std::int64_t lineEnd = 0;
        int tabs = 0;
        const std::int64_t next = readLine(data, size, m_pos, &lineEnd, m_bounds.data(),
                                           m_values.data(), kMaxFields, &tabs, m_window.final());
        if (next < 0) {
            if (!m_window.final()) {
                // The line goes on behind the window: the window moves on with it.
                if (m_pos > 0) {
                    m_window.advance(m_pos);
                    m_pos = 0;
                } else if (!skipLongLine()) {
                    m_finished = true;
                }
                continue;
            }
            // A line cut off without its line end is not read.
            if (!isBlank(data + m_pos, data + size)) ++m_skippedLines;
            m_pos = size;
            m_finished = true;
            return Stop::TextEnd;
        }
        ++n;
        const LineResult result = takeLine(data + m_pos, data + lineEnd, tabs);
        if (result == LineResult::DataEnd) {
            m_dataEnd = true;
            m_finished = true;
            return Stop::DataEnd;
        }
        m_pos = static_cast<qsizetype>(next);
        if (result == LineResult::Skipped) ++m_skippedLines;
        if (result == LineResult::Halved) return Stop::Halved;
    }
    return m_finished ? (m_dataEnd ? Stop::DataEnd : Stop::TextEnd) : Stop::Budget;
}

bool LogDataReader::skipLongLine() {
    ++m_skippedLines;
    LineCursor lines(m_window);
    LinePiece piece;
    while (lines.next(&piece)) {
        if (piece.last) {
            m_pos = static_cast<qsizetype>(lines.consumed() - m_window.offset());
            return piece.ended;
        }
    }
    return false;
}

LogDataReader::LineResult LogDataReader::takeLine(const char* b, const char* e, int tabs) {
    if (startsWith(b, e, "Start:")) {
        takeStartLine(b, e);
        return LineResult::Other;
    }
    if (b < e && *b == '[' && isSectionMarker(b, e)) return LineResult::DataEnd;
    if (startsWith(b, e, "Closed")) return LineResult::Other;
    if (tabs == 0) return isBlank(b, e) ? LineResult::Other : LineResult::Skipped;
    return takeDataLine(tabs);
}

void LogDataReader::takeStartLine(const char* b, const char* e) {
    const char* from = std::min(b + 7, e);
    const void* hit = std::memchr(from, '\t', static_cast<std::size_t>(e - from));
    const char* tab = hit ? static_cast<const char*>(hit) : e;
    m_startDate = shell::fromCp1252(from, static_cast<int>(tab - from));
    m_startTime = tab < e ? shell::fromCp1252(tab + 1, static_cast<int>(e - tab - 1)) : QString();
    m_hasStart = true;
}

int LogDataReader::unitsOfLine(int tabs) const {
    const int n = tabs - 2;
    if (n < 0) return -1;
    const int hint = m_map.headerUnits();
    if (hint >= 0 && hint <= kMaxUnits && kChannelsPerUnit * hint <= n &&
        (n - kChannelsPerUnit * hint) % 5 == 0) {
        return hint;
    }
    const int r = n % 5;  // 16 u + 5 g leaves u mod 5
    // A file whose header names units has no data line without them.
    if (r == 0 && hint > 0) return -1;
    return kChannelsPerUnit * r <= n ? r : -1;
}

void LogDataReader::useUnits(int units) {
    if (m_units >= 0 && units > m_units) moveFitColumns(m_units, units);
    m_units = units;
}

void LogDataReader::moveFitColumns(int oldUnits, int newUnits) {
    const int oldBase = kColumnsPerUnit * oldUnits;
    const int newBase = kColumnsPerUnit * newUnits;
    for (int k = kMaxAdvRows; k >= 1; --k) {
        const int from = oldBase + k;
        const int to = newBase + k;
        if (from > kMaxColumn) continue;
        for (int s = 1; s <= kMaxSubIndex; ++s) {
            float* target = m_buffer.series(to, s);
            if (target) std::memcpy(target, m_buffer.series(from, s), sizeof(float) * kRowCapacity);
        }
    }
    // The new units' columns held fit points; their earlier rows had no value.
    for (int column = oldBase + 1; column <= std::min(newBase, kMaxColumn); ++column) {
        for (int s = 1; s <= kMaxSubIndex; ++s) {
            std::fill_n(m_buffer.series(column, s), kRowCapacity, 0.0f);
        }
    }
}

float* const* LogDataReader::channelSeries(int units) {
    if (m_seriesUnits != units) {
        const int channels = kChannelsPerUnit * units;
        m_series.assign(static_cast<std::size_t>(channels) + 1, nullptr);
        const bool byHeader = units == m_map.headerUnits();
        const int lastColumn = kColumnsPerUnit * units;
        for (int c = 1; c <= channels; ++c) {
            ColumnSlot slot = byHeader ? m_map.entry(c) : ColumnSlot{};
            // A header name that points past the line's own units would land
            // on the fit columns: such a channel takes its standard place.
            if (!slot.used() || slot.column > lastColumn) slot = ColumnMap::standardSlot(c);
            m_series[static_cast<std::size_t>(c)] = m_buffer.series(slot.column, slot.sub);
        }
        m_seriesUnits = units;
        // A header that names a place twice makes two channels share a series.
        std::vector<float*> sorted(m_series.begin() + 1, m_series.end());
        std::sort(sorted.begin(), sorted.end());
        m_seriesShared = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    }
    return m_series.data();
}

void LogDataReader::stageRow(int row, int units) {
    const int channels = kChannelsPerUnit * units;
    if (channels == 0) return;
    const float* values = m_values.data() + 2;  // behind the counter and the time
    if (m_stagedRows > 0) {
        const int last = m_stagedFirst + m_stagedRows - 1;
        const bool sameUnits = units == m_stagedUnits;
        if (sameUnits && row == last) {
            // The row taken again: its numbers replace the line before's.
            float* to = m_staged.data() + (m_stagedRows - 1) * channels;
            for (int j = 0; j < channels; ++j) {
                if (isNumber(values[j])) to[j] = values[j];
            }
            return;
        }
        if (!sameUnits || row != last + 1 || (m_stagedRows + 1) * channels > kStagedValues) {
            flushRows();
        }
    }
    float* const* series = channelSeries(units);
    if (m_seriesShared) {
        // The series' last writer decides, line by line: no staging.
        for (int j = 1; j <= channels; ++j) {
            if (isNumber(values[j - 1])) series[j][row] = values[j - 1];
        }
        return;
    }
    if (m_stagedRows == 0) {
        m_stagedFirst = row;
        m_stagedUnits = units;
    }
    std::memcpy(m_staged.data() + m_stagedRows * channels, values,
                sizeof(float) * static_cast<std::size_t>(channels));
    ++m_stagedRows;
}

void LogDataReader::flushRows() {
    if (m_stagedRows == 0) return;
    const int channels = kChannelsPerUnit * m_stagedUnits;
    float* const* series = channelSeries(m_stagedUnits) + 1;
    storeRows(m_staged.data(), m_stagedRows, channels, series, m_stagedFirst);
    m_stagedRows = 0;
}

void LogDataReader::stagePoint(int k, int point, const float* fields) {
    const auto g = static_cast<std::size_t>(k);
    int count = m_fitCount[g];
    if (count == kStagedPoints || (count > 0 && m_fitFirst[g] + count != point)) {
        flushPoints(k);
        count = 0;
    }
    if (k > m_fitStagedGroups) {
        m_fitStaged.resize(g * kStagedPoints * kFitFields);
        m_fitStagedGroups = k;
    }
    if (count == 0) m_fitFirst[g] = point;
    float* to = m_fitStaged.data() +
                ((g - 1) * kStagedPoints + static_cast<std::size_t>(count)) * kFitFields;
    std::memcpy(to, fields, sizeof(float) * kFitFields);
    m_fitCount[g] = count + 1;
}

void LogDataReader::flushPoints(int k) {
    const auto g = static_cast<std::size_t>(k);
    const int count = m_fitCount[g];
    if (count == 0) return;
    m_fitCount[g] = 0;
    const float* points = m_fitStaged.data() + (g - 1) * kStagedPoints * kFitFields;
    const int first = m_fitFirst[g];
    // A staged point has a time: without one it is no point.
    float* times = m_buffer.advancedTimes(k) + first;
    for (int i = 0; i < count; ++i) times[i] = points[i * kFitFields];
    // The values of a column past the buffer's last are not stored.
    const int column = advancedColumn(m_units, k);
    if (column > kMaxColumn) return;
    for (int s = 1; s <= kMaxSubIndex; ++s) {
        // A series that gets no number is left as it is, also unmarked.
        int i = 0;
        while (i < count && !isNumber(points[i * kFitFields + s])) ++i;
        if (i == count) continue;
        float* values = m_buffer.series(column, s) + first;
        for (; i < count; ++i) {
            const float value = points[i * kFitFields + s];
            if (isNumber(value)) values[i] = value;
        }
    }
}

void LogDataReader::flushAllPoints() {
    for (int k = 1; k <= m_fitStagedGroups; ++k) flushPoints(k);
}

LogDataReader::LineResult LogDataReader::takeDataLine(int tabs) {
    if (tabs < 2 || !isNumberField(1)) return LineResult::Skipped;
    const int units = unitsOfLine(tabs);
    if (units < 0) return LineResult::Skipped;
    if (units > m_units) {
        flushRows();
        flushAllPoints();
        useUnits(units);
    }

    const int row = m_buffer.Rows() + 1;
    if (!DataBuffer::validRow(row)) return LineResult::Skipped;
    m_buffer.setRowTime(row, m_values[1]);

    const int channels = kChannelsPerUnit * units;
    stageRow(row, units);

    bool halved = false;
    const int groups = (tabs - 2 - channels) / 5;
    m_fitGroups = std::max(m_fitGroups, groups);
    const int storedGroups = std::min(groups, kMaxAdvRows);
    for (int k = 1; k <= storedGroups; ++k) {
        const std::size_t field = static_cast<std::size_t>(2 + channels + (k - 1) * 5);
        if (field + 4 >= static_cast<std::size_t>(kMaxFields)) break;
        // Blank time: the group has no new point, its values are not read.
        if (!isNumberField(static_cast<int>(field))) continue;
        const int point = m_buffer.AdvPoints(k) + 1;
        if (!DataBuffer::validRow(point)) continue;
        m_buffer.setAdvPoints(k, point);
        stagePoint(k, point, m_values.data() + field);
        if (point >= kHalvingLimit) {
            flushPoints(k);
            m_buffer.halveAdvancedRow(k, advancedColumn(m_units, k));
            ++m_fitHalvings[static_cast<std::size_t>(k)];
            halved = true;
        }
    }
    ++m_dataLines;

    const float* times = m_buffer.rowTimes();
    if (row > 2 && static_cast<double>(std::fabs(times[row] - times[row - 1])) < kSameRowMinutes) {
        // The next data line takes this row again.
        return halved ? LineResult::Halved : LineResult::Data;
    }
    m_buffer.setRows(row);
    if (row > kHalvingLimit) {
        flushRows();
        m_buffer.halveRows(m_units);
        ++m_rowHalvings;
        halved = true;
    }
    return halved ? LineResult::Halved : LineResult::Data;
}

}  // namespace logfiles
