#include "logfiles/log_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace logfiles {

namespace {

// Exact powers of ten in double precision: 10^22 is the last one.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxFastDigits = 19;
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t(1) << 53;

using detail::isDecimal;
using detail::isDigit;

// The general conversion, for the few texts the quick one cannot do exactly:
// many digits, large exponents, values next to the float range's ends.
bool convertSlowly(const char* b, const char* e, float* value) {
    std::string text;
    text.reserve(static_cast<std::size_t>(e - b) + 2);
    if (*b == '+') ++b;
    for (const char* p = b; p < e; ++p) {
        const char c = *p;
        if (isDecimal(c)) {
            // "-.5" and "5." in the form the conversion reads.
            if (p == b || !isDigit(p[-1])) text += '0';
            text += '.';
            if (p + 1 == e || !isDigit(p[1])) text += '0';
        } else {
            text += c;
        }
    }
    float f = 0.0f;
    const auto r =
        std::from_chars(text.data(), text.data() + text.size(), f, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(f)) {
        return false;
    }
    *value = f;
    return true;
}

}  // namespace

const char* scanFloatFieldGeneral(const char* p, const char* end, float* value, bool* ok) {
    *ok = false;
    while (p < end && *p == ' ') ++p;
    const char* start = p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    // Up to 19 digits fit the mantissa; with more the text goes the long way
    // (the mantissa wraps then, but it is not used).
    std::uint64_t mantissa = 0;
    const char* digitsStart = p;
    while (p < end && isDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    int digits = static_cast<int>(p - digitsStart);
    int exp10 = 0;
    if (p < end && isDecimal(*p)) {
        const char* fraction = ++p;
        while (p < end && isDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        exp10 = -static_cast<int>(p - fraction);
        digits -= exp10;
    }
    const bool exact = digits <= kMaxFastDigits;
    bool valid = digits > 0;
    if (valid && p < end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool expNegative = false;
        if (p < end && (*p == '-' || *p == '+')) {
            expNegative = *p == '-';
            ++p;
        }
        if (p >= end || !isDigit(*p)) valid = false;
        int exponent = 0;
        while (p < end && isDigit(*p)) {
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        exp10 += expNegative ? -exponent : exponent;
    }
    const char* numberEnd = p;
    while (p < end && *p == ' ') ++p;
    if (p < end && *p != '\t') {
        // Not a number: the rest of the field is skipped.
        const void* tab = std::memchr(p, '\t', static_cast<std::size_t>(end - p));
        return tab ? static_cast<const char*>(tab) : end;
    }
    if (!valid) return p;

    if (mantissa == 0 && exact) {
        *value = negative ? -0.0f : 0.0f;
        *ok = true;
        return p;
    }
    if (exact && mantissa <= kMaxExactMantissa && exp10 >= -22 && exp10 <= 22) {
        // One correctly rounded operation on exact operands gives the double
        // nearest to the text. Rounding that double to float gives the float
        // nearest to the text unless the double lies exactly halfway between
        // two floats; those, and the ends of the float range, go the long way.
        const double m = static_cast<double>(mantissa);
        const double d = exp10 >= 0 ? m * kPow10[exp10] : m / kPow10[-exp10];
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        const bool halfway = (bits & 0x1FFFFFFFu) == 0x10000000u;
        if (!halfway && d >= static_cast<double>(std::numeric_limits<float>::min()) &&
            d <= static_cast<double>(std::numeric_limits<float>::max())) {
            const float f = static_cast<float>(d);
            *value = negative ? -f : f;
            *ok = true;
            return p;
        }
    }
    float f = 0.0f;
    if (convertSlowly(start, numberEnd, &f)) {
        *value = f;
        *ok = true;
    }
    return p;
}

bool readFloatField(const char* begin, const char* end, float* value) {
    bool ok = false;
    float v = 0.0f;
    const char* stop = scanFloatField(begin, end, &v, &ok);
    if (!ok || stop != end) return false;
    *value = v;
    return true;
}

}  // namespace logfiles
