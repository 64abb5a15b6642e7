#include "app/orvane_program.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/main_window_host.h"
#include "app/script_action_hosts.h"
#include "app/script_neighbours.h"
#include "charts/engine/frm_chart.h"
#include "charts/interaction/frm_values.h"
#include "platform/dialogs.h"
#include "platform/memory_release.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/machine_registry.h"
#include "shell/shell_windows.h"

namespace app {

OrvaneProgram::OrvaneProgram(shell::AppContext& app, platform::Dialogs& dialogs)
    : OrvaneProgram(app, dialogs, Options()) {}

OrvaneProgram::OrvaneProgram(shell::AppContext& app, platform::Dialogs& dialogs, Options options)
    : m_app(app), m_dialogs(dialogs), m_options(std::move(options)) {
    m_releaseFreedMemory.setInterval(kReleaseFreedMemoryMs);
    connect(&m_releaseFreedMemory, &QTimer::timeout, this, [] { platform::releaseFreedMemory(); });
    // 1. The modules, lowest layer first; each takes what it needs of the
    //    modules below it.
    m_comm = std::make_unique<comm::CommModule>(app);
    m_recording = std::make_unique<recording::RecordingModule>(
        app, dialogs, m_comm->serverInfo(), m_comm->hardware(), *m_comm, m_options.autosaveFolder);
    m_charts = std::make_unique<charts::ChartsModule>(app, dialogs, m_recording->buffer(),
                                                      m_recording->comments(), m_comm->serverInfo(),
                                                      m_comm->hardware());
    m_chartConfig =
        std::make_unique<charts::ChartConfigModule>(app, dialogs, *m_charts, m_comm->hardware());

    m_advanced = std::make_unique<advanced::AdvancedModule>(
        app, dialogs, m_recording->buffer(), m_recording->acquisitionState(), m_recording->clock(),
        m_charts->tables(), m_charts->collection(), m_comm->serverInfo(), m_comm->hardware());

    m_environment =
        std::make_unique<environment::EnvironmentModule>(app, *m_comm, m_charts->collection());
    m_environment->setAdvancedData(&m_advanced->data());

    m_logFiles = std::make_unique<logfiles::LogFilesModule>(
        app, dialogs, *m_recording, m_comm->serverInfo(), m_comm->hardware(),
        m_charts->collection(), m_charts->printing());

    m_scripts = std::make_unique<scripts::ScriptModule>(app, dialogs);
    m_scriptNeighbours =
        std::make_unique<ScriptNeighbours>(app, *m_comm, *m_recording, *m_charts, *m_scripts);

    // 2. What each module reaches in the modules above it.
    recording::RecordingModule::Neighbours recordingNeighbours;
    recordingNeighbours.charts = &m_charts->collection();
    recordingNeighbours.advanced = &m_advanced->data();
    recordingNeighbours.advancedSection = &m_advanced->data();
    recordingNeighbours.acquisitionCharts = m_charts.get();
    recordingNeighbours.commentMarks = m_charts.get();
    recordingNeighbours.script = m_scripts.get();
    recordingNeighbours.scriptSection = &m_scripts->scriptSection();
    recordingNeighbours.settingsSection = m_chartConfig->settingsSection();
    m_recording->setNeighbours(recordingNeighbours);
    m_charts->context().advanced = &m_advanced->data();
    m_fitsForChartProps = std::make_unique<FitsForChartProps>(m_advanced->data());
    m_chartConfig->setFitCatalogue(m_fitsForChartProps.get());

    // The options sit on top of every other subsystem; their dialogs get the
    // main window and the links once those exist.
    m_chartsForOptions = std::make_unique<ChartsForOptions>(*m_charts);
    const QString programFolder = m_options.programFolder.isEmpty()
                                      ? QCoreApplication::applicationDirPath()
                                      : m_options.programFolder;
    m_launcher = std::make_unique<platform::DetachedProgramLauncher>(programFolder);

    // The script's actions on the program and the machine, over the same
    // launcher; programs start with argument lists, never through a shell.
    m_scriptPower = std::make_unique<platform::PowerControl>(*m_launcher);
    m_scriptWindows = std::make_unique<platform::WindowControl>(*m_launcher);
    m_scriptHosts =
        std::make_unique<ScriptActionHosts>(*m_recording, *m_charts, m_chartConfig->settingsFile());
    m_scriptActions = std::make_unique<scripts::RunnerActions>(
        m_scripts->runner(), app.state, scripts::ScriptComPort::mapFromSettings(app.store));
    m_scriptActions->install();
    options::OptionsModule::Environment optionsEnv;
    optionsEnv.programFolder = programFolder;
    optionsEnv.executable = shell::autostartProgramPath(programFolder);
    m_optionsModule =
        std::make_unique<options::OptionsModule>(app, dialogs, *m_launcher, optionsEnv);
    m_optionsModule->setCharts(m_chartsForOptions.get());
    m_optionsModule->setValuesWindow(m_chartsForOptions.get());

    // 3. The windows of the shell, which reach the modules through the
    //    service groups; they take them as they are now.
    m_windows =
        std::make_unique<shell::ShellWindows>(app, services(), dialogs, m_options.programFolder);
    connect(m_windows.get(), &shell::ShellWindows::programEnded, this,
            &OrvaneProgram::programEnded);

    // 4. The modules' parts on the main window, lowest layer first.
    shell::frmTerminal& t = m_windows->terminal();
    m_recording->attachMainWindow(t);
    m_charts->attachMainWindow(t, *m_recording->commentsBar());
    // A printed chart names the LOG file and the dates of the measurement.
    charts::ChartPrinting::Host printHost = m_charts->printing().host();
    printHost.pageTexts = [this] {
        charts::ChartPageTexts texts;
        const recording::LogWriter& log = m_recording->logWriter();
        texts.LogFileName = log.LogFileName();
        texts.LogCreatedDate = log.LogCreatedDate();
        texts.LogCreatedTime = log.LogCreatedTime();
        if (const recording::AcquisitionControl* c = m_recording->acquisitionIfCreated()) {
            texts.MeasurementStartDate = c->MeasurementStartDate();
            texts.MeasurementStartTime = c->MeasurementStartTime();
        }
        return texts;
    };
    // A chart prints on the printer "Printer..." chose for the reports.
    printHost.jobPrinter = [this] { return m_logFiles->printing().jobPrinter(); };
    m_charts->printing().setHost(printHost);
    m_scriptNeighbours->setMainWindow(&t);
    scripts::ScriptModule::Neighbours scriptNeighbours;
    scriptNeighbours.mainWindow = &t;
    scriptNeighbours.formulas = &m_scriptNeighbours->formulas();
    scriptNeighbours.charts = m_charts.get();
    scriptNeighbours.acquisition = m_scriptNeighbours.get();
    scriptNeighbours.links = m_scriptNeighbours.get();
    scriptNeighbours.deviceControls = m_scriptNeighbours.get();
    scriptNeighbours.advanced = m_advanced.get();
    scriptNeighbours.catalogue = m_scriptNeighbours.get();
    scriptNeighbours.serverInfo = &m_comm->serverInfo();
    m_scriptNeighbours->setAdvancedTable(&m_advanced->data().table());
    scriptNeighbours.furtherSystemActions = &m_scriptActions->system();
    scriptNeighbours.environment = m_environment.get();
    m_scripts->setNeighbours(scriptNeighbours);
    m_advanced->data().setScriptSteps(&m_scripts->scriptSteps());
    m_advanced->attachMainWindow(t);
    m_chartConfig->attachWindows(*m_windows);
    m_environment->attachWindows(*m_windows);
    // The hardware search re-creates the hidden window that also carries the
    // scripts' serial port: the port starts afresh with it.
    connect(m_environment.get(), &environment::EnvironmentModule::hostRecreated, this,
            [this] { m_scriptActions->port().reset(); });
    m_logFiles->attachMainWindow(t);
    // The owners of a LOG file's sections.
    m_logFiles->setAdvancedData(&m_advanced->data());
    m_logFiles->setScriptReader(m_scripts.get());
    m_logFiles->setSettingsFile(&m_chartConfig->settingsFile());
    m_scriptHosts->setMainWindow(&t);
    m_scriptHosts->setLogFiles(m_logFiles.get());
    m_scriptHosts->setAdvanced(m_advanced.get());
    scripts::RunnerActions::Neighbours actions;
    actions.system.mainWindow = m_scriptHosts.get();
    actions.system.logFiles = &m_recording->logFiles();
    actions.system.comments = m_scriptHosts.get();
    actions.system.buffer = &m_recording->buffer();
    actions.system.acquisition = &m_recording->acquisitionState();
    actions.system.clock = &m_recording->clock();
    actions.system.launcher = m_launcher.get();
    actions.system.power = m_scriptPower.get();
    actions.system.windows = m_scriptWindows.get();
    actions.system.advanced = m_advanced.get();
    actions.pens.tables = &m_charts->tables();
    actions.pens.charts = m_scriptHosts.get();
    actions.pens.buffer = &m_recording->buffer();
    actions.pens.advanced = &m_advanced->data();
    actions.fits.advanced = &m_advanced->data();
    actions.fits.buffer = &m_recording->buffer();
    actions.fits.charts = m_scriptHosts.get();
    actions.fits.deviceControls = m_scriptNeighbours.get();
    actions.fits.fitWindow = m_scriptHosts.get();
    m_scriptActions->setNeighbours(actions);
    // The script the printed report lists.
    m_scriptForReport = std::make_unique<ScriptForReport>(*m_scripts);
    m_logFiles->setReportScript(m_scriptForReport.get());

    // 5. The data client and the remote-control port, whose lines and
    //    commands reach the parts above.
    m_optionsModule->setMainWindow(&t);
    m_host = std::make_unique<MainWindowHost>(*m_windows, *m_recording);
    m_host->setOptions(m_optionsModule.get());
    comm::LineReceivers receivers;
    receivers.acquisition = m_recording->acquisitionIfCreated();
    receivers.controls = m_recording->acquisitionIfCreated();
    receivers.dataRows = &m_recording->intake();
    receivers.script = &m_scripts->waitReceiver();
    receivers.editor = &m_scripts->editorResults();
    receivers.hardwareTree = m_environment.get();
    m_comm->createDataClient(*m_host, receivers, m_options.timing, m_windows->programFolder());
    m_advanced->setDataClient(&m_comm->dataClient());

    comm::RemoteControlServices remote;
    remote.acquisition = m_recording.get();
    remote.charts = m_charts.get();
    remote.comments = m_recording->commentsBar();
    remote.advancedData = &m_advanced->data();
    remote.statusView = m_optionsModule.get();
    remote.variables = &m_scripts->variables();
    remote.hardwareTree = m_environment.get();
    m_comm->setRemoteServices(remote, &m_recording->clock());
    m_optionsModule->setLinks({&m_comm->dataClient(), &m_comm->remoteControl()});
}

OrvaneProgram::~OrvaneProgram() {
    // The options' windows go first: they hold the links and the main window.
    m_host->setOptions(nullptr);
    m_optionsModule.reset();
    // The links report their last states while they go; nothing may act on them.
    m_comm->releaseDataClient();
    m_logFiles->releaseMainWindow();
    m_recording->releaseMainWindow();
    // The script steps reach the main window and the links: none may run now.
    m_scripts->setNeighbours({});
    m_advanced->data().setScriptSteps(nullptr);
    m_scriptActions->setNeighbours({});
    m_environment->releaseWindows();
    m_windows.reset();
    m_chartConfig->setFitCatalogue(nullptr);
}

shell::MainWindowServices OrvaneProgram::services() {
    shell::MainWindowServices s;
    s.logFiles = &m_recording->logFiles();
    s.logReading = m_logFiles.get();
    s.logExport = m_logFiles.get();
    s.acquisition = m_recording.get();
    s.dataServers = m_comm.get();
    s.charts = &m_charts->collection();
    s.scripts = m_scripts.get();
    s.settingsFile = m_chartConfig->settingsFileService();
    s.environment = m_environment.get();
    s.advanced = m_advanced.get();
    s.options = m_optionsModule.get();
    return s;
}

// ---- The script for the report -------------------------------------------------------

QString OrvaneProgram::ScriptForReport::ScriptFileName() const {
    return m_scripts.ScriptFileName();
}

QString OrvaneProgram::ScriptForReport::scriptField(int row, int field) const {
    return m_scripts.model().table().field(row, field);
}

// ---- The chart windows for the options -----------------------------------------------

void OrvaneProgram::ChartsForOptions::setNormTemp(float celsius) {
    m_charts.context().transform.NormTemp = celsius;
}

void OrvaneProgram::ChartsForOptions::recalcCharts() {
    charts::ChartCollection& all = m_charts.collection();
    for (int n = 1; n <= all.NrChilds(); ++n) {
        if (charts::frmChart* chart = all.GRFchilds(n)) {
            for (int pen = 0; pen < 4; ++pen) chart->recalc(pen);
        }
    }
}

bool OrvaneProgram::ChartsForOptions::valuesShown() const {
    const charts::frmValues* values = m_charts.valuesWindow();
    return values && values->isVisible();
}

QRect OrvaneProgram::ChartsForOptions::valuesGeometry() const {
    const charts::frmValues* values = m_charts.valuesWindow();
    return values ? values->frameGeometry() : QRect();
}

void OrvaneProgram::ChartsForOptions::moveValuesCentre(const QPoint& centre) {
    charts::frmValues* values = m_charts.valuesWindow();
    if (!values) return;
    QRect frame = values->frameGeometry();
    frame.moveCenter(centre);
    values->move(frame.topLeft());
}

shell::frmTerminal& OrvaneProgram::terminal() { return m_windows->terminal(); }

void OrvaneProgram::start() {
    m_comm->load();
    m_windows->start();
    // The start takes and frees a good deal on its way (windows, the settings
    // file, a properties dialog per chart); once it has settled (its second
    // stage runs 5 s in), what is free goes back to the system.
    QTimer::singleShot(kStartSettledMs, this, [this] {
        platform::releaseFreedMemory();
        m_releaseFreedMemory.start();
    });
}

void OrvaneProgram::requestTermination() { m_windows->requestTermination(); }

QString OrvaneProgram::linkStatus(int source) const { return m_host->linkStatus(source); }

}  // namespace app
