/*
 * Ties the chart properties dialog and the settings-file commands to one shared chart collection
 * at construction, and hands both their windows later, when attachWindows is called.
 */
#include "charts/config/chart_config_module.h"

#include "charts/interaction/charts_module.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"

namespace charts {

ChartConfigModule::ChartConfigModule(shell::AppContext& app, platform::Dialogs& dialogs,
                                     ChartsModule& charts, comm::HardwareDescription& hardware,
                                     QObject* parent)
    : QObject(parent),
      m_charts(charts),
      m_chartProps(charts.context(), charts.collection(), hardware, app.servers, dialogs),
      m_settingsFile(app, dialogs, charts.collection()) {}

void ChartConfigModule::attachWindows(shell::ShellWindows& windows) {
    // Both members get the same values window, so they act on the one the charts module owns up to
    // now.
    m_settingsFile.setValuesWindow(m_charts.valuesWindow());
    m_settingsFile.setWindows(&windows);
    m_chartProps.setWindows(&windows.terminal(), m_charts.valuesWindow());
}

}  // namespace charts
