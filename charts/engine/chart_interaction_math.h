#pragma once

#include <QRectF>
#include <QString>
#include <array>
#include <optional>

#include "shell/number_text.h"

namespace charts {

// Window-free rules of the chart's mouse and keys: the frames of the rubber
// band and of the pan preview, the arrow keys' arithmetic, the cursor
// read-out and help texts, and the pen means of the visible window. Positions
// are twips, data values Singles as the chart control holds them.

// ---- rubber band and pan preview ---------------------------------------------------

// The four frames `f`(0)..`f`(3) in twips of the chart window: 0 and 1 the
// vertical sides, 2 and 3 the horizontal ones.
using BandFrames = std::array<QRectF, 4>;

constexpr double kBandSideTwips = 15.0;  // width of f(0) and f(1)
constexpr double kBandEdgeTwips = 30.0;  // height of f(2) and f(3)
// A drag must exceed this (in twips) to zoom or pan.
constexpr double kMinDragTwips = 60.0;

// The band between the press (x0, y0) and the pointer (x, y), both in twips
// of the chart control; chartTop is the control's top in the window.
BandFrames rubberBandFrames(double x0, double y0, double x, double y, double chartTop);

// A rectangle of the chart control's size, shifted by the drag.
BandFrames panFrames(double x0, double y0, double x, double y, double chartTop, double chartWidth,
                     double chartHeight);

// The band is more than kMinDragTwips high and wide.
bool bandZooms(const BandFrames& frames);
// The preview moved more than kMinDragTwips in either direction.
bool panMoves(const BandFrames& frames, double chartTop);

// Press (0, 1) and release (2, 3) points: swaps so that (0) <= (2) and (1) <= (3).
void orderCorners(std::array<double, 4>& points);

// ---- arrow keys --------------------------------------------------------------------

constexpr int kKeySpace = 32;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kShiftMask = 1;
constexpr int kCtrlMask = 2;
constexpr int kAltMask = 4;

struct AxisSpan {
    float start = 0.0f;  // `WndXmin` or `WndYmin`
    float size = 0.0f;   // `WndWidth` or `WndHeight`
    bool operator==(const AxisSpan& o) const { return start == o.start && size == o.size; }
};

// Up or Down with the Shift mask: Shift 0 or 1 scrolls by a fifth of the
// height (Down raises the window, so the curves move down), 3 zooms about the
// centre (Up in, Down out); anything else leaves it.
AxisSpan arrowY(int keyCode, int shift, AxisSpan y);

// Left or Right with the Shift mask: Shift 0 or 1 scrolls by a fifth of the
// width (Left shows later times) unless in scroll mode; 3 zooms (Right in, Left
// out) about the centre, or in scroll mode keeps the right edge at
// `newestButOne`, the time of the newest row but one (left where it is when
// there is no such row); anything else leaves it.
AxisSpan arrowX(int keyCode, int shift, AxisSpan x, bool scrollMode,
                std::optional<float> newestButOne);

// ---- cursor read-out ---------------------------------------------------------------

// The unit part of a scale label: from its first "[" to the end; "" without one.
QString unitOfCaption(const QString& caption);

// What the pointer is over and what the chart knows there.
struct PointerReadOut {
    bool xyMode = false;
    int objType = 0;  // 0 nothing, 1 a channel, 2 a scale, 3 a scale label
    int obj = 0;
    int position = 0;     // 0 the horizontal part
    bool inside = false;  // within the selected window (strict)
    float xd = 0.0f;      // pointer in data coordinates
    float yd = 0.0f;
    QString penName;     // of the channel's pen
    QString penUnit;     // unit text of the channel's pen
    QString xPenUnit;    // unit text of pen 0 (X-Y mode)
    QString xu;          // unit part of the X scale label
    QString yu;          // unit part of the Y scale label
    QString xLabelInfo;  // description of pen 0's source (X-Y mode, X label)
};

// The tooltip over the chart: the value read-out, "Right Click for Options"
// elsewhere.
QString pointerToolTip(const PointerReadOut& p, const shell::DecimalChars& dc);

// The help text that stands over a scale or its label instead of the read-out;
// nothing elsewhere.
std::optional<QString> scaleHelpText(int objType, int obj, int position, bool xyMode,
                                     bool scrollMode, bool rightAxisSelected);

// ---- pen means of the visible window -----------------------------------------------

// Means of the four pens over the rows of the visible time window: from the
// first row at or after `xmin` (the newest row when none is) up to the last
// row at or before xmin + width, at least one row. `rows` is the newest row
// index, `capacity` the length of the time and pen arrays. Nothing for an
// empty buffer.
std::optional<std::array<double, 4>> windowMeans(const float* rowTime, int rows, int capacity,
                                                 const std::array<const float*, 4>& pens,
                                                 float xmin, float width);

// The four means as one line: general number texts with the locale's decimal
// character, TAB between, nothing after the last.
QString meansText(const std::array<double, 4>& means, const shell::DecimalChars& dc);

}  // namespace charts
