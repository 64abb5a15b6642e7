/*
 * Checks the conversions between typed time texts, minutes as numbers and the clock text shown to
 * the user, plus the choice of a unit by size. The tests are tables of cases, run once with a
 * point and once with a comma as the decimal character. Parsing returns minutes although a bare
 * number means seconds, which is the main thing to keep in mind when adding rows.
 */
#include <gtest/gtest.h>

#include "shell/time_span.h"

using namespace shell;

namespace {
const DecimalChars kLocales[] = {DecimalChars::point(), DecimalChars::comma()};

// Names the text and the decimal character in a failure message, since the same row runs once for
// each of them.
std::string trace(const char* text, const DecimalChars& dc) {
    return QStringLiteral("\"%1\" on \"%2\"")
        .arg(QLatin1String(text))
        .arg(dc.decimal)
        .toStdString();
}
}  // namespace

// Either decimal character reads the same on both locales, so every case runs
// on both.
TEST(ParseTimeSpan, ReadsClockAndUnitLetterForms) {
    // Clock fields count from the right as seconds, minutes, hours and days, so a fifth one is
    // ignored. An empty field takes no place: "12:" is 12 seconds and "1::30" equals "1:30". A
    // minus sign belongs to its own field, so "-1:30" is -60 + 30 = -30 seconds, or -0.5 minutes.
    struct Case {
        const char* text;
        double minutes;
    } cases[] = {
        {"90", 1.5},           {"1:30", 1.5},
        {"0:1:30", 1.5},       {"1.5m", 1.5},
        {"1,5m", 1.5},         {"90s", 1.5},
        {"1:30s", 1.5},        {"1:30:00", 90.0},
        {"1h30m", 90.0},       {"1.5h", 90.0},
        {"1,5h", 90.0},        {"1:2:3:4:5", (2 * 86400 + 3 * 3600 + 4 * 60 + 5) / 60.0},
        {"12:", 12 / 60.0},    {":30", 0.5},
        {"1::30", 1.5},        {"5m", 5.0},
        {"5M", 5.0},           {"2min", 2 / 60.0},
        {"30s5m", 305.0},      {"2d", 2880.0},
        {"1d 2h", 1560.0},     {"", 0.0},
        {"abc", 0.0},          {"-5", -5 / 60.0},
        {"-1:30", -0.5},       {"1-2:30", 0.5},
        {"1.2.3:30", 0.5},     {"-:30", 0.5},
        {"59.9", 59.9 / 60.0},
    };
    for (const DecimalChars& dc : kLocales) {
        for (const auto& c : cases) {
            SCOPED_TRACE(trace(c.text, dc));
            EXPECT_NEAR(ParseTimeSpan(QLatin1String(c.text), dc), c.minutes, 1e-12);
        }
    }
}

TEST(FormatTimeSpan, ShowsClockDaysAndFraction) {
    // The input is seconds unless it has colons or unit letters. Days appear from 86400 on:
    // 90061.25 is 86400 + 3600 + 60 + 1.25 and shows as "1:01:01:01.25".
    struct Case {
        const char* text;
        const char* shown;  // with "." for the locale's decimal character
    } cases[] = {
        {"0", "00:00:00"},
        {"60", "00:01:00"},
        {"59.9", "00:00:59.9"},
        {"86400", "1:00:00:00"},
        {"90061.25", "1:01:01:01.25"},
        {"172800", "2:00:00:00"},
        {"1.001", "00:00:01"},
        {"1.002", "00:00:01.002"},
        {"1.9996", "00:00:01"},
        {"0.005", "00:00:00.005"},
        {"86399.5", "23:59:59.5"},
        {"-90.2", "00:01:31"},
        {"1:30", "00:01:30"},
        {"1m30s", "00:01:30"},
        {"1.5", "00:00:01.5"},
        {"1,5", "00:00:01.5"},
        {"abc", "00:00:00"},
        {"", "00:00:00"},
    };
    for (const DecimalChars& dc : kLocales) {
        for (const auto& c : cases) {
            SCOPED_TRACE(trace(c.text, dc));
            QString shown = QLatin1String(c.shown);
            // The expected texts contain a "." only as the decimal character, so replacing it is
            // enough to fit them to the locale.
            shown.replace(QLatin1Char('.'), dc.decimal);
            EXPECT_EQ(FormatTimeSpan(QLatin1String(c.text), dc), shown);
        }
    }
}

TEST(FormatTimeSpan, FormatsMinutesAsTheTextOfSeconds) {
    EXPECT_EQ(formatMinutes(1.5, DecimalChars::point()), QLatin1String("00:01:30"));
    // 1441 minutes are 86460 seconds and 1/240 minute adds 0.25, which makes one day, one minute
    // and a quarter second.
    EXPECT_EQ(formatMinutes(1441.0 + 1.0 / 240.0, DecimalChars::comma()),
              QLatin1String("1:00:01:00,25"));
}

TEST(TimeUnit, LabelAndFactorByMagnitude) {
    // Here a bare number means minutes. Each limit belongs to the larger unit: 59.99 is still
    // "[min]", 60 is "[h]" and 1440 is "[d]". The factor turns minutes into that unit, so 0.5
    // times 60 gives 30 seconds. Negative and unreadable texts fall below 1 and use seconds.
    struct Case {
        const char* minutes;
        const char* label;
        double factor;
    } cases[] = {
        {"0.5", "[s]", 60.0},          {"1", "[min]", 1.0},
        {"59.99", "[min]", 1.0},       {"60", "[h]", 1.0 / 60.0},
        {"1439.9", "[h]", 1.0 / 60.0}, {"1440", "[d]", 1.0 / 1440.0},
        {"-3", "[s]", 60.0},           {"0", "[s]", 60.0},
        {"abc", "[s]", 60.0},          {"", "[s]", 60.0},
        {"1,5", "[min]", 1.0},
    };
    for (const DecimalChars& dc : kLocales) {
        for (const auto& c : cases) {
            SCOPED_TRACE(trace(c.minutes, dc));
            EXPECT_EQ(TimeUnitLabel(QLatin1String(c.minutes), dc), QLatin1String(c.label));
            EXPECT_DOUBLE_EQ(TimeUnitFactor(QLatin1String(c.minutes), dc), c.factor);
        }
    }
    // The overloads taking a number follow the same limits as those taking text.
    EXPECT_EQ(TimeUnitLabel(1440.0), QLatin1String("[d]"));
    EXPECT_DOUBLE_EQ(TimeUnitFactor(0.999), 60.0);
}
