/*
 * Tests the decimator that thins a curve to a few vertices per pixel column. Random inputs from
 * makeInput go through clear, add and finish, and the kept vertices are compared with a
 * brute-force model that splits the same input into lines and column runs. The kept vertices are
 * put into that same nested shape first, so both sides can be walked with the same indices. Two
 * further tests pin the vertex bound for a dense sine and the line ends around gaps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "charts/engine/decimator.h"

namespace charts {
namespace {

using ColumnRun = std::vector<QPointF>;  // consecutive vertices in one pixel column
using Line = std::vector<ColumnRun>;

// Brute force: split at non-finite vertices into lines, and each line into runs of
// one column.
std::vector<Line> oracleLines(const std::vector<QPointF>& input) {
    std::vector<Line> lines;
    Line line;
    for (const QPointF& p : input) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            if (!line.empty()) {
                lines.push_back(line);
            }
            line.clear();
            continue;
        }
        // Only the previous vertex decides whether a run goes on, so a column visited again later
        // starts a new run: x of 3.2, 3.9, 4.1, 3.5 gives three runs. This matters for the
        // unsorted case.
        if (line.empty() || std::floor(line.back().front().x()) != std::floor(p.x())) {
            line.push_back(ColumnRun{});
        }
        line.back().push_back(p);
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// Each entry of lineEnds is one past the last vertex of its line, and the next line starts there:
// ends 2, 3, 5 mean the index ranges 0-1, 2 and 3-4. Taking front() requires that no line is
// empty.
std::vector<Line> decimatedLines(const Decimator& d) {
    std::vector<Line> lines;
    int start = 0;
    for (int end : d.lineEnds()) {
        std::vector<QPointF> pts(d.points().begin() + start, d.points().begin() + end);
        Line line = oracleLines(pts).front();
        lines.push_back(line);
        start = end;
    }
    return lines;
}

struct Case {
    const char* name;
    int count;
    double pixelsWide;  // x spread of the input
    bool monotonic;
    double gapChance;
    double spikeChance;
};

std::vector<QPointF> makeInput(const Case& c, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> step(0.0, 1.0);
    std::vector<QPointF> pts;
    double y = 200.0;
    for (int i = 0; i < c.count; ++i) {
        // The divisor is held at 1 or more, so a count of 1 does not divide by zero. For 28801
        // points over 600 pixels the step is 1/48 pixel, and the last point lands on x = 600, in a
        // 601st column.
        const double x =
            c.monotonic ? c.pixelsWide * i / std::max(1, c.count - 1) : c.pixelsWide * unit(rng);
        y += step(rng);
        double shown = y;
        if (unit(rng) < c.spikeChance) {
            // The spike goes into the shown value only; the walk in y continues as if it had not
            // happened.
            shown += (unit(rng) < 0.5 ? -1.0 : 1.0) * 150.0;  // a one-sample spike
        }
        if (unit(rng) < c.gapChance) {
            pts.emplace_back(x, std::numeric_limits<double>::quiet_NaN());
        } else {
            pts.emplace_back(x, shown);
        }
    }
    return pts;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DecimatorOracle : public ::testing::TestWithParam<Case> {};

TEST_P(DecimatorOracle, EveryColumnKeepsItsFirstLowestHighestAndLastVertex) {
    const Case& c = GetParam();
    for (unsigned seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<QPointF> input = makeInput(c, seed);
        Decimator d;
        d.clear();
        for (const QPointF& p : input) {
            d.add(p.x(), p.y());
        }
        d.finish();

        const std::vector<Line> expected = oracleLines(input);
        const std::vector<Line> got = decimatedLines(d);
        // Sizes are asserted before the loops, since the loops index both sides by the expected
        // counts.
        ASSERT_EQ(got.size(), expected.size());
        int columns = 0;
        for (size_t l = 0; l < expected.size(); ++l) {
            ASSERT_EQ(got[l].size(), expected[l].size()) << "line " << l;
            for (size_t r = 0; r < expected[l].size(); ++r) {
                const ColumnRun& want = expected[l][r];
                const ColumnRun& have = got[l][r];
                ++columns;
                ASSERT_LE(have.size(), 4u);
                EXPECT_EQ(have.front(), want.front());
                EXPECT_EQ(have.back(), want.back());
                auto byY = [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); };
                // Only the y values are compared: when several vertices share the lowest or
                // highest y, any of them may be the one kept.
                EXPECT_EQ(std::min_element(have.begin(), have.end(), byY)->y(),
                          std::min_element(want.begin(), want.end(), byY)->y());
                EXPECT_EQ(std::max_element(have.begin(), have.end(), byY)->y(),
                          std::max_element(want.begin(), want.end(), byY)->y());
                // Kept vertices are input vertices of that run, in input order.
                size_t at = 0;
                // The search position moves past each match, so one input vertex cannot account
                // for two kept ones.
                for (const QPointF& p : have) {
                    while (at < want.size() && want[at] != p) {
                        ++at;
                    }
                    ASSERT_LT(at, want.size()) << "vertex not from its run, or out of order";
                    ++at;
                }
            }
        }
        EXPECT_LE(d.points().size(), 4 * columns);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DecimatorOracle,
    ::testing::Values(Case{"DenseSorted", 28801, 600.0, true, 0.0, 0.001},
                      Case{"DenseSortedWithGaps", 28801, 600.0, true, 0.0005, 0.001},
                      Case{"SparseSorted", 200, 600.0, true, 0.0, 0.05},
                      Case{"TwoPerColumn", 1201, 600.0, true, 0.0, 0.02},
                      Case{"UnsortedLikeXY", 5000, 50.0, false, 0.0, 0.01},
                      Case{"SingleColumn", 1000, 0.9, true, 0.0, 0.01}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Decimator, DenseSortedLineStaysWithinFourVerticesPerColumn) {
    Decimator d;
    for (int i = 0; i <= 28800; ++i) {
        d.add(i * 600.0 / 28800.0, std::sin(i * 0.01) * 100.0);
    }
    d.finish();
    // x runs from 0 to 600 inclusive, which touches 601 columns.
    EXPECT_LE(d.points().size(), 4 * 601);
    EXPECT_EQ(d.lineEnds().size(), 1);
}

TEST(Decimator, IsolatedVertexBetweenGapsIsALineOfItsOwn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double ys[] = {1.0, 2.0, nan, 3.0, nan, 4.0, 5.0};
    Decimator d;
    for (int i = 0; i < 7; ++i) {
        d.add(10.0 * i, ys[i]);
    }
    d.finish();
    // The NaN entries are not stored. Vertices 0 and 1 form the first line, the lone 3.0 the
    // second, and the last two the third, hence the ends 2, 3 and 5.
    EXPECT_EQ(d.lineEnds(), (QVector<int>{2, 3, 5}));
}

}  // namespace
}  // namespace charts
