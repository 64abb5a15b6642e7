/*
 * Computes the Y values of a chart's pens from recorded rows, and halves or zeroes the buffers.
 * For each pen, transformRows checks that it takes part and has a source, finds its series through
 * ChnPointers and sends each row through Xform into PenY. Entries p and p + 4 address the primary
 * series, p + 8 and p + 12 the secondary. Halving and zeroing touch just the entries in storage,
 * so they never enlarge a buffer.
 */
#include "charts/engine/pen_buffers.h"

#include <algorithm>

#include "charts/engine/chart_tables.h"
#include "charts/engine/pen_transform.h"

namespace charts {

// An advanced-data row rules a pen out first, even pen 0 in X-Y mode.
bool PenBuffers::takesPartInRows(const ChartTables& tables, int ChartNr, int p, bool xyMode) {
    if (tables.PenSettings(ChartNr, p, pen_slot::kAdvRow) != 0.0f) return false;
    const bool drawn = tables.PenSettings(ChartNr, p, pen_slot::kDrawn) == 1.0f;
    return drawn || (p == 0 && xyMode);
}

unsigned PenBuffers::transformRows(int ChartNr, int first, int last, bool xyMode,
                                   const ChartTables& tables, const PenTransformEnv& env,
                                   int installedUnits) {
    if (!ChartTables::validChart(ChartNr) || !env.buffer) return 0;
    const recording::DataBuffer& buffer = *env.buffer;
    first = std::max(first, 0);
    last = std::min(last, recording::kMaxRow);
    if (first > last) return 0;

    unsigned computed = 0;
    for (int p = 0; p < kPens; ++p) {
        if (!takesPartInRows(tables, ChartNr, p, xyMode)) continue;
        if (!sourceInRange(tables, ChartNr, p, false, installedUnits)) continue;
        const float* primary = buffer.series(ChnPointers[p], ChnPointers[p + 4]);
        if (!primary) continue;
        // Grown once for the whole range, so the pointer stays good through the loops below.
        float* out = PenY[p].writable(last);

        // A negative address means the pen has no secondary channel; Xform then gets 0 for it.
        if (ChnPointers[p + 8] < 0) {
            for (int t = first; t <= last; ++t) {
                out[t] = Xform(primary[t], ChartNr, p, 0.0f, t, tables, env);
            }
            computed |= 1u << p;
            continue;
        }

        const float* secondary = buffer.series(ChnPointers[p + 8], ChnPointers[p + 12]);
        if (!secondary || !sourceInRange(tables, ChartNr, p, true, installedUnits)) continue;
        const float advRow = tables.PenSettings(ChartNr, p, pen_slot::kSecAdvRow);
        if (advRow != 0.0f) {
            // The secondary value is the newest point of that advanced-data row,
            // whatever row is drawn.
            const auto m = roundToInteger(advRow);
            if (!m || !recording::DataBuffer::validAdvRow(*m)) continue;
            const float s = secondary[buffer.AdvPoints(*m)];
            for (int t = first; t <= last; ++t) {
                out[t] = Xform(primary[t], ChartNr, p, s, t, tables, env);
            }
        } else {
            for (int t = first; t <= last; ++t) {
                out[t] = Xform(primary[t], ChartNr, p, secondary[t], t, tables, env);
            }
        }
        computed |= 1u << p;
    }
    return computed;
}

void PenBuffers::halve(int pen) {
    if (!validPen(pen)) return;
    // Entries the buffer does not hold are 0, and so is the mean of two of them.
    const int held = PenY[pen].held();
    // An index of -1 returns the storage without growing it.
    float* y = PenY[pen].writable(-1);
    auto at = [&](int i) { return i < held ? y[i] : 0.0f; };
    // Works in place because entry a is written after 2a and 2a + 1 are read, and later steps read
    // higher entries. With 1024 held, entry 511 averages 1022 and 1023, and entries 512 to 1023
    // become 0.
    for (int a = 0; a < std::min(kHalf, held); ++a) {
        y[a] = (at(2 * a + 1) + at(2 * a)) / 2.0f;
    }
}

void PenBuffers::clear() {
    for (int p = 0; p < kPens; ++p) {
        PenY[p].zero();
        PenX[p].zero();
    }
}

}  // namespace charts
