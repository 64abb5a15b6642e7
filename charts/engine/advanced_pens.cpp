#include "charts/engine/advanced_pens.h"

#include "charts/engine/chart_tables.h"
#include "charts/engine/pen_buffers.h"
#include "charts/engine/pen_sources.h"
#include "charts/engine/pen_transform.h"
#include "recording/data_buffer.h"

namespace charts {

namespace {

bool validAdvancedRow(int k) { return k >= 1 && k <= recording::kMaxAdvRows; }

// The advanced-data row named by a row slot; 0 when it does not round to one.
int advancedRow(float slot) {
    const auto r = roundToInteger(slot);
    return r && validAdvancedRow(*r) ? *r : 0;
}

}  // namespace

AdvancedPoint appendAdvancedPoint(PenBuffers& pens, int ChartNr, int FitNr, int i, bool xyMode,
                                  const ChartTables& tables, const recording::DataBuffer& buffer,
                                  const PenTransformEnv& env, int installedUnits) {
    if (!ChartTables::validChart(ChartNr) || !validAdvancedRow(FitNr) ||
        !PenBuffers::validPoint(i)) {
        return {};
    }
    const float row = static_cast<float>(FitNr);
    const ChnPointerTable& ptr = pens.ChnPointers;
    AdvancedPoint result;

    for (int p = 0; p < PenBuffers::kPens; ++p) {
        auto S = [&](int slot) { return tables.PenSettings(ChartNr, p, slot); };
        if (S(pen_slot::kAdvRow) != row) continue;
        const bool drawn = S(pen_slot::kDrawn) == 1.0f;
        if (!drawn && !(p == 0 && xyMode)) continue;
        if (!sourceInRange(tables, ChartNr, p, false, installedUnits)) continue;
        const float* primary = buffer.series(ptr[p], ptr[p + 4]);
        if (!primary) continue;

        // The newest secondary sample, whatever the point's time. With slot 4 =
        // -1 the transform leaves the secondary value out, so it is not read.
        float s = 0.0f;
        const float secUnit = S(pen_slot::kSecUnit);
        const float secRow = S(pen_slot::kSecAdvRow);
        if ((secUnit >= 1.0f || secRow != 0.0f) && secUnit != -1.0f) {
            if (!sourceInRange(tables, ChartNr, p, true, installedUnits)) continue;
            const float* secondary = buffer.series(ptr[p + 8], ptr[p + 12]);
            if (!secondary) continue;
            if (secRow > 0.0f) {
                const int m = advancedRow(secRow);
                if (m == 0) continue;
                s = secondary[buffer.AdvPoints(m)];
            } else {
                s = secondary[buffer.Rows()];
            }
        }
        pens.PenY[p].set(i, Xform(primary[i], ChartNr, p, s, i, tables, env));
        result.written |= 1u << p;

        if (!xyMode) {
            pens.PenX[p].set(i, buffer.AdvancedTime(FitNr, i));
        } else if (p == 0) {
            continue;  // pen 0 only gives the X values: no X of its own, not drawn
        } else {
            // Pen 0's newest value: at its row's newest point, or at the newest row.
            const float pen0Row = tables.PenSettings(ChartNr, 0, pen_slot::kAdvRow);
            int newest = buffer.Rows();
            bool known = true;
            if (pen0Row != 0.0f) {
                const int k0 = advancedRow(pen0Row);
                known = k0 != 0;
                if (known) newest = buffer.AdvPoints(k0);
            }
            if (known) pens.PenX[p].set(i, pens.PenY[0][newest]);
        }
        result.send |= 1u << p;
    }
    return result;
}

unsigned halveAdvancedPens(PenBuffers& pens, int ChartNr, int FNr, const ChartTables& tables,
                           const recording::DataBuffer& buffer) {
    if (!ChartTables::validChart(ChartNr) || !validAdvancedRow(FNr)) return 0;
    const float row = static_cast<float>(FNr);
    // Still the count before the row itself is halved; the pens pair their
    // entries as the row pairs its points.
    const int count = buffer.AdvPoints(FNr);
    unsigned halved = 0;
    for (int p = 0; p < PenBuffers::kPens; ++p) {
        if (tables.PenSettings(ChartNr, p, pen_slot::kDrawn) != 1.0f) continue;
        if (tables.PenSettings(ChartNr, p, pen_slot::kAdvRow) != row) continue;
        recording::halvePoints(pens.PenY[p].writable(count), count);
        recording::halvePoints(pens.PenX[p].writable(count), count);
        halved |= 1u << p;
    }
    return halved;
}

}  // namespace charts
