/*
 * Turns a primary value into the drawn one in three stages working on a running result y:
 * combination with the secondary value, conversion, then temperature correction. The order
 * matters, since the correction scales what the conversion left. Results return to Single through
 * a check, so a failed stage hands on the y it received.
 */
#include "charts/engine/pen_transform.h"

#include <cfloat>
#include <cmath>

#include "charts/engine/chart_tables.h"
#include "charts/engine/pen_sources.h"
#include "recording/data_buffer.h"

namespace charts {

namespace {

// Stores a stage's result as a Single; false (y kept) when it is no finite
// number a Single can hold.
bool storeSingle(double value, float& y) {
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) return false;
    y = static_cast<float>(value);
    return true;
}

// A device whose temperature channel has two columns more for channels 9..16.
const QString kRyxServer = QStringLiteral("Ryx_Server");

}  // namespace

float Xform(float Yvalue, int ChtNr, int chnNr, float secondaryY, qint32 tCounter,
            const ChartTables& tables, const PenTransformEnv& env) {
    if (!ChartTables::validChart(ChtNr) || !ChartTables::validPen(chnNr)) return Yvalue;
    auto S = [&](int slot) { return tables.PenSettings(ChtNr, chnNr, slot); };
    float y = Yvalue;

    if (S(pen_slot::kSecUnit) != -1.0f) {
        const double w = S(pen_slot::kWeight);
        const double B = secondaryY;
        // Rounded to Single first, so a product too small for one becomes 0 and the division below
        // is skipped.
        const double bw = static_cast<double>(static_cast<float>(B * w));
        const float op = S(pen_slot::kOperator);
        if (op == 0.0f) {
            storeSingle(y - bw, y);
        } else if (op == 1.0f) {
            storeSingle(y + bw, y);
        } else if (op == 2.0f) {
            storeSingle(static_cast<double>(y) * w * B, y);
        } else if (op == 3.0f) {
            if (bw != 0.0) storeSingle(y / bw, y);
        } else if (op == 4.0f) {
            storeSingle(std::pow(static_cast<double>(y), bw), y);
        }
    }

    const float mode = S(pen_slot::kConversion);
    if (mode == 1.0f) {
        storeSingle(static_cast<double>(y) - S(pen_slot::kOffset), y);
    } else if (mode == 2.0f) {
        // With offset 2 and gain 3, a y of 5 becomes (5 - 2) * 3 = 9.
        storeSingle((static_cast<double>(y) - S(pen_slot::kOffset)) * S(pen_slot::kGain), y);
    }

    if (S(pen_slot::kTempCorrection) != 0.0f && env.buffer && env.TempColumn) {
        // The unit wins over the advanced-data row; with neither above 0, device 1 is used. A
        // setting that does not round to a 16-bit whole number leaves this empty, which skips the
        // correction.
        std::optional<int> device = 1;
        if (S(pen_slot::kUnit) > 0) {
            device = roundToInteger(S(pen_slot::kUnit));
        } else if (S(pen_slot::kAdvRow) > 0) {
            device = roundToInteger(S(pen_slot::kAdvRow));
        }
        if (device && *device >= 1 && *device <= 4) {
            int column = (*env.TempColumn)[*device][0];
            const int sub = (*env.TempColumn)[*device][1];
            if (env.PrimaryServer && env.PrimaryServer->contains(kRyxServer) &&
                S(pen_slot::kChannel) > 8) {
                column += 2;
            }
            if (recording::DataBuffer::validCell(column, sub, tCounter)) {
                const double T = env.buffer->RawData(column, sub, tCounter);
                // With a coefficient of 2, NormTemp 25 and T 30 the factor is exp(0.02 * -5),
                // about 0.905, so a y of 10 becomes about 9.05.
                const double factor =
                    std::exp(S(pen_slot::kTempCoeff) / 100.0 * (env.NormTemp - T));
                storeSingle(static_cast<double>(y) * factor, y);
            }
        }
    }
    return y;
}

}  // namespace charts
