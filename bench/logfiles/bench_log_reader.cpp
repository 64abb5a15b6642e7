// Reading a LOG file back into the data buffer, beside the time it takes
// merely to read the file's bytes, and the memory the reading takes beyond
// the buffer.
//
// The file is written by the program's own LOG writer: 28,801 rows of four
// device units (64 channels), the header's 64 fit groups, of which `active`
// advanced-data rows get a new point every `period` rows, and a trailer.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "logfiles/column_map.h"
#include "logfiles/log_data_reader.h"
#include "logfiles/log_sections.h"
#include "logfiles/log_text.h"
#include "recording/comments_table.h"
#include "recording/log_writer.h"

using namespace recording;

namespace {

constexpr int kUnits = 4;
constexpr int kRows = kRowCapacity;  // 28,801

class FixedClock : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)); }
};

class Lines : public SectionWriter {
public:
    explicit Lines(QStringList lines) : m_lines(std::move(lines)) {}
    void writeSection(QStringList& out) const override { out += m_lines; }

private:
    QStringList m_lines;
};

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Writes the file once per (active, period) and returns its path.
QString logFile(int active, int period) {
    static std::map<std::pair<int, int>, QString> files;
    auto& path = files[{active, period}];
    if (!path.isEmpty()) return path;
    path = folder().filePath(QStringLiteral("bench_%1_%2.txt").arg(active).arg(period));
    auto buffer = std::make_unique<DataBuffer>();
    FixedClock clock;
    AcquisitionState acquisition;
    LogWriter log(clock, shell::DecimalChars::point());
    log.makeNewLOGFile(path, kUnits, *buffer, acquisition);
    log.writeStartLine(clock.now());
    int row = 0;
    for (int line = 1; line <= kRows; ++line) {
        row = row >= kMaxRow ? 1 : row + 1;
        buffer->setRowTime(row, line * (1.0f / 60.0f));
        for (int j = 1; j <= kUnits * kChannelsPerUnit; ++j) {
            buffer->setRawData((j - 1) / 4 + 1, (j - 1) % 4 + 1, row,
                               1000.0f * std::sin(0.001f * line + j) + 0.001f * j);
        }
        for (int k = 1; k <= active; ++k) {
            if ((line + k) % period != 0) continue;
            const int p = buffer->AdvPoints(k) >= kMaxRow ? 1 : buffer->AdvPoints(k) + 1;
            buffer->setAdvPoints(k, p);
            buffer->setAdvancedTime(k, p, line * (1.0f / 60.0f));
            for (int s = 1; s <= 4; ++s) {
                buffer->setRawData(advancedColumn(kUnits, k), s, p, 0.125f * s + 0.001f * line);
            }
            buffer->setAdvPending(k, true);
        }
        log.writeDataLine(*buffer, row, line, kUnits, active);
    }
    CommentsTable comments;
    for (int i = 1; i <= 20; ++i) {
        comments.addComment(QString::number(i * 20), QStringLiteral("comment %1").arg(i),
                            CommentsTable::kWhite);
    }
    QStringList settings{QStringLiteral("\"Version 34 \"")};
    for (int i = 0; i < 100; ++i) settings << QStringLiteral("\"Pen\",1,0,1,1,-1,0,1,0,0,1,3");
    const Lines advanced({QStringLiteral("\"Version 1.0\"")});
    const Lines settingsSection(settings);
    const Lines script({QStringLiteral("\"Version 3\"")});
    log.WriteLogTrailer({&comments, &advanced, &settingsSection, &script});
    log.close();
    return path;
}

// What the reader does with a file, without its windows.
struct Reading {
    int rows = 0;
    int comments = 0;
};

// Bytes the allocator has handed out and not taken back.
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

Reading readIntoBuffer(const QString& path, DataBuffer& buffer, CommentsTable& comments,
                       double* heapPeak = nullptr) {
    auto sample = [heapPeak] {
        if (heapPeak) *heapPeak = std::max(*heapPeak, heapInUse());
    };
    QByteArray text;
    logfiles::readWholeFile(path, &text);
    sample();
    const logfiles::LogFileHead head = logfiles::inspectLogText(text);
    if (head.verdict != logfiles::LogFileHead::Verdict::Readable) return {};
    const logfiles::LogSections sections = logfiles::findLogSections(text);
    buffer.cleanXY();
    const logfiles::ColumnMap map = logfiles::ColumnMap::fromHeader(logfiles::headerLine(text));
    logfiles::LogDataReader reader(text, buffer, map);
    sample();
    // Slices as the window reads them between its events.
    while (!reader.atEnd()) {
        reader.step(256);
        sample();
    }
    const int n =
        logfiles::readLogComments(sections.comments, comments, shell::DecimalChars::point());
    sample();
    return {buffer.Rows(), n};
}

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

// Peak resident memory beyond what was resident before one reading, in bytes
// (memory the allocator kept from earlier readings counts as resident);
// -1 where the system cannot reset its peak mark.
double peakExtraBytes(const QString& path, DataBuffer& buffer, CommentsTable& comments) {
    buffer.cleanXY();  // the buffer's pages are the program's already
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        if (!reset) return -1;
    }
    const long before = statusKilobytes("VmRSS");
    readIntoBuffer(path, buffer, comments);
    const long peak = statusKilobytes("VmHWM");
    return before < 0 || peak < 0 ? -1 : 1024.0 * double(peak - before);
}

double secondsOf(const std::function<void()>& f, int repeats) {
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void BM_ReadFileBytes(benchmark::State& state) {
    const QString path = logFile(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        QByteArray text;
        logfiles::readWholeFile(path, &text);
        benchmark::DoNotOptimize(text.data());
    }
    const qint64 size = QFileInfo(path).size();
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_MB"] = size / 1e6;
}

void BM_ReadLogIntoBuffer(benchmark::State& state) {
    const QString path = logFile(int(state.range(0)), int(state.range(1)));
    auto buffer = std::make_unique<DataBuffer>();
    CommentsTable comments;
    Reading result;
    for (auto _ : state) {
        result = readIntoBuffer(path, *buffer, comments);
        benchmark::DoNotOptimize(result);
    }
    const qint64 size = QFileInfo(path).size();
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_MB"] = size / 1e6;
    state.counters["rows"] = result.rows;
    // The baseline in the same run: the best of five plain reads of the bytes.
    const double bytes = secondsOf(
        [&] {
            QByteArray text;
            logfiles::readWholeFile(path, &text);
            benchmark::DoNotOptimize(text.data());
        },
        5);
    const double reading = secondsOf([&] { readIntoBuffer(path, *buffer, comments); }, 5);
    state.counters["bytes_ms"] = bytes * 1e3;
    state.counters["read_ms"] = reading * 1e3;
    state.counters["x_bytes"] = reading / bytes;
    // Where the time goes: zeroing the buffer a reading filled, and the data
    // lines alone.
    double clean = 1e9;
    for (int i = 0; i < 5; ++i) {
        readIntoBuffer(path, *buffer, comments);
        clean = std::min(clean, secondsOf([&] { buffer->cleanXY(); }, 1));
    }
    state.counters["clean_ms"] = clean * 1e3;
    {
        QByteArray text;
        logfiles::readWholeFile(path, &text);
        const logfiles::ColumnMap map = logfiles::ColumnMap::fromHeader(logfiles::headerLine(text));
        state.counters["lines_ms"] = secondsOf(
                                         [&] {
                                             logfiles::LogDataReader reader(text, *buffer, map);
                                             while (!reader.atEnd()) reader.step(256);
                                         },
                                         5) *
                                     1e3;
        state.counters["count_ms"] =
            secondsOf([&] { benchmark::DoNotOptimize(logfiles::inspectLogText(text)); }, 5) * 1e3;
    }
    const double extra = peakExtraBytes(path, *buffer, comments);
    state.counters["rss_extra_MB"] = extra / 1e6;
    const double heapBefore = heapInUse();
    double heapPeak = heapBefore;
    readIntoBuffer(path, *buffer, comments, &heapPeak);
    state.counters["heap_extra_MB"] = (heapPeak - heapBefore) / 1e6;
    state.counters["heap_extra_per_file"] = (heapPeak - heapBefore) / double(size);
}

// The parse step alone: the data lines of a file already in memory.
void BM_DataLines(benchmark::State& state) {
    const QString path = logFile(int(state.range(0)), int(state.range(1)));
    QByteArray text;
    logfiles::readWholeFile(path, &text);
    auto buffer = std::make_unique<DataBuffer>();
    const logfiles::ColumnMap map = logfiles::ColumnMap::fromHeader(logfiles::headerLine(text));
    for (auto _ : state) {
        logfiles::LogDataReader reader(text, *buffer, map);
        while (!reader.atEnd()) reader.step(256);
        benchmark::DoNotOptimize(buffer->Rows());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// active advanced-data rows, a new point every `period` rows
#define LOG_SHAPES ->Args({64, 1})->Args({64, 8})->Args({4, 1})->Args({0, 1})
BENCHMARK(BM_ReadFileBytes) LOG_SHAPES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLogIntoBuffer) LOG_SHAPES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataLines) LOG_SHAPES->Unit(benchmark::kMillisecond);

}  // namespace
