#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <optional>

#include "shell/main_window_services.h"
#include "shell/status_panel_bar.h"
#include "shell/window_geometry.h"

namespace platform {
class Dialogs;
}

namespace shell {

struct AppContext;
class ShellWindows;

// The MDI main window: menus, toolbar with the measurement controls, the
// environment pane with the hardware tree, the comments bar, the status bar,
// and the MDI area that holds the chart windows.
//
// Its controls are public, as the other parts of the program set their states
// and captions (the acquisition control enables Record and Stop, the LOG file
// commands fill the File menu's history, ...).
class frmTerminal : public QMainWindow {
    Q_OBJECT
public:
    explicit frmTerminal(ShellWindows& windows);
    ~frmTerminal() override;

    // --- Load and layout ---

    // The load: runs its steps in order on the event loop (it waits for the
    // script editor's load and for a settings file being loaded, and lets
    // pending events run where the start needs it) and emits `loadFinished`.
    void Form_Load();
    bool isLoaded() const { return m_loadDone; }
    // Also the resize handler: keeps the minimum size, remembers the normal
    // geometry, sizes the tree, refreshes the comments bar.
    void MDIForm_Resize();
    // The tree's width becomes the pane's width less 180 twips.
    void SetTreeWidth();
    // Places the window at a normal-state geometry in twips (top, left,
    // height, width), brought wholly onto a screen when it does not fit; what
    // was applied is remembered in `MainWindowGeometry`. For the settings file.
    void setNormalGeometryTwips(const TwipsGeometry& geometry);

    // Top, left, height and width in twips of the last normal-state geometry.
    TwipsGeometry MainWindowGeometry{};

    // Grows the window in its normal state, as far as its screen allows, so
    // that the chart area shows every child window whole; a window not yet
    // shown does so when it shows.
    void holdChildWindows();

    // Says what needs no answer and must not hold the program up: on
    // standard error and in the program log, and in the status bar's
    // "Status" panel (text and tooltip). Never a box.
    void tellNotice(const QString& text);

    // --- Menus ---
    QMenu* mnuFile = nullptr;
    QAction* mnuNewLog = nullptr;
    QAction* mnuOpenLog = nullptr;
    QAction* mnuSaveAs = nullptr;
    QAction* mnuCloseLog = nullptr;
    QAction* mnuShortCut = nullptr;
    QAction* mnuExportLog = nullptr;
    QAction* mnuPrintReport = nullptr;
    QAction* mnuPrinter = nullptr;
    std::array<QAction*, 10> f{};  // LOG history f(1)..f(9); index 0 unused
    QAction* mnuFileExit = nullptr;

    QMenu* mnuView = nullptr;
    QAction* mnuMenu = nullptr;
    QAction* mnuShowHardware = nullptr;
    QAction* mnuToolbar = nullptr;
    QAction* mnuStatus = nullptr;
    QAction* mnuComments = nullptr;

    QMenu* mnuOptions = nullptr;  // "Extras"
    QAction* mnuScheduler = nullptr;
    QAction* m66 = nullptr;
    QAction* m34 = nullptr;  // "Open Server Window"
    QAction* m0 = nullptr;
    QAction* mnuReadINI = nullptr;
    QAction* mnuWriteINI = nullptr;
    QMenu* mnuINI = nullptr;
    std::array<QAction*, 10> mi{};
    QAction* mnuLoadEVT = nullptr;
    QAction* mnuTiming = nullptr;
    QMenu* mnuScript = nullptr;
    std::array<QAction*, 10> ms{};
    QAction* mnuLoadAdvanced = nullptr;
    QAction* mnuEditAdvanced = nullptr;
    QMenu* mnuAdvanced = nullptr;
    std::array<QAction*, 10> ma{};
    QAction* mnuHWsearch = nullptr;
    QAction* mnuStartOptions = nullptr;

    QMenu* mnuMeasurement = nullptr;
    QAction* mnuRecord = nullptr;
    QAction* mnuPlay = nullptr;
    QAction* mnuPause = nullptr;
    QAction* mnuStop = nullptr;
    QAction* mnuOversampling = nullptr;
    QMenu* mnuPriorityMain = nullptr;
    std::array<QAction*, 6> mnuPriority{};

    QAction* mnuGraph = nullptr;  // "New Graph", a menu-bar item without entries

    QMenu* mnuWindows = nullptr;
    QAction* mnuShowFit = nullptr;
    QAction* mnuTileHorizontal = nullptr;
    QAction* mnuTileVertical = nullptr;
    QAction* mnuCascade = nullptr;

    QMenu* mnuHelp = nullptr;
    QAction* cHelp = nullptr;
    QAction* mnuSysInfo = nullptr;
    QAction* m99 = nullptr;  // "About"
    QAction* m3 = nullptr;
    QAction* mnuSamples = nullptr;

    // Pop-up menus that are never in the menu bar.
    QMenu* mnuTopPen = nullptr;
    std::array<QAction*, 3> mnuPen{};
    QMenu* mnuAutosize = nullptr;
    std::array<QAction*, 16> Autosize{};
    QMenu* SCT = nullptr;
    QAction* mnuEditSCT = nullptr;
    QMenu* ADF = nullptr;
    QAction* mnuEditADF = nullptr;
    QMenu* hws = nullptr;
    QAction* mnuPDS0 = nullptr;

    // The seven menus of the menu bar, in order.
    std::array<QAction*, 7> menuBarEntries() const;

    // --- Toolbar ---
    QToolBar* tbrToolBar = nullptr;
    // The button with that key ("NewLogFile", "Record", ...); null for others.
    QAction* toolButton(const QString& key) const;
    // The keys of the ten buttons, in toolbar order.
    static const QStringList& toolButtonKeys();
    // Picture n of the toolbar's image list (7: Pause, 15: paused).
    QIcon ImageList1(int index) const;
    QComboBox* dt_get_show = nullptr;
    QComboBox* Potential = nullptr;
    QCheckBox* chkCEOn = nullptr;
    QCheckBox* chkRefOn = nullptr;
    QLineEdit* numDataPoints = nullptr;

    // --- Bars and panes ---
    StatusPanelBar* sbrStatus = nullptr;
    StatusPanelBar* sbrComments = nullptr;
    QWidget* pbHW = nullptr;
    QTreeWidget* TV1 = nullptr;
    QMdiArea* mdiArea = nullptr;

    // --- Handlers (also called by other parts of the program) ---
    void mnuMenu_Click();
    void mnuShowHardware_Click();
    void mnuToolbar_Click();
    void mnuStatus_Click();
    void mnuComments_Click();
    void mnuPriority_Click(int index);
    // The priority stored under "Settings"/"Priority" (default 4), as its menu entry sets it.
    void applyStoredPriority();
    void mnuShowFit_Click();
    void mnuSysInfo_Click();
    void cHelp_Click();
    void m99_Click();
    void mnuScheduler_Click();
    void mnuTileHorizontal_Click();
    void mnuTileVertical_Click();
    void mnuCascade_Click();
    void tbrToolBar_ButtonClick(const QString& key);
    void ms_Click(int index);
    void ma_Click(int index);
    void mnuFileExit_Click();

    // The LOG file commands' state for no open LOG file: "New...", "Open..."
    // and the history entries enabled, "Close" disabled, and the same for the
    // toolbar buttons.
    void setNoLogFileCommandsState();

    // History entries (f, mi, ms, ma): the caption shows the path as it is (an
    // "&" in it is no shortcut mark) and the entry keeps the path.
    static void setHistoryEntry(QAction* entry, const QString& path);
    static QString historyPath(const QAction* entry);

    // Whole-number and boolean readings of settings texts ("4", "-1"); a text
    // that is no number reads as nothing, and the step that needs it is skipped.
    static std::optional<int> wholeNumber(const QString& text);
    static std::optional<bool> settingsBool(const QString& text);

    // --- Shut-down ---

    // The close request: returns true when the close is refused (cancel).
    bool QueryUnload();
    // SIGINT/SIGTERM: closes the program as a script ending it does.
    void requestTermination();
    bool isUnloaded() const { return m_unloaded; }

signals:
    void loadFinished();
    // The unload has run; nothing of the program runs any more.
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // No toolbar pop-up: the "Tool Bar" check mark alone shows and hides the bar.
    QMenu* createPopupMenu() override { return nullptr; }

private:
    bool m_holdChildrenOnShow = false;
    // Construction of the design state.
    void buildMenus();
    void buildPopupMenus();
    void buildToolBar();
    void buildBars();
    void buildImages();
    void applyServiceAvailability();
    void fillWindowList();

    // The load in its stages; each stage ends by scheduling the next.
    enum class LoadStage {
        Idle,
        Begin,
        AfterScriptWindow,
        AfterYield,
        AfterSettings,
        Finish,
        Done
    };
    void runLoadStage();
    void scheduleLoadStage(LoadStage next, int delayMs = 0);
    void loadBegin();
    void loadAfterScriptWindow();
    void loadAfterYield();
    void loadAfterSettings();
    void loadFinish();
    void checkServerPrograms();
    void readLogHistory();

    // View toggles: the check mark is inverted first when `invert`.
    enum class ViewItem { Menu, Environment, ToolBar, StatusBar, CommentsBar };
    void viewToggle(ViewItem item, bool invert);
    void tile(TileOrientation orientation);
    // Starts a program named in the options; false when it is missing or
    // does not start.
    bool startNamedProgram(const QString& program);
    void Form_Unload();
    void reportSettingsNotSaved();
    void removeAutostartEntry();
    void storeNormalGeometry();
    bool isNormalState() const;
    void setEnabledServed(QAction* action, bool enabled);
    void sizeTree();
    void storeMovedGeometry();

    ShellWindows& m_windows;
    AppContext& m_ctx;
    const MainWindowServices& m_services;
    platform::Dialogs& m_dialogs;

    std::array<QIcon, 16> m_images;
    QTimer m_loadTimer;
    LoadStage m_loadStage = LoadStage::Idle;
    bool m_loadDone = false;
    bool m_inResize = false;
    bool m_inCloseRequest = false;
    bool m_terminationPending = false;
    bool m_unloaded = false;
    QList<QAction*> m_windowListActions;
};

}  // namespace shell
