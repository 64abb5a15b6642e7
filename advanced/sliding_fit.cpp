/*
 * Keeps the newest points of a growing series in a window and fits a method's terms to them each
 * time the window moves. Each call to fit first settles the window, by one push with its pops or
 * by a full reread, and then hands a result or a failure to the solver through takeFit.
 * Polynomials are solved from running sums of powers and summaries from running sums, two queues
 * and a sorted copy, while other term sets are worked out from all points of the window. The
 * solver is given this object as the source of the shown points, so releasePoints has to come
 * before anything they are read from changes. What fillFitPoints returns therefore belongs to the
 * last fit, with the shift saved then.
 */
#include "advanced/sliding_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "advanced/fit_catalogue.h"

namespace advanced {

namespace {

// Room behind the window before it is moved back to the start of its arrays.
int slackFor(int wanted) { return std::clamp(wanted, 16, 4096); }

// The deviation from the running sums is the difference of two large sums;
// when it is this small a part of them, it is summed point by point.
constexpr double kCancellation = 1e-6;
// The sums are centred again when the newest point lies this many scales
// from their centre.
constexpr double kDrift = 2.5;

// Neumaier's compensated addition.
void addCompensated(double& sum, double& carry, double v) {
    // The true total is sum + carry, and both have to be passed on. With sum = 1e16 and v = 1, t
    // stays 1e16 and the lost 1 goes into carry. The branch takes the rounding error from the
    // larger operand, which also covers a v larger than the sum.
    const double t = sum + v;
    if (std::fabs(sum) >= std::fabs(v)) {
        carry += (sum - t) + v;
    } else {
        carry += (v - t) + sum;
    }
    sum = t;
}

}  // namespace

SlidingFit::SlidingFit(FitSolver& solver) : m_solver(solver) {}

SlidingFit::~SlidingFit() { m_solver.releasePoints(this); }

// With m_method null, the next fit finds a different method and configures everything again, so
// the modes and arrays may stay as they are here.
void SlidingFit::reset() {
    m_solver.releasePoints(this);
    m_method = nullptr;
    m_last = -1;
    m_count = 0;
    m_head = 0;
}

// Chooses how the method is fitted and sizes every array for it, so that moving the window later
// needs no new storage. It leaves the window empty; the fit that called it then rebuilds.
void SlidingFit::configure(const FitMethod& method, int wanted, const FitSeries& series,
                           quint64 key) {
    m_solver.releasePoints(this);
    // The method is recognised by its address. The terms and the mode worked out below stand until
    // another object is passed, another setting changes or reset is called.
    m_method = &method;
    m_wanted = wanted;
    m_key = key;
    m_xy = series.xy();
    m_fx.clear();
    for (double p : method.fx) m_fx.push_back(TermFunction::number(p));
    // Slots 1..: the terms as the solver takes them.
    m_terms.assign(std::size_t(FitSolver::kSlots + 1), TermFunction());
    for (std::size_t i = 0; i < m_fx.size() && i + 1 < m_terms.size(); ++i) m_terms[i + 1] = m_fx[i];

    m_degree = -1;
    m_onePass = nullptr;
    m_computable = computable(method);
    if (!method.order.numeric) {
        m_mode = Mode::Summary;
    } else {
        int slotOfPower[FitSolver::kTermSlots];
        // The running sums need Y as it is and at most four terms: a cubic fills the 4 x 4 matrix
        // and the four coefficients of solvePolynomialFromSums. A fifth term or a transformed Y
        // leads to the general way.
        const bool plain = method.functionY.kind == TermFunction::Kind::Number &&
                           method.functionY.power == 1.0 && method.order.terms <= 4 &&
                           int(m_fx.size()) >= method.order.terms;
        if (plain && polynomialTerms(m_terms.data(), method.order.terms, slotOfPower)) {
            m_mode = Mode::Polynomial;
            m_degree = method.order.terms - 1;
        } else {
            m_mode = Mode::General;
            configureOnePass(method);
        }
    }

    // For wanted = 100 this gives 200 places, so the points are moved back only about once in a
    // hundred steps. The slack of at least 16 also holds the one extra point present between a
    // push and its pops.
    const std::size_t capacity = std::size_t(std::max(wanted, 1) + slackFor(wanted));
    m_t.assign(capacity, 0.0);
    m_y.assign(capacity, 0.0);
    if (m_onePass) {
        // One row of term values for each point, written by the one-pass fit without a bounds
        // check; the row count has to cover the largest window.
        m_basis.assign(capacity * std::size_t(method.order.terms), 0.0);
        m_work.fitted.reserve(capacity);
        m_work.qr.norms.reserve(std::size_t(method.order.terms));
    }
    if (m_mode == Mode::Summary) {
        m_minQueue.assign(capacity, Candidate{0, 0.0f});
        m_maxQueue.assign(capacity, Candidate{0, 0.0f});
        m_sorted.clear();
        m_sorted.reserve(capacity);
    }
    // An empty window with m_last = -1 cannot be followed on from, which forces fit to rebuild
    // before it uses the new arrays.
    m_head = 0;
    m_count = 0;
    m_last = -1;
}

// Each early return leaves m_onePass null, as configure set it, and the fit then goes through
// fitTerms. The powers are compared exactly, so only these five values of a term qualify.
void SlidingFit::configureOnePass(const FitMethod& method) {
    const int m = method.order.terms;
    int slotOfPower[FitSolver::kTermSlots];
    // A polynomial over a transformed Y is solved centred by the solver.
    if (m < 1 || m > 3 || int(m_fx.size()) < m || polynomialTerms(m_terms.data(), m, slotOfPower))
        return;
    const TermFunction& fy = method.functionY;
    if (fy.kind != TermFunction::Kind::Number || (fy.power != 1.0 && fy.power != -1.0)) return;
    for (int j = 0; j < m; ++j) {
        const TermFunction& f = m_fx[std::size_t(j)];
        if (f.kind != TermFunction::Kind::Number) return;
        const double p = f.power;
        if (p == 0.0) {
            m_powers[j] = Power::One;
        } else if (p == 1.0) {
            m_powers[j] = Power::X;
        } else if (p == 0.5) {
            m_powers[j] = Power::Root;
        } else if (p == -1.0) {
            m_powers[j] = Power::Inverse;
        } else if (p == -0.5) {
            m_powers[j] = Power::InverseRoot;
        } else {
            return;
        }
    }
    m_inverseY = fy.power == -1.0;
    m_onePass = onePassFor(m_powers, m);
}

// ---- the window ----------------------------------------------------------------

void SlidingFit::clearRunning() {
    std::fill(std::begin(m_sumU), std::end(m_sumU), 0.0);
    std::fill(std::begin(m_sumUY), std::end(m_sumUY), 0.0);
    m_sumYY = 0.0;
    std::fill(std::begin(m_sum), std::end(m_sum), 0.0);
    std::fill(std::begin(m_sumCarry), std::end(m_sumCarry), 0.0);
    // Resetting the indices is enough to empty the queues; old candidates stay in the arrays until
    // they are overwritten.
    m_minHead = m_maxHead = m_minSize = m_maxSize = 0;
    m_sorted.clear();
}

// Reads the points first to last from the series again. A last below first gives an empty window,
// as when no point has been recorded.
void SlidingFit::rebuild(int first, int last, const FitSeries& series) {
    m_solver.releasePoints(this);
    m_head = 0;
    m_count = 0;
    m_first = first;
    m_last = first - 1;
    const int n = std::max(0, last - first + 1);
    for (int i = 0; i < n; ++i) {
        series.point(first + i, m_t[std::size_t(i)], m_y[std::size_t(i)]);
    }
    // The count has to be set before anchorSums, which reads the window through it.
    m_count = n;
    m_last = last;
    anchorSums();
    // Only a reread restarts this count. The new centring that fit does on drift leaves it alone,
    // so drift does not put off the next reread.
    m_sinceRebuild = 0;
    ++m_rebuilds;
}

// Works out all running values afresh from the stored points, without reading the series. This is
// the only place where the centre and scale change, because the sums have meaning only for the
// centre they were added with.
void SlidingFit::anchorSums() {
    clearRunning();
    if (m_mode == Mode::Polynomial) {
        double lo = 0.0;
        double hi = 0.0;
        double ySum = 0.0;
        for (int i = 0; i < m_count; ++i) {
            const double t = windowT(i);
            lo = i == 0 ? t : std::min(lo, t);
            hi = i == 0 ? t : std::max(hi, t);
            ySum += windowY(i);
        }
        // Half the range as scale puts u in -1 .. 1: for x = 600 .. 700 the centre is 650 and the
        // scale 50. A single point or equal x would give a scale of 0, so 1 is taken instead.
        m_centre = lo + (hi - lo) / 2.0;
        m_scale = hi > lo ? (hi - lo) / 2.0 : 1.0;
        m_yCentre = m_count > 0 ? ySum / m_count : 0.0;
        for (int i = 0; i < m_count; ++i) addToSums(windowT(i), windowY(i), 1.0);
    } else if (m_mode == Mode::Summary) {
        const int count = m_count;
        const int first = m_first;
        for (int i = 0; i < count; ++i) {
            const float v = static_cast<float>(windowY(i));
            addCompensated(m_sum[0], m_sumCarry[0], v);
            addCompensated(m_sum[1], m_sumCarry[1], std::fabs(v));
        }
        // Queues: rebuilt in one pass each.
        int minSize = 0;
        int maxSize = 0;
        // An older value that is no better than a newer one can never be the extreme again, since
        // it leaves the window first. For 5, 3, 4 the minimum queue ends as 3, 4 and the maximum
        // queue as 5, 4; the fronts are the extremes.
        for (int i = 0; i < count; ++i) {
            const float v = static_cast<float>(windowY(i));
            while (minSize > 0 && m_minQueue[std::size_t(minSize - 1)].value >= v) --minSize;
            m_minQueue[std::size_t(minSize++)] = {first + i, v};
            while (maxSize > 0 && m_maxQueue[std::size_t(maxSize - 1)].value <= v) --maxSize;
            m_maxQueue[std::size_t(maxSize++)] = {first + i, v};
        }
        m_minHead = 0;
        m_maxHead = 0;
        m_minSize = minSize;
        m_maxSize = maxSize;
        m_sorted.resize(std::size_t(count));
        // Narrowed to float exactly as in push and popOldest, which lets popOldest find the value
        // again by equality.
        for (int i = 0; i < count; ++i) m_sorted[std::size_t(i)] = static_cast<float>(windowY(i));
        std::sort(m_sorted.begin(), m_sorted.end());
    }
}

// Adds a point with sign 1 and takes it off with sign -1. The sign sits in p and so reaches every
// power: u = 2 taken off a straight line subtracts 1, 2 and 4 from m_sumU. Powers up to twice the
// degree are needed because the matrix holds products of two terms.
void SlidingFit::addToSums(double t, double y, double sign) {
    const double u = (t - m_centre) / m_scale;
    const double dy = y - m_yCentre;
    double p = sign;
    for (int k = 0; k <= 2 * m_degree; ++k) {
        m_sumU[k] += p;
        if (k <= m_degree) m_sumUY[k] += p * dy;
        p *= u;
    }
    m_sumYY += sign * dy * dy;
}

// Appends the point that follows m_last and brings the running values up to date. The oldest point
// is left in place; fit removes it afterwards with popOldest.
void SlidingFit::push(double t, double y, int index) {
    m_solver.releasePoints(this);
    // Since the arrays are at least 16 places longer than the window, m_head is above 0 here and
    // the move always makes room.
    if (m_head + m_count >= int(m_t.size())) {
        // The window goes back to the start of its arrays.
        std::memmove(m_t.data(), m_t.data() + m_head, sizeof(double) * std::size_t(m_count));
        std::memmove(m_y.data(), m_y.data() + m_head, sizeof(double) * std::size_t(m_count));
        m_head = 0;
    }
    m_t[std::size_t(m_head + m_count)] = t;
    m_y[std::size_t(m_head + m_count)] = y;
    ++m_count;
    m_last = index;
    if (m_count == 1) m_first = index;
    ++m_sinceRebuild;
    if (m_mode == Mode::Polynomial) {
        addToSums(t, y, 1.0);
    } else if (m_mode == Mode::Summary) {
        const float v = static_cast<float>(y);
        addCompensated(m_sum[0], m_sumCarry[0], v);
        addCompensated(m_sum[1], m_sumCarry[1], std::fabs(v));
        // Here size is the end position in the array, not the number of candidates, which lie from
        // head up to size. They are moved to the front only when the end is reached; there are
        // never more of them than points, so room is left.
        auto compact = [&](std::vector<Candidate>& q, int& head, int& size) {
            if (size < int(q.size())) return;
            std::memmove(q.data(), q.data() + head, sizeof(Candidate) * std::size_t(size - head));
            size -= head;
            head = 0;
        };
        compact(m_minQueue, m_minHead, m_minSize);
        compact(m_maxQueue, m_maxHead, m_maxSize);
        while (m_minSize > m_minHead && m_minQueue[std::size_t(m_minSize - 1)].value >= v) --m_minSize;
        m_minQueue[std::size_t(m_minSize++)] = {index, v};
        while (m_maxSize > m_maxHead && m_maxQueue[std::size_t(m_maxSize - 1)].value <= v) --m_maxSize;
        m_maxQueue[std::size_t(m_maxSize++)] = {index, v};
        m_sorted.insert(std::upper_bound(m_sorted.begin(), m_sorted.end(), v), v);
    }
}

// Undoes what push did for the oldest point, using the stored copy and not the series. Rounding
// leaves a small remainder in the sums, which the regular reread clears.
void SlidingFit::popOldest() {
    if (m_count == 0) return;
    m_solver.releasePoints(this);
    const double t = windowT(0);
    const double y = windowY(0);
    ++m_head;
    --m_count;
    // Has to go up before the queues are trimmed, because candidates with an index below m_first
    // are the ones that leave.
    ++m_first;
    if (m_mode == Mode::Polynomial) {
        addToSums(t, y, -1.0);
    } else if (m_mode == Mode::Summary) {
        const float v = static_cast<float>(y);
        addCompensated(m_sum[0], m_sumCarry[0], -double(v));
        addCompensated(m_sum[1], m_sumCarry[1], -std::fabs(double(v)));
        while (m_minHead < m_minSize && m_minQueue[std::size_t(m_minHead)].index < m_first) ++m_minHead;
        while (m_maxHead < m_maxSize && m_maxQueue[std::size_t(m_maxHead)].index < m_first) ++m_maxHead;
        // Removes one copy only: with 2, 3, 3 in the window and a 3 leaving, 2, 3 remain.
        const auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), v);
        if (at != m_sorted.end() && *at == v) m_sorted.erase(at);
    }
}

// ---- the fit -------------------------------------------------------------------

void SlidingFit::fit(const FitMethod& method, int wanted, int lastIndex, const FitSeries& series,
                     quint64 sourceKey, double xOffset) {
    // Negative arguments count as 0. A wanted of 0 puts first behind lastIndex, so the window is
    // empty and the fit ends as NoPoints.
    wanted = std::max(wanted, 0);
    lastIndex = std::max(lastIndex, 0);
    if (&method != m_method || wanted != m_wanted || sourceKey != m_key ||
        series.xy() != m_xy) {
        configure(method, wanted, series, sourceKey);
    }
    if (!m_computable) {
        m_solver.releasePoints(this);
        m_span = FitWindowSpan{};
        FitFailure why;
        why.kind = FitFailure::Kind::NoComputation;
        why.terms = method.order.numeric ? method.order.terms : 1;
        m_solver.takeFit(method, m_fx, why, nullptr, 0.0, this);
        return;
    }
    // Point 0 is never part of the window, because it can serve as the time origin below. For
    // lastIndex = 250 and wanted = 100 the window is 151 .. 250; for lastIndex = 40 it is 1 .. 40.
    const int first = std::max(0, lastIndex - wanted) + 1;

    // The newest value still read as it was: otherwise the source changed
    // under the window (a new recording, a LOG file read back).
    bool followsOn = m_last >= 0 && m_count > 0 && (lastIndex == m_last || lastIndex == m_last + 1);
    if (followsOn) {
        double t = 0.0;
        double y = 0.0;
        series.point(m_last, t, y);
        // The comparison is exact because the same reading must give the same bits. A NaN never
        // equals itself, so a window ending in one is reread at the next call.
        followsOn = t == windowT(m_count - 1) && y == windowY(m_count - 1);
    }
    // Steps on by one point at a cost that does not include rereading the window. After
    // max(wanted, 16) such steps the other branch rereads it, which stops rounding errors from
    // piling up in the sums.
    if (followsOn && lastIndex == m_last + 1 && m_sinceRebuild < std::max(wanted, 16)) {
        double t = 0.0;
        double y = 0.0;
        series.point(lastIndex, t, y);
        push(t, y, lastIndex);
        while (m_count > 0 && m_first < first) popOldest();
        // With centre 650 and scale 50, a new point beyond 775 causes new centring. Further out
        // the high powers would swamp the sums: a cubic already adds 2.5^6, about 244, at the
        // limit.
        if (m_mode == Mode::Polynomial && m_count > 0 &&
            std::fabs((t - m_centre) / m_scale) > kDrift) {
            m_solver.releasePoints(this);
            anchorSums();
        }
    } else if (!(followsOn && lastIndex == m_last && first == m_first)) {
        // Reached after a jump, a step back, a changed source or when a reread is due. An
        // unchanged window is kept, though its fit is still made again below.
        rebuild(first, lastIndex, series);
    }

    // The shown X is t - shift, which gives the point before the window the value xOffset. The
    // sums keep the unshifted t, so a shift that changes at every step does not disturb them.
    const double shift = m_xy ? 0.0 : series.time(first - 1) - xOffset;
    setSpan(series, shift, xOffset);
    m_solver.releasePoints(this);
    m_shownShift = shift;
    // Clears all three choices of fillFitPoints before the early return, so that an empty window
    // shows nothing of the previous fit.
    m_shownPoly.degree = -1;
    m_shownSummary = false;
    m_shownGeneral = false;

    if (m_count == 0) {
        FitFailure none;
        none.kind = FitFailure::Kind::NoPoints;
        none.terms = method.order.numeric ? method.order.terms : 1;
        m_solver.takeFit(method, m_fx, none, nullptr, 0.0, this);
        return;
    }
    switch (m_mode) {
        case Mode::Polynomial: {
            FitFailure why;
            fitPolynomial(shift, why);
            break;
        }
        case Mode::Summary:
            fitSummary();
            break;
        case Mode::General:
            fitGeneral(shift);
            break;
    }
}

// A time span begins at xOffset, the origin, and ends at the newest point. X values of an XY
// series may come in any order, so their smallest and largest are searched for.
void SlidingFit::setSpan(const FitSeries& series, double shift, double xOffset) {
    m_span.time = !series.xy();
    m_span.points = m_count;
    if (m_span.time) {
        m_span.from = xOffset;
        m_span.to = m_count > 0 ? windowT(m_count - 1) - shift : xOffset;
        return;
    }
    m_span.from = m_span.to = 0.0;
    for (int i = 0; i < m_count; ++i) {
        m_span.from = i == 0 ? windowT(i) : std::min(m_span.from, windowT(i));
        m_span.to = i == 0 ? windowT(i) : std::max(m_span.to, windowT(i));
    }
}

// Element (i, j) of the matrix is the sum of u^(i + j), so the running sums supply it without
// visiting the points. False means that the pivots became too small; m_shownPoly is then untouched
// and fitPolynomial solves from the points.
bool SlidingFit::solvePolynomialFromSums(double shift) {
    const int k = m_degree + 1;
    double G[16] = {};
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) G[i * k + j] = m_sumU[i + j];
    double b[4] = {};
    if (lsq::solveSmall(G, m_sumUY, k, b) < lsq::kWellConditioned) return false;

    // Sum of squares about the fit: Q - 2 b.h + b.G.b, unless that is mostly
    // cancellation, then point by point.
    double bh = 0.0;
    double bGb = 0.0;
    for (int i = 0; i < k; ++i) {
        bh += b[i] * m_sumUY[i];
        for (int j = 0; j < k; ++j) bGb += b[i] * G[i * k + j] * b[j];
    }
    double rss = m_sumYY - 2.0 * bh + bGb;
    // Written with a negation so that a NaN and an m_sumYY of 0 also take the point-by-point way.
    // With m_sumYY = 100, a result of 0.0001 or less is recomputed.
    if (!(rss > kCancellation * m_sumYY)) {
        rss = 0.0;
        for (int i = 0; i < m_count; ++i) {
            const double u = (windowT(i) - m_centre) / m_scale;
            double f = 0.0;
            for (int p = m_degree; p >= 0; --p) f = f * u + b[p];
            const double d = (windowY(i) - m_yCentre) - f;
            rss += d * d;
        }
    }
    lsq::CentredPoly& poly = m_shownPoly;
    poly.degree = m_degree;
    // Moving the centre by the shift is all that is needed, since (X - (centre - shift)) / scale
    // equals (t - centre) / scale. With centre 650 and shift 600 the polynomial is centred at 50,
    // with the same coefficients.
    poly.centre = m_centre - shift;
    poly.scale = m_scale;
    for (int i = 0; i < k; ++i) poly.b[i] = b[i];
    // The sums hold Y less m_yCentre, so the constant term gets it back.
    poly.b[0] += m_yCentre;
    m_shownSigma = std::sqrt(std::max(rss, 0.0) / m_count);
    return true;
}

// Tries the running sums first and falls back to a fit of the points themselves. Success or
// failure, takeFit is called exactly once, at the end.
bool SlidingFit::fitPolynomial(double shift, FitFailure& why) {
    const int terms = m_degree + 1;
    why = FitFailure{};
    why.terms = terms;
    why.points = m_count;
    bool solved = false;
    if (m_count >= terms && solvePolynomialFromSums(shift)) {
        solved = true;
        ++m_runningFits;
    } else if (m_count >= terms) {
        // Nearly singular sums: the window afresh, in its own centre and scale.
        m_x.resize(std::size_t(m_count));
        m_yWork.resize(std::size_t(m_count));
        for (int i = 0; i < m_count; ++i) {
            m_x[std::size_t(i)] = windowT(i) - shift;
            m_yWork[std::size_t(i)] = windowY(i);
        }
        lsq::Singular singular = lsq::Singular::None;
        solved = lsq::fitCentredPoly(m_x.data(), m_yWork.data(), m_count, m_degree, m_shownPoly,
                                     m_qr, m_design, m_rhs, &singular);
        if (solved) {
            double rss = 0.0;
            for (int i = 0; i < m_count; ++i) {
                const double d = m_yWork[std::size_t(i)] - m_shownPoly.at(m_x[std::size_t(i)]);
                rss += d * d;
            }
            m_shownSigma = std::sqrt(rss / m_count);
        } else {
            why = failureOf(singular, terms, m_x.data(), m_count, 0);
        }
    } else {
        why.kind = FitFailure::Kind::FewerPoints;
    }

    double values[4] = {};
    if (solved) {
        double raw[4] = {};
        m_shownPoly.rawCoefficients(raw);
        bool finite = std::isfinite(m_shownSigma);
        // Term i of the method has the power fx[i].
        for (int i = 0; i < terms; ++i) {
            // The coefficients are put in the method's order: for fx = {1, 0}, values[0] is the
            // slope raw[1] and values[1] the constant raw[0].
            values[i] = raw[int(m_method->fx[std::size_t(i)])];
            finite = finite && std::isfinite(values[i]);
        }
        // A fit that is finite in the centred variable can still overflow when converted to powers
        // of x, so the converted values are checked and the whole fit is given up if one fails.
        if (!finite) {
            solved = false;
            why.kind = FitFailure::Kind::NotFinite;
        }
    }
    if (!solved) m_shownPoly.degree = -1;
    m_solver.takeFit(*m_method, m_fx, why, values, m_shownSigma, this);
    return solved;
}

void SlidingFit::fitSummary() {
    // A window holds at least one value here: both queues have a candidate.
    SummaryWindow w;
    w.count = m_count;
    w.sum = m_sum[0];
    w.sumCarry = m_sumCarry[0];
    w.absSum = m_sum[1];
    w.absCarry = m_sumCarry[1];
    w.min = m_minQueue[std::size_t(m_minHead)].value;
    w.max = m_maxQueue[std::size_t(m_maxHead)].value;
    w.sorted = m_sorted.data();
    w.sortedCount = int(m_sorted.size());
    double values[2] = {0.0, 0.0};
    m_method->summary.running(w, values);
    m_shownSummary = true;
    // A summary has one value for the whole window, and fillFitPoints gives it to each point as
    // the fitted Y.
    m_shownValue = static_cast<float>(values[0]);
    FitFailure none;
    m_solver.takeFit(*m_method, m_fx, none, values, 0.0, this);
}

void SlidingFit::fitGeneral(double shift) {
    // The one-pass fit returns true only after it has called takeFit itself, even with a failure.
    // When it returns false nothing has been handed over, and the solver's way below does it.
    if (m_onePass && (this->*m_onePass)(shift)) return;

    m_x.resize(std::size_t(m_count));
    m_yWork.resize(std::size_t(m_count));
    for (int i = 0; i < m_count; ++i) {
        m_x[std::size_t(i)] = windowT(i) - shift;
        m_yWork[std::size_t(i)] = windowY(i);
    }
    const int m = m_method->order.terms;
    double c[FitSolver::kSlots] = {};
    double sigma = 0.0;
    FitFailure why;
    m_shownGeneral = fitTerms(m_terms.data(), m, m_method->functionY, m_x.data(), m_yWork.data(),
                              m_count, c, sigma, why, m_work);
    m_solver.takeFit(*m_method, m_fx, why, c, sigma, this);
}

namespace {

// A value as the solver's term functions give it: 0 where it has none.
inline double finiteOr0(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

// The terms of one point, for terms whose powers are known when compiled:
// what the powers share (the root, the reciprocal) is taken once, and every
// value is kept in registers for the sums.
template <SlidingFit::Power... P>
struct SlidingFit::Terms {
    static constexpr int M = int(sizeof...(P));
    // The reciprocal root is taken as 1 / root, so it needs the root as well.
    static constexpr bool kRoot = ((P == Power::Root || P == Power::InverseRoot) || ...);
    static constexpr bool kInverse = ((P == Power::Inverse) || ...);

    // Fills v in the order of the powers, as a comma fold runs from left to right. For One, X,
    // InverseRoot and x = 4 it gives 1, 4, 0.5; at x = 0 the reciprocal root is infinite and
    // becomes 0.
    static void of(double x, double* v) {
        const double root = kRoot ? std::sqrt(x) : 0.0;
        const double inverse = kInverse ? 1.0 / x : 0.0;
        int j = 0;
        ((v[j++] = finiteOr0(value<P>(x, root, inverse))), ...);
    }

    template <Power Q>
    static double value(double x, double root, double inverse) {
        switch (Q) {
            case Power::One:
                return 1.0;
            case Power::X:
                return x;
            case Power::Root:
                return root;
            case Power::Inverse:
                return inverse;
            case Power::InverseRoot:
                break;
        }
        return 1.0 / root;
    }
};

template <class T>
bool SlidingFit::fitTermsInOnePass(double shift) {
    // The same numbers as the solver's own fit of these terms (fitTerms):
    // each term as its basis function gives it, the products of the normal
    // equations summed point by point in the same order, the same solution
    // of them; only where that fit would go on differently (a failure, or
    // reflections for equations that lose digits) does it take over.
    constexpr int M = T::M;
    const int n = m_count;
    if (n < M) return false;
    const double* t = m_t.data() + m_head;
    const double* y = m_y.data() + m_head;
    double* basis = m_basis.data();  // the terms of point i at M * i
    const bool inverseY = m_inverseY;
    double g[M * M] = {};
    double p[M] = {};
    double seen[M];
    int distinct = 0;
    for (int r = 0; r < n; ++r) {
        const double x = t[r] - shift;
        // Counts different x only until there are M of them, which is enough to know that the
        // terms can be told apart by x; later points skip the search.
        if (distinct < M) {
            bool known = false;
            for (int k = 0; k < distinct && !known; ++k) known = seen[k] == x;
            if (!known) seen[distinct++] = x;
        }
        double* v = basis + std::size_t(M) * std::size_t(r);
        T::of(x, v);
        const double yr = finiteOr0(inverseY ? 1.0 / y[r] : y[r]);
        // Unrolled whole, so that the sums stay in registers.
#pragma GCC unroll 4
        for (int i = 0; i < M; ++i) {
            p[i] += v[i] * yr;
#pragma GCC unroll 4
            for (int j = 0; j <= i; ++j) g[i * M + j] += v[i] * v[j];
        }
    }
    // With fewer different x than terms there is no unique solution, and fitTerms is left to
    // report the reason. A single term needs no second x.
    if (M >= 2 && distinct < M) return false;
    double G[M * M];
    double h[M];
    for (int i = 0; i < M; ++i) {
        if (g[i * M + i] == 0.0) return false;
        h[i] = p[i];
        // Only the lower triangle was summed; the matrix is symmetric, so it is mirrored here.
        for (int j = 0; j <= i; ++j) G[i * M + j] = G[j * M + i] = g[i * M + j];
    }
    double c[FitSolver::kSlots] = {};
    if (!lsq::solveNormal(G, h, M, c, m_work.qr)) return false;

    // The fitted values back through the Y transform, and the deviation of
    // the Y values as given.
    const TermFunction& fy = m_method->functionY;
    m_work.fitted.resize(std::size_t(n));
    double* fitted = m_work.fitted.data();
    double sum = 0.0;
    bool finite = true;
    for (int k = 0; k < n; ++k) {
        const double* v = basis + std::size_t(M) * std::size_t(k);
        double f = 0.0;
#pragma GCC unroll 4
        for (int i = 0; i < M; ++i) f += v[i] * c[i];
        // Checked before the Y transform is undone, because an infinite f could turn into a
        // harmless-looking 0 there.
        finite = finite && std::isfinite(f);
        if (inverseY) f = inverseTransformY(fy, f);
        fitted[k] = f;
        const double d = y[k] - f;
        sum += d * d;
    }
    const double sigma = std::sqrt(std::fabs(sum) / n);
    for (int i = 0; i < M; ++i) finite = finite && std::isfinite(c[i]);
    FitFailure why;
    if (!finite || !std::isfinite(sigma)) {
        why.kind = FitFailure::Kind::NotFinite;
        why.terms = M;
        why.points = n;
    }
    // A result that is not finite is reported as a failure here and not passed to fitTerms, and
    // fillFitPoints then shows 0 for the fitted values.
    m_shownGeneral = why.kind == FitFailure::Kind::None;
    ++m_onePassFits;
    m_solver.takeFit(*m_method, m_fx, why, c, sigma, this);
    return true;
}

// The order of the terms counts: One, Root has an entry, while Root, One finds none and gives
// null. Each entry is a separate instance of the fit with its powers fixed at compile time.
SlidingFit::OnePass SlidingFit::onePassFor(const Power* powers, int m) {
    // The square-root and reciprocal fits of the catalogue; any other set of
    // these powers goes to the solver.
    using P = Power;
    struct Shape {
        int m;
        P powers[3];
        OnePass solve;
    };
    static const Shape shapes[] = {
        {3, {P::One, P::X, P::Root}, &SlidingFit::fitTermsInOnePass<Terms<P::One, P::X, P::Root>>},
        {2, {P::One, P::Root}, &SlidingFit::fitTermsInOnePass<Terms<P::One, P::Root>>},
        {3, {P::One, P::X, P::Inverse}, &SlidingFit::fitTermsInOnePass<Terms<P::One, P::X, P::Inverse>>},
        {3,
         {P::One, P::X, P::InverseRoot},
         &SlidingFit::fitTermsInOnePass<Terms<P::One, P::X, P::InverseRoot>>},
        {2, {P::One, P::Inverse}, &SlidingFit::fitTermsInOnePass<Terms<P::One, P::Inverse>>},
        {2, {P::One, P::InverseRoot}, &SlidingFit::fitTermsInOnePass<Terms<P::One, P::InverseRoot>>},
        {3,
         {P::One, P::Inverse, P::InverseRoot},
         &SlidingFit::fitTermsInOnePass<Terms<P::One, P::Inverse, P::InverseRoot>>},
        {2, {P::Inverse, P::InverseRoot}, &SlidingFit::fitTermsInOnePass<Terms<P::Inverse, P::InverseRoot>>},
    };
    for (const Shape& shape : shapes) {
        // Only the first m powers are compared, so the unset third power of a two-term entry has
        // no effect.
        if (shape.m == m && std::equal(powers, powers + m, shape.powers)) return shape.solve;
    }
    return nullptr;
}

// ---- the points of the fit the solver shows ----------------------------------------------

int SlidingFit::fitPointCount() const { return m_count; }

void SlidingFit::fillFitPoints(std::vector<float>& x, std::vector<float>& y,
                               std::vector<float>& yCalc) const {
    const std::size_t n = std::size_t(m_count);
    x.resize(n);
    y.resize(n);
    yCalc.resize(n);
    for (int i = 0; i < m_count; ++i) {
        // Uses the shift saved by the last fit, so X agrees with the coefficients handed to the
        // solver.
        const double X = windowT(i) - m_shownShift;
        x[std::size_t(i)] = static_cast<float>(X);
        y[std::size_t(i)] = static_cast<float>(windowY(i));
        float fitted = 0.0f;
        if (m_shownSummary) {
            fitted = m_shownValue;
        } else if (m_shownPoly.degree >= 0) {
            fitted = static_cast<float>(m_shownPoly.at(X));
        } else if (m_shownGeneral) {
            // The fitted values are stored by position in the window, oldest first, which matches
            // i only while the window is the one that was fitted.
            fitted = static_cast<float>(m_work.fitted[std::size_t(i)]);
        }
        yCalc[std::size_t(i)] = fitted;
    }
}

}  // namespace advanced
