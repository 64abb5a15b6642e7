// How the chart control fits its scales into the room they get: every number
// and every label whole and clear of its neighbours, and room at the scale
// ends for the chart window's end boxes.

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "charts/engine/axis_fit.h"
#include "charts/engine/rt_chart.h"
#include "charts/engine/rt_scale_draw.h"
#include "charts/engine/rt_scale_text.h"

namespace charts {

namespace {

// Pixels between two numbers of a scale, and between a label and its ends.
constexpr double kNumberGap = 4.0;
constexpr int kLabelPad = 2;
// Pixels between an end box and what it sits beside.
constexpr int kEndBoxGap = 1;
// Each round may change what the next one measures (a label of two lines
// makes the X scale higher and the Y scales shorter); this many settle it.
constexpr int kFitRounds = 3;
constexpr int kDefaultSpacing = 2;
constexpr double kMaxYLabelShare = 0.2;
constexpr int kMaxXLabelLines = 2;

struct AxisOf {
    int qwtAxis;
    int scale;
    int dimension;
};

constexpr AxisOf kAxes[] = {{QwtPlot::xBottom, 1, RtChart_Horz},
                            {QwtPlot::yLeft, 1, RtChart_Vert},
                            {QwtPlot::yRight, 2, RtChart_Vert}};

}  // namespace

QRect RtChart::axisRect(int axis) const {
    if (axis < kAxisX || axis > kAxisRight) return {};
    ensureLayout();
    const int qwtAxis = kAxes[axis].qwtAxis;
    if (!plot()->axisEnabled(qwtAxis)) return {};
    // The plot fills this control: its children's places are ours.
    return plot()->axisWidget(qwtAxis)->geometry();
}

QRect RtChart::axisEndRect(int axis, bool maxEnd) const {
    const QRect r = axisRect(axis);
    if (r.isEmpty() || m_endBox.isEmpty()) return {};
    const int w = m_endBox.width();
    const int h = m_endBox.height();
    switch (axis) {
        case kAxisX:
            // At the ends of the label line, under the first and last numbers.
            return QRect(maxEnd ? r.right() - w + 1 : r.left(), r.bottom() - h + 1, w, h);
        case kAxisLeft:
        case kAxisRight: {
            // On the outer side, just above the top and just below the bottom
            // of the scale, so that the numbers and the label keep their room.
            const int x =
                axis == kAxisLeft ? r.left() + kEndBoxGap : r.right() - kEndBoxGap - w + 1;
            const int y = maxEnd ? r.top() - kEndBoxGap - h : r.bottom() + kEndBoxGap + 1;
            return QRect(x, y, w, h);
        }
        default:
            return {};
    }
}

double RtChart::textWidth(const QString& text) const {
    const auto kept = m_textWidths.constFind(text);
    if (kept != m_textWidths.constEnd()) return *kept;
    // Numbers of a day's scrolling would all be kept: beyond a few hundred
    // the widths are measured afresh.
    constexpr int kMaxKept = 512;
    if (m_textWidths.size() >= kMaxKept) m_textWidths.clear();
    const double w = QFontMetricsF(m_font).horizontalAdvance(text);
    m_textWidths.insert(text, w);
    return w;
}

void RtChart::fitAxes() {
    const QFontMetricsF metrics(m_font);
    // The numbers and labels are mostly the last layout's: their widths are kept.
    const auto width = [this](const QString& text) { return textWidth(text); };

    m_fitting = true;
    for (int round = 0; round < kFitRounds; ++round) {
        bool changed = false;
        for (int axis = kAxisX; axis <= kAxisRight; ++axis) {
            const AxisOf& a = kAxes[axis];
            if (!plot()->axisEnabled(a.qwtAxis)) continue;
            QwtScaleWidget* widget = plot()->axisWidget(a.qwtAxis);
            auto* draw = dynamic_cast<RtScaleDraw*>(widget->scaleDraw());
            if (!draw) continue;
            const bool vertical = a.dimension == RtChart_Vert;
            const ScalePart& part = m_scales[a.scale][a.dimension];

            // Numbers: all of them, or only those at the ends, whatever fits.
            const QwtScaleDiv& div = draw->scaleDiv();
            const QList<double> ticks = div.ticks(QwtScaleDiv::MajorTick);
            std::vector<double> extents;
            for (double value : ticks) {
                extents.push_back(vertical ? metrics.height() : width(draw->text(value)));
            }
            const int intervals = std::max(0, static_cast<int>(ticks.size()) - 1);
            const double spacing = intervals > 0 && div.range() != 0.0
                                       ? draw->length() * (ticks[1] - ticks[0]) / div.range()
                                       : 0.0;
            const int step = labelStep(spacing, extents, kNumberGap);
            if (step != draw->labelStepValue() || intervals != draw->labelDivisions()) {
                draw->setLabelStep(step, intervals);
                widget->update();
                changed = true;
            }

            // Label: broken into lines that fit along the scale; the X label
            // leaves both ends of its line to the end boxes.
            const bool withLabel = (part.visibility & RtChart_LabelOnly) != 0;
            QString caption = withLabel ? part.caption : QString();
            const bool endBoxes = !vertical && m_endBox.isValid() && !m_endBox.isEmpty();
            if (endBoxes && caption.isEmpty()) caption = QStringLiteral(" ");
            double room = (vertical ? widget->height() : widget->width()) - 2 * kLabelPad;
            if (endBoxes) room -= 2 * (m_endBox.width() + kEndBoxGap);
            // A Y label takes at most a fifth of the chart's width in lines, the
            // X label two lines: the plot area keeps the rest.
            const int maxLines =
                vertical ? std::max(1, static_cast<int>(plot()->width() * kMaxYLabelShare /
                                                        metrics.lineSpacing()))
                         : kMaxXLabelLines;
            const QString text = limitLines(breakLines(caption, room, width), maxLines, room, width)
                                     .join(QLatin1Char('\n'));
            QwtText title = widget->title();
            if (title.text() != text) {
                setScaleText(title, text);
                plot()->setAxisTitle(a.qwtAxis, title);
                changed = true;
            }
            if (endBoxes) {
                const int titleHeight = widget->titleHeightForWidth(static_cast<int>(room));
                const int spacing =
                    std::max(kDefaultSpacing, m_endBox.height() + kEndBoxGap - titleHeight);
                if (widget->spacing() != spacing) {
                    widget->setSpacing(spacing);
                    changed = true;
                }
            }
        }
        if (!changed) break;
        plot()->updateLayout();
    }
    m_fitting = false;
    reportLayout();
}

void RtChart::reportLayout() {
    if (m_fitting) return;
    const QwtPlot* p = plot();
    const std::array<QRect, 4> now = {
        p->canvas()->geometry(), p->axisWidget(QwtPlot::xBottom)->geometry(),
        p->axisWidget(QwtPlot::yLeft)->geometry(), p->axisWidget(QwtPlot::yRight)->geometry()};
    if (now != m_reportedLayout) {
        m_reportedLayout = now;
        emit layoutChanged();
    }
}

}  // namespace charts
