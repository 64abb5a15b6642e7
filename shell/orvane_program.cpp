/*
 * Builds the recording, chart, window, data client and remote control objects and passes calls
 * between them. The object hands itself out as the target of many of those calls, so parts made
 * early can reach parts made later: each forwarding method looks up its member when it is called.
 * Received data rows go from the data client through ProcessData to the intake, which works on the
 * row step and its buffer. The constructor's order matters, because later steps take plain
 * pointers to what earlier ones made; the destructor takes the client down first and the windows
 * last.
 */
#include "shell/orvane_program.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "platform/dialogs.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/settings_keys.h"
#include "shell/shell_windows.h"
#include "shell/status_panel_bar.h"

namespace shell {

namespace {

const QString kConnected = QStringLiteral("Connected");
// Server name that counts as not configured, just like an empty one.
const QString kNone = QStringLiteral("none");

// The stored text goes through readNumber, so "22,5" and "22.5" both give 22.5 whatever the
// locale. A text that does not convert would come back as 0; the ok flag turns that into 25
// degrees instead.
float normTemp(const AppContext& app) {
    bool ok = false;
    const double t = readNumber(app.store.read(keys::kOptions, keys::options::kNormTemp.key(),
                                               keys::options::kNormTemp.def()),
                                app.state.decimalChars, &ok);
    return ok && std::isfinite(t) ? static_cast<float>(t) : 25.0f;
}

// Inside the MDI area the window state belongs to the frame around the chart, so the frame is
// asked first; a chart without a frame answers for itself. One of the three flags is enough to
// make the state not normal.
bool isNormalState(const charts::frmChart* chart) {
    const QWidget* frame = chart->subWindow();
    if (!frame) frame = chart;
    return !(frame->windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

}  // namespace

OrvaneProgram::OrvaneProgram(AppContext& app, platform::Dialogs& dialogs)
    : OrvaneProgram(app, dialogs, Options()) {}

// The argument options is moved into m_options, so the row step must take its autosave folder from
// m_options. Members are initialized in the order of their declaration, not of this list:
// m_options has to be declared before m_step, and m_step, m_buffer and the others before whatever
// is built from them.
OrvaneProgram::OrvaneProgram(AppContext& app, platform::Dialogs& dialogs, Options options)
    : m_app(app),
      m_dialogs(dialogs),
      m_options(std::move(options)),
      m_deviceInfo(m_hardware, nullptr),
      m_log(m_clock, app.state.decimalChars),
      m_step(m_buffer, m_acquisitionState, m_log, app.store, m_clock, app.state.decimalChars, {},
             m_options.autosaveFolder),
      m_intake(m_step, *this, app.state.decimalChars),
      m_chartContext(m_chartTables, m_buffer, app.state),
      m_charts(m_chartContext, nullptr),
      m_logFiles(app, m_step, dialogs, this),
      m_remote(app, m_info) {
    // The context gets addresses of members, so the charts see later changes to the comments, the
    // hardware description and the server names without being told.
    m_chartContext.serverInfo = &m_info;
    m_chartContext.dialogs = &m_dialogs;
    m_chartContext.comments = &m_comments;
    m_chartContext.transform.TempColumn = &m_hardware.TempColumn;
    m_chartContext.transform.PrimaryServer = &m_app.servers.PrimaryServer;
    // Unlike the two pointers above, this is a number read once: a later change of the option does
    // not arrive by this path.
    m_chartContext.transform.NormTemp = normTemp(m_app);

    // Rows can reach m_step as soon as the client runs, so its services are set well before
    // m_client is created. The trailer uses the same m_comments table as the charts and the
    // comments bar.
    recording::RowStepServices rowServices;
    rowServices.charts = &m_charts;
    rowServices.hardware = this;
    rowServices.trailer.comments = &m_comments;
    m_step.setServices(rowServices);

    // The windows take the services as they are now: every service object
    // exists (this object stands in for the measurement controls, which need
    // the main window first).
    m_windows =
        std::make_unique<ShellWindows>(m_app, services(), m_dialogs, m_options.programFolder);
    connect(m_windows.get(), &ShellWindows::programEnded, this, &OrvaneProgram::programEnded);

    frmTerminal& t = m_windows->terminal();
    m_charts.setMdiArea(t.mdiArea);
    m_logFiles.setMainWindow(&t);
    m_commentsBar = std::make_unique<recording::CommentsBar>(m_comments, *t.sbrComments, m_buffer,
                                                             m_dialogs, m_app.state.decimalChars);
    m_commentsBar->setMarks(this);
    m_values = new charts::frmValues(m_chartContext, m_charts, &t);
    // Connected after m_values is created, so that onChartCreated can attach a new chart to the
    // values window.
    connect(&m_charts, &charts::ChartCollection::chartCreated, this,
            &OrvaneProgram::onChartCreated);

    m_control = std::make_unique<recording::AcquisitionControl>(m_app, t, m_dialogs, m_buffer,
                                                                m_acquisitionState, m_log, m_step,
                                                                m_clock, m_info, m_hardware, *this);
    recording::AcquisitionControl::Neighbours neighbours;
    neighbours.logFiles = &m_logFiles;
    neighbours.charts = this;
    m_control->setNeighbours(neighbours);

    // lineReceivers copies the plain pointer of m_control, so the client has to be created after
    // it; earlier the client would be given null receivers for acquisition and controls.
    m_client =
        std::make_unique<comm::frmDataClient>(m_app, m_info, m_hardware, *this, lineReceivers());
    m_client->setTiming(m_options.timing);
    m_client->setProgramFolder(m_windows->programFolder());

    // Remote control and client need each other: the client got the address of m_remote through
    // lineReceivers, and m_remote can take the dispatcher just now, as the client owns it.
    comm::RemoteControlServices remote;
    remote.acquisition = this;
    remote.charts = this;
    remote.comments = m_commentsBar.get();
    remote.deviceInfo = &m_deviceInfo;
    m_remote.setServices(remote);
    m_remote.setClock(&m_clock);
    m_remote.setLineDispatcher(&m_client->dispatcher());
    m_client->setRemoteControlHandler(&m_remote);

    wireTerminal();
}

OrvaneProgram::~OrvaneProgram() {
    // The links report their last states while they go; nothing may act on them.
    m_client.reset();
    // The comments bar and the control were given widgets of the main window, so both go before
    // m_windows. From then on acquisitionActive and the other queries that test m_control answer
    // false.
    m_commentsBar.reset();
    m_control.reset();
    m_windows.reset();
}

MainWindowServices OrvaneProgram::services() {
    MainWindowServices s;
    s.logFiles = &m_logFiles;
    // This object passes the commands on to m_control, which does not exist yet when the windows
    // take this pointer. The command methods do not test for null, so none may be called before
    // the constructor has made the control.
    s.acquisition = this;
    s.dataServers = this;
    s.charts = &m_charts;
    return s;
}

comm::LineReceivers OrvaneProgram::lineReceivers() {
    comm::LineReceivers rx;
    rx.acquisition = m_control.get();
    rx.controls = m_control.get();
    rx.dataRows = this;
    rx.deviceInfo = &m_deviceInfo;
    rx.commands = &m_remote;
    return rx;
}

void OrvaneProgram::wireTerminal() {
    frmTerminal& t = terminal();
    // The number of rows after which the intake stops the acquisition; -1 or
    // text that is no number: no limit.
    connect(t.numDataPoints, &QLineEdit::textChanged, this, [this](const QString& text) {
        const std::optional<int> rows = frmTerminal::wholeNumber(text);
        m_intake.setNumDataPoints(rows ? *rows : -1);
    });
}

frmTerminal& OrvaneProgram::terminal() { return m_windows->terminal(); }

void OrvaneProgram::start() {
    // The client is loaded before the windows start, because their data server calls are passed
    // straight to it.
    m_client->Form_Load();
    m_windows->start();
}

void OrvaneProgram::requestTermination() { m_windows->requestTermination(); }

QString OrvaneProgram::linkStatus(int source) const {
    // Sources count from 1 and index the array directly, so slot 0 stays unused and the array
    // needs five places.
    return source >= 1 && source <= 4 ? m_linkStatus[std::size_t(source)] : QString();
}

// ---------------------------------------------------------------------------
// Measurement commands

void OrvaneProgram::Record_Click() { m_control->Record_Click(); }
void OrvaneProgram::Play_Click() { m_control->Play_Click(); }
void OrvaneProgram::Pause_Click() { m_control->Pause_Click(); }
void OrvaneProgram::sstop_Click() { m_control->sstop_Click(); }
void OrvaneProgram::set_dtget() { m_control->set_dtget(); }
void OrvaneProgram::mnuOversampling_Click() { m_control->mnuOversampling_Click(); }

// ---------------------------------------------------------------------------
// Data servers

void OrvaneProgram::OpenServer(const QString& serverName) {
    const ServerSettings& sv = m_app.servers;
    // A connected link is the sign that its server program runs.
    const std::pair<const QString*, comm::TCPControl*> links[] = {
        {&sv.PrimaryServer, &m_client->tcp()},
        {&sv.AdditionalServer, &m_client->tcp2()},
        {&sv.ThirdServer, &m_client->tcp3()},
    };
    // The first link whose name matches decides. If it is connected nothing is opened; if not, or
    // if no name matches, the request goes to the client.
    for (const auto& [name, link] : links) {
        if (*name == serverName) {
            if (link->ConnectState() == kConnected) return;
            break;
        }
    }
    m_client->OpenServer(serverName);
}

void OrvaneProgram::showDataClientWindow() { m_client->show(); }

void OrvaneProgram::disconnectDataLinks() { m_client->disconnectDataLinks(); }

void OrvaneProgram::unloadDataClient() { m_client->Form_Unload(); }

bool OrvaneProgram::acquisitionActive() const {
    // m_control is null while the constructor is still at work and again during destruction; both
    // count as not active.
    return m_control && m_control->acquisitionActive();
}

QString OrvaneProgram::acquisitionRateText() const {
    return m_windows->terminalIfCreated()
               ? m_windows->terminalIfCreated()->dt_get_show->currentText()
               : QString();
}

bool OrvaneProgram::oversamplingChecked() const {
    const frmTerminal* t = m_windows->terminalIfCreated();
    return t && t->mnuOversampling->isChecked();
}

void OrvaneProgram::setLinkStatusLabel(int source, const QString& text) {
    if (source >= 1 && source <= 4) m_linkStatus[std::size_t(source)] = text;
}

void OrvaneProgram::showServerStatus(const QString& text) {
    // A status that arrives while there is no main window or no such panel is dropped.
    frmTerminal* t = m_windows->terminalIfCreated();
    if (!t) return;
    StatusPanel* status = t->sbrStatus->panel(QStringLiteral("Status"));
    if (!status) return;
    // During an acquisition the panel keeps saying whether it runs; the news
    // of a server goes to its tooltip.
    if (acquisitionActive()) {
        status->setToolTip(text);
    } else {
        status->setText(text);
    }
}

// ---------------------------------------------------------------------------
// Intake

void OrvaneProgram::sendOnPrimary(const QByteArray& message) { m_client->tcp().SendBytes(message); }

void OrvaneProgram::sendOnAdditional(const QByteArray& message) {
    m_client->tcp2().SendBytes(message);
}

void OrvaneProgram::setPotential(int unit, float millivolts) {
    // Units count from 1 and are used as the index without a shift, so Potentials must have a
    // place at kMaxUnit itself. Other units are ignored.
    if (unit >= 1 && unit <= comm::HardwareDescription::kMaxUnit) {
        m_hardware.Potentials[std::size_t(unit)] = millivolts;
    }
}

void OrvaneProgram::showPayload(const QString& payload) { m_client->showPayload(payload); }

void OrvaneProgram::ProcessData(const QString& SenderIDName, const QString& data, int Server) {
    m_intake.ProcessData(SenderIDName, data, Server);
}

void OrvaneProgram::SetTavrineAnalogOut(qint16 unit, qint16 millivolts) {
    m_intake.SetTavrineAnalogOut(unit, millivolts);
}

bool OrvaneProgram::additionalServerConfigured() const {
    const QString& name = m_app.servers.AdditionalServer;
    // The comparison is case-sensitive: "None" would count as a configured server.
    return !name.isEmpty() && name != kNone;
}

// ---------------------------------------------------------------------------
// Charts

void OrvaneProgram::RedrawCharts() {
    // Chart numbers run from 1 to the count, and a number may have no chart, hence the null test.
    // Minimized, maximized and full-screen charts are left out here.
    const int count = m_charts.NrChilds();
    for (int n = 1; n <= count; ++n) {
        charts::frmChart* chart = m_charts.GRFchilds(n);
        if (chart && isNormalState(chart)) chart->redraw_all();
    }
}

void OrvaneProgram::EnableChartHitTest() {
    const int count = m_charts.NrChilds();
    for (int n = 1; n <= count; ++n) {
        charts::frmChart* chart = m_charts.GRFchilds(n);
        if (chart && chart->rtChart()) chart->rtChart()->setHitTest(true);
    }
}

void OrvaneProgram::rebuildCharts() {
    const int count = m_charts.NrChilds();
    for (int n = 1; n <= count; ++n) {
        charts::frmChart* chart = m_charts.GRFchilds(n);
        if (!chart) continue;
        // The chart is cut down once, before its four pens are recalculated one by one.
        chart->cutdown();
        for (int pen = 0; pen <= 3; ++pen) chart->recalc(pen);
    }
}

void OrvaneProgram::cycleMaximizedCharts() {
    const int count = m_charts.NrChilds();
    for (int n = 1; n <= count; ++n) {
        charts::frmChart* chart = m_charts.GRFchilds(n);
        QMdiSubWindow* frame = chart ? chart->subWindow() : nullptr;
        if (!frame || !frame->isMaximized()) continue;
        frame->showNormal();
        // Back to maximized once the normal layout has been applied.
        QPointer<QMdiSubWindow> target(frame);
        // The zero timer fires when control is back in the event loop. The frame may be closed by
        // then, which the QPointer shows as null; with this object as context, the call is dropped
        // if the program object goes first.
        QTimer::singleShot(0, this, [target] {
            if (target) target->showMaximized();
        });
    }
}

// ---------------------------------------------------------------------------
// Comments

void OrvaneProgram::resetComments() {
    // The bar works on the same table, so it does the clearing whenever it exists; without it the
    // table is cleared directly.
    if (m_commentsBar) {
        m_commentsBar->clearComments();
    } else {
        m_comments.clear();
    }
}

QString OrvaneProgram::currentCommentText() const { return m_comments.currentCommentText(); }

void OrvaneProgram::ShowCommentMarks() {
    const int count = m_charts.NrChilds();
    for (int n = 1; n <= count; ++n) {
        if (charts::frmChart* chart = m_charts.GRFchilds(n)) chart->ShowCommentMarks();
    }
}

// The chart windows cannot unload a single mark yet; their next redraw of
// the marks follows the table.
void OrvaneProgram::removeCommentMark() {}

// ---------------------------------------------------------------------------
// Remote control

bool OrvaneProgram::recordEnabled() const { return m_control && m_control->recordEnabled(); }

bool OrvaneProgram::playEnabled() const {
    const frmTerminal* t = m_windows->terminalIfCreated();
    return t && t->mnuPlay->isEnabled();
}

bool OrvaneProgram::stopEnabled() const { return acquisitionActive(); }

bool OrvaneProgram::acquisitionPaused() const {
    return m_control && m_control->acquisitionPaused();
}

bool OrvaneProgram::Get_Values_Now(int chart) {
    charts::frmChart* c = m_charts.GRFchilds(chart);
    if (!c) return false;
    c->Get_Values_Now();
    return true;
}

double OrvaneProgram::penDrawFlag(int chart, int pen) const {
    // Index 0 of a pen's settings holds the draw flag; penUnitCode reads index 10 of the same
    // table. Chart and pen are passed on unchecked.
    return m_chartTables.PenSettings(chart, pen, 0);
}

QString OrvaneProgram::ChartName(int chart, int pen) const {
    return m_chartTables.ChartNames(chart, pen);
}

float OrvaneProgram::penValue(int chart, int pen) const {
    const charts::frmChart* c = m_charts.GRFchilds(chart);
    // A missing chart or a pen outside 0 to 3 gives 0, which looks like a real reading of 0; the
    // result of Get_Values_Now tells whether the chart exists. Pens count from 0 and the fields
    // from 1, so pen 2 reads val3.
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

double OrvaneProgram::penUnitCode(int chart, int pen) const {
    return m_chartTables.PenSettings(chart, pen, 10);
}

void OrvaneProgram::onChartCreated(charts::frmChart* chart) {
    if (!chart) return;
    charts::ChartInteraction services;
    // The charts interact through m_chartComments, an object separate from the m_comments table.
    services.comments = &m_chartComments;
    chart->setInteraction(services);
    if (m_values) m_values->attach(*chart);
}

}  // namespace shell
