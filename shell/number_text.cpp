#include "shell/number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace shell {

DecimalChars DecimalChars::fromLocale(const QLocale& locale) {
    // Only "." and "," are ever used: a locale whose text of 1.1 holds no point
    // (a comma, an Arabic separator, ...) reads and writes with ",".
    const QString text = locale.toString(1.1);
    return text.contains(QLatin1Char('.')) ? point() : comma();
}

namespace {

// The decimal digits of a number rounded to a number of significant digits:
// value = (negative ? -1 : 1) * 0.d[0]d[1]...d[count-1] * 10^(exponent + 1),
// that is d[0] stands at 10^exponent. Trailing zeros are not counted.
struct DecimalDigits {
    char d[24];
    int count = 0;
    int exponent = 0;
    bool negative = false;
};

// The digits of a single's value (a double a float holds exactly) rounded to
// 7 significant digits, the way roundedDigits rounds them, when that is
// certain without it: for values from 1E-6 up to 1E+7 the value times the
// power of ten that makes it a number of seven digits before the point is a
// double without rounding (a float's 24 bits times at most 5^12), so
// rounding it to a whole number (halves to even) is exact. False elsewhere.
bool singleDigits(double value, DecimalDigits* r) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                         1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    const double a = std::fabs(value);
    if (!(a >= 1e-6 && a < 1e7) || double(float(value)) != value) return false;
    // The decimal exponent from the binary one (log10 2 ~ 1233 / 4096); it may
    // be one too small, and the scaled value says so.
    std::uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    int e = ((static_cast<int>(bits >> 52) - 1023) * 1233) >> 12;
    for (int tries = 0; tries < 3; ++tries) {
        const int k = 6 - e;
        if (k < 0 || k > 12) return false;
        const double scaled = a * kPowers[k];
        if (scaled < 1e6) {
            --e;
            continue;
        }
        if (scaled >= 1e7) {
            ++e;
            continue;
        }
        // Adding 2^52 leaves no bit below the point: the sum is rounded to a
        // whole number, halves to even, and taking 2^52 away again is exact.
        constexpr double kWhole = 4503599627370496.0;
        auto m = static_cast<std::uint32_t>((scaled + kWhole) - kWhole);
        if (m == 10000000) {  // rounded up into the next decade
            m = 1000000;
            ++e;
        }
        r->negative = value < 0;
        r->exponent = e;
        // Two halves, each taken apart on its own.
        const std::uint32_t high = m / 10000;
        const std::uint32_t low = m % 10000;
        r->d[0] = static_cast<char>('0' + high / 100);
        r->d[1] = static_cast<char>('0' + high / 10 % 10);
        r->d[2] = static_cast<char>('0' + high % 10);
        r->d[3] = static_cast<char>('0' + low / 1000);
        r->d[4] = static_cast<char>('0' + low / 100 % 10);
        r->d[5] = static_cast<char>('0' + low / 10 % 10);
        r->d[6] = static_cast<char>('0' + low % 10);
        r->count = 7;
        while (r->count > 1 && r->d[r->count - 1] == '0') --r->count;
        return true;
    }
    return false;
}

// `value` finite and not 0; 1 <= significant <= 17. std::to_chars with a
// precision rounds the exact binary value as printf does (halves to even).
DecimalDigits roundedDigits(double value, int significant) {
    DecimalDigits r;
    if (significant == kSingleDigits && singleDigits(value, &r)) return r;
    char buf[48];
    const auto result =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significant - 1);
    const char* p = buf;
    if (*p == '-') {
        r.negative = true;
        ++p;
    }
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.') r.d[r.count++] = *p;
    }
    // "e+dd" or "e-ddd"
    ++p;
    const bool negativeExponent = *p == '-';
    int e = 0;
    for (++p; p < result.ptr; ++p) e = e * 10 + (*p - '0');
    r.exponent = negativeExponent ? -e : e;
    while (r.count > 1 && r.d[r.count - 1] == '0') --r.count;
    return r;
}

char* writeExponent(char* out, int exponent) {
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    const int a = std::abs(exponent);
    if (a >= 100) *out++ = static_cast<char>('0' + a / 100);
    *out++ = static_cast<char>('0' + a / 10 % 10);
    *out++ = static_cast<char>('0' + a % 10);
    return out;
}

// The general form of rounded digits: plain, or exponent form when the
// exponent is below -4 or at least `digits`.
char* writeGeneralForm(char* out, const DecimalDigits& r, int digits, char decimal) {
    if (r.negative) *out++ = '-';
    const char* d = r.d;
    const int n = r.count;
    const int e = r.exponent;
    if (e < -4 || e >= digits) {
        *out++ = d[0];
        if (n > 1) {
            *out++ = decimal;
            std::memcpy(out, d + 1, static_cast<size_t>(n - 1));
            out += n - 1;
        }
        return writeExponent(out, e);
    }
    if (e < 0) {
        *out++ = '0';
        *out++ = decimal;
        for (int i = -1; i > e; --i) *out++ = '0';
        std::memcpy(out, d, static_cast<size_t>(n));
        return out + n;
    }
    const int whole = e + 1;
    if (n <= whole) {
        std::memcpy(out, d, static_cast<size_t>(n));
        out += n;
        for (int i = n; i < whole; ++i) *out++ = '0';
        return out;
    }
    std::memcpy(out, d, static_cast<size_t>(whole));
    out += whole;
    *out++ = decimal;
    std::memcpy(out, d + whole, static_cast<size_t>(n - whole));
    return out + (n - whole);
}

char* writeSpecial(char* out, double value) {
    const char* text = std::isnan(value) ? "NaN" : value > 0 ? "Inf" : "-Inf";
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

int clampDigits(int digits) { return digits < 1 ? 1 : digits > 17 ? 17 : digits; }

}  // namespace

char* writeNumberText(char* out, double value, int digits, char decimal) {
    if (!std::isfinite(value)) return writeSpecial(out, value);
    if (value == 0.0) {
        *out++ = '0';
        return out;
    }
    digits = clampDigits(digits);
    const DecimalDigits r = roundedDigits(value, digits);
    if (digits > 15 && r.exponent >= -4 && r.exponent < digits) {
        // Beyond 15 digits the rounded decimal need not survive the way back
        // through a double; the plain form is printed from that double, as it
        // always was.
        char buf[48];
        char* end = writeGeneralForm(buf, r, 17, '.');
        double rounded = 0;
        std::from_chars(buf, end, rounded);
        end = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed,
                            std::max(0, digits - 1 - r.exponent))
                  .ptr;
        if (std::memchr(buf, '.', static_cast<size_t>(end - buf))) {
            while (end[-1] == '0') --end;
            if (end[-1] == '.') --end;
        }
        for (char* p = buf; p < end; ++p) *out++ = *p == '.' ? decimal : *p;
        return out;
    }
    return writeGeneralForm(out, r, digits, decimal);
}

char* writeCutNumberText(char* out, double value, int decimals, int significant, int digits,
                         char decimal) {
    if (!std::isfinite(value)) return writeSpecial(out, value);
    digits = clampDigits(digits);
    significant = std::min(clampDigits(significant), digits);
    if (decimals < 0) decimals = 0;
    if (value != 0.0) {
        DecimalDigits r = roundedDigits(value, significant);
        // d[i] stands at 10^(exponent - i): keep those down to 10^-decimals.
        const int keep = std::min(r.count, r.exponent + decimals + 1);
        if (keep > 0) {
            r.count = keep;
            while (r.count > 1 && r.d[r.count - 1] == '0') --r.count;
            return writeGeneralForm(out, r, digits, decimal);
        }
    }
    *out++ = '0';
    return out;
}

double cutDecimals(double value, int decimals, int significant) {
    if (!std::isfinite(value)) return value;
    char buf[kNumberTextCapacity];
    // 17 digits hold every cut value exactly, so reading the text back gives
    // the double nearest to it.
    char* end = writeCutNumberText(buf, value, decimals, significant, 17, '.');
    double cut = 0;
    std::from_chars(buf, end, cut);
    return cut;
}

QString generalNumberText(double value, int digits, QChar decimal) {
    char buf[kNumberTextCapacity];
    const bool plain = decimal.unicode() < 128;
    const char* end = writeNumberText(buf, value, digits, plain ? decimal.toLatin1() : '.');
    QString text = QString::fromLatin1(buf, static_cast<int>(end - buf));
    if (!plain) text.replace(QLatin1Char('.'), decimal);
    return text;
}

QString doubleText(double value, const DecimalChars& dc) {
    return generalNumberText(value, kDoubleDigits, dc.decimal);
}
QString singleText(float value, const DecimalChars& dc) {
    return generalNumberText(value, kSingleDigits, dc.decimal);
}
QString doubleTextPoint(double value) {
    return generalNumberText(value, kDoubleDigits, QLatin1Char('.'));
}
QString singleTextPoint(float value) {
    return generalNumberText(value, kSingleDigits, QLatin1Char('.'));
}

void appendDoubleText(std::string& line, double value, char decimal) {
    char buf[kNumberTextCapacity];
    line.append(
        buf, static_cast<std::size_t>(writeNumberText(buf, value, kDoubleDigits, decimal) - buf));
}

void appendSingleText(std::string& line, float value, char decimal) {
    char buf[kNumberTextCapacity];
    line.append(
        buf, static_cast<std::size_t>(writeNumberText(buf, value, kSingleDigits, decimal) - buf));
}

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
