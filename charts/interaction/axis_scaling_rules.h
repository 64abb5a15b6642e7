#pragma once

#include <QString>
#include <array>
#include <optional>

#include "shell/number_text.h"

namespace charts {

// The axis dialog `frmAxisScaling` without its window: what the dialog shows
// when a chart hands it an axis, and what the typed values do to an axis.
// Window values are Singles in the chart's units (minutes on a time axis).

// What the hand-over reads of the chart.
struct AxisView {
    float xmin = 0.0f;  // X window of chart window 1
    float width = 0.0f;
    float xFactor = 1.0f;  // numbers on the X scale are values times this
    QString xLabel;        // caption of the X scale
    float ymin = 0.0f;     // Y window of the axis handed over
    float height = 0.0f;
    QString yLabel;
    bool scroll = false;  // the chart's scroll mode
    bool xyMode = false;
    std::array<bool, 6> fixBoxes{};  // the chart's `auto_XY`(0..5)
};

// The dialog's controls as the hand-over leaves them.
struct AxisHandOver {
    QString caption;     // "X-axis", "Left Y-axis", "Right Y-axis"
    int SourceAxis = 0;  // -1 X, 0 left Y, 1 right Y
    // Texts and tooltips of the value boxes; nothing: left as they are (the
    // hidden first box of a scrolling time axis).
    std::array<std::optional<QString>, 2> text;
    std::array<std::optional<QString>, 2> toolTip;
    std::array<bool, 2> valueVisible{{true, true}};
    QString unit;  // both unit labels
    std::array<bool, 2> unitVisible{{true, true}};
    std::array<bool, 2> fixVisible{{true, true}};
    std::array<bool, 2> fixChecked{};
    // Widths of the value boxes in twips; nothing: left as they are.
    std::array<std::optional<int>, 2> widthTwips;
};

constexpr int kValueBoxTwips = 855;
constexpr int kWideValueBoxTwips = 1155;

// `ShowAxisScaling`(Axis): 0 the X axis, 1 the left and 2 the right Y axis.
// Nothing for another number.
std::optional<AxisHandOver> handOverAxis(int Axis, const AxisView& view,
                                         const shell::DecimalChars& dc);

// A time text of the dialog in minutes: `ParseTimeSpan`, where a "-" in front
// of the whole text makes the whole span negative (as the hand-over writes a
// negative time), so that "-00:01:30" reads back as -1.5 min.
double dialogTimeSpan(const QString& text, const shell::DecimalChars& dc);

// A key was released in value box `keyIndex` (0 or 1) of an X axis: the X
// window of one target chart.
struct XAxisInput {
    std::array<QString, 2> text;
    int keyIndex = 0;
    bool xyMode = false;
    bool scroll = false;
    float xmin = 0.0f;  // the window now
    float width = 0.0f;
    // `RowTime`(`Rows` - 1); nothing while there is no data row.
    std::optional<float> newestButOne;
};

struct XAxisResult {
    float xmin = 0.0f;
    float width = 0.0f;
    float factor = 1.0f;  // `TimeUnitFactor` of the width
    std::optional<int> places;
    // What the chart's slot 18 records: the minimum shown, and the maximum
    // (the width while it scrolls), in the axis unit.
    float recordMin = 0.0f;
    float recordMax = 0.0f;
};

constexpr float kEmptyXWidth = 0.1f;

// Without scrolling the first box sets the minimum (only when its own key was
// released) and the two boxes the width (second - first); X-Y charts read
// numbers (a text that is none leaves that value), time charts time texts.
// A scrolling chart takes a positive width of the second box and ends its
// window 1 % of the width past the newest row but one. A width of 0 or less
// becomes 0.1 before the unit factor and decimal places are worked out.
XAxisResult applyXAxis(const XAxisInput& in, const shell::DecimalChars& dc);

// A key was released in value box `keyIndex` of a Y axis: the first box holds
// the maximum, the second the minimum.
struct YAxisResult {
    std::optional<float> ymin;    // nothing: the minimum stays
    std::optional<float> height;  // nothing: the height stays
    // The value of the box whose key was released, for slot 16.
    std::optional<float> record;
};
YAxisResult applyYAxis(const std::array<QString, 2>& text, int keyIndex,
                       const shell::DecimalChars& dc);

// The chart's fix box (`auto_XY` 0..5) that dialog fix box `index` (0 or 1)
// stands for on axis `SourceAxis` (-1 X, 0 left, 1 right); nothing otherwise.
std::optional<int> chartFixBox(int SourceAxis, int index);

// Slot 16 entry recorded for box `keyIndex` of Y axis `SourceAxis`.
int yLimitEntry(int SourceAxis, int keyIndex);

}  // namespace charts
