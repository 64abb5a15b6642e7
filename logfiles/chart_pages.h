#pragma once

#include "logfiles/report_printing.h"
#include "logfiles/tab_export.h"

namespace charts {
class ChartCollection;
class ChartPrinting;
}  // namespace charts

namespace logfiles {

// The export's means of the main window's chart windows (`TellIt`).
class ChartExport : public ExportCharts {
public:
    explicit ChartExport(const charts::ChartCollection& charts) : m_charts(charts) {}
    int NrChilds() const override;
    QString TellIt(int chart, int i, int modCount, float timeFactor) const override;
    void appendTellIt(std::string& line, int chart, int i, int modCount, float timeFactor,
                      char decimal) const override;

private:
    const charts::ChartCollection& m_charts;
};

// The chart windows' pages of the report: each chart prints its own page (its
// picture, title, dates and pen formulas) with the report's LOG file and dates.
class ChartReportPages : public ReportChartPages {
public:
    // The references must outlive the object.
    ChartReportPages(charts::ChartCollection& charts, charts::ChartPrinting& printing)
        : m_charts(charts), m_printing(printing) {}
    int NrChilds() const override;
    void PrintChart(int chart, QPrinter& printer, QPainter& painter,
                    const ReportData& data) override;

private:
    charts::ChartCollection& m_charts;
    charts::ChartPrinting& m_printing;
};

}  // namespace logfiles
