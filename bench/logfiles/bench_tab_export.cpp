// The tab-separated export of a full measurement: 27,000 rows of 24 charts of
// four drawn pens, 97 columns with the time, one line per row. Beside it in
// the same run, the same numbers written with std::to_chars and fwrite: each
// row's counter, its time and the 96 pen values as texts of the shortest
// form, and of the general form of 7 digits the export writes.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "logfiles/tab_export.h"
#include "tests/logfiles/export_fixtures.h"

namespace {

constexpr int kRows = 27000;
constexpr int kCharts = 24;
constexpr int kPens = 4;

float penValue(int chart, int pen, int row) {
    return float(100.0 * std::sin(0.001 * row + chart) + pen * 17.25 + 0.001 * row);
}

// The tables of the export with charts reduced to their pen buffers (the
// means come from the charts' own export step), as the export's tests hold them.
struct Measurement {
    Measurement() {
        t.rows(kRows, 1.0f / 60.0f);
        for (int c = 1; c <= kCharts; ++c) {
            for (int p = 0; p < kPens; ++p) {
                t.devicePen(c, p, QStringLiteral("Pen %1.%2").arg(c).arg(p), p + 1,
                            [c, p](int r) { return penValue(c, p, r); });
            }
        }
    }
    logfiles::TabExport table() { return t.exportOf(kRows, 1); }
    const std::vector<std::unique_ptr<charts::PenBuffers>>& pens() const { return t.charts.pens; }
    float rowTime(int r) const { return t.buffer->RowTime(r); }

    exporttest::Tables t;
};

// The same numbers through std::to_chars, a line at a time through fwrite.
template <typename Format>
void writeWithToChars(const QString& path, const Measurement& m, Format format) {
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) return;
    char line[8192];
    for (int r = 1; r < kRows; ++r) {
        char* p = std::to_chars(line, line + 32, r).ptr;
        *p++ = '\t';
        p = format(p, double(m.rowTime(r)));
        for (const auto& pens : m.pens()) {
            for (int k = 0; k < kPens; ++k) {
                *p++ = '\t';
                p = format(p, pens->PenY[std::size_t(k)][std::size_t(r)]);
            }
        }
        *p++ = '\t';
        *p++ = '\r';
        *p++ = '\n';
        std::fwrite(line, 1, std::size_t(p - line), f);
    }
    std::fclose(f);
}

double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Interleaved runs; the export's time and its ratio to each baseline (min
// and median).
void BM_TabExport(benchmark::State& state) {
    Measurement m;
    QTemporaryDir dir;
    const QString exportPath = dir.filePath(QStringLiteral("export.tab"));
    const QString plainPath = dir.filePath(QStringLiteral("plain.tab"));
    std::vector<double> exports, shortest, general;
    for (auto _ : state) {
        for (int i = 0; i < int(state.range(0)); ++i) {
            exports.push_back(seconds([&] {
                benchmark::DoNotOptimize(logfiles::writeTabExport(m.table(), exportPath));
            }));
            shortest.push_back(seconds([&] {
                writeWithToChars(plainPath, m,
                                 [](char* p, auto v) { return std::to_chars(p, p + 32, v).ptr; });
            }));
            general.push_back(seconds([&] {
                writeWithToChars(plainPath, m, [](char* p, auto v) {
                    return std::to_chars(p, p + 32, v, std::chars_format::general, 7).ptr;
                });
            }));
        }
    }
    const double e = *std::min_element(exports.begin(), exports.end());
    const double s = *std::min_element(shortest.begin(), shortest.end());
    const double g = *std::min_element(general.begin(), general.end());
    state.counters["export_ms"] = e * 1e3;
    state.counters["to_chars_shortest_ms"] = s * 1e3;
    state.counters["to_chars_general7_ms"] = g * 1e3;
    state.counters["x_shortest_min"] = e / s;
    state.counters["x_general7_min"] = e / g;
    state.counters["x_shortest_med"] = median(exports) / median(shortest);
    state.counters["x_general7_med"] = median(exports) / median(general);
}

BENCHMARK(BM_TabExport)->Arg(7)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
