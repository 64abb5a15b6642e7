#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "comm/line_receivers.h"
#include "scripts/editor/script_catalogue.h"
#include "scripts/runner/runner_services.h"

class QWidget;

namespace platform {
class Dialogs;
}
namespace shell {
struct AppContext;
class SettingsStore;
class AdvancedService;
class EnvironmentService;
class frmTerminal;
class StatusPanel;
}  // namespace shell

namespace scripts {

class ScriptModel;
class ScriptRunner;
class frmTiming;

// What the script editor reaches outside the scripts.
struct EditorNeighbours {
    // Parent of the dialogs, its status panel "ScriptInfo" and its
    // "Script file History" entries `ms`.
    shell::frmTerminal* mainWindow = nullptr;
    shell::AdvancedService* advanced = nullptr;
    shell::EnvironmentService* environment = nullptr;
    // The acquisition runs: the load leaves the window as it is.
    std::function<bool()> acquisitionActive;
    // What the class and action lists are built from; none: the servers'
    // names only.
    const CatalogueSources* catalogue = nullptr;
    // The links the "..." button asks a server's editor on.
    ScriptLinks* links = nullptr;
};

// The Class and Action lists as the catalogue offers them at one moment.
struct CatalogueLists {
    QStringList classes;
    // Every action of every class, class by class.
    QStringList actions;
    static CatalogueLists of(const CatalogueState& state);
};

// Whether any of the editor's column widths is stored: the user has sized
// them, and the load leaves them as stored.
bool columnsStored(const shell::SettingsStore& store);

// What the load places the window by, read when the load runs: the frame of
// the main window it is first centred on, the screens it must stay on, and
// the lists its Class and Action columns are first made wide enough for.
struct EditorPlace {
    QRect mainFrame;  // null: no main window
    QList<QRect> screens;
    std::optional<QRect> primaryArea;
    // Only while no column width is stored: building every action of every
    // class is not done at each load for columns that are never fitted.
    std::optional<CatalogueLists> catalogue;
    static EditorPlace now(const QWidget* mainWindow, const CatalogueState& catalogue,
                           const shell::SettingsStore& store);
};

// The event list as it stands while there is no window to show it: what the
// fills of the model put in (the rows of the last one, the texts of all
// of them, which the columns grew to) and what the run marked since.
struct KeptEventList {
    struct Row {
        bool step = false;              // else only the number is set
        std::array<QString, 5> cells;   // Class, Action, Value1..Value3
        std::optional<QString> value3;  // the run's text in the Value3 cell
        QString value3ToolTip;
    };
    std::vector<Row> rows;
    std::optional<int> runningRow;
    // By column: every text a fill set. (A cell a fill left without text, as
    // in the empty row after the steps, is never wider than one with text.)
    std::array<QSet<QString>, 6> filled;
};

// The script editor as far as it goes without its window: the model's view,
// the load with its questions at the start, the file commands that need no
// window (open, save, the recent list), the remote option's file, and the
// server editors' answers. The window is built when it is first needed;
// until then what would have changed in it is kept here, and it is built
// showing exactly that.
class EditorSession : public ScriptView, public comm::EditorResultReceiver {
public:
    EditorSession(shell::AppContext& app, platform::Dialogs& dialogs, ScriptModel& model,
                  ScriptRunner& runner);
    ~EditorSession() override;

    void setNeighbours(const EditorNeighbours& neighbours);
    const EditorNeighbours& neighbours() const { return m_neighbours; }
    shell::frmTerminal* mainWindow() const;

    // The window, built on the first call.
    frmTiming& window();
    frmTiming* builtWindow() const { return m_window.get(); }

    // `Form_Load`: place and column widths, the recent list, the remote option,
    // then the script (`ScriptFileName`) read again, unless it has unsaved
    // changes, which are kept.
    void load();
    bool NotLoadingForm = false;

    // The window while it is shown, else the main window.
    QWidget* dialogParent() const;
    CatalogueState catalogueState() const;

    // --- File commands ---
    // Asks "Save changed Script ?" while the script has unsaved changes; Yes
    // writes it. False when the command should end (Cancel, or the write did
    // not happen).
    bool askSaveChanged();
    // With an empty path, asks for one (`saveScriptAs`). True when written.
    bool WriteEventsToFile(const QString& path);
    // False when cancelled or not written.
    bool saveScriptAs();
    // `ReadEvents`: asks for a script file and opens it.
    void ReadEvents();
    // `setScriptList`: the file to the top of "Script File List", the recent
    // items in the editor and in the main window.
    int setScriptList(const QString& entry);

    // The remote-control option's file (`CommunicationsFile`) and its choice
    // (`mnuRemoteFile_Click`).
    QString CommunicationsFile;
    static QString defaultCommunicationsFile();
    void chooseCommunicationsFile();

    // --- ScriptView: to the window once it is built ---
    void fillEventList() override;
    void setCaption(const QString& caption) override;
    void hideEditStrip() override;
    void setChangedFlag(bool changed) override;
    void requestHardwareUpdate() override;
    void markRunningRow(int row) override;
    void setValue3Cell(int row, const QString& text, const QString& toolTip) override;
    void setScriptInfo(const QString& text) override;
    void setScriptInfoToolTip(const QString& toolTip) override;
    void setRunButtons(bool running) override;
    void setScriptUpVisible(bool visible) override;

    // --- comm::EditorResultReceiver: no value box is shown without the window ---
    bool isValueBoxVisible(int box) const override;
    void setValueBoxText(int box, const QString& text) override;

private:
    void readRecentList();
    // The window's recent item `n` set to `entry` and shown.
    void showRecentEntry(int n, const QString& entry);

    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    ScriptModel& m_model;
    ScriptRunner& m_runner;
    EditorNeighbours m_neighbours;
    QPointer<shell::frmTerminal> m_main;
    QPointer<shell::StatusPanel> m_scriptInfo;
    std::unique_ptr<frmTiming> m_window;

    // --- Kept for the window while it is not built ---
    // The load at the start: the place and the check of the remote option.
    std::optional<EditorPlace> m_loadPlace;
    std::optional<bool> m_remoteChecked;
    std::optional<QStringList> m_loadClasses;
    // The recent items by number 1..9 ("": not set).
    std::array<QString, 10> m_recent{};
    std::optional<QString> m_caption;
    bool m_scriptUpVisible = false;
    std::unique_ptr<KeptEventList> m_list;
};

}  // namespace scripts
