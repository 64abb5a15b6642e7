#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "advanced/least_squares.h"

namespace advanced {

struct FitMethod;

// How a term of a fit (or the Y values) enters the least-squares fit: a power
// x^p, the word "log" (ln x), the word "exp" (e^x), any other word (no value),
// missing (an argument the caller left out: no value), or unset (a slot never
// written, which acts as the power 0).
struct TermFunction {
    enum class Kind { Unset, Missing, Number, Word };
    Kind kind = Kind::Unset;
    double power = 0.0;
    QString word;

    static TermFunction number(double p) { return {Kind::Number, p, QString()}; }
    static TermFunction named(const QString& w) { return {Kind::Word, 0.0, w}; }
    static TermFunction missing() { return {Kind::Missing, 0.0, QString()}; }

    bool operator==(const TermFunction& o) const {
        return kind == o.kind && power == o.power && word == o.word;
    }
};

// Values of a term function; 0 wherever the value cannot be computed (zero to
// a negative power, a fractional power of a negative number, the logarithm of
// a number not above 0, overflow, a word other than "log"/"exp", missing).
double basisValue(const TermFunction& f, double x);
double transformY(const TermFunction& f, double y);
double inverseTransformY(const TermFunction& f, double v);

// The number of terms of a numeric fit, or the word of a summary fit (its
// name in the fit methods' table: "Abs", "Sum", "Min", "Max", "Mean50%").
struct FitOrder {
    bool numeric = true;
    int terms = 0;
    QString word;

    static FitOrder of(int m) { return {true, m, QString()}; }
    static FitOrder summary(const QString& w) { return {false, 0, w}; }
};

// Why the last fit gave no result; `kind` None after a fit that completed.
struct FitFailure {
    enum class Kind {
        None,
        NoPoints,         // the call brought no point
        LengthsDiffer,    // X and Y of different lengths
        Busy,             // a fit was running
        TooManyTerms,     // no slot left for the standard deviation
        NoTerms,          // an order below 1
        FewerPoints,      // fewer points than terms
        AllXEqual,        // two or more terms over one X
        FewerDistinctX,   // fewer different X than terms
        ZeroTerm,         // a term is 0 at every X
        DependentTerms,   // the terms are not independent over these X
        NotFinite,        // a result overflows
        NoComputation,    // a summary the fits cannot compute
    };
    Kind kind = Kind::None;
    int terms = 0;     // terms of the fit
    int points = 0;    // points it had
    int distinct = 0;  // different X among them (FewerDistinctX)
    int term = 0;      // the term concerned (1-based; ZeroTerm)
};

// The points of a fit that was computed elsewhere (the running sums of a fit
// row): the solver takes them only when someone looks at them, so that a fit
// costs nothing for a plot nobody sees.
class FitPoints {
public:
    virtual ~FitPoints() = default;
    virtual int fitPointCount() const = 0;
    // X, Y and the fitted value of every point, in the order of the window.
    virtual void fillFitPoints(std::vector<float>& x, std::vector<float>& y,
                               std::vector<float>& yCalc) const = 0;
};

// Workspace of `fitTerms`, kept by its caller so that a fit allocates nothing.
struct FitWorkspace {
    std::vector<double> ty;
    std::vector<double> basis;
    std::vector<double> design;
    std::vector<double> rhs;
    std::vector<double> fitted;  // the fitted values after the last fit
    lsq::QRWork qr;
};

// The numeric fit of terms 1..m (`terms` indexed 1..m) to transformY(y) over
// the n points: coefficients c[0..m), the standard deviation of y about the
// back-transformed fitted values (in w.fitted), or why there is no unique
// solution. A polynomial is solved in x centred on and scaled to its range.
bool fitTerms(const TermFunction* terms, int m, const TermFunction& functionY, const double* x,
              const double* y, int n, double* c, double& sigma, FitFailure& why,
              FitWorkspace& w);
// The reason of a system without a unique solution, over the n points x.
FitFailure failureOf(lsq::Singular singular, int m, const double* x, int n, int term);
// basisValue of every x[0..n) into out.
void basisValues(const TermFunction& f, const double* x, int n, double* out);

// The least-squares solver and the state of the last fit, one for the whole
// program: the fit window draws the last fit from it, the fit methods read the
// coefficients and the per-row data actions evaluate the last fitted function.
//
// A numeric fit of m terms finds c1..cm that minimise the squares of
//   transformY(FunctionY, y) - (c1 f1(x) + ... + cm fm(x))
// with the terms scaled to a common size, from their normal equations while
// those keep their digits and by orthogonal reflections otherwise; a
// polynomial (the powers 0..m-1) is solved in x centred on and scaled to its
// range, where its normal equations are well-conditioned on any range. It
// refuses only systems without a unique solution (fewer points or different
// X than terms, a term 0 throughout), with the reason in `failure`. Slots
// 1..m of the coefficient table then hold c1..cm and slot m + 1 the standard
// deviation of the points about the back-transformed fitted curve (divisor
// n). A summary fit writes slot 1 (and one with a standard deviation, such as
// "Mean50%", also slot 2); the other slots keep what earlier fits left there.
// Summaries are computed as the fit methods' table says; a word it has no
// computation for is refused.
class FitSolver {
public:
    static constexpr int kSlots = 25;      // coefficient slots 1..25
    static constexpr int kTermSlots = 10;  // term functions given by the caller

    using Coefficients = std::array<double, kSlots + 1>;  // index 0 unused

    // `Solve`. x and y hold the n points (0-based). Refused (nothing returned,
    // `Success` false, the last fit kept) for a summary word without its
    // computation, when there is no point, the lengths differ, the solver is
    // busy, or the order leaves no slot for the standard deviation (over 24
    // terms; its slots are cleared). Otherwise returns a copy of the
    // coefficient table; `Success` tells whether the fit completed. A system
    // without a unique solution fails the fit: slots 1..m + 1 become 0.
    std::optional<Coefficients> Solve(const std::vector<double>& x, const std::vector<double>& y,
                                      const FitOrder& order, const TermFunction& functionY,
                                      const std::vector<TermFunction>& fx);

    // A fit of `method` that a fit row computed from its running sums becomes
    // the last fit, exactly as `Solve` would have left it: `fx` holds the
    // method's terms, `values` the coefficients c1..cm of a numeric fit
    // (m = its terms) or the statistic (and its standard deviation, where the
    // summary has one) of a summary; `sigma` the standard deviation of a
    // numeric fit. A failed fit gives its reason; no points and no
    // computation are refused. The points are read from `points` when first
    // asked for; the row calls `releasePoints` before it changes them.
    void takeFit(const FitMethod& method, const std::vector<TermFunction>& fx,
                 const FitFailure& failure, const double* values, double sigma,
                 const FitPoints* points);
    // `points` is about to change: a last fit that reads them takes its copy now.
    void releasePoints(const FitPoints* points) const;

    // Called once the solver has accepted a call and taken its points, before
    // it computes (the fit window clears its picture and starts its timer).
    void setAcceptedHook(std::function<void()> hook) { m_acceptedHook = std::move(hook); }

    // `a`: slot Index (1..25) of the coefficient table; nothing outside.
    std::optional<double> a(int Index) const;
    // `CalcFitFunctionValue`: the last fitted function at x (the summary fits
    // give the inverse transform of 0).
    double CalcFitFunctionValue(double x) const;

    float Sigma() const { return m_sigma; }
    bool Success() const { return m_success; }
    bool busyFitting() const { return m_busy; }
    // Why the last call gave no result.
    const FitFailure& failure() const { return m_failure; }
    int termCount() const { return m_termCount; }
    int resultTerms() const { return m_resultTerms; }
    int pointCount() const;
    const TermFunction& fitFunctionY() const { return m_fitFunctionY; }
    // Slot 1..25; an unset slot outside.
    const TermFunction& termFunction(int slot) const;
    const Coefficients& coefficients() const { return m_coefficients; }
    // Points and fitted values of the last accepted call, 0-based.
    const std::vector<float>& xData() const;
    const std::vector<float>& yData() const;
    const std::vector<float>& yCalc() const;

private:
    void storeSetUp(const FitOrder& order, const TermFunction& functionY,
                    const std::vector<TermFunction>& fx);
    // Steps of an accepted call: busy, the result count, the window's hook.
    void accept(const FitOrder& order);
    bool solveNumeric(const std::vector<double>& x, const std::vector<double>& y, int m);
    void finishNumeric(int m, const double* c, double sigma);
    void failNumeric(int m, const FitFailure& why);
    void finishSummary(const FitMethod& summary, const double* values);
    void refuse(FitFailure::Kind kind, int terms, int points);

    float m_sigma = 0.0f;
    bool m_success = false;
    bool m_busy = false;
    FitFailure m_failure;
    std::array<TermFunction, kSlots + 1> m_termFunctions{};
    TermFunction m_fitFunctionY;
    int m_termCount = 0;
    Coefficients m_coefficients{};
    mutable std::vector<float> m_xData;
    mutable std::vector<float> m_yData;
    mutable std::vector<float> m_yCalc;
    // The points of a fit taken from a fit row, until they are copied.
    mutable const FitPoints* m_points = nullptr;
    int m_resultTerms = 0;
    FitWorkspace m_work;  // kept from call to call
    std::function<void()> m_acceptedHook;
};

// The powers of a polynomial fit, 0..m-1 each once: slot[p] is the term that
// has power p. False for any other set of terms.
// `terms` are the slots 1..m (index 0 unused).
bool polynomialTerms(const TermFunction* terms, int m, int* slotOfPower);

}  // namespace advanced
