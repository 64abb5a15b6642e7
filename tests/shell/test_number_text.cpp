/*
 * Tests how the shell writes, reads and cuts numbers as text. Tables pin chosen values for doubles
 * with 15 digits and singles with 7, on point and comma locales. Larger tests compare the writer
 * with references built on printf in this file, over random values and values picked near rounding
 * limits. The generators have fixed seeds, so a failing value turns up again in the next run of
 * the same build.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "shell/number_text.h"

using namespace shell;

namespace {
// The same case on a "," locale: every decimal character swapped.
QString onComma(QString text) {
    // One pass with both branches: replacing all points first and all commas afterwards would
    // merge the two characters.
    for (QChar& c : text) {
        if (c == QLatin1Char('.')) {
            c = QLatin1Char(',');
        } else if (c == QLatin1Char(',')) {
            c = QLatin1Char('.');
        }
    }
    return text;
}

// The number text as it was written through printf before the texts were
// written straight into the line's bytes: the new writer must match it byte for
// byte.
std::string printfGeneralText(double value, int digits) {
    // The special values are settled before any digits are taken. Negative zero compares equal to
    // 0.0 and so loses its sign here.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
    if (value == 0.0) return "0";
    // Removes trailing zeros of the fraction, and the point too if nothing is left behind it.
    // Without a point the text is left alone, so the zeros of a whole number such as "100"
    // survive.
    auto strip = [](char* s) {
        char* dot = std::strchr(s, '.');
        if (!dot) return;
        char* end = s + std::strlen(s) - 1;
        while (end > dot && *end == '0') *end-- = '\0';
        if (end == dot) *end = '\0';
    };
    char buf[64];
    // Rounds to the wanted digits first and reads the exponent from the rounded text. With 15
    // digits, 999999999999999.9 becomes 1.00000000000000e+15, so its exponent is 15 and not 14,
    // and it takes the exponent form below.
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
    char* e = std::strchr(buf, 'e');
    const int exponent = std::atoi(e + 1);
    // Plain form covers exponents from -4 to digits - 1: 0.0001 stays plain while 0.00001 becomes
    // "1E-05".
    if (exponent < -4 || exponent >= digits) {
        *e = '\0';
        strip(buf);
        char exp[16];
        // The exponent has a sign and at least two digits, and grows to three when needed, as in
        // "1.5E+100".
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return std::string(buf) + exp;
    }
    const double rounded = std::strtod(buf, nullptr);
    // The decimals fill up to the wanted number of significant digits. For 1234.5 with 7 digits
    // the exponent is 3, so three decimals give "1234.500", which is then stripped to "1234.5".
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - 1 - exponent), rounded);
    strip(buf);
    return std::string(buf) == "-0" ? "0" : buf;
}

// Builds the string from the returned length, so no terminating zero is relied on.
std::string written(double value, int digits, char decimal = '.') {
    char buf[kNumberTextCapacity];
    return std::string(buf, writeNumberText(buf, value, digits, decimal));
}

std::string cutText(double value, int decimals, int significant, int digits) {
    char buf[kNumberTextCapacity];
    return std::string(buf, writeCutNumberText(buf, value, decimals, significant, digits, '.'));
}

}  // namespace

// Fifteen digits hide the usual binary noise: 0.1 + 0.2 gives "0.3". A single widened to double
// still shows its own error, as the last row does with 0.1f.
TEST(NumberText, DoubleTextIsTheGeneralNumberText) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {-1234.5, "-1234.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {2.5e-5, "2.5E-05"},
        {-2.5e-5, "-2.5E-05"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {999999999999999.9, "1E+15"},
        {1e20, "1E+20"},
        {1.5e100, "1.5E+100"},
        {123456789012345678.0, "1.23456789012346E+17"},
        {4.0 * std::atan(1.0), "3.14159265358979"},
        {std::exp(1.0), "2.71828182845905"},
        {static_cast<double>(0.1f), "0.100000001490116"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(doubleText(c.value, DecimalChars::point()), QLatin1String(c.text));
        EXPECT_EQ(doubleTextPoint(c.value), QLatin1String(c.text));
        EXPECT_EQ(doubleText(c.value, DecimalChars::comma()), onComma(QLatin1String(c.text)));
    }
}

// A whole number with more than seven digits moves to the exponent form: 12345678 becomes
// "1.234568E+07". At this precision 0.1f reads "0.1" again.
TEST(NumberText, SingleTextHasSevenDigits) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {-0.000123f, "-0.000123"},
        {0.0000123f, "1.23E-05"},
        {25.0f, "25"},
        {-123.45679f, "-123.4568"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(singleText(c.value, DecimalChars::point()), QLatin1String(c.text));
        EXPECT_EQ(singleTextPoint(c.value), QLatin1String(c.text));
        EXPECT_EQ(singleText(c.value, DecimalChars::comma()), onComma(QLatin1String(c.text)));
    }
}

// The whole text must be one number, apart from blanks around it. Either decimal character is
// taken on either locale, but only one in a text, so "1,000.5" is refused. A refused text gives 0
// with ok false, and so does one whose value overflows a double, like "1E400".
TEST(NumberText, ReadNumberTakesEitherDecimalCharacter) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},    {"1,5", true, 1.5},      {" 12 ", true, 12.0}, {"-.5", true, -0.5},
        {"+5.", true, 5.0},    {"1E5", true, 1e5},      {"1e-3", true, 1e-3}, {"1E+20", true, 1e20},
        {"", false, 0.0},      {"-", false, 0.0},       {".", false, 0.0},    {"1-2", false, 0.0},
        {"1.2.3", false, 0.0}, {"1,000.5", false, 0.0}, {"abc", false, 0.0},  {"12abc", false, 0.0},
        {"1E", false, 0.0},    {"inf", false, 0.0},     {"nan", false, 0.0},  {"0x10", false, 0.0},
        {"1E400", false, 0.0},
    };
    for (const DecimalChars& dc : {DecimalChars::point(), DecimalChars::comma()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 on \"%2\"")
                             .arg(QLatin1String(c.text))
                             .arg(dc.decimal)
                             .toStdString());
            // Starts as the opposite of the expected outcome, so a call that never sets it fails.
            bool ok = !c.ok;
            EXPECT_DOUBLE_EQ(readNumber(QLatin1String(c.text), dc, &ok), c.value);
            EXPECT_EQ(ok, c.ok);
        }
    }
}

// Each writer is paired with each reader, so a text made on a comma locale must read correctly on
// a point locale and the other way round.
TEST(NumberText, TextsReadBackOnBothLocales) {
    const double values[] = {0.1, -1234.5678, 1e-7, 6.02214076e23, 1.0 / 3.0, 28800.0};
    for (const DecimalChars& writer : {DecimalChars::point(), DecimalChars::comma()}) {
        for (const DecimalChars& reader : {DecimalChars::point(), DecimalChars::comma()}) {
            for (double v : values) {
                const QString text = doubleText(v, writer);
                SCOPED_TRACE(text.toStdString());
                bool ok = false;
                // Rounding to 15 digits shifts a value by at most 5E-15 of its size; the tolerance
                // is twice that.
                EXPECT_NEAR(readNumber(text, reader, &ok), v, std::fabs(v) * 1e-14);
                EXPECT_TRUE(ok);
            }
        }
    }
}

// Reads as far as the text makes a number and ignores the rest; with no number at the start the
// result is 0. Blanks are skipped even between digits, so " 1 2" gives 12. Only the point is a
// decimal character here, so "1,5" stops at 1, and an exponent mark without digits is dropped.
TEST(NumberText, LeadingValueReadsThePointedPrefix) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12abc", 12.0}, {"abc", 0.0},      {"", 0.0},        {" 1 2", 12.0},
        {"1.5.3", 1.5},  {"-3e2x", -300.0}, {"1,5", 1.0},     {"inf", 0.0},
        {"1e", 1.0},     {"-.5", -0.5},     {"\t7\r\n", 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(leadingValue(QLatin1String(c.text)), c.value);
    }
}

// Only two pairs are possible, point with comma or comma with point. A locale that writes neither
// character is still given the comma pair.
TEST(NumberText, DecimalCharsComeFromTheTextOfOnePointOne) {
    struct Case {
        QLocale locale;
        QChar decimal;
        QChar other;
    } cases[] = {
        {QLocale::c(), QLatin1Char('.'), QLatin1Char(',')},
        {QLocale(QLocale::English, QLocale::UnitedStates), QLatin1Char('.'), QLatin1Char(',')},
        {QLocale(QLocale::German, QLocale::Germany), QLatin1Char(','), QLatin1Char('.')},
        // No point in its text of 1.1: the comma pair.
        {QLocale(QLocale::Arabic, QLocale::Egypt), QLatin1Char(','), QLatin1Char('.')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const DecimalChars dc = DecimalChars::fromLocale(c.locale);
        EXPECT_EQ(dc.decimal, c.decimal);
        EXPECT_EQ(dc.other, c.other);
    }
}

// A million values of every kind a line carries: singles and doubles over the
// whole range, whole numbers, values on rounding halves, neighbours of powers
// of ten and the special values.
TEST(NumberText, WrittenTextsMatchThePrintfTextsByteForByte) {
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::uniform_int_distribution<int> smallExponent(-6, 9);
    // Picks one of eight kinds of value with equal chance. Everything draws from the same
    // generator, so one added or moved draw changes all values after it.
    auto next = [&]() -> double {
        switch (kind(rng)) {
            case 0: {  // any double bit pattern
                // Random bits also produce NaN, infinities and subnormal values, on which both
                // texts must agree too.
                const uint64_t bits = rng();
                double v;
                std::memcpy(&v, &bits, sizeof v);
                return v;
            }
            case 1: {  // any single bit pattern
                const uint32_t bits = static_cast<uint32_t>(rng());
                float f;
                std::memcpy(&f, &bits, sizeof f);
                return f;
            }
            case 2:  // readings: singles of a few decimals
                // The cast to float comes before the widening to double, so the value carries a
                // single's rounding error into the writer.
                return static_cast<float>(unit(rng) * std::pow(10.0, smallExponent(rng)));
            case 3:
                return unit(rng) * std::pow(10.0, exponent(rng));
            case 4:  // whole numbers
                // The exponent runs from 0 to 15, so whole numbers reach right up to the limit
                // where 15 digits no longer hold them.
                return std::nearbyint(unit(rng) * std::pow(10.0, smallExponent(rng) + 6));
            case 5: {  // a half in the last shown digit, and its neighbours
                // A whole number of up to seven digits plus 0.5, then scaled. For 1234567.5 the
                // eighth digit is a 5, so the least error in the writer's rounding changes the
                // seventh.
                const double v = (std::nearbyint(unit(rng) * 1e7) + 0.5) *
                                 std::pow(10.0, smallExponent(rng) - 7);
                return std::nextafter(v, kind(rng) < 4 ? 0.0 : 1e300);
            }
            case 6: {  // around powers of ten
                const double p = std::pow(10.0, exponent(rng));
                // Gives -4 to 3 steps: up to four doubles below the power, up to three above it,
                // or the power itself at 0. Just below a power, rounding carries into a new
                // leading digit and changes the exponent.
                const int steps = kind(rng) - 4;
                double v = p;
                for (int i = 0; i < std::abs(steps); ++i)
                    v = std::nextafter(v, steps < 0 ? 0.0 : 1e300);
                return unit(rng) < 0 ? -v : v;
            }
            default:
                // With seven digits the remainder stays just under a half, so 9.999999 must come
                // out. Rounding twice, to eight digits and then to seven, would pass through
                // 9.9999995 and carry to 10.
                return 9.99999949999 * std::pow(10.0, smallExponent(rng)) *
                       (unit(rng) < 0 ? -1 : 1);
        }
    };
    // Mismatches are counted, so a broken writer prints the first ten in detail and the total at
    // the end instead of flooding the log.
    int mismatches = 0;
    for (int i = 0; i < 1000000; ++i) {
        const double v = next();
        for (int digits : {7, 15}) {
            const std::string want = printfGeneralText(v, digits);
            const std::string have = written(v, digits);
            // The order of the conditions matters: the counter moves only for texts that differ,
            // and it goes on counting after the tenth report.
            if (want != have && ++mismatches <= 10) {
                ADD_FAILURE() << "value " << std::hexfloat << v << std::defaultfloat << " with "
                              << digits << " digits: printf \"" << want << "\", written \"" << have
                              << "\"";
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The rarer digit counts (the settings file's shortest singles use 1 to 9).
    for (int digits : {1, 2, 6, 9, 16, 17}) {
        for (int i = 0; i < 20000; ++i) {
            const double v = next();
            // Unlike the loop above, the first mismatch ends the test.
            ASSERT_EQ(written(v, digits), printfGeneralText(v, digits))
                << std::hexfloat << v << " with " << digits << " digits";
        }
    }
}

// Singles from 1E-6 to 1E+7 take a shorter way to their seven digits: the
// texts are still printf's, over the whole range (every 3001st single of
// either sign) and on the singles next to the halves between two texts.
TEST(NumberText, SingleTextsOfEveryMagnitudeMatchPrintf) {
    // Positive singles sort like their bit patterns read as integers, so adding to the pattern
    // walks through the singles in rising order.
    auto bitsOf = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    auto check = [](float f) {
        for (const float v : {f, -f}) {
            // A failed ASSERT leaves only this lambda; the loops that call it go on with the next
            // value.
            ASSERT_EQ(written(v, 7), printfGeneralText(v, 7)) << std::hexfloat << v;
        }
    };
    // Starts a little below 1E-6 and ends a little above 1E+7, so the switch between the two ways
    // of writing is crossed at both ends.
    for (uint32_t b = bitsOf(0.9e-6f); b <= bitsOf(1.1e7f); b += 3001) {
        float f;
        std::memcpy(&f, &b, sizeof f);
        check(f);
    }
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> mantissa(1000000, 9999999);
    for (int e = -6; e <= 6; ++e) {
        for (int i = 0; i < 2000; ++i) {
            // Seven digits plus a half: mantissa 1234567 with e = 0 aims at 1.2345675, midway
            // between two texts. The cast picks the nearest single, which may lie on either side
            // of the true half, so both its neighbours are checked as well.
            const float half = static_cast<float>((mantissa(rng) + 0.5) * std::pow(10.0, e - 6));
            check(std::nextafter(half, 0.0f));
            check(half);
            check(std::nextafter(half, 1e30f));
        }
        // At a power of ten the exponent changes, and the single just below it may round up to the
        // power.
        check(static_cast<float>(std::pow(10.0, e)));
        check(std::nextafter(static_cast<float>(std::pow(10.0, e)), 0.0f));
    }
}

// The character appears only where there is a fraction, so "1E+20" looks the same on either
// locale.
TEST(NumberText, WrittenTextsTakeTheDecimalCharacterGiven) {
    EXPECT_EQ(written(-1234.5, 15, ','), "-1234,5");
    EXPECT_EQ(written(2.5e-5, 15, ','), "2,5E-05");
    EXPECT_EQ(written(0.001, 7, ','), "0,001");
    EXPECT_EQ(written(1e20, 7, ','), "1E+20");
    EXPECT_EQ(written(12345678.0, 7, ','), "1,234568E+07");
}

// The cut has two steps: round to the significant digits, then drop everything after the last
// decimal without rounding. With 10 digits and 4 decimals, 9.9999999999999 rounds to 10 and stays
// 10, while 9.999999 survives the first step and is cut to "9.9999".
TEST(NumberText, CutTextsRoundAwayBinaryNoiseButNeverRoundUp) {
    auto meanOfTen = [](double sample) {
        double sum = 0;
        for (int i = 0; i < 10; ++i) sum += sample;
        return sum / 10;
    };
    // If the mean came out exact, the rows built on it would prove nothing.
    ASSERT_NE(meanOfTen(7.89), 7.89);  // the noise the cut must not turn into a lost unit
    struct Case {
        const char* name;
        double value;
        int decimals;
        // The digits kept by the rounding step: 10 in the rows for doubles, 7 in those for
        // singles. This step can already leave fewer decimals than allowed: 43210.987654 becomes
        // 43210.99, and the cut finds nothing to drop.
        int significant;
        const char* text;
    } cases[] = {
        // The mean of equal samples, a few units of the last binary place off.
        {"mean of 7.89", meanOfTen(7.89), 4, 10, "7.89"},
        {"mean of -0.01", meanOfTen(-0.01), 4, 10, "-0.01"},
        {"one unit of the last binary place off", std::nextafter(-0.01, 0.0), 4, 10, "-0.01"},
        {"exact", 7.89, 4, 10, "7.89"},
        {"really below the step", 1.23456789, 4, 10, "1.2345"},
        {"really below, negative", -1.23456789, 4, 10, "-1.2345"},
        {"tiny negative gives no minus", -0.00005, 4, 10, "0"},
        {"just below zero step", -0.00009999, 4, 10, "0"},
        {"one step", 0.0001, 4, 10, "0.0001"},
        {"noise just below a whole", 9.9999999999999, 4, 10, "10"},
        {"nine decimals short of a whole", 9.999999, 4, 10, "9.9999"},
        {"temperature compensated", 4.0 * std::exp(-0.1), 4, 10, "3.6193"},
        {"large", 123456.789012, 4, 10, "123456.789"},
        {"beyond fifteen digits", 1.5e17, 4, 10, "1.5E+17"},
        {"zero", 0.0, 4, 10, "0"},
        // Singles of the LOG file.
        {"row time", static_cast<float>(12.34567), 4, 7, "12.3456"},
        {"fit value", static_cast<float>(-4.56), 3, 7, "-4.56"},
        {"fit value cut", static_cast<float>(-1.23456), 3, 7, "-1.234"},
        {"single below a whole", static_cast<float>(59.99999), 4, 7, "59.9999"},
        {"single of 0.1", 0.1f, 3, 7, "0.1"},
        {"single small", static_cast<float>(-0.0004), 3, 7, "0"},
        {"single time of a day", static_cast<float>(1440.5), 4, 7, "1440.5"},
        {"single long time", static_cast<float>(43210.987654), 4, 7, "43210.99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int digits = c.significant == 7 ? 7 : 15;
        EXPECT_EQ(cutText(c.value, c.decimals, c.significant, digits), c.text);
        // The numeric form must be the very double that the text reads back as, so an exact
        // comparison is right here.
        EXPECT_EQ(cutDecimals(c.value, c.decimals, c.significant), std::strtod(c.text, nullptr));
    }
    // Needs its own check, because the comparison in the loop takes -0.0 and 0.0 as equal.
    EXPECT_FALSE(std::signbit(cutDecimals(-0.00005, 4, 10)));
    EXPECT_TRUE(std::isnan(cutDecimals(std::nan(""), 4, 10)));
}

// The cut is the exact decimal operation: round the printf text to the
// significant digits, then drop digits; checked against that on random values.
TEST(NumberText, CutTextsMatchTheirDecimalDefinition) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-6, 8);
    for (int i = 0; i < 200000; ++i) {
        // Sizes reach from well below the last kept decimal, where the cut leaves zero, to almost
        // 1E+8, which has more whole digits than a single's seven.
        const double v = unit(rng) * std::pow(10.0, exponent(rng));
        for (int significant : {7, 10}) {
            const int decimals = significant == 7 ? 3 : 4;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*e", significant - 1, v);
            // Spell the rounded text out in plain form and drop the digits
            // below the last decimal.
            std::string text = buf;
            const bool negative = text[0] == '-';
            if (negative) text.erase(0, 1);
            // Read after the minus sign is gone; atoi accepts the signed form that printf writes,
            // such as "+02".
            const int e = std::atoi(text.c_str() + text.find('e') + 1);
            std::string digits = text.substr(0, text.find('e'));
            digits.erase(1, 1);  // the point
            std::string whole = "0", fraction;
            if (e >= 0) {
                // Pads with zeros when the whole part is longer than the digits: seven digits with
                // e = 7 need an eighth place.
                digits.resize(std::max<size_t>(digits.size(), e + 1), '0');
                // For 123.4567, e is 2: the digits 1234567 split into "123" and "4567", and three
                // decimals leave "456".
                whole = digits.substr(0, e + 1);
                fraction = digits.substr(e + 1);
            } else {
                // Below 1 the exponent tells how many zeros follow the point: e = -3 puts two in
                // front of the digits.
                fraction = std::string(-e - 1, '0') + digits;
            }
            // Truncating the string is the cut itself, free of binary arithmetic. The minimum
            // keeps a shorter fraction from being padded with null characters.
            fraction.resize(std::min<size_t>(fraction.size(), decimals));
            // The added "0" keeps a digit behind the point when the fraction is empty and does not
            // change the value.
            const double want = std::strtod(
                ((negative ? "-" : "") + whole + "." + fraction + "0").c_str(), nullptr);
            const std::string have = cutText(v, decimals, significant, significant == 7 ? 7 : 15);
            ASSERT_EQ(have, printfGeneralText(want == 0 ? 0.0 : want, significant == 7 ? 7 : 15))
                << std::hexfloat << v;
        }
    }
}
