// What the fit window shows of the solver's last fit: the formula and result
// lines, the plot bounds and the lines of the plot.

#include <gtest/gtest.h>

#include "advanced/fit_display.h"
#include "advanced/fit_solver.h"

namespace {

using advanced::FitLine;
using advanced::FitOrder;
using advanced::FitSolver;
using advanced::TermFunction;

// The position in the list picks the coefficient and the number is the exponent, so powers({0, 1})
// stands for a1*x^0 + a2*x^1.
std::vector<TermFunction> powers(std::initializer_list<double> ps) {
    std::vector<TermFunction> fx;
    for (double p : ps) fx.push_back(TermFunction::number(p));
    return fx;
}

// The points lie exactly on y = 1 + 2x, so the straight-line tests can expect a1=1, a2=2 and
// sigma=0 as text.
const std::vector<double> kX = {1, 2, 3};
const std::vector<double> kY = {3, 5, 7};

TEST(FitDisplay, FormulaLines) {
    const shell::DecimalChars point = shell::DecimalChars::point();
    struct Case {
        const char* name;
        FitOrder order;
        TermFunction functionY;
        std::vector<TermFunction> fx;
        const char* formula;
    };
    // A power of 1 on y prints as plain y, another power as y^p. A word term prints without its
    // coefficient, and a summary prints its word in lower case and leaves the term list out.
    const Case cases[] = {
        {"straight line", FitOrder::of(2), TermFunction::number(1), powers({0, 1}),
         "y = a1*x^0 + a2*x^1"},
        {"fit of 1/y", FitOrder::of(2), TermFunction::number(-1), powers({0, 0.5}),
         "y^-1 = a1*x^0 + a2*x^0.5"},
        {"abs summary", FitOrder::summary("Abs"), TermFunction::number(1), powers({0}),
         "y = abs(x)"},
        {"logarithm of y", FitOrder::of(1), TermFunction::named("log"), powers({0}),
         "log(y) = a1*x^0"},
        {"a word term",
         FitOrder::of(2),
         TermFunction::number(1),
         {TermFunction::number(0), TermFunction::named("exp")},
         "y = a1*x^0 + exp(x)"},
        {"mean of the middle half", FitOrder::summary("Mean50%"), TermFunction::number(1),
         powers({0}), "y = mean50%(x)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitSolver solver;
        solver.Solve(kX, kY, c.order, c.functionY, c.fx);
        EXPECT_EQ(advanced::fitFormula(solver, point), c.formula);
    }
    // The locale's decimal character.
    FitSolver solver;
    // The exponent keeps its own sign, so the terms stay joined by a plus although the power is
    // negative.
    solver.Solve(kX, kY, FitOrder::of(2), TermFunction::number(1), powers({0, -0.5}));
    EXPECT_EQ(advanced::fitFormula(solver, shell::DecimalChars::comma()), "y = a1*x^0 + a2*x^-0,5");
}

TEST(FitDisplay, ResultLines) {
    const shell::DecimalChars point = shell::DecimalChars::point();
    struct Line {
        int y;
        const char* text;
    };
    // Coefficients stand at 700, 900 and so on, and sigma at 900 plus 200 for each coefficient:
    // 900, 1100 and 1300 for none, one and two.
    auto expectLines = [&](const FitSolver& solver, std::vector<Line> want) {
        const std::vector<advanced::FitTextLine> got = advanced::fitResultLines(solver, point);
        // A failed ASSERT leaves the lambda, not the test; it keeps the loop from indexing past
        // the shorter list.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].y, want[i].y) << i;
            EXPECT_EQ(got[i].text, want[i].text) << i;
        }
    };

    // Before any fit.
    FitSolver solver;
    expectLines(solver, {{250, "y^"}, {500, "n=0"}, {900, "sigma=0"}});

    solver.Solve(kX, kY, FitOrder::of(2), TermFunction::number(1), powers({0, 1}));
    expectLines(solver, {{250, "y = a1*x^0 + a2*x^1"},
                         {500, "n=3"},
                         {700, "a1=1"},
                         {900, "a2=2"},
                         {1300, "sigma=0"}});

    // A summary after a numeric fit: one coefficient, the earlier sigma.
    solver.Solve({1, 2, 3}, {2, 4, 9}, FitOrder::of(1), TermFunction::number(1), powers({0}));
    // The fit before it has mean 5 and squared deviations 9 + 1 + 16 = 26, so sigma is sqrt(26 /
    // 3) = 2.94392. Abs then writes (2 + 4) / 2 = 3 as the coefficient and leaves that sigma
    // alone.
    solver.Solve({1, 2}, {-2, 4}, FitOrder::summary("Abs"), TermFunction::number(1), powers({0}));
    expectLines(solver,
                {{250, "y = abs(x)"}, {500, "n=2"}, {700, "a1=3"}, {1100, "sigma=2.94392"}});
}

TEST(FitDisplay, BoundsTakeInTheOriginAndWiden) {
    FitSolver solver;
    solver.Solve(kX, kY, FitOrder::of(2), TermFunction::number(1), powers({0, 1}));
    const advanced::FitBounds b = advanced::setBorders(solver);
    // Widened over the points, then again over the fitted values (the same).
    EXPECT_NEAR(b.xMin, -0.6597, 1e-5);
    // The expected numbers follow from two passes that lower the minimum by 10 % of the span, then
    // raise the maximum by 9 % of the new span. From 0 .. 3 the first pass gives -0.3 and 3 + 0.09
    // * 3.3 = 3.297, the second -0.6597 and 3.653103.
    EXPECT_NEAR(b.xMax, 3.653103, 1e-5);
    EXPECT_NEAR(b.yMin, -1.5393, 1e-5);
    EXPECT_NEAR(b.yMax, 8.523907, 1e-4);

    EXPECT_DOUBLE_EQ(advanced::xToPixel(b, b.xMin, 3000), 0.0);
    EXPECT_NEAR(advanced::xToPixel(b, b.xMax, 3000), 3000.0, 1e-9);
    EXPECT_NEAR(advanced::yToPixel(b, b.yMax, 2000), 0.0, 1e-9) << "larger values higher";
    EXPECT_NEAR(advanced::yToPixel(b, b.yMin, 2000), 2000.0, 1e-9);
    // Default bounds have minimum and maximum equal, so the scale would divide by 0; the pixel is
    // 0 instead.
    EXPECT_EQ(advanced::xToPixel({}, 5.0, 3000), 0.0) << "a span of 0";
}

TEST(FitDisplay, PlotLines) {
    struct Case {
        const char* name;
        std::vector<double> x, y;
        int blue, red;  // lines of the points and of the fitted values
        bool allAtZero;
    };
    // A line joins two neighbouring points, so n points give n - 1 blue and n - 1 red lines. With
    // everything at 0 the lines are still there, but each has no length.
    const Case cases[] = {
        {"three points", {1, 2, 3}, {3, 5, 7}, 2, 2, false},
        {"one point draws axes only", {2}, {4}, 0, 0, false},
        {"everything at 0", {0, 0}, {0, 0}, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitSolver solver;
        solver.Solve(c.x, c.y, FitOrder::summary("Max"), TermFunction::number(1), powers({0}));
        const std::vector<FitLine> lines = advanced::fitPlotLines(solver, 3000, 2000);
        // The two axes come first; without them the reads of lines[0] and lines[1] would run past
        // the end.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0].colour, FitLine::Colour::Black);
        EXPECT_EQ(lines[1].colour, FitLine::Colour::Black);
        int blue = 0, red = 0;
        for (const FitLine& l : lines) {
            blue += l.colour == FitLine::Colour::Blue;
            red += l.colour == FitLine::Colour::Red;
            if (c.allAtZero) {
                EXPECT_EQ(l.line, QLineF(0, 0, 0, 0));
            }
        }
        EXPECT_EQ(blue, c.blue);
        EXPECT_EQ(red, c.red);
    }
    // The x axis lies at y = 0 across the plot; points follow their order.
    FitSolver solver;
    solver.Solve({3, 1}, {1, 3}, FitOrder::of(2), TermFunction::number(1), powers({0, 1}));
    const std::vector<FitLine> lines = advanced::fitPlotLines(solver, 3000, 2000);
    const advanced::FitBounds b = advanced::setBorders(solver);
    EXPECT_NEAR(lines[0].line.y1(), advanced::yToPixel(b, 0, 2000), 1e-9);
    EXPECT_NEAR(lines[0].line.x2(), 3000, 1e-9);
    // Index 2 is the first line after the axes. It runs right to left because the points are
    // joined in the order given, not sorted by x.
    EXPECT_GT(lines[2].line.x1(), lines[2].line.x2()) << "from point 1 at x 3 to point 2 at x 1";
    EXPECT_TRUE(advanced::fitPlotLines(FitSolver(), 3000, 2000).empty()) << "before any fit";
}

}  // namespace
