// The solver against a least-squares fit computed here independently (normal
// equations in long double about the mean of X, solved by Gauss-Jordan), on
// polynomials of order 1 to 3 over narrow and wide X ranges far from 0, and on
// systems that are nearly or exactly singular.

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "advanced/fit_solver.h"

using advanced::FitFailure;
using advanced::FitOrder;
using advanced::FitSolver;
using advanced::TermFunction;

namespace {

using Real = long double;

// The least-squares polynomial of degree d in long double: b_j of
// ((x - mean) / spread)^j, and the coefficients of the powers of x.
struct Reference {
    Real mean = 0;
    Real spread = 1;
    std::vector<Real> b;
    std::vector<Real> raw;
    Real at(Real x) const {
        const Real s = (x - mean) / spread;
        Real v = 0;
        for (std::size_t j = b.size(); j-- > 0;) v = v * s + b[j];
        return v;
    }
};

Reference independentFit(const std::vector<double>& x, const std::vector<double>& y, int d) {
    const int m = d + 1;
    const std::size_t n = x.size();
    Real mean = 0;
    for (double v : x) mean += v;
    mean /= Real(n);
    Real spread = 0;
    for (double v : x) spread = std::max(spread, std::fabs(Real(v) - mean));
    if (spread == 0) spread = 1;
    // Normal equations in s = (x - mean) / spread.
    std::vector<std::vector<Real>> A(std::size_t(m), std::vector<Real>(std::size_t(m + 1), 0));
    for (std::size_t k = 0; k < n; ++k) {
        const Real s = (Real(x[k]) - mean) / spread;
        std::vector<Real> p(std::size_t(m), 1);
        for (int i = 1; i < m; ++i) p[std::size_t(i)] = p[std::size_t(i - 1)] * s;
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < m; ++j) A[std::size_t(i)][std::size_t(j)] += p[std::size_t(i)] * p[std::size_t(j)];
            A[std::size_t(i)][std::size_t(m)] += p[std::size_t(i)] * Real(y[k]);
        }
    }
    for (int c = 0; c < m; ++c) {
        int pivot = c;
        for (int r = c + 1; r < m; ++r)
            if (std::fabs(A[std::size_t(r)][std::size_t(c)]) > std::fabs(A[std::size_t(pivot)][std::size_t(c)])) pivot = r;
        std::swap(A[std::size_t(c)], A[std::size_t(pivot)]);
        for (int r = 0; r < m; ++r) {
            if (r == c) continue;
            const Real f = A[std::size_t(r)][std::size_t(c)] / A[std::size_t(c)][std::size_t(c)];
            for (int j = c; j <= m; ++j) A[std::size_t(r)][std::size_t(j)] -= f * A[std::size_t(c)][std::size_t(j)];
        }
    }
    std::vector<Real> b(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) b[std::size_t(i)] = A[std::size_t(i)][std::size_t(m)] / A[std::size_t(i)][std::size_t(i)];
    // Powers of x: sum_j b_j ((x - mean) / spread)^j expanded by the binomial.
    std::vector<Real> raw(std::size_t(m), 0);
    for (int j = 0; j < m; ++j) {
        Real binom = 1;
        for (int p = 0; p <= j; ++p) {
            // C(j, p) x^p (-mean)^(j-p) / spread^j
            raw[std::size_t(p)] += b[std::size_t(j)] * binom * std::pow(-mean, Real(j - p)) / std::pow(spread, Real(j));
            binom = binom * Real(j - p) / Real(p + 1);
        }
    }
    return {mean, spread, b, raw};
}

std::vector<TermFunction> powers(int m) {
    std::vector<TermFunction> fx;
    for (int p = 0; p < m; ++p) fx.push_back(TermFunction::number(p));
    return fx;
}

TEST(FitAccuracy, PolynomialsAgreeWithAnIndependentFitOnAnyRange) {
    struct Case {
        int order;      // degree 1..3 (a polynomial of order d has d + 1 terms)
        double offset;  // the smallest X
        double range;   // X spans offset .. offset + range
    };
    std::vector<Case> cases;
    for (int order = 1; order <= 3; ++order) {
        for (double offset : {0.0, 600.0, 1e3, 1e6}) {
            for (double range : {1e-3, 1.0, 100.0, 1e5}) cases.push_back({order, offset, range});
        }
    }
    std::mt19937 random(37);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << ", X " << c.offset << " .. +"
                                        << c.range);
        const int n = 25;
        std::vector<double> x(n), y(n);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        for (int k = 0; k < n; ++k) {
            // Unevenly spaced; Y a curve of the window's own shape and size 10 about 50.
            x[std::size_t(k)] = c.offset + c.range * std::pow(double(k) / (n - 1), 1.3);
            const double s = (x[std::size_t(k)] - c.offset) / c.range;
            y[std::size_t(k)] = 50 + 10 * s - 4 * s * s + 3 * s * s * s + 0.05 * noise(random);
        }
        FitSolver solver;
        const int m = c.order + 1;
        ASSERT_TRUE(solver.Solve(x, y, FitOrder::of(m), TermFunction::number(1), powers(m)));
        ASSERT_TRUE(solver.Success()) << int(solver.failure().kind);
        const Reference ref = independentFit(x, y, c.order);
        const std::vector<Real>& want = ref.raw;

        // The fitted values, against the spread of Y (about 10).
        Real worst = 0;
        Real rss = 0;
        for (int k = 0; k < n; ++k) {
            const Real fitted = ref.at(Real(x[std::size_t(k)]));
            worst = std::max(worst, std::fabs(Real(solver.yCalc()[std::size_t(k)]) - fitted));
            rss += (Real(y[std::size_t(k)]) - fitted) * (Real(y[std::size_t(k)]) - fitted);
        }
        EXPECT_LT(double(worst), 1e-6 * 50) << "fitted values (single precision)";
        // The standard deviation, divisor n.
        const double sigma = double(std::sqrt(rss / n));
        EXPECT_NEAR(solver.a(m + 1).value(), sigma, 1e-6 * sigma);
        const double xMax = c.offset + c.range;
        for (int p = 0; p < m; ++p) {
            // Each power's share of the curve over the window, against the
            // size of that share and of Y: far from 0 the powers of X cancel
            // (a cubic over 1e6 .. 1e6 + 0.001 has shares of 1e20 that sum
            // to 50), and no double can carry more than their own size.
            const Real scale = std::pow(Real(xMax), Real(p));
            const Real error = std::fabs(Real(solver.a(p + 1).value()) - want[std::size_t(p)]) * scale;
            const Real size = std::fabs(want[std::size_t(p)]) * scale + 50;
            EXPECT_LT(double(error / size), 1e-6) << "a" << p + 1;
        }
    }
}

TEST(FitAccuracy, OnlySystemsWithoutAUniqueSolutionAreRefused) {
    using Kind = FitFailure::Kind;
    struct Case {
        const char* name;
        std::vector<double> x, y;
        std::vector<double> fx;
        Kind kind;  // None: solved
    } cases[] = {
        {"a cubic over 600 .. 700 s", {600, 620, 650, 655, 680, 700}, {1, 3, 2, 5, 4, 6},
         {0, 1, 2, 3}, Kind::None},
        {"a parabola over 5000 .. 5000.002", {5000, 5000.001, 5000.002}, {1, 3, 2}, {0, 1, 2},
         Kind::None},
        {"two X a hair apart make a line", {1e6, 1e6, 1e6 + 1e-9}, {1, 1, 2}, {0, 1}, Kind::None},
        {"square roots over 1e5 .. 1e5 + 1", {1e5, 1e5 + 0.25, 1e5 + 0.5, 1e5 + 1}, {1, 2, 2, 3},
         {0, 1, 0.5}, Kind::None},
        {"all X equal", {2, 2, 2}, {1, 2, 3}, {0, 1}, Kind::AllXEqual},
        {"all X equal, square roots", {4, 4, 4}, {1, 2, 3}, {0, 0.5}, Kind::AllXEqual},
        {"fewer points than terms", {1, 2}, {1, 2}, {0, 1, 2}, Kind::FewerPoints},
        {"three points at two X for a parabola", {1, 1, 2}, {1, 2, 3}, {0, 1, 2},
         Kind::FewerDistinctX},
        {"1/x at x = 0 only", {0, 0, 0}, {1, 2, 3}, {-1}, Kind::ZeroTerm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitSolver solver;
        std::vector<TermFunction> fx;
        for (double p : c.fx) fx.push_back(TermFunction::number(p));
        const int m = int(c.fx.size());
        ASSERT_TRUE(solver.Solve(c.x, c.y, FitOrder::of(m), TermFunction::number(1), fx));
        EXPECT_EQ(solver.Success(), c.kind == Kind::None);
        EXPECT_EQ(solver.failure().kind, c.kind);
        if (c.kind != Kind::None) {
            for (int i = 1; i <= m + 1; ++i) EXPECT_EQ(solver.a(i).value(), 0.0) << i;
            continue;
        }
        // Solved: the residuals are orthogonal to every term (the condition of
        // a least-squares solution), relative to the size of what is summed.
        for (int i = 0; i < m; ++i) {
            Real dot = 0;
            Real size = 0;
            for (std::size_t k = 0; k < c.x.size(); ++k) {
                Real fit = 0;
                Real terms = 0;
                for (int j = 0; j < m; ++j) {
                    const Real t = Real(solver.a(j + 1).value()) *
                                   std::pow(Real(c.x[k]), Real(c.fx[std::size_t(j)]));
                    fit += t;
                    terms += std::fabs(t);
                }
                const Real term = std::pow(Real(c.x[k]), Real(c.fx[std::size_t(i)]));
                dot += (Real(c.y[k]) - fit) * term;
                size += (std::fabs(Real(c.y[k])) + terms) * std::fabs(term);
            }
            EXPECT_LT(double(std::fabs(dot)), 1e-9 * double(size)) << "term " << i + 1;
        }
    }
}

}  // namespace
