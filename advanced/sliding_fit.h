#pragma once

#include <QtGlobal>
#include <vector>

#include "advanced/fit_solver.h"
#include "advanced/least_squares.h"

namespace advanced {

struct FitMethod;

// The values a fit row's window is taken from: a column of the data buffer or
// a pen of a chart window.
class FitSeries {
public:
    virtual ~FitSeries() = default;
    // Source index i: Y, and the X basis t: the time in seconds of the
    // recording for a fit over time, the X value in an X-Y chart.
    virtual void point(int index, double& t, double& y) const = 0;
    // The time in seconds of source index i (the row before a window is its
    // X origin); unused in an X-Y chart.
    virtual double time(int index) const = 0;
    // X is the value of the chart's pen 0, not a time.
    virtual bool xy() const = 0;
};

// The X of a window: from the X of the row before it (a fit over time) or
// from its smallest X (an X-Y chart) to its newest or largest X.
struct FitWindowSpan {
    bool time = true;
    int points = 0;
    double from = 0.0;
    double to = 0.0;
};

// One fit row's window over its source and what its fit keeps between rows,
// so that a new data row costs a few operations, not a pass over the window:
//  - polynomials (mean, line, 2nd and 3rd order): the sums of the normal
//    equations in the time taken about a fixed centre and scale, the newest
//    point added and the one leaving the window subtracted, solved in that
//    well-conditioned variable;
//  - summaries: compensated running sums of the values and of their
//    magnitudes, queues of the candidates for the smallest and the largest
//    value and the window kept in order, from which the method's own running
//    computation takes its statistic;
//  - the other fits (square roots, reciprocals) take their X anew from the
//    row before the window at every row, so their sums cannot slide (a
//    square root or reciprocal of a moved X is no sum of the old ones): they
//    are solved afresh over the window this object keeps, in one pass over
//    it that forms the terms and the sums of their normal equations together
//    and one that sums the deviations, into buffers sized with the window
//    (the same sums and solution as the solver's own fit of those terms,
//    which takes over wherever that pass would not give its result).
// Every `W` rows, when the index does not follow on, when the newest value
// read no longer matches the source, or when the window has drifted far from
// the centre of the sums, the window is read again and the sums rebuilt from
// it, which bounds their rounding and follows any change of the source.
// Buffers are sized when the window size is set.
//
// The fit goes into the program's solver, as `Solve` would leave it; the
// solver reads the points back from here only when the fit window draws them.
class SlidingFit : public FitPoints {
public:
    // The powers of the terms that a fit solved in one pass takes.
    enum class Power : unsigned char { One, X, Root, Inverse, InverseRoot };

    explicit SlidingFit(FitSolver& solver);
    ~SlidingFit() override;
    SlidingFit(const SlidingFit&) = delete;
    SlidingFit& operator=(const SlidingFit&) = delete;

    // The fit of `method` over the `wanted` newest source values up to index
    // `lastIndex` (fewer at the start of the source), X taken from the row
    // before the window plus `xOffset`, or in an X-Y chart from pen 0.
    // `sourceKey` names the source: a change of it starts the window afresh.
    // The solver then holds the fit (or why there is none: a method without
    // its computation is refused).
    void fit(const FitMethod& method, int wanted, int lastIndex, const FitSeries& series,
             quint64 sourceKey, double xOffset);

    // The window of the last fit.
    const FitWindowSpan& span() const { return m_span; }
    // The polynomial of the last fit in its centred form, for results that
    // are better taken from it than from the powers of X (the inflection of
    // a cubic); degree -1 when the last fit was no polynomial or failed.
    const lsq::CentredPoly& polynomial() const { return m_shownPoly; }
    // Rows whose fit was taken from the running sums, and window reads.
    int runningFits() const { return m_runningFits; }
    int rebuilds() const { return m_rebuilds; }
    // Rows whose square-root or reciprocal fit was solved in one pass.
    int onePassFits() const { return m_onePassFits; }

    // Forget the window: the next fit reads it again.
    void reset();

    // --- FitPoints ---
    int fitPointCount() const override;
    void fillFitPoints(std::vector<float>& x, std::vector<float>& y,
                       std::vector<float>& yCalc) const override;

private:
    enum class Mode { Polynomial, Summary, General };

    void configure(const FitMethod& method, int wanted, const FitSeries& series, quint64 key);
    // Whether the method's fit can be solved in one pass, and with what.
    void configureOnePass(const FitMethod& method);
    void rebuild(int first, int last, const FitSeries& series);
    void push(double t, double y, int index);
    void popOldest();
    void addToSums(double t, double y, double sign);
    void anchorSums();
    void clearRunning();
    void setSpan(const FitSeries& series, double shift, double xOffset);
    bool fitPolynomial(double shift, FitFailure& why);
    bool solvePolynomialFromSums(double shift);
    void fitSummary();
    void fitGeneral(double shift);
    // The one-pass solve of a fit whose terms T gives; false (nothing given
    // to the solver) where the solver's own fit must decide: fewer points or
    // different X than terms, a term 0 at every X, normal equations that lose
    // too many digits.
    template <class T>
    bool fitTermsInOnePass(double shift);
    double windowT(int i) const { return m_t[std::size_t(m_head + i)]; }
    double windowY(int i) const { return m_y[std::size_t(m_head + i)]; }

    FitSolver& m_solver;
    const FitMethod* m_method = nullptr;
    Mode m_mode = Mode::General;
    bool m_computable = false;  // the method has its computation
    int m_degree = -1;
    quint64 m_key = 0;
    int m_wanted = -1;
    bool m_xy = false;

    // The window: source indices m_first..m_last at m_head.. of the arrays.
    std::vector<double> m_t;
    std::vector<double> m_y;
    int m_head = 0;
    int m_count = 0;
    int m_first = 1;
    int m_last = -1;
    int m_sinceRebuild = 0;

    // Polynomial sums in u = (t - m_centre) / m_scale and y - m_yCentre.
    double m_centre = 0.0;
    double m_scale = 1.0;
    double m_yCentre = 0.0;
    double m_sumU[7] = {};
    double m_sumUY[4] = {};
    double m_sumYY = 0.0;

    // Summaries: compensated sums of y and |y|, candidate queues (source
    // index, value) of the smallest and the largest value, the sorted window.
    double m_sum[2] = {};
    double m_sumCarry[2] = {};
    struct Candidate {
        int index;
        float value;
    };
    std::vector<Candidate> m_minQueue;
    std::vector<Candidate> m_maxQueue;
    int m_minHead = 0;
    int m_minSize = 0;
    int m_maxHead = 0;
    int m_maxSize = 0;
    std::vector<float> m_sorted;

    // The fit that the solver shows, for its points.
    FitWindowSpan m_span;
    double m_shownShift = 0.0;
    lsq::CentredPoly m_shownPoly;
    double m_shownSigma = 0.0;
    float m_shownValue = 0.0f;
    bool m_shownSummary = false;
    bool m_shownGeneral = false;  // fitted values in m_work

    // Workspace of the fits solved afresh.
    std::vector<double> m_x;
    std::vector<double> m_yWork;
    std::vector<double> m_design;
    std::vector<double> m_rhs;
    lsq::QRWork m_qr;
    FitWorkspace m_work;
    std::vector<TermFunction> m_fx;
    std::vector<TermFunction> m_terms;  // slots 1..25 as the solver keeps them

    // The one-pass solve: the power of each term, Y taken as 1/Y, and the
    // terms of the window's points (term j of point i at j * stride + i).
    template <Power... P>
    struct Terms;
    using OnePass = bool (SlidingFit::*)(double);
    static OnePass onePassFor(const Power* powers, int m);
    OnePass m_onePass = nullptr;  // none: the solver's own fit
    Power m_powers[3] = {};
    bool m_inverseY = false;
    std::vector<double> m_basis;

    int m_runningFits = 0;
    int m_rebuilds = 0;
    int m_onePassFits = 0;
};

}  // namespace advanced
