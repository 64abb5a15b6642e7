#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "advanced/advanced_data.h"
#include "advanced/advanced_links.h"
#include "advanced/advanced_services.h"
#include "advanced/frm_edit_advanced.h"
#include "advanced/frm_fit.h"
#include "comm/data_client.h"
#include "shell/frm_terminal.h"
#include "shell/main_window_services.h"

namespace charts {
class ChartCollection;
class ChartTables;
}  // namespace charts
namespace comm {
struct HardwareDescription;
struct ServerInfo;
}  // namespace comm
namespace platform {
class Dialogs;
}
namespace recording {
class DataBuffer;
struct AcquisitionState;
}  // namespace recording
namespace shell {
struct AppContext;
class Clock;
}  // namespace shell

namespace advanced {

// The advanced data and fits, as the program object sees them: the table with
// its file and the fit engine (`data`), joined to the chart windows, the
// program's dialogs, the data servers' description and, once it exists, the
// main window (its Potential box, its history menu of advanced data files,
// its MDI area, which holds the fit window, and its "Show Fit Window" item).
// The program hands `data` to the recording (per-row fits, the LOG line's
// groups and the trailer's section), to the chart context (legends) and to the
// remote-control port (user data rows), and the module itself, as the advanced
// data service, to the main window and the script editor.
//
// The advanced data editor is made when it is first shown and ends when it is
// closed; the fit window is made with the main window and lives with it.
class AdvancedModule : public QObject,
                       public shell::AdvancedService,
                       private AdvancedHost,
                       private AdvancedViews {
    Q_OBJECT

public:
    // The references must outlive the module.
    AdvancedModule(shell::AppContext& app, platform::Dialogs& dialogs,
                   recording::DataBuffer& buffer, const recording::AcquisitionState& acquisition,
                   const shell::Clock& clock, charts::ChartTables& tables,
                   charts::ChartCollection& charts, const comm::ServerInfo& info,
                   const comm::HardwareDescription& hardware, QObject* parent = nullptr);
    ~AdvancedModule() override;

    AdvancedData& data() { return m_data; }

    // The main window: its Potential box, its history entries ma(1..9), the
    // parent of the boxes and dialogs.
    void attachMainWindow(shell::frmTerminal& terminal);
    // The data client, whose additional link tells whether that server's
    // channels are offered as fit sources; null: none.
    void setDataClient(comm::frmDataClient* client) { m_client = client; }

    // The editor while it is open; null otherwise.
    frmEditAdvanced* editor() const { return m_editor; }
    // The fit window once the main window is attached; null before.
    frmFit* fitWindow() const { return m_fit; }

    // --- shell::AdvancedService ---
    // Shows the editor (made and loaded when it is not open).
    void showEditor() override;
    void ReadAdvanced() override { m_data.ReadAdvanced(); }
    void OpenAdvancedFile(const QString& path) override { m_data.OpenAdvancedFile(path); }
    void setAdvancedList(const QString& path) override { m_data.setAdvancedList(path); }
    void showAdvancedIcons() override { m_data.showAdvancedIcons(); }
    void ShowFitWindow() override;
    void hideFitWindow() override;
    void setFitDisplay(bool drawGraph, bool showResult) override;
    void unloadFitWindow() override;
    void captureFitWindowPlace() override;

private:
    // AdvancedHost
    int InstalledUnits() const override;
    bool HasAdditional() const override;
    bool additionalConnected() const override;
    int AdditionalChannels() const override;
    QString Potential() const override;

    // AdvancedViews: the main window's history entries.
    void tableLoaded() override;
    void historyChanged(const QStringList& entries) override;

    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    charts::ChartTables& m_tables;
    const comm::ServerInfo& m_info;
    const comm::HardwareDescription& m_hardware;
    ChartFitLink m_charts;
    DialogPrompts m_prompts;
    AdvancedData m_data;
    QPointer<shell::frmTerminal> m_terminal;
    QPointer<frmEditAdvanced> m_editor;
    QPointer<frmFit> m_fit;
    QPointer<comm::frmDataClient> m_client;
};

}  // namespace advanced
