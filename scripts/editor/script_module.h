#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "logfiles/log_sections.h"
#include "recording/acquisition_control.h"
#include "scripts/editor/editor_session.h"
#include "scripts/editor/script_catalogue.h"
#include "scripts/runner/flow_actions.h"
#include "scripts/runner/runner_services.h"
#include "scripts/runner/script_model.h"
#include "scripts/runner/script_runner.h"
#include "scripts/runner/server_commands.h"
#include "shell/main_window_services.h"

namespace comm {
struct ServerInfo;
}
namespace platform {
class Dialogs;
}
namespace shell {
struct AppContext;
class frmTerminal;
}  // namespace shell

namespace scripts {

class frmInfo;
class frmTiming;

// The measurement scripts of one program run: the script table and runner,
// their action handlers, the message window and the script editor window.
// Both windows are built when they are first needed (shown, or asked for
// themselves); until then the model, the runner and the start's load work
// as well without them.
// The program's root creates it, hands it the neighbours it reaches and
// hands its interfaces on: the main window's script commands, the measurement
// controls' script hooks, the data client's wake-ups of a waiting step, the
// remote-control port's variables, the LOG trailer's "[Script]" section and
// the script variables of formulas.
class ScriptModule : public QObject,
                     public shell::ScriptService,
                     public recording::AcquisitionScript,
                     public logfiles::ScriptSectionReader {
    Q_OBJECT

public:
    struct Neighbours {
        shell::frmTerminal* mainWindow = nullptr;
        // Pens and rows as formulas read them (their script variables should
        // come from `scriptVar`); none: formulas read the variables only.
        const shell::FormulaSources* formulas = nullptr;
        comm::RemoteChartValues* charts = nullptr;
        ScriptAcquisition* acquisition = nullptr;
        ScriptLinks* links = nullptr;
        ScriptDeviceControls* deviceControls = nullptr;
        shell::AdvancedService* advanced = nullptr;
        shell::EnvironmentService* environment = nullptr;
        // The System actions of the recording, files, messages, power and programs.
        StepHandler* furtherSystemActions = nullptr;
        // What the editor's class and action lists are built from.
        const CatalogueSources* catalogue = nullptr;
        // What the servers announced; an old script's server class needs the
        // primary server's command dictionary.
        const comm::ServerInfo* serverInfo = nullptr;
    };

    // `timer` null: the runner's own QTimer. The command-line script becomes
    // the top-level script.
    ScriptModule(shell::AppContext& app, platform::Dialogs& dialogs, EventTimer* timer = nullptr,
                 QObject* parent = nullptr);
    ~ScriptModule() override;

    void setNeighbours(const Neighbours& neighbours);

    ScriptModel& model() { return m_model; }
    ScriptRunner& runner() { return *m_runner; }
    // The windows, built on the first call.
    frmTiming& editor() { return m_editor->window(); }
    frmInfo& messageWindow();
    SystemFlowActions& flowActions() { return *m_flow; }
    DataServerCommands& serverCommands() { return m_serverCommands; }

    // What the other subsystems are handed.
    comm::ScriptWaitReceiver& waitReceiver() { return *m_runner; }
    comm::RemoteScriptVariables& variables() { return *m_runner; }
    // A server editor's answer ("EditorResult:") for the editor's value boxes.
    comm::EditorResultReceiver& editorResults() { return *m_editor; }
    const recording::SectionWriter& scriptSection() const { return m_model; }
    advanced::ScriptSteps& scriptSteps() { return m_model; }
    QString scriptVar(int index) const { return m_model.ScriptVar(index); }

    // --- shell::ScriptService ---
    void showEditor() override;
    void hideEditor() override;
    void editScript() override;
    void ReadEvents() override;
    // Asks first when the open script has unsaved changes.
    void OpenEventFile(const QString& path) override;
    void setScriptList(const QString& path) override;
    bool scriptChanged() const override { return m_model.changed(); }
    void WriteEventsToFile(const QString& path) override;
    QString topLevelScript() const override { return m_model.ScriptFiles[0]; }
    void setTopLevelScript(const QString& path) override { m_model.ScriptFiles[0] = path; }

    // --- logfiles::ScriptSectionReader: a LOG file's script, once the user
    // agreed; asks first when the open script has unsaved changes ---
    void adoptScriptSection(const QByteArray& body, const QString& logPath) override;

    // --- recording::AcquisitionScript ---
    QString ScriptFileName() const override { return m_model.ScriptFileName(); }
    void disableSaveScript() override { m_model.setChanged(false); }
    void resetScriptPosition() override { m_runner->resetScriptPosition(); }
    void startScript() override { m_runner->startRun(); }
    void stopEventTimer() override { m_runner->stopTimer(); }
    void setAcquisitionRunning(bool running) override { m_runner->setRunning(running); }

private:
    class Dialogs;
    class Messages;

    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    std::unique_ptr<Dialogs> m_scriptDialogs;
    ScriptModel m_model;
    std::unique_ptr<ScriptRunner> m_runner;
    std::unique_ptr<SystemFlowActions> m_flow;
    DataServerCommands m_serverCommands;
    CncActions m_cnc;
    // The runner's message window: the window once built, its beeps before.
    std::unique_ptr<Messages> m_messages;
    std::unique_ptr<frmInfo> m_info;
    std::unique_ptr<EditorSession> m_editor;
};

}  // namespace scripts
