#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>

#include "shell/number_text.h"

using namespace shell;

namespace {
// The same case on a "," locale: every decimal character swapped.
QString onComma(QString text) {
    for (QChar& c : text) {
        if (c == QLatin1Char('.')) {
            c = QLatin1Char(',');
        } else if (c == QLatin1Char(',')) {
            c = QLatin1Char('.');
        }
    }
    return text;
}
}  // namespace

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
            bool ok = !c.ok;
            EXPECT_DOUBLE_EQ(readNumber(QLatin1String(c.text), dc, &ok), c.value);
            EXPECT_EQ(ok, c.ok);
        }
    }
}

TEST(NumberText, TextsReadBackOnBothLocales) {
    const double values[] = {0.1, -1234.5678, 1e-7, 6.02214076e23, 1.0 / 3.0, 28800.0};
    for (const DecimalChars& writer : {DecimalChars::point(), DecimalChars::comma()}) {
        for (const DecimalChars& reader : {DecimalChars::point(), DecimalChars::comma()}) {
            for (double v : values) {
                const QString text = doubleText(v, writer);
                SCOPED_TRACE(text.toStdString());
                bool ok = false;
                EXPECT_NEAR(readNumber(text, reader, &ok), v, std::fabs(v) * 1e-14);
                EXPECT_TRUE(ok);
            }
        }
    }
}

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
