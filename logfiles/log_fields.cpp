#include "logfiles/log_fields.h"

#include <algorithm>

#include "logfiles/log_number.h"
#include "logfiles/log_text.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORVANE_WIDE_FIELDS 1
#define ORVANE_WIDE [[gnu::target("avx2,bmi,bmi2,popcnt")]]
#endif

namespace logfiles {

namespace {

float plainField(const char* text, std::int32_t before, std::int32_t end) {
    float value;
    return readFloatField(text + before + 1, text + end, &value) ? value : noNumber();
}

void readFloatFieldsPlain(const char* text, const std::int32_t* bounds, int count, float* values) {
    for (int i = 0; i < count; ++i) values[i] = plainField(text, bounds[i], bounds[i + 1]);
}

}  // namespace

namespace detail {

std::int64_t readLinePlain(const char* text, std::int64_t size, std::int64_t from,
                           std::int64_t* lineEnd, std::int32_t* bounds, float* values, int capacity,
                           int* tabCount, bool final) {
    *tabCount = 0;
    // The line end first.
    qsizetype at = 0;
    const qsizetype next = nextLine(text, size, from, &at, final);
    if (next < 0) return -1;
    const std::int64_t end = at;
    // Then the fields, each read up to its TAB.
    bounds[0] = static_cast<std::int32_t>(from - 1);
    const char* p = text + from;
    const char* const e = text + end;
    int n = 0;
    while (true) {
        float value = 0.0f;
        bool ok = false;
        const char* stop;
        if (n < capacity) {
            stop = scanFloatField(p, e, &value, &ok);
        } else {
            const void* tab = std::memchr(p, '\t', static_cast<std::size_t>(e - p));
            stop = tab ? static_cast<const char*>(tab) : e;
        }
        if (stop >= e) break;  // text behind the last TAB is no field
        if (n < capacity) {
            values[n] = ok ? value : noNumber();
            bounds[n + 1] = static_cast<std::int32_t>(stop - text);
        }
        ++n;
        p = stop + 1;
    }
    *lineEnd = end;
    *tabCount = n;
    return next;
}

namespace {

// The place behind the line end at `at` (a CR or an LF) of text[0, size),
// or -1 for a CR at the end of bytes that are not final.
inline std::int64_t behindLineEnd(const char* text, std::int64_t size, std::int64_t at,
                                  bool final) {
    if (text[at] == '\n') return at + 1;
    if (at + 1 < size) return text[at + 1] == '\n' ? at + 2 : at + 1;
    return final ? at + 1 : -1;
}

// scanLineWide's last bytes, from `at` on, with `found` TABs already counted
// (those that had room are in tabs[0..]).
std::int64_t scanRest(const char* text, std::int64_t size, std::int64_t at, std::int64_t* lineEnd,
                      std::int32_t* tabs, int capacity, int found, int* tabCount, bool final) {
    int n = found;
    for (std::int64_t p = at; p < size; ++p) {
        const char c = text[p];
        if (c == '\t') {
            if (n < capacity) tabs[n] = static_cast<std::int32_t>(p);
            ++n;
        } else if (c == '\n' || c == '\r') {
            const std::int64_t next = behindLineEnd(text, size, p, final);
            if (next < 0) break;
            *lineEnd = p;
            *tabCount = n;
            return next;
        }
    }
    *tabCount = 0;
    return -1;
}

// Columns [c0, c1) of rows of `stride` values into their series.
void storeColumns(const float* rows, int rowCount, int stride, int c0, int c1, float* const* series,
                  int first) {
    for (int c = c0; c < c1; ++c) {
        float* to = series[c] + first;
        const float* from = rows + c;
        for (int r = 0; r < rowCount; ++r, from += stride) {
            if (isNumber(*from)) to[r] = *from;
        }
    }
}

}  // namespace

void storeRowsPlain(const float* rows, int rowCount, int channels, float* const* series,
                    int first) {
    storeColumns(rows, rowCount, channels, 0, channels, series, first);
}

#ifdef ORVANE_WIDE_FIELDS

bool wideFieldsAvailable() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    return available;
}

namespace {

// The places of the TABs of a 64-byte block at `at` (bits of `mask`) at
// out[0..count).
ORVANE_WIDE inline void putTabs(std::int32_t* out, std::int64_t at, std::uint64_t mask, int count) {
    const auto place = static_cast<std::int32_t>(at);
    // Eight places are written whatever the count, which spares a branch per
    // TAB; the writer's numbers put no more than eight TABs in 64 bytes.
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        out[k] = place + static_cast<std::int32_t>(_tzcnt_u64(mask));
        mask = _blsr_u64(mask);
    }
    for (int k = 8; k < count; ++k) {
        out[k] = place + static_cast<std::int32_t>(_tzcnt_u64(mask));
        mask = _blsr_u64(mask);
    }
}

ORVANE_WIDE inline std::uint64_t bitsOf(const char* p, __m256i c) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, c))) |
           std::uint64_t(
               static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, c))))
               << 32;
}

}  // namespace

ORVANE_WIDE std::int64_t scanLineWide(const char* text, std::int64_t size, std::int64_t from,
                                      std::int64_t* lineEnd, std::int32_t* tabs, int capacity,
                                      int* tabCount, bool final) {
    int n = 0;
    std::int64_t p = from;
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const __m256i carriageReturn = _mm256_set1_epi8('\r');
    for (; size - p >= 64; p += 64) {
        std::uint64_t tabBits = bitsOf(text + p, tab);
        // The first CR or LF ends the line.
        const std::uint64_t ends = bitsOf(text + p, lineFeed) | bitsOf(text + p, carriageReturn);
        std::int64_t end = -1;
        if (ends != 0) {
            end = p + static_cast<std::int64_t>(_tzcnt_u64(ends));
            tabBits = _bzhi_u64(tabBits, static_cast<unsigned>(end - p));
        }
        const int count = static_cast<int>(_mm_popcnt_u64(tabBits));
        if (n + 64 <= capacity) {
            putTabs(tabs + n, p, tabBits, count);
        } else {
            for (int k = 0; n + k < capacity && k < count; ++k) {
                tabs[n + k] = static_cast<std::int32_t>(p + _tzcnt_u64(tabBits));
                tabBits = _blsr_u64(tabBits);
            }
        }
        n += count;
        if (end >= 0) {
            const std::int64_t next = behindLineEnd(text, size, end, final);
            if (next < 0) break;
            *lineEnd = end;
            *tabCount = n;
            return next;
        }
    }
    if (size - p >= 64) {
        *tabCount = 0;
        return -1;
    }
    // The last bytes of the text, one by one.
    return scanRest(text, size, p, lineEnd, tabs, capacity, n, tabCount, final);
}

namespace {

// Fields read the wide way in one call; more (a line with more than its
// units and groups can hold) the plain way.
constexpr int kMaxWideFields = 1024;

// Eight digit values (0..9), one per byte of each 64-bit lane with the first
// in the lowest byte, as the lane's number: pairs, then fours, then eights.
ORVANE_WIDE inline __m256i eightDigits(__m256i x) {
    x = _mm256_maddubs_epi16(x, _mm256_set1_epi16(0x010A));   // 10 a + b
    x = _mm256_madd_epi16(x, _mm256_set1_epi32(0x00010064));  // 100 ab + cd
    return _mm256_add_epi64(_mm256_mul_epu32(x, _mm256_set1_epi64x(10000)),
                            _mm256_srli_epi64(x, 32));  // 10000 abcd + efgh
}

ORVANE_WIDE inline __m256i fromBytes(const char* text, std::int32_t at0, std::int32_t at1,
                                     std::int32_t at2, std::int32_t at3) {
    auto load = [text](std::int32_t at) {
        long long x;
        std::memcpy(&x, text + at, sizeof x);
        return x;
    };
    return _mm256_setr_epi64x(load(at0), load(at1), load(at2), load(at3));
}

// Fields 0..3 of `b` (see readFloatFields), one in each 64-bit lane: the
// eight bytes that end with the field, which hold the writer's numbers ("-"
// aside) whole. Returns the fields (bits 0..3) that are to be read the plain
// way; their values here are of no use.
ORVANE_WIDE [[gnu::always_inline]] inline unsigned readFour(const char* text, const std::int32_t* b,
                                                            float* values) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i allBits = _mm256_set1_epi64x(-1);
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i laneBits = _mm256_set1_epi64x(64);

    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 1));
    const __m256i length =
        _mm256_cvtepi32_epi64(_mm_sub_epi32(_mm_sub_epi32(ends, before), _mm_set1_epi32(1)));
    const __m256i w = fromBytes(text, b[1] - 8, b[2] - 8, b[3] - 8, b[4] - 8);
    // The first byte of each field.
    const __m128i firstBytes =
        _mm_setr_epi32(text[b[0] + 1], text[b[1] + 1], text[b[2] + 1], text[b[3] + 1]);
    const __m256i sign = _mm256_cvtepu32_epi64(
        _mm_and_si128(_mm_cmpeq_epi32(firstBytes, _mm_set1_epi32('-')), _mm_set1_epi32(1)));
    // The bytes behind the sign; none when they are more than eight.
    const __m256i body = _mm256_sub_epi64(length, sign);
    const __m256i keep =
        _mm256_sllv_epi64(allBits, _mm256_sub_epi64(laneBits, _mm256_slli_epi64(body, 3)));

    const __m256i offset = _mm256_sub_epi8(w, _mm256_set1_epi8('0'));
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(9)), offset);
    const __m256i decimal =
        _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(w, _mm256_set1_epi8('.')),
                                         _mm256_cmpeq_epi8(w, _mm256_set1_epi8(','))),
                         keep);
    const __m256i decimalBit = _mm256_and_si256(decimal, _mm256_set1_epi8(1));
    // Digits and at most one decimal character, at least one digit.
    const __m256i fits =
        _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_or_si256(digit, decimal), keep), keep);
    const __m256i oneDecimal =
        _mm256_cmpeq_epi64(_mm256_and_si256(decimalBit, _mm256_sub_epi64(decimalBit, one)), zero);
    const __m256i noDigit = _mm256_cmpeq_epi64(_mm256_and_si256(digit, keep), zero);

    // The digits before the decimal character move up into its place;
    // a one in its place is then the power of ten to divide by.
    const __m256i noDecimal = _mm256_cmpeq_epi64(decimalBit, zero);
    const __m256i lower = _mm256_andnot_si256(noDecimal, _mm256_sub_epi64(decimalBit, one));
    const __m256i digits = _mm256_andnot_si256(
        decimal, _mm256_and_si256(_mm256_and_si256(w, _mm256_set1_epi8(0x0F)), keep));
    const __m256i mantissa = eightDigits(_mm256_or_si256(
        _mm256_andnot_si256(lower, digits), _mm256_slli_epi64(_mm256_and_si256(digits, lower), 8)));
    const __m256i scale = eightDigits(_mm256_or_si256(
        decimalBit, _mm256_and_si256(noDecimal, _mm256_set1_epi64x(std::int64_t(1) << 56))));
    const __m256i good = _mm256_and_si256(
        _mm256_and_si256(fits, oneDecimal),
        _mm256_andnot_si256(
            noDigit, _mm256_cmpgt_epi64(_mm256_set1_epi64x(std::int64_t(1) << 24), mantissa)));

    // Mantissa and power of ten are exact floats: one division rounds the
    // quotient, the text's value, to the nearest float. A negative power
    // gives the sign, and -0 for "-0".
    const __m256i negate = _mm256_sub_epi64(zero, sign);
    const __m256i signedScale = _mm256_sub_epi64(_mm256_xor_si256(scale, negate), negate);
    const __m256 both = _mm256_permutevar8x32_ps(
        _mm256_cvtepi32_ps(_mm256_or_si256(mantissa, _mm256_slli_epi64(signedScale, 32))),
        _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    __m128 quotients = _mm_div_ps(_mm256_castps256_ps128(both), _mm256_extractf128_ps(both, 1));

    unsigned plain = ~static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(good))) & 0xFu;
    if (plain != 0) {
        // Blank and empty fields (the fit groups without a point) are no
        // number; every other form is read the plain way.
        const __m256i whole =
            _mm256_sllv_epi64(allBits, _mm256_sub_epi64(laneBits, _mm256_slli_epi64(length, 3)));
        const __m256i blank = _mm256_and_si256(
            _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_cmpeq_epi8(w, _mm256_set1_epi8(' ')), whole),
                               whole),
            _mm256_cmpgt_epi64(_mm256_set1_epi64x(9), length));
        const __m128 blankFloats = _mm256_castps256_ps128(_mm256_permutevar8x32_ps(
            _mm256_castsi256_ps(blank), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)));
        quotients = _mm_blendv_ps(quotients, _mm_set1_ps(noNumber()), blankFloats);
        plain &= ~static_cast<unsigned>(_mm_movemask_ps(blankFloats));
    }
    _mm_storeu_ps(values, quotients);
    return plain;
}

// Eight rows of eight channels turned into eight series of eight rows.
ORVANE_WIDE inline void transpose8(__m256 r[8]) {
    __m256 t[8];
#pragma GCC unroll 4
    for (int k = 0; k < 8; k += 2) {
        t[k] = _mm256_unpacklo_ps(r[k], r[k + 1]);
        t[k + 1] = _mm256_unpackhi_ps(r[k], r[k + 1]);
    }
    __m256 u[8];
#pragma GCC unroll 2
    for (int k = 0; k < 8; k += 4) {
        u[k] = _mm256_shuffle_ps(t[k], t[k + 2], _MM_SHUFFLE(1, 0, 1, 0));
        u[k + 1] = _mm256_shuffle_ps(t[k], t[k + 2], _MM_SHUFFLE(3, 2, 3, 2));
        u[k + 2] = _mm256_shuffle_ps(t[k + 1], t[k + 3], _MM_SHUFFLE(1, 0, 1, 0));
        u[k + 3] = _mm256_shuffle_ps(t[k + 1], t[k + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        r[k] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x20);
        r[k + 4] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x31);
    }
}

}  // namespace

ORVANE_WIDE void storeRowsWide(const float* rows, int rowCount, int channels, float* const* series,
                               int first) {
    // Blocks of eight rows and eight channels, each written as eight runs of
    // eight places; the rest the plain way.
    const int fullRows = rowCount & ~7;
    const int fullChannels = channels & ~7;
    for (int r0 = 0; r0 < fullRows; r0 += 8) {
        for (int c0 = 0; c0 < fullChannels; c0 += 8) {
            __m256 block[8];
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) {
                block[k] = _mm256_loadu_ps(rows + (r0 + k) * channels + c0);
            }
            transpose8(block);
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) {
                float* to = series[c0 + k] + first + r0;
                if (_mm256_movemask_ps(_mm256_cmp_ps(block[k], block[k], _CMP_UNORD_Q)) == 0) {
                    _mm256_storeu_ps(to, block[k]);
                } else {
                    alignas(32) float values[8];
                    _mm256_store_ps(values, block[k]);
                    for (int r = 0; r < 8; ++r) {
                        if (isNumber(values[r])) to[r] = values[r];
                    }
                }
            }
        }
    }
    storeColumns(rows, fullRows, channels, fullChannels, channels, series, first);
    if (fullRows < rowCount) {
        storeRowsPlain(rows + fullRows * channels, rowCount - fullRows, channels, series,
                       first + fullRows);
    }
}

ORVANE_WIDE void readFloatFieldsWide(const char* text, const std::int32_t* bounds, int count,
                                     float* values) {
    // The bytes just before each field and before each field's end must be
    // text, and are for all when they are for the first: the bounds grow.
    if (count < 4 || bounds[0] < 8) {
        readFloatFieldsPlain(text, bounds, count, values);
        return;
    }
    // The fields the wide way cannot read, by 64 at a time; they are read
    // after the others, so that no call interrupts the loop.
    std::uint64_t plain[(kMaxWideFields + 63) / 64] = {};
    const int wide = std::min(count, kMaxWideFields);
    int i = 0;
    for (; i + 4 <= wide; i += 4) {
        plain[i / 64] |= std::uint64_t(readFour(text, bounds + i, values + i)) << (i % 64);
    }
    if (i < wide) {
        // The last fields with some before them read again.
        const int at = wide - 4;
        const std::uint64_t rest = std::uint64_t(readFour(text, bounds + at, values + at));
        plain[at / 64] |= rest << (at % 64);
        if (at % 64 > 60) plain[at / 64 + 1] |= rest >> (64 - at % 64);
    }
    for (int word = 0; word * 64 < wide; ++word) {
        for (std::uint64_t bits = plain[word]; bits != 0; bits = _blsr_u64(bits)) {
            const int k = word * 64 + static_cast<int>(_tzcnt_u64(bits));
            values[k] = plainField(text, bounds[k], bounds[k + 1]);
        }
    }
    readFloatFieldsPlain(text, bounds + wide, count - wide, values + wide);
}

std::int64_t readLineWide(const char* text, std::int64_t size, std::int64_t from,
                          std::int64_t* lineEnd, std::int32_t* bounds, float* values, int capacity,
                          int* tabCount, bool final) {
    const std::int64_t next =
        scanLineWide(text, size, from, lineEnd, bounds + 1, capacity, tabCount, final);
    if (next < 0) return next;
    bounds[0] = static_cast<std::int32_t>(from - 1);
    readFloatFieldsWide(text, bounds, std::min(*tabCount, capacity), values);
    return next;
}

#else

bool wideFieldsAvailable() { return false; }
std::int64_t readLineWide(const char* text, std::int64_t size, std::int64_t from,
                          std::int64_t* lineEnd, std::int32_t* bounds, float* values, int capacity,
                          int* tabCount, bool final) {
    return readLinePlain(text, size, from, lineEnd, bounds, values, capacity, tabCount, final);
}
std::int64_t scanLineWide(const char* text, std::int64_t size, std::int64_t from,
                          std::int64_t* lineEnd, std::int32_t* tabs, int capacity, int* tabCount,
                          bool final) {
    return scanRest(text, size, from, lineEnd, tabs, capacity, 0, tabCount, final);
}
void readFloatFieldsWide(const char* text, const std::int32_t* bounds, int count, float* values) {
    readFloatFieldsPlain(text, bounds, count, values);
}
void storeRowsWide(const float* rows, int rowCount, int channels, float* const* series, int first) {
    storeRowsPlain(rows, rowCount, channels, series, first);
}

#endif

}  // namespace detail

std::int64_t readLine(const char* text, std::int64_t size, std::int64_t from, std::int64_t* lineEnd,
                      std::int32_t* bounds, float* values, int capacity, int* tabCount,
                      bool final) {
    return detail::wideFieldsAvailable() ? detail::readLineWide(text, size, from, lineEnd, bounds,
                                                                values, capacity, tabCount, final)
                                         : detail::readLinePlain(text, size, from, lineEnd, bounds,
                                                                 values, capacity, tabCount, final);
}

void storeRows(const float* rows, int rowCount, int channels, float* const* series, int first) {
    if (detail::wideFieldsAvailable()) {
        detail::storeRowsWide(rows, rowCount, channels, series, first);
    } else {
        detail::storeRowsPlain(rows, rowCount, channels, series, first);
    }
}

}  // namespace logfiles
