// libFuzzer target: arbitrary bytes as a LOG file through the reader's parse
// step (head, sections, comments, column map, data lines), read once line by
// line and once in large slices, every line read both the plain and the wide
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
    int rows, dataLines, skipped, units;
    LogDataReader::Stop stop;
};

Outcome readAll(const QByteArray& text, DataBuffer& buffer, const logfiles::ColumnMap& map,
                int slice) {
    LogDataReader reader(text, buffer, map);
    LogDataReader::Stop stop;
    do {
        stop = reader.step(slice);
    } while (stop == LogDataReader::Stop::Budget || stop == LogDataReader::Stop::Halved);
    return {buffer.Rows(), reader.dataLines(), reader.skippedLines(), reader.installedUnits(),
            stop};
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

std::uint32_t bitsOf(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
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

    // However the lines are sliced, the same rows come out.
    DataBuffer& a = bufferA();
    DataBuffer& b = bufferB();
    const Outcome lineByLine = readAll(text, a, map, 1);
    const Outcome inOneGo = readAll(text, b, map, 1 << 30);
    if (lineByLine.rows != inOneGo.rows || lineByLine.dataLines != inOneGo.dataLines ||
        lineByLine.skipped != inOneGo.skipped || lineByLine.units != inOneGo.units ||
        lineByLine.stop != inOneGo.stop) {
        __builtin_trap();
    }
    if (a.Rows() < 0 || a.Rows() > recording::kMaxRow || lineByLine.units > recording::kMaxUnits) {
        __builtin_trap();
    }
    for (int row = 1; row <= a.Rows(); ++row) {
        if (!std::isfinite(a.RowTime(row)) || a.RowTime(row) != b.RowTime(row)) __builtin_trap();
    }
    for (int k = 0; k <= recording::kMaxAdvRows; ++k) {
        if (a.AdvPoints(k) != b.AdvPoints(k) || a.AdvPoints(k) > recording::kHalvingLimit) {
            __builtin_trap();
        }
    }
    // And the same values: the buffers have read the same inputs before, so
    // that also the places a line leaves blank agree. A line writes no row or
    // point beyond the count of data lines + 1.
    const auto places =
        static_cast<std::size_t>(std::min(recording::kRowCapacity, lineByLine.dataLines + 2));
    for (int column = 1; column <= recording::kMaxColumn; ++column) {
        for (int s = 1; s <= recording::kMaxSubIndex; ++s) {
            const float* x = std::as_const(a).series(column, s);
            const float* y = std::as_const(b).series(column, s);
            if (std::memcmp(x, y, sizeof(float) * places) != 0) __builtin_trap();
        }
    }
    for (int k = 1; k <= recording::kMaxAdvRows; ++k) {
        for (int p = 1; p <= a.AdvPoints(k); ++p) {
            if (bitsOf(a.AdvancedTime(k, p)) != bitsOf(b.AdvancedTime(k, p))) __builtin_trap();
        }
    }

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
