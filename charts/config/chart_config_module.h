#pragma once

#include <QObject>

#include "charts/config/settings_file_commands.h"

namespace platform {
class Dialogs;
}
namespace shell {
struct AppContext;
class ShellWindows;
}  // namespace shell

namespace charts {

class ChartsModule;

// The chart and pen configuration, as the program object sees it: the
// settings file of the window layout with its commands. It offers the main
// window's settings-file service and the "[Settings]" section of the LOG
// trailer and the autosave copy.
class ChartConfigModule : public QObject {
    Q_OBJECT

public:
    // The references must outlive the module.
    ChartConfigModule(shell::AppContext& app, platform::Dialogs& dialogs, ChartsModule& charts,
                      QObject* parent = nullptr);

    SettingsFileCommands& settingsFile() { return m_settingsFile; }
    shell::SettingsFileService* settingsFileService() { return &m_settingsFile; }
    const recording::SectionWriter* settingsSection() const { return &m_settingsFile; }

    // The shell's windows exist: the commands reach the main window, the
    // splash window, their services and the values window of the charts.
    void attachWindows(shell::ShellWindows& windows);

private:
    ChartsModule& m_charts;
    SettingsFileCommands m_settingsFile;
};

}  // namespace charts
