#pragma once

#include "logfiles/report_printing.h"
#include "logfiles/tab_export.h"

namespace charts {
class ChartCollection;
}

namespace logfiles {

// The export's means of the main window's chart windows (`TellIt`).
class ChartExport : public ExportCharts {
public:
    explicit ChartExport(const charts::ChartCollection& charts) : m_charts(charts) {}
    int NrChilds() const override;
    QString TellIt(int chart, int i, int modCount, float timeFactor) const override;

private:
    const charts::ChartCollection& m_charts;
};

// A chart window's page of the report until the chart windows print their own
// page: a landscape page with the chart's name and the LOG file, the dates,
// and the chart as it shows on the screen, as large as the page allows.
class ChartReportPages : public ReportChartPages {
public:
    explicit ChartReportPages(charts::ChartCollection& charts) : m_charts(charts) {}
    int NrChilds() const override;
    void PrintChart(int chart, QPrinter& printer, QPainter& painter,
                    const ReportData& data) override;

private:
    charts::ChartCollection& m_charts;
};

}  // namespace logfiles
