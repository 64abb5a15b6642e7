/*
 * Ties the hardware tree, its pictures and the drop target to the communication, chart and
 * advanced data they show. Requests for a refresh go to a host window made on demand, which reads
 * one gathered input, updates the tree and then has the charts and advanced data renewed. Pictures
 * take a separate path: a signal puts them into the image list, and nodes show them at the next
 * refresh. The main window must be attached before a refresh can happen and released before it
 * goes.
 */
#include "environment/environment_module.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "advanced/advanced_data.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/frm_chart.h"
#include "comm/comm_module.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"

namespace environment {

EnvironmentModule::EnvironmentModule(shell::AppContext& app, comm::CommModule& comm,
                                     charts::ChartCollection& charts, QObject* parent)
    : QObject(parent), m_app(app), m_comm(comm), m_charts(charts) {
    comm::DeviceInfo& info = comm.deviceInfo();
    // From here on a rebuild can be asked for although no window is attached; ensureHost then
    // returns false and the request does nothing.
    info.setTreeView(this);
    connect(&info, &comm::DeviceInfo::iconChanged, this, &EnvironmentModule::onIconChanged);
    // Pictures that arrived before the pane existed.
    m_images.setDevicePicture(image::kDeviceUnit, info.imageForSlot(image::kDeviceUnit));
    m_images.setDevicePicture(image::kDataServer, info.imageForSlot(image::kDataServer));
}

// The windows' helpers go first, then both registrations are withdrawn so that neither data source
// calls a destroyed module.
EnvironmentModule::~EnvironmentModule() {
    releaseWindows();
    m_comm.deviceInfo().setTreeView(nullptr);
    if (m_advanced) m_advanced->removeView(this);
}

// The old registration is removed before the new one is made, so passing the same object again
// leaves the module registered once.
void EnvironmentModule::setAdvancedData(advanced::AdvancedData* advanced) {
    if (m_advanced) m_advanced->removeView(this);
    m_advanced = advanced;
    if (m_advanced) m_advanced->addView(this);
}

void EnvironmentModule::attachWindows(shell::ShellWindows& windows) {
    m_windows = &windows;
    shell::frmTerminal& t = windows.terminal();
    // Long names scroll sideways instead of being cut.
    t.TV1->header()->setStretchLastSection(false);
    t.TV1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The pane gets no link of its own: its messages come back through send, which looks the link
    // up for each message.
    m_pane = std::make_unique<TreePane>(
        t, m_app, m_comm.serverInfo(), m_charts.context().tables, windows.services(),
        [this](int source, const QByteArray& message) { send(source, message); });
    // The sources are gathered when a drop happens, not here, so a server configured later is
    // still seen.
    m_drop = std::make_unique<BackgroundDropTarget>(*t.mdiArea, m_charts,
                                                    [this] { return dropSources(); });
}

// Clearing the window pointer keeps ensureHost from making a new host until attachWindows runs
// again.
void EnvironmentModule::releaseWindows() {
    m_drop.reset();
    m_pane.reset();
    m_host.reset();
    m_windows = nullptr;
}

// Makes the host on first need and only for a terminal that already exists. A new host starts its
// timer with no request pending, so creating it does not refresh the tree by itself.
bool EnvironmentModule::ensureHost() {
    if (m_host) return true;
    shell::frmTerminal* t = m_windows ? m_windows->terminalIfCreated() : nullptr;
    if (!t) return false;
    m_host = std::make_unique<frmCOM>(*t->TV1, m_images, m_refresh);
    return true;
}

void EnvironmentModule::loadTreeImages() { m_images.appendChannelImages(); }

void EnvironmentModule::loadHost() { ensureHost(); }

void EnvironmentModule::requestTreeUpdate() {
    if (ensureHost()) m_host->UpdateHW = -1;
}

// Refreshes without waiting for the timer. A request already pending stays set, so the next tick
// refreshes once more.
void EnvironmentModule::show_HW() {
    if (ensureHost()) m_host->show_HW();
}

void EnvironmentModule::mnuHWsearch_Click() {
    m_host.reset();
    // Listeners run while host() is null, after the old window is gone and before the new one
    // exists.
    emit hostRecreated();
    if (!ensureHost()) return;
    if (shell::frmSplash* splash = m_windows->splashIfLoaded()) splash->close();
    // The new host starts with UpdateHW at 0, so the search has to raise the request itself; the
    // timer serves it one interval later.
    m_host->UpdateHW = -1;
}

void EnvironmentModule::onIconChanged(int source, const QString& idName) {
    const comm::DeviceInfo& info = m_comm.deviceInfo();
    switch (source) {
        case comm::kPrimarySource:
            m_images.setDevicePicture(image::kDeviceUnit, info.imageForSlot(image::kDeviceUnit));
            break;
        // Both sources share one picture slot, so whichever picture that slot holds is shown for
        // either.
        case comm::kAdditionalSource:
        case comm::kThirdSource:
            m_images.setDevicePicture(image::kDataServer, info.imageForSlot(image::kDataServer));
            break;
        case comm::kRemoteControlSource: {
            // The client's picture goes to the slot of its place among the
            // registered clients; past the eighth there is none.
            comm::frmDataClient* client = m_comm.dataClientIfCreated();
            if (!client) break;
            comm::TCPControl& port = client->TCPServer();
            const int count = std::min(port.ConnectedClients(), int(image::kClientSlots));
            for (int n = 1; n <= count; ++n) {
                // Client places count from 1. The first client of that name gets the picture, and
                // a second one with the same name is not reached.
                if (port.ClientIDName(n) == idName) {
                    m_images.setClientPicture(n, info.clientIcon(idName), idName);
                    break;
                }
            }
            break;
        }
        default:
            break;
    }
}

// A message is dropped silently when the data client or the link for that source does not exist.
void EnvironmentModule::send(int source, const QByteArray& message) {
    comm::frmDataClient* client = m_comm.dataClientIfCreated();
    if (!client) return;
    if (comm::TCPControl* link = client->link(source)) link->SendBytes(message);
}

DropSources EnvironmentModule::dropSources() const {
    DropSources s;
    // The hardware is passed by pointer and stays live, while the server name is a copy taken at
    // the drop.
    s.hardware = &m_comm.hardware();
    s.PrimaryServer = m_app.servers.PrimaryServer;
    s.additionalRow = m_advanced ? m_advanced->additionalRow() : 0;
    s.decimalChars = m_app.state.decimalChars;
    return s;
}

TreeInput EnvironmentModule::Refresh::treeInput() {
    EnvironmentModule& m = m_module;
    const shell::ServerSettings& sv = m.m_app.servers;
    comm::ServerInfo& info = m.m_comm.serverInfo();
    TreeInput in;
    in.PrimaryServer = sv.PrimaryServer;
    in.AdditionalServer = sv.AdditionalServer;
    in.ThirdServer = sv.ThirdServer;
    in.PrimaryIP = sv.PrimaryIP;
    in.AdditionalIP = sv.AdditionalIP;
    in.PrimaryComPort = info.PrimaryComPort;
    in.AdditionalComPort = info.AdditionalComPort;
    in.PrimaryServerTitle = info.PrimaryServerTitle;
    in.AdditionalServerTitle = info.AdditionalServerTitle;
    in.ThirdServerTitle = info.ThirdServerTitle;
    // The first refresh counts one unit until the server reports its own.
    if (info.InstalledUnits == 0) info.InstalledUnits = 1;
    // The server's devices, also while a LOG file of other units is shown.
    in.InstalledUnits = info.serverUnits();
    in.hardware = &m.m_comm.hardware();

    // Without a data client the link states keep their defaults and the list of client names stays
    // empty.
    if (comm::frmDataClient* client = m.m_comm.dataClientIfCreated()) {
        const auto view = [](comm::TCPControl& link) {
            return LinkView{link.ConnectState(), link.RemoteComputer()};
        };
        in.tcp = view(client->tcp());
        in.tcp2 = view(client->tcp2());
        in.tcp3 = view(client->tcp3());
        in.tcpLocalHostName = client->tcp().LocalHostName();
        comm::TCPControl& port = client->TCPServer();
        in.TCPServerLocalIP = port.LocalIP();
        in.tcp3ServerIDName = client->tcp3().ClientIDName(0);
        const int clients = std::min(port.ConnectedClients(), int(comm::TCPControl::kMaxClients));
        for (int i = 1; i <= clients; ++i) in.clientNames << port.ClientIDName(i);
    }
    // Has to follow the gathering of the names, because the slots' tags are compared with them. It
    // resets pictures and leaves the tags alone.
    m.m_images.resetUnclaimedClientSlots(in.clientNames);
    in.clientSlotTags = m.m_images.clientSlotTags();

    in.ScriptFileName = m.m_app.state.ScriptFileName;
    in.AdvFileName = m.m_app.state.AdvFileName;
    if (m.m_advanced) {
        const advanced::AdvancedTable& table = m.m_advanced->table();
        const int last = table.lastRowInUse();
        // Rows count from 1 and none is skipped, so row r lands at index r - 1; row 3 is entry 2
        // of the list.
        for (int r = 1; r <= last; ++r) {
            in.advancedRows.push_back({table.AdvData(r, advanced::AdvancedTable::kType),
                                       table.AdvData(r, advanced::AdvancedTable::kValue1)});
        }
    }
    return in;
}

// Every chart has its channel pointers renewed before the fit numbers are calculated, and the
// captions follow in a second pass. Merging the two loops would set captions ahead of that
// calculation.
void EnvironmentModule::Refresh::afterRefresh() {
    EnvironmentModule& m = m_module;
    if (m.m_advanced) m.m_advanced->showAdvancedIcons();
    charts::ChartCollection& all = m.m_charts;
    for (int n = 1; n <= all.NrChilds(); ++n) {
        if (charts::frmChart* chart = all.GRFchilds(n)) chart->SetChnPointers();
    }
    if (m.m_advanced) m.m_advanced->calcFitNrs();
    for (int n = 1; n <= all.NrChilds(); ++n) {
        if (charts::frmChart* chart = all.GRFchilds(n)) chart->setCaptions();
    }
}

}  // namespace environment
