#pragma once

#include <QtGlobal>
#include <array>
#include <optional>
#include <vector>

#include "charts/engine/pen_array.h"
#include "charts/engine/pen_sources.h"
#include "recording/data_buffer.h"

namespace charts {

class ChartTables;
struct PenTransformEnv;

// The pen data of one chart window, without the window: the four pen buffers
// `PenY` and `PenX` (entries 0..28800, an entry per data row or per point of
// an advanced-data row) and the source addresses `ChnPointers`. The buffers
// take storage as rows are written into them (PenArray); the window's chart
// control reads them in place.
class PenBuffers {
public:
    static constexpr int kPens = 4;
    static constexpr int kPoints = recording::kRowCapacity;  // 0..28800
    static constexpr int kHalf = recording::kMaxRow / 2;     // entries 0..14399 are halved

    std::array<PenArray, kPens> PenY{
        {PenArray(kPoints), PenArray(kPoints), PenArray(kPoints), PenArray(kPoints)}};
    std::array<PenArray, kPens> PenX{
        {PenArray(kPoints), PenArray(kPoints), PenArray(kPoints), PenArray(kPoints)}};
    ChnPointerTable ChnPointers{};

    static bool validPen(int pen) { return pen >= 0 && pen < kPens; }
    static bool validPoint(qint64 i) { return i >= 0 && i < kPoints; }

    // `PenY`(Channel)(Position); 0 for a pen or position outside the buffers.
    double getG(int Channel, qint32 Position) const {
        return validPen(Channel) && validPoint(Position) ? PenY[Channel][Position] : 0.0;
    }
    // `PenY`(Channel)(Index); nothing for a pen or index outside the buffers.
    std::optional<float> ChartValue(int Channel, int Index) const {
        if (!validPen(Channel) || !validPoint(Index)) return std::nullopt;
        return PenY[Channel][Index];
    }

    // Whether pen p of chart ChartNr is computed from the data buffer row by row:
    // fed by device data (slot 14 = 0) and drawn (slot 0 = 1); pen 0 also while
    // the X-Y mode is on, for it gives the X values.
    static bool takesPartInRows(const ChartTables& tables, int ChartNr, int p, bool xyMode);

    // Transforms rows first..last (clipped to the buffer) of every pen that takes
    // part into `PenY`, each value through Xform with its secondary value (the
    // same row of the secondary channel, or the newest point of the secondary
    // advanced-data row). A pen whose source address, secondary address or
    // advanced-data row lies outside the data buffer, or whose source settings
    // name no existing source (sourceInRange), is skipped whole. Returns the
    // pens computed as a bit mask (bit p for pen p). O(pens × rows).
    unsigned transformRows(int ChartNr, int first, int last, bool xyMode, const ChartTables& tables,
                           const PenTransformEnv& env, int installedUnits);

    // Replaces entries 0..14399 of `PenY`(pen) by the means of the pairs
    // (0, 1), (2, 3) ... (28798, 28799); the rest stays.
    void halve(int pen);

    // Zeroes all eight buffers (their storage stays).
    void clear();
};

}  // namespace charts
