// Scale labels broken into lines and scale numbers thinned so that each stays
// whole and clear of its neighbours.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "charts/engine/axis_fit.h"
#include "tests/comm/qt_print.h"

namespace {

using namespace charts;

// Six pixels a character.
double sixEach(const QString& text) { return 6.0 * text.size(); }

TEST(BreakLines, WordsFirstThenCharactersNothingLost) {
    struct Case {
        const char* name;
        const char* text;
        double width;
        QStringList lines;
    } cases[] = {
        {"fits as it is", "A, B  [mM]", 60, {"A, B  [mM]"}},
        {"at the blanks", "A, B  [mM]", 30, {"A, B", "[mM]"}},
        {"a long word in pieces", "Glucose [mM]", 24, {"Gluc", "ose", "[mM]"}},
        {"a piece takes the next word", "abcdefg h", 30, {"abcde", "fg h"}},
        {"one character a line at the least", "abc", 3, {"a", "b", "c"}},
        {"no room keeps it whole", "abc", 0, {"abc"}},
        {"room not a number", "abc", std::nan(""), {"abc"}},
        {"blanks only", "   ", 6, {"   "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = breakLines(QString::fromUtf8(c.text), c.width, sixEach);
        EXPECT_EQ(lines, c.lines);
        for (const QString& line : lines) {
            if (c.width >= 6 && !line.trimmed().isEmpty()) {
                EXPECT_LE(sixEach(line), c.width) << line.toStdString();
            }
        }
    }
}

TEST(LimitLines, TheLastLineKeptEndsInAnEllipsisWhenMoreWereNeeded) {
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char* name;
        QStringList lines;
        int maxLines;
        double width;
        QStringList kept;
    } cases[] = {
        {"as many as allowed", {"Gluc", "ose"}, 2, 24, {"Gluc", "ose"}},
        {"one too many",
         {"Gluc", "ose", "[mM]"},
         2,
         24,
         {"Gluc", QStringLiteral("ose") + ellipsis}},
        {"one line", {"A, B", "[mM]"}, 1, 30, {QStringLiteral("A, B") + ellipsis}},
        {"no limit", {"a", "b"}, 0, 6, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(limitLines(c.lines, c.maxLines, c.width, sixEach), c.kept);
    }
}

TEST(LabelStep, AllNumbersOrTheEndsOrTheFirst) {
    const std::vector<double> twelve(6, 12.0);
    struct Case {
        const char* name;
        double spacing;
        std::vector<double> extents;
        int step;
    } cases[] = {
        {"room for all", 16, twelve, 1},
        {"only the ends", 15.9, twelve, 5},
        {"ends too close", 3, twelve, 0},
        {"no length", 0, twelve, 0},
        {"negative length", -5, twelve, 0},
        {"not a number", std::nan(""), twelve, 0},
        // Wide numbers in the middle decide, as each pair is checked.
        {"one wide pair", 30, {10, 10, 50, 10, 10, 10}, 5},
        {"single tick", 10, {12}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labelStep(c.spacing, c.extents, 4.0), c.step);
    }
}

TEST(LabelStep, WhichTicksCarryTheirNumber) {
    for (int k = 0; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(labelShown(k, 5, 1));
        EXPECT_EQ(labelShown(k, 5, 5), k == 0 || k == 5);
        EXPECT_EQ(labelShown(k, 5, 0), k == 0);
    }
    EXPECT_FALSE(labelShown(6, 5, 1));
    EXPECT_FALSE(labelShown(-1, 5, 1));
}

// Every number of a scale names the value at its tick: the ticks stand at
// round values of what the numbers show (data times the factor, with the
// scale's decimals), also where the window's width is no round number.
TEST(RoundTicks, EachNumberNamesTheValueAtItsTick) {
    struct Case {
        const char* name;
        double start, span, factor;
        int places;
        std::vector<double> shown;  // the major ticks as the numbers show them
    };
    const Case cases[] = {
        {"a LOG of 80 s in minutes", 0, 4.0 / 3.0, 1, 1, {0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2}},
        {"70 min in hours", 0, 70, 1.0 / 60, 1, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {"50 s", 0, 50.0 / 60, 60, 0, {0, 10, 20, 30, 40, 50}},
        {"a window that starts late", 5, 40, 1, 0, {10, 20, 30, 40}},
        {"X-Y mode across zero", -3.7, 5.8, 1, 1, {-3, -2, -1, 0, 1, 2}},
        {"steps of 2.5 where the decimals name them", 0, 13, 1, 1, {0, 2.5, 5, 7.5, 10, 12.5}},
        {"no decimals: no step of 2.5", 0, 13, 1, 0, {0, 2, 4, 6, 8, 10, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ScaleTicks> ticks = roundTicks(c.start, c.span, c.factor, c.places);
        ASSERT_TRUE(ticks.has_value());
        ASSERT_EQ(ticks->major.size(), c.shown.size());
        for (std::size_t k = 0; k < c.shown.size(); ++k) {
            const double value = ticks->major[k] * c.factor;
            EXPECT_NEAR(value, c.shown[k], 1e-9) << k;
            // The number as the scale writes it reads back as the tick's value.
            const double written = QString::number(value, 'f', c.places).toDouble();
            EXPECT_NEAR(written, value, 1e-9) << k;
            EXPECT_GE(ticks->major[k], c.start - 1e-9);
            EXPECT_LE(ticks->major[k], c.start + c.span + 1e-9);
        }
        for (double minor : ticks->minor) {
            EXPECT_GE(minor, c.start - 1e-9);
            EXPECT_LE(minor, c.start + c.span + 1e-9);
        }
    }
    // No round step puts two ticks on the scale: the caller divides it evenly.
    EXPECT_FALSE(roundTicks(0.2, 0.5, 1, 0).has_value());
    EXPECT_FALSE(roundTicks(0, 0, 1, 1).has_value());
    EXPECT_FALSE(roundTicks(0, 1, 0, 1).has_value());
}

}  // namespace
