/*
 * Gives the text export and the printed report access to single chart windows by number. Each call
 * looks its chart up again and holds no pointer between calls, so a chart that is gone yields no
 * text or page instead of an error.
 */
#include "logfiles/chart_pages.h"

#include "charts/engine/chart_collection.h"
#include "charts/engine/export_means.h"
#include "charts/engine/frm_chart.h"
#include "charts/interaction/chart_printing.h"

namespace logfiles {

int ChartExport::NrChilds() const { return m_charts.NrChilds(); }

QString ChartExport::TellIt(int chart, int i, int modCount, float timeFactor) const {
    const charts::frmChart* c = m_charts.GRFchilds(chart);
    return c ? c->TellIt(i, modCount, timeFactor) : QString();
}

// Adds to the end of `line` and leaves it as it was when the chart is missing. Pens, tables and
// buffer are passed straight to `appendExportMeans`, with the decimal character chosen by the
// caller.
void ChartExport::appendTellIt(std::string& line, int chart, int i, int modCount, float timeFactor,
                               char decimal) const {
    const charts::frmChart* c = m_charts.GRFchilds(chart);
    if (!c) return;
    const charts::ChartContext& ctx = m_charts.context();
    charts::appendExportMeans(line, c->pens(), ctx.tables, c->ChartNr, ctx.buffer, i, modCount,
                              timeFactor, decimal);
}

int ChartReportPages::NrChilds() const { return m_charts.NrChilds(); }

void ChartReportPages::PrintChart(int chart, QPrinter& printer, QPainter& painter,
                                  const ReportData& data) {
    charts::frmChart* c = m_charts.GRFchilds(chart);
    if (!c) return;
    // The report's data is copied field by field into the chart's own text type, which is then
    // moved into the print call.
    charts::ChartPageTexts texts;
    texts.LogFileName = data.LogFileName;
    texts.MeasurementStartDate = data.MeasurementStartDate;
    texts.MeasurementStartTime = data.MeasurementStartTime;
    texts.LogCreatedDate = data.LogCreatedDate;
    texts.LogCreatedTime = data.LogCreatedTime;
    texts.reportDate = data.reportDate;
    texts.reportTime = data.reportTime;
    m_printing.PrintChart(*c, printer, painter, std::move(texts));
}

}  // namespace logfiles
