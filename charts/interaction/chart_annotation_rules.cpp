/*
 * Works out the texts, label places, pen values and comment mark boxes of a chart window from
 * plain data, without touching a widget. The caller gathers the inputs, calls one function and
 * applies the result. Captions and legend places are built afresh from the arguments.
 * currentPenValues and placeCommentMarks instead update the caller's arrays in place, and what
 * those held before affects the outcome, so they must be filled with the present state first.
 */
#include "charts/interaction/chart_annotation_rules.h"

#include <cmath>

#include "charts/engine/pen_sources.h"
#include "shell/time_span.h"

namespace charts {

QString chartCaption(const QString& chartName, const ChartPenNames& pens, int chartNr) {
    if (!chartName.isEmpty()) return chartName;
    QString caption;
    for (const PenNaming& pen : pens) {
        if (!pen.drawn) continue;
        if (!caption.isEmpty()) caption += QStringLiteral(" - ");
        caption += pen.name;
    }
    // Tests the joined text, not the draw flags, so drawn pens whose names are all empty also end
    // up with the chart number.
    if (caption.isEmpty()) caption = QStringLiteral("Chart ") + QString::number(chartNr);
    return caption;
}

AxisLabel yAxisLabel(const ChartPenNames& pens, int axis, bool xyMode) {
    const float wanted = static_cast<float>(axis);
    auto onAxis = [&](int p) {
        return !(xyMode && p == 0) && pens[p].drawn && pens[p].axis == wanted;
    };
    QString names;
    for (int p = 0; p < kNamedPens; ++p) {
        if (onAxis(p)) names += pens[p].name + QStringLiteral(", ");
    }
    AxisLabel label;
    // A drawn pen without a name still adds its separator, so the axis counts as used.
    if (names.isEmpty()) return label;
    label.shown = true;
    label.text = names.left(names.size() - 2) + QLatin1Char(' ');
    // The unit of the first pen on the axis, whether or not it has one.
    for (int p = 0; p < kNamedPens; ++p) {
        if (!onAxis(p)) continue;
        if (!pens[p].unit.isEmpty())
            label.text += QStringLiteral(" [") + pens[p].unit + QLatin1Char(']');
        break;
    }
    return label;
}

std::array<std::optional<double>, kNamedPens> legendLefts(
    const std::array<LegendEntry, kNamedPens>& entries, double frameWidthTwips) {
    std::array<std::optional<double>, kNamedPens> lefts{};
    double leftPos = kLegendStartTwips;
    double rightPos = 0.0;
    for (int p = 0; p < kNamedPens; ++p) {
        const LegendEntry& e = entries[p];
        if (e.state == LegendState::NotDrawn) continue;
        // Room includes the gap to the next label. With a frame of 3000 and right-axis labels 300
        // wide, the first stands at 3120 - 420 = 2700 and ends at the frame edge, the second at
        // 2280.
        const double room =
            (e.widthTwips + kLegendGapTwips) * (e.state == LegendState::Shown ? 1 : 0);
        if (e.leftAxis) {
            lefts[p] = leftPos;
            leftPos += room;
        } else {
            lefts[p] = (frameWidthTwips + kLegendGapTwips - rightPos) - room;
            rightPos += room;
        }
    }
    return lefts;
}

void currentPenValues(const PenValueSources& sources, std::array<float, kNamedPens>& values) {
    auto pass = [&](int offset) {
        for (int p = 0; p < kNamedPens; ++p) {
            std::optional<int> index;
            const float row = sources.advancedRow[p];
            if (row != 0.0f) {
                const auto r = roundToInteger(row);
                if (r && sources.advPoints) index = sources.advPoints(*r);
            } else {
                // The offset reaches only pens with acquired data; pens on an advanced-data row
                // read the same point in both passes.
                index = sources.rows + offset;
            }
            if (!index || !sources.value) continue;
            if (const auto v = sources.value(p, *index)) values[p] = *v;
        }
    };
    pass(0);
    // Values that the first pass could not read count as well: an older nonzero value left in the
    // array prevents the second pass.
    bool allZero = true;
    for (float v : values) allZero = allZero && v == 0.0f;
    if (allZero) pass(-1);
}

QString valuesCaption(float rowTimeMinutes, const shell::DecimalChars& dc) {
    const float seconds = rowTimeMinutes * 60.0f;
    return shell::FormatTimeSpan(shell::singleText(seconds, dc), dc) + QLatin1Char(' ');
}

int placeCommentMarks(std::vector<MarkBox>& marks, const std::vector<std::optional<float>>& times,
                      const MarkFrame& frame, int currentComment) {
    // Only indices present in both lists are handled; with an empty list this is -1 and both loops
    // are skipped.
    const int last = static_cast<int>(std::min(marks.size(), times.size())) - 1;
    // No X window to place on: every mark is outside.
    const bool placeable = frame.width > 0.0f && std::isfinite(frame.width);
    const double scale = placeable ? (frame.viewportRight - frame.viewportLeft) / frame.width : 0.0;
    // Distance from the plot's left edge in twips, also for times outside the window, since a
    // mark's predecessor may lie there. With a 2000 twip plot, xmin 10 and width 20, time 15 gives
    // 500.
    auto x = [&](int k) -> std::optional<double> {
        if (!placeable || !times[k]) return std::nullopt;
        return (*times[k] - frame.xmin) * scale;
    };
    auto inside = [&](int k) {
        if (frame.xyMode || !placeable || !times[k]) return false;
        const float t = *times[k];
        return frame.xmin <= t && t <= frame.xmin + frame.width;
    };

    for (int k = 1; k <= last; ++k) {
        MarkBox& mark = marks[k];
        if (!inside(k)) {
            mark.shown = false;
            continue;
        }
        const double xk = *x(k);
        mark.top = frame.rowTop;
        // Uses the width from the last placement, so the standard size may be set only further
        // down. A mark that was 210 wide starts 105 left of its time, one of 135 starts 67.5 left.
        mark.left = frame.viewportLeft + xk - mark.width / 2;
        const auto before = k > 1 ? x(k - 1) : std::nullopt;
        // Closeness is measured between the times' positions, not the staggered boxes, so a run of
        // equal times keeps stepping right.
        if (before && std::abs(xk - *before) <= kMarkStaggerRightTwips) {
            const MarkBox& previous = marks[k - 1];
            mark.left = previous.left + kMarkStaggerRightTwips;
            const double below = previous.top + kMarkStaggerDownTwips;
            // Past the lowest top the stagger starts over. If that is 180 below the first row,
            // close marks stand at 0, 90, 180 and then 0 again.
            mark.top = below <= frame.lowestTop ? below : frame.rowTop;
        }
        mark.width = kMarkWidthTwips;
        mark.height = kMarkHeightTwips;
        mark.shown = true;
    }
    // Enlarging comes after the first loop, which resets every shown mark to standard size. Left
    // and top stay, so the current mark grows to the right and downwards.
    for (int k = 1; k <= last; ++k) {
        if (!inside(k) || k != currentComment) continue;
        marks[k].width = kCurrentMarkWidthTwips;
        marks[k].height = kCurrentMarkHeightTwips;
        return k;
    }
    return 0;
}

}  // namespace charts
