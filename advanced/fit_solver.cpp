#include "advanced/fit_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace advanced {

namespace {

const QString kLog = QStringLiteral("log");
const QString kExp = QStringLiteral("exp");

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// x^p; the powers the fit methods use are taken without pow (the per-row fits
// evaluate them for every point of every row), with the same results.
double powerOf(double x, double p) {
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

// Adds b to a unless the sum overflows; the sum so far is kept then.
void addKeepingFinite(double& a, double b) {
    const double s = a + b;
    if (std::isfinite(s)) a = s;
}

// A relative pivot below this counts as zero: what elimination leaves of a
// singular column is rounding noise of this order.
constexpr double kPivotTolerance = 64.0 * std::numeric_limits<double>::epsilon();

}  // namespace

double basisValue(const TermFunction& f, double x) { return applyKind(f, x); }
double transformY(const TermFunction& f, double y) { return applyKind(f, y); }

double inverseTransformY(const TermFunction& f, double v) {
    switch (f.kind) {
        case TermFunction::Kind::Unset:
            return 0.0;  // the power 0 has no inverse
        case TermFunction::Kind::Number:
            return f.power == 0.0 ? 0.0 : powerOf(v, 1.0 / f.power);
        case TermFunction::Kind::Word:
            if (f.word == kLog) return finiteOrZero(std::exp(v));
            if (f.word == kExp) return v > 0.0 ? finiteOrZero(std::log(v)) : 0.0;
            return 0.0;
        case TermFunction::Kind::Missing:
            break;
    }
    return 0.0;
}

std::optional<FitSolver::Coefficients> FitSolver::Solve(const std::vector<double>& x,
                                                        const std::vector<double>& y,
                                                        const FitOrder& order,
                                                        const TermFunction& functionY,
                                                        const std::vector<TermFunction>& fx) {
    // The set-up is kept before any check, as the fit window shows it.
    if (order.numeric) m_termCount = order.terms;
    m_fitFunctionY = functionY;
    const int given = order.numeric ? std::min(order.terms, kTermSlots) : kTermSlots;
    for (int k = 1; k <= given; ++k) {
        m_termFunctions[k] =
            k <= static_cast<int>(fx.size()) ? fx[std::size_t(k - 1)] : TermFunction::missing();
    }

    if (x.empty() || m_busy || x.size() != y.size()) {
        m_success = false;
        return std::nullopt;
    }

    m_busy = true;
    m_success = false;
    if (order.numeric) m_resultTerms = order.terms;
    const std::size_t n = x.size();
    m_xData.assign(n, 0.0f);
    m_yData.assign(n, 0.0f);
    for (std::size_t k = 0; k < n; ++k) {
        m_xData[k] = static_cast<float>(x[k]);
        m_yData[k] = static_cast<float>(y[k]);
    }
    m_yCalc.assign(n, 0.0f);
    if (m_acceptedHook) m_acceptedHook();

    if (!order.numeric) {
        solveSummary(order.word);
        m_success = true;
        m_busy = false;
        return m_coefficients;
    }

    const int m = order.terms;
    if (m >= kSlots) {
        // No slot left for the standard deviation.
        std::fill(m_coefficients.begin() + 1, m_coefficients.end(), 0.0);
        m_busy = false;
        return std::nullopt;
    }
    if (m < 1 || !solveNumeric(x, y, m)) {
        failNumeric(m);
        return m_coefficients;
    }
    m_success = true;
    m_busy = false;
    return m_coefficients;
}

void FitSolver::failNumeric(int m) {
    for (int i = 1; i <= std::min(m + 1, kSlots); ++i) m_coefficients[std::size_t(i)] = 0.0;
    m_success = false;
    m_busy = false;
}

bool FitSolver::solveNumeric(const std::vector<double>& x, const std::vector<double>& y, int m) {
    const std::size_t n = x.size();
    // Normal equations, row-major m x m, and the right-hand side.
    std::vector<double> A(std::size_t(m) * m, 0.0);
    std::vector<double> b(static_cast<std::size_t>(m), 0.0);
    // The term values of every point, kept for the fitted values below.
    std::vector<double>& B = m_basis;
    B.assign(n * std::size_t(m), 0.0);
    std::vector<double> ty(n);
    for (std::size_t k = 0; k < n; ++k) {
        double* basis = &B[k * std::size_t(m)];
        for (int i = 0; i < m; ++i)
            basis[i] = basisValue(m_termFunctions[std::size_t(i + 1)], x[k]);
        ty[k] = transformY(m_fitFunctionY, y[k]);
    }
    // The normal equations (a symmetric matrix). A sum that overflows is
    // summed again, skipping each addition that would overflow it.
    auto sumOver = [&](auto term) {
        double s = 0.0;
        for (std::size_t k = 0; k < n; ++k) s += term(k);
        if (std::isfinite(s)) return s;
        s = 0.0;
        for (std::size_t k = 0; k < n; ++k) addKeepingFinite(s, term(k));
        return s;
    };
    for (int i = 0; i < m; ++i) {
        for (int j = i; j < m; ++j) {
            A[i * m + j] = sumOver([&](std::size_t k) { return B[k * m + i] * B[k * m + j]; });
            A[j * m + i] = A[i * m + j];
        }
        b[i] = sumOver([&](std::size_t k) { return B[k * m + i] * ty[k]; });
    }

    // Gaussian elimination with partial pivoting: a zero that a row exchange
    // removes (a line through x = -1, 0, 1) no longer fails the fit.
    std::vector<double> columnScale(static_cast<std::size_t>(m), 0.0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            columnScale[j] = std::max(columnScale[j], std::fabs(A[i * m + j]));
    for (int k = 0; k < m; ++k) {
        int pivot = k;
        for (int i = k + 1; i < m; ++i)
            if (std::fabs(A[i * m + k]) > std::fabs(A[pivot * m + k])) pivot = i;
        const double p = A[pivot * m + k];
        if (!std::isfinite(p) || std::fabs(p) <= kPivotTolerance * columnScale[k]) return false;
        if (pivot != k) {
            for (int j = 0; j < m; ++j) std::swap(A[k * m + j], A[pivot * m + j]);
            std::swap(b[k], b[pivot]);
        }
        for (int i = k + 1; i < m; ++i) {
            const double f = A[i * m + k] / p;
            if (f == 0.0) continue;
            for (int j = k; j < m; ++j) A[i * m + j] -= f * A[k * m + j];
            b[i] -= f * b[k];
        }
    }
    for (int k = m - 1; k >= 0; --k) {
        double s = b[k];
        for (int j = k + 1; j < m; ++j) s -= A[k * m + j] * m_coefficients[std::size_t(j + 1)];
        const double c = s / A[k * m + k];
        if (!std::isfinite(c)) return false;
        m_coefficients[std::size_t(k + 1)] = c;
    }

    // Fitted values in single precision, then back through the Y transform.
    for (std::size_t k = 0; k < n; ++k) {
        float v = 0.0f;
        for (int i = 1; i <= m; ++i) {
            v = static_cast<float>(
                B[k * std::size_t(m) + std::size_t(i - 1)] * m_coefficients[std::size_t(i)] + v);
        }
        if (!std::isfinite(v)) return false;
        m_yCalc[k] = static_cast<float>(inverseTransformY(m_fitFunctionY, v));
    }
    float sum = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        const double d = double(m_yData[k]) - double(m_yCalc[k]);
        sum = static_cast<float>(d * d + sum);
    }
    const float sigma = static_cast<float>(std::sqrt(std::fabs(double(sum)) / double(n)));
    if (!std::isfinite(sigma)) return false;
    m_sigma = sigma;
    m_coefficients[std::size_t(m + 1)] = m_sigma;
    return true;
}

void FitSolver::solveSummary(const QString& word) {
    m_resultTerms = 1;
    const std::size_t n = m_yData.size();
    float v = 0.0f;
    QString kind;
    if (word == QLatin1String("Abs")) {
        double s = 0.0;
        for (float y : m_yData) s += std::fabs(double(y));
        v = static_cast<float>(s / double(n));
        kind = QStringLiteral("abs");
    } else if (word == QLatin1String("Sum")) {
        double s = 0.0;
        for (float y : m_yData) s += double(y);
        v = static_cast<float>(s);
        kind = QStringLiteral("sum");
    } else if (word == QLatin1String("Min")) {
        v = *std::min_element(m_yData.begin(), m_yData.end());
        kind = QStringLiteral("min");
    } else if (word == QLatin1String("Max")) {
        v = *std::max_element(m_yData.begin(), m_yData.end());
        kind = QStringLiteral("max");
    } else if (word == QLatin1String("Mean50%")) {
        // The mean of the middle half: the lowest and the highest n div 4
        // values are left out. Its standard deviation (divisor: the values
        // kept) is the second result.
        std::vector<float> sorted = m_yData;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t cut = n / 4;
        const std::size_t kept = n - 2 * cut;
        double s = 0.0;
        for (std::size_t k = cut; k < n - cut; ++k) s += double(sorted[k]);
        const double mean = s / double(kept);
        double q = 0.0;
        for (std::size_t k = cut; k < n - cut; ++k) q += (sorted[k] - mean) * (sorted[k] - mean);
        v = static_cast<float>(mean);
        m_sigma = static_cast<float>(std::sqrt(q / double(kept)));
        m_coefficients[2] = m_sigma;
        m_resultTerms = 2;
        kind = QStringLiteral("mean50%");
    }
    if (!kind.isEmpty()) m_termFunctions[1] = TermFunction::named(kind);
    m_coefficients[1] = v;
    std::fill(m_yCalc.begin(), m_yCalc.end(), v);
}

std::optional<double> FitSolver::a(int Index) const {
    if (Index < 1 || Index > kSlots) return std::nullopt;
    return m_coefficients[std::size_t(Index)];
}

double FitSolver::CalcFitFunctionValue(double x) const {
    double s = 0.0;
    const int terms = std::min(m_termCount, kSlots);
    for (int i = 1; i <= terms; ++i) {
        s += basisValue(m_termFunctions[std::size_t(i)], x) * m_coefficients[std::size_t(i)];
    }
    return inverseTransformY(m_fitFunctionY, s);
}

const TermFunction& FitSolver::termFunction(int slot) const {
    static const TermFunction unset;
    return slot >= 1 && slot <= kSlots ? m_termFunctions[std::size_t(slot)] : unset;
}

}  // namespace advanced
