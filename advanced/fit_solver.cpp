/*
 * Fits a sum of term functions to transformed Y values by least squares, and keeps the set-up,
 * coefficients, deviation and failure of the last fit for its readers. `Solve` works a fit out
 * from whole vectors, whereas `takeFit` stores one that its caller has already worked out. Both
 * keep the set-up first, then either refuse the fit or accept it, and an accepted fit must end in
 * a step that clears the busy flag. After `takeFit` the points stay with their owner until a
 * reader asks for them or `releasePoints` copies them, which has to happen before they change or
 * go away.
 */
#include "advanced/fit_solver.h"

#include <algorithm>
#include <cmath>

#include "advanced/fit_catalogue.h"

namespace advanced {

namespace {

const QString kLog = QStringLiteral("log");
const QString kExp = QStringLiteral("exp");

// One infinite or NaN value would spoil every sum it enters, so it is replaced by 0.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// x^p; the powers the fit methods use are taken without pow (the per-row fits
// evaluate them for every point of every row), with the same results.
double powerOf(double x, double p) {
    // The power 0 is 1 at x = 0 too, which makes it the constant term. The square root of -4 and
    // 1/0 have no finite value and come out as 0.
    double v;
    if (p == 0.0) {
        v = 1.0;
    } else if (p == 1.0) {
        v = x;
    } else if (p == 2.0) {
        v = x * x;
    } else if (p == 3.0) {
        v = x * x * x;
    } else if (p == 0.5) {
        v = std::sqrt(x);
    } else if (p == -1.0) {
        v = 1.0 / x;
    } else if (p == -0.5) {
        v = 1.0 / std::sqrt(x);
    } else {
        v = std::pow(x, p);
    }
    return finiteOrZero(v);
}

// A power, ln or e^ of v; 0 where it has no value.
double applyKind(const TermFunction& f, double v) {
    switch (f.kind) {
        case TermFunction::Kind::Unset:
            // An unset function acts as the power 0, thus as the constant 1; `basisValues` treats
            // it the same way.
            return powerOf(v, 0.0);
        case TermFunction::Kind::Number:
            return powerOf(v, f.power);
        case TermFunction::Kind::Word:
            if (f.word == kLog) return v > 0.0 ? finiteOrZero(std::log(v)) : 0.0;
            if (f.word == kExp) return finiteOrZero(std::exp(v));
            return 0.0;
        case TermFunction::Kind::Missing:
            break;
    }
    return 0.0;
}

}  // namespace

double basisValue(const TermFunction& f, double x) { return applyKind(f, x); }
double transformY(const TermFunction& f, double y) { return applyKind(f, y); }

double inverseTransformY(const TermFunction& f, double v) {
    switch (f.kind) {
        case TermFunction::Kind::Unset:
            return 0.0;  // the power 0 has no inverse
        case TermFunction::Kind::Number:
            // The inverse of a power is the power of its reciprocal: with y^2 fitted, a value of 9
            // goes back through 9^0.5 to 3, the root that is not negative.
            return f.power == 0.0 ? 0.0 : powerOf(v, 1.0 / f.power);
        case TermFunction::Kind::Word:
            // "log" is the natural logarithm, so e^ undoes it, and the other way round below.
            if (f.word == kLog) return finiteOrZero(std::exp(v));
            if (f.word == kExp) return v > 0.0 ? finiteOrZero(std::log(v)) : 0.0;
            return 0.0;
        case TermFunction::Kind::Missing:
            break;
    }
    return 0.0;
}

namespace {

// `to = from`, skipped when they are already alike: a fit row's set-up is
// handed over with every data row, mostly unchanged.
void keep(TermFunction& to, const TermFunction& from) {
    // Words are compared by their shared characters, not by content. An equal word stored
    // elsewhere is merely copied once more.
    if (to.kind != from.kind || to.power != from.power || !to.word.isSharedWith(from.word)) to = from;
}

const TermFunction kMissing = TermFunction::missing();

}  // namespace

void FitSolver::storeSetUp(const FitOrder& order, const TermFunction& functionY,
                           const std::vector<TermFunction>& fx) {
    // The set-up is kept before any check, as the fit window shows it.
    if (order.numeric) m_termCount = order.terms;
    keep(m_fitFunctionY, functionY);
    // A numeric order writes only its own slots and leaves later ones as they were; a summary
    // writes them all. With 3 terms and 2 functions, slots 1 and 2 are taken and slot 3 becomes
    // missing.
    const int given = order.numeric ? std::min(order.terms, kTermSlots) : kTermSlots;
    for (int k = 1; k <= given; ++k) {
        keep(m_termFunctions[k], k <= static_cast<int>(fx.size()) ? fx[std::size_t(k - 1)] : kMissing);
    }
}

void FitSolver::refuse(FitFailure::Kind kind, int terms, int points) {
    // The busy flag, the coefficients and the points are left alone, because a fit can be refused
    // while another is still under way.
    m_success = false;
    m_failure = FitFailure{};
    m_failure.kind = kind;
    m_failure.terms = terms;
    m_failure.points = points;
}

void FitSolver::accept(const FitOrder& order) {
    // Set before the hook runs, so a fit started from within the hook is refused as busy.
    m_busy = true;
    m_success = false;
    if (order.numeric) m_resultTerms = order.terms;
    if (m_acceptedHook) m_acceptedHook();
}

// Gives nothing when the fit is refused. A numeric fit that was accepted but failed still returns
// the coefficients, with its own slots at 0, so the caller has to look at `Success` as well.
std::optional<FitSolver::Coefficients> FitSolver::Solve(const std::vector<double>& x,
                                                        const std::vector<double>& y,
                                                        const FitOrder& order,
                                                        const TermFunction& functionY,
                                                        const std::vector<TermFunction>& fx) {
    storeSetUp(order, functionY, fx);
    const int terms = order.numeric ? order.terms : 1;
    const FitMethod* summary = order.numeric ? nullptr : findSummary(order.word);
    if (!order.numeric && !summary) {
        refuse(FitFailure::Kind::NoComputation, terms, static_cast<int>(x.size()));
        return std::nullopt;
    }
    if (x.empty() || m_busy || x.size() != y.size()) {
        // The first reason that holds is reported: no points, then busy, then unequal lengths.
        refuse(x.empty()   ? FitFailure::Kind::NoPoints
               : m_busy    ? FitFailure::Kind::Busy
                           : FitFailure::Kind::LengthsDiffer,
               terms, static_cast<int>(x.size()));
        return std::nullopt;
    }

    const std::size_t n = x.size();
    // Points still held by the owner of an earlier fit are dropped without a copy, since the
    // vectors are overwritten next.
    m_points = nullptr;
    m_xData.resize(n);
    m_yData.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        // These single-precision copies serve the readers and the summaries; a numeric fit works
        // on x and y themselves.
        m_xData[k] = static_cast<float>(x[k]);
        m_yData[k] = static_cast<float>(y[k]);
    }
    m_yCalc.assign(n, 0.0f);
    accept(order);

    if (summary) {
        double values[2] = {0.0, 0.0};
        summary->summary.whole(m_yData.data(), int(n), values, m_yCalc);
        finishSummary(*summary, values);
        // A summary is a level line, so every point gets its value. `finishSummary` must have
        // stored that value first.
        m_yCalc.assign(n, float(m_coefficients[1]));
        return m_coefficients;
    }

    const int m = order.terms;
    if (m >= kSlots) {
        // No slot left for the standard deviation.
        std::fill(m_coefficients.begin() + 1, m_coefficients.end(), 0.0);
        // Cleared by hand, because `accept` has set it and `refuse` does not touch it.
        m_busy = false;
        refuse(FitFailure::Kind::TooManyTerms, m, int(n));
        return std::nullopt;
    }
    if (m < 1) {
        FitFailure why;
        why.kind = FitFailure::Kind::NoTerms;
        why.points = int(n);
        failNumeric(m, why);
        return m_coefficients;
    }
    solveNumeric(x, y, m);
    return m_coefficients;
}

// True when the terms are exactly the powers 0 to m - 1, in whatever order; slotOfPower then tells
// which slot holds each. For x^2, x^0, x^1 in slots 1 to 3 it is {2, 3, 1}. The slots x^0 and x^2
// alone are refused, as the power 2 is not below m = 2.
bool polynomialTerms(const TermFunction* terms, int m, int* slotOfPower) {
    if (m < 1 || m > FitSolver::kTermSlots) return false;
    for (int p = 0; p < m; ++p) slotOfPower[p] = 0;
    for (int i = 1; i <= m; ++i) {
        const TermFunction& f = terms[i];
        if (f.kind != TermFunction::Kind::Number) return false;
        const double p = f.power;
        // The range and whole-number tests come first, so that p is a valid index by the time the
        // table is read. A power given twice is refused here, so m accepted terms fill all m
        // entries.
        if (p < 0.0 || p >= m || p != std::floor(p) || slotOfPower[int(p)] != 0) return false;
        slotOfPower[int(p)] = i;
    }
    return true;
}

void basisValues(const TermFunction& f, const double* x, int n, double* out) {
    // The powers the fit methods use in loops of their own: every point of
    // every fit row goes through here.
    const bool number = f.kind == TermFunction::Kind::Number || f.kind == TermFunction::Kind::Unset;
    const double p = f.kind == TermFunction::Kind::Number ? f.power : 0.0;
    if (!number) {
        for (int k = 0; k < n; ++k) out[k] = basisValue(f, x[k]);
        return;
    }
    if (p == 0.0) {
        std::fill(out, out + n, 1.0);
    } else if (p == 1.0) {
        for (int k = 0; k < n; ++k) out[k] = x[k];
    } else if (p == 2.0) {
        for (int k = 0; k < n; ++k) out[k] = x[k] * x[k];
    } else if (p == 0.5) {
        for (int k = 0; k < n; ++k) out[k] = std::sqrt(x[k]);
    } else if (p == -1.0) {
        for (int k = 0; k < n; ++k) out[k] = 1.0 / x[k];
    } else if (p == -0.5) {
        for (int k = 0; k < n; ++k) out[k] = 1.0 / std::sqrt(x[k]);
    } else {
        // `powerOf` already replaces values that are not finite, so this branch skips the pass at
        // the end that the other loops need.
        for (int k = 0; k < n; ++k) out[k] = powerOf(x[k], p);
        return;
    }
    for (int k = 0; k < n; ++k) out[k] = finiteOrZero(out[k]);
}

FitFailure failureOf(lsq::Singular singular, int m, const double* x, int n, int term) {
    FitFailure why;
    why.terms = m;
    why.points = n;
    // The least-squares code counts terms from 0, the failure from 1.
    why.term = term + 1;
    switch (singular) {
        case lsq::Singular::FewerPoints:
            why.kind = FitFailure::Kind::FewerPoints;
            break;
        case lsq::Singular::AllXEqual:
            why.kind = FitFailure::Kind::AllXEqual;
            break;
        case lsq::Singular::FewerDistinctX:
            why.kind = FitFailure::Kind::FewerDistinctX;
            why.distinct = lsq::distinctValues(x, n, m);
            break;
        case lsq::Singular::ZeroTerm:
            why.kind = FitFailure::Kind::ZeroTerm;
            break;
        case lsq::Singular::DependentTerms:
        // A solve that failed without naming a reason is reported as dependent terms.
        case lsq::Singular::None:
            why.kind = FitFailure::Kind::DependentTerms;
            break;
    }
    return why;
}

bool fitTerms(const TermFunction* terms, int m, const TermFunction& functionY, const double* x,
              const double* y, int n, double* c, double& sigma, FitFailure& why,
              FitWorkspace& w) {
    w.ty.resize(std::size_t(n));
    // The fit is made to the transformed Y; the deviation further down is taken from y as given.
    basisValues(functionY, y, n, w.ty.data());
    w.fitted.resize(std::size_t(n));
    auto fail = [&](lsq::Singular singular, int term) {
        why = failureOf(singular, m, x, n, term);
        return false;
    };

    int slotOfPower[FitSolver::kTermSlots];
    // A full set of powers is solved in a centred and scaled X, which stays accurate when X lies
    // far from 0. Other terms take the general route.
    if (polynomialTerms(terms, m, slotOfPower)) {
        lsq::CentredPoly poly;
        lsq::Singular singular = lsq::Singular::None;
        if (!lsq::fitCentredPoly(x, w.ty.data(), n, m - 1, poly, w.qr, w.design, w.rhs,
                                 &singular))
            return fail(singular, 0);
        double raw[FitSolver::kTermSlots];
        poly.rawCoefficients(raw);
        // Puts the coefficient of each power back in the order of the terms. For x^2, x^0, x^1,
        // raw[2] goes to c[0], raw[0] to c[1] and raw[1] to c[2].
        for (int p = 0; p < m; ++p) c[slotOfPower[p] - 1] = raw[p];
        // Evaluated in the centred form, because the raw coefficients can cancel heavily at large
        // X.
        for (int k = 0; k < n; ++k) w.fitted[std::size_t(k)] = poly.at(x[k]);
    } else {
        // The checks that need no arithmetic: the points, and the different X.
        if (n < m) return fail(lsq::Singular::FewerPoints, 0);
        // A single term can be fitted even when all X are equal, so it skips this test.
        if (m >= 2) {
            const int distinct = lsq::distinctValues(x, n, m);
            if (distinct == 1) return fail(lsq::Singular::AllXEqual, 0);
            if (distinct < m) return fail(lsq::Singular::FewerDistinctX, 0);
        }
        w.basis.resize(std::size_t(n) * std::size_t(m));
        // The values of one term lie together: with n = 5, term 2 at point 3, both counted from 0,
        // is at 2 * 5 + 3 = 13.
        for (int i = 0; i < m; ++i)
            basisValues(terms[i + 1], x, n, &w.basis[std::size_t(i) * std::size_t(n)]);
        lsq::Singular singular = lsq::Singular::None;
        int term = 0;
        if (!lsq::solveLeastSquares(w.basis.data(), n, m, w.ty.data(), c, w.qr, &singular, &term))
            return fail(singular, term);
        // The fitted values are summed from the same table, which relies on the solve having left
        // it unchanged.
        const double* basis = w.basis.data();
        for (int k = 0; k < n; ++k) {
            double v = 0.0;
            for (int i = 0; i < m; ++i) v += basis[std::size_t(i) * std::size_t(n) + k] * c[i];
            w.fitted[std::size_t(k)] = v;
        }
    }

    // Fitted values back through the Y transform; the deviation from the Y
    // values as given, in double precision (single precision loses the
    // deviation of values far from 0).
    double sum = 0.0;
    bool finite = true;
    const bool identity = functionY.kind == TermFunction::Kind::Number && functionY.power == 1.0;
    for (int k = 0; k < n; ++k) {
        const double fitted = w.fitted[std::size_t(k)];
        // Tested before the way back through the Y transform, which turns values that are not
        // finite into 0 and would hide them.
        finite = finite && std::isfinite(fitted);
        const double v = identity ? fitted : inverseTransformY(functionY, fitted);
        w.fitted[std::size_t(k)] = v;
        const double d = y[k] - v;
        sum += d * d;
    }
    // The divisor is the number of points, not reduced by the terms: deviations of 1, -1, 1 and -1
    // give sqrt(4 / 4) = 1.
    sigma = std::sqrt(std::fabs(sum) / n);
    for (int i = 0; i < m; ++i) finite = finite && std::isfinite(c[i]);
    if (!finite || !std::isfinite(sigma)) {
        why = FitFailure{};
        why.kind = FitFailure::Kind::NotFinite;
        why.terms = m;
        why.points = n;
        return false;
    }
    why = FitFailure{};
    return true;
}

bool FitSolver::solveNumeric(const std::vector<double>& x, const std::vector<double>& y, int m) {
    const int n = static_cast<int>(x.size());
    double c[kSlots] = {};
    double sigma = 0.0;
    FitFailure why;
    // The slots are passed from index 0, which is unused; `fitTerms` reads them from 1, while c
    // starts at 0.
    if (!fitTerms(m_termFunctions.data(), m, m_fitFunctionY, x.data(), y.data(), n, c, sigma, why,
                  m_work)) {
        failNumeric(m, why);
        return false;
    }
    // `Solve` has already sized `m_yCalc` to n zeros, and these stay when the fit fails.
    for (int k = 0; k < n; ++k) m_yCalc[std::size_t(k)] = static_cast<float>(m_work.fitted[std::size_t(k)]);
    finishNumeric(m, c, sigma);
    return true;
}

void FitSolver::finishNumeric(int m, const double* c, double sigma) {
    for (int i = 1; i <= m; ++i) m_coefficients[std::size_t(i)] = c[i - 1];
    m_sigma = static_cast<float>(sigma);
    // The deviation follows the last coefficient: with 2 terms it is a(3). Slots after it keep
    // what an earlier fit left there.
    m_coefficients[std::size_t(m + 1)] = sigma;
    m_failure = FitFailure{};
    m_success = true;
    m_busy = false;
}

void FitSolver::failNumeric(int m, const FitFailure& why) {
    // Clears the coefficients and the slot of the deviation, but never past the last slot.
    for (int i = 1; i <= std::min(m + 1, kSlots); ++i) m_coefficients[std::size_t(i)] = 0.0;
    m_failure = why;
    m_success = false;
    m_busy = false;
}

void FitSolver::finishSummary(const FitMethod& summary, const double* values) {
    const SummaryComputation& s = summary.summary;
    m_resultTerms = 1;
    if (s.deviation) {
        // Its standard deviation (divisor: the values kept) is the second result.
        m_sigma = static_cast<float>(values[1]);
        m_coefficients[2] = m_sigma;
        m_resultTerms = 2;
    }
    // The summary's name, as the fit window shows it in term slot 1.
    keep(m_termFunctions[1], s.term);
    m_coefficients[1] = static_cast<float>(values[0]);
    m_failure = FitFailure{};
    m_success = true;
    m_busy = false;
}

void FitSolver::takeFit(const FitMethod& method, const std::vector<TermFunction>& fx,
                        const FitFailure& failure, const double* values, double sigma,
                        const FitPoints* points) {
    const FitOrder& order = method.order;
    storeSetUp(order, method.functionY, fx);
    const int terms = order.numeric ? order.terms : 1;
    // These two kinds mean that no fit took place, so the previous coefficients and points stay
    // readable. Other failures of a numeric fit are accepted first and then set its coefficients
    // to 0.
    const bool refused = failure.kind == FitFailure::Kind::NoPoints ||
                         failure.kind == FitFailure::Kind::NoComputation;
    if (refused || m_busy) {
        refuse(m_busy ? FitFailure::Kind::Busy : failure.kind, terms, failure.points);
        return;
    }
    // Set before `accept`, so that the hook already finds the points of the new fit. Only the
    // pointer is kept, and the owner has to call `releasePoints` in time.
    m_points = points;
    accept(order);
    if (!order.numeric) {
        finishSummary(method, values);
    } else if (failure.kind != FitFailure::Kind::None) {
        failNumeric(order.terms, failure);
    } else {
        finishNumeric(order.terms, values, sigma);
    }
}

void FitSolver::releasePoints(const FitPoints* points) const {
    // An owner whose points have been replaced by those of a later fit calls this without effect.
    if (!m_points || m_points != points) return;
    m_points->fillFitPoints(m_xData, m_yData, m_yCalc);
    m_points = nullptr;
}

int FitSolver::pointCount() const {
    // Answers without copying the points.
    return m_points ? m_points->fitPointCount() : static_cast<int>(m_xData.size());
}

const std::vector<float>& FitSolver::xData() const {
    // The first read after `takeFit` fills all three vectors, though the method is const; later
    // reads find no owner and copy nothing.
    releasePoints(m_points);
    return m_xData;
}

const std::vector<float>& FitSolver::yData() const {
    releasePoints(m_points);
    return m_yData;
}

const std::vector<float>& FitSolver::yCalc() const {
    releasePoints(m_points);
    return m_yCalc;
}

std::optional<double> FitSolver::a(int Index) const {
    // The slot after the last coefficient is a valid index too and gives the deviation.
    if (Index < 1 || Index > kSlots) return std::nullopt;
    return m_coefficients[std::size_t(Index)];
}

double FitSolver::CalcFitFunctionValue(double x) const {
    double s = 0.0;
    // The count was stored before any check and may be larger than the slots, hence the limit.
    const int terms = std::min(m_termCount, kSlots);
    for (int i = 1; i <= terms; ++i) {
        s += basisValue(m_termFunctions[std::size_t(i)], x) * m_coefficients[std::size_t(i)];
    }
    // The sum lives in the transformed Y. With y^2 fitted by x^0 and x^1 and coefficients 4 and 5,
    // x = 1 gives 9 and so 3.
    return inverseTransformY(m_fitFunctionY, s);
}

const TermFunction& FitSolver::termFunction(int slot) const {
    // Static, so that the reference returned for a slot out of range stays valid.
    static const TermFunction unset;
    return slot >= 1 && slot <= kSlots ? m_termFunctions[std::size_t(slot)] : unset;
}

}  // namespace advanced
