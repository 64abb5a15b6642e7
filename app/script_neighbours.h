#pragma once

#include <QString>
#include <memory>

#include "charts/engine/chart_formula_sources.h"
#include "scripts/editor/script_catalogue.h"
#include "scripts/runner/runner_services.h"

namespace advanced {
class AdvancedTable;
}
namespace charts {
class ChartsModule;
}
namespace comm {
class CommModule;
}
namespace recording {
class RecordingModule;
}
namespace shell {
struct AppContext;
class frmTerminal;
}  // namespace shell
namespace scripts {
class ScriptModule;
}

namespace app {

// What a script step reaches of the subsystems below the scripts: the
// acquisition's row count and Pause command, the data links and the
// remote-control port, the main window's polarization and electrode
// controls with the polarization table, the pens and rows that formulas
// read (with the script's own variables), and what the editor's class and
// action lists are built from.
class ScriptNeighbours : public scripts::ScriptAcquisition,
                         public scripts::ScriptLinks,
                         public scripts::ScriptDeviceControls,
                         public scripts::CatalogueSources {
public:
    // The references must outlive the object.
    ScriptNeighbours(shell::AppContext& app, comm::CommModule& comm,
                     recording::RecordingModule& recording, charts::ChartsModule& charts,
                     const scripts::ScriptModule& scripts);

    void setMainWindow(shell::frmTerminal* terminal) { m_terminal = terminal; }
    // The advanced data rows the lists offer; none: no fit rows, no data fields.
    void setAdvancedTable(const advanced::AdvancedTable* table) { m_advanced = table; }
    const shell::FormulaSources& formulas() const { return m_formulas; }

    // --- scripts::ScriptAcquisition ---
    qint32 Counts() const override;
    void Pause_Click() override;
    bool unloadingAll() const override;
    bool acquisitionActive() const override;
    bool acquisitionPaused() const override;

    // --- scripts::ScriptLinks ---
    void sendToDataServer(int server, const QByteArray& message) override;
    void sendToRemoteClients(const QByteArray& message) override;

    // --- scripts::ScriptDeviceControls ---
    int InstalledUnits() const override;
    float Potentials(int unit) const override;
    void setPotentials(int unit, float millivolts) override;
    QString potentialText() const override;
    void setPotentialText(const QString& text) override;
    void setSwitchValue(comm::ElectrodeControl control, int value) override;

    // --- scripts::CatalogueSources ---
    scripts::CatalogueState catalogueState() const override;

private:
    shell::AppContext& m_app;
    comm::CommModule& m_comm;
    recording::RecordingModule& m_recording;
    charts::ChartsModule& m_charts;
    charts::ChartFormulaSources m_formulas;
    shell::frmTerminal* m_terminal = nullptr;
    const advanced::AdvancedTable* m_advanced = nullptr;
};

}  // namespace app
