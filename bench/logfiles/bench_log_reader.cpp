// Reading LOG files back into the data buffer, as the reader does it: through
// its window, with the head, the trailer sections, the data lines and the
// comments. Beside it in the same run, over the same files, a plain parser
// that reads the file in chunks and turns every field into a float with
// std::from_chars; and the memory the reading takes beyond the buffer.
//
// The files are written by the program's own LOG writer into a temporary
// folder when the benchmark starts and removed when it ends: four device
// units (64 channels) and `active` advanced-data rows that get a new point
// every `period` rows. One "size" is a full buffer, 28,801 rows (about 22 MB
// with four fit groups); the scaling benchmark reads 1 and 16 sizes (about
// 350 MB).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "logfiles/column_map.h"
#include "logfiles/log_data_reader.h"
#include "logfiles/log_sections.h"
#include "logfiles/log_text.h"
#include "recording/comments_table.h"
#include "recording/log_writer.h"

using namespace recording;

namespace {

constexpr int kUnits = 4;
constexpr int kSizeRows = kRowCapacity;  // 28,801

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

// The generated files live in a folder of the temporary place, removed at the end.
QTemporaryDir& folder() {
    static QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("orvane-bench-XXXXXX")));
    return dir;
}

// Writes the file once per shape and returns its path.
QString logFile(int sizes, int active, int period) {
    static std::map<std::tuple<int, int, int>, QString> files;
    QString& path = files[{sizes, active, period}];
    if (!path.isEmpty()) return path;
    path =
        folder().filePath(QStringLiteral("bench_%1x_%2_%3.txt").arg(sizes).arg(active).arg(period));
    auto buffer = std::make_unique<DataBuffer>();
    FixedClock clock;
    AcquisitionState acquisition;
    LogWriter log(clock, shell::DecimalChars::point());
    log.makeNewLOGFile(path, kUnits, *buffer, acquisition);
    log.writeStartLine(clock.now());
    int row = 0;
    const int rows = sizes * kSizeRows;
    for (int line = 1; line <= rows; ++line) {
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

double megabytes(const QString& path) { return double(QFileInfo(path).size()) / 1e6; }

// ---- The two ways of reading -------------------------------------------------------------

struct Reading {
    int rows = 0;
    int comments = 0;
};

// Bytes the allocator has handed out and not taken back.
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// What the reader does with a file, without its windows: head, sections, the
// data lines in slices as the window reads them between its events, comments.
Reading readLog(const QString& path, DataBuffer& buffer, CommentsTable& comments,
                double* heapPeak = nullptr) {
    auto sample = [heapPeak] {
        if (heapPeak) *heapPeak = std::max(*heapPeak, heapInUse());
    };
    logfiles::FileSource file;
    if (file.open(path, std::numeric_limits<qint64>::max()) != logfiles::FileSource::Failure::None)
        return {};
    const logfiles::LogFileHead head = logfiles::inspectLog(file);
    if (head.verdict != logfiles::LogFileHead::Verdict::Readable) return {};
    const logfiles::LogSections sections = logfiles::findLogSections(file);
    sample();
    buffer.cleanXY();
    logfiles::LogDataReader reader(file, buffer, logfiles::ColumnMap::fromHeader(head.header));
    sample();
    while (!reader.atEnd()) {
        reader.step(64);
        sample();
    }
    const int n =
        logfiles::readLogComments(sections.comments, comments, shell::DecimalChars::point());
    sample();
    return {buffer.Rows(), n};
}

// The plain parser: the file in chunks of the reader's window, lines split
// at their LF, fields at their TAB, every field through std::from_chars into
// the row's floats. Returns a sum of what it read, so that nothing is left out.
double parsePlain(const QString& path, long* linesRead = nullptr) {
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f) return 0;
    const std::size_t capacity = std::size_t(logfiles::LogWindow::kDefaultBytes);
    std::vector<char> chunk(capacity);
    std::vector<float> row(2 + 64 + 64 * 5);
    std::size_t kept = 0;
    long lines = 0;
    double sum = 0;
    for (;;) {
        const std::size_t got = std::fread(chunk.data() + kept, 1, capacity - kept, f);
        const std::size_t size = kept + got;
        const char* p = chunk.data();
        const char* const end = chunk.data() + size;
        for (;;) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
            if (!lf) break;
            std::size_t field = 0;
            const char* b = p;
            while (b < lf) {
                const char* tab =
                    static_cast<const char*>(std::memchr(b, '\t', std::size_t(lf - b)));
                if (!tab) break;
                float value = 0.0f;
                if (std::from_chars(b, tab, value).ec == std::errc() && field < row.size()) {
                    row[field] = value;
                }
                ++field;
                b = tab + 1;
            }
            sum += row[1];
            ++lines;
            p = lf + 1;
        }
        kept = std::size_t(end - p);
        std::memmove(chunk.data(), p, kept);
        if (got == 0 || kept == capacity) break;
    }
    std::fclose(f);
    if (linesRead) *linesRead = lines;
    return sum;
}

// ---- Memory ------------------------------------------------------------------------------

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

// Peak resident memory beyond what was resident before one reading, in bytes;
// -1 where the system cannot reset its peak mark. The buffer has been written
// by an earlier reading: its pages are the program's already.
double peakGrowthBytes(const QString& path, DataBuffer& buffer, CommentsTable& comments) {
    buffer.cleanXY();
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        if (!reset) return -1;
    }
    const long before = statusKilobytes("VmRSS");
    readLog(path, buffer, comments);
    const long peak = statusKilobytes("VmHWM");
    return before < 0 || peak < 0 ? -1 : 1024.0 * double(peak - before);
}

// ---- Timing ------------------------------------------------------------------------------

double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Spread {
    std::vector<double> runs;
    double min() const { return *std::min_element(runs.begin(), runs.end()); }
    double median() const {
        std::vector<double> r = runs;
        std::sort(r.begin(), r.end());
        return r[r.size() / 2];
    }
};

// ---- Benchmarks --------------------------------------------------------------------------

// The reader at one size and at sixteen, and the plain parser over the same
// two files, in interleaved runs; time per MB of each (min and median), the
// reader's growth from 1 to 16 sizes, the reader beside the parser, and the
// memory growth of reading the large file.
void BM_ReaderScaling(benchmark::State& state) {
    const int repeats = int(state.range(0));
    const QString small = logFile(1, 4, 1);
    const QString large = logFile(16, 4, 1);
    const double smallMB = megabytes(small);
    const double largeMB = megabytes(large);
    auto buffer = std::make_unique<DataBuffer>();
    CommentsTable comments;
    Spread reader1, reader16, plain1, plain16;
    Reading result;
    for (auto _ : state) {
        for (int i = 0; i < repeats; ++i) {
            reader1.runs.push_back(seconds([&] { readLog(small, *buffer, comments); }));
            plain1.runs.push_back(seconds([&] { benchmark::DoNotOptimize(parsePlain(small)); }));
            reader16.runs.push_back(seconds([&] { result = readLog(large, *buffer, comments); }));
            plain16.runs.push_back(seconds([&] { benchmark::DoNotOptimize(parsePlain(large)); }));
        }
    }
    const double growth = peakGrowthBytes(large, *buffer, comments);
    const double heapBefore = heapInUse();
    double heapPeak = heapBefore;
    readLog(large, *buffer, comments, &heapPeak);

    auto perMB = [](double s, double mb) { return 1e3 * s / mb; };
    state.counters["file1_MB"] = smallMB;
    state.counters["file16_MB"] = largeMB;
    state.counters["rows16"] = result.rows;
    state.counters["reader1_ms_per_MB_min"] = perMB(reader1.min(), smallMB);
    state.counters["reader1_ms_per_MB_med"] = perMB(reader1.median(), smallMB);
    state.counters["reader16_ms_per_MB_min"] = perMB(reader16.min(), largeMB);
    state.counters["reader16_ms_per_MB_med"] = perMB(reader16.median(), largeMB);
    state.counters["plain1_ms_per_MB_min"] = perMB(plain1.min(), smallMB);
    state.counters["plain16_ms_per_MB_min"] = perMB(plain16.min(), largeMB);
    state.counters["plain16_ms_per_MB_med"] = perMB(plain16.median(), largeMB);
    // The three figures: 16 sizes against 1 (per MB), and the reader against
    // the plain parser at 16 sizes.
    state.counters["x_16_vs_1_min"] =
        perMB(reader16.min(), largeMB) / perMB(reader1.min(), smallMB);
    state.counters["x_16_vs_1_med"] =
        perMB(reader16.median(), largeMB) / perMB(reader1.median(), smallMB);
    state.counters["x_plain16_min"] = reader16.min() / plain16.min();
    state.counters["x_plain16_med"] = reader16.median() / plain16.median();
    state.counters["rss_growth16_MB"] = growth / 1e6;
    state.counters["rss_growth16_per_file"] = growth / (largeMB * 1e6);
    state.counters["heap_growth16_MB"] = (heapPeak - heapBefore) / 1e6;
}

// One size of each shape: the reader against reading the file's bytes through
// the same window, and the data lines alone.
void BM_ReadLogIntoBuffer(benchmark::State& state) {
    const QString path = logFile(1, int(state.range(0)), int(state.range(1)));
    auto buffer = std::make_unique<DataBuffer>();
    CommentsTable comments;
    Reading result;
    for (auto _ : state) {
        result = readLog(path, *buffer, comments);
        benchmark::DoNotOptimize(result);
    }
    const double mb = megabytes(path);
    state.SetBytesProcessed(int64_t(state.iterations() * mb * 1e6));
    state.counters["file_MB"] = mb;
    state.counters["rows"] = result.rows;
    // The baseline in the same run: the file's bytes through the window.
    Spread bytes, reading;
    for (int i = 0; i < 5; ++i) {
        bytes.runs.push_back(seconds([&] {
            logfiles::FileSource file;
            file.open(path, std::numeric_limits<qint64>::max());
            logfiles::LogWindow window(file, 0);
            while (window.advance(window.size())) benchmark::DoNotOptimize(window.data());
        }));
        reading.runs.push_back(seconds([&] { readLog(path, *buffer, comments); }));
    }
    state.counters["bytes_ms"] = bytes.min() * 1e3;
    state.counters["read_ms"] = reading.min() * 1e3;
    state.counters["x_bytes"] = reading.min() / bytes.min();
}

BENCHMARK(BM_ReaderScaling)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);
// active advanced-data rows, a new point every `period` rows
BENCHMARK(BM_ReadLogIntoBuffer)
    ->Args({64, 1})
    ->Args({64, 8})
    ->Args({4, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
