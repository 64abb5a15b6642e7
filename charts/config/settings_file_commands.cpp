/*
 * Moves the program's layout between a settings file and the running windows. ReadINI and mi_Click
 * choose a path and hand it to loadINI; its bytes are parsed in loadRecords, and applyLayout then
 * fills the chart tables, opens the charts and sets up the main window. Saving goes the other way:
 * CaptureWindowLayout brings the tables up to date from the windows, and currentLayout turns
 * tables and windows into records to write. The steps share the program state (IniFileName and the
 * loading and changed marks) and KeepChartSettings, which tells new charts to use the tables as
 * loaded.
 */
#include "charts/config/settings_file_commands.h"

#include <QDebug>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <vector>

#include "charts/engine/chart_collection.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/pen_sources.h"
#include "charts/interaction/frm_values.h"
#include "platform/dialogs.h"
#include "platform/whole_file.h"
#include "recording/log_files.h"
#include "recording/row_step.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/helpers.h"
#include "shell/settings_keys.h"
#include "shell/shell_windows.h"
#include "shell/status_panel_bar.h"
#include "shell/window_geometry.h"

namespace charts {

namespace {

namespace keys = shell::keys;

// The name a caller gives `IniFileName` for records it has put into a file of
// its own: such a file is never remembered as the user's settings file.
const QString kTempIni = QStringLiteral("tempINI");
const QString kFilter = QStringLiteral("INI files (*.INI)|*.ini");
// The two start options ReadINI tests for; with another value the stored or default file is loaded
// without a question.
constexpr int kOptionAsk = 0;
constexpr int kOptionNone = 2;
// Where a file whose data fail the sanity test puts the main window: top,
// left, height, width in twips.
constexpr shell::TwipsGeometry kDefaultMainWindow{1000, 1500, 8000, 12000};
// Exclusive upper limit for a pane width from a file, which keeps the conversion to whole twips
// and then to pixels within range.
constexpr float kMaxPaneTwips = 1.0e6f;

// Inside the MDI area it is the sub-window that has the place and size, so that one is measured; a
// chart without a sub-window stands for itself.
QWidget* frameOf(const frmChart* chart) {
    QMdiSubWindow* sub = chart->subWindow();
    return sub ? static_cast<QWidget*>(sub) : const_cast<frmChart*>(chart);
}

// A chart window's place in twips (the table's order: left, top, width,
// height); one still standing where the stored twips put it keeps them.
std::array<qint32, 4> placeTwips(const QRect& now, const std::array<qint32, 4>& stored) {
    // The table's order differs from that of TwipsGeometry, so values are carried over by index
    // name in both directions. Copying the array straight across would exchange left with top and
    // width with height.
    shell::TwipsGeometry g{};
    g[shell::kLeft] = stored[ChartTables::kLeft];
    g[shell::kTop] = stored[ChartTables::kTop];
    g[shell::kWidth] = stored[ChartTables::kWidth];
    g[shell::kHeight] = stored[ChartTables::kHeight];
    g = shell::keptTwipsGeometry(now, g);
    return {g[shell::kLeft], g[shell::kTop], g[shell::kWidth], g[shell::kHeight]};
}

// Copies one table row; besides the rows of the charts, the row after the last chart is read this
// way for the fit window.
std::array<qint32, 4> geometryRow(const ChartTables& t, int row) {
    std::array<qint32, 4> g{};
    for (int e = 0; e < ChartTables::kGeometryEntries; ++e) g[e] = t.WindowGeometry(row, e);
    return g;
}

// Gives the number used in the file: 0 normal, 1 minimised, 2 maximised. Minimised is tested
// first, so a maximised window that was then minimised counts as 1; full screen counts as
// maximised because the file has no number for it.
int windowStateOf(const QWidget* w) {
    if (w->isMinimized()) return 1;
    if (w->isMaximized() || w->isFullScreen()) return 2;
    return 0;
}

// Rounds to a whole number and limits it while it is still a double, because converting a double
// beyond the qint32 range is undefined. For example 1500.4 gives 1500 and 1e12 gives 2147483647.
qint32 twipsValue(double v) {
    constexpr double lo = std::numeric_limits<qint32>::min();
    constexpr double hi = std::numeric_limits<qint32>::max();
    const double r = std::nearbyint(v);
    return static_cast<qint32>(r < lo ? lo : (r > hi ? hi : r));
}

}  // namespace

SettingsFileCommands::SettingsFileCommands(shell::AppContext& app, platform::Dialogs& dialogs,
                                           ChartCollection& charts, QObject* parent)
    : QObject(parent), m_app(app), m_dialogs(dialogs), m_charts(charts) {}

// The history can be filled in here only if the terminal window already exists; otherwise
// showHistory returns at once and ReadINI calls it again later.
void SettingsFileCommands::setWindows(shell::ShellWindows* windows) {
    m_windows = windows;
    showHistory();
}

// Null until windows are set and the terminal has been created. It asks only for an existing
// terminal, so callers have to be ready for null.
shell::frmTerminal* SettingsFileCommands::terminal() const {
    return m_windows ? m_windows->terminalIfCreated() : nullptr;
}

QWidget* SettingsFileCommands::dialogParent() const { return terminal(); }

// Chooses between a notice and a message box by m_startingUp, which ReadINI sets just around its
// load.
void SettingsFileCommands::report(const QString& text) {
    // A start (maybe unattended, "/n /s") goes on without the file: no box
    // waits for somebody to click it.
    if (m_startingUp) {
        if (shell::frmTerminal* term = terminal()) {
            term->tellNotice(text);
        } else {
            m_dialogs.tell(text);
        }
        return;
    }
    m_dialogs.message(dialogParent(), {text, QString(), platform::MessageButtons::Ok,
                                       platform::MessageIcon::Exclamation});
}

QString SettingsFileCommands::defaultSettingsFile() {
    return QDir(recording::RowStep::defaultAutosaveFolder())
        .filePath(keys::kApplication + QStringLiteral(".ini"));
}

// Returns the store's default value when no path has been written yet; ReadINI takes an empty
// result as a first start.
QString SettingsFileCommands::storedSettingsFile() const {
    return m_app.store.read(keys::kSettings, keys::settings::kIniFile.key(),
                            keys::settings::kIniFile.def());
}

// Folder for the file dialogs when there is no current name: that of the stored file, or of the
// default file when the stored path gives no folder.
QString SettingsFileCommands::startFolder() const {
    const QString folder = shell::FolderOfPath(storedSettingsFile());
    return folder.isEmpty() ? QFileInfo(defaultSettingsFile()).absolutePath() : folder;
}

// ---- loading ---------------------------------------------------------------------

bool SettingsFileCommands::loadINI(const QString& path, bool reportMissing) {
    // Cleared before the early returns, so that a load that fails does not leave later charts
    // starting from old table values.
    m_charts.context().KeepChartSettings = false;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        if (reportMissing) {
            report(QStringLiteral("Settings file not found: ") + path);
        }
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report(QStringLiteral("Error trying to access file ") + path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // The test looks at the state's IniFileName, not at path: a caller that put the temporary name
    // there gets its file loaded without it becoming the stored settings file.
    return loadRecords(bytes, path, m_app.state.IniFileName != kTempIni);
}

// Loads records already in memory. The source text serves only for messages and the log, and is
// not stored as the settings file.
bool SettingsFileCommands::loadSettingsText(const QByteArray& bytes, const QString& source) {
    m_charts.context().KeepChartSettings = false;
    return loadRecords(bytes, source, false);
}

// The whole file is parsed before a window or table is touched, so unreadable records leave the
// open charts and the stored path as they were. True means that the layout has been applied.
bool SettingsFileCommands::loadRecords(const QByteArray& bytes, const QString& source,
                                       bool remember) {
    const SettingsReadResult read = readSettingsFile(bytes);
    if (!read.file) {
        report(QStringLiteral("Error reading settings file ") + source + QStringLiteral("\r\n") +
               read.error);
        return false;
    }
    // What was skipped or cut goes to the program log, never into a box.
    for (const QString& note : read.notes) {
        qWarning().noquote() << "Settings file" << source + QLatin1Char(':') << note;
    }
    if (remember) m_app.store.write(keys::kSettings, keys::settings::kIniFile.key(), source);
    applyLayout(*read.file);
    return true;
}

// Replaces the whole layout in a fixed order: old windows closed, main window placed, tables
// filled, charts created, view and pens applied, window states last. Later steps read what earlier
// ones stored, so they cannot be exchanged freely.
void SettingsFileCommands::applyLayout(const SettingsFile& file) {
    shell::ProgramState& st = m_app.state;
    ChartContext& ctx = m_charts.context();
    ChartTables& t = ctx.tables;
    shell::frmTerminal* term = terminal();
    const shell::MainWindowServices* services = m_windows ? &m_windows->services() : nullptr;
    shell::AdvancedService* advanced = services ? services->advanced : nullptr;
    // Window moves and the charts' set-up below do not mark the layout changed.
    st.LoadingSettings = true;

    // The fit window and the chart windows close.
    if (advanced) advanced->unloadFitWindow();
    if (term) term->mnuShowFit->setChecked(false);
    m_charts.unloadAll();

    // The main window's place, normal state.
    auto placeMain = [term](const shell::TwipsGeometry& g) {
        // Takes away the minimised, maximised and full-screen states first, so that the geometry
        // set next applies to a normal window.
        if (!term) return;
        term->setWindowState(term->windowState() &
                             ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        term->setNormalGeometryTwips(g);
    };
    placeMain({twipsValue(file.mainWindow[kMainTop]), twipsValue(file.mainWindow[kMainLeft]),
               twipsValue(file.mainWindow[kMainHeight]), twipsValue(file.mainWindow[kMainWidth])});

    // The tables, before any chart window exists.
    const int m =
        static_cast<int>(std::min<std::size_t>(file.charts.size(), ChartTables::kMaxCharts));
    // Charts count from 1 in the tables and from 0 in the file's list, so chart 1 comes from entry
    // 0. Charts beyond kMaxCharts are left out.
    for (int c = 1; c <= m; ++c) applySettingsChart(file.charts[std::size_t(c - 1)], t, c);
    // The fit window uses the row straight after the last chart: with 3 charts that is row 4.
    // currentLayout reads the same row as n + 1.
    const int fitRow = m + 1;
    if (file.fitWindow) {
        for (int e = 0; e < ChartTables::kGeometryEntries; ++e) {
            t.setWindowGeometry(fitRow, e, file.fitWindow->geometry[e]);
        }
    }
    if (file.fitWindowState)
        t.setChartSettings(fitRow, chart_slot::kWindowState, *file.fitWindowState);

    // A first pen without a secondary source of -1 or a unit is no pen a
    // settings file holds: its charts start as new charts.
    if (m >= 1) {
        // Has to be decided before newGraph runs below, since the new charts depend on this mark.
        if (t.PenSettings(1, 0, pen_slot::kSecUnit) != 0.0f) {
            ctx.KeepChartSettings = true;
        } else {
            // KeepChartSettings remains false from the start of the load, and the place just taken
            // from the file is replaced by the default one.
            placeMain(kDefaultMainWindow);
        }
    }
    for (int c = 1; c <= m; ++c) m_charts.newGraph();

    if (file.fitWindow && file.fitWindow->shown) {
        if (term) term->mnuShowFit->setChecked(true);
        if (advanced) {
            advanced->ShowFitWindow();
            advanced->setFitDisplay(true, true);
        }
    }

    if (term) {
        applyView(file);
        if (file.mainWindowState) {
            const Qt::WindowStates base =
                term->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
            const int s = *file.mainWindowState;
            // State 0 and unknown numbers both end at base, the normal window. This comes after
            // the place was set, so leaving the maximised state later returns to the file's normal
            // place.
            term->setWindowState(s == 1 ? base | Qt::WindowMinimized
                                        : (s == 2 ? base | Qt::WindowMaximized : base));
        }
        // Follows applyView because that sets the pane's width and visibility, on which this step
        // and the resize depend.
        if (term->pbHW->isVisible()) term->SetTreeWidth();
        term->MDIForm_Resize();
    }

    // Every chart applies its pens: through the properties dialog when it
    // exists, else on its own.
    for (int n = 1; n <= m_charts.NrChilds(); ++n) {
        frmChart* chart = m_charts.GRFchilds(n);
        if (!chart) continue;
        chart->assignChart();
        if (ctx.chartProps) {
            ctx.chartProps->deleteUnloaded();
        } else {
            chart->applyPenSettings();
        }
    }
    restoreWindowStates();
    // A layout made on a larger screen, or by hand, may place charts beyond
    // the main window's size: the window grows to show them.
    if (term) term->holdChildWindows();
    if (services && services->environment) services->environment->requestTreeUpdate();

    // The marks are cleared at the very end: the window moves and chart set-up above are part of
    // loading and must not count as changes by the user.
    st.SettingsChanged = false;
    st.LoadingSettings = false;
    st.LoadingForm = false;
    ctx.KeepChartSettings = false;
}

// An entry missing from the file leaves its menu mark alone. The bars are then shown or hidden by
// the marks rather than by the file, so mark and bar agree for missing entries too.
void SettingsFileCommands::applyView(const SettingsFile& file) {
    shell::frmTerminal* term = terminal();
    if (!term) return;
    const SettingsView& v = file.view;
    const std::pair<QAction*, const std::optional<bool>*> marks[] = {
        {term->mnuShowHardware, &v.environment},
        {term->mnuToolbar, &v.toolBar},
        {term->mnuComments, &v.commentsBar},
        {term->mnuStatus, &v.statusBar},
    };
    for (const auto& [item, value] : marks) {
        if (*value) item->setChecked(**value);
    }
    // Zero, negative, not-a-number and too large widths fail this test and leave the pane as wide
    // as it is.
    if (v.paneWidth && *v.paneWidth > 0.0f && *v.paneWidth < kMaxPaneTwips) {
        term->pbHW->setFixedWidth(shell::twipsToPixels(static_cast<qint64>(*v.paneWidth)));
    }
    // The click routine runs only when the file and the present mark differ; a layout that already
    // agrees leaves the menu alone.
    if (v.menu && *v.menu != term->mnuMenu->isChecked()) term->mnuMenu_Click();
    // While the program starts, the pane stays until the start-up lets it
    // follow its mark.
    term->pbHW->setVisible(m_app.state.StartupDone ? term->mnuShowHardware->isChecked() : true);
    term->tbrToolBar->setVisible(term->mnuToolbar->isChecked());
    term->sbrStatus->setVisible(term->mnuStatus->isChecked());
    term->sbrComments->setVisible(term->mnuComments->isChecked());
}

// ---- writing ---------------------------------------------------------------------

SettingsFile SettingsFileCommands::currentLayout() const {
    // Only reads the tables and windows. A chart that is not in its normal state gets its place
    // from the table, which is why SaveSettingsFile calls CaptureWindowLayout first.
    SettingsFile f;
    const ChartTables& t = m_charts.context().tables;
    const int n = m_charts.NrChilds();
    f.declaredCharts = n;

    for (int c = 1; c <= n; ++c) {
        SettingsChart chart = settingsChartFromTables(t, c);
        if (const frmChart* window = m_charts.GRFchilds(c)) {
            const int state = window->windowStateNumber();
            chart.settings[chart_slot::kWindowState] = static_cast<float>(state);
            // The frame of a minimised or maximised window is not its normal place, so only a
            // window in state 0 replaces the stored one.
            if (state == 0)
                chart.geometry = placeTwips(frameOf(window)->geometry(), chart.geometry);
        }
        f.charts.push_back(chart);
    }

    SettingsFitWindow fit;
    fit.geometry = geometryRow(t, n + 1);
    // With the highest possible number of charts, n + 1 may be no valid chart number; the fit
    // window's state is then left unset instead of being read from outside the table.
    if (ChartTables::validChart(n + 1)) {
        f.fitWindowState = t.ChartSettings(n + 1, chart_slot::kWindowState);
    }

    // Used as it is when there is no terminal; the main window's state and the view entries then
    // stay unset in the result.
    shell::TwipsGeometry main = m_app.state.MainWindowGeometry;
    if (const shell::frmTerminal* term = terminal()) {
        fit.shown = term->mnuShowFit->isChecked();
        main = term->MainWindowGeometry;
        const int state = windowStateOf(term);
        f.mainWindowState = state;
        if (state == 0) {
            // In Qt, pos() includes the window frame while size() leaves it out, so this rectangle
            // is equal to neither geometry() nor frameGeometry() on a framed window.
            const QRect now(term->pos(), term->size());
            main = shell::keptTwipsGeometry(now, main);
            // Limits a normal window's place: a left edge of -120 twips is written as 0 and a
            // height of 40 as 100. In the other states the remembered place is written without
            // these limits.
            main[shell::kTop] = std::max(main[shell::kTop], 0);
            main[shell::kLeft] = std::max(main[shell::kLeft], 0);
            main[shell::kHeight] = std::max(main[shell::kHeight], 100);
            main[shell::kWidth] = std::max(main[shell::kWidth], 100);
        }
        f.view.environment = term->mnuShowHardware->isChecked();
        f.view.toolBar = term->mnuToolbar->isChecked();
        f.view.commentsBar = term->mnuComments->isChecked();
        f.view.statusBar = term->mnuStatus->isChecked();
        f.view.paneWidth = static_cast<float>(shell::pixelsToTwips(term->pbHW->width()));
        f.view.menu = term->mnuMenu->isChecked();
    }
    // Same order as the kMainTop to kMainWidth entries that applyLayout reads: top, left, height,
    // width.
    f.mainWindow = {static_cast<double>(main[shell::kTop]), static_cast<double>(main[shell::kLeft]),
                    static_cast<double>(main[shell::kHeight]),
                    static_cast<double>(main[shell::kWidth])};
    f.fitWindow = fit;
    return f;
}

// Sets the windows to the states in the tables, in three passes: normal, minimised, maximised.
// With states 2, 0, 1 for charts 1 to 3 the order is chart 2, chart 3, chart 1. A value that gives
// no whole number counts as normal, and one outside 0 to 2 matches no pass.
void SettingsFileCommands::restoreWindowStates() {
    const ChartTables& t = m_charts.context().tables;
    // Maximised last: minimising or restoring another window afterwards would
    // take the maximised state away again.
    for (int pass : {0, 1, 2}) {
        for (int n = 1; n <= m_charts.NrChilds(); ++n) {
            frmChart* chart = m_charts.GRFchilds(n);
            const int state =
                roundToInteger(t.ChartSettings(n, chart_slot::kWindowState)).value_or(0);
            if (chart && state == pass) chart->applyWindowState(state);
        }
    }
}

// Stores each chart window's state and normal place in the tables. A minimised or maximised window
// does not show its normal place, so it is brought back to normal, measured, and then returned to
// its state. The values window is closed and does not come back.
void SettingsFileCommands::CaptureWindowLayout() {
    ChartContext& ctx = m_charts.context();
    if (m_values) m_values->unload();
    ctx.ValuesShown = false;
    ChartTables& t = ctx.tables;
    const int count = m_charts.NrChilds();
    // All states first: bringing one window back to normal can take the
    // maximised state from another (the MDI area keeps at most one).
    std::vector<int> states(std::size_t(count) + 1, 0);
    // Entry 0 stays unused, so that chart numbers index the list directly.
    for (int n = 1; n <= count; ++n) {
        if (const frmChart* chart = m_charts.GRFchilds(n)) {
            states[std::size_t(n)] = chart->windowStateNumber();
            t.setChartSettings(n, chart_slot::kWindowState,
                               static_cast<float>(states[std::size_t(n)]));
        }
    }
    for (int n = 1; n <= count; ++n) {
        frmChart* chart = m_charts.GRFchilds(n);
        if (!chart) continue;
        if (states[std::size_t(n)] != 0) chart->applyWindowState(0);
        // Measured only after the window is back to normal. Passing the stored row along keeps the
        // exact twips of a window that has not moved, so repeated saving does not shift it by
        // rounding to pixels.
        const auto place = placeTwips(frameOf(chart)->geometry(), geometryRow(t, n));
        for (int e = 0; e < ChartTables::kGeometryEntries; ++e) t.setWindowGeometry(n, e, place[e]);
    }
    // Works from the states that the first loop wrote into the tables, so those must be stored
    // before a window is changed.
    restoreWindowStates();
    if (m_windows && m_windows->services().advanced)
        m_windows->services().advanced->captureFitWindowPlace();
}

// ---- history ---------------------------------------------------------------------

QStringList SettingsFileCommands::history() const {
    return recording::LogHistory(m_app.store, keys::kIniFileList).entries();
}

// The menu is refreshed straight after the stored list. The result is the constant 1 and says
// nothing about success.
double SettingsFileCommands::UpdateSettingsHistory(const QString& path) {
    recording::LogHistory(m_app.store, keys::kIniFileList).UpdateLogHistory(path, false);
    showHistory();
    return 1;
}

// The list counts from 0 and the menu items from 1, so entries[0] goes to mi[1]. It relies on the
// list having kHistoryEntries strings, with unused ones empty; the first empty one ends the loop,
// and items shown earlier are not hidden.
void SettingsFileCommands::showHistory() {
    shell::frmTerminal* term = terminal();
    if (!term) return;
    const QStringList entries = history();
    for (int k = 1; k <= kHistoryEntries; ++k) {
        const QString& path = entries[k - 1];
        if (path.isEmpty()) break;
        QAction* item = term->mi[std::size_t(k)];
        shell::frmTerminal::setHistoryEntry(item, path);
        item->setVisible(true);
    }
}

// ---- commands --------------------------------------------------------------------

void SettingsFileCommands::offerSaveBeforeReplacing() {
    // Gives no result, so the callers go on to the new file whether the user saved or cancelled.
    if (m_app.state.SettingsChanged) SaveSettingsFile();
}

// Finds the file to load. A name given at the start is taken directly; otherwise the stored or
// default file is used, and at the start the option decides whether to load it, ask, or do
// without. After the start the user is asked each time.
void SettingsFileCommands::ReadINI() {
    shell::ProgramState& st = m_app.state;
    // Kept in a local because applyLayout clears LoadingForm during the load, and the steps after
    // it still need to know.
    const bool startingUp = st.LoadingForm;
    showHistory();

    bool load = false;
    bool quietWhenMissing = false;
    if (startingUp && !st.IniFileName.isEmpty()) {
        if (st.IniFileName != kTempIni) {
            m_app.store.write(keys::kSettings, keys::settings::kIniFile.key(), st.IniFileName);
        }
        load = true;
    } else {
        const QString stored = storedSettingsFile();
        st.IniFileName = stored.isEmpty() ? defaultSettingsFile() : stored;
        // The default file of a first start may well not exist yet.
        quietWhenMissing = stored.isEmpty();
        bool ask = !startingUp;
        if (startingUp) {
            const auto option = shell::frmTerminal::wholeNumber(m_app.store.read(
                keys::kOptions, keys::options::kIniFile.key(), keys::options::kIniFile.def()));
            // Clearing the name means that no settings file is current, so a later save dialog
            // opens in startFolder.
            if (option == kOptionNone) {
                st.IniFileName.clear();
            } else if (option == kOptionAsk) {
                if (m_windows && m_windows->splashIfLoaded()) m_windows->splashIfLoaded()->hide();
                ask = true;
            } else {
                load = true;
            }
        }
        if (ask) {
            platform::FileRequest request;
            request.kind = platform::FileDialogKind::Open;
            request.title = QStringLiteral("Open INI File");
            request.filter = kFilter;
            request.startPath = st.IniFileName.isEmpty() ? startFolder() : st.IniFileName;
            request.fileName = st.IniFileName;
            // Empty when cancelled: load stays false, and the open layout remains.
            const QString chosen = m_dialogs.fileName(dialogParent(), request);
            if (!chosen.isEmpty()) {
                if (startingUp) {
                    if (m_windows && m_windows->splashIfLoaded())
                        m_windows->splashIfLoaded()->show();
                } else {
                    offerSaveBeforeReplacing();
                }
                // Set after the offer to save, since SaveSettingsFile puts its own file into
                // IniFileName and would otherwise replace the choice.
                st.IniFileName = chosen;
                // A file the user picked is reported when missing, even if the proposed default
                // would have been passed over quietly.
                quietWhenMissing = false;
                load = true;
            }
        }
    }

    bool loaded = false;
    if (load) {
        // Done before the load, so the file enters the history even when reading it fails.
        UpdateSettingsHistory(st.IniFileName);
        m_startingUp = startingUp;
        loaded = loadINI(st.IniFileName, !quietWhenMissing);
        m_startingUp = false;
    }
    // A layout that stayed as it was keeps its mark of changes.
    if (loaded || startingUp) st.SettingsChanged = false;
    // applyLayout clears these marks too, but a cancelled or failed load does not get that far,
    // and LoadingSettings may have been set by mnuReadINI_Click.
    st.LoadingSettings = false;
    st.LoadingForm = false;
}

void SettingsFileCommands::mnuReadINI_Click() {
    m_app.state.LoadingSettings = true;
    ReadINI();
}

// Asks for the file, brings the tables up to date, then writes the layout. SettingsChanged is
// cleared only after a complete write, so after a failure the user is offered saving again.
void SettingsFileCommands::SaveSettingsFile() {
    shell::ProgramState& st = m_app.state;
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = QStringLiteral("Save changed Settings File");
    request.filter = kFilter;
    request.startPath = st.IniFileName.isEmpty() ? startFolder() : st.IniFileName;
    // Offered again as it was when "Replace file" is cancelled.
    request.fileName = st.IniFileName;
    const QString chosen =
        platform::askFileToWrite(m_dialogs, dialogParent(), request, QStringLiteral("ini"));
    // Cancelling ends here, before the name, the store, the history or a window is touched.
    if (chosen.isEmpty()) return;

    // The new name is taken over before writing; it stays the current and stored one even if the
    // write fails.
    st.IniFileName = chosen;
    m_app.store.write(keys::kSettings, keys::settings::kIniFile.key(), chosen);
    UpdateSettingsHistory(chosen);
    CaptureWindowLayout();

    // The old file stays whole until the new one is complete.
    QString reason;
    if (platform::writeWholeFile(chosen, settingsFileBytes(currentLayout()), &reason)) {
        st.SettingsChanged = false;
    } else {
        report(QStringLiteral("Error trying to write file ") +
               platform::fileFailureText(chosen, reason));
    }
    st.LoadingSettings = false;
}

// Loads the file behind history item index, counted from 1; other numbers and items without a path
// are ignored.
void SettingsFileCommands::mi_Click(int index) {
    shell::frmTerminal* term = terminal();
    if (!term || index < 1 || index > kHistoryEntries) return;
    // Copied before the offer to save, because saving updates the history and may put another path
    // behind this item.
    const QString path = shell::frmTerminal::historyPath(term->mi[std::size_t(index)]);
    if (path.isEmpty()) return;
    offerSaveBeforeReplacing();
    loadINI(path);
    // Runs whatever loadINI returned, as does the change of the current name below.
    UpdateSettingsHistory(path);
    // The next "Save Settings..." offers the file that was chosen here.
    m_app.state.IniFileName = path;
}

void SettingsFileCommands::unloadChartProperties() {
    if (ChartPropertiesDialog* props = m_charts.context().chartProps) props->unload();
}

}  // namespace charts
