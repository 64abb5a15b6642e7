// Scale labels broken into lines and scale numbers thinned so that each stays
// whole and clear of its neighbours.

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
