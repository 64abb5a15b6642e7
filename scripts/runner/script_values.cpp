#include "scripts/runner/script_values.h"

#include <cmath>
#include <limits>

namespace scripts {

std::optional<double> toDouble(const QString& text, const shell::DecimalChars& dc) {
    bool ok = false;
    const double v = shell::readNumber(text, dc, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<float> toSingle(const QString& text, const shell::DecimalChars& dc) {
    const std::optional<double> v = toDouble(text, dc);
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max())) return std::nullopt;
    return float(*v);
}

std::optional<int> toInteger16(const QString& text, const shell::DecimalChars& dc) {
    const std::optional<double> v = toDouble(text, dc);
    if (!v) return std::nullopt;
    // Rounding comes before the range test, so 32767.4 gives 32767 while 32767.5 becomes 32768 and
    // is refused.
    const double r = std::nearbyint(*v);
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return int(r);
}

}  // namespace scripts
