// Throughput of the stream framer on data rows of 64 values, the bulk of what
// a data link carries, for several arrival sizes.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <vector>

#include "comm/stream_framer.h"
#include "comm/wire_protocol.h"

namespace {

QByteArray rowStream(int rows) {
    QByteArray out;
    for (int r = 0; r < rows; ++r) {
        comm::wire::DataRow row;
        row.timeStamp = 757382400.0 + r * 0.1;
        for (int i = 0; i < 64; ++i) row.values << 1234.5678 + r * 0.001 + i * 7.25;
        row.sampleCount = 10;
        out += comm::wire::dataMessage(row);
    }
    return out;
}

// range(0): bytes per arrival (0: the whole stream at once).
void BM_FramerDataRows(benchmark::State& state) {
    const QByteArray stream = rowStream(1000);
    const int chunk = state.range(0) > 0 ? static_cast<int>(state.range(0)) : stream.size();
    comm::StreamFramer::Options options;
    options.recogniseResume = true;
    comm::StreamFramer framer(options);
    std::vector<comm::StreamFramer::Frame> frames;
    frames.reserve(1100);
    for (auto _ : state) {
        frames.clear();
        for (int at = 0; at < stream.size(); at += chunk) {
            framer.feed(stream.constData() + at, std::min(chunk, stream.size() - at), frames);
        }
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1000,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramerDataRows)->Arg(0)->Arg(1460)->Arg(64);

}  // namespace
