/*
 * Converts number text, stamps and clock times for the recording, with 10,000 fixed-point units to
 * the second. Text is parsed digit by digit, so binary floating point never touches the decimals.
 * Row times subtract two stamps on that scale and come out in minutes. The autosave minute takes
 * its own path, from time of day to fractional minutes to a rounded whole number.
 */
#include "recording/row_time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace recording {

namespace {
// QChar::isDigit would also accept digits of other scripts, for which subtracting '0' gives no
// digit value.
bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
}  // namespace

std::optional<qint64> parseFixed4(const QString& input, const shell::DecimalChars& dc) {
    const QString text = input.trimmed();
    const int n = text.size();
    int i = 0;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // All mantissa digits in one string, and where the decimal point sits in it.
    QByteArray digits;
    int pointAt = -1;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isAsciiDigit(c)) {
            digits.append(static_cast<char>(c.unicode()));
        } else if ((c == dc.decimal || c == dc.other) && pointAt < 0) {
            pointAt = digits.size();
        } else {
            // A second decimal character of either kind stops here too, so 1.2.3 fails the
            // end-of-text check below.
            break;
        }
    }
    if (digits.isEmpty()) return std::nullopt;
    if (pointAt < 0) pointAt = digits.size();
    if (i < n && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            expNegative = text[i] == QLatin1Char('-');
            ++i;
        }
        int exponent = 0;
        int expDigits = 0;
        for (; i < n && isAsciiDigit(text[i]); ++i, ++expDigits) {
            // The cap keeps the exponent below 1,000,000, so a long run of exponent digits cannot
            // overflow the int.
            if (exponent < 100000) exponent = exponent * 10 + (text[i].unicode() - '0');
        }
        if (expDigits == 0) return std::nullopt;
        pointAt += expNegative ? -exponent : exponent;
    }
    if (i != n) return std::nullopt;

    // The scaled value's integer digits end four places behind the point.
    const int cut = pointAt + 4;
    quint64 magnitude = 0;
    const quint64 limit = static_cast<quint64>(std::numeric_limits<qint64>::max());
    // For 12.34565 the digits are 1234565 with the point at 2, so the cut is 6 and the loop builds
    // 123456. Missing digits count as zeros: 5 becomes 50000.
    for (int d = 0; d < cut; ++d) {
        const int digit = d < digits.size() ? digits[d] - '0' : 0;
        if (magnitude == 0 && digit == 0) continue;
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Round half to even on the digits behind the cut (positions before the
    // first digit are leading zeros).
    const int first = cut >= 0 && cut < digits.size() ? digits[cut] - '0' : 0;
    bool restNonZero = false;
    for (int d = std::max(cut + 1, 0); d < digits.size(); ++d) {
        if (digits[d] != '0') {
            restNonZero = true;
            break;
        }
    }
    // 12.34565 leaves exactly a 5 behind the even 123456, which stays; 12.34575 goes from 123457
    // up to 123458.
    if (first > 5 || (first == 5 && (restNonZero || (magnitude % 2) == 1))) {
        if (magnitude == limit) return std::nullopt;
        ++magnitude;
    }
    const qint64 value = static_cast<qint64>(magnitude);
    return negative ? -value : value;
}

qint64 fixedCounterFromUtc(const QDateTime& utc) {
    static const QDateTime kEpoch2000(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    return kEpoch2000.msecsTo(utc) * (kFixedScale / 1000);
}

float rowTimeMinutes(qint64 stamp, qint64 start) {
    qint64 diff = 0;
    // Subtracting as integers keeps the difference exact; doubles take over only when it leaves
    // the 64-bit range. A difference of 900,000 gives 1.5 minutes.
    if (__builtin_sub_overflow(stamp, start, &diff)) {
        return static_cast<float>((static_cast<double>(stamp) - static_cast<double>(start)) /
                                  kFixedScale / 60.0);
    }
    return static_cast<float>(static_cast<double>(diff) / kFixedScale / 60.0);
}

double minuteOfDay(const QTime& time) {
    return time.hour() * 60.0 + time.minute() + time.second() / 60.0;
}

qint64 roundHalfEven(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    qint64 result = static_cast<qint64>(lower);
    // For -2.5 the floor is -3 and the remainder -1, so the test must be for nonzero, not for 1;
    // the result is -2.
    if (fraction > 0.5 || (fraction == 0.5 && (result % 2) != 0)) ++result;
    return result;
}

qint16 autosaveMinuteOf(const QTime& time) {
    // 23:59:30 is 1439.5 and rounds to 1440, so a valid time gives 0 to 1440, which fits 16 bits.
    return static_cast<qint16>(roundHalfEven(minuteOfDay(time)));
}

}  // namespace recording
