/*
 * These tests pin down how the solver turns points, an order, a function of y and a list of terms
 * into a table of results. A numeric order n fills slots 1 to n with coefficients and slot n + 1
 * with sigma, while a summary word puts its statistic in slot 1. The slots live on in the solver
 * between calls, so several tests run two fits on one solver to see what the second leaves
 * standing. A refused call returns no table, whereas a fit without a solution returns a table and
 * reports no success.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "advanced/fit_solver.h"

using advanced::FitOrder;
using advanced::FitSolver;
using advanced::TermFunction;

namespace {

TermFunction num(double p) { return TermFunction::number(p); }

TEST(FitSolver, NumericFitsFromTheirPoints) {
    // The expected list holds the coefficients followed by sigma, so {5, 2.9439204} is a mean of 5
    // in slot 1 and sqrt(26 / 3) in slot 2. With all x equal the equations for the two
    // coefficients are multiples of each other, so no single line exists. In the 1/x case the term
    // counts as 0 at x = 0, and 4 + 1/x then meets 4, 5 and 4.5 exactly.
    struct Case {
        const char* name;
        std::vector<double> x, y;
        int order;
        double functionY;
        std::vector<double> fx;
        std::vector<double> expected;  // slots 1.. expected
        bool success;
    } cases[] = {
        {"straight line through (1,3), (2,5), (3,7)",
         {1, 2, 3},
         {3, 5, 7},
         2,
         1,
         {0, 1},
         {1, 2, 0},
         true},
        {"one term of x^0 is the mean, sigma with divisor n",
         {1, 2, 3},
         {2, 4, 9},
         1,
         1,
         {0},
         {5, 2.9439204},
         true},
        {"a line through x = -1, 0, 1 needs a row exchange and is solved",
         {-1, 0, 1},
         {1, 3, 5},
         2,
         1,
         {0, 1},
         {3, 2, 0},
         true},
        {"all x equal: no line, every slot of the fit 0",
         {2, 2, 2},
         {1, 2, 3},
         2,
         1,
         {0, 1},
         {0, 0, 0},
         false},
        {"a 1/x term at x = 0 adds nothing there instead of failing",
         {0, 1, 2},
         {4, 5, 4.5},
         2,
         1,
         {0, -1},
         {4, 1, 0},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitSolver s;
        std::vector<TermFunction> fx;
        for (double p : c.fx) fx.push_back(num(p));
        const auto table = s.Solve(c.x, c.y, FitOrder::of(c.order), num(c.functionY), fx);
        // The table must exist even in the case without success: the points were accepted, they
        // just have no solution.
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(s.Success(), c.success);
        EXPECT_FALSE(s.busyFitting());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR((*table)[i + 1], c.expected[i], 1e-5) << "slot " << i + 1;
    }
}

TEST(FitSolver, ReciprocalFitComparesBackTransformedValuesWithTheRawY) {
    FitSolver s;
    // 1/y = 1 + x exactly: y = 1/2, 1/3, 1/4.
    s.Solve({1, 2, 3}, {0.5, 1.0 / 3, 0.25}, FitOrder::of(2), num(-1), {num(0), num(1)});
    ASSERT_TRUE(s.Success());
    EXPECT_NEAR(s.a(1).value(), 1.0, 1e-9);
    EXPECT_NEAR(s.a(2).value(), 1.0, 1e-9);
    // Index 1 is the second point, x = 2: the fit gives 1/y = 1 + 2 = 3, turned back into y = 1/3.
    // The fitted values are floats, hence the wider tolerance than for the coefficients.
    EXPECT_NEAR(s.yCalc()[1], 1.0 / 3, 1e-6);
    EXPECT_NEAR(s.Sigma(), 0.0f, 1e-6);
}

TEST(FitSolver, FunctionYZeroGivesZeroFittedValues) {
    FitSolver s;
    // A power of 0 turns each y into 1 and can't be undone, so the way back gives 0 rather than a
    // division by the power 0.
    s.Solve({1, 2, 3}, {2, 4, 9}, FitOrder::of(1), num(0), {num(0)});
    for (float v : s.yCalc()) EXPECT_EQ(v, 0.0f);
}

TEST(FitSolver, RefusedCallsKeepTheLastFitButTakeTheNewSetUp) {
    FitSolver s;
    s.Solve({1, 2, 3}, {3, 5, 7}, FitOrder::of(2), num(1), {num(0), num(1)});
    ASSERT_TRUE(s.Success());
    struct Case {
        const char* name;
        std::vector<double> x, y;
    } cases[] = {{"no point", {}, {}}, {"lengths differ", {1, 2}, {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order, terms and function of y are taken over before the points are checked. After
        // the refusal the solver therefore describes the new set-up while its coefficients and
        // points still belong to the line y = 1 + 2x.
        EXPECT_FALSE(s.Solve(c.x, c.y, FitOrder::of(3), num(-1), {num(0), num(1), num(2)}));
        EXPECT_FALSE(s.Success());
        EXPECT_FALSE(s.busyFitting());
        EXPECT_EQ(s.pointCount(), 3) << "the points of the last fit stay";
        EXPECT_DOUBLE_EQ(s.a(2).value(), 2.0);
        EXPECT_EQ(s.termCount(), 3);
        EXPECT_EQ(s.fitFunctionY(), num(-1));
        EXPECT_EQ(s.termFunction(3), num(2));
    }
}

TEST(FitSolver, OrderAboveTwentyFourLeavesNoSlotForSigma) {
    FitSolver s;
    s.Solve({1, 2, 3}, {3, 5, 7}, FitOrder::of(2), num(1), {num(0), num(1)});
    // Slots run from 1 to 25, so 25 coefficients would push sigma to slot 26. Unlike a refusal
    // over the points, this one clears the earlier coefficients.
    EXPECT_FALSE(s.Solve({1, 2, 3}, {3, 5, 7}, FitOrder::of(25), num(1), {num(0)}));
    EXPECT_FALSE(s.Success());
    EXPECT_FALSE(s.busyFitting());
    for (int i = 1; i <= 25; ++i) EXPECT_EQ(s.a(i).value(), 0.0) << i;
}

TEST(FitSolver, SlotsAboveTheFitKeepEarlierResults) {
    FitSolver s;
    // A 4-term fit, then a 2-term fit: slots 1..2 new, 3 its sigma, 4 and 5 stay.
    s.Solve({1, 2, 3, 4, 5}, {1, 8, 27, 64, 125}, FitOrder::of(4), num(1),
            {num(0), num(1), num(2), num(3)});
    ASSERT_TRUE(s.Success());
    EXPECT_NEAR(s.a(4).value(), 1.0, 1e-6);
    // Kept to be compared exactly later: the slot must be untouched, not merely computed again to
    // a similar value.
    const double sigma4 = s.a(5).value();
    s.Solve({1, 2, 3}, {3, 5, 7}, FitOrder::of(2), num(1), {num(0), num(1)});
    EXPECT_NEAR(s.a(1).value(), 1.0, 1e-9);
    // Slot 3 held the x^2 coefficient of the 4-term fit and now holds the sigma of the 2-term fit.
    // What a slot means depends on the order of the last fit.
    EXPECT_EQ(s.a(3).value(), 0.0);
    EXPECT_NEAR(s.a(4).value(), 1.0, 1e-6);
    EXPECT_EQ(s.a(5).value(), sigma4);

    // A summary fit writes slot 1 only; sigma and slot 2 stay.
    s.Solve({1, 2}, {-2, 4}, FitOrder::summary(QStringLiteral("Abs")), num(1), {num(0)});
    EXPECT_EQ(s.a(1).value(), 3.0);
    EXPECT_NEAR(s.a(2).value(), 2.0, 1e-9);
    EXPECT_EQ(s.Sigma(), 0.0f);
    EXPECT_EQ(s.resultTerms(), 1);
}

TEST(FitSolver, SummaryStatistics) {
    // For the eight values, sorting and dropping n / 4 = 2 at each end leaves 2, 5, 6, 7: mean 5,
    // squared deviations 9 + 0 + 1 + 4 = 14 over 4 values. With three values 3 / 4 rounds down to
    // 0, so nothing is dropped.
    struct Case {
        const char* word;
        std::vector<double> y;
        double value;
        double second;  // slot 2 after it (NAN: not written, stays 0)
    } cases[] = {
        {"Abs", {-2, 4}, 3, NAN},
        {"Sum", {-2, 4}, 2, NAN},
        {"Min", {2, 9, 4}, 2, NAN},
        {"Max", {2, 9, 4}, 9, NAN},
        // The middle half: of 8 values the lowest two and the highest two go.
        {"Mean50%", {100, 1, 5, 6, -50, 7, 8, 2}, 5, std::sqrt(14.0 / 4)},
        // Fewer than four values: none is left out.
        {"Mean50%", {2, 9, 4}, 5, std::sqrt(26.0 / 3)},
        {"Mean50%", {3}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " over " + std::to_string(c.y.size()));
        FitSolver s;
        // Equal x values would leave a straight line without a solution; a summary succeeds
        // because it works on y alone.
        const std::vector<double> x(c.y.size(), 1.0);
        const auto table =
            s.Solve(x, c.y, FitOrder::summary(QLatin1String(c.word)), num(1), {num(0)});
        ASSERT_TRUE(table);
        EXPECT_TRUE(s.Success());
        EXPECT_NEAR(s.a(1).value(), c.value, 1e-6);
        EXPECT_NEAR(s.a(2).value(), std::isnan(c.second) ? 0.0 : c.second, 1e-6);
        for (float v : s.yCalc()) EXPECT_NEAR(v, c.value, 1e-6);
    }
}

// A summary word the fit methods have no computation for is refused with its
// reason, never computed as 0: the last fit stays.
TEST(FitSolver, SummaryWithoutAComputationIsRefused) {
    FitSolver s;
    s.Solve({1, 2, 3}, {2, 9, 4}, FitOrder::summary(QStringLiteral("Max")), num(1), {num(0)});
    ASSERT_TRUE(s.Success());
    int accepted = 0;
    // Set after the accepted fit, so the count covers the refused calls alone and must stay 0.
    s.setAcceptedHook([&] { ++accepted; });
    // "max" shows that the words are case-sensitive. "Linear" names a method of the per-row fits
    // but is no summary word here.
    for (const char* word : {"Median", "Linear", "max", ""}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(s.Solve({1, 2, 3}, {2, 9, 4}, FitOrder::summary(QLatin1String(word)), num(1),
                             {num(0)}));
        EXPECT_FALSE(s.Success());
        EXPECT_EQ(s.failure().kind, advanced::FitFailure::Kind::NoComputation);
        EXPECT_EQ(s.a(1).value(), 9.0);
        EXPECT_EQ(s.pointCount(), 3);
    }
    EXPECT_EQ(accepted, 0);
}

TEST(FitSolver, CoefficientReaderAndFunctionValue) {
    FitSolver s;
    EXPECT_EQ(s.CalcFitFunctionValue(3.0), 0.0) << "no fit yet";
    EXPECT_FALSE(s.a(0));
    EXPECT_FALSE(s.a(26));
    EXPECT_EQ(s.a(25).value(), 0.0);

    s.Solve({1, 2, 3}, {3, 5, 7}, FitOrder::of(2), num(1), {num(0), num(1)});
    EXPECT_NEAR(s.CalcFitFunctionValue(10.0), 21.0, 1e-9);
    // 1/y = a + b * x^0.5: evaluated through the inverse transform.
    s.Solve({1, 4, 9}, {1.0 / 3, 1.0 / 5, 1.0 / 7}, FitOrder::of(2), num(-1), {num(0), num(0.5)});
    // The points fit 1/y = 1 + 2 * sqrt(x), which is 3, 5 and 7 at x = 1, 4 and 9. At 16 it is 9,
    // so y = 1/9.
    EXPECT_NEAR(s.CalcFitFunctionValue(16.0), 1.0 / 9, 1e-9);
    // After a summary fit every term gives 0.
    s.Solve({1, 2}, {5, 6}, FitOrder::summary(QStringLiteral("Max")), num(1), {num(0)});
    // Slot 1 holds the maximum 6 at this point, yet it is no coefficient of a term and must not be
    // used as one.
    EXPECT_EQ(s.CalcFitFunctionValue(16.0), 0.0);
}

TEST(FitSolver, TermFunctionValues) {
    // basis is the function applied to x; inverse undoes the function, as is done for y. For power
    // 0.5 and 9 these are 3 and 81. Results that are undefined or too large become 0, so one bad
    // point can't spread NaN or infinity through the sums.
    struct Case {
        const char* name;
        TermFunction f;
        double x, basis, inverse;
    } cases[] = {
        {"square root", num(0.5), 9, 3, 81},
        {"power 0 gives 1", num(0), 0, 1, 0},
        {"reciprocal of 0", num(-1), 0, 0, 0},
        {"fractional power of a negative number", num(0.5), -4, 0, 16},
        {"log", TermFunction::named("log"), std::exp(2.0), 2, std::exp(std::exp(2.0))},
        {"log of 0", TermFunction::named("log"), 0, 0, 1},
        {"exp", TermFunction::named("exp"), 1, std::exp(1.0), 0},
        {"exp overflows", TermFunction::named("exp"), 1e6, 0, std::log(1e6)},
        {"another word", TermFunction::named("Log"), 5, 0, 0},
        {"missing", TermFunction::missing(), 5, 0, 0},
        {"unset acts as power 0", TermFunction(), 5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(advanced::basisValue(c.f, c.x), c.basis, 1e-9);
        // The tolerance grows with the expected value, because exp(exp(2)) is about 1618 and an
        // absolute 1e-6 would be needlessly strict there.
        EXPECT_NEAR(advanced::inverseTransformY(c.f, c.x), c.inverse,
                    1e-6 * std::max(1.0, c.inverse));
    }
}

}  // namespace
