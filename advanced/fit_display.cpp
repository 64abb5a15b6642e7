/*
 * Turns a solver's data into what the fit window draws: coloured line segments in pixels and lines
 * of result text. For the picture, the bounds are first taken over both the measured and the
 * calculated values, and each point is then mapped through them. The text side reads the term
 * functions and coefficients and works without the bounds.
 */
#include "advanced/fit_display.h"

#include <algorithm>
#include <optional>

#include "advanced/fit_solver.h"

namespace advanced {

void extendBounds(FitBounds& b, const std::vector<float>& xs, const std::vector<float>& ys) {
    const std::size_t n = std::min(xs.size(), ys.size());
    // An empty series leaves the bounds as they were, without the margins added below.
    if (n < 1) return;
    for (std::size_t i = 0; i < n; ++i) {
        b.xMin = std::min(b.xMin, xs[i]);
        b.xMax = std::max(b.xMax, xs[i]);
        b.yMin = std::min(b.yMin, ys[i]);
        b.yMax = std::max(b.yMax, ys[i]);
    }
    // The upper side widens by 0.09 of the span already widened below.
    b.xMin = b.xMin - (b.xMax - b.xMin) * 0.1f;
    // With bounds of 0 to 10 after the loop, xMin becomes -1 and xMax 10 + 11 * 0.09 = 10.99.
    b.xMax = b.xMax + (b.xMax - b.xMin) * 0.09f;
    b.yMin = b.yMin - (b.yMax - b.yMin) * 0.1f;
    b.yMax = b.yMax + (b.yMax - b.yMin) * 0.09f;
}

FitBounds setBorders(const FitSolver& solver) {
    FitBounds b;
    extendBounds(b, solver.xData(), solver.yData());
    // This call starts from bounds that already have margins and widens them again. In x, 0 to 10
    // becomes -1 to 10.99 after the first call and about -2.2 to 12.18 after this one.
    extendBounds(b, solver.xData(), solver.yCalc());
    return b;
}

double xToPixel(const FitBounds& b, double x, double width) {
    const double span = double(b.xMax) - double(b.xMin);
    // A span of zero would divide by zero, so every x then lands on pixel 0.
    return span != 0.0 ? (x - b.xMin) / span * width : 0.0;
}

double yToPixel(const FitBounds& b, double y, double height) {
    const double span = double(b.yMax) - double(b.yMin);
    // Pixels count downwards, so yMin lies at the full height and yMax at 0: with bounds 0 to 10
    // and height 200, y = 2.5 gives 150.
    return span != 0.0 ? height - (y - b.yMin) / span * height : 0.0;
}

std::vector<FitLine> fitPlotLines(const FitSolver& solver, double width, double height) {
    std::vector<FitLine> lines;
    if (solver.pointCount() == 0) return lines;
    const FitBounds b = setBorders(solver);
    auto at = [&](double x, double y) {
        return QPointF(xToPixel(b, x, width), yToPixel(b, y, height));
    };
    // The two axes, y = 0 and then x = 0. When zero lies outside the bounds, the mapped line falls
    // outside the width or height.
    lines.push_back({QLineF(at(b.xMin, 0.0), at(b.xMax, 0.0)), FitLine::Colour::Black});
    lines.push_back({QLineF(at(0.0, b.yMin), at(0.0, b.yMax)), FitLine::Colour::Black});
    auto series = [&](const std::vector<float>& ys, FitLine::Colour colour) {
        const std::vector<float>& xs = solver.xData();
        const std::size_t n = std::min(xs.size(), ys.size());
        // Each segment joins a point to the one before it, so a single point gives no line.
        for (std::size_t i = 1; i < n; ++i)
            lines.push_back({QLineF(at(xs[i - 1], ys[i - 1]), at(xs[i], ys[i])), colour});
    };
    series(solver.yData(), FitLine::Colour::Blue);
    series(solver.yCalc(), FitLine::Colour::Red);
    return lines;
}

namespace {

// The text of a term function; nothing for a missing one, whose text cannot
// be formed (the statement that uses it is skipped).
std::optional<QString> termText(const TermFunction& f, const shell::DecimalChars& dc) {
    switch (f.kind) {
        case TermFunction::Kind::Unset:
            // An empty text still counts as a text, unlike the missing one, so an unset function
            // keeps its place in the formula.
            return QString();
        case TermFunction::Kind::Number:
            return shell::doubleText(f.power, dc);
        case TermFunction::Kind::Word:
            return f.word;
        case TermFunction::Kind::Missing:
            break;
    }
    return std::nullopt;
}

// Numbers, and the unset value, read as numbers.
bool isNumber(const TermFunction& f) {
    return f.kind == TermFunction::Kind::Number || f.kind == TermFunction::Kind::Unset;
}

}  // namespace

QString fitFormula(const FitSolver& solver, const shell::DecimalChars& dc) {
    QString str = QStringLiteral("y = ");
    const TermFunction& fy = solver.fitFunctionY();
    const std::optional<QString> fyText = termText(fy, dc);
    const bool one = fy.kind == TermFunction::Kind::Number && fy.power == 1.0;
    if (!one && fyText) str = QStringLiteral("y^") + *fyText + QStringLiteral(" = ");
    // For a word this replaces the "y^" form set just before; a missing function leaves "y = " as
    // it stands.
    if (!isNumber(fy) && fyText) str = *fyText + QStringLiteral("(y) = ");
    for (int i = 1; i <= solver.resultTerms(); ++i) {
        const TermFunction& f = solver.termFunction(i);
        const std::optional<QString> text = termText(f, dc);
        if (!text) continue;
        if (isNumber(f)) {
            str += QStringLiteral("a%1*x^").arg(i) + *text + QStringLiteral(" + ");
        } else {
            str += *text + QStringLiteral("(x) + ");
        }
    }
    // Takes off the " + " after the last term, so a single term "min" reads "y = min(x)". With no
    // term written it cuts into "y = " and leaves "y".
    str.chop(3);
    return str;
}

std::vector<FitTextLine> fitResultLines(const FitSolver& solver, const shell::DecimalChars& dc) {
    std::vector<FitTextLine> lines;
    lines.push_back({250, fitFormula(solver, dc)});
    lines.push_back({500, QStringLiteral("n=") + QString::number(solver.pointCount())});
    const int terms = solver.resultTerms();
    for (int i = 1; i <= terms; ++i) {
        const std::optional<double> a = solver.a(i);
        // A coefficient without a value keeps its line, with nothing after the equals sign. Two
        // terms stand at 700 and 900 and sigma at 1300, which leaves a gap before it.
        lines.push_back({200 * i + 500, QStringLiteral("a%1=").arg(i) +
                                            (a ? shell::doubleText(*a, dc) : QString())});
    }
    lines.push_back({200 * (terms + 1) + 700,
                     QStringLiteral("sigma=") + shell::singleText(solver.Sigma(), dc)});
    return lines;
}

}  // namespace advanced
