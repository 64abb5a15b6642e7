/*
 * Reduces the contents of a data buffer to one 64-bit number, or compares two buffers directly.
 * Digest carries a running state through which each added block passes, so the order of the add
 * calls affects the result. bufferDigest and sameBuffer walk the same fields in the same order,
 * and sameBuffer stops at the first difference.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>

#include "recording/data_buffer.h"

// A fingerprint of everything a reading leaves in the data buffer: every
// series of every column, the row and point times, `Rows` and the point
// counts. Two buffers with the same fingerprint hold the same bits.
namespace logtest {

class Digest {
public:
    void add(const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            mix(w);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, p + i, bytes - i);
        // The tail holds at most 7 bytes, padded with zeros, and is combined with the low eight
        // bits of the length: 20 bytes give two full words, then a 4-byte tail marked with 0x14.
        mix(tail ^ (std::uint64_t(bytes) << 56));
    }
    void add(std::int64_t value) { mix(std::uint64_t(value)); }
    void add(const QByteArray& bytes) { add(bytes.constData(), std::size_t(bytes.size())); }
    void add(const QString& text) { add(text.toUtf8()); }
    std::uint64_t value() const { return m_h; }

private:
    // Each step is reversible, so from one state two different words lead to different states.
    void mix(std::uint64_t w) {
        m_h ^= w;
        m_h *= 0x9E3779B97F4A7C15ull;
        m_h ^= m_h >> 29;
    }
    // Must not be zero: from a zero state, mixing in zeros would change nothing.
    std::uint64_t m_h = 0xCBF29CE484222325ull;
};

inline std::uint64_t bufferDigest(const recording::DataBuffer& b) {
    Digest d;
    d.add(b.Rows());
    // Covers the full capacity, so values left beyond Rows() count too.
    d.add(b.rowTimes(), sizeof(float) * recording::kRowCapacity);
    for (int column = 1; column <= recording::kMaxColumn; ++column) {
        for (int s = 1; s <= recording::kMaxSubIndex; ++s) {
            d.add(b.series(column, s), sizeof(float) * recording::kRowCapacity);
        }
    }
    for (int k = 0; k <= recording::kMaxAdvRows; ++k) {
        d.add(b.AdvPoints(k));
        for (int p = 0; p < recording::kRowCapacity; ++p) {
            const float t = b.AdvancedTime(k, p);
            d.add(&t, sizeof t);
        }
    }
    return d.value();
}

// Whether two buffers hold the same bits (what bufferDigest covers).
inline bool sameBuffer(const recording::DataBuffer& a, const recording::DataBuffer& b) {
    if (a.Rows() != b.Rows()) return false;
    const std::size_t series = sizeof(float) * recording::kRowCapacity;
    if (std::memcmp(a.rowTimes(), b.rowTimes(), series) != 0) return false;
    for (int column = 1; column <= recording::kMaxColumn; ++column) {
        for (int s = 1; s <= recording::kMaxSubIndex; ++s) {
            if (std::memcmp(a.series(column, s), b.series(column, s), series) != 0) return false;
        }
    }
    for (int k = 0; k <= recording::kMaxAdvRows; ++k) {
        if (a.AdvPoints(k) != b.AdvPoints(k)) return false;
        for (int p = 0; p < recording::kRowCapacity; ++p) {
            const float x = a.AdvancedTime(k, p);
            const float y = b.AdvancedTime(k, p);
            // Compared as integers because == on floats treats NaN as unequal to itself and 0.0 as
            // equal to -0.0.
            std::uint32_t bx;
            std::uint32_t by;
            std::memcpy(&bx, &x, sizeof bx);
            std::memcpy(&by, &y, sizeof by);
            if (bx != by) return false;
        }
    }
    return true;
}

}  // namespace logtest
