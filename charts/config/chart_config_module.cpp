#include "charts/config/chart_config_module.h"

#include "charts/interaction/charts_module.h"

namespace charts {

ChartConfigModule::ChartConfigModule(shell::AppContext& app, platform::Dialogs& dialogs,
                                     ChartsModule& charts, QObject* parent)
    : QObject(parent), m_charts(charts), m_settingsFile(app, dialogs, charts.collection()) {}

void ChartConfigModule::attachWindows(shell::ShellWindows& windows) {
    m_settingsFile.setValuesWindow(m_charts.valuesWindow());
    m_settingsFile.setWindows(&windows);
}

}  // namespace charts
