/*
 * Rebuilds a pen's Y values from recorded samples in two stages. First the pen's settings are
 * classified into a plan naming the source case and the advanced-data rows; then the plan decides
 * how many samples are walked and how each finds its secondary value. Sources on the same rows
 * share an index, while sources with different time bases are paired through a forward cursor. The
 * pen's channel pointers must already match its settings, because the series are looked up through
 * them.
 */
#include "charts/engine/pen_recalc.h"

#include "charts/engine/chart_tables.h"
#include "charts/engine/pen_buffers.h"
#include "charts/engine/pen_sources.h"
#include "charts/engine/pen_transform.h"
#include "recording/data_buffer.h"

namespace charts {

namespace {

// The advanced-data row named by a row slot that is not 0; 0 when it does not
// round to a row of the table.
int advancedRow(float slot) {
    const auto r = roundToInteger(slot);
    // Halves round to the even number, so 2.5 names row 2 and 0.5 gives 0, which is no row.
    return r && *r >= 1 && *r <= recording::kMaxAdvRows ? *r : 0;
}

}  // namespace

RecalcPlan recalcPlan(const ChartTables& tables, int ChartNr, int p) {
    RecalcPlan plan;
    if (!ChartTables::validChart(ChartNr) || !ChartTables::validPen(p)) return plan;
    auto S = [&](int slot) { return tables.PenSettings(ChartNr, p, slot); };
    if (S(pen_slot::kDrawn) != 1.0f) return plan;

    // The raw slot is tested before rounding: 0.3 counts as an advanced row, fails to name one and
    // ends in None instead of falling back to the device channel.
    const bool advancedPrimary = S(pen_slot::kAdvRow) != 0.0f;
    if (advancedPrimary) {
        plan.primaryRow = advancedRow(S(pen_slot::kAdvRow));
        if (plan.primaryRow == 0) return plan;
    }
    // Tested before the secondary row slot, so a value left in that slot has no effect while the
    // secondary unit is -1.
    if (S(pen_slot::kSecUnit) == -1.0f) {
        plan.kind = advancedPrimary ? RecalcCase::Advanced : RecalcCase::Device;
        return plan;
    }
    const bool advancedSecondary = S(pen_slot::kSecAdvRow) != 0.0f;
    if (advancedSecondary) {
        plan.secondaryRow = advancedRow(S(pen_slot::kSecAdvRow));
        if (plan.secondaryRow == 0) return plan;
    }
    if (advancedPrimary) {
        plan.kind = advancedSecondary ? RecalcCase::AdvancedAdvanced : RecalcCase::AdvancedDevice;
    } else {
        plan.kind = advancedSecondary ? RecalcCase::DeviceAdvanced : RecalcCase::DeviceDevice;
    }
    return plan;
}

int recalcPen(PenBuffers& pens, int ChartNr, int p, const ChartTables& tables,
              const recording::DataBuffer& buffer, const PenTransformEnv& env, int installedUnits) {
    const RecalcPlan plan = recalcPlan(tables, ChartNr, p);
    if (plan.kind == RecalcCase::None) return 0;

    const ChnPointerTable& ptr = pens.ChnPointers;
    if (!sourceInRange(tables, ChartNr, p, false, installedUnits)) return 0;
    // Entry p holds the column and p + 4 the place within its group of four: with units installed,
    // unit 2 channel 7 gives column 6, place 3.
    const float* primary = buffer.series(ptr[p], ptr[p + 4]);
    if (!primary) return 0;

    const bool advancedPrimary = plan.primaryRow != 0;
    const int last = advancedPrimary ? buffer.AdvPoints(plan.primaryRow) : buffer.Rows();
    float* out = pens.PenY[p].writable(last);

    // Samples 1..last: index 0 holds no measured value and keeps its entry.
    if (plan.kind == RecalcCase::Device || plan.kind == RecalcCase::Advanced) {
        for (int i = 1; i <= last; ++i)
            out[i] = Xform(primary[i], ChartNr, p, 0.0f, i, tables, env);
        return last;
    }

    if (!sourceInRange(tables, ChartNr, p, true, installedUnits)) return 0;
    const float* secondary = buffer.series(ptr[p + 8], ptr[p + 12]);
    if (!secondary) return 0;

    if (plan.kind == RecalcCase::DeviceDevice) {
        for (int i = 1; i <= last; ++i) {
            out[i] = Xform(primary[i], ChartNr, p, secondary[i], i, tables, env);
        }
        return last;
    }

    // Different time bases: pair each primary sample with a secondary one by
    // time, with one cursor carried over the whole pen.
    const float* rowTimes = buffer.rowTimes();
    const int k = plan.primaryRow;
    const int m = plan.secondaryRow;
    auto primaryTime = [&](int i) {
        return advancedPrimary ? buffer.AdvancedTime(k, i) : rowTimes[i];
    };
    auto advancedTimes = [&](int j) { return buffer.AdvancedTime(m, j); };
    auto deviceTimes = [&](int j) { return rowTimes[j]; };
    const bool deviceSecondary = plan.kind == RecalcCase::AdvancedDevice;
    const int secondaryLast = deviceSecondary ? buffer.Rows() : buffer.AdvPoints(m);
    // With Previous pairing and times 0, 10, 20, 30, T = 20 stops at index 2 and yields 1; T = 25
    // then resumes from 1, stops at 3 and yields 2.
    TimeCursor cursor(plan.kind == RecalcCase::AdvancedAdvanced ? TimePairing::NextOrEqual
                                                                : TimePairing::Previous);
    int written = 0;
    for (int i = 1; i <= last; ++i) {
        const float T = primaryTime(i);
        const int j = deviceSecondary ? cursor.pair(T, deviceTimes, secondaryLast)
                                      : cursor.pair(T, advancedTimes, secondaryLast);
        if (j < 0) continue;  // no earlier secondary sample: the entry stays
        out[i] = Xform(primary[i], ChartNr, p, secondary[j], i, tables, env);
        ++written;
    }
    return written;
}

}  // namespace charts
