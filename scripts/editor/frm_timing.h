#pragma once

#include <QAction>
#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <array>
#include <functional>

#include "scripts/runner/runner_services.h"

namespace platform {
class Dialogs;
}
namespace shell {
struct AppContext;
class AdvancedService;
class EnvironmentService;
class frmTerminal;
class StatusPanel;
}  // namespace shell

namespace scripts {

class ScriptModel;
class ScriptRunner;

// The script editor window: the script as a list, one line per step, with
// the file commands (new, open, save, save as, recent files), the run commands
// (start, stop, back to the calling script), a call of the advanced data
// editor, and a hidden remote-control option. It is created once, shown on
// demand and only ever hidden. It is also what the runner shows its progress
// in (the running row, remaining waits and jumps, the main window's status
// panel "ScriptInfo").
class frmTiming : public QMainWindow, public ScriptView {
    Q_OBJECT

public:
    struct Neighbours {
        // Parent of the dialogs, its status panel "ScriptInfo" and its
        // "Script file History" entries `ms`.
        shell::frmTerminal* mainWindow = nullptr;
        shell::AdvancedService* advanced = nullptr;
        shell::EnvironmentService* environment = nullptr;
        // The acquisition runs: the load leaves the window as it is.
        std::function<bool()> acquisitionActive;
    };

    frmTiming(shell::AppContext& app, platform::Dialogs& dialogs, ScriptModel& model,
              ScriptRunner& runner, QWidget* parent = nullptr);
    ~frmTiming() override;

    void setNeighbours(const Neighbours& neighbours);

    // --- Load and close ---
    // `Form_Load`: place and column widths, the recent list, the remote option,
    // then the script (`ScriptFileName`) read again, unless it has unsaved
    // changes, which are kept.
    void Form_Load();
    bool NotLoadingForm = false;
    // `QueryUnload`: true when the close is refused.
    bool QueryUnload();

    // --- Commands ---
    void mnuNewScript_Click();
    void mnuOpenScript_Click();
    void mnuSaveScript_Click();
    void mnuSaveScriptAs_Click();
    void f_Click(int index);
    void mnuExit_Click();
    void tbrToolBar_ButtonClick(const QString& key);
    void mnuRemoteEnable_Click();
    void mnuRemoteFile_Click();
    // The "!" button: the selected row once.
    void cmdEx_Click();

    // `ReadEvents`: asks for a script file and opens it.
    void ReadEvents();
    // With an empty path, asks for one (`saveScriptAs`). True when written.
    bool WriteEventsToFile(const QString& path);
    // `saveScriptAs`; false when cancelled or not written.
    bool saveScriptAs();
    // `setScriptList`: the file to the top of "Script File List", the recent
    // items here and in the main window.
    int setScriptList(const QString& entry);
    // Asks "Save changed Script ?" while the script has unsaved changes; Yes
    // writes it. False when the command should end (Cancel, or the write did
    // not happen).
    bool askSaveChanged();

    // The remote-control option's file (`CommunicationsFile`).
    QString CommunicationsFile;
    static QString defaultCommunicationsFile();

    // --- ScriptView ---
    void fillEventList() override;
    void setCaption(const QString& caption) override { setWindowTitle(caption); }
    void hideEditStrip() override;
    void setChangedFlag(bool changed) override;
    void requestHardwareUpdate() override;
    void markRunningRow(int row) override;
    void setValue3Cell(int row, const QString& text, const QString& toolTip) override;
    void setScriptInfo(const QString& text) override;
    void setScriptInfoToolTip(const QString& toolTip) override;
    void setRunButtons(bool running) override;
    void setScriptUpVisible(bool visible) override;

    void colourEventList();
    // The list item of a row; null when the list has none.
    QTreeWidgetItem* itemOfRow(int row) const;

    // --- Controls ---
    QMenu* mnuFile = nullptr;
    QAction* mnuNewScript = nullptr;
    QAction* mnuOpenScript = nullptr;
    QAction* mnuSaveScript = nullptr;
    QAction* mnuSaveScriptAs = nullptr;
    std::array<QAction*, 10> f{};  // f(1)..f(9); index 0 unused
    QAction* mnuExit = nullptr;
    QMenu* mnuOptions = nullptr;  // never shown
    QAction* mnuRemoteEnable = nullptr;
    QAction* mnuRemoteFile = nullptr;

    QToolBar* tbrToolBar = nullptr;
    QAction* toolButton(const QString& key) const;

    QTreeWidget* ListView1 = nullptr;
    QFrame* frb = nullptr;  // the in-place edit strip
    QToolButton* cmdEx = nullptr;
    QTimer Timer3;

    QFrame* fraRemoteControl = nullptr;
    QLineEdit* txtRequest = nullptr;
    QLineEdit* Update_Interval = nullptr;
    QTimer Update_Remote;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildList();
    void buildRemoteControls();
    void readRecentList();
    void storeLayout();
    void restoreLayout();
    void Timer3_Timer();
    void Update_Interval_Change();
    void updateRemote() {}
    QWidget* dialogParent();

    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    ScriptModel& m_model;
    ScriptRunner& m_runner;
    Neighbours m_neighbours;
    QPointer<shell::frmTerminal> m_main;
    QPointer<shell::StatusPanel> m_scriptInfo;
};

}  // namespace scripts
