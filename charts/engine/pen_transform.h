#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>

namespace recording {
class DataBuffer;
}

namespace charts {

class ChartTables;

// Where the temperature channel of device units 1..4 lies in the data buffer:
// [u][0] the column, [u][1] the sub-index (index 0 unused). The hardware
// description keeps it in this layout.
using TempColumnTable = std::array<std::array<std::int16_t, 2>, 5>;

// What the pen transform reads besides the pen settings. Null pointers leave
// the temperature correction out.
struct PenTransformEnv {
    const recording::DataBuffer* buffer = nullptr;  // `RawData`
    const TempColumnTable* TempColumn = nullptr;
    const QString* PrimaryServer = nullptr;  // program name of the primary data server
    float NormTemp = 25.0f;                  // normalization temperature in °C
};

// The value pen chnNr (0..3) of chart ChtNr (1..24) draws for the primary
// value Yvalue: combined with the secondary value (weight and operator), then
// converted (baseline shift or two-point), then normalised to `NormTemp` with
// the temperature of the measuring device at row tCounter. A stage whose
// arithmetic fails (division by zero, overflow, no real power) or whose table
// index lies outside its table is left out; outside the chart or pen range the
// value comes back unchanged. Keeps no state.
float Xform(float Yvalue, int ChtNr, int chnNr, float secondaryY, qint32 tCounter,
            const ChartTables& tables, const PenTransformEnv& env);

}  // namespace charts
