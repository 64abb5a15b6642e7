/*
 * Lets a script step read and drive the acquisition, the data links and the device controls, and
 * collects the data for the editor's lists. Most methods ask the owning module at the time of the
 * call. The main window and the advanced table are plain pointers set after construction; they are
 * checked for null but do not clear themselves, so whoever sets them must reset them before their
 * targets go away.
 */
#include "app/script_neighbours.h"

#include "advanced/adv_table.h"
#include "charts/interaction/charts_module.h"
#include "comm/comm_module.h"
#include "recording/recording_module.h"
#include "scripts/editor/script_module.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"

namespace app {

// The lambda fetches a script variable when m_formulas asks for it, so no values are copied here.
ScriptNeighbours::ScriptNeighbours(shell::AppContext& app, comm::CommModule& comm,
                                   recording::RecordingModule& recording,
                                   charts::ChartsModule& charts,
                                   const scripts::ScriptModule& scripts)
    : m_app(app),
      m_comm(comm),
      m_recording(recording),
      m_charts(charts),
      m_formulas(charts.collection(), recording.buffer(),
                 [&scripts](int index) { return scripts.scriptVar(index); }) {}

qint32 ScriptNeighbours::Counts() const { return m_recording.acquisitionState().Counts; }

void ScriptNeighbours::Pause_Click() { m_recording.Pause_Click(); }

bool ScriptNeighbours::unloadingAll() const { return m_app.state.UnloadingAll; }

bool ScriptNeighbours::acquisitionActive() const { return m_recording.acquisitionActive(); }
bool ScriptNeighbours::acquisitionPaused() const { return m_recording.acquisitionPaused(); }

void ScriptNeighbours::sendToDataServer(int server, const QByteArray& message) {
    comm::frmDataClient* client = m_comm.dataClientIfCreated();
    if (!client) return;
    // The third link is number 3 here, whereas OrvaneProgram::linkStatus() takes 1, 2 or 4. A 4
    // would reach the default branch, and the message would be dropped without notice to the
    // caller.
    switch (server) {
        case 1:
            client->tcp().SendBytes(message);
            break;
        case 2:
            client->tcp2().SendBytes(message);
            break;
        case 3:
            client->tcp3().SendBytes(message);
            break;
        default:
            break;
    }
}

void ScriptNeighbours::sendToRemoteClients(const QByteArray& message) {
    if (comm::TCPControl* port = m_comm.remoteControl().TCPServer()) port->SendBytes(message);
}

int ScriptNeighbours::InstalledUnits() const { return m_comm.serverInfo().serverUnits(); }

float ScriptNeighbours::Potentials(int unit) const {
    // Units count from 1 and index the table directly, so entry 0 is not reachable from here. The
    // check must precede the cast: -1 as std::size_t would be a huge index.
    if (unit < 1 || unit > comm::HardwareDescription::kMaxUnit) return 0.0f;
    return m_comm.hardware().Potentials[std::size_t(unit)];
}

// Changes the table entry alone: the text of the polarization control is set separately by
// setPotentialText(), and nothing is sent from here.
void ScriptNeighbours::setPotentials(int unit, float millivolts) {
    if (unit < 1 || unit > comm::HardwareDescription::kMaxUnit) return;
    m_comm.hardware().Potentials[std::size_t(unit)] = millivolts;
}

// Reads the window's control directly, while setPotentialText() goes through the acquisition
// control. The text can therefore be readable when setting it has no effect.
QString ScriptNeighbours::potentialText() const {
    return m_terminal ? m_terminal->Potential->currentText() : QString();
}

void ScriptNeighbours::setPotentialText(const QString& text) {
    if (recording::AcquisitionControl* c = m_recording.acquisitionIfCreated()) {
        c->setPotentialText(text);
    }
}

void ScriptNeighbours::setSwitchValue(comm::ElectrodeControl control, int value) {
    if (recording::AcquisitionControl* c = m_recording.acquisitionIfCreated()) {
        c->setSwitchValue(control, value);
    }
}

// The result is returned by value, so it is a snapshot: later changes to servers, pens or advanced
// rows need a new call.
scripts::CatalogueState ScriptNeighbours::catalogueState() const {
    scripts::CatalogueState s;
    const shell::ServerSettings& servers = m_app.servers;
    s.PrimaryServer = servers.PrimaryServer;
    s.AdditionalServer = servers.AdditionalServer;
    s.ThirdServer = servers.ThirdServer;
    const comm::ServerInfo& info = m_comm.serverInfo();
    s.PrimaryCommandDict = info.PrimaryCommandDict;
    s.AdditionalCommandDict = info.AdditionalCommandDict;
    s.ThirdCommandDict = info.ThirdCommandDict;
    s.ClientCommandDict = info.ClientCommandDict;
    if (const comm::TCPControl* port = m_comm.remoteControl().TCPServer()) {
        s.clientIDName = port->ClientIDName(1);
    }

    const charts::ChartTables& tables = m_charts.tables();
    const int charts = m_charts.collection().NrChilds();
    // Charts count from 1 but pens from 0. Each pen gets an entry, whatever its settings, so two
    // charts give 2 x kPens entries, ordered by chart and then pen.
    for (int chart = 1; chart <= charts; ++chart) {
        for (int pen = 0; pen < charts::ChartTables::kPens; ++pen) {
            s.pens.push_back(
                {chart, pen, tables.PenSettings(chart, pen, 0), tables.ChartNames(chart, pen)});
        }
    }

    if (const advanced::AdvancedTable* adv = m_advanced) {
        using advanced::AdvancedTable;
        // Types are stored at the row's own number, unused rows included, while dataFields is a
        // packed list. If only rows 3 and 7 define fields, their types are at 3 and 7, but their
        // names are at positions 0 and 1.
        for (int r = 1; r <= AdvancedTable::kRows; ++r) {
            s.advancedTypes[std::size_t(r)] = adv->AdvData(r, AdvancedTable::kType);
            // The user data fields, as the advanced data editor lists them.
            if (adv->inUse(r) &&
                adv->AdvData(r, AdvancedTable::kAction).contains(QLatin1String("Add datafield"))) {
                s.dataFields << adv->AdvData(r, AdvancedTable::kValue1);
            }
        }
    }
    return s;
}

}  // namespace app
