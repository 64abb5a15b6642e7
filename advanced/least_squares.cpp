/*
 * Solves small dense least-squares problems, finding the b that brings A*b closest to y, and fits
 * polynomials through them. A is stored column by column. solveLeastSquares first tries the normal
 * equations, built by gram and solved by Cholesky, and turns to Householder reflections when those
 * are too poorly conditioned. fitCentredPoly maps x onto -1..1, builds the power columns and
 * passes them to that solver; CentredPoly then evaluates the result or converts it to powers of x.
 * Scratch buffers belong to the caller and are overwritten by each call, so simultaneous solves
 * need their own.
 */
#include "advanced/least_squares.h"

#include <algorithm>
#include <cmath>

namespace advanced::lsq {

namespace {

// The Euclidean length of v[0..n), safe from overflow and underflow.
double length(const double* v, int n) {
    // The plain sum of squares unless it over- or underflows.
    double plain = 0.0;
    for (int i = 0; i < n; ++i) plain += v[i] * v[i];
    if (plain > 1e-290 && plain < 1e290) return std::sqrt(plain);
    // Dividing by the largest element keeps the squares in range. For (3e200, 4e200) the plain sum
    // overflows; here big is 4e200, s is 0.5625 + 1 = 1.5625 and the result 4e200 * 1.25 = 5e200.
    double big = 0.0;
    for (int i = 0; i < n; ++i) big = std::max(big, std::fabs(v[i]));
    if (big == 0.0 || !std::isfinite(big)) return big;
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const double r = v[i] / big;
        s += r * r;
    }
    return big * std::sqrt(s);
}

}  // namespace

namespace {

// A power of two near a column's length: scaling by it rounds nothing.
double scaleOf(double length) {
    // frexp writes the length as a fraction in [0.5, 1) times a power of two, and that power is
    // returned. 10 is 0.625 * 16, so the scale is 16.
    int exponent = 0;
    std::frexp(length, &exponent);
    return std::ldexp(1.0, exponent);
}

}  // namespace

namespace {

// One pass over the rows for a fixed number of terms, so that every product
// of a row is formed from values already loaded.
template <int M>
void gramOf(const double* A, int n, const double* y, double* G, double* h) {
    double g[M * M] = {};
    double p[M] = {};
    for (int r = 0; r < n; ++r) {
        double v[M];
        for (int i = 0; i < M; ++i) v[i] = A[std::size_t(i) * n + r];
        const double yr = y[r];
        for (int i = 0; i < M; ++i) {
            p[i] += v[i] * yr;
            // Only the lower triangle is summed, as the matrix is symmetric; the closing loop
            // mirrors it into G.
            for (int j = 0; j <= i; ++j) g[i * M + j] += v[i] * v[j];
        }
    }
    for (int i = 0; i < M; ++i) {
        h[i] = p[i];
        for (int j = 0; j <= i; ++j) G[i * M + j] = G[j * M + i] = g[i * M + j];
    }
}

}  // namespace

// Forms G = A'A (m by m) and h = A'y. One to four terms use the unrolled pass; larger systems go
// pair by pair along whole columns.
void gram(const double* A, int n, int m, const double* y, double* G, double* h) {
    switch (m) {
        case 1:
            return gramOf<1>(A, n, y, G, h);
        case 2:
            return gramOf<2>(A, n, y, G, h);
        case 3:
            return gramOf<3>(A, n, y, G, h);
        case 4:
            return gramOf<4>(A, n, y, G, h);
        default:
            break;
    }
    for (int i = 0; i < m; ++i) {
        const double* ci = A + std::size_t(i) * n;
        for (int j = 0; j <= i; ++j) {
            const double* cj = A + std::size_t(j) * n;
            double sum = 0.0;
            for (int r = 0; r < n; ++r) sum += ci[r] * cj[r];
            G[i * m + j] = G[j * m + i] = sum;
        }
        double sum = 0.0;
        for (int r = 0; r < n; ++r) sum += ci[r] * y[r];
        h[i] = sum;
    }
}

// Overwrites G and h. False means the normal equations are not good enough here, not that the
// system has no solution.
bool solveNormal(double* G, double* h, int m, double* b, QRWork& work) {
    work.norms.resize(std::size_t(m));
    for (int i = 0; i < m; ++i) {
        const double diag = G[i * m + i];
        // Written as a negated range so that a NaN is refused too.
        if (!(diag > 1e-290 && diag < 1e290) || !std::isfinite(h[i])) return false;
        work.norms[std::size_t(i)] = scaleOf(std::sqrt(diag));
    }
    for (int i = 0; i < m; ++i) {
        const double si = work.norms[std::size_t(i)];
        h[i] /= si;
        // Rows and columns are scaled alike, which keeps G symmetric. A diagonal of 100 has root
        // 10 and scale 16, and becomes 100 / 256 = 0.390625.
        for (int j = 0; j < m; ++j) G[i * m + j] /= si * work.norms[std::size_t(j)];
    }
    // solveSmall returns 0 when a pivot is not positive, and otherwise its smallest pivot ratio.
    if (solveSmall(G, h, m, b) < kWellConditioned) return false;
    for (int j = 0; j < m; ++j) {
        // The scaled system yields each coefficient times its column's scale; dividing restores
        // the caller's units.
        b[j] /= work.norms[std::size_t(j)];
        if (!std::isfinite(b[j])) return false;
    }
    return true;
}

// A and y are left unchanged. why and badTerm may be null; badTerm is written only on failure, and
// b may then hold partial values.
bool solveLeastSquares(const double* A, int n, int m, const double* y, double* b, QRWork& work,
                       Singular* why, int* badTerm) {
    auto fail = [&](Singular reason, int term) {
        if (why) *why = reason;
        if (badTerm) *badTerm = term;
        return false;
    };
    if (n < m) return fail(Singular::FewerPoints, m - 1);
    work.norms.assign(std::size_t(m), 0.0);

    // Well-conditioned systems (the usual case once the terms are scaled and
    // x centred) are solved from their normal equations, which keeps exact
    // data exact (a line through (1, 3), (2, 5), (3, 7) gives 1 and 2, not
    // 0.999999999999999); the others by reflections.
    if (m <= kSmallSystem) {
        double G[kSmallSystem * kSmallSystem];
        double h[kSmallSystem];
        gram(A, n, m, y, G, h);
        for (int i = 0; i < m; ++i) {
            if (G[i * m + i] == 0.0) return fail(Singular::ZeroTerm, i);
        }
        // A refusal leaves G and h altered, so the reflections below start again from A and y.
        if (solveNormal(G, h, m, b, work)) {
            if (why) *why = Singular::None;
            return true;
        }
    }

    // Householder reflections on the scaled columns.
    const std::size_t size = std::size_t(n) * std::size_t(m);
    work.design.assign(A, A + size);
    work.rhs.assign(y, y + n);
    work.v.resize(std::size_t(n));
    double* Q = work.design.data();
    double* z = work.rhs.data();
    for (int j = 0; j < m; ++j) {
        double* col = Q + std::size_t(j) * n;
        const double exact = length(col, n);
        if (exact == 0.0 || !std::isfinite(exact)) return fail(Singular::ZeroTerm, j);
        const double norm = scaleOf(exact);
        for (int i = 0; i < n; ++i) col[i] /= norm;
        work.norms[std::size_t(j)] = norm;
    }
    double* v = work.v.data();
    for (int k = 0; k < m; ++k) {
        double* col = Q + std::size_t(k) * n;
        const int len = n - k;
        double alpha = length(col + k, len);
        if (alpha == 0.0) return fail(Singular::DependentTerms, k);
        // alpha takes the sign opposite to col[k], so col[k] - alpha adds magnitudes and loses no
        // digits to cancellation.
        if (col[k] > 0.0) alpha = -alpha;
        // The reflection that maps the rest of column k onto alpha e1.
        v[0] = col[k] - alpha;
        for (int i = 1; i < len; ++i) v[i] = col[k + i];
        // This is the squared length of v. For a remaining column (3, 4), alpha is -5, v is (8, 4)
        // and vv is 2 * -5 * -8 = 80; reflecting gives f = 2 * 40 / 80 = 1 and the column (-5, 0).
        const double vv = 2.0 * alpha * (alpha - col[k]);
        // Must follow the lines above, which need the old value. The entries below are not zeroed,
        // because back substitution does not read them.
        col[k] = alpha;
        auto reflect = [&](double* c) {
            double dot = 0.0;
            for (int i = 0; i < len; ++i) dot += v[i] * c[k + i];
            const double f = 2.0 * dot / vv;
            for (int i = 0; i < len; ++i) c[k + i] -= f * v[i];
        };
        for (int j = k + 1; j < m; ++j) reflect(Q + std::size_t(j) * n);
        reflect(z);
    }
    // Back substitution on the upper triangle, last term first. The diagonal holds the alphas, and
    // a zero one was refused above.
    for (int k = m - 1; k >= 0; --k) {
        double sum = z[k];
        for (int j = k + 1; j < m; ++j) sum -= Q[std::size_t(j) * n + k] * b[j];
        b[k] = sum / Q[std::size_t(k) * n + k];
    }
    for (int j = 0; j < m; ++j) {
        b[j] /= work.norms[std::size_t(j)];
        if (!std::isfinite(b[j])) return fail(Singular::DependentTerms, j);
    }
    if (why) *why = Singular::None;
    return true;
}

// Horner's rule in t. With b = (1, 2, 3), centre 10 and scale 4, x = 12 gives t = 0.5 and s = 3,
// 3.5, 2.75.
double CentredPoly::at(double x) const {
    const double t = (x - centre) / scale;
    double s = 0.0;
    for (int k = degree; k >= 0; --k) s = s * t + b[k];
    return s;
}

double CentredPoly::slopeAt(double x) const {
    const double t = (x - centre) / scale;
    double s = 0.0;
    for (int k = degree; k >= 1; --k) s = s * t + k * b[k];
    // The loop differentiates by t; dividing by scale turns that into the slope by x.
    return s / scale;
}

void CentredPoly::rawCoefficients(double* a) const {
    // Powers of (x - centre), then the Taylor shift to powers of x.
    double f = 1.0;
    for (int k = 0; k <= degree; ++k) {
        a[k] = b[k] / f;
        f *= scale;
    }
    // Each pass shifts one more coefficient into place. For b = (0, 0, 4), centre 3 and scale 2, a
    // starts as (0, 0, 1), becomes (9, -3, 1) and then (9, -6, 1), that is (x - 3)^2. a needs
    // degree + 1 places.
    for (int i = 0; i < degree; ++i) {
        for (int j = degree - 1; j >= i; --j) a[j] -= centre * a[j + 1];
    }
}

// Counts by exact comparison and stops at enough or 32, whichever is smaller, so the result is a
// capped count.
int distinctValues(const double* xs, int n, int enough) {
    double seen[32];
    const int cap = std::min(enough, 32);
    int count = 0;
    for (int i = 0; i < n && count < cap; ++i) {
        bool known = false;
        for (int k = 0; k < count && !known; ++k) known = seen[k] == xs[i];
        if (!known) seen[count++] = xs[i];
    }
    return count;
}

bool fitCentredPoly(const double* xs, const double* ys, int n, int d, CentredPoly& poly,
                    QRWork& work, std::vector<double>& design, std::vector<double>& rhs,
                    Singular* why) {
    const int m = d + 1;
    if (n < m) {
        if (why) *why = Singular::FewerPoints;
        return false;
    }
    double lo = xs[0];
    double hi = xs[0];
    double ySum = 0.0;
    for (int i = 0; i < n; ++i) {
        lo = std::min(lo, xs[i]);
        hi = std::max(hi, xs[i]);
        ySum += ys[i];
    }
    // A constant (d = 0) may have equal x values, so both x checks apply from degree 1 on.
    if (d >= 1 && lo == hi) {
        if (why) *why = Singular::AllXEqual;
        return false;
    }
    if (d >= 1 && distinctValues(xs, n, m) < m) {
        if (why) *why = Singular::FewerDistinctX;
        return false;
    }
    poly.degree = d;
    // For x from 100 to 110 the centre is 105 and the scale 5, so t runs from -1 to 1. Equal x
    // values take scale 1 to avoid dividing by zero.
    poly.centre = lo + (hi - lo) / 2.0;
    poly.scale = hi > lo ? (hi - lo) / 2.0 : 1.0;
    const double yMean = ySum / n;
    design.resize(std::size_t(n) * m);
    rhs.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const double t = (xs[i] - poly.centre) / poly.scale;
        double p = 1.0;
        for (int k = 0; k < m; ++k) {
            design[std::size_t(k) * n + i] = p;
            p *= t;
        }
        rhs[std::size_t(i)] = ys[i] - yMean;
    }
    if (!solveLeastSquares(design.data(), n, m, rhs.data(), poly.b, work, why, nullptr))
        return false;
    // The mean was taken off y before solving; column 0 is all ones, so adding it to b[0] restores
    // it exactly where it belongs.
    poly.b[0] += yMean;
    return true;
}

// Reads only the lower triangle of G. The result is the smallest pivot ratio, at most 1, or 0 on
// refusal with b untouched. For G = (4, 2; 2, 3) the pivots are 4 and 3 - 1 = 2, the ratios 1 and
// 2/3, so it returns 2/3.
double solveSmall(const double* G, const double* h, int k, double* b) {
    if (k < 1 || k > 25) return 0.0;
    // Cholesky: the ratio of each pivot to its diagonal element is the squared
    // sine of the angle between that term and the terms before it.
    double L[25 * 25];
    double worst = 1.0;
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j <= i; ++j) {
            double s = G[i * k + j];
            for (int p = 0; p < j; ++p) s -= L[i * 25 + p] * L[j * 25 + p];
            if (i == j) {
                const double diag = G[i * k + i];
                if (!(s > 0.0) || !(diag > 0.0)) return 0.0;
                worst = std::min(worst, s / diag);
                L[i * 25 + i] = std::sqrt(s);
            } else {
                L[i * 25 + j] = s / L[j * 25 + j];
            }
        }
    }
    double z[25];
    // Forward substitution with L gives z; the loop after it solves with the transpose of L, hence
    // the swapped indices.
    for (int i = 0; i < k; ++i) {
        double s = h[i];
        for (int p = 0; p < i; ++p) s -= L[i * 25 + p] * z[p];
        z[i] = s / L[i * 25 + i];
    }
    for (int i = k - 1; i >= 0; --i) {
        double s = z[i];
        for (int p = i + 1; p < k; ++p) s -= L[p * 25 + i] * b[p];
        b[i] = s / L[i * 25 + i];
    }
    return worst;
}

}  // namespace advanced::lsq
