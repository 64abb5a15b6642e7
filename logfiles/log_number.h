#pragma once

#include <cstdint>
#include <cstring>

namespace logfiles {

// Reads the text of one LOG field, [begin, end), as a number: blanks around
// it, an optional sign, digits with at most one decimal character and an
// optional exponent ("12.3456", "-0,25", "1E-05"). Both decimal characters
// are taken, as every reader puts the locale's in place of the other one
// before it reads. The result is the 32-bit float nearest to the text.
//
// Returns false, leaving *value alone, for anything else: an empty or blank
// field, two decimal characters, "inf" or "nan", letters, or a value beyond
// the 32-bit float range.
bool readFloatField(const char* begin, const char* end, float* value);

// The same, starting at `p` and stopping at the first TAB or at `end`,
// whichever comes first. Returns where it stopped; *ok tells whether the text
// before that place is a number (then *value holds it).
const char* scanFloatField(const char* p, const char* end, float* value, bool* ok);

// scanFloatField for every form.
const char* scanFloatFieldGeneral(const char* p, const char* end, float* value, bool* ok);

namespace detail {
inline constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f};
inline constexpr double kInversePow10[] = {1e-0, 1e-1, 1e-2, 1e-3, 1e-4,
                                           1e-5, 1e-6, 1e-7, 1e-8, 1e-9};
inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }
inline bool isDecimal(char c) { return c == '.' || c == ','; }
}  // namespace detail

inline const char* scanFloatField(const char* p, const char* end, float* value, bool* ok) {
    using detail::isDecimal;
    using detail::isDigit;
    using detail::kInversePow10;
    using detail::kPow10f;
    // The form the LOG writer uses: an optional "-", at most nine digits with
    // a decimal character among them, the TAB. With a mantissa below 2^24,
    // mantissa and power of ten are exact floats and one float division
    // rounds correctly.
    {
        const char* q = p;
        const bool negative = q < end && *q == '-';
        q += negative;
        std::uint32_t mantissa = 0;
        int digits = 0;
        while (q < end && isDigit(*q) && digits < 9) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*q++ - '0');
            ++digits;
        }
        int decimals = 0;
        if (q < end && isDecimal(*q)) {
            ++q;
            while (q < end && isDigit(*q) && digits < 9) {
                mantissa = mantissa * 10 + static_cast<unsigned>(*q++ - '0');
                ++digits;
                ++decimals;
            }
        }
        if (digits > 0 && (q == end || *q == '\t') && mantissa < (1u << 24)) {
            // A multiplication by the rounded inverse is at most two units of
            // the double's last place off the quotient; only a result that
            // close to halfway between two floats needs the exact division.
            double d = static_cast<double>(mantissa) * kInversePow10[decimals];
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            if (((bits + 2) & 0x1FFFFFFFu) - 0x10000000u <= 4u) {
                d = static_cast<double>(static_cast<float>(mantissa) / kPow10f[decimals]);
            }
            const float f = static_cast<float>(d);
            *value = negative ? -f : f;
            *ok = true;
            return q;
        }
    }
    return scanFloatFieldGeneral(p, end, value, ok);
}

}  // namespace logfiles
