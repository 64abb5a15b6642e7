/*
 * Decides what a settings field does after an edit and how offset and gain change with the
 * temperature unit. The functions keep no state: results come back as values, and an unset
 * optional tells the caller to leave that part alone.
 */
#include "server/settings_dialog_rules.h"

#include <cfloat>
#include <cmath>

#include "server/channel_tables.h"
#include "server/settings_file.h"

namespace server {

namespace {
// 32 / 1.8: the Fahrenheit zero in degrees Celsius.
constexpr double kFahrenheitShift = 17.77777777777778;

// singleRecordText is given no locale, so its point is swapped here; shell::doubleText receives dc
// itself.
QString withDecimal(QString text, const shell::DecimalChars& dc) {
    if (dc.decimal != QLatin1Char('.')) text.replace(QLatin1Char('.'), dc.decimal);
    return text;
}
}  // namespace

QString fieldText(float value, const shell::DecimalChars& dc) {
    return withDecimal(singleRecordText(value), dc);
}

QString fieldText(double value, const shell::DecimalChars& dc) {
    return shell::doubleText(value, dc);
}

NumberFieldCheck checkNumberField(const QString& text, int caret, float current,
                                  const shell::DecimalChars& dc) {
    NumberFieldCheck r;
    bool ok = false;
    const double v = shell::readNumber(text, dc, &ok);
    if (ok) {
        // The range is tested before the cast because converting a double beyond float's range is
        // undefined.
        if (std::isfinite(v) && std::fabs(v) <= FLT_MAX) {
            r.value = static_cast<float>(v);
        } else {
            r.text = fieldText(current, dc);
            r.caret = r.text->size();
        }
        return r;
    }
    // An empty field ends here too, since no caret above 0 fits it. Otherwise, unreadable "1x2"
    // with caret 2 becomes "12" with caret 1.
    if (caret <= 0 || caret > text.size()) return r;
    QString t = text;
    t.remove(caret - 1, 1);
    r.text = t;
    r.caret = caret - 1;
    return r;
}

std::optional<OffsetGain> temperatureUnitSwitch(const QString& newUnitText, int currentUnit,
                                                OffsetGain current) {
    OffsetGain out = current;
    if (newUnitText == UnitText(kUnitCelsius) && currentUnit == kUnitFahrenheit) {
        out.gain = current.gain * 5.0 / 9.0;
        // The shift is divided by the new Celsius gain; a zero gain leaves the offset as it was.
        if (out.gain != 0) {
            out.offset =
                std::trunc((current.offset + kFahrenheitShift / out.gain) * 1000.0) / 1000.0;
        }
        return out;
    }
    if (newUnitText == UnitText(kUnitFahrenheit) && currentUnit != kUnitFahrenheit) {
        // Offset 0 and gain 1 become -17.777 and 1.8, so raw 100 shows about 212; switching back
        // gives 0 and 1 again.
        out.gain = current.gain * 9.0 / 5.0;
        if (current.gain != 0) {
            out.offset =
                std::trunc((current.offset - kFahrenheitShift / current.gain) * 1000.0) / 1000.0;
        }
        return out;
    }
    return std::nullopt;
}

}  // namespace server
