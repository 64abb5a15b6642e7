/*
 * Fills one Tables per shape, with row times first, then pens chart by chart, then comments, and
 * returns each with the arguments its exportOf() call needs. The values come from awkwardValue(),
 * which depends on nothing but chart, pen and row, so repeated calls build equal samples.
 */
#pragma once

#include <QString>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/logfiles/export_fixtures.h"

// Exports of several shapes for comparing whole files: device and
// advanced-data pens on several charts, values of every text form (exponents,
// tiny and huge numbers, negatives, NaN and infinities), comments with texts
// outside ASCII, both decimal characters, groups of one and of several rows.
namespace exporttest {

struct ExportSample {
    const char* name;
    std::unique_ptr<Tables> tables;
    int lines;
    int mean;
    int advCount;
    shell::DecimalChars dc;
};

// The sum of chart and pen picks the form: chart 1 with pens 0 to 3 gets cases 1 to 4, chart 2
// with pen 3 the default.
inline float awkwardValue(int chart, int pen, int r) {
    switch ((chart + pen) % 6) {
        case 0: return float(r) * 1.37f - 50.0f;
        case 1: return -float(r) / 3.0f;
        case 2: return 1.0e-5f * float(r) + 1.0e-9f;
        // Floats near 1e8 lie 8 apart, so the steps of 7 are rounded: row 1 gives 100000008.
        case 3: return 1.0e8f + float(r) * 7.0f;
        case 4: return float(std::sin(r * 0.01 + chart)) * 2000.0f;
        default:
            // Row 5 is NaN, row 7 plus infinity and row 96, being even, minus infinity.
            if (r % 97 == 5) return std::numeric_limits<float>::quiet_NaN();
            if (r % 89 == 7) return r % 2 ? std::numeric_limits<float>::infinity()
                                          : -std::numeric_limits<float>::infinity();
            return float(r % 13) * 0.1f;
    }
}

inline std::vector<ExportSample> exportSamples() {
    std::vector<ExportSample> out;
    // The time spans run from 30 minutes (600 rows of 0.05) to about 24 days (50 rows of 700).
    // Where mean is above 1, lines is no multiple of it: 50 lines in groups of 4 leave 2 over.
    const struct {
        const char* name;
        int rows, charts, lines, mean;
        float minutesPerRow;
        bool comments;
        shell::DecimalChars dc;
    } shapes[] = {
        {"four charts, one row a line", 600, 4, 600, 1, 0.05f, true, shell::DecimalChars::point()},
        {"four charts, means of seven, commas", 600, 4, 600, 7, 0.5f, true,
         shell::DecimalChars::comma()},
        {"six charts, part of the rows, hours", 400, 6, 250, 3, 1.5f, false,
         shell::DecimalChars::point()},
        {"one chart, days", 50, 1, 50, 4, 700.0f, true, shell::DecimalChars::comma()},
    };
    for (const auto& s : shapes) {
        auto t = std::make_unique<Tables>();
        t->rows(s.rows, s.minutesPerRow);
        int adv = 0;
        for (int c = 1; c <= s.charts; ++c) {
            for (int p = 0; p < 4; ++p) {
                const QString name = QStringLiteral("Pen %1.%2 \u00b5").arg(c).arg(p);
                // Pen 2 of the even charts reads advanced data. Its rows are numbered from 1
                // across the charts, so four charts use rows 1 and 2, and adv ends as their count.
                if (p == 2 && c % 2 == 0) {
                    ++adv;
                    // The point counts differ from chart to chart and from the row count: with 600
                    // rows, chart 2 has 210 points and chart 4 has 220.
                    const int points = s.rows / 3 + c * 5;
                    t->advancedPen(c, p, name, 9, adv, points, [c, p](int i) {
                        return awkwardValue(c, p + 1, i);
                    });
                } else if (p == 3 && c % 3 == 0) {
                    continue;  // a pen not drawn
                } else {
                    t->devicePen(c, p, name, (c * 4 + p) % 12,
                                 [c, p](int r) { return awkwardValue(c, p, r); });
                }
            }
        }
        if (s.comments) {
            t->comment(QStringLiteral("0.01"), QStringLiteral("start \u00b0C"));
            // This comment and the next both fall between rows 10 and 11, at 10.5 and 10.7 row
            // steps; the last one lies three steps past the final row.
            t->comment(shell::doubleText(s.minutesPerRow * 10.5, s.dc), QStringLiteral("pH 7.4"));
            t->comment(shell::doubleText(s.minutesPerRow * 10.7, s.dc), QStringLiteral("same"));
            t->comment(shell::doubleText(s.minutesPerRow * (s.rows + 3), s.dc),
                       QStringLiteral("after the end"));
        }
        out.push_back({s.name, std::move(t), s.lines, s.mean, adv, s.dc});
    }
    return out;
}

}  // namespace exporttest
