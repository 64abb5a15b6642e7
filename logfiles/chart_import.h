/*
 * Lets the LOG reader drive the chart windows through the `ImportCharts` interface, without
 * depending on the chart classes itself.
 */
#pragma once

#include "logfiles/log_reader_host.h"

namespace charts {
class ChartCollection;
}

namespace logfiles {

// The LOG reader's calls on the main window's chart windows.
class ChartImport : public ImportCharts {
public:
    explicit ChartImport(charts::ChartCollection& charts) : m_charts(charts) {}

    int NrChilds() const override;
    void clean_up() override;
    void prepareForImport() override;
    void drawRows(int nrX, int offS) override;
    void drawFitPoints(int k, int from, int to) override;
    void rebuildPens() override;
    void finishImport() override;

private:
    // Defined in the source file, so it can be used only there.
    template <typename F>
    void forEachChart(F f);

    // Not owned; the collection must outlive this object.
    charts::ChartCollection& m_charts;
};

}  // namespace logfiles
