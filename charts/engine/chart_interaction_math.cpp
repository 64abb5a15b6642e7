/*
 * Turns mouse positions, key codes and window spans into frames, new axis spans, read-out texts
 * and pen means, without touching a window or keeping state. For a drag, the frames come first and
 * bandZooms or panMoves then judges them by reading the drag distance back out of the rectangles.
 * Arrow keys take a span by value and return it changed or as it was. The texts depend on what
 * lies under the pointer and on the chart's mode.
 */
#include "charts/engine/chart_interaction_math.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

#include "shell/helpers.h"
#include "shell/time_span.h"

namespace charts {

// ---- rubber band and pan preview ---------------------------------------------------

BandFrames rubberBandFrames(double x0, double y0, double x, double y, double chartTop) {
    BandFrames f;
    // The smaller of the two y values is the top, so the height stays positive whichever way the
    // drag goes: press 300, pointer 100 and chartTop 50 give top 150 and height 200.
    const double top = y - y0 > 0 ? chartTop + y0 : chartTop + y;
    const double height = std::abs(y - y0);
    f[0] = QRectF(x0, top, kBandSideTwips, height);
    f[1] = QRectF(x, top, kBandSideTwips, height);
    const double left = x - x0 > 0 ? x0 : x;
    const double width = std::abs(x - x0);
    // Frame 2 stays at the press and frame 3 follows the pointer, so after an upward drag frame 2
    // is the lower edge.
    f[2] = QRectF(left, chartTop + y0, width, kBandEdgeTwips);
    f[3] = QRectF(left, chartTop + y, width, kBandEdgeTwips);
    return f;
}

BandFrames panFrames(double x0, double y0, double x, double y, double chartTop, double chartWidth,
                     double chartHeight) {
    BandFrames f;
    // No left offset of the control is added, so this value is the horizontal drag itself;
    // panMoves relies on that.
    const double left = x - x0;
    const double top = chartTop + (y - y0);
    f[0] = QRectF(left, top, kBandSideTwips, chartHeight);
    f[1] = QRectF(left + chartWidth, top, kBandSideTwips, chartHeight);
    f[2] = QRectF(left, top, chartWidth, kBandEdgeTwips);
    f[3] = QRectF(left, top + chartHeight, chartWidth, kBandEdgeTwips);
    return f;
}

bool bandZooms(const BandFrames& frames) {
    // These two sizes are the vertical and horizontal drag. Both must pass and the test is strict,
    // so a band exactly 60 twips high does not zoom.
    return frames[0].height() > kMinDragTwips && frames[2].width() > kMinDragTwips;
}

bool panMoves(const BandFrames& frames, double chartTop) {
    // One direction is enough here. The top includes chartTop, which has to come off before it
    // measures the drag.
    return std::abs(frames[0].left()) > kMinDragTwips ||
           std::abs(frames[0].top() - chartTop) > kMinDragTwips;
}

void orderCorners(std::array<double, 4>& points) {
    if (points[0] > points[2]) std::swap(points[0], points[2]);
    if (points[1] > points[3]) std::swap(points[1], points[3]);
}

// ---- arrow keys --------------------------------------------------------------------

AxisSpan arrowY(int keyCode, int shift, AxisSpan y) {
    // The old height is kept because the zoom branches overwrite the size. From start 0 and height
    // 10, Down zooms to -5 and 20, Up to 2.5 and 5; the centre stays at 5.
    const double h = y.size;
    const bool down = keyCode == kKeyDown;
    if (keyCode != kKeyUp && !down) return y;
    if (shift == 0 || shift == kShiftMask) {
        y.start = static_cast<float>(down ? y.start + h / 5 : y.start - h / 5);
    } else if (shift == (kShiftMask | kCtrlMask)) {
        if (down) {
            y.start = static_cast<float>(y.start - h / 2);
            y.size = static_cast<float>(2 * h);
        } else {
            y.start = static_cast<float>(y.start + h / 4);
            y.size = static_cast<float>(h / 2);
        }
    }
    return y;
}

AxisSpan arrowX(int keyCode, int shift, AxisSpan x, bool scrollMode,
                std::optional<float> newestButOne) {
    const double w = x.size;
    const bool left = keyCode == kKeyLeft;
    if (keyCode != kKeyRight && !left) return x;
    if (shift == 0 || shift == kShiftMask) {
        // In scroll mode a plain arrow returns the span unchanged.
        if (!scrollMode) x.start = static_cast<float>(left ? x.start + w / 5 : x.start - w / 5);
    } else if (shift == (kShiftMask | kCtrlMask)) {
        if (left) {
            if (!scrollMode) x.start = static_cast<float>(x.start - w / 2);
            x.size = static_cast<float>(2 * w);
        } else {
            if (!scrollMode) x.start = static_cast<float>(x.start + w / 4);
            x.size = static_cast<float>(w / 2);
        }
        // Must follow the size change, since the start is derived from the new width: newestButOne
        // 30 and width 10 zoomed out to 20 give start 10, so the right edge is at 30.
        if (scrollMode && newestButOne) x.start = *newestButOne - x.size;
    }
    return x;
}

// ---- cursor read-out ---------------------------------------------------------------

QString unitOfCaption(const QString& caption) {
    const int at = caption.indexOf(QLatin1Char('['));
    return at < 0 ? QString() : caption.mid(at);
}

QString pointerToolTip(const PointerReadOut& p, const shell::DecimalChars& dc) {
    auto F = [&dc](double v) { return shell::FormatByMagnitude(v, dc); };
    // A channel hit with obj below 1 does not count as a pen and falls through to the later cases.
    const bool overPen = p.objType == 1 && p.obj >= 1;
    const QString elsewhere = QStringLiteral("Right Click for Options");
    if (!p.xyMode) {
        // Time windows are in minutes, so 1.5 becomes 90 before it is formatted as a time span.
        const QString tm = shell::FormatTimeSpan(shell::singleText(p.xd * 60.0f, dc), dc);
        if (overPen) {
            return p.penName + QStringLiteral(": t=") + tm + QStringLiteral(" Y=") + F(p.yd) +
                   QStringLiteral(" [") + p.penUnit + QStringLiteral("]");
        }
        if (p.inside)
            return QStringLiteral("t=") + tm + QStringLiteral(" Y=") + F(p.yd) + QLatin1Char(' ') +
                   p.yu;
        return elsewhere;
    }
    if (overPen) {
        return p.penName + QStringLiteral(": X=") + F(p.xd) + QStringLiteral(" [") + p.xPenUnit +
               QStringLiteral("] Y=") + F(p.yd) + QStringLiteral(" [") + p.penUnit +
               QStringLiteral("]");
    }
    // Tested before `inside`, so over the X label the description of the source wins over the
    // coordinates.
    if (p.objType == 3 && p.position == 0) return p.xLabelInfo;
    if (p.inside) {
        return QStringLiteral("X=") + F(p.xd) + QLatin1Char(' ') + p.xu + QStringLiteral(" Y=") +
               F(p.yd) + QLatin1Char(' ') + p.yu;
    }
    return elsewhere;
}

std::optional<QString> scaleHelpText(int objType, int obj, int position, bool xyMode,
                                     bool scrollMode, bool rightAxisSelected) {
    const bool scaleOrLabel = objType == 2 || objType == 3;
    // In X-Y mode the X label is left out and ends at nullopt, as pointerToolTip has a description
    // for it.
    if (position == 0 && (objType == 2 || (objType == 3 && !xyMode))) {
        // The scroll mode text names no scrolling because arrowX ignores it there.
        return scrollMode ? QStringLiteral("Shift + Ctrl + Left/Right cursor to zoom")
                          : QStringLiteral(
                                "Shift + Left/Right cursor to scroll  -  Shift + Ctrl + Left/Right "
                                "cursor to zoom");
    }
    if (scaleOrLabel && position != 0) {
        // Object 1 counts as the left axis and 2 as the right. The key hints appear only for the
        // selected axis; otherwise the text tells how to switch.
        const bool selected = (obj == 1 && !rightAxisSelected) || (obj == 2 && rightAxisSelected);
        return selected ? QStringLiteral(
                              "Shift + Up/Down cursor to scroll  -  Shift + Ctrl + Up/Down cursor "
                              "to zoom")
                        : QStringLiteral("Space to toggle between left/right Y-axis");
    }
    return std::nullopt;
}

// ---- pen means of the visible window -----------------------------------------------

std::optional<std::array<double, 4>> windowMeans(const float* rowTime, int rows, int capacity,
                                                 const std::array<const float*, 4>& pens,
                                                 float xmin, float width) {
    if (!rowTime || capacity <= 0) return std::nullopt;
    for (const float* pen : pens) {
        if (!pen) return std::nullopt;
    }
    // Keeps the newest row a valid index: with capacity 100, a count of 100 becomes 99, and a
    // negative one becomes 0.
    rows = std::clamp(rows, 0, capacity - 1);
    const float end = xmin + width;  // the sum as a Single, as the window holds it

    // Stops at the newest row without testing its time, which makes that row the fallback when all
    // earlier ones lie before xmin. The walk relies on ascending times.
    int i = 0;
    while (i < rows && rowTime[i] < xmin) ++i;
    std::array<double, 4> sums{};
    int n = 0;
    // Stopping at the newest row also keeps a full buffer's walk inside it.
    do {
        // The first row is added before any comparison with `end`, so n is at least 1 at the
        // division below. Times 0, 1, 2, 3 with xmin 1 and width 1 average rows 1 and 2.
        for (std::size_t p = 0; p < pens.size(); ++p) sums[p] += pens[p][i];
        ++n;
        ++i;
    } while (i <= rows && rowTime[i] <= end);

    for (double& s : sums) s /= n;
    return sums;
}

QString meansText(const std::array<double, 4>& means, const shell::DecimalChars& dc) {
    QStringList parts;
    for (double m : means) parts << shell::doubleText(m, dc);
    return parts.join(QLatin1Char('\t'));
}

}  // namespace charts
