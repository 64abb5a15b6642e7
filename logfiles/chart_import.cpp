/*
 * Passes each step of a LOG import on to the open chart windows, one after another. Every step but
 * the count goes through `forEachChart`, which reads the number of charts anew on each round and
 * skips a number that has no chart. `prepareForImport` resets the charts, the drawing calls add
 * rows and fit points, and `finishImport` brings axes, pens and comment marks up to date.
 */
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
    forEachChart([k, from, to](charts::frmChart& c) {
        // Both ends are included; `from` greater than `to` draws nothing.
        for (int i = from; i <= to; ++i) c.drawFit(k, i);
    });
}

void ChartImport::rebuildPens() {
    forEachChart([](charts::frmChart& c) {
        // Pens are numbered 0 to 3 in each chart.
        for (int pen = 0; pen <= 3; ++pen) c.recalc(pen);
    });
}

void ChartImport::finishImport() {
    forEachChart([](charts::frmChart& c) {
        c.X_rescale();
        c.X_relabel();
        for (int pen = 0; pen <= 3; ++pen) c.recalc(pen);
        c.ShowCommentMarks();
    });
}

}  // namespace logfiles
