/*
 * Runs one fit or summary over the newest values of a buffer column or a chart pen, and turns the
 * outcome into four float results or a reason. The method is looked up by its text, the source is
 * wrapped in a small series object, and the row's window fits it through the one solver that all
 * windows share. Success, failure and coefficients are then read back from that solver, so they
 * have to be taken before another row fits. A "Max slope" method takes its results from the
 * inflection point of the fitted cubic instead.
 */
#include "advanced/fit_engine.h"

#include <algorithm>
#include <cmath>

#include "advanced/advanced_services.h"
#include "advanced/fit_catalogue.h"
#include "charts/engine/chart_tables.h"
#include "recording/data_buffer.h"
#include "shell/text_limits.h"

namespace advanced {

namespace {

// Minutes of a time table in seconds; 0 outside the buffer.
double secondsOf(const recording::DataBuffer& buffer, int timeRow, int index) {
    if (!recording::DataBuffer::validRow(index)) return 0.0;
    const float minutes =
        timeRow > 0 ? buffer.AdvancedTime(timeRow, index) : buffer.rowTimes()[index];
    // Widened before the product, so that the float minutes are not rounded a second time: 0.5
    // minutes give 30 s.
    return double(minutes) * 60.0;
}

// A column of the data buffer over the row times (or an advanced row's times).
class BufferSeries : public FitSeries {
public:
    // The column is looked up once and only its pointer is kept, so a series must not outlive the
    // buffer. The pointer may be null; `point` then gives y = 0.
    BufferSeries(const recording::DataBuffer& buffer, const FitSource& source)
        : m_buffer(buffer), m_values(buffer.series(source.Graph, source.chn)),
          m_timeRow(source.timeRow) {}
    void point(int index, double& t, double& y) const override {
        const bool valid = m_values && recording::DataBuffer::validRow(index);
        y = valid ? double(m_values[index]) : 0.0;
        t = secondsOf(m_buffer, m_timeRow, index);
    }
    double time(int index) const override { return secondsOf(m_buffer, m_timeRow, index); }
    bool xy() const override { return false; }

private:
    const recording::DataBuffer& m_buffer;
    const float* m_values;
    int m_timeRow;
};

// A pen of a chart window, as the chart holds it; in an X-Y chart X is pen 0.
class PenSeries : public FitSeries {
public:
    PenSeries(const recording::DataBuffer& buffer, const FitCharts* charts,
              const FitSource& source, bool xy)
        : m_buffer(buffer), m_charts(charts), m_source(source), m_xy(xy) {}
    void point(int index, double& t, double& y) const override {
        y = value(m_source.chn, index);
        // In X-Y mode t is the value of pen 0 at the same index, in that pen's own unit, while
        // `time` still answers in seconds.
        t = m_xy ? value(0, index) : time(index);
    }
    double time(int index) const override { return secondsOf(m_buffer, m_source.timeRow, index); }
    bool xy() const override { return m_xy; }

private:
    double value(int chn, int index) const {
        // The charts are null until `setCharts` is called. A value that the chart does not have
        // also counts as 0, so the point itself stays in the series.
        if (!m_charts) return 0.0;
        return m_charts->ChartValue(m_source.Graph, chn, index).value_or(0.0f);
    }
    const recording::DataBuffer& m_buffer;
    const FitCharts* m_charts;
    FitSource m_source;
    bool m_xy;
};

// A change of the source (its kind, column or pen, time base, X-Y mode)
// starts a row's window afresh.
quint64 keyOf(const FitSource& s, bool xy) {
    // Each part has bits of its own: timeRow from 0, chn from 12, Graph from 20, X-Y at 39 and the
    // kind at 40. Buffer column 3, sub-index 2 and time row 5 give 3145728 + 8192 + 5 = 3153925.
    return (quint64(s.kind == FitSource::Kind::Pen) << 40) | (quint64(xy) << 39) |
           (quint64(quint16(s.Graph)) << 20) | (quint64(quint8(s.chn)) << 12) |
           quint64(quint16(s.timeRow));
}

QString pointsText(int n) {
    return n == 1 ? QStringLiteral("1 point") : QStringLiteral("%1 points").arg(n);
}

QString termText(const FitMethod* method, int term, const shell::DecimalChars& dc) {
    // Terms count from 1 here, as `failureOf` numbers them, while fx is indexed from 0.
    if (!method || term < 1 || term > int(method->fx.size())) return QStringLiteral("a term");
    const double p = method->fx[std::size_t(term - 1)];
    return QStringLiteral("x^") + shell::generalNumberText(p, 6, dc.decimal);
}

}  // namespace

QString fitFailureText(const FitOutcome& out, const shell::DecimalChars& dc) {
    // A reason set by `computeFit` itself goes before the solver's. With neither, as after a fit
    // that succeeded, the text is empty.
    if (!out.failure.isEmpty()) return out.failure;
    const FitFailure& f = out.why;
    auto number = [&](double v) { return shell::generalNumberText(v, 6, dc.decimal); };
    auto window = [&]() {
        if (out.span.points == 0) return QStringLiteral("none in the window");
        QString text = QStringLiteral("%1 in the window %2 .. %3")
                           .arg(out.span.points)
                           .arg(number(out.span.from), number(out.span.to));
        if (out.span.time) text += QStringLiteral(" s");
        return text;
    };
    switch (f.kind) {
        case FitFailure::Kind::None:
            break;
        case FitFailure::Kind::NoPoints:
        case FitFailure::Kind::FewerPoints:
            // At least one point is named even when the failure carries 0 terms. The number found
            // comes from the span, not from the failure.
            return pointsText(std::max(f.terms, 1)) + QStringLiteral(" needed, ") + window();
        case FitFailure::Kind::AllXEqual:
            return QStringLiteral("all X equal");
        case FitFailure::Kind::FewerDistinctX:
            return QStringLiteral("%1 different X needed, %2 in the window")
                .arg(f.terms)
                .arg(f.distinct);
        case FitFailure::Kind::ZeroTerm:
            return QStringLiteral("the term %1 is 0 at every X in the window")
                .arg(termText(out.method, f.term, dc));
        case FitFailure::Kind::DependentTerms:
            return QStringLiteral("the terms are not independent over the X in the window");
        case FitFailure::Kind::NotFinite:
            return QStringLiteral("the fit is too large for numbers");
        case FitFailure::Kind::Busy:
            return QStringLiteral("the solver was busy");
        case FitFailure::Kind::LengthsDiffer:
            return QStringLiteral("X and Y differ in number");
        case FitFailure::Kind::TooManyTerms:
        case FitFailure::Kind::NoTerms:
            return QStringLiteral("%1 terms cannot be fitted").arg(f.terms);
        case FitFailure::Kind::NoComputation:
            return out.method ? QStringLiteral("the fit method \"%1\" has no computation")
                                    .arg(shell::excerpt(out.method->name))
                              : QStringLiteral("the fit method has no computation");
    }
    return QString();
}

FitEngine::FitEngine(FitSolver& solver, const recording::DataBuffer& buffer,
                     const charts::ChartTables& tables)
    : m_solver(solver), m_buffer(buffer), m_tables(tables) {
    m_windows.reserve(kWindows);
    // One window for each index 0..64, since `computeFit` indexes this vector without asking for
    // its size.
    for (int k = 0; k < kWindows; ++k) m_windows.push_back(std::make_unique<SlidingFit>(solver));
}

void FitEngine::resetWindows() {
    // The methods kept in `m_methods` need no reset, because `methodOf` compares the text at every
    // call. The last results stay too.
    for (auto& w : m_windows) w->reset();
}

const FitEngine::KnownMethod& FitEngine::methodOf(int row, const QString& text) {
    // Rows outside 0..64 use the nearest entry: 70 takes 64 and -1 takes 0.
    KnownMethod& m = m_methods[std::size_t(std::clamp(row, 0, kWindows - 1))];
    // A text read from the table again shares its characters with the one kept.
    if (!m.known || !(m.text.isSharedWith(text) || m.text == text)) {
        m.text = text;
        // A null result is kept as well, so an unknown text is not searched for again with every
        // data row.
        m.method = findFitMethod(text);
        m.maxSlope = m.method && m.method->results == FitResults::SteepestPoint;
        m.known = true;
    }
    return m;
}

FitOutcome FitEngine::computeFit(int row, const QString& Method, float NrPoints, int LastIndex,
                                 const FitSource& source, float XOffset) {
    FitOutcome out;
    const KnownMethod& known = methodOf(row, Method);
    const FitMethod* method = known.method;
    out.method = method;
    if (!method) {
        out.failure = QStringLiteral("unknown fit method \"%1\"").arg(shell::excerpt(Method));
        return out;
    }
    // Limited before the cast, so that a huge count cannot leave the range of int. 7.9 gives 7;
    // 0.5, negative numbers, NaN and infinity give 0.
    const int wanted =
        std::isfinite(NrPoints) && NrPoints > 0.0f
            ? static_cast<int>(std::min(std::floor(NrPoints), float(recording::kMaxRow + 1)))
            : 0;
    const bool pen = source.kind == FitSource::Kind::Pen;
    const bool xy =
        pen && m_tables.ChartSettings(source.Graph, charts::chart_slot::kXYMode) != 0.0f;
    // Clamped exactly as in `methodOf`, so that a row's method and its window belong together.
    SlidingFit& fit = *m_windows[std::size_t(std::clamp(row, 0, kWindows - 1))];
    if (pen) {
        // The series is a temporary that ends with this statement, so the window must not hold on
        // to it.
        fit.fit(*method, wanted, LastIndex, PenSeries(m_buffer, m_charts, source, xy),
                keyOf(source, xy), XOffset);
    } else {
        fit.fit(*method, wanted, LastIndex, BufferSeries(m_buffer, source), keyOf(source, false),
                XOffset);
    }
    // Taken before the success test, because the text of a failure also tells what the window
    // held.
    out.span = fit.span();
    if (!m_solver.Success()) {
        out.why = m_solver.failure();
        return out;
    }
    auto a = [&](int k) { return m_solver.a(k).value_or(0.0); };

    if (known.maxSlope) {
        // The inflection point of the cubic, where its slope is extreme,
        // taken in the centred form the fit was solved in.
        const lsq::CentredPoly& poly = fit.polynomial();
        // Tested before the division by b[3] below.
        if (poly.degree != 3 || poly.b[3] == 0.0) {
            out.failure = QStringLiteral("the fitted cubic has no inflection point (d = 0)");
            return out;
        }
        // With u = (x - centre) / scale the second derivative 2 b2 + 6 b3 u is 0 at u = -b2 / (3
        // b3). For centre 10, scale 2, b2 = 3 and b3 = -1, u is 1 and xm is 12.
        const double xm = poly.centre - poly.scale * poly.b[2] / (3.0 * poly.b[3]);
        const double slope = poly.slopeAt(xm);
        const double value = poly.at(xm);
        // A tiny b[3] passes the test above and can still overflow the division.
        if (!std::isfinite(xm) || !std::isfinite(slope) || !std::isfinite(value)) {
            out.failure = QStringLiteral("the slope of the fitted cubic is not finite");
            return out;
        }
        // Results 1 to 4 are the slope, its X, the value there and the standard deviation, which
        // the solver keeps behind the four coefficients in slot 5.
        m_maxSlopeX = static_cast<float>(xm);
        out.results = {0.0f, static_cast<float>(slope), m_maxSlopeX, static_cast<float>(value),
                       static_cast<float>(a(5))};
    } else {
        // Results without meaning for the method stay 0 rather than carrying
        // what an earlier fit of any row left in the solver.
        const int channels = static_cast<int>(method->resultLines.size());
        // A method with two result lines takes a(1) and a(2) and leaves results 3 and 4 at 0;
        // lines after the fourth have no result.
        for (int k = 1; k <= channels && k <= 4; ++k) out.results[std::size_t(k)] = float(a(k));
    }
    out.ok = true;
    // Reached only by a fit with results, so every failure above leaves the previous ones in
    // `LastFit`.
    m_lastFit = out.results;
    return out;
}

}  // namespace advanced
