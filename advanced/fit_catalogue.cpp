/*
 * Holds the table of fit functions and answers the editor's questions from it: which Actions and
 * Types to list, what an Action's results mean and how many channels they take. The table is built
 * at the first call of fitMethods and not changed afterwards; the lookups by name hand out
 * pointers into it. A least-squares entry is described by its powers alone, while a summary
 * carries two functions, one over a whole window and one over running values, which have to give
 * the same statistic.
 */
#include "advanced/fit_catalogue.h"

#include <algorithm>
#include <cmath>

#include "recording/data_buffer.h"

namespace advanced {

namespace {

QString result(int k, const char* meaning) {
    return QStringLiteral("  Fit Result%1: %2").arg(k).arg(QLatin1String(meaning));
}

// ---- the summaries' statistics: over a whole window, and running ----------------

void wholeAbs(const float* ys, int n, double* values, std::vector<float>&) {
    // n must be at least 1: the mean divides by it, and wholeMin and wholeMax read the element
    // they find, which an empty window does not have.
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += std::fabs(double(ys[k]));
    values[0] = s / double(n);
}
void runningAbs(const SummaryWindow& w, double* values) {
    // The carry holds what rounding kept out of the sum, so it is added back before the division;
    // runningSum does the same.
    values[0] = (w.absSum + w.absCarry) / w.count;
}

void wholeSum(const float* ys, int n, double* values, std::vector<float>&) {
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += double(ys[k]);
    values[0] = s;
}
void runningSum(const SummaryWindow& w, double* values) { values[0] = w.sum + w.sumCarry; }

void wholeMin(const float* ys, int n, double* values, std::vector<float>&) {
    values[0] = *std::min_element(ys, ys + n);
}
void runningMin(const SummaryWindow& w, double* values) { values[0] = w.min; }

void wholeMax(const float* ys, int n, double* values, std::vector<float>&) {
    values[0] = *std::max_element(ys, ys + n);
}
void runningMax(const SummaryWindow& w, double* values) { values[0] = w.max; }

// The mean of the middle half of values in order, and its standard deviation
// (divisor: the values kept): the lowest and the highest n div 4 values are
// left out.
void middleHalf(const float* sorted, int n, double* values) {
    // Integer division rounds the cut down: 10 values lose 2 at each end and keep the 6 at indices
    // 2 to 7, while fewer than 4 values are all kept. So at least one value is left whenever n is
    // 1 or more, and the divisions by kept hold.
    const int cut = n / 4;
    const int kept = n - 2 * cut;
    double s = 0.0;
    for (int k = cut; k < n - cut; ++k) s += double(sorted[k]);
    const double mean = s / double(kept);
    double q = 0.0;
    for (int k = cut; k < n - cut; ++k) q += (sorted[k] - mean) * (sorted[k] - mean);
    values[0] = mean;
    values[1] = std::sqrt(q / double(kept));
}
void wholeMiddleHalf(const float* ys, int n, double* values, std::vector<float>& scratch) {
    // The window is const and its order belongs to the caller, so the sorting is done on a copy.
    // runningMiddleHalf needs no copy because its values are already kept in ascending order.
    scratch.assign(ys, ys + n);
    std::sort(scratch.begin(), scratch.end());
    middleHalf(scratch.data(), n, values);
}
void runningMiddleHalf(const SummaryWindow& w, double* values) {
    middleHalf(w.sorted, w.sortedCount, values);
}

// ---- the table -------------------------------------------------------------------

const QStringList kPointsAndOffset = {QStringLiteral("Nr. of points"),
                                      QStringLiteral("X-offset [s]")};
const QStringList kPoints = {QStringLiteral("Nr. of points")};

// A least-squares fit of the terms with the powers fx to Y^fy.
FitMethod leastSquares(const char* name, double fy, std::vector<double> fx, const char* formula,
                       QStringList lines, FitResults results = FitResults::Coefficients) {
    FitMethod m;
    m.name = QLatin1String(name);
    // The number of terms is read from fx before fx is moved into the method; after the move its
    // size could no longer be relied on.
    m.order = FitOrder::of(int(fx.size()));
    m.functionY = TermFunction::number(fy);
    m.fx = std::move(fx);
    m.results = results;
    m.prompts = kPointsAndOffset;
    m.formula = QLatin1String(formula);
    m.resultLines = std::move(lines);
    return m;
}

// A statistic of the window's values: `term` names it in the fit window.
FitMethod summary(const char* name, const char* term, SummaryComputation computation,
                  QStringList prompts, const char* formula, QStringList lines, bool offered = true) {
    FitMethod m;
    m.name = QLatin1String(name);
    m.order = FitOrder::summary(m.name);
    m.functionY = TermFunction::number(1);
    m.fx = {0};
    m.summary = computation;
    // The computation arrives with an empty term and is assigned as a whole, so the term has to be
    // set after that assignment or it would be overwritten.
    m.summary.term = TermFunction::named(QLatin1String(term));
    m.prompts = std::move(prompts);
    m.formula = QLatin1String(formula);
    m.resultLines = std::move(lines);
    m.offered = offered;
    return m;
}

// The order of the entries is the order of the Action list. The number of result lines is also the
// number of result channels, so a line added or dropped here changes fitChannelCount. "3rd order"
// uses all four lines for coefficients and has none for the deviation; "Max slope" fits the same
// cubic but reports its steepest point.
std::vector<FitMethod> buildMethods() {
    const QString a = result(1, "a");
    const QString b = result(2, "b");
    const QString c = result(3, "c");
    const QStringList ab3 = {a, b, result(3, "Standard deviation")};
    const QStringList abc4 = {a, b, c, result(4, "Standard deviation")};
    return {
        leastSquares("Mean", 1, {0}, "Y = mean(Y)",
                     {result(1, "mean(Y)"), result(2, "Standard deviation")}),
        leastSquares("Linear", 1, {0, 1}, "Y = a + b * X", ab3),
        summary("Min", "min", {{}, false, wholeMin, runningMin}, kPoints, "Y = min(Y)",
                {result(1, "min(Y)")}),
        summary("Max", "max", {{}, false, wholeMax, runningMax}, kPoints, "Y = max(Y)",
                {result(1, "max(Y)")}),
        summary("Sum", "sum", {{}, false, wholeSum, runningSum}, kPoints, "Y = sum(Y)",
                {result(1, "sum(Y)")}),
        summary("Abs", "abs", {{}, false, wholeAbs, runningAbs}, {}, "Y = Mean(Abs(Y))",
                {result(1, "Abs(Y)")}),
        leastSquares("2nd order", 1, {0, 1, 2}, "Y = a+b*X+c*X^2", abc4),
        leastSquares("3rd order", 1, {0, 1, 2, 3}, "Y = a+bX+cX^2+dX^3", {a, b, c, result(4, "d")}),
        leastSquares("Max slope", 1, {0, 1, 2, 3}, "Y = a+bX+cX^2+dX^3",
                     {result(1, "max slope"), result(2, "time of max"), result(3, "value at max"),
                      result(4, "Standard deviation")},
                     FitResults::SteepestPoint),
        leastSquares("Linear+Sqrt", 1, {0, 1, 0.5}, "Y = a + b * X + c * X^0.5", abc4),
        leastSquares("Konst+Sqrt", 1, {0, 0.5}, "Y = a + b * X^0.5", ab3),
        leastSquares("Linear+1/x", 1, {0, 1, -1}, "Y = a + b * X + c / X", abc4),
        leastSquares("Linear+1/Sqrt", 1, {0, 1, -0.5}, "Y = a + b * X + c * X^-0.5", abc4),
        leastSquares("Konst+1/x", 1, {0, -1}, "Y = a + b / X", ab3),
        leastSquares("Konst+1/Sqrt", 1, {0, -0.5}, "Y = a + b * X^-0.5", ab3),
        leastSquares("Konst+1/x+1/Sqrt", 1, {0, -1, -0.5}, "Y = a + b / X + c * X^-0.5", abc4),
        leastSquares("1/x+1/Sqrt", 1, {-1, -0.5}, "Y = a / X + b * X^-0.5", ab3),
        leastSquares("1/(Konst+Sqrt)", -1, {0, 0.5}, "1/Y = a + b * X^0.5", ab3),
        summary("Mean50%", "mean50%", {{}, true, wholeMiddleHalf, runningMiddleHalf},
                kPointsAndOffset, "Y = mean(50%median(Y))",
                {result(1, "mean(50%median(Y))"), result(2, "Standard deviation")}, false),
    };
}

const QString kFitPrefix = QStringLiteral("Fit");
const QString kUserData = QStringLiteral("User data");

}  // namespace

const std::vector<FitMethod>& fitMethods() {
    // A function-local static is built once, on first use. The first call has to come after this
    // file's prompt lists are initialised, since buildMethods copies them; later calls return the
    // same vector, which keeps pointers to its entries valid.
    static const std::vector<FitMethod> methods = buildMethods();
    return methods;
}

const FitMethod* findFitMethod(const QString& name) {
    for (const FitMethod& m : fitMethods()) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

bool computable(const FitMethod& m) {
    const SummaryComputation& s = m.summary;
    // A summary needs both functions, since the solver calls one and the per-row fit the other. A
    // least-squares fit must have neither, and exactly one power for each term.
    if (!m.order.numeric) return s.whole && s.running;
    return m.order.terms >= 1 && int(m.fx.size()) == m.order.terms && !s.whole && !s.running;
}

const FitMethod* findSummary(const QString& word) {
    const FitMethod* m = findFitMethod(word);
    // The null test comes first, so an unknown word never reaches the dereference; the name of a
    // least-squares fit also gives nullptr.
    return m && !m->order.numeric && computable(*m) ? m : nullptr;
}

QStringList fitActionNames() {
    QStringList names;
    for (const FitMethod& m : fitMethods()) {
        if (m.offered) names << m.name;
    }
    return names;
}

QString fitInfoText(const QString& action) {
    const FitMethod* m = findFitMethod(action);
    if (!m) return QString();
    // Line feed before carriage return, as the information box has always had it.
    const QString end = QStringLiteral("\n\r");
    QString text = m->formula + end + end;
    for (const QString& line : m->resultLines) text += line + end;
    return text;
}

int fitChannelCount(const QString& action) {
    const FitMethod* m = findFitMethod(action);
    // Counts the result lines, deviation included: "Linear" gives 3 (a, b and the standard
    // deviation), "Abs" gives 1.
    return m ? static_cast<int>(m->resultLines.size()) : 0;
}

QStringList typeListEntries(const TypeListSources& s) {
    QStringList types = {kUserData};
    for (const QString& pen : s.drawnPens) types << QStringLiteral("Fit ") + pen;
    // The test looks for the text anywhere in the server name. Two units thus add 32 entries, or 8
    // for such a server, numbered by unit first and then by channel, both from 1.
    const int channels = s.PrimaryServer.contains(QLatin1String("Fendra_Server")) ? 4 : 16;
    for (int u = 1; u <= s.InstalledUnits; ++u) {
        for (int k = 1; k <= channels; ++k)
            types << QStringLiteral("Fit %1%2 chn%3").arg(s.PrimaryServer).arg(u).arg(k);
    }
    if (s.additionalConnected) {
        for (int k = 1; k <= s.AdditionalChannels; ++k)
            types << QStringLiteral("Fit %1 chn%2").arg(s.AdditionalServer).arg(k);
    }
    return types;
}

int maxFitCount(int installedUnits) {
    // The units' own columns come first in the buffer; the fit rows share what is left, so each
    // further unit lowers the limit.
    return recording::kMaxColumn - recording::kColumnsPerUnit * installedUnits;
}

QStringList actionListFor(const QString& type, int advCount, int installedUnits,
                          QString* limitMessage) {
    // Cleared before anything is decided, so a message from an earlier call cannot outlast a Type
    // that is now accepted. The pointer may be null.
    if (limitMessage) limitMessage->clear();
    if (type.left(3) == kFitPrefix) {
        const int limit = maxFitCount(installedUnits);
        // A count equal to the limit still gets the list; only one above it is refused. "User
        // data" rows are not held to this limit here.
        if (advCount > limit) {
            if (limitMessage)
                *limitMessage = QStringLiteral("Maximum Number of Fits = %1").arg(limit);
            return {};
        }
        return fitActionNames();
    }
    if (type == kUserData) return {QStringLiteral("Add datafield")};
    return {};
}

QString settledAction(const QStringList& actions, const QString& noted) {
    // An empty note is not looked up, and an empty action list gives an empty string through
    // value(0) instead of an access out of range.
    if (!noted.isEmpty() && actions.contains(noted)) return noted;
    return actions.value(0);
}

}  // namespace advanced
