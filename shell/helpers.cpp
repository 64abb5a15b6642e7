#include "shell/helpers.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace shell {

namespace {

// |x| as 15 significant decimal digits and the decimal exponent of the first
// one: the digits a user would see, so that rounding at a decimal place rounds
// what is shown (1.0005 has the digit 5 after three decimals, although its
// binary value lies just below).
struct Decimal {
    QByteArray digits;  // 15 digits, the first non-zero unless x is zero
    int exponent = 0;   // value = d0.d1d2... x 10^exponent
};

Decimal decimalOf(double magnitude) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", magnitude);
    Decimal d;
    for (const char* p = buf; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') d.digits.append(*p);
    }
    const char* e = std::strchr(buf, 'e');
    d.exponent = e ? std::atoi(e + 1) : 0;
    return d;
}

// Adds one to the last digit of a digit string, carrying to the left.
void incrementDigits(QByteArray& digits) {
    for (int i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            digits[i] = static_cast<char>(digits[i] + 1);
            return;
        }
        digits[i] = '0';
    }
    digits.prepend('1');
}

// Rounds half away from zero to `decimals` places; gives the integer digits
// and exactly `decimals` fraction digits.
void roundFixed(double magnitude, int decimals, QByteArray* intPart, QByteArray* fracPart) {
    const Decimal d = decimalOf(magnitude);
    QByteArray whole, frac;
    if (d.exponent >= 0) {
        whole = d.digits.left(d.exponent + 1);
        while (whole.size() < d.exponent + 1) whole.append('0');
        frac = d.digits.mid(d.exponent + 1);
    } else {
        whole = "0";
        frac = QByteArray(-d.exponent - 1, '0') + d.digits;
    }
    const bool up = frac.size() > decimals && frac.at(decimals) >= '5';
    frac = frac.left(decimals);
    while (frac.size() < decimals) frac.append('0');
    QByteArray all = whole + frac;
    if (up) incrementDigits(all);
    *intPart = all.left(all.size() - decimals);
    *fracPart = all.right(decimals);
}

// "0.##E-##": one integer digit, up to two decimals without trailing zeros,
// the exponent without padding and with a sign only when negative.
QString scientific(double magnitude, QChar decimal) {
    Decimal d = decimalOf(magnitude);
    QByteArray mant = d.digits.left(3);
    if (d.digits.size() > 3 && d.digits.at(3) >= '5') incrementDigits(mant);
    if (mant.size() > 3) {  // 9.995 became 10.00
        mant.chop(1);
        ++d.exponent;
    }
    QByteArray frac = mant.mid(1);
    while (!frac.isEmpty() && frac.endsWith('0')) frac.chop(1);
    QString out = QString(QLatin1Char(mant.at(0)));
    if (!frac.isEmpty()) out += decimal + QString::fromLatin1(frac);
    out += QLatin1Char('E') + QString::number(d.exponent);
    return out;
}

}  // namespace

QString FormatByMagnitude(double x, const DecimalChars& dc) {
    if (!std::isfinite(x)) return generalNumberText(x, 15, dc.decimal);
    const double magnitude = std::fabs(x);
    // Zero must not depend on how ln(1e-12) / ln(10) happens to round.
    int e = -11;
    if (magnitude != 0.0) {
        e = static_cast<int>(std::trunc(std::log(magnitude + 1e-12) / std::log(10.0)));
        if (e < -11) e = -11;
    }
    QString out;
    int decimals = -1;
    switch (e) {
        case -11:
        case -1:
        case 0:
            decimals = 3;
            break;
        case 1:
            decimals = 2;
            break;
        case 2:
            decimals = 1;
            break;
        case 3:
            decimals = 0;
            break;
        default:
            break;
    }
    if (decimals >= 0) {
        QByteArray intPart, fracPart;
        roundFixed(magnitude, decimals, &intPart, &fracPart);
        // "###0." keeps the decimal character even without decimals.
        out = QString::fromLatin1(intPart) + dc.decimal + QString::fromLatin1(fracPart);
    } else {
        out = scientific(magnitude, dc.decimal);
    }
    if (x < 0) out.prepend(QLatin1Char('-'));
    return out;
}

namespace {
// A name ending in "(" + one to three characters that read as a number + ")"
// loses that suffix; one character is tried first, then two, then three.
QString baseName(const QString& name, const DecimalChars& dc) {
    if (!name.endsWith(QLatin1Char(')'))) return name;
    for (int inside = 1; inside <= 3; ++inside) {
        const int open = name.size() - inside - 2;
        if (open < 0) break;
        if (name.at(open) != QLatin1Char('(')) continue;
        bool ok = false;
        readNumber(name.mid(open + 1, inside), dc, &ok);
        if (ok) return name.left(open);
    }
    return name;
}
}  // namespace

QString UniquePenName(const QString& name, int chart, int pen, const PenTable& pens,
                      const DecimalChars& dc) {
    const QString base = baseName(name, dc);
    const int charts = std::clamp(pens.chartCount(), 0, kMaxCharts);
    QString candidate = base;
    int n = 0;
    // Each clash moves to a new candidate, and at most 95 other pens can hold
    // one, so this ends.
    for (bool clash = true; clash;) {
        clash = false;
        for (int c = 1; c <= charts && !clash; ++c) {
            for (int p = 0; p < kPensPerChart && !clash; ++p) {
                if (c == chart && p == pen) continue;
                if (pens.penSetting(c, p, kPenDrawFlagSlot) != 1.0f) continue;
                if (pens.penName(c, p) != candidate) continue;
                clash = true;
            }
        }
        if (clash) {
            ++n;
            candidate = base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
        }
    }
    return candidate;
}

bool ResetServerInfo(const AdditionalServerState& info) {
    for (int ch = 1; ch <= 4; ++ch) {
        info.channelNames[ch][1].clear();
        info.channelNames[ch][2].clear();
    }
    info.channels = 0;
    info.comPort.clear();
    info.serverTitle.clear();
    info.iconReceived = false;
    info.chnInfoReceived = false;
    return true;
}

std::int32_t CountLines(const QString& text) {
    const QLatin1String crlf("\r\n");
    const std::int32_t pairs = text.count(crlf);
    return text.endsWith(crlf) ? pairs : pairs + 1;
}

QString FolderOfPath(const QString& path) {
    const int cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? QString() : path.left(cut + 1);
}

double ModFloat(double x, double y) {
    if (y == 0.0) return 0.0;
    const double r = x - y * std::trunc(x / y);
    return std::isfinite(r) ? r : 0.0;
}

double MinOf(double a, double b) { return a <= b ? a : b; }
double MaxOf(double a, double b) { return b > a ? b : a; }

namespace {
template <typename Pick>
double pickOf(const QString& a, const QString& b, const DecimalChars& dc, Pick pick) {
    bool okA = false, okB = false;
    const double va = readNumber(a, dc, &okA);
    const double vb = readNumber(b, dc, &okB);
    if (!okA || !okB) return okB ? vb : 0.0;
    return pick(va, vb);
}
}  // namespace

double MinOf(const QString& a, const QString& b, const DecimalChars& dc) {
    return pickOf(a, b, dc, [](double x, double y) { return MinOf(x, y); });
}
double MaxOf(const QString& a, const QString& b, const DecimalChars& dc) {
    return pickOf(a, b, dc, [](double x, double y) { return MaxOf(x, y); });
}

QString freeOutputName(const QString& path, bool tryPlain,
                       const std::function<bool(const QString&)>& exists) {
    const auto present = [&exists](const QString& name) {
        return exists ? exists(name) : QFileInfo::exists(name);
    };
    if (tryPlain && !present(path)) return path;
    // The extension is looked for in the file's own name, never in a folder.
    const int nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int split = dot > nameStart ? dot : path.size();
    const QString stem = path.left(split);
    const QString ext = path.mid(split);
    for (int n = 1;; ++n) {
        const QString name = stem + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + ext;
        if (!present(name)) return name;
    }
}

}  // namespace shell
