#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace advanced {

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

// The number of terms of a numeric fit, or one of the summary words "Abs",
// "Sum", "Min", "Max", "Mean50%".
struct FitOrder {
    bool numeric = true;
    int terms = 0;
    QString word;

    static FitOrder of(int m) { return {true, m, QString()}; }
    static FitOrder summary(const QString& w) { return {false, 0, w}; }
};

// The least-squares solver and the state of the last fit, one for the whole
// program: the fit window draws the last fit from it, the fit methods read the
// coefficients and the per-row data actions evaluate the last fitted function.
//
// A numeric fit of m terms solves the normal equations of
//   transformY(FunctionY, y) = c1 f1(x) + ... + cm fm(x)
// by Gaussian elimination with partial pivoting; slots 1..m of the coefficient
// table then hold c1..cm and slot m + 1 the standard deviation of the points
// about the back-transformed fitted curve (divisor n). A summary fit writes
// slot 1 (and "Mean50%" also slot 2); the other slots keep what earlier fits
// left there.
class FitSolver {
public:
    static constexpr int kSlots = 25;      // coefficient slots 1..25
    static constexpr int kTermSlots = 10;  // term functions given by the caller

    using Coefficients = std::array<double, kSlots + 1>;  // index 0 unused

    // `Solve`. x and y hold the n points (0-based). Refused (nothing returned,
    // `Success` false, the last fit kept) when there is no point, the lengths
    // differ, the solver is busy, or the order leaves no slot for the standard
    // deviation (over 24 terms; its slots are cleared). Otherwise returns a copy
    // of the coefficient table; `Success` tells whether the fit completed. A
    // singular system or a value that is not finite fails the fit: slots
    // 1..m + 1 become 0.
    std::optional<Coefficients> Solve(const std::vector<double>& x, const std::vector<double>& y,
                                      const FitOrder& order, const TermFunction& functionY,
                                      const std::vector<TermFunction>& fx);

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
    int termCount() const { return m_termCount; }
    int resultTerms() const { return m_resultTerms; }
    int pointCount() const { return static_cast<int>(m_xData.size()); }
    const TermFunction& fitFunctionY() const { return m_fitFunctionY; }
    // Slot 1..25; an unset slot outside.
    const TermFunction& termFunction(int slot) const;
    const Coefficients& coefficients() const { return m_coefficients; }
    // Points and fitted values of the last accepted call, 0-based.
    const std::vector<float>& xData() const { return m_xData; }
    const std::vector<float>& yData() const { return m_yData; }
    const std::vector<float>& yCalc() const { return m_yCalc; }

private:
    bool solveNumeric(const std::vector<double>& x, const std::vector<double>& y, int m);
    void solveSummary(const QString& word);
    void failNumeric(int m);

    float m_sigma = 0.0f;
    bool m_success = false;
    bool m_busy = false;
    std::array<TermFunction, kSlots + 1> m_termFunctions{};
    TermFunction m_fitFunctionY;
    int m_termCount = 0;
    Coefficients m_coefficients{};
    std::vector<float> m_xData;
    std::vector<float> m_yData;
    std::vector<float> m_yCalc;
    int m_resultTerms = 0;
    std::vector<double> m_basis;  // term values by point, reused from call to call
    std::function<void()> m_acceptedHook;
};

}  // namespace advanced
