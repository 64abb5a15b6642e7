// libFuzzer target: arbitrary bytes as a LOG file through the reader's parse
// step (head, sections, comments, column map, data lines), read once line by
// line and once in large slices, once more through a small window over a
// copy (the way a file is read), every line read both the plain and the wide
// way, and as an instrument export through the conversion.
#include <QByteArray>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "logfiles/column_map.h"
#include "logfiles/export_conversion.h"
#include "logfiles/log_data_reader.h"
#include "logfiles/log_fields.h"
#include "logfiles/log_sections.h"
#include "logfiles/log_text.h"
#include "recording/comments_table.h"
#include "recording/data_buffer.h"

namespace {

using logfiles::LogDataReader;
using recording::DataBuffer;

struct Outcome {
    qint64 rows, dataLines, skipped, units;
    LogDataReader::Stop stop;
    bool operator!=(const Outcome& o) const {
        return rows != o.rows || dataLines != o.dataLines || skipped != o.skipped ||
               units != o.units || stop != o.stop;
    }
};

// The bytes as a file gives them: through a window that copies them.
class Copied : public logfiles::MemorySource {
public:
    using MemorySource::MemorySource;
    const char* inMemory() const override { return nullptr; }
};

Outcome readAll(LogDataReader& reader, DataBuffer& buffer, int slice) {
    LogDataReader::Stop stop;
    do {
        stop = reader.step(slice);
    } while (stop == LogDataReader::Stop::Budget || stop == LogDataReader::Stop::Halved);
    return {buffer.Rows(), reader.dataLines(), reader.skippedLines(), reader.installedUnits(),
            stop};
}

Outcome readAll(const QByteArray& text, DataBuffer& buffer, const logfiles::ColumnMap& map,
                int slice) {
    LogDataReader reader(text, buffer, map);
    return readAll(reader, buffer, slice);
}

std::uint32_t bitsOf(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The buffers live for the whole run: allocating 46 MB per input would be
// most of the work.
DataBuffer& bufferA() {
    static auto* b = new DataBuffer();
    return *b;
}
DataBuffer& bufferB() {
    static auto* b = new DataBuffer();
    return *b;
}
DataBuffer& bufferC() {
    static auto* b = new DataBuffer();
    return *b;
}

// The longest line of the text with its line end.
qsizetype longestLine(const QByteArray& text) {
    qsizetype longest = 0, pos = 0, end = 0;
    for (qsizetype next; (next = logfiles::nextLine(text, pos, &end)) >= 0; pos = next) {
        longest = std::max(longest, next - pos);
    }
    return std::max(longest, text.size() - pos);
}

bool sameSeries(const DataBuffer& a, const DataBuffer& b, std::size_t places) {
    for (int column = 1; column <= recording::kMaxColumn; ++column) {
        for (int s = 1; s <= recording::kMaxSubIndex; ++s) {
            if (std::memcmp(a.series(column, s), b.series(column, s), sizeof(float) * places) != 0)
                return false;
        }
    }
    for (int row = 0; row < static_cast<int>(places); ++row) {
        if (bitsOf(a.RowTime(row)) != bitsOf(b.RowTime(row))) return false;
    }
    for (int k = 1; k <= recording::kMaxAdvRows; ++k) {
        if (a.AdvPoints(k) != b.AdvPoints(k)) return false;
        for (int p = 1; p <= a.AdvPoints(k); ++p) {
            if (bitsOf(a.AdvancedTime(k, p)) != bitsOf(b.AdvancedTime(k, p))) return false;
        }
    }
    return true;
}

// Both ways of reading a line give the same line ends, TABs and fields.
void compareWaysOfReadingLines(const QByteArray& text) {
    if (!logfiles::detail::wideFieldsAvailable()) return;
    constexpr int kCapacity = LogDataReader::kMaxFields;
    static std::int32_t plainBounds[kCapacity + 1];
    static std::int32_t wideBounds[kCapacity + 1];
    static float plainValues[kCapacity];
    static float wideValues[kCapacity];
    const char* data = text.constData();
    const std::int64_t size = text.size();
    for (std::int64_t pos = 0; pos < size;) {
        std::int64_t plainEnd = 0, wideEnd = 0;
        int plainTabs = 0, wideTabs = 0;
        const std::int64_t next = logfiles::detail::readLinePlain(
            data, size, pos, &plainEnd, plainBounds, plainValues, kCapacity, &plainTabs);
        if (next != logfiles::detail::readLineWide(data, size, pos, &wideEnd, wideBounds,
                                                   wideValues, kCapacity, &wideTabs) ||
            plainTabs != wideTabs) {
            __builtin_trap();
        }
        if (next < 0) return;
        if (plainEnd != wideEnd) __builtin_trap();
        for (int i = 0; i < std::min(plainTabs, kCapacity); ++i) {
            if (plainBounds[i + 1] != wideBounds[i + 1] ||
                bitsOf(plainValues[i]) != bitsOf(wideValues[i])) {
                __builtin_trap();
            }
        }
        pos = next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));

    const logfiles::LogFileHead head = logfiles::inspectLogText(text);
    if (head.verdict == logfiles::LogFileHead::Verdict::Readable && !text.startsWith("Created: ")) {
        __builtin_trap();
    }

    const logfiles::LogSections sections = logfiles::findLogSections(text);
    recording::CommentsTable comments;
    const int n =
        logfiles::readLogComments(sections.comments, comments, shell::DecimalChars::comma());
    if (n < 0 || n > recording::CommentsTable::kMaxComments || comments.CommentCount() != n) {
        __builtin_trap();
    }

    compareWaysOfReadingLines(text);

    const logfiles::ColumnMap map = logfiles::ColumnMap::fromHeader(logfiles::headerLine(text));
    for (int j = 0; j <= logfiles::ColumnMap::kMaxEntries + 1; ++j) {
        const logfiles::ColumnSlot s = map.entry(j);
        if (s.used() && !DataBuffer::validCell(s.column, s.sub, 0)) __builtin_trap();
    }

    // However the lines are sliced, the same rows come out. Each reading
    // starts from a clean buffer, so that also the places a line leaves blank
    // agree.
    DataBuffer& a = bufferA();
    DataBuffer& b = bufferB();
    a.cleanXY();
    b.cleanXY();
    const Outcome lineByLine = readAll(text, a, map, 1);
    const Outcome inOneGo = readAll(text, b, map, 1 << 30);
    if (lineByLine != inOneGo) __builtin_trap();
    if (a.Rows() < 0 || a.Rows() > recording::kMaxRow || lineByLine.units > recording::kMaxUnits) {
        __builtin_trap();
    }
    for (int row = 1; row <= a.Rows(); ++row) {
        if (!std::isfinite(a.RowTime(row))) __builtin_trap();
    }
    for (int k = 0; k <= recording::kMaxAdvRows; ++k) {
        if (a.AdvPoints(k) > recording::kHalvingLimit) __builtin_trap();
    }
    // A line writes no row or point beyond the count of data lines + 1.
    const auto places = static_cast<std::size_t>(
        std::min<qint64>(recording::kRowCapacity, lineByLine.dataLines + 2));
    if (!sameSeries(a, b, places)) __builtin_trap();

    // Through a small window the same again, where the window holds every
    // line; the head and the sections too.
    const qsizetype window = std::max<qsizetype>(longestLine(text) + 1, 64);
    Copied copy(text);
    const logfiles::LogFileHead windowHead = logfiles::inspectLog(copy, window);
    if (windowHead.verdict != head.verdict || windowHead.header != head.header) {
        __builtin_trap();
    }
    const logfiles::LogSections windowSections = logfiles::findLogSections(copy, window);
    if (windowSections.comments != sections.comments ||
        windowSections.advancedData != sections.advancedData ||
        windowSections.settings != sections.settings || windowSections.script != sections.script ||
        windowSections.settingsApplicable != sections.settingsApplicable) {
        __builtin_trap();
    }
    DataBuffer& c = bufferC();
    c.cleanXY();
    LogDataReader windowReader(copy, c, map, window);
    if (readAll(windowReader, c, 3) != lineByLine || !sameSeries(a, c, places)) __builtin_trap();

    logfiles::ConversionSettings settings;
    settings.now = QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5));
    settings.screenWidthTwips = 1920 * 15;
    settings.screenHeightTwips = 1080 * 15;
    logfiles::ConversionResult result;
    const QByteArray log = logfiles::convertExportText(text, settings, &result);
    if (!log.startsWith("Created: ") || result.groups > logfiles::kConversionGroups)
        __builtin_trap();
    return 0;
}
