#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "advanced/fit_solver.h"

namespace advanced {

// What the result channels of a fit carry: the coefficients and the standard
// deviation, or the slope, X and value where the fitted cubic is steepest.
enum class FitResults { Coefficients, SteepestPoint };

// One fit function: its name, terms, the value boxes of its row, how it is
// computed and what its results mean, in one table (`fitMethods`) that the
// Action list, the edit strip and the per-row fits read.
struct FitMethod {
    QString name;             // the Action text, e.g. "Linear"
    FitOrder order;           // number of terms, or a summary word
    TermFunction functionY;   // how Y enters the fit
    std::vector<double> fx;   // the powers of the terms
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
