// The chart window's keys: Ctrl commands, the choice of the Y axis, the arrow
// keys that scroll and zoom, the pen means of the visible window on the
// clipboard; and the window's activity time and minimizing.

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QTime>
#include <algorithm>

#include "charts/engine/chart_scaling.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "recording/data_buffer.h"
#include "shell/program_state.h"
#include "shell/time_span.h"

namespace charts {

void frmChart::RtChart_KeyDown(int KeyCode, int Shift) {
    const QChar key = KeyCode > 0 && KeyCode < 0x10000 ? QChar(KeyCode).toUpper() : QChar();
    if (Shift == kCtrlMask) {
        if (key == QLatin1Char('A')) {
            Autosize(false, false);
        } else if (key == QLatin1Char('C')) {
            copyWindowMeans();
        } else if (key == QLatin1Char('O')) {
            ZoomOut();
        } else if (key == QLatin1Char('Z')) {
            ZoomPrevious(false);
        }
        return;
    }
    if (key == QLatin1Char('Z') && Shift == (kShiftMask | kCtrlMask)) {
        ZoomPrevious(true);
        return;
    }

    RtChart& chart = *m_rtChart;
    if (KeyCode >= kKeyLeft && KeyCode <= kKeyDown) saveZoomPrevious();

    if (KeyCode == kKeySpace) {
        // Only an axis whose scale carries a label can be chosen.
        selectedYAxis = !selectedYAxis;
        selectWindow(selectedYAxis ? 2 : 1, RtChart_Vert);
        if (chart.LabelCaption().isEmpty() || chart.ScaleVisibility() == RtChart_Hidden) {
            selectedYAxis = !selectedYAxis;
        }
    }

    const int a = selectedYAxis ? 2 : 1;
    if (KeyCode == kKeyUp || KeyCode == kKeyDown) {
        // Every Up and Down addresses the selected axis, whatever the modifiers.
        selectWindow(a, RtChart_Vert);
        const AxisSpan y = arrowY(KeyCode, Shift, {chart.WndYmin(), chart.WndHeight()});
        chart.setWndYmin(y.start);
        chart.setWndHeight(y.size);
        ChartTables& t = m_ctx.tables;
        t.setPenSettings(ChartNr, 2 * (a - 1), pen_slot::kYLimits,
                         chart.WndYmin() + chart.WndHeight());
        t.setPenSettings(ChartNr, 2 * (a - 1) + 1, pen_slot::kYLimits, chart.WndYmin());
        chart.setAction(RtChart_Rescale);
        redraw_all();
        setScalePlaces(a);
    }

    if (KeyCode == kKeyLeft || KeyCode == kKeyRight) {
        const recording::DataBuffer& buffer = m_ctx.buffer;
        std::optional<float> newestButOne;
        if (buffer.Rows() >= 1) newestButOne = buffer.RowTime(buffer.Rows() - 1);
        selectWindow(1, RtChart_Horz);
        const AxisSpan x = arrowX(KeyCode, Shift, {chart.WndXmin(), chart.WndWidth()},
                                  CS(chart_slot::kScroll) != 0.0f, newestButOne);
        setXWindowRelabelled(x.start, x.size);
        redraw_all();
    }
}

void frmChart::ZoomOut() {
    RtChart& chart = *m_rtChart;
    saveZoomPrevious();
    selectWindow(1, RtChart_Horz);
    const double width = chart.WndWidth();
    setXWindow(static_cast<float>(chart.WndXmin() - width / 2), static_cast<float>(2 * width));
    const int a = selectedYAxis ? 2 : 1;
    selectWindow(a, RtChart_Vert);
    const double height = chart.WndHeight();
    chart.setWndYmin(static_cast<float>(chart.WndYmin() - height / 2));
    chart.setWndHeight(static_cast<float>(2 * height));
    chart.setScaleAction(RtChart_ScaleInitialize);
    chart.setAction(RtChart_Rescale);
    setScalePlaces(a);
}

// The walk over the rows is quick even for a full buffer, so it runs at once
// instead of in steps between events; rows that arrive later are not included.
void frmChart::copyWindowMeans() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    clipboard->clear();
    const recording::DataBuffer& buffer = m_ctx.buffer;
    const int rows = std::clamp(buffer.Rows(), 0, recording::kMaxRow);
    std::array<const float*, kPens> pens{};
    // A pen holds its entries up to the newest it was given; the rest, 0, are
    // read from a copy rather than taken into the pen.
    std::array<std::vector<float>, kPens> padded;
    for (int p = 0; p < kPens; ++p) {
        const PenArray& pen = m_pens.PenY[p];
        if (pen.held() > rows) {
            pens[p] = pen.data();
            continue;
        }
        padded[p].assign(static_cast<size_t>(rows) + 1, 0.0f);
        if (pen.held() > 0) std::copy(pen.data(), pen.data() + pen.held(), padded[p].begin());
        pens[p] = padded[p].data();
    }
    const auto means = windowMeans(buffer.rowTimes(), rows, rows + 1, pens, m_rtChart->WndXmin(),
                                   m_rtChart->WndWidth());
    if (means) clipboard->setText(meansText(*means, m_ctx.state.decimalChars));
}

void frmChart::Form_Activate() { m_ctx.state.LastActivityTime = QTime::currentTime(); }

void frmChart::minimize() {
    QWidget* frame = subWindow() ? static_cast<QWidget*>(subWindow()) : this;
    frame->showMinimized();
}

}  // namespace charts
