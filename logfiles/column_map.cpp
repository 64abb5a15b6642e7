/*
 * Reads the TAB-separated names of a LOG header and works out which buffer column and sub-index
 * each channel name feeds. `fromHeader` walks the bytes once without copying them, and the helpers
 * judge one name at a time.
 */
#include "logfiles/column_map.h"

#include <cstring>

#include "recording/data_buffer.h"

namespace logfiles {

namespace {

// A character below '0' wraps to a large unsigned value, so one comparison checks both ends of the
// range.
inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// A whole number of at most six digits at [p, e); -1 for anything else.
int smallNumber(const char* p, const char* e) {
    // Six digits keep the number, and the column computed from it, within an `int`.
    if (p >= e || e - p > 6) return -1;
    int n = 0;
    for (; p < e; ++p) {
        if (!isDigit(*p)) return -1;
        n = n * 10 + (*p - '0');
    }
    return n;
}

// "#" u "ch" k: unit and channel, or false.
bool channelName(const char* b, const char* e, int* unit, int* channel) {
    // The shortest valid name is "#1ch1", five characters.
    if (e - b < 5 || *b != '#') return false;
    const char* ch = b + 1;
    while (ch + 1 < e && !(ch[0] == 'c' && ch[1] == 'h')) ++ch;
    if (ch + 1 >= e) return false;
    *unit = smallNumber(b + 1, ch);
    *channel = smallNumber(ch + 2, e);
    return *unit >= 0 && *channel >= 0;
}

}  // namespace

ColumnSlot ColumnMap::standardSlot(int j) {
    if (j < 1 || j > recording::kMaxColumn * recording::kMaxSubIndex) return {};
    // Four sub-indices to a column: j = 18 gives column 5, sub-index 2.
    return {static_cast<qint16>((j - 1) / 4 + 1), static_cast<qint16>((j - 1) % 4 + 1)};
}

ColumnMap ColumnMap::fromHeader(const char* begin, const char* end) {
    ColumnMap map;
    const char* p = begin;
    // "counter" and "t[min]".
    for (int skip = 0; skip < 2; ++skip) {
        const void* tab = std::memchr(p, '\t', static_cast<std::size_t>(end - p));
        if (!tab) return map;
        p = static_cast<const char*>(tab) + 1;
    }
    bool leading = true;
    for (int j = 1; j <= kMaxEntries && p < end; ++j) {
        const void* hit = std::memchr(p, '\t', static_cast<std::size_t>(end - p));
        if (!hit) break;  // a name is taken only when a TAB follows it
        const char* tab = static_cast<const char*>(hit);
        int unit = 0;
        int channel = 0;
        const bool isChannel = channelName(p, tab, &unit, &channel);
        // Counts names only until the first that is no channel; a name with unit or channel 0
        // still counts, though it gets no slot.
        if (isChannel && leading) ++map.m_channels;
        if (!isChannel) leading = false;
        if (isChannel && unit >= 1 && channel >= 1) {
            int column = (unit - 1) * recording::kColumnsPerUnit + 1 + (channel - 1) / 4;
            const int sub = (channel - 1) % 4 + 1;
            // "#1ch3" as entry 19 moves from column 1 to column 5 and keeps sub-index 3.
            if (column < 5 && j > 16) column += 4;
            // Checked before the cast to `qint16`, so a large unit number cannot wrap into a valid
            // column.
            if (column <= recording::kMaxColumn) {
                map.m_entries[static_cast<std::size_t>(j)] = {static_cast<qint16>(column),
                                                              static_cast<qint16>(sub)};
            }
        }
        p = tab + 1;
    }
    return map;
}

}  // namespace logfiles
