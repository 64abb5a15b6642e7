/*
 * Turns time texts into minutes and back, and picks the unit to show a span in. Parsing reduces
 * the notations to fields separated by colons and sums them as seconds. Formatting parses its
 * input first, while the unit functions read a text as a plain number of minutes.
 */
#include "shell/time_span.h"

#include <QStringList>
#include <cmath>

namespace shell {

namespace {

// Completes the unit-letter form so that every unit is present: "5m" becomes
// "0d0h5m0s", "1h30m" becomes "0d1h30m0s".
void completeUnitLetters(QString& t) {
    // The order matters, as each step inserts behind a letter the step before made certain: "2d"
    // grows to "2d0h", "2d0h0m", then "2d0h0m0s".
    if (!t.contains(QLatin1Char('d'))) t.prepend(QLatin1String("0d"));
    if (!t.contains(QLatin1Char('h'))) {
        t.insert(t.indexOf(QLatin1Char('d')) + 1, QLatin1String("0h"));
    }
    if (!t.contains(QLatin1Char('m'))) {
        t.insert(t.indexOf(QLatin1Char('h')) + 1, QLatin1String("0m"));
    }
    if (t.endsWith(QLatin1Char('m'))) t.append(QLatin1String("0s"));
}

double minutesOf(const QString& text, const DecimalChars& dc) {
    bool ok = false;
    const double v = readNumber(text, dc, &ok);
    return ok ? v : 0.0;
}

}  // namespace

double ParseTimeSpan(const QString& text, const DecimalChars& dc) {
    QString t = text.toLower();
    const bool hasLetter = t.contains(QLatin1Char('d')) || t.contains(QLatin1Char('h')) ||
                           t.contains(QLatin1Char('m')) || t.contains(QLatin1Char('s'));
    if (!t.contains(QLatin1Char(':')) && hasLetter) completeUnitLetters(t);

    t.replace(QLatin1Char('d'), QLatin1Char(':'));
    t.replace(QLatin1Char('h'), QLatin1Char(':'));
    t.replace(QLatin1Char('m'), QLatin1Char(':'));
    t.remove(QLatin1Char('s'));
    // A time typed or stored with the other decimal character means the same
    // as with the locale's one, as for every other number text.
    t = normalizeDecimal(t, dc);

    // The filter passes only the decimal character of dc, so normalizing has to come first.
    // Repeated colons collapse: "1h:30" arrives as "1::30" and leaves as "1:30".
    QString kept;
    kept.reserve(t.size());
    for (QChar c : t) {
        const bool keep = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                          c == QLatin1Char(':') || c == QLatin1Char('-') || c == dc.decimal;
        if (keep && !(c == QLatin1Char(':') && kept.endsWith(QLatin1Char(':')))) kept.append(c);
    }
    if (kept.startsWith(QLatin1Char(':'))) kept.remove(0, 1);
    if (kept.endsWith(QLatin1Char(':'))) kept.chop(1);

    const QStringList fields = kept.split(QLatin1Char(':'));
    static const double kScale[] = {1.0, 60.0, 3600.0, 86400.0};
    double seconds = 0.0;
    // "1:02:03" gives 3 + 2 * 60 + 1 * 3600 = 3723 seconds. Fields have no upper limit, and a sign
    // covers its own field only: "-1:30" is -60 + 30 = -30 seconds.
    for (int i = 0; i < 4 && i < fields.size(); ++i) {
        bool ok = false;
        const double v = readNumber(fields.at(fields.size() - 1 - i), dc, &ok);
        if (ok) seconds += v * kScale[i];
    }
    const double minutes = seconds / 60.0;
    return std::isfinite(minutes) ? minutes : 0.0;
}

QString FormatTimeSpan(const QString& text, const DecimalChars& dc) {
    const double m = ParseTimeSpan(text, dc);
    // The offset below stays just under one half because std::round takes halves away from zero:
    // with exactly 0.5, a span of 0 would show one second. 90.7 becomes about 90.2 and shows as
    // 90.
    const double s = m * 60.0;

    // The clock cuts the fraction off for S >= 0; a negative span shows its
    // magnitude rounded up, without a sign.
    double whole = std::round(std::fabs(s - 0.499999999999));
    if (!std::isfinite(whole)) whole = 0.0;
    // Dropping whole days first keeps the value below 86400, so it fits a long for any finite
    // span.
    const auto clock = static_cast<long>(std::fmod(whole, 86400.0));
    QString out =
        QString::asprintf("%02ld:%02ld:%02ld", clock / 3600, (clock / 60) % 60, clock % 60);

    if (m / 1440.0 >= 1.0) {
        out.prepend(QString::asprintf("%.0f:", std::trunc(m / 1440.0)));
    }

    const double fraction = s - std::trunc(s);
    // Rounds up to the next millisecond: 0.0012 gives 1.699999, then 2. Results below 2 are not
    // shown, which also covers the negative fraction of a negative span.
    const double ms = std::nearbyint((fraction + 0.000499999) * 1000.0);
    if (ms >= 2.0) {
        // "0.25" -> ".25"; 1000 ms gives "1" and adds nothing.
        out += generalNumberText(ms / 1000.0, 15, dc.decimal).mid(1);
    }
    return out;
}

QString formatMinutes(double minutes, const DecimalChars& dc) {
    return FormatTimeSpan(doubleText(minutes * 60.0, dc), dc);
}

QString TimeUnitLabel(double minutes) {
    if (!(minutes >= 1.0)) return QStringLiteral("[s]");  // also NaN
    if (minutes < 60.0) return QStringLiteral("[min]");
    if (minutes < 1440.0) return QStringLiteral("[h]");
    return QStringLiteral("[d]");
}

QString TimeUnitLabel(const QString& minutes, const DecimalChars& dc) {
    return TimeUnitLabel(minutesOf(minutes, dc));
}

double TimeUnitFactor(double minutes) {
    // The limits match TimeUnitLabel, so 90 minutes become 1.5 under "[h]".
    if (!(minutes >= 1.0)) return 60.0;
    if (minutes < 60.0) return 1.0;
    if (minutes < 1440.0) return 1.0 / 60.0;
    return 1.0 / 1440.0;
}

double TimeUnitFactor(const QString& minutes, const DecimalChars& dc) {
    return TimeUnitFactor(minutesOf(minutes, dc));
}

}  // namespace shell
