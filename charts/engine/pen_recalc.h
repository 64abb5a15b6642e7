#pragma once

#include <QtGlobal>

namespace recording {
class DataBuffer;
}

namespace charts {

class ChartTables;
class PenBuffers;
struct PenTransformEnv;

// How a primary sample finds its secondary sample when the two sources have
// different time bases (a device channel and an advanced-data row, or two
// advanced-data rows).
enum class TimePairing {
    // The last secondary sample earlier than the primary time; an equal time
    // pairs with the sample before it. When every sample up to the last is
    // earlier, the one before the last is taken (the last is never used).
    Previous,
    // The first secondary sample whose time is not earlier than the primary
    // time; the last sample when every one before it is earlier.
    NextOrEqual,
};

// One forward cursor over the secondary times, carried from one primary sample
// to the next and never restarted, so pairing a whole pen stays linear in the
// number of primary plus secondary samples. The times are expected to be
// ordered; with unordered times the cursor stops where its tests stop it.
class TimeCursor {
public:
    explicit TimeCursor(TimePairing pairing) : m_pairing(pairing) {}

    // The secondary index paired with primary time T, where times(j) is the
    // time of secondary sample j and `last` the last secondary index (>= 0);
    // -1 when no secondary sample exists for T (Previous pairing, T not later
    // than the first secondary time).
    template <class Times>
    int pair(float T, const Times& times, int last) {
        // A cursor left before the first sample by the step back starts there.
        if (m_j < 0) m_j = 0;
        while (T > times(m_j) && m_j < last) ++m_j;
        if (m_pairing == TimePairing::Previous) --m_j;
        return m_j;
    }

    int position() const { return m_j; }

private:
    TimePairing m_pairing;
    int m_j = 0;
};

// The ways a pen's samples are rebuilt, by its primary and secondary source.
enum class RecalcCase {
    None,              // not drawn, or a source row outside the advanced-data table
    Device,            // device channel, no secondary source
    Advanced,          // advanced-data row, no secondary source
    DeviceDevice,      // device channel with a secondary channel of the same row
    DeviceAdvanced,    // device channel with an advanced-data row (Previous pairing)
    AdvancedDevice,    // advanced-data row with a device channel (Previous pairing)
    AdvancedAdvanced,  // two advanced-data rows (NextOrEqual pairing)
};

struct RecalcPlan {
    RecalcCase kind = RecalcCase::None;
    int primaryRow = 0;    // advanced-data row k of the primary source (1..64), else 0
    int secondaryRow = 0;  // advanced-data row m of the secondary source (1..64), else 0
};

// Which case applies to pen p of chart ChartNr: only a pen drawn with flag 1
// is rebuilt; slot 4 = -1 means no secondary source, slots 14 and 15 name the
// advanced-data rows (0 a device channel). A row number that does not round to
// 1..64 names no row, and the pen is left as it is.
RecalcPlan recalcPlan(const ChartTables& tables, int ChartNr, int p);

// Rebuilds `PenY`(p) of chart ChartNr from the data buffer: every sample of
// the primary source (rows 1..`Rows`, or points 1..`AdvPoints`(k)) goes through
// the pen transform with its secondary value, paired by time when the two
// sources have different time bases. Entry 0 (which stands for no measured
// sample), entries above that range and `PenX` keep their values; a sample without a secondary partner keeps its entry. A pen
// whose source addresses (`ChnPointers`, which the caller keeps up to date) or
// source settings name no existing source is left as it is. Returns the number
// of entries written. O(primary + secondary samples).
int recalcPen(PenBuffers& pens, int ChartNr, int p, const ChartTables& tables,
              const recording::DataBuffer& buffer, const PenTransformEnv& env, int installedUnits);

}  // namespace charts
