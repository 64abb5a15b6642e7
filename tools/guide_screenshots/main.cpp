// guide_screenshots: the pictures of the user guide, taken of the real windows.
//
//   guide_screenshots OUT_DIR PORT_FOLDER DEF_FOLDER WORK_FOLDER SAMPLE_LAYOUT
//
// Runs the data server and the main program in this process, each built as its
// own main() builds it: the server reads the simulated devices linked in
// PORT_FOLDER (COM1, COM2) with the hardware definition of DEF_FOLDER and
// listens on a free loopback port; Orvane connects to it with the sample
// layout (a copy of SAMPLE_LAYOUT), a short script and three fit rows written
// into WORK_FOLDER, records for a minute and a half while the script adds its
// comments, and the windows are drawn into PNG files in OUT_DIR.
//
// Nothing is asked (every question gets its dismiss answer) and nothing is
// sent to the desktop. Settings go where XDG_CONFIG_HOME, XDG_DATA_HOME and
// RYX_SERVER_SETTINGS point; tools/guide_screenshots.sh points them into a
// folder of its own, starts the simulator and cleans up.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <memory>

#include "advanced/adf_file.h"
#include "advanced/advanced_module.h"
#include "advanced/frm_edit_advanced.h"
#include "advanced/frm_fit.h"
#include "app/orvane_program.h"
#include "charts/config/chart_config_module.h"
#include "charts/config/chart_props_host.h"
#include "charts/config/frm_chart_props.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/frm_chart.h"
#include "charts/interaction/charts_module.h"
#include "options/frm_start_up.h"
#include "options/options_module.h"
#include "platform/dialogs.h"
#include "recording/acquisition_control.h"
#include "recording/recording_module.h"
#include "scripts/editor/frm_timing.h"
#include "scripts/editor/script_module.h"
#include "scripts/runner/event_table.h"
#include "scripts/runner/script_file.h"
#include "server/acquisition_clock.h"
#include "server/acquisition_engine.h"
#include "server/channel_tables.h"
#include "server/device_port.h"
#include "server/frm_ryx.h"
#include "server/ryx_server.h"
#include "server/server_dialogs.h"
#include "server/settings_keys.h"
#include "shell/app_context.h"
#include "shell/codepage.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/number_text.h"
#include "shell/settings_store.h"
#include "shell/shell_windows.h"
#include "shell/start_procedure.h"

namespace {

// Size of the main window in the pictures, in pixels.
constexpr int kMainWidth = 1180;
constexpr int kMainHeight = 760;
// How long the sample measurement records before the pictures are taken.
constexpr int kRecordSeconds = 90;
// When the script editor is shown: in the script's second wait.
constexpr int kEditorAtSeconds = 45;
// Width of the environment pane, in pixels.
constexpr int kPaneWidth = 280;

void say(const QString& text) {
    std::fprintf(stderr, "guide_screenshots: %s\n", text.toLocal8Bit().constData());
}

// Runs the event loop until `done` holds or `ms` have passed.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Lets layouts and pending paints settle.
void settle(int ms = 300) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class Pictures {
public:
    explicit Pictures(QString folder) : m_folder(std::move(folder)) {}

    bool take(QWidget* window, const QString& name) {
        if (!window) {
            say(name + QStringLiteral(": the window is not there"));
            m_failed = true;
            return false;
        }
        if (!window->isVisible()) window->show();
        settle();
        const QString path = QDir(m_folder).filePath(name + QStringLiteral(".png"));
        if (!window->grab().save(path)) {
            say(QStringLiteral("cannot write ") + path);
            m_failed = true;
            return false;
        }
        std::printf("%s\n", path.toLocal8Bit().constData());
        return true;
    }
    bool failed() const { return m_failed; }

private:
    QString m_folder;
    bool m_failed = false;
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A script of the kind the guide describes: a status line, a wait, a
// comment, and again; it runs from its top at every Record.
QByteArray sampleScript() {
    scripts::EventTable t;
    int row = 0;
    auto add = [&](const QString& action, const QString& value) {
        ++row;
        t.setField(row, scripts::kReservedField, QStringLiteral("0"));
        t.setField(row, scripts::kClassField, QStringLiteral("System"));
        t.setField(row, scripts::kActionField, action);
        t.setField(row, scripts::kValue1Field, value);
    };
    add(QStringLiteral("Status bar message"), QStringLiteral("Baseline"));
    add(QStringLiteral("Wait"), QStringLiteral("00:00:30"));
    add(QStringLiteral("Add Comment"), QStringLiteral("Glucose 5 mM"));
    add(QStringLiteral("Status bar message"), QStringLiteral("Glucose 5 mM"));
    add(QStringLiteral("Wait"), QStringLiteral("00:00:30"));
    add(QStringLiteral("Add Comment"), QStringLiteral("Glucose 10 mM"));
    add(QStringLiteral("Status bar message"), QStringLiteral("Glucose 10 mM"));
    return scripts::scriptFileBytes(t, row + 1);
}

// Three fit rows: one that asks for fewer points than its fit needs, so that
// the fit window says why that row gives nothing, the mean of a device
// channel, and a straight line over the newest 20 points of a pen, which the
// fit window shows, being the last one computed.
QByteArray sampleFits(const QString& server) {
    QStringList lines{advanced::adfRecord({advanced::adfVersionText()})};
    const QString on = QStringLiteral("1");
    const QString noOffset = QStringLiteral("0");
    lines << advanced::adfRecord({QStringLiteral("Fit I2 dev1"), QStringLiteral("2nd order"),
                                  QStringLiteral("2"), noOffset, on});
    lines << advanced::adfRecord({QStringLiteral("Fit %1%2 chn%3").arg(server).arg(1).arg(7),
                                  QStringLiteral("Mean"), QStringLiteral("10"), noOffset, on});
    lines << advanced::adfRecord({QStringLiteral("Fit I1 dev1"), QStringLiteral("Linear"),
                                  QStringLiteral("20"), noOffset, on});
    QByteArray bytes;
    for (const QString& line : lines) bytes += shell::toCp1252(line) + "\r\n";
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6) {
        say(QStringLiteral(
            "usage: guide_screenshots OUT_DIR PORT_FOLDER DEF_FOLDER WORK_FOLDER SAMPLE_LAYOUT"));
        return 2;
    }
    const QString outDir = QDir(args.at(1)).absolutePath();
    const QString portFolder = QDir(args.at(2)).absolutePath();
    const QString defFolder = QDir(args.at(3)).absolutePath();
    const QDir work(QDir(args.at(4)).absolutePath());
    const QString sampleLayout = args.at(5);
    QDir().mkpath(outDir);
    QDir().mkpath(work.path());
    Pictures pictures(outDir);

    // ---- the data server, as tcpRyx_Server's main() builds it -------------
    const shell::DecimalChars dc = shell::DecimalChars::fromLocale();
    shell::SettingsStore serverSettings(server::settingsFilePath());
    // Devices 1 and 2 on the simulator's COM1 and COM2.
    serverSettings.write(server::keys::kSettings, server::keys::comPortKey(1), QStringLiteral("1"));
    serverSettings.write(server::keys::kSettings, server::keys::comPortKey(2), QStringLiteral("2"));
    serverSettings.write(server::keys::kSettings, server::keys::kTopmost.key(),
                         QStringLiteral("-2"));
    server::ChannelTables tables;
    server::SystemClock clock;
    const server::PortMap portMap(portFolder, QString());
    server::AcquisitionEngine engine(tables, serverSettings, clock,
                                     server::serialPortFactory(portMap), dc);
    server::ServerPaths paths;
    paths.programFolder = defFolder;
    paths.settingsFolder = QFileInfo(serverSettings.filePath()).absolutePath();
    server::RyxServer ryx(tables, serverSettings, engine, clock, paths, dc);
    ryx.setPortOverride(0);
    platform::ScriptedDialogs serverAnswers;
    server::ServerDialogs serverDialogs(serverAnswers);
    server::frmRyx serverWindow(ryx, tables, serverSettings, serverDialogs);
    serverWindow.setPriorityApplier([](int) {});
    server::frmRyx::LoadOptions serverOptions;
    serverOptions.caption = server::frmRyx::captionOf(QStringLiteral("tcpRyx_Server"));
    serverWindow.load(serverOptions);
    if (!waitFor([&] { return ryx.tcp().listeningPort() != 0 && !engine.scanRunning(); }, 60000)) {
        say(QStringLiteral("the data server does not listen"));
        return 1;
    }
    const quint16 port = ryx.tcp().listeningPort();
    if (!waitFor([&] { return engine.device(1).hasReading && engine.device(2).hasReading; },
                 30000)) {
        say(QStringLiteral("the data server reads no simulated device"));
        return 1;
    }

    // ---- the main program, as Orvane's main() builds it --------------------
    const QString layout = work.filePath(QStringLiteral("simulated_devices.ini"));
    const QString script = work.filePath(QStringLiteral("sample.sct"));
    const QString fits = work.filePath(QStringLiteral("sample.adf"));
    QFile::remove(layout);
    if (!QFile::copy(sampleLayout, layout) || !writeFile(script, sampleScript()) ||
        !writeFile(fits, sampleFits(serverOptions.caption))) {
        say(QStringLiteral("cannot write the sample files into ") + work.path());
        return 1;
    }
    shell::AppContext context;
    shell::Main(context,
                shell::commandLineFromArguments(
                    {QStringLiteral("Orvane"),
                     QStringLiteral("/tcpRyx_Server.exe:%1").arg(port), layout, script, fits}));
    platform::ScriptedDialogs answers;
    app::OrvaneProgram::Options options;
    options.programFolder = QCoreApplication::applicationDirPath();
    auto program = std::make_unique<app::OrvaneProgram>(context, answers, options);
    bool ended = false;
    QObject::connect(program.get(), &app::OrvaneProgram::programEnded, [&ended] { ended = true; });
    program->start();
    shell::frmTerminal* t = nullptr;
    if (!waitFor(
            [&] {
                t = program->windows().terminalIfCreated();
                return t && t->isLoaded() && program->windows().splashIfLoaded() == nullptr &&
                       program->comm().hardware().PrimaryChnInfoReceived;
            },
            60000)) {
        say(QStringLiteral("the main program did not start or reach the data server"));
        return 1;
    }
    t->resize(kMainWidth, kMainHeight);
    t->TV1->expandAll();

    // The sample measurement: a row every 0.3 s, the script adding its comments.
    // The tree pane a little wider, as a user drags it, so that the channel
    // names show.
    t->pbHW->setFixedWidth(kPaneWidth);
    t->SetTreeWidth();
    t->dt_get_show->setEditText(shell::singleText(0.3f, dc));
    program->recording().acquisition().Record_Click();

    // The script editor while the script runs (in its second wait).
    settle(kEditorAtSeconds * 1000);
    t->mnuTiming->trigger();
    pictures.take(&program->scripts().editor(), QStringLiteral("script_editor"));
    program->scripts().editor().hide();

    settle((kRecordSeconds - kEditorAtSeconds) * 1000);
    if (program->recording().buffer().Rows() < 10) {
        say(QStringLiteral("too few rows recorded"));
        return 1;
    }

    // The main window with the fit window beside the two charts.
    t->mnuShowFit->trigger();
    charts::ChartCollection& charts = program->charts().collection();
    t->mnuTileVertical_Click();
    for (int n = 1; n <= charts.NrChilds(); ++n) charts.GRFchilds(n)->Autosize();
    settle(1500);
    pictures.take(t, QStringLiteral("main_window"));

    // The chart properties dialog on the first chart.
    program->charts().tables().setCurrentChart(1);
    program->chartConfig().chartProperties().Form_Load();
    pictures.take(program->chartConfig().chartProperties().form(),
                  QStringLiteral("chart_properties"));
    program->chartConfig().chartProperties().form()->hide();

    // The advanced data editor with the three fit rows.
    program->advanced().showEditor();
    pictures.take(program->advanced().editor(), QStringLiteral("advanced_data_editor"));
    program->advanced().editor()->hide();

    // The options.
    t->mnuStartOptions->trigger();
    pictures.take(program->options().startUpIfLoaded(), QStringLiteral("options"));
    if (program->options().startUpIfLoaded()) program->options().startUpIfLoaded()->hide();

    // The data server's window.
    serverWindow.showNormalWindow();
    pictures.take(&serverWindow, QStringLiteral("server_window"));

    // Both end as Ctrl+C ends them: the LOG file closed, nothing asked.
    program->requestTermination();
    waitFor([&] { return ended; }, 30000);
    program.reset();
    serverWindow.requestTermination();
    waitFor([&] { return serverWindow.unloaded(); }, 30000);
    return pictures.failed() ? 1 : 0;
}
