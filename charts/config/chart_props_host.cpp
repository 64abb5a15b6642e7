/*
 * Keeps at most one current chart properties dialog and passes the program's requests on to it.
 * Form_Load builds the dialog when there is none and loads it; discard takes a closed one out of
 * m_form and parks it in m_discarded until it is deleted. A load that fails on a new dialog leaves
 * none behind, so assignChart and Apply_Change test m_form again after Form_Load. copyChart builds
 * on the same path, and catalogue collects what the source lists show.
 */
#include "charts/config/chart_props_host.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <algorithm>

#include "charts/config/chart_copy.h"
#include "charts/config/frm_chart_props.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/frm_chart.h"
#include "charts/interaction/frm_values.h"
#include "comm/device_info.h"
#include "comm/server_info.h"
#include "recording/row_consumers.h"
#include "shell/program_state.h"

namespace charts {

ChartPropertiesHost::ChartPropertiesHost(ChartContext& context, ChartCollection& charts,
                                         comm::HardwareDescription& hardware,
                                         const shell::ServerSettings& servers,
                                         platform::Dialogs& dialogs, QObject* parent)
    : QObject(parent),
      m_ctx(context),
      m_charts(charts),
      m_hardware(hardware),
      m_servers(servers),
      m_dialogs(dialogs) {
    m_ctx.chartProps = this;
    connect(&m_charts, &ChartCollection::chartCreated, this, &ChartPropertiesHost::watch);
    // Charts already open are watched here; later ones arrive through chartCreated.
    for (int n = 1; n <= m_charts.NrChilds(); ++n) watch(m_charts.GRFchilds(n));
}

ChartPropertiesHost::~ChartPropertiesHost() {
    // The context's pointer is cleared only while it still names this host, so another host that
    // took the place keeps it.
    if (m_ctx.chartProps == this) m_ctx.chartProps = nullptr;
    // A dialog calls its host throughout, so none may outlive it: those let
    // go but not yet deleted go now as well.
    for (const QPointer<frmChartProps>& form : m_discarded) delete form.data();
    delete m_form.data();
}

frmChartProps* ChartPropertiesHost::form() const { return m_form; }

frmValues* ChartPropertiesHost::valuesWindow() const { return m_values; }

void ChartPropertiesHost::setWindows(QWidget* parent, frmValues* values) {
    m_parent = parent;
    m_values = values;
}

void ChartPropertiesHost::watch(frmChart* chart) {
    if (!chart) return;
    // The request carries no chart into Form_Load, which works on the current chart. With this
    // host as context object, the connection ends when either side is destroyed.
    connect(chart, &frmChart::chartPropertiesRequested, this, [this] { Form_Load(); });
}

frmChartProps* ChartPropertiesHost::loadForm() {
    if (!m_form) m_form = new frmChartProps(*this, m_parent);
    return m_form;
}

void ChartPropertiesHost::discard(frmChartProps* form) {
    if (!form) return;
    // Cleared before the dialog is released and hidden, so a call that comes back during those
    // steps no longer finds it as the current one.
    if (m_form == form) m_form = nullptr;
    form->releaseChart();
    form->hide();
    // Deleted once its own handler that let it go has returned.
    m_discarded.erase(std::remove_if(m_discarded.begin(), m_discarded.end(),
                                     [](const QPointer<frmChartProps>& f) { return f.isNull(); }),
                      m_discarded.end());
    // The QPointer turns null when the deferred deletion runs; the sweep above relies on that to
    // keep the list short.
    m_discarded.push_back(form);
    form->deleteLater();
}

void ChartPropertiesHost::Form_Load() {
    // Remembers whether this call builds the dialog: a failed load discards a new one but leaves
    // one that was already there.
    const bool wasLoaded = m_form;
    frmChartProps* form = loadForm();
    if (!form->Form_Load() && !wasLoaded) discard(form);
}

double ChartPropertiesHost::assignChart() {
    if (!m_form) Form_Load();
    return m_form ? m_form->assignChart() : 1;
}

double ChartPropertiesHost::assignChartAndUnload() {
    // When the dialog class can assign and close without being built, the answer is 1 at once;
    // otherwise the base class does the work.
    if (!m_form && frmChartProps::assignAndCloseUnbuilt(*this)) return 1;
    return ChartPropertiesDialog::assignChartAndUnload();
}

void ChartPropertiesHost::hide() {
    if (m_form) m_form->hide();
}

void ChartPropertiesHost::unload() {
    if (!m_form) return;
    m_form->hide();
    m_form->requestClose();
}

void ChartPropertiesHost::deleteUnloaded() {
    // A modal box open over the dialog runs an event loop inside one of its
    // handlers; its forms then wait for their deferred deletion.
    if (QApplication::activeModalWidget()) return;
    // Deleting directly is fine with a deferred deletion still pending, as Qt drops the posted
    // events of a destroyed object. Null entries are harmless to delete.
    for (const QPointer<frmChartProps>& form : m_discarded) delete form.data();
    m_discarded.clear();
}

void ChartPropertiesHost::Apply_Change() {
    frmChart* chart = m_charts.GRFchilds(m_ctx.tables.CurrentChart());
    if (!chart) return;
    chart->setCaptions();
    // The dialog is (re)loaded for the chart the change belongs to, so that
    // its tab and its closing concern that chart.
    if (!m_form || m_form->chart() != chart) Form_Load();
    // If the load left no dialog, the tab last selected for this chart is used instead.
    const int tab =
        m_form ? m_form->SSTab2()->currentIndex() : m_ctx.tables.SelectedPenTab(chart->ChartNr);
    if (QLabel* label = chart->PenDisp(tab)) label->hide();
    chart->init_GRAPH();
    chart->redraw_all();
    chart->setCaptions();
    unload();
}

void ChartPropertiesHost::copyChart(int source) {
    // Tested before CurrentChart is touched, so a refused copy leaves the current chart as it was.
    if (!ChartTables::validChart(source) || m_charts.NrChilds() >= ChartCollection::kMaxCharts) {
        return;
    }
    ChartTables& t = m_ctx.tables;
    // With 3 charts open, chart 4 becomes current. Apply_Change further down finds its chart
    // through CurrentChart, not through the pointer returned here.
    t.setCurrentChart(m_charts.NrChilds() + 1);
    frmChart* chart = m_charts.newGraph();
    if (!chart) return;
    copyChartRows(t, source, chart->ChartNr, m_charts, m_ctx.state.decimalChars);
    chart->assignChart();
    Apply_Change();
    unload();
}

SourceCatalogue ChartPropertiesHost::catalogue() const {
    SourceCatalogue cat;
    cat.installedUnits = m_ctx.serverInfo ? m_ctx.serverInfo->InstalledUnits : 0;
    cat.primaryServer = m_servers.PrimaryServer;
    cat.additionalServer = m_servers.AdditionalServer;
    const recording::AdvancedData* adv = m_ctx.advanced;
    cat.advCount = adv ? std::max(adv->AdvCount(), 0) : 0;
    // The additional server's results are the last row only while that server
    // is configured and the table gave it a row.
    cat.hasAdditional = m_ctx.state.HasAdditional && adv && adv->additionalRow() > 0 &&
                        adv->additionalRow() == cat.advCount;
    cat.additionalChannels = m_hardware.AdditionalChannels;
    for (int k = 1; k <= comm::HardwareDescription::kAdditionalChannels; ++k)
        cat.additionalChannelNames[k] = m_hardware.AdditionalChannelNames[k][1];
    // The catalogue keeps the table's address, not its rows: counts are fixed now while rows are
    // read when asked for, so it must not be used after the table is gone. The same holds for the
    // fits below.
    if (adv) cat.advData = [adv](int row, int field) { return adv->AdvData(row, field); };
    if (const FitCatalogue* fits = m_fits) {
        cat.numChnsFit = [fits](int row) { return fits->NumChnsFit(row); };
        cat.showFitInfo = [fits](int row) { return fits->ShowFitInfo(row); };
    }
    cat.dc = m_ctx.state.decimalChars;
    return cat;
}

}  // namespace charts
