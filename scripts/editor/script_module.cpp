#include "scripts/editor/script_module.h"

#include <QApplication>

#include "platform/dialogs.h"
#include "scripts/editor/frm_timing.h"
#include "scripts/runner/frm_info.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"

namespace scripts {

// The runner's message boxes go through the program's dialogs, over the
// editor while it is shown, else over the main window.
class ScriptModule::Dialogs : public ScriptDialogs {
public:
    Dialogs(platform::Dialogs& dialogs, ScriptModule& module)
        : m_dialogs(dialogs), m_module(module) {}
    platform::Answer message(const platform::MessageRequest& request) override {
        QWidget* parent = m_module.m_editor ? m_module.m_editor->dialogParent() : nullptr;
        return m_dialogs.message(parent, request);
    }

private:
    platform::Dialogs& m_dialogs;
    ScriptModule& m_module;
};

// The message window as the runner reaches it: nothing of it is built until a
// message is shown. A window never shown shows no text, and a beep needs none.
class ScriptModule::Messages : public MessageWindow {
public:
    explicit Messages(ScriptModule& module) : m_module(module) {}
    void showMessage(const QString& caption, const QString& text, bool cancelVisible,
                     bool beeping) override {
        m_module.messageWindow().showMessage(caption, text, cancelVisible, beeping);
    }
    bool isShown() const override { return m_module.m_info && m_module.m_info->isShown(); }
    QString text() const override { return m_module.m_info ? m_module.m_info->text() : QString(); }
    void appendText(const QString& text) override { m_module.messageWindow().appendText(text); }
    void beep() override {
        if (m_module.m_info) {
            m_module.m_info->beep();
            return;
        }
        ++beeps;
        QApplication::beep();
    }
    // Heard before the window was built.
    int beeps = 0;

private:
    ScriptModule& m_module;
};

ScriptModule::ScriptModule(shell::AppContext& app, platform::Dialogs& dialogs, EventTimer* timer,
                           QObject* parent)
    : QObject(parent),
      m_app(app),
      m_dialogs(dialogs),
      m_scriptDialogs(std::make_unique<Dialogs>(dialogs, *this)),
      m_model(app.state, app.servers),
      m_runner(std::make_unique<ScriptRunner>(m_model, app.servers, timer)),
      m_flow(std::make_unique<SystemFlowActions>(*m_runner)),
      m_serverCommands(m_model),
      m_cnc(m_model) {
    m_model.setDialogs(m_scriptDialogs.get());
    m_model.ScriptFiles[0] = app.state.commandLineScript;

    m_runner->setHandler(StepClass::System, m_flow.get());
    m_runner->setHandler(StepClass::PrimaryServer, &m_serverCommands);
    m_runner->setHandler(StepClass::AdditionalServer, &m_serverCommands);
    m_runner->setHandler(StepClass::ThirdServer, &m_serverCommands);
    m_runner->setHandler(StepClass::Cnc, &m_cnc);

    m_messages = std::make_unique<Messages>(*this);
    m_runner->setMessageWindow(m_messages.get());
    m_editor = std::make_unique<EditorSession>(app, dialogs, m_model, *m_runner);
    m_model.setView(m_editor.get());
}

ScriptModule::~ScriptModule() {
    m_model.setView(nullptr);
    m_runner->setMessageWindow(nullptr);
    m_runner->stopTimer();
}

void ScriptModule::setNeighbours(const Neighbours& n) {
    m_model.setFormulaSources(n.formulas);
    m_model.setServerInfo(n.serverInfo);
    m_runner->setCharts(n.charts);
    m_flow->setAcquisition(n.acquisition);
    m_flow->setFurtherActions(n.furtherSystemActions);
    m_serverCommands.setLinks(n.links);
    m_serverCommands.setDeviceControls(n.deviceControls);
    m_cnc.setLinks(n.links);
    m_cnc.setAcquisition(n.acquisition);

    EditorNeighbours e;
    e.mainWindow = n.mainWindow;
    e.advanced = n.advanced;
    e.environment = n.environment;
    ScriptAcquisition* acquisition = n.acquisition;
    e.acquisitionActive = [acquisition] { return acquisition && acquisition->acquisitionActive(); };
    e.catalogue = n.catalogue;
    e.links = n.links;
    m_editor->setNeighbours(e);
}

frmInfo& ScriptModule::messageWindow() {
    if (!m_info) m_info = std::make_unique<frmInfo>(*m_runner, m_messages->beeps);
    return *m_info;
}

// ---------------------------------------------------------------------------
// shell::ScriptService

void ScriptModule::showEditor() {
    const bool starting = m_app.state.ScriptWindowLoading;
    // At the start the editor is only loaded, not shown: its window is not
    // built for that.
    if (!starting) m_editor->window();
    if (!m_editor->NotLoadingForm) m_editor->load();
    // The main window's start waits for this flag; the script reader clears
    // it, and a load that read nothing must not leave it set.
    m_app.state.ScriptWindowLoading = false;
    if (!starting) m_editor->window().show();
}

void ScriptModule::hideEditor() {
    if (frmTiming* editor = m_editor->builtWindow()) editor->hide();
}

void ScriptModule::editScript() {
    frmTiming& editor = m_editor->window();
    editor.Form_Load();
    editor.show();
    editor.raise();
    editor.activateWindow();
}

void ScriptModule::ReadEvents() { m_editor->ReadEvents(); }

void ScriptModule::OpenEventFile(const QString& path) {
    if (!m_editor->askSaveChanged()) return;
    m_model.OpenEventFile(path);
}

void ScriptModule::adoptScriptSection(const QByteArray& body, const QString& logPath) {
    if (!m_editor->askSaveChanged()) return;
    m_model.adoptScriptBytes(body, QStringLiteral("[Script] of ") + logPath);
}

void ScriptModule::setScriptList(const QString& path) { m_editor->setScriptList(path); }

void ScriptModule::WriteEventsToFile(const QString& path) { m_editor->WriteEventsToFile(path); }

}  // namespace scripts
