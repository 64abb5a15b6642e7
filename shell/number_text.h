#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <string>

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

// Room that the texts below take at most: sign, 17 digits, decimal character,
// "E-308".
constexpr int kNumberTextCapacity = 32;
// Significant digits of the texts of a single and of a double.
constexpr int kSingleDigits = 7;
constexpr int kDoubleDigits = 15;

// The general number text of generalNumberText, written as ASCII bytes into
// `out` (room for kNumberTextCapacity bytes); returns the end. A line in any
// single-byte code page takes the bytes as they are.
char* writeNumberText(char* out, double value, int digits, char decimal);

// Number texts of readings that keep a fixed count of decimals and are cut,
// never rounded, to them. The value is first rounded to `significant`
// significant digits (10 for a double, 7 for a single): that takes away the
// noise of its binary form, so a reading exact in decimal stays exact (the mean
// of equal samples of 7.89 is 7.89, not 7.8899), while a value that really lies
// below the next step is still cut (1.23456789 to four decimals is 1.2345).
// Then the digits below 10^-decimals are dropped, toward zero; the result is
// never "-0". The text has the general form with `digits` significant digits.
char* writeCutNumberText(char* out, double value, int decimals, int significant, int digits,
                         char decimal);
// The same cut as a number: the double nearest to the cut decimal.
double cutDecimals(double value, int decimals, int significant);

// Double precision (15 digits) and single precision (7 digits) texts with the
// locale's decimal character: text files, fields and messages to the user.
QString doubleText(double value, const DecimalChars& dc);
QString singleText(float value, const DecimalChars& dc);
// The same with "." whatever the locale: the wire and records.
QString doubleTextPoint(double value);
QString singleTextPoint(float value);

// The same texts appended to a line of bytes (they are ASCII, so a line in any
// single-byte code page takes them as they are), with `decimal` as the
// decimal character.
void appendDoubleText(std::string& line, double value, char decimal);
void appendSingleText(std::string& line, float value, char decimal);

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
