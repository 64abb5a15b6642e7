#include "advanced/fit_catalogue.h"

#include "recording/data_buffer.h"

namespace advanced {

namespace {

QString result(int k, const char* meaning) {
    return QStringLiteral("  Fit Result%1: %2").arg(k).arg(QLatin1String(meaning));
}

FitMethod numeric(const char* name, int terms, double fy, std::vector<double> fx,
                  const char* formula, QStringList lines, bool offered = true) {
    return {QLatin1String(name),
            FitOrder::of(terms),
            TermFunction::number(fy),
            std::move(fx),
            QLatin1String(formula),
            std::move(lines),
            offered};
}

FitMethod summary(const char* name, const char* formula, QStringList lines, bool offered = true) {
    return {QLatin1String(name),
            FitOrder::summary(QLatin1String(name)),
            TermFunction::number(1),
            {0},
            QLatin1String(formula),
            std::move(lines),
            offered};
}

std::vector<FitMethod> buildMethods() {
    const QString a = result(1, "a");
    const QString b = result(2, "b");
    const QString c = result(3, "c");
    const QStringList ab3 = {a, b, result(3, "Standard deviation")};
    const QStringList abc4 = {a, b, c, result(4, "Standard deviation")};
    return {
        numeric("Mean", 1, 1, {0}, "Y = mean(Y)",
                {result(1, "mean(Y)"), result(2, "Standard deviation")}),
        numeric("Linear", 2, 1, {0, 1}, "Y = a + b * X", ab3),
        summary("Min", "Y = min(Y)", {result(1, "min(Y)")}),
        summary("Max", "Y = max(Y)", {result(1, "max(Y)")}),
        summary("Sum", "Y = sum(Y)", {result(1, "sum(Y)")}),
        summary("Abs", "Y = Mean(Abs(Y))", {result(1, "Abs(Y)")}),
        numeric("2nd order", 3, 1, {0, 1, 2}, "Y = a+b*X+c*X^2", abc4),
        numeric("3rd order", 4, 1, {0, 1, 2, 3}, "Y = a+bX+cX^2+dX^3", {a, b, c, result(4, "d")}),
        numeric("Max slope", 4, 1, {0, 1, 2, 3}, "Y = a+bX+cX^2+dX^3",
                {result(1, "max slope"), result(2, "time of max"), result(3, "value at max"),
                 result(4, "Standard deviation")}),
        numeric("Linear+Sqrt", 3, 1, {0, 1, 0.5}, "Y = a + b * X + c * X^0.5", abc4),
        numeric("Konst+Sqrt", 2, 1, {0, 0.5}, "Y = a + b * X^0.5", ab3),
        numeric("Linear+1/x", 3, 1, {0, 1, -1}, "Y = a + b * X + c / X", abc4),
        numeric("Linear+1/Sqrt", 3, 1, {0, 1, -0.5}, "Y = a + b * X + c * X^-0.5", abc4),
        numeric("Konst+1/x", 2, 1, {0, -1}, "Y = a + b / X", ab3),
        numeric("Konst+1/Sqrt", 2, 1, {0, -0.5}, "Y = a + b * X^-0.5", ab3),
        numeric("Konst+1/x+1/Sqrt", 3, 1, {0, -1, -0.5}, "Y = a + b / X + c * X^-0.5", abc4),
        numeric("1/x+1/Sqrt", 2, 1, {-1, -0.5}, "Y = a / X + b * X^-0.5", ab3),
        numeric("1/(Konst+Sqrt)", 2, -1, {0, 0.5}, "1/Y = a + b * X^0.5", ab3),
        summary("Mean50%", "Y = mean(50%median(Y))",
                {result(1, "mean(50%median(Y))"), result(2, "Standard deviation")}, false),
    };
}

const QString kFitPrefix = QStringLiteral("Fit");
const QString kUserData = QStringLiteral("User data");

}  // namespace

const std::vector<FitMethod>& fitMethods() {
    static const std::vector<FitMethod> methods = buildMethods();
    return methods;
}

const FitMethod* findFitMethod(const QString& name) {
    for (const FitMethod& m : fitMethods()) {
        if (m.name == name) return &m;
    }
    return nullptr;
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
    return m ? static_cast<int>(m->resultLines.size()) : 0;
}

QStringList typeListEntries(const TypeListSources& s) {
    QStringList types = {kUserData};
    for (const QString& pen : s.drawnPens) types << QStringLiteral("Fit ") + pen;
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
    return recording::kMaxColumn - recording::kColumnsPerUnit * installedUnits;
}

QStringList actionListFor(const QString& type, int advCount, int installedUnits,
                          QString* limitMessage) {
    if (limitMessage) limitMessage->clear();
    if (type.left(3) == kFitPrefix) {
        const int limit = maxFitCount(installedUnits);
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
    if (!noted.isEmpty() && actions.contains(noted)) return noted;
    return actions.value(0);
}

}  // namespace advanced
