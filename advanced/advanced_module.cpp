/*
 * Joins the advanced data to the main window, the fit window, the editor and the data servers. The
 * constructor links charts, prompts and history view to the data; attachMainWindow later supplies
 * the window that prompts, history menu and fit window need. Until then the fit window calls do
 * nothing and Potential gives an empty text. Windows are held by QPointer, so one that is
 * destroyed elsewhere reads as null here.
 */
#include "advanced/advanced_module.h"

#include <QComboBox>

#include "comm/data_client.h"
#include "comm/device_info.h"
#include "comm/server_info.h"
#include "platform/dialogs.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"

namespace advanced {

// The data receives this module as its host while the module is still being built. Members
// declared after m_data, such as m_terminal and m_client, do not exist yet at that point, so the
// data's constructor must not ask for Potential or additionalConnected.
AdvancedModule::AdvancedModule(shell::AppContext& app, platform::Dialogs& dialogs,
                               recording::DataBuffer& buffer,
                               const recording::AcquisitionState& acquisition,
                               const shell::Clock& clock, charts::ChartTables& tables,
                               charts::ChartCollection& charts, const comm::ServerInfo& info,
                               const comm::HardwareDescription& hardware, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_dialogs(dialogs),
      m_tables(tables),
      m_info(info),
      m_hardware(hardware),
      m_charts(charts),
      m_prompts(dialogs),
      m_data(app, buffer, acquisition, clock, tables, *this) {
    m_data.setCharts(&m_charts);
    m_data.setPrompts(&m_prompts);
    m_data.addView(this);
}

AdvancedModule::~AdvancedModule() {
    // The data lets go of the fit window before it is deleted. Both windows go here, in the body,
    // because they hold references to members that are destroyed after it.
    m_data.setFitView(nullptr);
    delete m_editor.data();
    delete m_fit.data();
    m_data.removeView(this);
}

void AdvancedModule::attachMainWindow(shell::frmTerminal& terminal) {
    m_terminal = &terminal;
    m_prompts.setParent(&terminal);
    m_prompts.setNotice([home = QPointer<shell::frmTerminal>(&terminal), this](const QString& text) {
        if (home) {
            home->tellNotice(text);
        } else {
            m_dialogs.tell(text);
        }
    });
    // History changes that came before the main window existed were dropped by historyChanged, so
    // the menu is filled now.
    historyChanged(m_data.advancedHistory());
    // A repeated call keeps the existing fit window and only attaches it again.
    if (!m_fit) {
        m_fit = new frmFit(m_data.solver(), m_tables, m_app.state, m_charts);
        m_fit->setNoResultLines([this] { return m_data.noResultLines(); });
        m_data.setFitView(m_fit);
    }
    m_fit->attach(terminal.mdiArea, terminal.mnuShowFit);
}

void AdvancedModule::showEditor() {
    if (!m_editor) {
        m_editor = new frmEditAdvanced(m_app, m_dialogs, m_data, m_terminal);
        // Closing deletes the editor, which sets m_editor to null, so the next showEditor builds
        // and loads a new one.
        m_editor->setAttribute(Qt::WA_DeleteOnClose);
        // While the editor is open, the file commands' boxes stand over it.
        // The main window is taken as a plain widget now: the editor also goes
        // while the main window is being destroyed, when it is no longer one.
        connect(m_editor, &QObject::destroyed, this,
                [this, home = QPointer<QWidget>(m_terminal.data())] { m_prompts.setParent(home); });
        m_editor->Form_Load();
        m_prompts.setParent(m_editor);
    }
    m_editor->show();
    m_editor->raise();
    m_editor->activateWindow();
}

void AdvancedModule::ShowFitWindow() {
    if (m_fit) m_fit->ShowFitWindow();
}

void AdvancedModule::hideFitWindow() {
    if (m_fit) m_fit->hideFitWindow();
}

void AdvancedModule::setFitDisplay(bool drawGraph, bool showResult) {
    if (!m_fit) return;
    m_fit->drawGraph = drawGraph;
    m_fit->showResult = showResult;
}

void AdvancedModule::unloadFitWindow() {
    if (m_fit) m_fit->Form_QueryUnload();
}

void AdvancedModule::captureFitWindowPlace() {
    if (m_fit) m_fit->captureFitWindowPlace();
}

int AdvancedModule::InstalledUnits() const { return m_info.InstalledUnits; }

// The comparison is case sensitive: an empty name or exactly "none" means no additional server.
bool AdvancedModule::HasAdditional() const {
    const QString& name = m_app.servers.AdditionalServer;
    return !name.isEmpty() && name != QLatin1String("none");
}

bool AdvancedModule::additionalConnected() const {
    return m_client && m_client->tcp2().ConnectState() == QLatin1String("Connected");
}

int AdvancedModule::AdditionalChannels() const { return m_hardware.AdditionalChannels; }

QString AdvancedModule::Potential() const {
    return m_terminal && m_terminal->Potential ? m_terminal->Potential->currentText() : QString();
}

void AdvancedModule::tableLoaded() { historyChanged(m_data.advancedHistory()); }

void AdvancedModule::historyChanged(const QStringList& entries) {
    if (!m_terminal) return;
    // Entries after the first empty key keep their state.
    for (int k = 1; k <= entries.size() && k < int(m_terminal->ma.size()); ++k) {
        QAction* item = m_terminal->ma[std::size_t(k)];
        if (!item) continue;
        shell::frmTerminal::setHistoryEntry(item, entries[k - 1]);
        item->setVisible(true);
    }
}

}  // namespace advanced
