#pragma once

#include <QLineF>
#include <QString>
#include <vector>

#include "shell/number_text.h"

namespace advanced {

class FitSolver;

// What the fit window shows of the solver's last fit, without the window: the
// plot bounds, the lines of the plot and the lines of the result text. Places
// are in twips from the top left of the picture.

// The plot bounds in data units.
struct FitBounds {
    float xMin = 0.0f;
    float xMax = 0.0f;
    float yMin = 0.0f;
    float yMax = 0.0f;
};

// `extendBounds` over the points (xs, ys), paired by index: the bounds take
// in every point, then widen by a tenth of their span below and 0.09 of the
// widened span above. Nothing for no points.
void extendBounds(FitBounds& bounds, const std::vector<float>& xs, const std::vector<float>& ys);
// `setBorders`: bounds from 0 (so the origin is in the plot), extended over the
// points, then again over the fitted values.
FitBounds setBorders(const FitSolver& solver);

// `xToPixel` and `yToPixel` on a picture `width` x `height` twips: larger y is
// higher. A span of 0 gives 0.
double xToPixel(const FitBounds& bounds, double x, double width);
double yToPixel(const FitBounds& bounds, double y, double height);

// One line of the plot.
struct FitLine {
    enum class Colour { Black, Blue, Red };
    QLineF line;
    Colour colour = Colour::Black;
};

// `drawAll`'s lines on a picture `width` x `height` twips: the x and the y axis
// through 0 (black), the points (blue) and the fitted values (red), each as a
// line through the points in their order (nothing for fewer than two). No
// line at all when the solver has no points.
std::vector<FitLine> fitPlotLines(const FitSolver& solver, double width, double height);

// One line of the result text, written at x = 0 with its top at `y`.
struct FitTextLine {
    int y = 0;
    QString text;
};

// The formula line (`str` of `displayResult`): "y = ", "y^p = " or "f(y) = ",
// then the terms "a<i>*x^<p>" or "f(x)", joined by " + ".
QString fitFormula(const FitSolver& solver, const shell::DecimalChars& dc);
// `displayResult`'s lines: the formula at 250, "n=" and the point count at 500,
// "a<i>=" and coefficient i at 200 i + 500, and "sigma=" one empty line below
// the last coefficient.
std::vector<FitTextLine> fitResultLines(const FitSolver& solver, const shell::DecimalChars& dc);

}  // namespace advanced
