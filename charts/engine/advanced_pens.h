#pragma once

namespace recording {
class DataBuffer;
}

namespace charts {

class ChartTables;
class PenBuffers;
struct PenTransformEnv;

// Point i of advanced-data row FitNr into the pens of chart ChartNr that the
// row feeds (slot 14 = FitNr, drawn with flag 1; pen 0 also while the X-Y mode
// is on, for it gives the X values):
// - `PenY`(p)(i) is the transformed value of the point, combined with the
//   newest point of the secondary advanced-data row, or the newest acquired
//   row of the secondary channel, whatever the point's time;
// - `PenX`(p)(i) is the point's time, or in the X-Y mode (pens 1..3) pen 0's
//   newest value; pen 0 gets no X value in the X-Y mode.
// Pens are handled 0..3 in order, so a pen 1..3 on the same row as pen 0 takes
// pen 0's value of this very point as X in the X-Y mode. A pen whose source
// addresses or settings name no existing source, or whose secondary value
// cannot be read, is left as it is; a row outside 1..64 or a point outside the
// buffers touches nothing.
struct AdvancedPoint {
    unsigned written = 0;  // pens whose entry i was computed (bit p for pen p)
    unsigned send = 0;     // of those, the pens to append to the chart control
                           // (never pen 0 in the X-Y mode)
};
AdvancedPoint appendAdvancedPoint(PenBuffers& pens, int ChartNr, int FitNr, int i, bool xyMode,
                                  const ChartTables& tables, const recording::DataBuffer& buffer,
                                  const PenTransformEnv& env, int installedUnits);

// Halves, by pairwise means, `PenY` and `PenX` of the pens of chart ChartNr
// drawn with flag 1 and fed by advanced-data row FNr, before the row's own
// points are halved, with the row's pairing: entries (1,2), (3,4) ... of the
// `AdvPoints`(FNr) points become entries 1, 2 ..., an odd last one moves to
// the entry after them, entry 0 and the entries behind stay. Returns the pens
// halved as a bit mask.
unsigned halveAdvancedPens(PenBuffers& pens, int ChartNr, int FNr, const ChartTables& tables,
                           const recording::DataBuffer& buffer);

}  // namespace charts
