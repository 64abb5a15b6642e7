#include "shell/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cctype>
#include <limits>

namespace shell {

DecimalChars DecimalChars::fromLocale(const QLocale& locale) {
    // Only "." and "," are ever used: a locale whose text of 1.1 holds no point
    // (a comma, an Arabic separator, ...) reads and writes with ",".
    const QString text = locale.toString(1.1);
    return text.contains(QLatin1Char('.')) ? point() : comma();
}

namespace {
void stripTrailingZeros(char* s) {
    char* dot = std::strchr(s, '.');
    if (!dot) return;
    char* end = s + std::strlen(s) - 1;
    while (end > dot && *end == '0') *end-- = '\0';
    if (end == dot) *end = '\0';
}
}  // namespace

QString generalNumberText(double value, int digits, QChar decimal) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    if (value == 0.0) return QStringLiteral("0");
    if (digits < 1) digits = 1;
    if (digits > 17) digits = 17;

    char buf[64];
    // Round first; the exponent of the rounded value picks the form.
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
    char* e = std::strchr(buf, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;

    QString text;
    if (exponent < -4 || exponent >= digits) {
        *e = '\0';
        stripTrailingZeros(buf);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        text = QString::fromLatin1(buf) + QString::fromLatin1(exp);
    } else {
        const double rounded = std::strtod(buf, nullptr);
        std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - 1 - exponent), rounded);
        stripTrailingZeros(buf);
        text = QString::fromLatin1(buf);
        if (text == QLatin1String("-0")) text = QStringLiteral("0");
    }
    if (decimal != QLatin1Char('.')) text.replace(QLatin1Char('.'), decimal);
    return text;
}

QString doubleText(double value, const DecimalChars& dc) {
    return generalNumberText(value, 15, dc.decimal);
}
QString singleText(float value, const DecimalChars& dc) {
    return generalNumberText(value, 7, dc.decimal);
}
QString doubleTextPoint(double value) { return generalNumberText(value, 15, QLatin1Char('.')); }
QString singleTextPoint(float value) { return generalNumberText(value, 7, QLatin1Char('.')); }

QString normalizeDecimal(const QString& text, const DecimalChars& dc) {
    QString out = text;
    out.replace(dc.other, dc.decimal);
    return out;
}

double readNumber(const QString& text, const DecimalChars& dc, bool* ok) {
    const QString t = normalizeDecimal(text, dc).trimmed();
    // Check the shape by hand so that neither locale grouping nor "inf"/"nan"
    // texts are accepted.
    int i = 0;
    const int n = t.size();
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    int digitsSeen = 0;
    bool decimalSeen = false;
    for (; i < n; ++i) {
        if (t[i].isDigit() && t[i].unicode() < 128) {
            ++digitsSeen;
        } else if (t[i] == dc.decimal && !decimalSeen) {
            decimalSeen = true;
        } else {
            break;
        }
    }
    bool good = digitsSeen > 0;
    if (good && i < n && (t[i] == QLatin1Char('E') || t[i] == QLatin1Char('e'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
        int expDigits = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            ++i;
            ++expDigits;
        }
        good = expDigits > 0;
    }
    good = good && i == n;
    double value = 0.0;
    if (good) {
        QByteArray latin = t.toLatin1();
        if (dc.decimal != QLatin1Char('.')) latin.replace(dc.decimal.toLatin1(), '.');
        value = std::strtod(latin.constData(), nullptr);
        if (!std::isfinite(value)) {
            good = false;
            value = 0.0;
        }
    }
    if (ok) *ok = good;
    return value;
}

double leadingValue(const QString& text) {
    QByteArray s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            continue;
        s.append(c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\x01');
    }
    // strtod would accept "inf", "nan" and hex; only plain decimal prefixes count.
    int i = 0;
    const int n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    int digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    int end = i;
    if (i < n && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        int j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        int expDigits = 0;
        while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++expDigits;
        if (expDigits > 0) {
            s[i] = 'e';
            end = j;
        }
    }
    const double v = std::strtod(s.left(end).constData(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace shell
