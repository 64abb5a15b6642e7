#pragma once

#include <QString>
#include <array>
#include <vector>

#include "advanced/fit_solver.h"

namespace charts {
class ChartTables;
}
namespace recording {
class DataBuffer;
}

namespace advanced {

class FitCharts;

// Where a fit takes the values of its window.
struct FitSource {
    enum class Kind { Buffer, Pen };
    Kind kind = Kind::Buffer;
    int Graph = 0;  // buffer: `RawData` column 1..80; pen: chart 1..24
    int chn = 0;    // buffer: sub-index 1..4; pen: pen 0..3
    // The advanced-data row whose point times the source's indices count; 0
    // when the indices are data rows (times from `RowTime`).
    int timeRow = 0;
};

// The results 1..4 of a new point (index 0 unused), or why there is none.
struct FitOutcome {
    bool ok = false;
    std::array<float, 5> results{};
    QString failure;
};

// `computeFit`: one fit over the newest values of a source, with the solver
// set up by the method's catalogue entry. Results that carry no meaning for a
// method are 0. It keeps the results of the last fit that succeeded
// (`LastFit`) and the X of the last "Max slope" (`MaxSlopeX`).
class FitEngine {
public:
    FitEngine(FitSolver& solver, const recording::DataBuffer& buffer,
              const charts::ChartTables& tables);

    void setCharts(const FitCharts* charts) { m_charts = charts; }

    // The window ends at source index LastIndex and holds the NrPoints newest
    // values (fewer when the source has fewer; a whole number is taken, 0 or
    // less gives an empty window, which the solver sees as the one point
    // (0, 0)). X counts seconds from the index before the window, plus
    // XOffset; in an X-Y chart X is the value of pen 0 without offset.
    // A method that is not in the catalogue, a fit the solver cannot solve and
    // a "Max slope" whose cubic has no inflection point give no results.
    FitOutcome computeFit(const QString& Method, float NrPoints, int LastIndex,
                          const FitSource& source, float XOffset);

    // Results 1..4 of the last fit that succeeded; index 0 unused.
    const std::array<float, 5>& LastFit() const { return m_lastFit; }
    float MaxSlopeX() const { return m_maxSlopeX; }

private:
    void fillWindow(float NrPoints, int LastIndex, const FitSource& source, float XOffset);

    FitSolver& m_solver;
    const recording::DataBuffer& m_buffer;
    const charts::ChartTables& m_tables;
    const FitCharts* m_charts = nullptr;
    std::vector<double> m_x;  // the window, reused from call to call
    std::vector<double> m_y;
    std::vector<TermFunction> m_fx;
    std::array<float, 5> m_lastFit{};
    float m_maxSlopeX = 0.0f;
};

}  // namespace advanced
