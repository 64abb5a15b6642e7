#pragma once

#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "advanced/fit_solver.h"
#include "advanced/sliding_fit.h"
#include "shell/number_text.h"

namespace charts {
class ChartTables;
}
namespace recording {
class DataBuffer;
}

namespace advanced {

class FitCharts;
struct FitMethod;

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

// The results 1..4 of a new point (index 0 unused), or why there is none:
// the solver's reason with the window it had, or a reason of the method.
struct FitOutcome {
    bool ok = false;
    std::array<float, 5> results{};
    FitFailure why;
    FitWindowSpan span;
    const FitMethod* method = nullptr;
    QString failure;
};

// Why a fit gave no result, as the fit window and the program's log say it:
// "3 points needed, 1 in the window 0.2 .. 1 s", "all X equal", ...
QString fitFailureText(const FitOutcome& outcome, const shell::DecimalChars& dc);

// `computeFit`: one fit over the newest values of a source, with the solver
// set up by the method's catalogue entry. Results that carry no meaning for a
// method are 0. It keeps the results of the last fit that succeeded
// (`LastFit`) and the X of the last "Max slope" (`MaxSlopeX`).
//
// Each advanced-data row has its own window (`SlidingFit`), which keeps what
// its fit needs from one data row to the next; row 0 is a window of its own
// for fits that belong to no row.
class FitEngine {
public:
    FitEngine(FitSolver& solver, const recording::DataBuffer& buffer,
              const charts::ChartTables& tables);

    void setCharts(const FitCharts* charts) { m_charts = charts; }

    // The window ends at source index LastIndex and holds the NrPoints newest
    // values (fewer when the source has fewer; a whole number is taken, 0 or
    // less gives an empty window). X counts seconds from the index before the
    // window, plus XOffset; in an X-Y chart X is the value of pen 0 without
    // offset. A method that is not in the catalogue, a window with fewer
    // points than the method has terms (an empty one among them), a system
    // without a unique solution and a "Max slope" whose cubic has no
    // inflection point give no results, with the reason. `row` (1..64) is the
    // advanced-data row whose window keeps what the fit needs between rows.
    FitOutcome computeFit(int row, const QString& Method, float NrPoints, int LastIndex,
                          const FitSource& source, float XOffset);
    // A fit of no row, in a window of its own.
    FitOutcome computeFit(const QString& Method, float NrPoints, int LastIndex,
                          const FitSource& source, float XOffset) {
        return computeFit(0, Method, NrPoints, LastIndex, source, XOffset);
    }
    // The rows' windows start afresh (a table was read).
    void resetWindows();

    // Results 1..4 of the last fit that succeeded; index 0 unused.
    const std::array<float, 5>& LastFit() const { return m_lastFit; }
    float MaxSlopeX() const { return m_maxSlopeX; }

private:
    static constexpr int kWindows = 65;

    // The catalogue's method of a row's Action text, looked up again only
    // when the row's text changes (every row of the table fits every data row).
    struct KnownMethod {
        QString text;
        const FitMethod* method = nullptr;
        bool known = false;
        bool maxSlope = false;  // its results are those of the cubic's inflection
    };
    const KnownMethod& methodOf(int row, const QString& text);

    FitSolver& m_solver;
    const recording::DataBuffer& m_buffer;
    const charts::ChartTables& m_tables;
    const FitCharts* m_charts = nullptr;
    std::vector<std::unique_ptr<SlidingFit>> m_windows;
    std::array<KnownMethod, kWindows> m_methods;
    std::array<float, 5> m_lastFit{};
    float m_maxSlopeX = 0.0f;
};

}  // namespace advanced
