/*
 * Keeps the open chart windows in a list whose order is their numbering, in step with the rows of
 * the chart tables. A new chart gets its row prepared before its load step runs; when one leaves,
 * its row goes and the later charts move down. Closing all charts, rebuilding legends and looking
 * up pen values run over the same list and tables.
 */
#include "charts/engine/chart_collection.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "charts/engine/frm_chart.h"
#include "shell/program_state.h"

namespace charts {

ChartCollection::ChartCollection(ChartContext& context, QMdiArea* area, QObject* parent)
    : QObject(parent), m_ctx(context), m_area(area) {}

ChartCollection::~ChartCollection() {
    // No chart may outlive the collection and the context it reads.
    const QList<frmChart*> charts = m_charts;
    // Emptied before the deletions, so that a chart taking itself off the list while it is
    // destroyed finds nothing; the loop runs on the copy.
    m_charts.clear();
    for (frmChart* chart : charts) {
        // The frame owns the chart as its child widget, so deleting the frame deletes both.
        QWidget* frame = chart->subWindow();
        if (frame) {
            delete frame;
        } else {
            delete chart;
        }
    }
}

const QList<QMdiSubWindow*>& ChartCollection::stackingOrder(const QMdiArea& area) const {
    // The list is reused only within one pacer tick and for the same area. Outside a slice the
    // tick is stored as -1 and every call lists the windows anew, overwriting the list earlier
    // references point to.
    const bool kept = m_pacer.inSlice() && m_stackTick == m_pacer.ticks() && m_stackArea == &area;
    if (!kept) {
        m_stack = area.subWindowList(QMdiArea::StackingOrder);
        m_stackArea = &area;
        m_stackTick = m_pacer.inSlice() ? m_pacer.ticks() : -1;
    }
    return m_stack;
}

frmChart* ChartCollection::GRFchilds(int n) const {
    return n >= 1 && n <= NrChilds() ? m_charts[n - 1] : nullptr;
}

recording::ChartWindow* ChartCollection::chart(int n) { return GRFchilds(n); }

QIcon ChartCollection::toolbarPicture(int n, QIcon (*make)(int)) {
    auto found = m_toolbarPictures.find(n);
    if (found == m_toolbarPictures.end()) found = m_toolbarPictures.emplace(n, make(n)).first;
    return found->second;
}

frmChart* ChartCollection::newGraph() {
    if (NrChilds() > kMaxCharts - 1) return nullptr;
    auto* chart = new frmChart(m_ctx, *this);
    // A settings file being loaded has filled the row already.
    if (!m_ctx.KeepChartSettings) {
        // The row is numbered one above the current count, the place the chart takes when it joins
        // the list.
        chart->ResetChart(NrChilds() + 1);
        m_ctx.tables.setChartNames(NrChilds() + 1, ChartTables::kChartNameEntry, QString());
    }
    if (m_area) {
        QMdiSubWindow* sub = m_area->addSubWindow(chart);
        sub->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        chart->setAttribute(Qt::WA_DeleteOnClose);
    }
    chart->Form_Load();
    if (m_ctx.chartProps) m_ctx.chartProps->hide();
    emit chartCreated(chart);
    return chart;
}

void ChartCollection::pointerOverBackground() {
    if (m_axisScaling && m_axisScaling->Visible()) m_axisScaling->enableUnloadTimer();
}

// Adding a chart twice is harmless to the order: it keeps its place and gets the same number back.
int ChartCollection::add(frmChart* chart) {
    if (!m_charts.contains(chart)) m_charts.append(chart);
    return static_cast<int>(m_charts.indexOf(chart)) + 1;
}

void ChartCollection::removeAndRenumber(frmChart* chart) {
    ChartTables& tables = m_ctx.tables;
    const int count = NrChilds();
    const int nr = chart->ChartNr;
    // Needs the count from before the window leaves the list, as the row to remove is still among
    // them.
    if (ChartTables::validChart(nr) && nr <= count) tables.removeChartRow(nr, count);
    int at = nr - 1;
    if (at < 0 || at >= count || m_charts[at] != chart) at = m_charts.indexOf(chart);
    if (at < 0) return;
    m_charts.removeAt(at);
    // When chart 2 of 4 closes, charts 3 and 4 become 2 and 3, matching their new places in the
    // list.
    for (frmChart* other : m_charts) {
        if (other->ChartNr > nr) other->ChartNr = static_cast<qint16>(other->ChartNr - 1);
    }
    emit chartsRenumbered();
}

void ChartCollection::forget(frmChart* chart) { m_charts.removeAll(chart); }

bool ChartCollection::unloadAll() {
    // The earlier value is put back at the end, so a call made while the flag is already set does
    // not clear it.
    const bool before = m_ctx.state.UnloadingAll;
    m_ctx.state.UnloadingAll = true;
    // Going from the last to the first, a chart that leaves the list does not shift those still to
    // be closed.
    for (int n = NrChilds(); n >= 1; --n) {
        frmChart* chart = GRFchilds(n);
        if (QMdiSubWindow* sub = chart->subWindow()) {
            sub->close();
        } else {
            chart->close();
        }
    }
    m_ctx.state.UnloadingAll = before;
    return NrChilds() == 0;
}

int ChartCollection::showAdvancedIcons() {
    if (m_ctx.state.LoadingSettings || m_ctx.state.UnloadingAll) return 1;
    for (frmChart* chart : m_charts) chart->CreateLegend();
    return 1;
}

float ChartCollection::penSetting(int chart, int pen, int slot) const {
    return m_ctx.tables.PenSettings(chart, pen, slot);
}

QString ChartCollection::penName(int chart, int pen) const {
    return ChartTables::validPen(pen) ? m_ctx.tables.ChartNames(chart, pen) : QString();
}

std::optional<double> ChartCollection::getG(int chart, int pen, int position) const {
    const frmChart* window = GRFchilds(chart);
    if (!window) return std::nullopt;
    return window->getG(pen, position);
}

}  // namespace charts
