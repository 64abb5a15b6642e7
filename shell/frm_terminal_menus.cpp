// Menu tree, pop-up menus and toolbar of the main window, and the handlers
// that belong to the shell.

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QUrl>

#include "platform/dialogs.h"
#include "platform/program_launcher.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/priority.h"
#include "shell/settings_keys.h"
#include "shell/shell_windows.h"
#include "shell/tool_bar.h"

namespace shell {

namespace {

// Programs and pages of the Help and Extras menus, named in "Options".
const keys::Key kSysInfoProgram{"SysInfoProgram", "hardinfo"};
const keys::Key kSchedulerProgram{"SchedulerProgram", "scheduler"};
// Empty: the user guide that the build puts beside the program.
const keys::Key kHelpPage{"HelpPage", ""};
// File name only; cHelp_Click resolves it against the program folder when the stored help page is
// empty.
const QString kUserGuide = QStringLiteral("user-guide.md");

// Dynamic property in which applyServiceAvailability records, for each action it lists, whether a
// service stands behind it.
const char* const kServedProperty = "orvaneServed";

// An action without the mark yields an invalid QVariant and counts as served, so only an explicit
// false blocks enabling. View and Help items are never marked, because the shell handles them
// itself.
bool served(const QAction* a) {
    const QVariant v = a->property(kServedProperty);
    return !v.isValid() || v.toBool();
}

}  // namespace

// Keys of the ten buttons, in the order they stand on the bar. The same strings appear in the
// table of buildToolBar, in the comparisons of tbrToolBar_ButtonClick and in the toolButton
// lookups, so a renamed key has to change in all of them.
const QStringList& frmTerminal::toolButtonKeys() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList keys{QStringLiteral("NewLogFile"),   QStringLiteral("OpenLogFile"),
                                  QStringLiteral("CloseLogFile"), QStringLiteral("ReadINI"),
                                  QStringLiteral("cTiming"),      QStringLiteral("cAdvanced"),
                                  QStringLiteral("Record"),       QStringLiteral("Play"),
                                  QStringLiteral("Pause"),        QStringLiteral("sstop")};
    return keys;
}

// Callers here allow for a null result when no button has the key.
QAction* frmTerminal::toolButton(const QString& key) const { return keyedButton(tbrToolBar, key); }

// Top-level entries as plain actions. "New Graph" already is one, while the others are menus and
// are represented by their menuAction(). viewToggle hides and shows the menu through this list, so
// a new top-level menu must be added here too.
std::array<QAction*, 7> frmTerminal::menuBarEntries() const {
    return {mnuFile->menuAction(),
            mnuView->menuAction(),
            mnuOptions->menuAction(),
            mnuMeasurement->menuAction(),
            mnuGraph,
            mnuWindows->menuAction(),
            mnuHelp->menuAction()};
}

// Creates the menu bar from left to right and connects each command to a service or to a handler
// of this class. It fills the action members that applyServiceAvailability, viewToggle and
// setNoLogFileCommandsState dereference or mark, so it has to run before them.
void frmTerminal::buildMenus() {
    QMenuBar* bar = menuBar();
    // The menu and its action get the same object name, so a lookup by name finds either type.
    auto menu = [&](const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    // Without a shortcut argument the key sequence is empty and the action is left without one.
    auto item = [](QMenu* m, const QString& name, const QString& caption,
                   const QKeySequence& shortcut = QKeySequence()) {
        QAction* a = m->addAction(caption);
        a->setObjectName(name);
        if (!shortcut.isEmpty()) a->setShortcut(shortcut);
        return a;
    };
    // A separator is an action as well; returning it lets some of them be kept in members and
    // hidden later.
    auto separator = [](QMenu* m, const char* name) {
        QAction* a = m->addSeparator();
        a->setObjectName(QLatin1String(name));
        return a;
    };
    // Creates nine entries with empty captions as places for recent files. For "mi" they are named
    // mi(1) to mi(9). With firstVisible only entry 1 shows, otherwise none does.
    auto history = [&](QMenu* m, std::array<QAction*, 10>& entries, const char* name,
                       bool firstVisible) {
        for (int k = 1; k <= 9; ++k) {
            QAction* a =
                item(m, QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(k), QString());
            a->setVisible(firstVisible && k == 1);
            // The slot equals the number in the name. Slot 0 of the ten is not assigned here,
            // which is why the loops over these arrays run from 1 to 9.
            entries[std::size_t(k)] = a;
        }
    };
    // The lambdas capture this reference, which refers to the member and not to a local copy, so
    // it stays valid after the method returns. Each handler tests its service pointer at the
    // moment of the click.
    const auto& sv = m_services;

    // File
    mnuFile = menu("mnuFile", QStringLiteral("File"));
    mnuNewLog = item(mnuFile, QStringLiteral("mnuNewLog"), QStringLiteral("New..."));
    mnuOpenLog = item(mnuFile, QStringLiteral("mnuOpenLog"), QStringLiteral("Open..."));
    mnuSaveAs = item(mnuFile, QStringLiteral("mnuSaveAs"), QStringLiteral("Save as..."),
                     QKeySequence(Qt::CTRL + Qt::Key_S));
    mnuCloseLog = item(mnuFile, QStringLiteral("mnuCloseLog"), QStringLiteral("Close"));
    separator(mnuFile, "p");
    mnuShortCut = item(mnuFile, QStringLiteral("mnuShortCut"), QStringLiteral("Make Shortcut..."));
    mnuExportLog = item(mnuFile, QStringLiteral("mnuExportLog"), QStringLiteral("Export..."),
                        QKeySequence(Qt::CTRL + Qt::Key_E));
    mnuPrintReport =
        item(mnuFile, QStringLiteral("mnuPrintReport"), QStringLiteral("Print report"));
    mnuPrinter = item(mnuFile, QStringLiteral("mnuPrinter"), QStringLiteral("Printer..."));
    separator(mnuFile, "m1");
    // These entries sit directly in the File menu, so all nine start hidden instead of showing a
    // blank line. The separators around them then meet, and QMenu by default draws adjacent
    // separators as one.
    history(mnuFile, f, "f", false);
    separator(mnuFile, "m54");
    mnuFileExit = item(mnuFile, QStringLiteral("mnuFileExit"), QStringLiteral("Exit"));

    connect(mnuNewLog, &QAction::triggered, this, [&sv] {
        if (sv.logFiles) sv.logFiles->mnuNewLog_Click();
    });
    connect(mnuOpenLog, &QAction::triggered, this, [&sv] {
        if (sv.logReading) sv.logReading->mnuOpenLog_Click();
    });
    connect(mnuSaveAs, &QAction::triggered, this, [&sv] {
        if (sv.logFiles) sv.logFiles->mnuSaveAs_Click();
    });
    connect(mnuCloseLog, &QAction::triggered, this, [&sv] {
        if (sv.logFiles) sv.logFiles->mnuCloseLog_Click();
    });
    connect(mnuShortCut, &QAction::triggered, this, [&sv] {
        if (sv.options) sv.options->showShortcutMaker();
    });
    connect(mnuExportLog, &QAction::triggered, this, [&sv] {
        if (sv.logExport) sv.logExport->mnuExportLog_Click();
    });
    connect(mnuPrintReport, &QAction::triggered, this, [&sv] {
        if (sv.logExport) sv.logExport->mnuPrintReport_Click();
    });
    connect(mnuPrinter, &QAction::triggered, this, [&sv] {
        if (sv.logExport) sv.logExport->mnuPrinter_Click();
    });
    // The action is captured by value and its path is looked up on the click, so the entry opens
    // whatever file it stands for at that time, not the one it had when the menu was built.
    for (int k = 1; k <= 9; ++k) {
        QAction* a = f[std::size_t(k)];
        connect(a, &QAction::triggered, this, [&sv, a] {
            if (sv.logReading) sv.logReading->OpenLog_open(historyPath(a));
        });
    }
    connect(mnuFileExit, &QAction::triggered, this, &frmTerminal::mnuFileExit_Click);

    // View
    mnuView = menu("mnuView", QStringLiteral("View"));
    mnuMenu = item(mnuView, QStringLiteral("mnuMenu"), QStringLiteral("Menu"));
    mnuShowHardware =
        item(mnuView, QStringLiteral("mnuShowHardware"), QStringLiteral("Environment"));
    mnuToolbar = item(mnuView, QStringLiteral("mnuToolbar"), QStringLiteral("Tool Bar"));
    mnuStatus = item(mnuView, QStringLiteral("mnuStatus"), QStringLiteral("Status Bar"));
    mnuComments = item(mnuView, QStringLiteral("mnuComments"), QStringLiteral("Comments Bar"));
    // Pairs each check item with the part of the window it controls, so one loop can set up and
    // connect all five.
    const std::pair<QAction*, ViewItem> views[] = {
        {mnuMenu, ViewItem::Menu},
        {mnuShowHardware, ViewItem::Environment},
        {mnuToolbar, ViewItem::ToolBar},
        {mnuStatus, ViewItem::StatusBar},
        {mnuComments, ViewItem::CommentsBar},
    };
    // The connection below copies the name with "which = which" because C++17 does not let a
    // lambda capture a structured binding directly.
    for (const auto& [a, which] : views) {
        a->setCheckable(true);
        // setChecked emits toggled but not triggered, so setting the initial mark does not run
        // viewToggle, neither here nor when the mark is changed from code.
        a->setChecked(true);
        // The window system has inverted the check mark already.
        connect(a, &QAction::triggered, this, [this, which = which] { viewToggle(which, false); });
    }

    // Extras
    mnuOptions = menu("mnuOptions", QStringLiteral("Extras"));
    mnuScheduler =
        item(mnuOptions, QStringLiteral("mnuScheduler"), QStringLiteral("Launch Scheduler"));
    m66 = separator(mnuOptions, "m66");
    m34 = item(mnuOptions, QStringLiteral("m34"), QStringLiteral("Open Server Window"));
    m0 = separator(mnuOptions, "m0");
    // The four are created in their final positions and the two commands are connected below, so
    // making them visible is enough to bring them into the menu.
    for (QAction* hidden : {mnuScheduler, m66, m34, m0}) hidden->setVisible(false);
    mnuReadINI = item(mnuOptions, QStringLiteral("mnuReadINI"), QStringLiteral("Load Settings..."));
    mnuWriteINI =
        item(mnuOptions, QStringLiteral("mnuWriteINI"), QStringLiteral("Save Settings..."));
    mnuINI = mnuOptions->addMenu(QStringLiteral("Settings History"));
    mnuINI->setObjectName(QStringLiteral("mnuINI"));
    // The three history submenus show their first, still blank entry from the start, unlike the
    // list in the File menu.
    history(mnuINI, mi, "mi", true);
    separator(mnuOptions, "m23");
    mnuLoadEVT =
        item(mnuOptions, QStringLiteral("mnuLoadEVT"), QStringLiteral("Load Script file..."));
    mnuTiming = item(mnuOptions, QStringLiteral("mnuTiming"), QStringLiteral("Edit Script..."));
    mnuScript = mnuOptions->addMenu(QStringLiteral("Script file History"));
    mnuScript->setObjectName(QStringLiteral("mnuScript"));
    history(mnuScript, ms, "ms", true);
    separator(mnuOptions, "m9");
    mnuLoadAdvanced = item(mnuOptions, QStringLiteral("mnuLoadAdvanced"),
                           QStringLiteral("Load Advanced Data file..."));
    mnuEditAdvanced = item(mnuOptions, QStringLiteral("mnuEditAdvanced"),
                           QStringLiteral("Edit Advanced Data file..."));
    mnuAdvanced = mnuOptions->addMenu(QStringLiteral("Advanced data file History"));
    mnuAdvanced->setObjectName(QStringLiteral("mnuAdvanced"));
    history(mnuAdvanced, ma, "ma", true);
    separator(mnuOptions, "m10");
    mnuHWsearch = item(mnuOptions, QStringLiteral("mnuHWsearch"),
                       QStringLiteral("&Hardware search"), QKeySequence(Qt::CTRL + Qt::Key_H));
    separator(mnuOptions, "m55");
    mnuStartOptions =
        item(mnuOptions, QStringLiteral("mnuStartOptions"), QStringLiteral("Options..."));

    connect(mnuScheduler, &QAction::triggered, this, &frmTerminal::mnuScheduler_Click);
    connect(m34, &QAction::triggered, this, [&sv] {
        if (sv.dataServers) sv.dataServers->showDataClientWindow();
    });
    connect(mnuReadINI, &QAction::triggered, this, [&sv] {
        if (sv.settingsFile) sv.settingsFile->mnuReadINI_Click();
    });
    connect(mnuWriteINI, &QAction::triggered, this, [&sv] {
        if (sv.settingsFile) sv.settingsFile->SaveSettingsFile();
    });
    connect(mnuLoadEVT, &QAction::triggered, this, [&sv] {
        if (sv.scripts) sv.scripts->ReadEvents();
    });
    connect(mnuTiming, &QAction::triggered, this, [&sv] {
        if (sv.scripts) sv.scripts->editScript();
    });
    connect(mnuLoadAdvanced, &QAction::triggered, this, [&sv] {
        if (sv.advanced) sv.advanced->ReadAdvanced();
    });
    connect(mnuEditAdvanced, &QAction::triggered, this, [&sv] {
        if (sv.advanced) sv.advanced->showEditor();
    });
    connect(mnuHWsearch, &QAction::triggered, this, [&sv] {
        if (sv.environment) sv.environment->mnuHWsearch_Click();
    });
    connect(mnuStartOptions, &QAction::triggered, this, [&sv] {
        if (sv.options) sv.options->showProgramOptions();
    });
    // k is captured by value because it changes with each pass. The settings service takes the
    // entry number itself, while script and data entries go through ms_Click and ma_Click, which
    // turn the number into a path.
    for (int k = 1; k <= 9; ++k) {
        connect(mi[std::size_t(k)], &QAction::triggered, this, [&sv, k] {
            if (sv.settingsFile) sv.settingsFile->mi_Click(k);
        });
        connect(ms[std::size_t(k)], &QAction::triggered, this, [this, k] { ms_Click(k); });
        connect(ma[std::size_t(k)], &QAction::triggered, this, [this, k] { ma_Click(k); });
    }

    // Measurement
    mnuMeasurement = menu("mnuMeasurement", QStringLiteral("Measurement"));
    mnuRecord = item(mnuMeasurement, QStringLiteral("mnuRecord"), QStringLiteral("Record"),
                     QKeySequence(Qt::CTRL + Qt::Key_R));
    mnuPlay = item(mnuMeasurement, QStringLiteral("mnuPlay"), QStringLiteral("Play"));
    mnuPause = item(mnuMeasurement, QStringLiteral("mnuPause"), QStringLiteral("Pause"),
                    QKeySequence(Qt::CTRL + Qt::Key_P));
    mnuStop = item(mnuMeasurement, QStringLiteral("mnuStop"), QStringLiteral("Stop"),
                   QKeySequence(Qt::CTRL + Qt::Key_Q));
    // Both start disabled, like the Pause and sstop buttons in buildToolBar.
    mnuPause->setEnabled(false);
    mnuStop->setEnabled(false);
    separator(mnuMeasurement, "g");
    mnuOversampling =
        item(mnuMeasurement, QStringLiteral("mnuOversampling"), QStringLiteral("Oversampling"));
    mnuOversampling->setCheckable(true);
    mnuOversampling->setChecked(true);
    separator(mnuMeasurement, "j");
    mnuPriorityMain = mnuMeasurement->addMenu(QStringLiteral("Priority"));
    mnuPriorityMain->setObjectName(QStringLiteral("mnuPriorityMain"));
    // The position in this list is the level number that mnuPriority_Click passes to SetPriority
    // and writes to the store, so reordering it would change the meaning of stored settings.
    const QString levels[6] = {QStringLiteral("Idle"),   QStringLiteral("Below Normal"),
                               QStringLiteral("Normal"), QStringLiteral("Above Normal"),
                               QStringLiteral("High"),   QStringLiteral("Real Time")};
    for (int i = 0; i < 6; ++i) {
        QAction* a = item(mnuPriorityMain, QStringLiteral("mnuPriority(%1)").arg(i), levels[i]);
        a->setCheckable(true);
        // Level 2, Normal, carries the mark until mnuPriority_Click moves it.
        a->setChecked(i == 2);
        // Levels 1 and 3 are hidden rather than left out, so the numbers keep their meaning: the
        // menu shows Idle, Normal, High and Real Time as 0, 2, 4 and 5, and a stored 1 or 3 still
        // has an action to mark.
        a->setVisible(i != 1 && i != 3);
        mnuPriority[std::size_t(i)] = a;
        connect(a, &QAction::triggered, this, [this, i] { mnuPriority_Click(i); });
    }
    connect(mnuRecord, &QAction::triggered, this, [&sv] {
        if (sv.acquisition) sv.acquisition->Record_Click();
    });
    connect(mnuPlay, &QAction::triggered, this, [&sv] {
        if (sv.acquisition) sv.acquisition->Play_Click();
    });
    connect(mnuPause, &QAction::triggered, this, [&sv] {
        if (sv.acquisition) sv.acquisition->Pause_Click();
    });
    connect(mnuStop, &QAction::triggered, this, [&sv] {
        if (sv.acquisition) sv.acquisition->sstop_Click();
    });
    connect(mnuOversampling, &QAction::triggered, this, [&sv] {
        if (sv.acquisition) sv.acquisition->mnuOversampling_Click();
    });

    // New Graph: a menu-bar item of its own.
    mnuGraph = bar->addAction(QStringLiteral("New Graph"));
    mnuGraph->setObjectName(QStringLiteral("mnuGraph"));
    connect(mnuGraph, &QAction::triggered, this, [&sv] {
        if (sv.charts) sv.charts->mnuGraph_Click();
    });

    // Window
    mnuWindows = menu("mnuWindows", QStringLiteral("Window"));
    mnuShowFit = item(mnuWindows, QStringLiteral("mnuShowFit"), QStringLiteral("Show Fit Window"));
    mnuShowFit->setCheckable(true);
    separator(mnuWindows, "m33");
    mnuTileHorizontal = item(mnuWindows, QStringLiteral("mnuTileHorizontal"),
                             QStringLiteral("Tile horizontal"), QKeySequence(Qt::Key_F2));
    mnuTileVertical = item(mnuWindows, QStringLiteral("mnuTileVertical"),
                           QStringLiteral("Tile vertical"), QKeySequence(Qt::Key_F3));
    mnuCascade = item(mnuWindows, QStringLiteral("mnuCascade"), QStringLiteral("Cascade"));
    // Traced from an unchecked item: the click makes Qt check it, the lambda unchecks it again,
    // and mnuShowFit_Click then checks it and shows the window. Without the step in between, the
    // two inversions would cancel out and the mark would never change.
    connect(mnuShowFit, &QAction::triggered, this, [this] {
        // The handler inverts the check mark itself.
        mnuShowFit->setChecked(!mnuShowFit->isChecked());
        mnuShowFit_Click();
    });
    connect(mnuTileHorizontal, &QAction::triggered, this, &frmTerminal::mnuTileHorizontal_Click);
    connect(mnuTileVertical, &QAction::triggered, this, &frmTerminal::mnuTileVertical_Click);
    connect(mnuCascade, &QAction::triggered, this, &frmTerminal::mnuCascade_Click);
    // The list of open windows is rebuilt each time the menu is about to open, so nothing has to
    // track windows that open, close or change their title in the meantime.
    connect(mnuWindows, &QMenu::aboutToShow, this, &frmTerminal::fillWindowList);

    // ?
    mnuHelp = menu("mnuHelp", QStringLiteral("?"));
    cHelp =
        item(mnuHelp, QStringLiteral("cHelp"), QStringLiteral("Help"), QKeySequence(Qt::Key_F1));
    mnuSysInfo = item(mnuHelp, QStringLiteral("mnuSysInfo"), QStringLiteral("SysInfo"));
    m99 = item(mnuHelp, QStringLiteral("m99"), QStringLiteral("About"));
    m3 = separator(mnuHelp, "m3");
    // The separator and the line below it start hidden together; the line is also disabled, so it
    // can show text but not be chosen.
    m3->setVisible(false);
    mnuSamples = item(mnuHelp, QStringLiteral("mnuSamples"), QStringLiteral("n=20"));
    mnuSamples->setVisible(false);
    mnuSamples->setEnabled(false);
    connect(cHelp, &QAction::triggered, this, &frmTerminal::cHelp_Click);
    connect(mnuSysInfo, &QAction::triggered, this, &frmTerminal::mnuSysInfo_Click);
    connect(m99, &QAction::triggered, this, &frmTerminal::m99_Click);
}

// Creates the context menus as children of this window, which therefore owns them. Only the two
// edit entries are connected here. It has to run before applyServiceAvailability, which marks
// mnuEditSCT and mnuEditADF.
void frmTerminal::buildPopupMenus() {
    auto popup = [this](const char* name) {
        auto* m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    // The caption "-" stands for a separator. It still gets a name and a slot in the caller's
    // array, so an entry's index always equals its position in the caption list.
    auto entry = [](QMenu* m, const QString& name, const QString& caption) {
        QAction* a = caption == QLatin1String("-") ? m->addSeparator() : m->addAction(caption);
        a->setObjectName(name);
        return a;
    };

    mnuTopPen = popup("mnuTopPen");
    // Slot 1 is the separator, so Delete is mnuPen(2), not mnuPen(1).
    const QString pens[3] = {QStringLiteral("Properties..."), QStringLiteral("-"),
                             QStringLiteral("Delete")};
    for (int i = 0; i < 3; ++i) {
        mnuPen[std::size_t(i)] = entry(mnuTopPen, QStringLiteral("mnuPen(%1)").arg(i), pens[i]);
    }

    mnuAutosize = popup("mnuAutosize");
    // The setup below addresses these entries by position, separators included: Zoom Out is 4
    // because the separator takes 3. Inserting a caption shifts the later numbers, and the indexes
    // below must follow.
    const QString sizes[16] = {QStringLiteral("Autosize X and Y"),
                               QStringLiteral("Autosize X"),
                               QStringLiteral("Autosize Y"),
                               QStringLiteral("-"),
                               QStringLiteral("Zoom Out"),
                               QStringLiteral("Zoom Previous"),
                               QStringLiteral("-"),
                               QStringLiteral("Show values"),
                               QStringLiteral("Chart properties..."),
                               QStringLiteral("Scroll"),
                               QStringLiteral("Legend"),
                               QStringLiteral("Grid"),
                               QStringLiteral("Toolbar"),
                               QStringLiteral("-"),
                               QStringLiteral("Minimize"),
                               QStringLiteral("Print")};
    for (int i = 0; i < 16; ++i) {
        Autosize[std::size_t(i)] =
            entry(mnuAutosize, QStringLiteral("Autosize(%1)").arg(i), sizes[i]);
    }
    Autosize[0]->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_A));
    Autosize[4]->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_O));
    Autosize[5]->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Z));
    // Zoom Previous starts disabled, so its shortcut does nothing until the entry is enabled.
    Autosize[5]->setEnabled(false);
    // Scroll, Legend, Grid and Toolbar can be checked; the next line sets all of them but Scroll.
    for (int i : {9, 10, 11, 12}) Autosize[std::size_t(i)]->setCheckable(true);
    for (int i : {10, 11, 12}) Autosize[std::size_t(i)]->setChecked(true);

    SCT = popup("SCT");
    mnuEditSCT = entry(SCT, QStringLiteral("mnuEditSCT"), QStringLiteral("Edit Script File"));
    ADF = popup("ADF");
    mnuEditADF = entry(ADF, QStringLiteral("mnuEditADF"), QStringLiteral("Edit Advanced Data"));
    hws = popup("hws");
    mnuPDS0 = entry(hws, QStringLiteral("mnuPDS(0)"), QStringLiteral("Hardware settings..."));

    const auto& sv = m_services;
    connect(mnuEditSCT, &QAction::triggered, this, [&sv] {
        if (sv.scripts) sv.scripts->editScript();
    });
    connect(mnuEditADF, &QAction::triggered, this, [&sv] {
        if (sv.advanced) sv.advanced->showEditor();
    });
}

// Builds the buttons from a table and then adds a frame with the input controls. The toolButton
// lookups in applyServiceAvailability and setNoLogFileCommandsState search this bar, so it must be
// filled before they run.
void frmTerminal::buildToolBar() {
    tbrToolBar = addWindowToolBar(this);

    // One row of the table below; in a row without a key the other fields are not used.
    struct Button {
        const char* key;  // nullptr: separator
        const char* toolTip;
        // Index into m_images. The buttons use 1 to 10, so the pictures have to be loaded before
        // this method runs.
        int picture;
        bool enabled;
    };
    // The size is fixed at ten buttons and four separators. If a row is removed without lowering
    // it, the missing row is filled with zeros, has a null key and becomes an extra separator at
    // the end.
    const Button buttons[14] = {
        {nullptr, nullptr, 0, true},
        {"NewLogFile", "New Log-File...", 1, true},
        {"OpenLogFile", "Open Log-File...", 2, true},
        {"CloseLogFile", "Close Log-File", 3, false},
        {nullptr, nullptr, 0, true},
        {"ReadINI", "Load Settings...", 4, true},
        {"cTiming", "Script Editor", 5, true},
        {"cAdvanced", "Advanced Data Editor", 6, true},
        {nullptr, nullptr, 0, true},
        {"Record", "Record", 8, true},
        {"Play", "Resume recording", 9, false},
        {"Pause", "Pause", 7, false},
        {"sstop", "Stop", 10, false},
        {nullptr, nullptr, 0, true},
    };
    // Buttons come out in table order. Each one reports its key to tbrToolBar_ButtonClick, so a
    // new row also needs a branch there.
    for (const Button& b : buttons) {
        if (!b.key) {
            tbrToolBar->addSeparator();
            continue;
        }
        QAction* a = addKeyedButton(tbrToolBar, QLatin1String(b.key), QLatin1String(b.toolTip),
                                    m_images[std::size_t(b.picture)], this,
                                    [this](const QString& key) { tbrToolBar_ButtonClick(key); });
        a->setData(a->objectName());
        // CloseLogFile, Play, Pause and sstop start disabled.
        a->setEnabled(b.enabled);
    }

    // The rate, polarization and electrode controls, right of the buttons.
    auto* frame = new QWidget(tbrToolBar);
    frame->setObjectName(QStringLiteral("frameControls"));
    // Giving the frame to the layout installs it there, and the widgets added below line up in the
    // order of the addWidget calls.
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(4, 0, 0, 0);
    dt_get_show = new QComboBox(frame);
    dt_get_show->setObjectName(QStringLiteral("dt_get_show"));
    // Editable, as is the polarization box below, so the text can be anything the user types and
    // not just a list entry.
    dt_get_show->setEditable(true);
    dt_get_show->setToolTip(QStringLiteral("Acquisition rate"));
    dt_get_show->setMinimumContentsLength(5);
    Potential = new QComboBox(frame);
    Potential->setObjectName(QStringLiteral("Potential"));
    Potential->setEditable(true);
    Potential->setToolTip(QStringLiteral("Polarization"));
    Potential->setMinimumContentsLength(5);
    QFont bold = font();
    bold.setBold(true);
    chkCEOn = new QCheckBox(QStringLiteral("ON"), frame);
    chkCEOn->setObjectName(QStringLiteral("chkCEOn"));
    chkCEOn->setChecked(true);
    chkRefOn = new QCheckBox(QStringLiteral("Ref"), frame);
    chkRefOn->setObjectName(QStringLiteral("chkRefOn"));
    for (QCheckBox* c : {chkCEOn, chkRefOn}) {
        c->setFont(bold);
        c->setStyleSheet(QStringLiteral("color: red"));
    }
    numDataPoints = new QLineEdit(frame);
    numDataPoints->setObjectName(QStringLiteral("numDataPoints"));
    numDataPoints->setToolTip(QStringLiteral("Number of data points to acquire; -1 = infinite"));
    // A hidden widget takes no room in the layout, so the field keeps its place at the end of the
    // row without leaving a gap.
    numDataPoints->hide();
    row->addWidget(dt_get_show);
    row->addWidget(new QLabel(QStringLiteral("s"), frame));
    row->addWidget(Potential);
    row->addWidget(new QLabel(QStringLiteral("mV"), frame));
    row->addWidget(chkCEOn);
    row->addWidget(chkRefOn);
    row->addWidget(numDataPoints);
    // The bar takes ownership of the frame and, through it, of all the controls inside.
    tbrToolBar->addWidget(frame);
}

// Marks every command that depends on a service and disables those whose service is absent. It
// needs the menus, pop-up menus and toolbar to exist. With no logExport, for example, Export,
// Print report and Printer turn grey, and setEnabledServed will not enable them again.
void frmTerminal::applyServiceAvailability() {
    const auto& sv = m_services;
    // The service pointer converts to present. A present service only sets the mark and leaves the
    // enabled state alone, so the Play button stays disabled as buildToolBar left it.
    auto serve = [](bool present, std::initializer_list<QAction*> actions) {
        for (QAction* a : actions) {
            // toolButton may find no button for a key, and such an entry is skipped.
            if (!a) continue;
            a->setProperty(kServedProperty, present);
            if (!present) a->setEnabled(false);
        }
    };
    serve(sv.logFiles, {mnuNewLog, mnuSaveAs, mnuCloseLog, toolButton(QStringLiteral("NewLogFile")),
                        toolButton(QStringLiteral("CloseLogFile"))});
    serve(sv.logReading, {mnuOpenLog, toolButton(QStringLiteral("OpenLogFile"))});
    serve(sv.logExport, {mnuExportLog, mnuPrintReport, mnuPrinter});
    serve(sv.acquisition,
          {mnuRecord, mnuPlay, mnuPause, mnuStop, mnuOversampling,
           toolButton(QStringLiteral("Record")), toolButton(QStringLiteral("Play")),
           toolButton(QStringLiteral("Pause")), toolButton(QStringLiteral("sstop"))});
    serve(sv.options, {mnuShortCut, mnuStartOptions});
    serve(sv.settingsFile, {mnuReadINI, mnuWriteINI, toolButton(QStringLiteral("ReadINI"))});
    serve(sv.scripts, {mnuLoadEVT, mnuTiming, mnuEditSCT, toolButton(QStringLiteral("cTiming"))});
    // mnuShowFit stands in the Window menu but belongs here, since its handler works only through
    // the advanced service.
    serve(sv.advanced, {mnuLoadAdvanced, mnuEditAdvanced, mnuEditADF, mnuShowFit,
                        toolButton(QStringLiteral("cAdvanced"))});
    serve(sv.environment, {mnuHWsearch});
    serve(sv.charts, {mnuGraph});
    serve(sv.dataServers, {m34});
    // The history entries take the service that opens them; slot 0 holds no entry and is left out.
    for (int k = 1; k <= 9; ++k) {
        serve(sv.logReading, {f[std::size_t(k)]});
        serve(sv.settingsFile, {mi[std::size_t(k)]});
        serve(sv.scripts, {ms[std::size_t(k)]});
        serve(sv.advanced, {ma[std::size_t(k)]});
    }
}

// Enables an action only if its service is present; disabling always goes through. A null action
// is ignored, so a toolButton result can be passed without a test. Code that enables a marked
// command should use this instead of setEnabled, which would ignore the mark.
void frmTerminal::setEnabledServed(QAction* action, bool enabled) {
    if (action) action->setEnabled(enabled && served(action));
}

// Puts the log commands into the state for no open log file: New, Open and the recent files are
// available as far as their services exist, and Close is not.
void frmTerminal::setNoLogFileCommandsState() {
    setEnabledServed(mnuNewLog, true);
    setEnabledServed(mnuOpenLog, true);
    for (int k = 1; k <= 9; ++k) setEnabledServed(f[std::size_t(k)], true);
    setEnabledServed(toolButton(QStringLiteral("NewLogFile")), true);
    setEnabledServed(toolButton(QStringLiteral("OpenLogFile")), true);
    // Disabling needs no look at the service mark, so setEnabled is called directly.
    mnuCloseLog->setEnabled(false);
    if (QAction* close = toolButton(QStringLiteral("CloseLogFile"))) close->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Handlers

void frmTerminal::mnuMenu_Click() { viewToggle(ViewItem::Menu, true); }
// Passing true makes viewToggle flip the mark first, because no click on the check item has done
// so. The menu connections in buildMenus pass false for the opposite reason.
void frmTerminal::mnuShowHardware_Click() { viewToggle(ViewItem::Environment, true); }
void frmTerminal::mnuToolbar_Click() { viewToggle(ViewItem::ToolBar, true); }
void frmTerminal::mnuStatus_Click() { viewToggle(ViewItem::StatusBar, true); }
void frmTerminal::mnuComments_Click() { viewToggle(ViewItem::CommentsBar, true); }

// Brings one part of the window in line with its check mark. With invert, a checked Tool Bar item
// is first unchecked and the bar is then hidden; without it, the mark is taken as it stands.
void frmTerminal::viewToggle(ViewItem which, bool invert) {
    QAction* mark = nullptr;
    // A new ViewItem needs a case in both switches; without one here, mark would still be null
    // when it is used below.
    switch (which) {
        case ViewItem::Menu:
            mark = mnuMenu;
            break;
        case ViewItem::Environment:
            mark = mnuShowHardware;
            break;
        case ViewItem::ToolBar:
            mark = mnuToolbar;
            break;
        case ViewItem::StatusBar:
            mark = mnuStatus;
            break;
        case ViewItem::CommentsBar:
            mark = mnuComments;
            break;
    }
    if (invert) mark->setChecked(!mark->isChecked());
    // Read after the optional flip, so the mark alone decides what is shown and the two cannot
    // drift apart here.
    const bool on = mark->isChecked();
    switch (which) {
        case ViewItem::Menu:
            // The entries are hidden one by one; the menu bar widget itself is not touched.
            for (QAction* m : menuBarEntries()) m->setVisible(on);
            break;
        case ViewItem::Environment:
            pbHW->setVisible(on);
            break;
        case ViewItem::ToolBar:
            tbrToolBar->setVisible(on);
            break;
        case ViewItem::StatusBar:
            sbrStatus->setVisible(on);
            break;
        case ViewItem::CommentsBar:
            sbrComments->setVisible(on);
            break;
    }
    // While settings are being loaded, a view change comes from the file and not from the user, so
    // it neither marks the settings as changed nor triggers a resize.
    const bool loading = m_ctx.state.LoadingSettings;
    // Only showing the environment panel runs the resize handler; hiding it does not.
    if (which == ViewItem::Environment && on && !loading) MDIForm_Resize();
    if (!loading) m_ctx.state.SettingsChanged = true;
    // Runs for showing and hiding alike, and during loading too, after the panel already has its
    // new visibility.
    if (which == ViewItem::Environment) {
        if (m_services.advanced) m_services.advanced->showAdvancedIcons();
        if (m_services.environment) m_services.environment->requestTreeUpdate();
    }
}

// Moves the mark to the given level, applies it and stores it at once. The index counts from 0 to
// 5 as in buildMenus, so choosing High applies level 4 and writes "4".
void frmTerminal::mnuPriority_Click(int index) {
    // A stored level outside the menu changes nothing.
    if (index < 0 || index >= int(mnuPriority.size())) return;
    // The items form no exclusive group, so the old mark is cleared by hand. Setting the new one
    // explicitly also covers a click on the current level, which Qt has just unchecked.
    for (QAction* a : mnuPriority) a->setChecked(false);
    mnuPriority[std::size_t(index)]->setChecked(true);
    SetPriority(index);
    m_ctx.store.write(keys::kSettings, keys::settings::kPriority.key(), QString::number(index));
}

// Expects the mark as it was before the change and flips it itself, then shows or hides the window
// to match. Without the advanced service only the mark changes.
void frmTerminal::mnuShowFit_Click() {
    mnuShowFit->setChecked(!mnuShowFit->isChecked());
    if (!m_services.advanced) return;
    if (mnuShowFit->isChecked()) {
        m_services.advanced->ShowFitWindow();
        m_services.advanced->setFitDisplay(true, true);
    } else {
        m_services.advanced->hideFitWindow();
        m_services.advanced->setFitDisplay(false, false);
    }
}

// Opens a script from the history, passes its path to the history list and shows the editor. The
// range check keeps out slot 0, which holds no entry, and anything past 9.
void frmTerminal::ms_Click(int index) {
    if (index < 1 || index > 9 || !m_services.scripts) return;
    // The path is taken once before the calls, so both get the same one even if the entry's text
    // changes in between.
    const QString path = historyPath(ms[std::size_t(index)]);
    m_services.scripts->OpenEventFile(path);
    m_services.scripts->setScriptList(path);
    m_services.scripts->showEditor();
}

// Counterpart of ms_Click for advanced data files, with the same range and the same order of
// steps.
void frmTerminal::ma_Click(int index) {
    if (index < 1 || index > 9 || !m_services.advanced) return;
    const QString path = historyPath(ma[std::size_t(index)]);
    m_services.advanced->OpenAdvancedFile(path);
    m_services.advanced->setAdvancedList(path);
    m_services.advanced->showEditor();
}

// Receives the key of the pressed button and runs the matching command. An unknown key or an
// absent service does nothing. Most branches call the same service method as the matching menu
// item.
void frmTerminal::tbrToolBar_ButtonClick(const QString& key) {
    const auto& sv = m_services;
    if (key == QLatin1String("NewLogFile")) {
        if (sv.logFiles) sv.logFiles->mnuNewLog_Click();
    } else if (key == QLatin1String("OpenLogFile")) {
        if (sv.logReading) sv.logReading->mnuOpenLog_Click();
    } else if (key == QLatin1String("CloseLogFile")) {
        if (sv.logFiles) sv.logFiles->mnuCloseLog_Click();
    } else if (key == QLatin1String("ReadINI")) {
        // Directly, without the flag that "Load Settings..." sets around it.
        if (sv.settingsFile) sv.settingsFile->ReadINI();
    } else if (key == QLatin1String("cTiming")) {
        if (sv.scripts) sv.scripts->editScript();
    } else if (key == QLatin1String("cAdvanced")) {
        if (sv.advanced) sv.advanced->showEditor();
    } else if (key == QLatin1String("Record")) {
        if (sv.acquisition) sv.acquisition->Record_Click();
    } else if (key == QLatin1String("Play")) {
        if (sv.acquisition) sv.acquisition->Play_Click();
    } else if (key == QLatin1String("Pause")) {
        if (sv.acquisition) sv.acquisition->Pause_Click();
    } else if (key == QLatin1String("sstop")) {
        if (sv.acquisition) sv.acquisition->sstop_Click();
    }
}

// Arranges the visible chart windows side by side or one above the other, as the orientation asks.
// It does nothing without the charts service or when that reports no windows.
void frmTerminal::tile(TileOrientation orientation) {
    if (!m_services.charts || m_services.charts->NrChilds() <= 0) return;
    QList<QMdiSubWindow*> windows;
    QSize minimum(0, 0);  // no tile smaller than any window may be
    // Creation order gives each window the same place every time; stacking order would change with
    // whichever window was last active.
    for (QMdiSubWindow* w : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        // Hidden and minimized windows get no tile and are not counted, so they leave no empty
        // space.
        if (!w->isVisible() || w->isMinimized()) continue;
        windows << w;
        // Width and height grow separately: minimum sizes of 200 x 150 and 180 x 160 give 200 x
        // 160.
        minimum = minimum.expandedTo(w->minimumSize());
    }
    const std::vector<QRect> rects =
        tileRects(windows.size(), mdiArea->viewport()->rect(), orientation, minimum);
    // Bounded by both lists, so if there are fewer rectangles than windows, the remaining windows
    // keep their place.
    for (int i = 0; i < windows.size() && i < int(rects.size()); ++i) {
        // A maximized window is returned to its normal state first, so that the tile geometry
        // applies to a normal window.
        if (windows[i]->isMaximized()) windows[i]->showNormal();
        windows[i]->setGeometry(rects[std::size_t(i)]);
    }
}

void frmTerminal::mnuTileHorizontal_Click() { tile(TileOrientation::Horizontal); }
void frmTerminal::mnuTileVertical_Click() { tile(TileOrientation::Vertical); }

void frmTerminal::mnuCascade_Click() {
    if (!m_services.charts || m_services.charts->NrChilds() <= 0) return;
    mdiArea->cascadeSubWindows();
}

// Replaces the window entries at the end of the menu with one for each current subwindow.
// m_windowListActions remembers what was added, so the fixed items above are never removed.
void frmTerminal::fillWindowList() {
    for (QAction* a : m_windowListActions) {
        mnuWindows->removeAction(a);
        // Removal takes the entry out of the menu at once, while deletion waits for the event loop
        // in case the action is still in use.
        a->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> windows = mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty()) return;
    // The separator is remembered with the entries and so disappears with them; with no windows
    // open, none is added.
    m_windowListActions << mnuWindows->addSeparator();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        QString caption = w->windowTitle();
        // A single ampersand in a menu caption marks the shortcut letter, so it is doubled to
        // appear as written.
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        // Gives captions such as "&1 Title", with the digit as mnemonic. The title is inserted
        // last, so a sequence like %1 inside it is not taken for a placeholder.
        QAction* a = mnuWindows->addAction(QStringLiteral("&%1 %2").arg(++n).arg(caption));
        a->setCheckable(true);
        a->setChecked(w == mdiArea->activeSubWindow());
        // The window may be destroyed while its entry still exists; the guarded pointer then
        // becomes null and the click does nothing.
        QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (!target) return;
            // A minimized window is restored before it is activated, since activation should bring
            // up its contents and not just its title bar.
            if (target->isMinimized()) target->showNormal();
            mdiArea->setActiveSubWindow(target);
        });
        m_windowListActions << a;
    }
}

// Tells the user where the help is and then opens it. The page comes from the store on each call,
// and an entry that is empty after trimming is replaced by the user guide beside the program.
void frmTerminal::cHelp_Click() {
    QString page = m_ctx.store.read(keys::kOptions, kHelpPage.key(), kHelpPage.def()).trimmed();
    QUrl url(page);
    if (page.isEmpty()) {
        url = QUrl::fromLocalFile(QDir(m_windows.programFolder()).filePath(kUserGuide));
        // The text is replaced along with the address, so the message names the guide that will be
        // opened.
        page = url.toString();
    }
    // Comes before the scheme test, so the user sees the address even when it is not opened.
    m_dialogs.inform(this, QStringLiteral("Please visit") + QLatin1Char('\n') + page);
    // Only pages and files: other schemes could name a program to start.
    const QString scheme = url.scheme();
    // QUrl returns the scheme in lower case, so these comparisons also match an entry written in
    // capitals. An entry without a scheme gives an empty string and is only shown, not opened.
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
        scheme == QLatin1String("file")) {
        m_dialogs.openUrl(url);
    }
}

// Starts the program detached with an empty argument list and returns whether the start succeeded.
bool frmTerminal::startNamedProgram(const QString& program) {
    // As a program started by name: its own folder first, then the path.
    return platform::DetachedProgramLauncher(m_windows.programFolder()).start(program, {});
}

void frmTerminal::mnuSysInfo_Click() {
    // Read on every click, so a changed option applies without a restart; the default name serves
    // when nothing is stored.
    const QString program =
        m_ctx.store.read(keys::kOptions, kSysInfoProgram.key(), kSysInfoProgram.def());
    if (!startNamedProgram(program)) {
        m_dialogs.inform(this, QStringLiteral("System Information Is Unavailable At This Time"));
    }
}

void frmTerminal::mnuScheduler_Click() {
    startNamedProgram(
        m_ctx.store.read(keys::kOptions, kSchedulerProgram.key(), kSchedulerProgram.def()));
}

// Shows the splash window in its About form. The window belongs to m_windows and is only borrowed
// here, and allow_unload is set once show_About has returned.
void frmTerminal::m99_Click() {
    frmSplash& about = m_windows.splash();
    about.show_About();
    about.allow_unload = true;
}

}  // namespace shell
