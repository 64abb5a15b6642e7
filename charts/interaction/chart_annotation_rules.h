#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "shell/number_text.h"

namespace charts {

// Window-free rules of what names and marks a chart window: the window
// caption, the Y-axis labels, the legend's places and styles, the newest pen
// values with the values window's caption, and the places of the comment
// marks. Places are twips of the chart window, as everywhere on the chart.

constexpr int kNamedPens = 4;

// What the caption and the axis labels read of one pen.
struct PenNaming {
    bool drawn = false;  // its draw flag is exactly 1
    float axis = 0.0f;   // 0 the left, 1 the right Y axis; any other value neither
    QString name;
    QString unit;  // text of the pen's unit code; "" for none
};
using ChartPenNames = std::array<PenNaming, kNamedPens>;

// ---- window caption --------------------------------------------------------------

// The chart name when it is set; otherwise the names of the drawn pens joined
// by " - " (pen 0 too in X-Y mode); with neither, "Chart " and the number.
QString chartCaption(const QString& chartName, const ChartPenNames& pens, int chartNr);

// ---- Y-axis labels ---------------------------------------------------------------

struct AxisLabel {
    bool shown = false;  // a drawn pen stands on the axis
    QString text;
};

// The label of the left (axis 0) or right (axis 1) Y axis: the names of the
// drawn pens on it joined by ", " and followed by a blank, then " [", the unit
// and "]" when the first of those pens has a unit text ("A, B  [mM]",
// "A, B "). In X-Y mode pen 0 gives the X values and is left out.
AxisLabel yAxisLabel(const ChartPenNames& pens, int axis, bool xyMode);

// ---- legend ----------------------------------------------------------------------

enum class LegendState {
    NotDrawn,  // the label keeps its last build
    Hidden,    // built and placed, but not shown (the X pen in X-Y mode)
    Shown,
};

struct LegendEntry {
    LegendState state = LegendState::NotDrawn;
    bool leftAxis = true;  // the pen's axis value is 0
    double widthTwips = 0.0;
};

constexpr double kLegendStartTwips = 60.0;
constexpr double kLegendGapTwips = 120.0;

// Left edge of each pen's label in twips of the legend frame: the labels of
// left-axis pens run from 60 rightwards in pen order, those of the other pens
// stand right-aligned to the frame's right edge and run leftwards in pen
// order, 120 between two labels. A hidden label takes no room; a pen that is
// not drawn gets nothing (its label stays where it was).
std::array<std::optional<double>, kNamedPens> legendLefts(
    const std::array<LegendEntry, kNamedPens>& entries, double frameWidthTwips);

// ---- newest pen values -----------------------------------------------------------

struct PenValueSources {
    // `PenSettings` slot 14 of pens 0..3: 0 acquired data, else the advanced-data row.
    std::array<float, kNamedPens> advancedRow{};
    int rows = 0;  // `Rows`, the newest acquired row
    // The newest point of advanced-data row r; nothing outside 0..64.
    std::function<std::optional<int>(int r)> advPoints;
    // The value at index i of pen p's buffer; nothing outside 0..28800.
    std::function<std::optional<float>(int p, int i)> value;
};

// `Get_Values_Now`: the newest value of each pen into values[0..3] (`val1`..
// `val4`). A pen fed by an advanced-data row takes that row's newest point;
// the others take row `Rows`, or the row before when all four values came out
// exactly 0. A value whose index lies outside its buffer stays as it was.
void currentPenValues(const PenValueSources& sources, std::array<float, kNamedPens>& values);

// The values window's caption: the newest row's time (minutes) as a time
// text, followed by a blank ("01:30:00 " after 90 minutes).
QString valuesCaption(float rowTimeMinutes, const shell::DecimalChars& dc);

// ---- comment marks ---------------------------------------------------------------

constexpr double kMarkWidthTwips = 135.0;
constexpr double kMarkHeightTwips = 195.0;
constexpr double kCurrentMarkWidthTwips = 210.0;
constexpr double kCurrentMarkHeightTwips = 270.0;
constexpr double kMarkStaggerRightTwips = 45.0;
constexpr double kMarkStaggerDownTwips = 90.0;

struct MarkBox {
    bool shown = false;
    double left = 0.0;
    double top = 0.0;
    double width = kMarkWidthTwips;
    double height = kMarkHeightTwips;
};

struct MarkFrame {
    bool xyMode = false;
    float xmin = 0.0f;  // X window of the chart
    float width = 0.0f;
    double viewportLeft = 0.0;  // plot area's edges
    double viewportRight = 0.0;
    double rowTop = 0.0;     // top of the marks' first row
    double lowestTop = 0.0;  // a mark staggered downwards goes no lower
};

// `ShowCommentMarks`: marks[k] belongs to comment k (index 0 is the template
// and stays as it is); times[k] is comment k's time in minutes, nothing when
// its text is no number. A mark is shown when the chart is not in X-Y mode
// and its time lies in the X window, edges included, centred on its time; a
// mark within 45 twips of the one before stands 45 right of it and, within
// the depth the frame allows, 90 below it. The marks' previous state is part
// of the rule: a mark is centred by the width it had, and a neighbour outside
// the window keeps its old place. Returns the enlarged current mark (210 x
// 270), 0 when the current comment has no mark shown.
int placeCommentMarks(std::vector<MarkBox>& marks, const std::vector<std::optional<float>>& times,
                      const MarkFrame& frame, int currentComment);

}  // namespace charts
