#pragma once

#include <vector>

// The numerics of the least-squares fits, without the solver's state: an
// orthogonal (Householder) solution of an over-determined system, and the
// polynomial fits in a centred and scaled variable with their conversion back
// to powers of x.
//
// Forming the normal equations in raw x squares the condition of the system:
// a cubic over x = 600 .. 700 s already has a normal matrix whose smallest
// pivot is rounding noise, so elimination on it either refuses or returns
// garbage. Centring and scaling x and solving by orthogonal reflections keeps
// every system that has a least-squares solution solvable to about the
// precision its data allow.
namespace advanced::lsq {

// Why a system has no unique least-squares solution.
enum class Singular {
    None,
    FewerPoints,       // fewer points than terms
    AllXEqual,         // two or more terms, one X
    FewerDistinctX,    // fewer different X than terms
    ZeroTerm,          // a term is 0 at every X
    DependentTerms,    // the terms are not independent over these X
};

// The normal equations of a system whose every term keeps at least this share
// (squared sine of its angle to the others) lose no more than 6 of 16 digits.
constexpr double kWellConditioned = 1e-6;
// Systems up to this many terms are tried by their normal equations first.
constexpr int kSmallSystem = 8;

// Workspace of `solveLeastSquares`, kept between calls so that a fit
// allocates nothing.
struct QRWork {
    std::vector<double> v;
    std::vector<double> norms;
    std::vector<double> design;
    std::vector<double> rhs;
};

// Minimises |A b - y| for the n x m matrix A (column-major, n >= m), whose
// columns are taken scaled to about unit length (by powers of two, which
// round nothing) so that terms of very different size weigh alike: from the
// normal equations of the scaled terms when they are well-conditioned, else by
// Householder reflections on a copy. False, with the term (0-based) in
// `badTerm`, when a column is 0 throughout or the columns are exactly
// dependent; there is no tolerance: a nearly dependent system is solved as
// well as double precision allows.
bool solveLeastSquares(const double* A, int n, int m, const double* y, double* b, QRWork& work,
                       Singular* why, int* badTerm);

// The products of the columns of A (n x m, column-major) with each other
// (G, m x m) and with y (h).
void gram(const double* A, int n, int m, const double* y, double* G, double* h);
// Solves the normal equations G b = h of terms scaled to about unit length
// (G and h are scaled in place). False when they are not well-conditioned
// enough to be solved this way (then the caller takes reflections).
bool solveNormal(double* G, double* h, int m, double* b, QRWork& work);

// A polynomial of degree d in t = (x - centre) / scale, coefficient k of t^k.
struct CentredPoly {
    double centre = 0.0;
    double scale = 1.0;
    int degree = -1;
    double b[25] = {};

    double at(double x) const;
    // dP/dx at x.
    double slopeAt(double x) const;
    // Coefficients of x^0 .. x^degree (the powers of the raw x) into a[0..d].
    void rawCoefficients(double* a) const;
};

// The number of different values among xs[0..n); stops counting at `enough`.
int distinctValues(const double* xs, int n, int enough);

// Least-squares polynomial of degree d through (xs, ys), solved in the centred
// and scaled variable, Y taken about its mean. False with the reason when it
// has no unique solution. `design` and `rhs` are workspace.
bool fitCentredPoly(const double* xs, const double* ys, int n, int d, CentredPoly& poly,
                    QRWork& work, std::vector<double>& design, std::vector<double>& rhs,
                    Singular* why);

// Solves the small symmetric system G b = h (size k, row-major) by elimination
// with row exchanges. Returns the smallest ratio of a pivot to its row's
// diagonal element, a measure of how close the system is to singular (0 when
// a pivot vanished); b is valid only when the ratio is above 0.
double solveSmall(const double* G, const double* h, int k, double* b);

}  // namespace advanced::lsq
