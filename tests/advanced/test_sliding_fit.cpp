// A fit row's window kept from row to row (running sums, queues, the sorted
// window) against the solver run afresh over the same window, over long
// random recordings: uneven and repeated times, a long pause, values that
// change under the window, a halved buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "advanced/fit_catalogue.h"
#include "advanced/fit_engine.h"
#include "advanced/sliding_fit.h"

using advanced::FitMethod;
using advanced::FitSolver;
using advanced::SlidingFit;

namespace {

// A recording: times in seconds and values, index 0..n, held as the data
// buffer holds them (single precision).
class Recording : public advanced::FitSeries {
public:
    void point(int index, double& t, double& y) const override {
        t = time(index);
        y = index >= 0 && index < int(values.size()) ? double(values[std::size_t(index)]) : 0.0;
    }
    double time(int index) const override {
        return index >= 0 && index < int(minutes.size())
                   ? double(minutes[std::size_t(index)]) * 60.0
                   : 0.0;
    }
    bool xy() const override { return false; }

    std::vector<float> minutes;
    std::vector<float> values;
};

Recording randomRecording(std::mt19937& random, int rows, float level) {
    Recording r;
    std::uniform_real_distribution<double> step(0.5, 1.5);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    double seconds = 0.0;
    double walk = level;
    for (int i = 0; i <= rows; ++i) {
        if (i > 0) {
            // Now and then two rows with one time, once a pause of an hour.
            seconds += i % 97 == 0 ? 0.0 : i == rows / 3 ? 3600.0 : step(random);
        }
        walk += 0.2 * noise(random);
        r.minutes.push_back(float(seconds / 60.0));
        r.values.push_back(float(walk + 0.05 * std::sin(i * 0.3) + 0.01 * noise(random)));
    }
    return r;
}

// The running fit and a fresh one agree: success and reason alike, each
// power's share of the curve and the standard deviation within 1e-9 of the
// size of Y, statistics of the window exactly or to rounding.
void expectSameFit(const FitSolver& running, const FitSolver& fresh, const FitMethod& method,
                   double xMax, double yScale) {
    ASSERT_EQ(running.Success(), fresh.Success());
    ASSERT_EQ(int(running.failure().kind), int(fresh.failure().kind));
    EXPECT_EQ(running.pointCount(), fresh.pointCount());
    if (!fresh.Success()) return;
    if (!method.order.numeric) {
        const double tolerance = method.order.word == QLatin1String("Sum") ||
                                         method.order.word == QLatin1String("Abs")
                                     ? 1e-12 * yScale * fresh.pointCount()
                                     : 0.0;
        EXPECT_NEAR(running.a(1).value(), fresh.a(1).value(), tolerance);
        EXPECT_NEAR(running.a(2).value(), fresh.a(2).value(), tolerance);
        return;
    }
    const int m = method.order.terms;
    for (int i = 1; i <= m; ++i) {
        const double scale = std::pow(xMax, method.fx[std::size_t(i - 1)]);
        const double want = fresh.a(i).value();
        EXPECT_NEAR(running.a(i).value() * scale, want * scale,
                    1e-9 * (std::fabs(want * scale) + yScale))
            << "a" << i;
    }
    const double sigma = fresh.a(m + 1).value();
    EXPECT_NEAR(running.a(m + 1).value(), sigma, 1e-9 * sigma + 1e-12 * yScale) << "sigma";
}

int termsOf(const FitMethod& method) {
    return method.order.numeric ? method.order.terms : 1;
}

// The buffer halved: every second row kept, the newest index falls to half.
void halve(Recording& rec, int& last) {
    for (int i = 0; i <= last / 2; ++i) {
        rec.values[std::size_t(i)] = rec.values[std::size_t(2 * i)];
        rec.minutes[std::size_t(i)] = rec.minutes[std::size_t(2 * i)];
    }
    last /= 2;
}

// The solver run afresh over the window the running fit took (the `window`
// newest values up to `last`, X from the row before them plus `xOffset`)
// gives the same fit.
void expectSameAsFreshFit(const FitSolver& running, FitSolver& fresh, const FitMethod& method,
                          const std::vector<advanced::TermFunction>& fx, const Recording& rec,
                          int window, int last, double xOffset) {
    const int first = std::max(0, last - window) + 1;
    std::vector<double> x, y;
    double yScale = 0.0;
    const double origin = rec.time(first - 1) - xOffset;
    for (int i = first; i <= last; ++i) {
        x.push_back(rec.time(i) - origin);
        y.push_back(rec.values[std::size_t(i)]);
        yScale = std::max(yScale, std::fabs(y.back()));
    }
    fresh.Solve(x, y, method.order, method.functionY, fx);
    const double xMax = x.empty() ? 1.0 : std::max(std::fabs(x.front()), std::fabs(x.back()));
    expectSameFit(running, fresh, method, xMax, yScale);
}

TEST(SlidingFit, RunningFitsAgreeWithFreshFitsOverLongRecordings) {
    std::mt19937 random(3737);
    const int rows = 2400;
    for (const FitMethod& method : advanced::fitMethods()) {
        for (int window : {1, 4, 60, 300}) {
            SCOPED_TRACE(testing::Message() << method.name.toStdString() << ", window " << window);
            Recording rec = randomRecording(random, rows, 1000.0f);
            FitSolver runningSolver;
            SlidingFit fit(runningSolver);
            FitSolver freshSolver;
            std::vector<advanced::TermFunction> fx;
            for (double p : method.fx) fx.push_back(advanced::TermFunction::number(p));
            const double xOffset = window == 60 ? 30.0 : 0.0;
            int last = 0;
            int real = 0;  // steps whose fit has a first result other than 0
            for (int step = 0; step <= rows; ++step) {
                last = std::min(last + 1, int(rec.values.size()) - 1);
                if (step == rows / 2) {
                    // Every value recomputed under the window (a pen's new gain).
                    for (float& v : rec.values) v = 2.0f * v - 5.0f;
                }
                if (step == 3 * rows / 4) halve(rec, last);
                fit.fit(method, window, last, rec, 1, xOffset);
                ASSERT_NO_FATAL_FAILURE(expectSameAsFreshFit(runningSolver, freshSolver, method, fx,
                                                             rec, window, last, xOffset))
                    << "step " << step;
                if (HasFailure()) return;
                real += freshSolver.Success() && freshSolver.a(1).value() != 0.0;
            }
            // What was compared were real values, not two zeros.
            if (window >= termsOf(method)) {
                EXPECT_GT(real, rows * 9 / 10);
            }
            // The points go to the solver only when they are looked at, and
            // are then those of the window.
            const int first = std::max(0, last - window) + 1;
            ASSERT_EQ(int(runningSolver.xData().size()), last - first + 1);
            EXPECT_FLOAT_EQ(runningSolver.yData().back(), rec.values[std::size_t(last)]);
            ASSERT_EQ(runningSolver.yCalc().size(), freshSolver.yCalc().size());
            for (std::size_t i = 0; i < freshSolver.yCalc().size(); ++i) {
                EXPECT_NEAR(runningSolver.yCalc()[i], freshSolver.yCalc()[i],
                            1e-6 * std::fabs(freshSolver.yCalc()[i]));
            }
            if (method.order.numeric && method.fx.size() <= 4 && method.functionY.power == 1 &&
                window >= 60 && method.fx.back() == double(method.fx.size() - 1)) {
                // The polynomials: nearly every row from the sums, the window
                // read again about once per window length and at each change.
                EXPECT_GT(fit.runningFits(), rows * 9 / 10);
                EXPECT_LT(fit.rebuilds(), 2 * rows / window + 8);
            }
        }
    }
}

// A method without its computation (here a summary short of its running
// statistic) is refused with its reason, never computed as 0: the last fit
// stays, and the row's failure names the method.
TEST(SlidingFit, AMethodWithoutItsComputationIsRefused) {
    std::mt19937 random(99);
    const Recording rec = randomRecording(random, 20, 10.0f);
    FitMethod median = *advanced::findFitMethod("Max");
    median.name = QStringLiteral("Median");
    median.order = advanced::FitOrder::summary(median.name);
    median.summary.running = nullptr;
    FitSolver solver;
    SlidingFit fit(solver);
    fit.fit(*advanced::findFitMethod("Max"), 5, 20, rec, 1, 0.0);
    ASSERT_TRUE(solver.Success());
    const double max = solver.a(1).value();
    EXPECT_NE(max, 0.0);
    for (int last : {20, 20, 19}) {
        fit.fit(median, 5, last, rec, 1, 0.0);
        EXPECT_FALSE(solver.Success());
        ASSERT_EQ(solver.failure().kind, advanced::FitFailure::Kind::NoComputation);
        EXPECT_EQ(solver.a(1).value(), max);
    }
    advanced::FitOutcome out;
    out.method = &median;
    out.why = solver.failure();
    EXPECT_EQ(advanced::fitFailureText(out, shell::DecimalChars::point()),
              "the fit method \"Median\" has no computation");
}

}  // namespace

// The square-root and reciprocal fits, solved in one pass over their window
// at every row (their X moves with the window), against the solver's own fit
// of the same window: the same success or reason, results within 1e-9. Over
// random rows with a halving and changed values, X offsets that put the
// window's start at 0 or before it (terms without a value there), and
// windows of a few points and of many.
TEST(SlidingFit, SquareRootAndReciprocalFitsInOnePassAgreeWithTheSolver) {
    std::mt19937 random(5151);
    const int rows = 900;
    int methods = 0;
    for (const FitMethod& method : advanced::fitMethods()) {
        bool rootOrReciprocal = false;
        for (double p : method.fx) rootOrReciprocal = rootOrReciprocal || p == 0.5 || p < 0.0;
        if (!method.order.numeric || !rootOrReciprocal) continue;
        ++methods;
        for (int window : {3, 20, 150}) {
            for (double xOffset : {0.0, 45.0, -2.0}) {
                SCOPED_TRACE(testing::Message() << method.name.toStdString() << ", window " << window
                                                << ", X offset " << xOffset);
                Recording rec = randomRecording(random, rows, 50.0f);
                FitSolver runningSolver;
                SlidingFit fit(runningSolver);
                FitSolver freshSolver;
                std::vector<advanced::TermFunction> fx;
                for (double p : method.fx) fx.push_back(advanced::TermFunction::number(p));
                int last = 0;
                int real = 0;
                for (int step = 0; step <= rows; ++step) {
                    last = std::min(last + 1, int(rec.values.size()) - 1);
                    if (step == rows / 2) {
                        for (float& v : rec.values) v = 0.5f * v + 3.0f;
                    }
                    if (step == 2 * rows / 3) halve(rec, last);
                    fit.fit(method, window, last, rec, 1, xOffset);
                    ASSERT_NO_FATAL_FAILURE(expectSameAsFreshFit(runningSolver, freshSolver, method,
                                                                 fx, rec, window, last, xOffset))
                        << "step " << step;
                    if (HasFailure()) return;
                    real += freshSolver.Success() && freshSolver.a(1).value() != 0.0;
                }
                EXPECT_GT(real, rows * 9 / 10) << "compared real values";
                // Nearly every row took the one pass; the solver only where
                // the window had fewer points or different X than terms.
                if (window >= 20) {
                    EXPECT_GT(fit.onePassFits(), rows * 9 / 10);
                }
            }
        }
    }
    EXPECT_EQ(methods, 9);
}
