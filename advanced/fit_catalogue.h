#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "advanced/fit_solver.h"

namespace advanced {

// A summary fit's window as the per-row fit keeps it from one data row to
// the next: compensated sums (sum + carry) of the values, taken in single
// precision, and of their magnitudes, the smallest and the largest value, and
// the values in ascending order.
struct SummaryWindow {
    int count = 0;
    double sum = 0.0;
    double sumCarry = 0.0;
    double absSum = 0.0;
    double absCarry = 0.0;
    float min = 0.0f;
    float max = 0.0f;
    const float* sorted = nullptr;
    int sortedCount = 0;
};

// How a summary fit is computed: `whole` over the n values of a window (the
// solver; `scratch` is its to use), `running` from what the per-row fit keeps.
// Both give the statistic in values[0] and, with `deviation`, its standard
// deviation in values[1] as the second result. A least-squares fit has none of
// these: it is computed from its terms.
struct SummaryComputation {
    TermFunction term;  // term 1 as the fit window names it
    bool deviation = false;
    void (*whole)(const float* ys, int n, double* values, std::vector<float>& scratch) = nullptr;
    void (*running)(const SummaryWindow& window, double* values) = nullptr;
};

// What the result channels of a fit carry: the coefficients and the standard
// deviation, or the slope, X and value where the fitted cubic is steepest.
enum class FitResults { Coefficients, SteepestPoint };

// One fit function: its name, terms, the value boxes of its row, how it is
// computed and what its results mean. The table of them (`fitMethods`) is the
// only place a method is described: the Action list, the edit strip, the
// solver and the per-row fits all read it. A least-squares fit is computed
// from its terms alone (the solver over a whole window; the per-row fits from
// running sums for a polynomial, else in one pass over the window); a summary
// brings its two computations.
struct FitMethod {
    QString name;             // the Action text, e.g. "Linear"
    FitOrder order;           // number of terms, or a summary word
    TermFunction functionY;   // how Y enters the fit
    std::vector<double> fx;   // the powers of the terms
    SummaryComputation summary;  // a summary's statistic; none for a least-squares fit
    FitResults results = FitResults::Coefficients;
    QStringList prompts;      // its row's value boxes: "Nr. of points", "X-offset [s]"
    QString formula;          // "Y = a + b * X"
    QStringList resultLines;  // "  Fit Result1: a", ... one per result channel
    bool offered = true;      // in the Action list ("Mean50%" is only read)
};

// The 18 fit functions in the order of the Action list, then "Mean50%".
const std::vector<FitMethod>& fitMethods();
// The method of that name (exact, case counts); nullptr for any other text.
const FitMethod* findFitMethod(const QString& name);
// Whether the fits can compute the method: a least-squares fit of one or more
// terms, each with its power, or a summary with both its computations. Any
// other method is refused with its reason, never computed as 0.
bool computable(const FitMethod& method);
// The computable summary of that word; nullptr for any other text.
const FitMethod* findSummary(const QString& word);

// The fit functions offered in the Action list, in their order.
QStringList fitActionNames();

// The information text of an Action: the formula line, an empty line and the
// result lines, each followed by LF CR; "" for a text that names no method.
QString fitInfoText(const QString& action);
// The number of result channels of an Action; 0 for a text that names no method.
int fitChannelCount(const QString& action);

// What the Type list offers besides the charts' pens.
struct TypeListSources {
    // Names of the drawn pens (draw flag exactly 1), chart by chart, pens 0..3.
    QStringList drawnPens;
    QString PrimaryServer;
    int InstalledUnits = 0;
    // Channels of the additional data server, counted only while its link is
    // connected.
    bool additionalConnected = false;
    QString AdditionalServer;
    int AdditionalChannels = 0;
};

// `fillTypeList`'s entries: "User data", "Fit " + each drawn pen, "Fit " +
// primary server + unit + " chn" + channel for 16 channels a unit (4 for a
// server whose name contains "Fendra_Server"), and "Fit " + additional server
// + " chn" + channel while that server is connected.
QStringList typeListEntries(const TypeListSources& sources);

// The largest number of fit rows the data buffer has columns for.
int maxFitCount(int installedUnits);

// The Action list for a Type (`setEventActions`): the fit functions for a Type
// beginning "Fit" (case counts) unless `advCount` is above the limit, in which
// case `limitMessage` becomes "Maximum Number of Fits = " and the limit and the
// list stays empty; "Add datafield" for "User data"; nothing otherwise.
QStringList actionListFor(const QString& type, int advCount, int installedUnits,
                          QString* limitMessage);
// The Action the list settles on: the noted one when listed, else the first.
QString settledAction(const QStringList& actions, const QString& noted);

}  // namespace advanced
