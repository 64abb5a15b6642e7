// Whole-pen work of the chart window: rebuilding a pen from the shared data,
// the points of advanced-data rows with their halving, and the export means.

#include "charts/engine/advanced_pens.h"
#include "charts/engine/export_means.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/pen_recalc.h"
#include "charts/engine/rt_chart.h"
#include "recording/data_buffer.h"
#include "shell/program_state.h"

namespace charts {

void frmChart::recalc(int chn) {
    // The addresses follow the pen settings first: a changed source is why the
    // pen is rebuilt.
    SetChnPointers();
    if (PenBuffers::validPen(chn) && recalcPen(m_pens, ChartNr, chn, m_ctx.tables, m_ctx.buffer,
                                               m_ctx.transform, installedUnits()) > 0) {
        m_extremes.pens[chn].invalidate();
    }
    redraw_all();
}

void frmChart::drawFit(int FitNr, int i) {
    const AdvancedPoint point =
        appendAdvancedPoint(m_pens, ChartNr, FitNr, i, xyMode(), m_ctx.tables, m_ctx.buffer,
                            m_ctx.transform, installedUnits());
    for (int p = 0; p < kPens; ++p) {
        if (point.written & (1u << p)) m_extremes.pens[p].rewritten(i);
    }
    const bool minimised = minimizedNow();
    if (!minimised) {
        // One point per pen, by offset into the pen's own buffers.
        for (int p = 0; p < kPens; ++p) {
            if (point.send & (1u << p)) {
                m_rtChart->ChartData(p + 1, 1, m_pens.PenY[p], i, m_pens.PenX[p], i);
            }
        }
    }
    if (m_ctx.ValuesShown && m_ctx.ValuesChart == ChartNr) Show_Values_Now();
    if (minimised) return;
    // With no pen of this chart on row FitNr, nothing the axes follow has
    // changed since they last followed the newest row: they would stay as they
    // are. Every fit row reaches every chart with every row, so this is skipped.
    if (point.written == 0 && axesFollowNewestRow()) return;
    Y_rescale();
    X_rescale();
    axesFollowed();
}

void frmChart::CutDownFit(int FNr) {
    const unsigned halved = halveAdvancedPens(m_pens, ChartNr, FNr, m_ctx.tables, m_ctx.buffer);
    // Every fit row is halved at about the same row and asks every chart:
    // one with no pen on the row has nothing that moved.
    if (halved == 0) return;
    for (int p = 0; p < kPens; ++p) {
        if (halved & (1u << p)) m_extremes.pens[p].invalidate();
    }
    redraw_all();
}

QString frmChart::TellIt(int i, int modCount, float timeFactor) const {
    return exportMeans(m_pens, m_ctx.tables, ChartNr, m_ctx.buffer, i, modCount, timeFactor,
                       m_ctx.state.decimalChars);
}

}  // namespace charts
