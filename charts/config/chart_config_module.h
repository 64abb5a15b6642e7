#pragma once

#include <QObject>

#include "charts/config/chart_props_host.h"
#include "charts/config/settings_file_commands.h"

namespace comm {
struct HardwareDescription;
}
namespace platform {
class Dialogs;
}
namespace shell {
struct AppContext;
class ShellWindows;
}  // namespace shell

namespace charts {

class ChartsModule;

// The chart and pen configuration, as the program object sees it: the chart
// properties dialog, which answers the chart windows' requests for it and
// takes the chart context's place of `frmChartProps`, and the settings file of
// the window layout with its commands. It offers the main window's
// settings-file service and the "[Settings]" section of the LOG trailer and
// the autosave copy.
class ChartConfigModule : public QObject {
    Q_OBJECT

public:
    // The references must outlive the module.
    ChartConfigModule(shell::AppContext& app, platform::Dialogs& dialogs, ChartsModule& charts,
                      comm::HardwareDescription& hardware, QObject* parent = nullptr);

    SettingsFileCommands& settingsFile() { return m_settingsFile; }
    shell::SettingsFileService* settingsFileService() { return &m_settingsFile; }
    const recording::SectionWriter* settingsSection() const { return &m_settingsFile; }
    ChartPropertiesHost& chartProperties() { return m_chartProps; }

    // Where the properties dialog finds the fits' result counts and help.
    void setFitCatalogue(const FitCatalogue* fits) { m_chartProps.setFitCatalogue(fits); }

    // The shell's windows exist: the commands reach the main window, the
    // splash window, their services and the values window of the charts; the
    // properties dialog belongs to the main window.
    void attachWindows(shell::ShellWindows& windows);

private:
    ChartsModule& m_charts;
    ChartPropertiesHost m_chartProps;
    SettingsFileCommands m_settingsFile;
};

}  // namespace charts
