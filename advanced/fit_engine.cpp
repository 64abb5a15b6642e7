#include "advanced/fit_engine.h"

#include <algorithm>
#include <cmath>

#include "advanced/advanced_services.h"
#include "advanced/fit_catalogue.h"
#include "charts/engine/chart_tables.h"
#include "recording/data_buffer.h"

namespace advanced {

namespace {
const QString kMaxSlope = QStringLiteral("Max slope");
}  // namespace

FitEngine::FitEngine(FitSolver& solver, const recording::DataBuffer& buffer,
                     const charts::ChartTables& tables)
    : m_solver(solver), m_buffer(buffer), m_tables(tables) {}

void FitEngine::fillWindow(float NrPoints, int LastIndex, const FitSource& source, float XOffset) {
    const int wanted =
        std::isfinite(NrPoints) && NrPoints > 0.0f
            ? static_cast<int>(std::min(std::floor(NrPoints), float(recording::kMaxRow + 1)))
            : 0;
    const int start = std::max(0, LastIndex - wanted);
    const int m = std::max(0, LastIndex - start);
    m_x.assign(std::size_t(std::max(1, m)), 0.0);
    m_y.assign(std::size_t(std::max(1, m)), 0.0);

    const bool pen = source.kind == FitSource::Kind::Pen;
    const bool xy =
        pen && m_tables.ChartSettings(source.Graph, charts::chart_slot::kXYMode) != 0.0f;
    auto time = [&](int index) {
        return source.timeRow > 0 ? m_buffer.AdvancedTime(source.timeRow, index)
                                  : m_buffer.RowTime(index);
    };
    auto penValue = [&](int chn, int index) -> double {
        if (!m_charts) return 0.0;
        return m_charts->ChartValue(source.Graph, chn, index).value_or(0.0f);
    };
    const double t0 = time(start);
    for (int i = 1; i <= m; ++i) {
        const int index = start + i;
        const std::size_t k = std::size_t(i - 1);
        m_y[k] = pen ? penValue(source.chn, index)
                     : double(m_buffer.RawData(source.Graph, source.chn, index));
        m_x[k] = xy ? penValue(0, index) : (double(time(index)) - t0) * 60.0 + XOffset;
    }
}

FitOutcome FitEngine::computeFit(const QString& Method, float NrPoints, int LastIndex,
                                 const FitSource& source, float XOffset) {
    FitOutcome out;
    const FitMethod* method = findFitMethod(Method);
    if (!method) {
        out.failure = QStringLiteral("unknown fit method \"%1\"").arg(Method);
        return out;
    }
    fillWindow(NrPoints, LastIndex, source, XOffset);
    m_fx.clear();
    for (double p : method->fx) m_fx.push_back(TermFunction::number(p));
    const auto solved = m_solver.Solve(m_x, m_y, method->order, method->functionY, m_fx);
    if (!solved || !m_solver.Success()) {
        out.failure = QStringLiteral("the fit over %1 points could not be solved").arg(m_x.size());
        return out;
    }
    auto a = [&](int k) { return m_solver.a(k).value_or(0.0); };

    if (Method == kMaxSlope) {
        // The inflection point of the cubic, where its slope is extreme.
        if (a(4) == 0.0) {
            out.failure = QStringLiteral("the fitted cubic has no inflection point (d = 0)");
            return out;
        }
        const double xm = -a(3) / (3.0 * a(4));
        const double slope = a(2) + a(3) * xm;
        const double value = a(1) + a(2) * xm + a(3) * xm * xm + a(4) * xm * xm * xm;
        if (!std::isfinite(slope) || !std::isfinite(value)) {
            out.failure = QStringLiteral("the slope of the fitted cubic is not finite");
            return out;
        }
        m_maxSlopeX = static_cast<float>(xm);
        out.results = {0.0f, static_cast<float>(slope), m_maxSlopeX, static_cast<float>(value),
                       static_cast<float>(a(5))};
    } else {
        // Results without meaning for the method stay 0 rather than carrying
        // what an earlier fit of any row left in the solver.
        const int channels = static_cast<int>(method->resultLines.size());
        for (int k = 1; k <= channels && k <= 4; ++k) out.results[std::size_t(k)] = float(a(k));
    }
    out.ok = true;
    m_lastFit = out.results;
    return out;
}

}  // namespace advanced
