/*
 * Turns one chart axis into the texts and settings of a two-box dialog, and turns typed texts back
 * into an axis window. handOverAxis fills the boxes. On a key release applyXAxis or applyYAxis
 * reads them again and gives the new window with the values to record. The two directions must
 * agree on box order: an X axis has its minimum first, a Y axis its maximum. Nothing is kept
 * between calls, so the caller passes in the present window and stores the result.
 */
#include "charts/interaction/axis_scaling_rules.h"

#include "charts/engine/chart_interaction_math.h"
#include "charts/engine/chart_scaling.h"
#include "shell/time_span.h"

namespace charts {

namespace {

// The time text of v minutes: the span of the Single v x 60 seconds.
QString timeText(float minutes, const shell::DecimalChars& dc) {
    return shell::FormatTimeSpan(shell::singleText(minutes * 60.0f, dc), dc);
}

// Narrows to Single like the window values; nothing for an unreadable text, so that callers can
// tell it from a typed 0.
std::optional<float> numberOf(const QString& text, const shell::DecimalChars& dc) {
    bool ok = false;
    const double v = shell::readNumber(text, dc, &ok);
    if (!ok) return std::nullopt;
    return static_cast<float>(v);
}

}  // namespace

std::optional<AxisHandOver> handOverAxis(int Axis, const AxisView& view,
                                         const shell::DecimalChars& dc) {
    AxisHandOver h;
    if (Axis == 1 || Axis == 2) {
        const int a = Axis - 1;
        h.caption = Axis == 1 ? QStringLiteral("Left Y-axis") : QStringLiteral("Right Y-axis");
        h.SourceAxis = a;
        h.toolTip = {QStringLiteral("maximum value"), QStringLiteral("minimum value")};
        h.unit = unitOfCaption(view.yLabel);
        h.text = {shell::singleText(view.ymin + view.height, dc), shell::singleText(view.ymin, dc)};
        // Each Y axis owns two neighbouring fix boxes, maximum first: 0 and 1 for the left, 2 and
        // 3 for the right. chartFixBox maps them back the same way.
        h.fixChecked = {view.fixBoxes[2 * a], view.fixBoxes[2 * a + 1]};
        return h;
    }
    if (Axis != 0) return std::nullopt;

    h.caption = QStringLiteral("X-axis");
    h.SourceAxis = -1;
    h.unit = unitOfCaption(view.xLabel);
    h.fixChecked = {view.fixBoxes[4], view.fixBoxes[5]};
    h.widthTwips = {kValueBoxTwips, kValueBoxTwips};
    // Scroll mode is tested before X-Y mode, here and in applyXAxis, so it wins when both flags
    // are set.
    if (view.scroll) {
        // Only the width can be edited.
        h.fixVisible = {false, false};
        h.valueVisible[0] = false;
        h.unitVisible = {false, false};
        h.toolTip[1] = QStringLiteral("scale width [d:hh:mm:ss]");
        h.text[1] = timeText(view.width, dc);
        h.widthTwips[1] = kWideValueBoxTwips;
    } else if (view.xyMode) {
        h.toolTip = {QStringLiteral("minimum value"), QStringLiteral("maximum value")};
        h.text = {shell::singleText(view.xFactor * view.xmin, dc),
                  shell::singleText(view.xFactor * (view.xmin + view.width), dc)};
    } else {
        h.toolTip = {QStringLiteral("minimum value [d:hh:mm:ss]"),
                     QStringLiteral("maximum value [d:hh:mm:ss]")};
        h.unitVisible = {false, false};
        const float xmax = view.xmin + view.width;
        h.text = {(view.xmin < 0.0f ? QStringLiteral("-") : QString()) + timeText(view.xmin, dc),
                  (xmax <= 0.0f ? QStringLiteral("-") : QString()) + timeText(xmax, dc)};
        h.widthTwips = {kWideValueBoxTwips, kWideValueBoxTwips};
    }
    return h;
}

double dialogTimeSpan(const QString& text, const shell::DecimalChars& dc) {
    const QString t = text.trimmed();
    // The minus is cut off before parsing and applied to the finished span; trimming comes first,
    // or a leading blank would hide it.
    if (t.startsWith(QLatin1Char('-'))) return -shell::ParseTimeSpan(t.mid(1), dc);
    return shell::ParseTimeSpan(t, dc);
}

XAxisResult applyXAxis(const XAxisInput& in, const shell::DecimalChars& dc) {
    XAxisResult r;
    r.xmin = in.xmin;
    r.width = in.width;
    if (!in.scroll) {
        std::optional<float> first;
        std::optional<float> second;
        if (in.xyMode) {
            first = numberOf(in.text[0], dc);
            second = numberOf(in.text[1], dc);
        } else {
            first = static_cast<float>(dialogTimeSpan(in.text[0], dc));
            second = static_cast<float>(dialogTimeSpan(in.text[1], dc));
        }
        // A key in the second box leaves the start alone, yet the first text still counts for the
        // width: texts 5 and 20 give 15.
        if (in.keyIndex == 0 && first) r.xmin = *first;
        if (first && second) r.width = *second - *first;
    } else {
        const float width = static_cast<float>(dialogTimeSpan(in.text[1], dc));
        if (width > 0.0f) r.width = width;
        // The start depends on the width, so a newly typed width must already be in place here.
        if (in.newestButOne) {
            r.xmin = static_cast<float>(scrollWindowStart(*in.newestButOne, r.width));
        }
    }
    // Before the unit and the places: both divide by the width.
    if (!(r.width > 0.0f)) r.width = kEmptyXWidth;
    r.factor = static_cast<float>(shell::TimeUnitFactor(r.width));
    r.places = xScalePlaces(r.width, r.factor);
    r.recordMin = r.xmin;
    r.recordMax = in.scroll ? r.width : r.xmin + r.width;
    return r;
}

// Texts 10 and 2 give a minimum of 2 and a height of 8. If only the minimum can be read, it moves
// and the height stays, so the maximum shifts with it.
YAxisResult applyYAxis(const std::array<QString, 2>& text, int keyIndex,
                       const shell::DecimalChars& dc) {
    YAxisResult r;
    const std::optional<float> top = numberOf(text[0], dc);
    const std::optional<float> bottom = numberOf(text[1], dc);
    r.ymin = bottom;
    if (top && bottom) r.height = *top - *bottom;
    if (keyIndex == 0 || keyIndex == 1) r.record = keyIndex == 0 ? top : bottom;
    return r;
}

std::optional<int> chartFixBox(int SourceAxis, int index) {
    if (index != 0 && index != 1) return std::nullopt;
    if (SourceAxis == -1) return index + 4;
    if (SourceAxis == 0 || SourceAxis == 1) return 2 * SourceAxis + index;
    return std::nullopt;
}

// Expects SourceAxis 0 or 1 and keyIndex 0 or 1, which gives entries 0 to 3 in the order of the Y
// fix boxes.
int yLimitEntry(int SourceAxis, int keyIndex) { return 2 * SourceAxis + keyIndex; }

}  // namespace charts
