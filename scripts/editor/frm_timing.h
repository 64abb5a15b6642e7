#pragma once

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <array>

#include "comm/line_receivers.h"
#include "scripts/editor/editor_session.h"
#include "scripts/editor/event_rows.h"
#include "scripts/editor/script_catalogue.h"
#include "scripts/runner/runner_services.h"

namespace platform {
class Dialogs;
}
namespace shell {
struct AppContext;
}  // namespace shell

namespace scripts {

class ScriptModel;
class ScriptRunner;

// The script editor window: the script as a list, one line per step, with
// the file commands (new, open, save, save as, recent files), the run commands
// (start, stop, back to the calling script), a call of the advanced data
// editor, and a hidden remote-control option. Its session (`EditorSession`)
// builds it when it is first needed; it is then only ever hidden. It is what
// the runner shows its progress in (the running row, remaining waits and
// jumps). What needs no window stays with the session: the load's questions,
// the file commands, the recent list, the main window's status panel
// "ScriptInfo"; the window's commands of the same names go there.
class frmTiming : public QMainWindow {
    Q_OBJECT

public:
    frmTiming(shell::AppContext& app, platform::Dialogs& dialogs, ScriptModel& model,
              ScriptRunner& runner, EditorSession& session, QWidget* parent = nullptr);
    ~frmTiming() override;

    // --- Load and close ---
    // `Form_Load` (`EditorSession::load`).
    void Form_Load();
    // `QueryUnload`: true when the close is refused.
    bool QueryUnload();
    // Called by the main window's Stop and by the load; nothing to do.
    void SayStopped() {}
    void Respond() {}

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

    // The file commands of the session.
    void ReadEvents();
    bool WriteEventsToFile(const QString& path);
    bool saveScriptAs();
    int setScriptList(const QString& entry);
    bool askSaveChanged();

    // The remote-control option's file, the session's.
    QString& CommunicationsFile;

    // --- What the session passes on from the model and the runner ---
    void fillEventList();
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    void hideEditStrip();
    void setChangedFlag(bool changed);
    void requestHardwareUpdate();
    void markRunningRow(int row);
    void setValue3Cell(int row, const QString& text, const QString& toolTip);
    void setScriptInfo(const QString& text);
    void setScriptInfoToolTip(const QString& toolTip);
    void setRunButtons(bool running);
    void setScriptUpVisible(bool visible);

    void colourEventList();
    // The list item of a row; null when the list has none.
    QTreeWidgetItem* itemOfRow(int row) const;
    // The number of the selected list row; 0 when none is selected.
    int selectedRow() const;

    // --- The catalogue in the edit strip ---
    CatalogueState catalogueState() const;
    // `fillClassList`: the Class list, its text the selected row's Class.
    int fillClassList();
    // `setEventActions`: the Action list for the class in `Combo(0)`; the
    // row's action when offered, else the first; then the Action choice.
    int setEventActions();
    // The user's choice in `Combo(index)` (0 Class, 1 Action): stored into
    // the row, the value boxes set up for it, the list re-coloured.
    void Combo_Click(int index);
    // `showvalues`: boxes 1..NrEntries shown with the labels as prompts, the
    // others hidden and emptied with the row's values they held.
    void showvalues(int NrEntries, const QString& DefaultString1, const QString& Label1,
                    const QString& DefaultString2, const QString& Label2,
                    const QString& DefaultString3, const QString& Label3);
    // The boxes of a server's command from its dictionary; false for an empty one.
    bool showServerParameters(const QString& dictionary);

    // --- The edit strip ---
    // A row was selected: the strip is loaded from it. Nothing of the row
    // changes by this.
    void ListView1_ItemClick(QTreeWidgetItem* item);
    // Places the strip over the selected row, or hides it.
    void Timer3_Timer();
    // A value box's text changed: written into the row.
    void txtContent_Change(int index);
    void txtContent_KeyDown(int index, int keyCode);
    // The formula check after a key release.
    void txtContent_KeyUp(int index);
    // Opens the sub-script of an "Execute Script" step.
    void txtContent_DblClick(int index);
    // The "..." button: a file, or the server's own editor.
    void cmd_Click();

    // --- Row keys ---
    void ListView1_KeyDown(int keyCode, Qt::KeyboardModifiers modifiers);
    // Opens (`shiftUp`) or deletes (`shiftDown`) a row; 0 when the paste
    // found no room.
    int shiftUp(int index);
    int shiftDown(int index);

    // --- A server editor's answer, passed on by the session ---
    bool isValueBoxVisible(int box) const;
    void setValueBoxText(int box, const QString& text);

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
    QFrame* frb = nullptr;                   // the in-place edit strip
    std::array<QComboBox*, 2> Combo{};       // 0 Class, 1 Action
    std::array<QLineEdit*, 3> txtContent{};  // Value1..Value3
    QToolButton* cmd = nullptr;              // "..."
    QToolButton* cmdEx = nullptr;
    QTimer Timer3;

    QFrame* fraRemoteControl = nullptr;
    QLineEdit* txtRequest = nullptr;
    QLineEdit* Update_Interval = nullptr;
    QTimer Update_Remote;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The session builds the window and gives it what the load and the model
    // did before.
    friend class EditorSession;

    void buildMenus();
    void buildToolBar();
    void buildList();
    void buildStrip();
    void buildRemoteControls();
    void storeLayout();
    void restoreLayout(const EditorPlace& place);
    // Columns at least as wide as their header and cells; with `catalogue`
    // the Class and Action columns also hold every entry their lists offer,
    // as the strip's boxes over them show it.
    void fitColumns(const CatalogueLists* catalogue);
    // The first size: every column whole, centred on the main window.
    void placeFirstTime(const EditorPlace& place);
    // The Class list's entries, its text the selected row's Class.
    void fillClasses(const QStringList& classes);
    // The list as the fills and the run left it while there was no window:
    // the columns grown as each fill grew them, the rows of the last fill.
    void showKeptList(const KeptEventList& kept);
    void Update_Interval_Change();
    // The list's rows as the styles read them.
    std::vector<ListRow> listRows() const;
    // Which rows carry the jump-target mark, by row number.
    std::vector<bool> targetMarks() const;
    // The Action list for the class in `Combo(0)`; `keepStored`: a stored
    // action the list does not offer is shown as it is.
    void rebuildActions(bool keepStored);
    // Sets up the value boxes for the row's class and action; `emptyRow`:
    // the row's values the hidden boxes held are emptied too.
    void setUpValueBoxes(bool emptyRow);
    void applyValueBoxes(const ValueBoxes& boxes, bool emptyRow);
    void resetCmd();
    // Puts the selected row's values into the boxes without writing them back.
    void loadValueBoxes();
    void setComboText(QComboBox* combo, const QString& text);
    // Rebuilds the list from the table and selects row `row` again, the strip
    // hidden.
    void refillKeepingRow(int row);
    void updateRemote() {}
    QWidget* dialogParent();

    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    ScriptModel& m_model;
    ScriptRunner& m_runner;
    EditorSession& m_session;
    // While the strip is loaded from a row or the list is rebuilt, nothing is
    // written back into the table.
    bool m_loading = false;
};

}  // namespace scripts
