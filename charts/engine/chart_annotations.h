#pragma once

namespace charts {

class frmChart;

// What names and marks a chart window: its legend, window caption and Y-axis
// labels, the comment marks under its time axis, and the newest pen values it
// publishes. The chart interaction implements it; a chart without it leaves
// all of these as they are.
class ChartAnnotations {
public:
    virtual ~ChartAnnotations() = default;
    // `CreateLegend`: the four legend labels from the pen settings.
    virtual void CreateLegend(frmChart& chart) = 0;
    // `CreateCaption`: the window caption.
    virtual void CreateCaption(frmChart& chart) = 0;
    // `setAxisLabels`: both Y-axis labels, the chart's side margins, the Y
    // fix boxes and the grid switch.
    virtual void setAxisLabels(frmChart& chart) = 0;
    // `ShowCommentMarks`: one mark per comment under the time axis.
    virtual void ShowCommentMarks(frmChart& chart) = 0;
    // `Get_Values_Now`: the newest value of each pen into val1..val4.
    virtual void Get_Values_Now(frmChart& chart) = 0;
};

}  // namespace charts
