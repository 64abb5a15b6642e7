#pragma once

#include <QPointer>
#include <QPushButton>
#include <optional>
#include <vector>

#include "charts/engine/chart_annotations.h"
#include "charts/engine/frm_chart.h"
#include "charts/interaction/chart_annotation_rules.h"

namespace charts {

struct ChartContext;

// Names and marks every chart window from the chart and pen tables, the
// advanced-data types and the comments of the shared context: the legend
// labels (colour, italic for a pen fed by an advanced-data row, underlined
// for a pen that feeds a fit, left- and right-axis places), the window
// caption, the Y-axis labels with names and unit (margins and fix boxes
// with them), one mark per comment under the time axis, and the newest pen
// values. The rules are chart_annotation_rules.h; this applies them to the
// window's controls in one pass, without letting other events in between.
class ChartAnnotator : public ChartAnnotations {
public:
    // Pixels kept under the time axis for the marks while there are comments:
    // in a chart control at least kTallChart high three rows (two steps down
    // for marks close together) and the enlarged current mark; in a lower one
    // a single row, so that the plot keeps its room.
    static constexpr int kTallChart = 200;
    static constexpr int kMarkBandPixels = 32;
    static constexpr int kLowMarkBandPixels = 20;

    explicit ChartAnnotator(ChartContext& context) : m_ctx(context) {}

    void CreateLegend(frmChart& chart) override;
    void CreateCaption(frmChart& chart) override;
    void setAxisLabels(frmChart& chart) override;
    void ShowCommentMarks(frmChart& chart) override;
    void Get_Values_Now(frmChart& chart) override;

    // How often the marks of a chart were placed: a call that finds nothing
    // changed since the chart's last placement (comments, current comment, X
    // window, plot area) leaves the marks as they stand and is not counted.
    qint64 markPlacements() const { return m_markPlacements; }

private:
    // What a chart's marks were last placed for.
    // What a mark's tooltip and colour were made from: a mark whose comment
    // kept its text and colour is not made again.
    struct MarkLook {
        QPointer<QPushButton> button;
        QString text;
        quint32 colour = 0;
    };
    struct MarkPlacement {
        QPointer<frmChart> chart;
        std::optional<quint64> revision;
        int count = -1;
        int current = -1;
        int marks = -1;
        MarkFrame frame;
        bool stable = false;  // that placement resized no mark
        std::vector<MarkLook> looks;  // by mark
    };

    ChartPenNames penNames(const frmChart& chart) const;
    MarkPlacement& placementOf(frmChart& chart);

    ChartContext& m_ctx;
    std::vector<MarkPlacement> m_placed;
    qint64 m_markPlacements = 0;
};

}  // namespace charts
