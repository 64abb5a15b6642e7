// The road of data rows into a chart: source addresses, the pen transform,
// appending new rows, and keeping the pen buffers in step with the data buffer.

#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "comm/server_info.h"
#include "recording/data_buffer.h"

namespace charts {

int frmChart::installedUnits() const {
    return m_ctx.serverInfo ? m_ctx.serverInfo->InstalledUnits : 0;
}

double frmChart::SetChnPointers() {
    return charts::SetChnPointers(m_pens.ChnPointers, m_ctx.tables, ChartNr, installedUnits());
}

double frmChart::assignChart() {
    m_ctx.tables.setCurrentChart(ChartNr);
    if (m_ctx.chartProps) m_ctx.chartProps->assignChartAndUnload();
    SetChnPointers();
    return 1;
}

void frmChart::applyPenSettings() {
    setCaptions();
    init_GRAPH();
    redraw_all();
    setCaptions();
    for (int p = 0; p < kPens; ++p) recalc(p);
}

float frmChart::Xform(float Yvalue, int ChtNr, int chnNr, float secondaryY, qint32 tCounter) const {
    return charts::Xform(Yvalue, ChtNr, chnNr, secondaryY, tCounter, m_ctx.tables, m_ctx.transform);
}

void frmChart::drawIt(int nrX, float offS) {
    // A row number far outside the buffer draws nothing either way.
    if (!(offS > -1e6f && offS < 1e6f)) return;
    drawIt(nrX, static_cast<int>(std::lround(offS)));
}

double frmChart::drawIt(int nrX, int offS) {
    const bool xy = xyMode();
    const int first = std::max(offS, 0);
    const int last = static_cast<int>(
        std::clamp<qint64>(static_cast<qint64>(offS) + nrX - 1, -1, recording::kMaxRow));
    const unsigned pens = m_pens.transformRows(ChartNr, first, last, xy, m_ctx.tables,
                                               m_ctx.transform, installedUnits());
    m_extremes.rowsWritten(pens, first);

    if (minimizedNow()) return 0;

    if (first <= last) {
        // By offset into the whole pen buffer and row times: nothing is copied.
        const int n = last - first + 1;
        const FloatSpan time(m_ctx.buffer.rowTimes(), recording::kRowCapacity);
        if ((pens & 1u) && !xy) m_rtChart->ChartData(1, n, m_pens.PenY[0], first, time, first);
        for (int p = 1; p < kPens; ++p) {
            if (!(pens & (1u << p))) continue;
            m_rtChart->ChartData(p + 1, n, m_pens.PenY[p], first,
                                 xy ? FloatSpan(m_pens.PenY[0]) : time, first);
        }
    }

    if (m_ctx.ValuesShown && m_ctx.ValuesChart == ChartNr) Show_Values_Now();
    Y_rescale();
    X_rescale();
    axesFollowed();
    return 1;
}

void frmChart::axesFollowed() {
    const recording::DataBuffer& buffer = m_ctx.buffer;
    m_axesFollowed = {buffer.Rows(), buffer.RowTime(buffer.Rows())};
}

bool frmChart::axesFollowNewestRow() const {
    const recording::DataBuffer& buffer = m_ctx.buffer;
    return m_axesFollowed.rows == buffer.Rows() &&
           m_axesFollowed.newestTime == buffer.RowTime(buffer.Rows());
}

bool frmChart::cutdown() {
    for (int p = 0; p < kPens; ++p) {
        if (S(p, pen_slot::kDrawn) == 1.0f && S(p, pen_slot::kAdvRow) == 0.0f) m_pens.halve(p);
    }
    m_extremes.invalidateAll();
    redraw_all();
    return true;
}

void frmChart::clean_up() {
    recording::DataBuffer& buffer = m_ctx.buffer;
    buffer.setRows(0);
    m_pens.clear();
    // The chart reads the pen buffers in place: what it shows is gone with them.
    for (int channel = 1; channel <= RtChart::kChannels; ++channel) {
        m_rtChart->setChn_Select(channel);
        m_rtChart->setChnDspAction(RtChart_ChnErase);
    }
    m_extremes.invalidateAll();
    buffer.zeroRowTimes();
    for (int j = 0; j <= recording::kMaxAdvRows; ++j) buffer.zeroAdvancedTimes(j);
    while (commentMarkCount() > 1) unloadCommentMark();
    m_commentMarks[0]->hide();
}

}  // namespace charts
