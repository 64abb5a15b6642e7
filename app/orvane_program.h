#pragma once

#include <QObject>
#include <QTimer>
#include <QString>
#include <memory>

#include "advanced/advanced_module.h"
#include "charts/config/chart_config_module.h"
#include "charts/interaction/charts_module.h"
#include "comm/comm_module.h"
#include "comm/data_client.h"
#include "environment/environment_module.h"
#include "logfiles/logfiles_module.h"
#include "options/options_module.h"
#include "platform/power_control.h"
#include "platform/program_launcher.h"
#include "platform/window_control.h"
#include "recording/recording_module.h"
#include "scripts/editor/script_module.h"
#include "scripts/runner/runner_actions.h"
#include "shell/main_window_services.h"

namespace platform {
class Dialogs;
}
namespace shell {
struct AppContext;
class frmTerminal;
class ShellWindows;
}  // namespace shell

namespace app {

class MainWindowHost;
class ScriptActionHosts;
class ScriptNeighbours;

// One run of the main program, and the one place that knows every subsystem:
// it creates each subsystem's module (the entry point that owns the
// subsystem's parts), hands each the interfaces it needs of the others, builds
// the windows of the shell on the modules' service groups and ties the
// modules' parts to the main window.
//
// main() builds one after the start procedure has filled the context; a test
// builds its own on the offscreen platform.
class OrvaneProgram : public QObject {
    Q_OBJECT

public:
    // When the start is over, freed memory is given back (see start()), and
    // from then on once in this while: a recording of days frees what a
    // halving, a full redraw of the charts or a burst of comments took on
    // its way, and the C library would otherwise keep the highest of those
    // peaks for the rest of the run.
    static constexpr int kStartSettledMs = 10000;
    static constexpr int kReleaseFreedMemoryMs = 60000;

    struct Options {
        // Where the local data-server programs are and the program's own
        // folder; empty: the folder of the running program.
        QString programFolder;
        // Folder of the autosave copy; empty: the program's data folder.
        QString autosaveFolder;
        comm::frmDataClient::Timing timing;
    };

    // `app` must have been through the start procedure (decimal characters,
    // server settings). Both references must outlive the object.
    OrvaneProgram(shell::AppContext& app, platform::Dialogs& dialogs, Options options);
    OrvaneProgram(shell::AppContext& app, platform::Dialogs& dialogs);
    ~OrvaneProgram() override;

    // Loads the data client (its links connect), then the splash window, whose
    // load loads the main window.
    void start();
    // SIGINT, SIGTERM or SIGHUP: the program closes asking nothing.
    void requestTermination();

    shell::AppContext& context() { return m_app; }
    shell::ShellWindows& windows() { return *m_windows; }
    shell::frmTerminal& terminal();

    // The modules, in layer order.
    comm::CommModule& comm() { return *m_comm; }
    recording::RecordingModule& recording() { return *m_recording; }
    charts::ChartsModule& charts() { return *m_charts; }
    charts::ChartConfigModule& chartConfig() { return *m_chartConfig; }
    advanced::AdvancedModule& advanced() { return *m_advanced; }
    environment::EnvironmentModule& environment() { return *m_environment; }
    logfiles::LogFilesModule& logFiles() { return *m_logFiles; }
    scripts::ScriptModule& scripts() { return *m_scripts; }
    // The script's own actions on the program, the charts, the fits, the COM
    // port and the machine.
    scripts::RunnerActions& scriptActions() { return *m_scriptActions; }
    options::OptionsModule& options() { return *m_optionsModule; }

    // What the data client reads of the main window.
    MainWindowHost& mainWindowHost() { return *m_host; }
    // The last link-state text of a data link (1, 2 or 4) for the options dialog.
    QString linkStatus(int source) const;

signals:
    // The main window was unloaded: the event loop should end.
    void programEnded();

private:
    // The main window's service groups, from the modules that offer them.
    shell::MainWindowServices services();

    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    Options m_options;

    // Created in this order, destroyed in reverse.
    std::unique_ptr<comm::CommModule> m_comm;
    std::unique_ptr<recording::RecordingModule> m_recording;
    std::unique_ptr<charts::ChartsModule> m_charts;
    std::unique_ptr<charts::ChartConfigModule> m_chartConfig;
    std::unique_ptr<advanced::AdvancedModule> m_advanced;
    std::unique_ptr<environment::EnvironmentModule> m_environment;
    std::unique_ptr<logfiles::LogFilesModule> m_logFiles;
    std::unique_ptr<scripts::ScriptModule> m_scripts;
    std::unique_ptr<ScriptNeighbours> m_scriptNeighbours;
    std::unique_ptr<platform::DetachedProgramLauncher> m_launcher;
    std::unique_ptr<platform::PowerControl> m_scriptPower;
    std::unique_ptr<platform::WindowControl> m_scriptWindows;
    std::unique_ptr<ScriptActionHosts> m_scriptHosts;
    std::unique_ptr<scripts::RunnerActions> m_scriptActions;
    std::unique_ptr<options::OptionsModule> m_optionsModule;
    std::unique_ptr<shell::ShellWindows> m_windows;
    std::unique_ptr<MainWindowHost> m_host;
    QTimer m_releaseFreedMemory;

    // The chart windows as the options' temperature and the screen saver reach them.
    class ChartsForOptions : public options::ChartTemperature, public options::SaverValuesWindow {
    public:
        explicit ChartsForOptions(charts::ChartsModule& charts) : m_charts(charts) {}
        void setNormTemp(float celsius) override;
        void recalcCharts() override;
        bool valuesShown() const override;
        QRect valuesGeometry() const override;
        void moveValuesCentre(const QPoint& centre) override;

    private:
        charts::ChartsModule& m_charts;
    };
    std::unique_ptr<ChartsForOptions> m_chartsForOptions;

    // The fits of the advanced data as the chart properties dialog reads them.
    class FitsForChartProps : public charts::FitCatalogue {
    public:
        explicit FitsForChartProps(advanced::AdvancedData& data) : m_data(data) {}
        int NumChnsFit(int FitNr) const override { return m_data.NumChnsFit(FitNr); }
        QString ShowFitInfo(int FitNr) const override { return m_data.ShowFitInfo(FitNr); }

    private:
        advanced::AdvancedData& m_data;
    };
    std::unique_ptr<FitsForChartProps> m_fitsForChartProps;

    // The open script as the printed report lists it.
    class ScriptForReport : public logfiles::ReportScriptSource {
    public:
        explicit ScriptForReport(scripts::ScriptModule& scripts) : m_scripts(scripts) {}
        QString ScriptFileName() const override;
        QString scriptField(int row, int field) const override;

    private:
        scripts::ScriptModule& m_scripts;
    };
    std::unique_ptr<ScriptForReport> m_scriptForReport;
};

}  // namespace app
