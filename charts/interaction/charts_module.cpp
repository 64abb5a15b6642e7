/*
 * Builds the parts of the chart system, ties them together and offers the rest of the program one
 * place to reach all charts. The constructor fills the shared context and the interaction table;
 * `attachMainWindow` later adds what needs the main window, such as the menus and the values
 * window. Each chart the collection creates then passes through `onChartCreated`, which hands it
 * these parts. The remaining methods walk the charts by number from 1, skipping numbers without a
 * window, or read pen data for the remote-control port.
 */
#include "charts/interaction/charts_module.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QTimer>
#include <cmath>

#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "charts/interaction/frm_values.h"
#include "comm/device_info.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/settings_keys.h"
#include "shell/status_panel_bar.h"

namespace charts {

namespace {

float normTemp(const shell::AppContext& app) {
    namespace keys = shell::keys;
    bool ok = false;
    const double t =
        shell::readNumber(app.store.read(keys::kOptions, keys::options::kNormTemp.key(),
                                         keys::options::kNormTemp.def()),
                          app.state.decimalChars, &ok);
    // An option that cannot be read as a finite number falls back to 25.
    return ok && std::isfinite(t) ? static_cast<float>(t) : 25.0f;
}

// How long a notice stays in the status bar.
constexpr int kNoticeMs = 8000;

bool isNormalState(const frmChart* chart) {
    // The window state belongs to the MDI frame; a chart without one is asked directly. Normal
    // means neither minimized, maximized nor full screen.
    const QWidget* frame = chart->subWindow();
    if (!frame) frame = chart;
    return !(frame->windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

}  // namespace

ChartsModule::ChartsModule(shell::AppContext& app, platform::Dialogs& dialogs,
                           recording::DataBuffer& buffer, const recording::CommentSource& comments,
                           const comm::ServerInfo& info, const comm::HardwareDescription& hardware,
                           QObject* parent)
    : QObject(parent),
      m_context(m_tables, buffer, app.state),
      m_charts(m_context, nullptr),
      m_hardware(hardware),
      m_penFormulas(m_context, app.servers),
      m_axisScaling(m_charts),
      m_dragDrop(m_charts),
      m_printing(m_context, m_penFormulas, dialogs) {
    // The context keeps addresses of the caller's objects, not copies, so those objects must
    // outlive the module.
    m_context.serverInfo = &info;
    m_context.dialogs = &dialogs;
    m_context.comments = &comments;
    m_context.transform.TempColumn = &hardware.TempColumn;
    m_context.transform.PrimaryServer = &app.servers.PrimaryServer;
    // Read from the settings store once, here; a later change of the stored option does not reach
    // the context by this line.
    m_context.transform.NormTemp = normTemp(app);
    m_context.annotations = &m_annotator;
    m_interaction.comments = &m_commentActions;
    m_interaction.axisScaling = &m_axisScaling;
    m_interaction.penInfo = &m_penFormulas;
    m_charts.setAxisScaling(&m_axisScaling);
    // Asked through a callback so that the row count and the decimal character are current at each
    // call. Without an advanced-data table the count is 0.
    m_dragDrop.setNeighbours([this] {
        DropNeighbours n;
        n.hardware = &m_hardware;
        n.AdvCount = m_context.advanced ? m_context.advanced->AdvCount() : 0;
        n.dc = m_context.state.decimalChars;
        return n;
    });
    connect(&m_charts, &ChartCollection::chartCreated, this, &ChartsModule::onChartCreated);
}

// The menus go before the collection whose charts they follow.
ChartsModule::~ChartsModule() { m_menus.reset(); }

void ChartsModule::attachMainWindow(shell::frmTerminal& terminal,
                                    recording::CommentsBar& comments) {
    m_charts.setMdiArea(terminal.mdiArea);
    m_commentActions.setBar(&comments);
    m_axisScaling.setParentWindow(&terminal);
    m_printing.setParentWindow(&terminal);
    // The host is copied, completed and set again, which keeps callbacks given earlier. A caption
    // callback that is already there is not replaced.
    ChartPrinting::Host host = m_printing.host();
    if (!host.setPrinterCaption) {
        // The callbacks here hold guarded pointers, because they may be called after the main
        // window's action or status panel is gone.
        QPointer<QAction> printer = terminal.mnuPrinter;
        host.setPrinterCaption = [printer](const QString& caption) {
            if (printer) printer->setText(caption);
        };
        m_printing.setHost(host);
    }
    // A chart that refuses a dropped item says why in the status bar.
    QPointer<shell::StatusPanel> status = terminal.sbrStatus->panel(QStringLiteral("Status"));
    m_dragDrop.setRefusalReport([status](const QString& why) {
        if (status) status->showNotice(why, kNoticeMs);
    });
    m_values = new frmValues(m_context, m_charts, &terminal);
    ChartMenus::Menus menus;
    menus.mnuAutosize = terminal.mnuAutosize;
    menus.Autosize = terminal.Autosize;
    menus.mnuTopPen = terminal.mnuTopPen;
    menus.mnuPen = terminal.mnuPen;
    m_menus = std::make_unique<ChartMenus>(m_charts, menus);
    // The menus exist only from here on, so an interaction set earlier without a chart menu gets
    // it now. A menu supplied by the caller stays.
    if (!m_interaction.chartMenu) m_interaction.chartMenu = m_menus.get();
}

// The comment actions are always the module's own, whatever the caller passes. The other parts are
// filled in only where the caller left them empty; before `attachMainWindow` the chart menu can
// still be null. The collection gets the same axis scaling as the charts.
void ChartsModule::setInteraction(const ChartInteraction& interaction) {
    m_interaction = interaction;
    m_interaction.comments = &m_commentActions;
    if (!m_interaction.chartMenu) m_interaction.chartMenu = m_menus.get();
    if (!m_interaction.axisScaling) m_interaction.axisScaling = &m_axisScaling;
    if (!m_interaction.penInfo) m_interaction.penInfo = &m_penFormulas;
    m_charts.setAxisScaling(m_interaction.axisScaling);
}

void ChartsModule::onChartCreated(frmChart* chart) {
    if (!chart) return;
    chart->setInteraction(m_interaction);
    // The values window exists only after `attachMainWindow`; a chart created before that is not
    // attached to it here.
    if (m_values) m_values->attach(*chart);
    m_dragDrop.attach(*chart);
    // The signal carries a chart number, which is looked up again when it arrives; a number
    // without a chart prints nothing.
    connect(chart, &frmChart::printRequested, this, [this](int chartNr) {
        if (frmChart* c = m_charts.GRFchilds(chartNr)) m_printing.DoPrint(*c);
    });
}

// ---------------------------------------------------------------------------
// The charts as the measurement controls reach them

void ChartsModule::RedrawCharts() {
    const int count = m_charts.NrChilds();
    for (int n = 1; n <= count; ++n) {
        frmChart* chart = m_charts.GRFchilds(n);
        if (chart && isNormalState(chart)) chart->redraw_all();
    }
}

void ChartsModule::EnableChartHitTest() {
    const int count = m_charts.NrChilds();
    for (int n = 1; n <= count; ++n) {
        frmChart* chart = m_charts.GRFchilds(n);
        if (chart && chart->rtChart()) chart->rtChart()->setHitTest(true);
    }
}

void ChartsModule::rebuildCharts() {
    const int count = m_charts.NrChilds();
    for (int n = 1; n <= count; ++n) {
        frmChart* chart = m_charts.GRFchilds(n);
        if (!chart) continue;
        // Each chart is cut down once, before its four pens (0 to 3) are recalculated one by one.
        chart->cutdown();
        for (int pen = 0; pen <= 3; ++pen) chart->recalc(pen);
    }
}

// Only charts that are maximized at the time of the call take part; the others keep their state.
void ChartsModule::cycleMaximizedCharts() {
    const int count = m_charts.NrChilds();
    for (int n = 1; n <= count; ++n) {
        frmChart* chart = m_charts.GRFchilds(n);
        QMdiSubWindow* frame = chart ? chart->subWindow() : nullptr;
        if (!frame || !frame->isMaximized()) continue;
        frame->showNormal();
        // Back to maximized once the normal layout has been applied.
        QPointer<QMdiSubWindow> target(frame);
        // The zero delay runs this after control returns to the event loop. The frame may be
        // closed by then, hence the guarded pointer, and with `this` as context the call is
        // dropped if the module is destroyed first.
        QTimer::singleShot(0, this, [target] {
            if (target) target->showMaximized();
        });
    }
}

// ---------------------------------------------------------------------------
// Comment marks

void ChartsModule::ShowCommentMarks() {
    // Placing walks every comment of a chart: done with each comment of a
    // burst, it would make the burst's cost grow with the comments held. Each
    // chart places its marks once at its next repaint instead, when it shows.
    const int count = m_charts.NrChilds();
    for (int n = 1; n <= count; ++n) {
        if (frmChart* chart = m_charts.GRFchilds(n)) chart->commentMarksDue();
    }
}

void ChartsModule::removeCommentMark() {
    const int count = m_charts.NrChilds();
    for (int n = 1; n <= count; ++n) {
        if (frmChart* chart = m_charts.GRFchilds(n)) chart->unloadCommentMark();
    }
}

// This and the three methods below pass a chart's request on to the comments bar. Until
// `attachMainWindow` has set the bar they do nothing.
void ChartsModule::CommentActions::setCurrentComment(int n) {
    if (m_bar) m_bar->table().setCurrentComment(n);
}

void ChartsModule::CommentActions::UpdateComments() {
    if (m_bar) m_bar->UpdateComments();
}

void ChartsModule::CommentActions::UpdateCommentMarks() {
    if (m_bar) m_bar->UpdateCommentMarks();
}

void ChartsModule::CommentActions::EditComment() {
    if (m_bar) m_bar->EditComment();
}

// ---------------------------------------------------------------------------
// The charts as the remote-control port reads them

bool ChartsModule::Get_Values_Now(int chart) {
    frmChart* c = m_charts.GRFchilds(chart);
    if (!c) return false;
    c->Get_Values_Now();
    return true;
}

// Read from the tables, like the name and the unit code below, so no chart window is looked up.
double ChartsModule::penDrawFlag(int chart, int pen) const {
    return m_tables.PenSettings(chart, pen, 0);
}

QString ChartsModule::ChartName(int chart, int pen) const {
    return m_tables.ChartNames(chart, pen);
}

// Pens 0 to 3 map to `val1` to `val4`, so pen 2 gives `val3`. A missing chart or any other pen
// gives 0, which the caller cannot tell from a measured 0.
float ChartsModule::penValue(int chart, int pen) const {
    const frmChart* c = m_charts.GRFchilds(chart);
    if (!c) return 0.0f;
    switch (pen) {
        case 0:
            return c->val1;
        case 1:
            return c->val2;
        case 2:
            return c->val3;
        case 3:
            return c->val4;
        default:
            return 0.0f;
    }
}

double ChartsModule::penUnitCode(int chart, int pen) const {
    return m_tables.PenSettings(chart, pen, 10);
}

}  // namespace charts
