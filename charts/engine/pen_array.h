#pragma once

#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace charts {

// An array of `size()` floats that reads 0 at every entry not yet written.
// Storage is taken on the first write and grows with the highest entry
// written (by half again each time, never beyond size()), so an empty chart
// holds no pen values and a full one holds each value once.
//
// Growing moves the entries: a pointer from data() or writable() is good
// until the next write that grows the array.
class PenArray {
public:
    explicit PenArray(int size) : m_size(std::max(0, size)) {}

    int size() const { return m_size; }
    // Entries 0..held() - 1 are in storage; the rest read 0.
    int held() const { return static_cast<int>(m_values.size()); }
    float operator[](int i) const {
        return static_cast<unsigned>(i) < m_values.size() ? m_values[static_cast<size_t>(i)] : 0.0f;
    }
    // The entries held; nullptr while nothing is held.
    const float* data() const { return m_values.empty() ? nullptr : m_values.data(); }

    // Entries 0..last (last below size()) in storage, for writing; the
    // entries 0..held() - 1 otherwise (last below 0).
    float* writable(int last) {
        if (last >= held()) grow(std::min(last, m_size - 1) + 1);
        return m_values.data();
    }
    void set(int i, float value) {
        if (static_cast<unsigned>(i) < static_cast<unsigned>(m_size)) writable(i)[i] = value;
    }
    // Entries 0..n - 1 (at most size()) set to value.
    void assign(int n, float value) {
        n = std::min(n, m_size);
        if (n <= 0) return;
        float* entries = writable(n - 1);
        std::fill(entries, entries + n, value);
    }
    // Every entry reads 0 again. The storage stays: whoever reads the array
    // in place keeps a valid pointer, and a refill needs no new pages.
    void zero() { std::fill(m_values.begin(), m_values.end(), 0.0f); }

private:
    void grow(int needed) {
        const int held = this->held();
        const int next = std::min(m_size, std::max({needed, held + held / 2, kFirstHeld}));
        // Exactly what is wanted: resize() alone may double the storage.
        m_values.reserve(static_cast<size_t>(next));
        m_values.resize(static_cast<size_t>(next), 0.0f);
    }

    static constexpr int kFirstHeld = 1024;
    int m_size;
    std::vector<float> m_values;
};

}  // namespace charts
