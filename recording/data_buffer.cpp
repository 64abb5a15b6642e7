/*
 * Stores measurement series as separate zeroed blocks that are taken on the first write and then
 * stay at their address. Writable access goes through series() and advancedTimes(), which also
 * mark the block as written; cleaning relies on these marks to skip blocks that are still zero.
 * When a buffer grows too long, neighbouring entries are averaged in place, with the device
 * columns following the common row count and an advanced-data row following its own point count.
 */
#include "recording/data_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace recording {

// The block must hold kRowCapacity entries, since the tail is zeroed up to its end. With newest =
// 5 the pairs (0,1), (2,3), (4,5) fill 0..2; with newest = 4 two pairs fill 0..1 and entry 4 moves
// to 2. Both return 2. Working upwards in place is possible because entry i is written after 2i
// and 2i + 1 were read.
int halveSeries(float* series, int newest) {
    if (!series) return 0;
    newest = std::clamp(newest, 0, kMaxRow);
    const int pairs = (newest + 1) / 2;
    for (int i = 0; i < pairs; ++i) {
        // Summed and divided in double precision, stored rounded to single.
        series[i] = static_cast<float>(
            (static_cast<double>(series[2 * i]) + static_cast<double>(series[2 * i + 1])) / 2.0);
    }
    const int halved = newest / 2;
    if ((newest + 1) % 2 != 0) series[halved] = series[newest];
    std::fill(series + halved + 1, series + kRowCapacity, 0.0f);
    return halved;
}

// For count = 5 the pairs (1,2) and (3,4) become points 1 and 2, point 5 becomes point 3, and 3 is
// returned. A null series gives back a positive count unchanged.
int halvePoints(float* series, int count) {
    if (!series || count < 1) return count < 0 ? 0 : count;
    count = std::min(count, kMaxRow);
    const int pairs = count / 2;
    for (int j = 1; j <= pairs; ++j) {
        series[j] = static_cast<float>(
            (static_cast<double>(series[2 * j - 1]) + static_cast<double>(series[2 * j])) / 2.0);
    }
    const int halved = (count + 1) / 2;
    if (count % 2 != 0) series[halved] = series[count];
    return halved;
}

DataBuffer::Block DataBuffer::allocateZeroed(std::size_t count) {
    // Memory from calloc has to be released with free, which is what FreeDeleter does.
    auto* p = static_cast<float*>(std::calloc(count, sizeof(float)));
    if (!p) throw std::bad_alloc();
    return Block(p);
}

float* DataBuffer::take(Block& block) {
    if (!block) block = allocateZeroed(kRowCapacity);
    return block.get();
}

namespace {

// What a series never written reads: one block of zeros for all of them.
const float* zeros() {
    // Handed out as read-only by the const series(), since a write here would show up in every
    // unwritten series.
    static const std::vector<float> block(kRowCapacity, 0.0f);
    return block.data();
}

void zero(float* p) { std::fill_n(p, kRowCapacity, 0.0f); }

}  // namespace

DataBuffer::DataBuffer() : m_rowTime(allocateZeroed(kRowCapacity)) {}

const float* DataBuffer::series(int column, int sub) const {
    if (!validCell(column, sub, 0)) return nullptr;
    const float* s = m_raw[slot(column, sub)].get();
    return s ? s : zeros();
}

float* DataBuffer::series(int column, int sub) {
    if (!validCell(column, sub, 0)) return nullptr;
    // Marked on handing out, because writes through the pointer can't be seen later. Calling this
    // overload just to read therefore also takes a block and makes the next clean zero it.
    m_rawWritten[slot(column, sub)] = true;
    return take(m_raw[slot(column, sub)]);
}

float* DataBuffer::advancedTimes(int k) {
    if (!validAdvRow(k)) return nullptr;
    m_advWritten[static_cast<std::size_t>(k)] = true;
    return take(m_advTime[static_cast<std::size_t>(k)]);
}

void DataBuffer::zeroAdvancedTimes(int k) {
    if (!validAdvRow(k)) return;
    const auto slot = static_cast<std::size_t>(k);
    // A series nothing wrote to since the last clean is zero already (every
    // chart window clears the times of the buffer it shares when it empties).
    if (float* times = m_advTime[slot].get(); times && m_advWritten[slot]) zero(times);
    m_advWritten[slot] = false;
}

void DataBuffer::zeroRowTimes() {
    if (m_rowTimeWritten) zero(m_rowTime.get());
    m_rowTimeWritten = false;
}

std::size_t DataBuffer::storageBytes() const {
    std::size_t blocks = 1;  // the row times
    for (const Block& b : m_raw) blocks += b ? 1 : 0;
    for (const Block& b : m_advTime) blocks += b ? 1 : 0;
    // A new buffer counts one block: 28,801 entries of 4 bytes are 115,204 bytes.
    return blocks * kRowCapacity * sizeof(float);
}

void DataBuffer::cleanXY() {
    // A series nothing wrote to since the last clean is zero already.
    if (m_rowTimeWritten) zero(m_rowTime.get());
    m_rowTimeWritten = false;
    for (std::size_t s = 0; s < m_raw.size(); ++s) {
        if (m_rawWritten[s] && m_raw[s]) zero(m_raw[s].get());
    }
    m_rawWritten.reset();
    for (std::size_t k = 0; k < m_advTime.size(); ++k) {
        if (m_advWritten[k] && m_advTime[k]) zero(m_advTime[k].get());
    }
    m_advWritten.reset();
}

void DataBuffer::halveRows(int installedUnits) {
    // The old newest row is kept for the whole walk, so that times and values are paired alike;
    // m_rows changes at the end. The row times need no written mark here, as halving zeros gives
    // zeros.
    const int newest = m_rows;
    const int halved = halveSeries(m_rowTime.get(), newest);
    const int columns = kColumnsPerUnit * storableUnits(installedUnits);
    for (int column = 1; column <= columns; ++column) {
        for (int sub = 1; sub <= kMaxSubIndex; ++sub) {
            // A series never written stays 0 when halved.
            if (m_raw[slot(column, sub)]) halveSeries(series(column, sub), newest);
        }
    }
    m_rows = halved;
}

void DataBuffer::halveAdvancedRow(int k, int column) {
    if (k < 1 || k > kMaxAdvRows) return;
    // Read once and used for the times and the four series alike; a count changed in between would
    // pair values with the wrong times.
    const int count = m_advPoints[k];
    auto halve = [count](float* s) {
        const int halved = halvePoints(s, count);
        // halvePoints leaves the old points behind the new count, so they are zeroed here. Point 0
        // is not touched.
        std::fill(s + halved + 1, s + kRowCapacity, 0.0f);
        return halved;
    };
    const int halved = halve(advancedTimes(k));
    // With a column outside the buffer, the times and the point count are still halved.
    if (column >= 1 && column <= kMaxColumn) {
        for (int sub = 1; sub <= kMaxSubIndex; ++sub) {
            if (m_raw[slot(column, sub)]) halve(series(column, sub));
        }
    }
    m_advPoints[k] = halved;
}

}  // namespace recording
