#include "logfiles/chart_import.h"

#include "charts/engine/chart_collection.h"
#include "charts/engine/frm_chart.h"

namespace logfiles {

template <typename F>
void ChartImport::forEachChart(F f) {
    // A chart may close while another draws; each is looked up by number.
    for (int n = 1; n <= m_charts.NrChilds(); ++n) {
        if (charts::frmChart* chart = m_charts.GRFchilds(n)) f(*chart);
    }
}

int ChartImport::NrChilds() const { return m_charts.NrChilds(); }

void ChartImport::clean_up() {
    forEachChart([](charts::frmChart& c) { c.clean_up(); });
}

void ChartImport::prepareForImport() {
    forEachChart([](charts::frmChart& c) {
        c.clean_up();
        c.init_GRAPH();
        c.init_GRAPHScales();
    });
}

void ChartImport::drawRows(int nrX, int offS) {
    forEachChart([nrX, offS](charts::frmChart& c) { c.drawIt(nrX, offS); });
}

void ChartImport::drawFitPoints(int k, int from, int to) {
    forEachChart([k, from, to](charts::frmChart& c) { c.drawFits(k, from, to); });
}

void ChartImport::rebuildPens() {
    forEachChart([](charts::frmChart& c) { c.recalcAllPens(); });
}

void ChartImport::rebuildPensBeforeTheEnd() {
    forEachChart([](charts::frmChart& c) { c.recalcAllPensUndrawn(); });
}

void ChartImport::finishImport() {
    forEachChart([](charts::frmChart& c) {
        c.X_rescale();
        c.X_relabel();
        c.recalcAllPens();
        c.ShowCommentMarks();
    });
}

}  // namespace logfiles
