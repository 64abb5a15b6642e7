/*
 * Turns option text into numbers, or into the text a box is to keep. Every function parses through
 * numberOf with the caller's decimal characters, so text that is no finite number takes one path
 * and a number out of range another. Nothing here holds state or touches a control.
 */
#include "options/option_rules.h"

#include <cmath>
#include <limits>

namespace options {

namespace {

std::optional<double> numberOf(const QString& text, const shell::DecimalChars& dc) {
    bool ok = false;
    const double v = shell::readNumber(text, dc, &ok);
    // A NaN would pass both range comparisons in storedIndex, so it has to stop here.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

std::optional<int> storedIndex(const QString& text, const shell::DecimalChars& dc) {
    const std::optional<double> v = numberOf(text, dc);
    if (!v) return std::nullopt;
    // Rounded as the 16-bit conversion rounds: halves to the even neighbour.
    const double r = std::nearbyint(*v);
    // Tested after rounding: 32767.4 becomes 32767 and is kept, 32767.5 becomes 32768 and gives
    // nothing.
    if (r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(r);
}

std::optional<float> floatOf(const QString& text, const shell::DecimalChars& dc) {
    const std::optional<double> v = numberOf(text, dc);
    if (!v || std::fabs(*v) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*v);
}

QString autosaveTimeText(const QString& text, const shell::DecimalChars& dc) {
    if (!numberOf(text, dc)) return QStringLiteral("60");
    const std::optional<int> minutes = storedIndex(text, dc);
    // The rounded value only decides: "0.5" rounds to 0 and becomes "1", while "0.6" rounds to 1
    // and stays "0.6".
    if (!minutes || *minutes < 1) return QStringLiteral("1");
    return text;
}

QString screenSaverTimeText(const QString& text, const shell::DecimalChars& dc) {
    if (!numberOf(text, dc)) return QStringLiteral("10");
    const std::optional<float> minutes = floatOf(text, dc);
    if (!minutes || *minutes < 0.5f) return shell::singleText(0.5f, dc);
    return text;
}

QString normTempText(const QString& text, const QString& stored, const shell::DecimalChars& dc) {
    return numberOf(text, dc) ? text : stored;
}

}  // namespace options
