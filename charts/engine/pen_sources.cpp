#include "charts/engine/pen_sources.h"

#include <cmath>

#include "charts/engine/chart_tables.h"

namespace charts {

namespace {

double roundHalfEven(double x) {
    double r = std::round(x);
    if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
    return r;
}

// x \ 4: x rounded to a whole number first, then divided truncating toward zero.
std::optional<qint32> intDiv4(double x) {
    const auto l = roundToLong(x);
    if (!l) return std::nullopt;
    return *l / 4;
}

// The remainder of a Single by 4, with the sign of x.
float remainder4(float x) { return x - 4.0f * std::trunc(x / 4.0f); }

constexpr int kMaxAdvancedRow = 64;

// roundToInteger without std::optional and with a short way for a setting that
// holds a whole number: the per-row drawing asks for every pen.
bool wholeSetting(float x, int& out) {
    if (x >= -32768.0f && x <= 32767.0f) {
        const int i = static_cast<int>(x);
        if (static_cast<float>(i) == x) {
            out = i;
            return true;
        }
    }
    const auto r = roundToInteger(x);
    out = r.value_or(0);
    return r.has_value();
}

}  // namespace

std::optional<int> roundToInteger(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    const double r = roundHalfEven(x);
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return static_cast<int>(r);
}

std::optional<qint32> roundToLong(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    const double r = roundHalfEven(x);
    if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return static_cast<qint32>(r);
}

bool sourceInRange(const ChartTables& tables, int chart, int pen, bool secondary,
                   int installedUnits) {
    if (!ChartTables::validChart(chart) || !ChartTables::validPen(pen)) return false;
    auto S = [&](int slot) { return tables.PenSettings(chart, pen, slot); };
    int unit = 0;
    int channel = 0;
    if (!wholeSetting(S(secondary ? pen_slot::kSecUnit : pen_slot::kUnit), unit) ||
        !wholeSetting(S(secondary ? pen_slot::kSecChannel : pen_slot::kChannel), channel)) {
        return false;
    }
    // Without known units the advanced-row slots are not looked at: the unit
    // number is the column.
    const bool advanced =
        installedUnits >= 1 && S(secondary ? pen_slot::kSecAdvRow : pen_slot::kAdvRow) != 0.0f;
    if (advanced) return unit >= 1 && unit <= kMaxAdvancedRow && channel >= 1 && channel <= 4;
    if (channel < 1 || channel > 16 || unit < 1) return false;
    return installedUnits < 1 || unit <= installedUnits;
}

double SetChnPointers(ChnPointerTable& ChnPointers, const ChartTables& tables, int ChartNr,
                      int InstalledUnits) {
    if (!ChartTables::validChart(ChartNr)) return 1;

    auto store = [&ChnPointers](int entry, std::optional<double> value) {
        if (!value) return;
        if (const auto v = roundToInteger(*value)) ChnPointers[entry] = static_cast<qint16>(*v);
    };
    // The column behind the device units; an Integer product, so it fails when
    // it leaves 16 bits.
    std::optional<double> unitColumns;
    if (InstalledUnits >= 1 && InstalledUnits <= 8191) unitColumns = 4.0 * InstalledUnits;

    for (int p = 0; p < ChartTables::kPens; ++p) {
        auto S = [&](int slot) { return tables.PenSettings(ChartNr, p, slot); };
        // Column of a source given by its unit (or row) slot, channel slot and
        // advanced-row slot.
        auto column = [&](int unitSlot, int channelSlot, int advSlot) -> std::optional<double> {
            if (InstalledUnits >= 1) {
                if (S(advSlot) != 0) {
                    if (!unitColumns) return std::nullopt;
                    return *unitColumns + S(unitSlot);
                }
                const auto q = intDiv4(static_cast<double>(S(channelSlot) - 1.0f));
                if (!q) return std::nullopt;
                return (static_cast<double>(S(unitSlot)) - 1.0) * 4.0 + 1.0 + *q;
            }
            const auto q = intDiv4(static_cast<double>(S(channelSlot) - 1.0f));
            if (!q) return std::nullopt;
            return static_cast<double>(S(unitSlot)) + *q;
        };
        store(p, column(pen_slot::kUnit, pen_slot::kChannel, pen_slot::kAdvRow));
        store(p + 8, column(pen_slot::kSecUnit, pen_slot::kSecChannel, pen_slot::kSecAdvRow));
        store(p + 4, 1.0 + remainder4(S(pen_slot::kChannel) - 1.0f));
        store(p + 12, 1.0 + remainder4(S(pen_slot::kSecChannel) - 1.0f));
    }
    return 1;
}

}  // namespace charts
