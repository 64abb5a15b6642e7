// libFuzzer target: the device frame search over arbitrary bytes, and over
// streams of good frames among garbage, each fed whole and in chunks.
#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/device_frame.h"
#include "tests/server/server_fakes.h"

namespace {

using server::FrameSearch;

struct Found {
    int offset;  // in the stream
    int length;  // user bytes
    bool operator==(const Found& o) const { return offset == o.offset && length == o.length; }
};

struct Run {
    std::vector<Found> frames;
    QByteArray rest;
    int fed = 0;
};

bool isWholeFrame(const QByteArray& b, int length) {
    if (length < 0 || length > 255 || b.size() < length + 6) return false;
    const auto byte = [&b](int i) { return static_cast<unsigned char>(b[i]); };
    return byte(0) == 0x68 && byte(1) == length && byte(2) == length && byte(3) == 0x68 &&
           server::FrameChecksum(b.constData() + 4, length) == byte(length + 4) &&
           byte(length + 5) == 0x16;
}

// Feeds the stream in chunks of 1..32 bytes chosen by the seed, or whole
// with seed 0; checks what every single feed promises.
Run feedAll(const QByteArray& stream, uint32_t seed) {
    FrameSearch search;
    server::DeviceReadings readings;
    Run run;
    uint32_t state = seed | 1u;
    while (run.fed < stream.size()) {
        int chunk = stream.size() - run.fed;
        if (seed != 0) {
            state = state * 1664525u + 1013904223u;
            chunk = std::min(chunk, static_cast<int>(state >> 27) + 1);
        }
        const int fedBefore = run.fed;
        run.fed += chunk;
        const auto out =
            search.feed(stream.mid(fedBefore, chunk), [&](const QByteArray& b, int length) {
                // Only whole, correct frames are handed on, at the buffer's start.
                if (!isWholeFrame(b, length)) __builtin_trap();
                run.frames.push_back({run.fed - static_cast<int>(b.size()), length});
                server::decodeDeviceMessage(b, length, readings);
                if (server::puzzledLines(b, length).size() != 2) __builtin_trap();
            });
        if (out.bar < -1 || out.bar > server::kBarRange || out.frames < 0) __builtin_trap();
        // What stays is at most one frame that still waits for its bytes.
        if (search.rxBuffer().size() > 260) __builtin_trap();
    }
    run.rest = search.rxBuffer();
    return run;
}

void checkChunkingChangesNothing(const QByteArray& stream, uint8_t mode) {
    const Run whole = feedAll(stream, 0);
    const Run chunked = feedAll(stream, 0x9E3779B9u ^ mode);
    if (!(whole.frames == chunked.frames) || whole.rest != chunked.rest) __builtin_trap();
    // Frames come in stream order and never overlap.
    int end = 0;
    for (const Found& f : whole.frames) {
        if (f.offset < end) __builtin_trap();
        end = f.offset + f.length + 6;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    // Within the buffer's bound nothing is dropped, so offsets stay exact.
    const int n = static_cast<int>(std::min<size_t>(size - 1, server::kMaxBufferedBytes - 300));
    const char* bytes = reinterpret_cast<const char*>(data + 1);

    // The input as it stands.
    checkChunkingChangesNothing(QByteArray(bytes, n), mode);

    // The input as a recipe: good frames planted among garbage.
    QByteArray stream;
    std::vector<Found> planted;
    int i = 0;
    while (i < n && stream.size() < server::kMaxBufferedBytes - 300) {
        const uint8_t op = static_cast<uint8_t>(bytes[i++]);
        const int take = std::min(n - i, (op >> 1) % 32);
        const QByteArray piece(bytes + i, take);
        i += take;
        if (op & 1) {
            planted.push_back({static_cast<int>(stream.size()), static_cast<int>(piece.size())});
            stream += servertest::ft12(piece);
        } else {
            stream += piece;
        }
    }
    checkChunkingChangesNothing(stream, mode);

    // No good frame is lost: each is taken, lies inside a frame taken before
    // it, or still waits at the end.
    const Run run = feedAll(stream, 0x85EBCA6Bu ^ mode);
    const int waitingFrom = run.fed - static_cast<int>(run.rest.size());
    for (const Found& p : planted) {
        bool kept = p.offset >= waitingFrom;
        for (const Found& f : run.frames) {
            if (f == p || (f.offset < p.offset && p.offset < f.offset + f.length + 6)) kept = true;
        }
        if (!kept) __builtin_trap();
    }
    return 0;
}
