/*
 * Checks the number parser of the LOG files against a table of hand-written fields and against the
 * standard strtof over many generated texts. The tests hand readFloatField one whole field as a
 * begin and end pointer, except the scan test, which walks a tab-separated line with
 * scanFloatField. Results are compared with exact equality, since the parser must give the very
 * float the standard conversion gives, not one close to it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "logfiles/log_number.h"
#include "shell/number_text.h"

using logfiles::readFloatField;
using logfiles::scanFloatField;

namespace {

// The end pointer lies one past the last character, so an empty text gives an empty range.
bool read(const std::string& text, float* value) {
    return readFloatField(text.data(), text.data() + text.size(), value);
}

// Comma and point both serve as the decimal mark, but a field may hold one mark only: "12,3456"
// reads as 12.3456 while "1,234.5" is refused. 1E39 lies above the largest float, about 3.4e38,
// and is refused rather than read as infinity.
TEST(LogNumber, FieldsOfTheLogFile) {
    struct Case {
        const char* text;
        bool number;
        float value;
    } cases[] = {
        {"12.3456", true, 12.3456f},
        {"12,3456", true, 12.3456f},
        {"-0.25", true, -0.25f},
        {"0", true, 0.0f},
        {"1234568", true, 1234568.0f},
        {"1E-05", true, 1e-5f},
        {"2.5E+20", true, 2.5e20f},
        {" 7 ", true, 7.0f},
        {"+3", true, 3.0f},
        {".5", true, 0.5f},
        {"-.5", true, -0.5f},
        {"5.", true, 5.0f},
        {"0.0000001234567", true, 1.234567e-7f},
        {"", false, 0},
        {"    ", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"1.2.3", false, 0},
        {"1,234.5", false, 0},
        {"abc", false, 0},
        {"12abc", false, 0},
        {"1E", false, 0},
        {"E5", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"1 2", false, 0},
        {"1E39", false, 0},
        {"-1E39", false, 0},
        {"1e500000", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No case has this value, so a write by a failed read shows.
        float v = -99.0f;
        EXPECT_EQ(read(c.text, &v), c.number);
        if (c.number) {
            EXPECT_EQ(v, c.value);
        } else {
            EXPECT_EQ(v, -99.0f);  // left alone
        }
    }
}

TEST(LogNumber, ScanStopsAtTheTabAndSkipsWhatIsNoNumber) {
    const std::string line = "12.5\tabc\t    \t-3\t";
    const char* p = line.data();
    const char* end = line.data() + line.size();
    float v = 0;
    bool ok = false;
    p = scanFloatField(p, end, &v, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(v, 12.5f);
    // The scan stops on the tab without taking it, so the caller steps over it with p + 1. A wrong
    // stop would make the later calls meaningless, hence ASSERT.
    ASSERT_EQ(*p, '\t');
    p = scanFloatField(p + 1, end, &v, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(*p, '\t');
    p = scanFloatField(p + 1, end, &v, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(*p, '\t');
    p = scanFloatField(p + 1, end, &v, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(v, -3.0f);
    // The line ends with a tab, so the last stop is one before the end.
    EXPECT_EQ(p, end - 1);
}

// Every text the program writes for a float, and texts of many digits, read
// as the float nearest to them (the standard conversion is the reference).
TEST(LogNumber, GivesTheNearestFloat) {
    // The fixed seed repeats the same texts on each run of a build.
    std::mt19937 random(42);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-38, 38);
    std::uniform_int_distribution<int> digits(1, 20);
    for (int i = 0; i < 200000; ++i) {
        const double x = mantissa(random) * std::pow(10.0, exponent(random));
        std::string text;
        // Even rounds test the program's own writer, odd rounds texts of 1 to 20 significant
        // digits.
        if (i % 2 == 0) {
            text = shell::singleText(static_cast<float>(x), shell::DecimalChars::point())
                       .toStdString();
        } else {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*g", digits(random), x);
            text = buffer;
        }
        const float expected = std::strtof(text.c_str(), nullptr);
        // Leaves out what overflows to infinity and what lies below the smallest normal float,
        // zero included.
        if (!std::isfinite(expected) || std::fabs(expected) < 1.2e-38f) continue;
        float v = 0;
        ASSERT_TRUE(read(text, &v)) << text;
        ASSERT_EQ(v, expected) << text;
    }
}

// Texts that lie exactly halfway between two floats go the long way and
// still round to even.
TEST(LogNumber, HalfwayTextsRoundToEven) {
    // Floats near 2^24 are 2 apart: 16777217 goes down to 16777216 and 16777219 up to 16777220,
    // the neighbours with an even mantissa. The third text is 1 + 2^-24 and gives 1; the last
    // gives the largest float.
    const char* texts[] = {"16777217", "16777219", "1.00000005960464477539062500", "3.4028235e38"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        float v = 0;
        ASSERT_TRUE(read(t, &v));
        EXPECT_EQ(v, std::strtof(t, nullptr));
    }
}

}  // namespace
