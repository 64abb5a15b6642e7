#include "charts/interaction/chart_annotator.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "charts/engine/chart_context.h"
#include "charts/engine/color_palette.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "charts/engine/rt_chart_color.h"
#include "recording/comments_table.h"
#include "recording/data_buffer.h"
#include "recording/row_consumers.h"
#include "shell/program_state.h"
#include "shell/units.h"

namespace charts {

namespace {

constexpr int kTwips = frmChart::kTwipsPerPixel;

}  // namespace

ChartPenNames ChartAnnotator::penNames(const frmChart& chart) const {
    const ChartTables& t = m_ctx.tables;
    const int c = chart.ChartNr;
    ChartPenNames pens;
    for (int p = 0; p < kNamedPens; ++p) {
        pens[p].drawn = t.PenSettings(c, p, pen_slot::kDrawn) == 1.0f;
        pens[p].axis = t.PenSettings(c, p, pen_slot::kAxis);
        pens[p].name = t.ChartNames(c, p);
        pens[p].unit = shell::unitText(t.PenSettings(c, p, pen_slot::kUnitCode));
    }
    return pens;
}

void ChartAnnotator::CreateCaption(frmChart& chart) {
    const QString name = m_ctx.tables.ChartNames(chart.ChartNr, ChartTables::kChartNameEntry);
    chart.setWindowTitle(chartCaption(name, penNames(chart), chart.ChartNr));
}

void ChartAnnotator::CreateLegend(frmChart& chart) {
    const ChartTables& t = m_ctx.tables;
    const int c = chart.ChartNr;
    const bool xy = chart.xyMode();
    PenDescriptions* info = chart.interaction().penInfo;

    std::array<LegendEntry, kNamedPens> entries{};
    for (int p = 0; p < kNamedPens; ++p) {
        QLabel* label = chart.PenDisp(p);
        label->hide();
        if (t.PenSettings(c, p, pen_slot::kDrawn) != 1.0f) continue;
        const bool shown = !(xy && p == 0);
        label->setText(t.ChartNames(c, p));
        if (const auto colour = colorValueOf(t.PenSettings(c, p, pen_slot::kColor))) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, colorFromWin(*colour, chart.palette()));
            label->setPalette(pal);
        }
        QFont font = label->font();
        font.setItalic(t.PenSettings(c, p, pen_slot::kAdvRow) > 0.0f);
        // A pen that feeds a fit: the chart will not close while it shows.
        font.setUnderline(chart.penFeedsFit(p));
        label->setFont(font);
        if (info) label->setToolTip(info->CreateLabelInfo(chart, p));
        label->adjustSize();
        label->setVisible(shown);
        entries[p].state = shown ? LegendState::Shown : LegendState::Hidden;
        entries[p].leftAxis = t.PenSettings(c, p, pen_slot::kAxis) == 0.0f;
        entries[p].widthTwips = static_cast<double>(label->width()) * kTwips;
    }
    const auto lefts =
        legendLefts(entries, static_cast<double>(chart.legendFrame()->width()) * kTwips);
    for (int p = 0; p < kNamedPens; ++p) {
        if (lefts[p]) chart.PenDisp(p)->move(px(*lefts[p]), 0);
    }
}

void ChartAnnotator::setAxisLabels(frmChart& chart) {
    RtChart& rt = *chart.rtChart();
    const ChartPenNames pens = penNames(chart);
    for (int axis = 0; axis <= 1; ++axis) {
        const AxisLabel label = yAxisLabel(pens, axis, chart.xyMode());
        const int w = axis + 1;
        rt.setWnd_Select(w);
        rt.setScale_Select(w);
        rt.setScaleDimension(RtChart_Vert);
        rt.setLabelCaption(label.text);
        const int margin = label.shown ? 50 : 5;
        if (axis == 0) {
            rt.setMarginLeft(margin);
        } else {
            rt.setMarginRight(margin);
        }
        rt.setScaleVisibility(label.shown ? RtChart_ScaleAndLabel : RtChart_Hidden);
        rt.setScaleAction(label.shown ? RtChart_ScaleInitialize : RtChart_ScaleErase);
        // A hidden axis hides its fix boxes, and with them the widening of the
        // axis onto the pens' values.
        for (int box : {2 * axis, 2 * axis + 1}) chart.auto_XY(box)->setVisible(label.shown);
        rt.setAction(RtChart_Rescale);
    }
    chart.scaling_do();
    chart.placeFixBoxes();
}

// The marks stand where `now` would place them: the same plot area and X
// width, and a start that moved by less than half a pixel (marks stand on
// whole pixels; the scroll mode moves the start a little with every row).
static bool sameFrame(const MarkFrame& placed, const MarkFrame& now) {
    if (placed.xyMode != now.xyMode || placed.width != now.width ||
        placed.viewportLeft != now.viewportLeft || placed.viewportRight != now.viewportRight ||
        placed.rowTop != now.rowTop || placed.lowestTop != now.lowestTop) {
        return false;
    }
    if (placed.xmin == now.xmin) return true;
    if (!(now.width > 0.0f)) return false;
    const double twipsPerUnit = (now.viewportRight - now.viewportLeft) / now.width;
    return std::abs(double(now.xmin) - double(placed.xmin)) * twipsPerUnit < 0.5 * kTwips;
}

ChartAnnotator::MarkPlacement& ChartAnnotator::placementOf(frmChart& chart) {
    // Charts that closed leave; a new chart never meets an old chart's record.
    m_placed.erase(std::remove_if(m_placed.begin(), m_placed.end(),
                                  [](const MarkPlacement& p) { return p.chart.isNull(); }),
                   m_placed.end());
    for (MarkPlacement& p : m_placed) {
        if (p.chart == &chart) return p;
    }
    m_placed.push_back(MarkPlacement{});
    m_placed.back().chart = &chart;
    return m_placed.back();
}

void ChartAnnotator::ShowCommentMarks(frmChart& chart) {
    const recording::CommentSource* comments = m_ctx.comments;
    if (!comments) return;
    const int count = std::clamp(comments->CommentCount(), 0, frmChart::kMaxCommentMarks);
    RtChart& rt = *chart.rtChart();
    const bool xy = chart.xyMode();
    // The marks get their own room under the time axis, so that they cover
    // none of its numbers; it comes with the first comment.
    const bool tall = rt.height() >= kTallChart;
    rt.setMarginBottom(count > 0 && !xy ? (tall ? kMarkBandPixels : kLowMarkBandPixels) : 0);
    if (count == 0) {
        placementOf(chart) = MarkPlacement{&chart};
        return;
    }
    while (chart.commentMarkCount() <= count) {
        if (!chart.loadCommentMark()) break;
    }

    // Everything is read from the chart's layout as it stands now (pending
    // settings applied first), then set in one pass.
    const QRectF plot = rt.viewportRect();
    const QRect xAxis = rt.axisRect(RtChart::kAxisX);
    const QPoint origin = rt.pos();
    const RtWindowRange range = rt.windowRange(1);
    MarkFrame frame;
    frame.xyMode = xy;
    frame.xmin = range.xmin;
    frame.width = range.width;
    frame.viewportLeft = (origin.x() + plot.left()) * kTwips;
    frame.viewportRight = (origin.x() + plot.right()) * kTwips;
    const double axisBottom = xAxis.isEmpty() ? plot.bottom() : xAxis.bottom();
    frame.rowTop = (origin.y() + axisBottom + 2) * kTwips;
    frame.lowestTop = frame.rowTop + (tall ? 2 * kMarkStaggerDownTwips : 0.0);

    // Nothing changed since the last placement, which resized no mark: the
    // marks stand where this one would put them. So the rows, which call
    // this with every row, cost the same however many comments there are.
    const int last = chart.commentMarkCount() - 1;
    MarkPlacement& placed = placementOf(chart);
    const std::optional<quint64> revision = comments->commentsRevision();
    const int currentComment = comments->CurrentComment();
    if (revision && placed.revision == revision && placed.count == count &&
        placed.current == currentComment && placed.marks == last && placed.stable &&
        sameFrame(placed.frame, frame)) {
        return;
    }
    ++m_markPlacements;
    // Tooltips and colours change only with the comments; a mark that comes
    // into view gets them as it shows.
    const bool commentsChanged = !revision || placed.revision != revision;

    const shell::DecimalChars& dc = m_ctx.state.decimalChars;
    std::vector<MarkBox> marks(static_cast<std::size_t>(last) + 1);
    std::vector<std::optional<float>> times(marks.size());
    for (int k = 1; k <= last; ++k) {
        const QPushButton* b = chart.c(k);
        marks[k] = MarkBox{!b->isHidden(), double(b->x()) * kTwips, double(b->y()) * kTwips,
                           double(b->width()) * kTwips, double(b->height()) * kTwips};
        if (k > count) continue;
        if (const auto t = comments->commentMinutes(k, dc)) times[k] = static_cast<float>(*t);
    }
    const int current = placeCommentMarks(marks, times, frame, currentComment);

    bool resized = false;
    int firstNewlyShown = 0;
    for (int k = 1; k <= last; ++k) {
        QPushButton* b = chart.c(k);
        const MarkBox& m = marks[k];
        const bool wasShown = !b->isHidden();
        if (!m.shown) {
            if (wasShown) b->hide();
            continue;
        }
        const QRect geometry(px(m.left), px(m.top), px(m.width), px(m.height));
        if (b->geometry() != geometry) {
            resized = resized || b->size() != geometry.size();
            b->setGeometry(geometry);
        }
        if (commentsChanged || !wasShown) {
            // A comment added or changed leaves the other marks' looks alone.
            const QString text = comments->Comment(k, 1);
            const quint32 value = comments->commentColour(k, dc);
            if (placed.looks.size() <= std::size_t(k)) placed.looks.resize(std::size_t(k) + 1);
            MarkLook& look = placed.looks[std::size_t(k)];
            if (look.button != b || look.colour != value ||
                !(look.text.isSharedWith(text) || look.text == text)) {
                const QString tip = QStringLiteral("Comment %1: %2").arg(k).arg(text);
                if (b->toolTip() != tip) b->setToolTip(tip);
                const QColor colour = colorFromWin(value, chart.palette());
                const QString style = QStringLiteral("background-color: %1;").arg(colour.name());
                if (b->styleSheet() != style) b->setStyleSheet(style);
                look = MarkLook{b, text, value};
            }
        }
        if (!wasShown) {
            b->show();
            if (firstNewlyShown == 0) firstNewlyShown = k;
        }
    }
    // Later marks lie on earlier ones, the current mark on all of them: a mark
    // that comes into view, and the marks that the current one lay on, take
    // their places again.
    int restackFrom = firstNewlyShown > 0 ? firstNewlyShown : last + 1;
    if (placed.current != currentComment) {
        restackFrom = std::min(restackFrom, placed.current >= 1 ? placed.current : 1);
    }
    if (restackFrom <= last) {
        for (int k = restackFrom; k <= last; ++k) {
            if (marks[k].shown) chart.c(k)->raise();
        }
        if (current > 0) chart.c(current)->raise();
    }
    placed.revision = revision;
    placed.count = count;
    placed.current = currentComment;
    placed.marks = last;
    placed.frame = frame;
    // A mark is centred by the width it had: one that changed its size would
    // stand elsewhere when placed again.
    placed.stable = !resized;
}

void ChartAnnotator::Get_Values_Now(frmChart& chart) {
    const recording::DataBuffer& buffer = m_ctx.buffer;
    PenValueSources sources;
    for (int p = 0; p < kNamedPens; ++p) {
        sources.advancedRow[p] = m_ctx.tables.PenSettings(chart.ChartNr, p, pen_slot::kAdvRow);
    }
    sources.rows = buffer.Rows();
    sources.advPoints = [&buffer](int r) -> std::optional<int> {
        if (!recording::DataBuffer::validAdvRow(r)) return std::nullopt;
        return buffer.AdvPoints(r);
    };
    sources.value = [&chart](int p, int i) { return chart.ChartValue(p, i); };
    std::array<float, kNamedPens> values = {chart.val1, chart.val2, chart.val3, chart.val4};
    currentPenValues(sources, values);
    chart.val1 = values[0];
    chart.val2 = values[1];
    chart.val3 = values[2];
    chart.val4 = values[3];
}

}  // namespace charts
