#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

namespace shell {

// The locale's decimal character and the other one, fixed once at start-up from
// the text form of 1.1. Tests build their own to run on a "," locale.
struct DecimalChars {
    QChar decimal = QLatin1Char('.');
    QChar other = QLatin1Char(',');

    static DecimalChars fromLocale(const QLocale& locale = QLocale());
    static DecimalChars point() { return {QLatin1Char('.'), QLatin1Char(',')}; }
    static DecimalChars comma() { return {QLatin1Char(','), QLatin1Char('.')}; }
};

// General number text: rounded to `digits` significant digits, no thousands
// separators, no trailing zeros, exponent form ("1E+20", "2.5E-05") when the
// decimal exponent is below -4 or at least `digits`.
QString generalNumberText(double value, int digits, QChar decimal);

// Double precision (15 digits) and single precision (7 digits) texts with the
// locale's decimal character: text files, fields and messages to the user.
QString doubleText(double value, const DecimalChars& dc);
QString singleText(float value, const DecimalChars& dc);
// The same with "." whatever the locale: the wire and records.
QString doubleTextPoint(double value);
QString singleTextPoint(float value);

// Replaces the other decimal character by the locale's: every reader of number
// texts does this first.
QString normalizeDecimal(const QString& text, const DecimalChars& dc);

// Reads a whole number text (blanks around allowed; sign, digits with one
// decimal character, optional exponent) after normalizing the decimal
// character. A text that does not convert gives 0 and *ok = false.
double readNumber(const QString& text, const DecimalChars& dc, bool* ok = nullptr);

// Reads the longest leading number of a text with "." as decimal character and
// ignores the rest, as the old "value of" conversion does ("12abc" is 12, "abc"
// is 0). Blanks inside the leading number are skipped.
double leadingValue(const QString& text);

}  // namespace shell
