// The text of one LOG data line against the standard library's own number
// text of the same values: 4 units (64 values), 64 advanced-data groups of five
// and the counter, 386 numbers in all.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <charconv>
#include <cstdio>
#include <memory>
#include <vector>

#include "recording/log_writer.h"

using namespace recording;

namespace {

constexpr int kUnits = 4;
constexpr int kAdvRows = 64;
constexpr int kRow = 1234;

struct Line {
    std::unique_ptr<DataBuffer> buffer = std::make_unique<DataBuffer>();
    std::vector<float> values;  // the line's numbers in line order, counter aside
    qint32 counts = 98765;

    Line() {
        buffer->setRowTime(kRow, kRow * 0.0167f);
        values.push_back(buffer->RowTime(kRow));
        for (int c = 1; c <= 4 * kUnits; ++c) {
            for (int s = 1; s <= 4; ++s) {
                // Currents of a few nA with the device's two decimals, a
                // temperature, a sample count.
                const float v = s == 4 ? 10.0f : (c * 37 % 101 - 50) * 0.01f + 1.2345f * s;
                buffer->setRawData(c, s, kRow, v);
                values.push_back(v);
            }
        }
        for (int k = 1; k <= kAdvRows; ++k) {
            const int p = kRow;
            buffer->setAdvPoints(k, p);
            buffer->setAdvancedTime(k, p, p * 0.0167f);
            values.push_back(p * 0.0167f);
            for (int s = 1; s <= 4; ++s) {
                const float v = 0.001234f * p * s * (k % 2 ? 1.0f : -1.0f);
                buffer->setRawData(advancedColumn(kUnits, k), s, p, v);
                values.push_back(v);
            }
        }
    }
    void markPending() {
        for (int k = 1; k <= kAdvRows; ++k) buffer->setAdvPending(k, true);
    }
};

// The LOG writer's data line, numbers written into the line's bytes.
void BM_LogDataLine(benchmark::State& state) {
    Line line;
    const shell::DecimalChars dc =
        state.range(0) ? shell::DecimalChars::comma() : shell::DecimalChars::point();
    QByteArray bytes;
    bytes.reserve(16384);
    for (auto _ : state) {
        line.markPending();
        bytes.resize(0);
        appendDataLine(bytes, *line.buffer, kRow, line.counts, kUnits, kAdvRows, dc);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = bytes.size();
}
BENCHMARK(BM_LogDataLine)->ArgName("comma")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Baseline: std::to_chars(general, 7) of the same 385 values and the counter,
// TAB-separated into one buffer.
void BM_LogDataLineStdToChars(benchmark::State& state) {
    Line line;
    std::vector<char> buf(16384);
    size_t size = 0;
    for (auto _ : state) {
        char* out = buf.data();
        char* const end = buf.data() + buf.size();
        out = std::to_chars(out, end, line.counts).ptr;
        for (float v : line.values) {
            *out++ = '\t';
            out = std::to_chars(out, end, v, std::chars_format::general, 7).ptr;
        }
        *out++ = '\t';
        size = static_cast<size_t>(out - buf.data());
        benchmark::DoNotOptimize(buf.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_LogDataLineStdToChars)->Unit(benchmark::kMicrosecond);

// For scale: printf's "%.7g" of the same values.
void BM_LogDataLineSnprintf(benchmark::State& state) {
    Line line;
    std::vector<char> buf(16384);
    for (auto _ : state) {
        char* out = buf.data();
        out += std::snprintf(out, 16, "%d", line.counts);
        for (float v : line.values) out += std::snprintf(out, 40, "\t%.7g", v);
        *out++ = '\t';
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(BM_LogDataLineSnprintf)->Unit(benchmark::kMicrosecond);

}  // namespace
