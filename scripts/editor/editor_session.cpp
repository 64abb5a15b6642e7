/*
 * Stands between the script model and the editor window, which is built only on demand. Calls from
 * the model go straight to the window once it exists; before that, the session keeps what the
 * window will need, or drops what can be read again from the model and the runner. Building the
 * window replays the kept values once and then clears them. Loading reads the settings, the recent
 * list and the script, and works with or without a window. The file commands ask their questions
 * through the dialogs service and update the model, the stored settings and the recent items.
 */
#include "scripts/editor/editor_session.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include "platform/dialogs.h"
#include "recording/log_files.h"
#include "recording/row_step.h"
#include "scripts/editor/editor_settings_keys.h"
#include "scripts/editor/frm_timing.h"
#include "scripts/runner/script_model.h"
#include "scripts/runner/script_runner.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/helpers.h"
#include "shell/main_window_services.h"
#include "shell/status_panel_bar.h"

namespace scripts {

namespace {

const QString kScriptFilter = QStringLiteral("Script files|*.sct;*.evt");
const QString kSaveScriptFilter = QStringLiteral("Script files |*.sct;*.evt");
const QString kCommFilter = QStringLiteral("Text files (*.TXT)|*.txt");

}  // namespace

CatalogueLists CatalogueLists::of(const CatalogueState& state) {
    CatalogueLists lists;
    lists.classes = scripts::fillClassList(state);
    // Actions are appended class by class, so one offered by two classes appears twice.
    for (const QString& cls : lists.classes) lists.actions += scripts::eventActions(cls, state);
    return lists;
}

bool columnsStored(const shell::SettingsStore& store) {
    for (int n = 1; n <= keys::kEditorColumns; ++n) {
        const QString key = QLatin1String(keys::kEditorColumnPrefix) + QString::number(n);
        // A single stored column is enough to count as sized by the user.
        if (store.contains(shell::keys::kSettings, key)) return true;
    }
    return false;
}

EditorPlace EditorPlace::now(const QWidget* mainWindow, const CatalogueState& catalogue,
                             const shell::SettingsStore& store) {
    EditorPlace place;
    if (mainWindow) place.mainFrame = mainWindow->window()->frameGeometry();
    for (const QScreen* s : QGuiApplication::screens()) place.screens << s->availableGeometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        place.primaryArea = screen->availableGeometry();
    }
    // Leaving the lists unset also tells the layout step that there is nothing to fit the columns
    // to.
    if (!columnsStored(store)) place.catalogue = CatalogueLists::of(catalogue);
    return place;
}

EditorSession::EditorSession(shell::AppContext& app, platform::Dialogs& dialogs, ScriptModel& model,
                             ScriptRunner& runner)
    : CommunicationsFile(defaultCommunicationsFile()),
      m_app(app),
      m_dialogs(dialogs),
      m_model(model),
      m_runner(runner) {}

// Defined here because the unique_ptr member needs the complete frmTiming type to delete it, and
// the header only declares that class.
EditorSession::~EditorSession() = default;

void EditorSession::setNeighbours(const EditorNeighbours& neighbours) {
    m_neighbours = neighbours;
    m_main = neighbours.mainWindow;
    // Cleared first, so that a new main window without a status bar does not leave the previous
    // window's panel in use.
    m_scriptInfo = nullptr;
    if (shell::frmTerminal* main = neighbours.mainWindow) {
        if (main->sbrStatus) m_scriptInfo = main->sbrStatus->panel(QStringLiteral("ScriptInfo"));
    }
}

shell::frmTerminal* EditorSession::mainWindow() const { return m_main; }

QWidget* EditorSession::dialogParent() const {
    // A window that is built but hidden is not used as parent; the main window takes its place,
    // and that may be null.
    if (m_window && m_window->isVisible()) return m_window.get();
    return m_main;
}

CatalogueState EditorSession::catalogueState() const {
    // A catalogue source, when set, replaces the fallback entirely; the server names below are not
    // merged into it.
    if (m_neighbours.catalogue) return m_neighbours.catalogue->catalogueState();
    CatalogueState s;
    s.PrimaryServer = m_app.servers.PrimaryServer;
    s.AdditionalServer = m_app.servers.AdditionalServer;
    s.ThirdServer = m_app.servers.ThirdServer;
    return s;
}

QString EditorSession::defaultCommunicationsFile() {
    return QDir(recording::RowStep::defaultAutosaveFolder()).filePath(QStringLiteral("Comm.txt"));
}

// ---------------------------------------------------------------------------
// The window

frmTiming& EditorSession::window() {
    if (m_window) return *m_window;
    // While the constructor runs, m_window is still null, so calls that come back to the session
    // during it take the path without a window. It is set before the replay below, which
    // showRecentEntry depends on.
    m_window = std::make_unique<frmTiming>(m_app, m_dialogs, m_model, m_runner, *this);
    frmTiming& w = *m_window;
    // In the order the load and the model reached the window; each step
    // touches other parts of it, except the load's column fit, which ran on
    // the empty list (a list filled before the load builds the window then).
    if (m_loadPlace) w.restoreLayout(*m_loadPlace);
    if (m_remoteChecked) w.mnuRemoteEnable->setChecked(*m_remoteChecked);
    if (m_loadClasses) w.fillClasses(*m_loadClasses);
    for (int n = 1; n <= recording::LogHistory::kEntries; ++n) {
        const QString& entry = m_recent[std::size_t(n)];
        if (!entry.isEmpty()) showRecentEntry(n, entry);
    }
    if (m_caption) w.setCaption(*m_caption);
    // The changed flag and the run state are read live from their owners, which is why their
    // setters keep nothing before this point.
    w.setChangedFlag(m_model.changed());
    w.setRunButtons(m_runner.running());
    w.setScriptUpVisible(m_scriptUpVisible);
    // The list comes after the layout, so its rows and the run's marks go into columns that are
    // already placed.
    if (m_list) w.showKeptList(*m_list);

    // From here on the setters reach the window directly, and a kept value would only go stale.
    // m_scriptUpVisible is a plain bool and is simply not read again.
    m_loadPlace.reset();
    m_remoteChecked.reset();
    m_loadClasses.reset();
    m_recent.fill(QString());
    m_caption.reset();
    m_list.reset();
    return w;
}

// ---------------------------------------------------------------------------
// Load

void EditorSession::load() {
    // This leaves before anything is touched, so NotLoadingForm stays as it was and a later load
    // can still count as the first.
    if (m_neighbours.acquisitionActive && m_neighbours.acquisitionActive()) return;
    // Kept rows mean the list was filled before this load. Building the window now puts them in it
    // first, so the layout below is restored on a filled list.
    if (!m_window && m_list) window();
    const EditorPlace place = EditorPlace::now(mainWindow(), catalogueState(), m_app.store);
    if (m_window) {
        m_window->restoreLayout(place);
        m_window->hideEditStrip();
    } else {
        m_loadPlace = place;
    }
    readRecentList();

    shell::SettingsStore& store = m_app.store;
    // The file must be read before the remote option is checked, because that check tries to open
    // it.
    CommunicationsFile = store.read(shell::keys::kSettings, QLatin1String(keys::kCommunicationFile),
                                    defaultCommunicationsFile());
    const bool remote = store.read(shell::keys::kSettings, keys::kEnableRemoteControl.key(),
                                   keys::kEnableRemoteControl.def()) == QLatin1String("True");
    if (m_window) {
        m_window->mnuRemoteEnable->setChecked(remote);
    } else {
        m_remoteChecked = remote;
    }
    // The temporary QFile only tests whether the file can be read and closes again at once. If the
    // user cancels the choice, the path stays as it is and the option stays checked.
    if (remote && !QFile(CommunicationsFile).open(QIODevice::ReadOnly)) chooseCommunicationsFile();

    if (m_window) {
        m_window->fillClassList();
    } else {
        m_loadClasses = scripts::fillClassList(catalogueState());
    }
    if (m_neighbours.advanced) m_neighbours.advanced->OpenAdvancedFile(m_app.state.AdvFileName);
    // Unsaved edits are kept: showing the editor again never drops them.
    if (!m_model.changed()) {
        // The name is taken before the open, so the test after it concerns the name that was
        // passed in. Without a name, entry 0 ends up empty.
        const QString script = m_model.ScriptFileName();
        m_model.OpenEventFile(script);
        if (script.isEmpty()) m_model.ScriptFiles[0].clear();
    }

    // Only a load that finds NotLoadingForm false may ask for a script file, and only when the
    // option reads "0". The flag is set below, so showing the editor again does not ask again.
    if (!NotLoadingForm &&
        store.read(shell::keys::kOptions, shell::keys::options::kEventsFile.key(),
                   shell::keys::options::kEventsFile.def()) == QLatin1String("0")) {
        ReadEvents();
    }
    NotLoadingForm = true;
}

void EditorSession::readRecentList() {
    recording::LogHistory history(m_app.store, shell::keys::kScriptFileList);
    shell::frmTerminal* main = mainWindow();
    for (int n = 1; n <= recording::LogHistory::kEntries; ++n) {
        const QString entry = history.entry(n);
        // The first empty entry ends the list. Items behind it are not touched, so they keep what
        // they showed before.
        if (entry.isEmpty()) break;
        if (m_window) {
            showRecentEntry(n, entry);
        } else {
            // Entries are numbered from 1, so index 0 of the array stays unused.
            m_recent[std::size_t(n)] = entry;
        }
        if (main) {
            shell::frmTerminal::setHistoryEntry(main->ms[std::size_t(n)], entry);
            main->ms[std::size_t(n)]->setVisible(true);
        }
    }
}

void EditorSession::showRecentEntry(int n, const QString& entry) {
    // Needs the built window; both callers make sure of it.
    QAction* item = m_window->f[std::size_t(n)];
    shell::frmTerminal::setHistoryEntry(item, entry);
    item->setVisible(true);
}

// ---------------------------------------------------------------------------
// File commands

bool EditorSession::askSaveChanged() {
    if (!m_model.changed()) return true;
    const platform::Answer a = m_dialogs.message(
        dialogParent(), {QStringLiteral("Save changed Script ?"), m_model.ScriptFileName(),
                         platform::MessageButtons::YesNoCancel, platform::MessageIcon::Question});
    // A script without a name goes on to the save dialog, so cancelling there also returns false
    // and stops the calling command.
    if (a == platform::Answer::Yes) return WriteEventsToFile(m_model.ScriptFileName());
    // No lets the command go on but leaves the changed flag set; clearing it is up to the caller.
    return a == platform::Answer::No;
}

bool EditorSession::WriteEventsToFile(const QString& path) {
    if (path.isEmpty()) return saveScriptAs();
    return m_model.WriteEventsToFile(path);
}

bool EditorSession::saveScriptAs() {
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = QStringLiteral("Save Script File");
    request.filter = kSaveScriptFilter;
    request.startPath = m_model.ScriptFileName();
    // The script's own name is offered; a name typed without an extension
    // gets the script extension.
    request.fileName = m_model.ScriptFileName();
    const QString name =
        platform::askFileToWrite(m_dialogs, dialogParent(), request, QStringLiteral("sct"));
    if (name.isEmpty()) return false;
    // A failed write returns before the script's name and the recent list are changed.
    if (!m_model.WriteEventsToFile(name)) return false;
    // Entry 0 belongs to the outermost script, so saving at a deeper level must not rename it.
    if (m_model.ScriptLevel == 0) m_model.ScriptFiles[0] = name;
    setScriptList(name);
    return true;
}

void EditorSession::ReadEvents() {
    if (!askSaveChanged()) return;
    m_model.setChanged(false);
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = QStringLiteral("Open Script File");
    request.filter = kScriptFilter;
    request.startPath = m_model.ScriptFileName();
    const QString name = m_dialogs.fileName(dialogParent(), request);
    if (name.isEmpty()) return;
    // The name is entered here and in the recent list before the file is opened, so it is recorded
    // whatever the open yields.
    m_model.ScriptFiles[0] = name;
    setScriptList(name);
    m_model.OpenEventFile(name);
}

int EditorSession::setScriptList(const QString& entry) {
    // The update goes through the settings store, and readRecentList then reads it back with its
    // own LogHistory. Both menus therefore show what is stored. The result is 1 in every case.
    recording::LogHistory(m_app.store, shell::keys::kScriptFileList).UpdateLogHistory(entry, false);
    readRecentList();
    return 1;
}

void EditorSession::chooseCommunicationsFile() {
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = QStringLiteral("Open Communications File");
    request.filter = kCommFilter;
    const QString stored =
        m_app.store.read(shell::keys::kSettings, QLatin1String(keys::kCommunicationFile),
                         defaultCommunicationsFile());
    // The stored path only supplies a starting folder when no file is set at present.
    request.startPath =
        CommunicationsFile.isEmpty() ? shell::FolderOfPath(stored) : CommunicationsFile;
    const QString name = m_dialogs.fileName(dialogParent(), request);
    if (name.isEmpty()) return;
    // The member and the stored setting change together, so the next load finds the same file; a
    // cancelled dialog changes neither.
    CommunicationsFile = name;
    m_app.store.write(shell::keys::kSettings, QLatin1String(keys::kCommunicationFile), name);
}

// ---------------------------------------------------------------------------
// ScriptView

void EditorSession::fillEventList() {
    if (m_window) {
        m_window->fillEventList();
        return;
    }
    if (!m_list) m_list = std::make_unique<KeptEventList>();
    KeptEventList& list = *m_list;
    // Rows and the running mark belong to the latest fill, but the texts in `filled` pile up over
    // all fills. After a fill of 20 rows and one of 3, rows holds 3 entries while column 0 still
    // knows "20".
    list.rows.clear();
    list.runningRow.reset();
    const EventTable& t = m_model.table();
    const int count = t.eventListCount();
    for (int row = 1; row <= count; ++row) {
        KeptEventList::Row r;
        list.filled[0].insert(QString::number(row));
        r.step = isStepRow(t, row);
        if (r.step) {
            r.cells = eventCells(t, row, m_app.state.decimalChars);
            // Column 0 holds the row number, so cell c belongs to column c + 1: the Class text at
            // c = 0 goes into filled[1].
            for (std::size_t c = 0; c < r.cells.size(); ++c) list.filled[c + 1].insert(r.cells[c]);
        }
        list.rows.push_back(std::move(r));
    }
}

void EditorSession::setCaption(const QString& caption) {
    if (m_window) {
        m_window->setCaption(caption);
    } else {
        // Only the latest caption is kept; earlier ones are overwritten.
        m_caption = caption;
    }
}

void EditorSession::hideEditStrip() {
    // Without the window there is no strip to hide.
    if (m_window) m_window->hideEditStrip();
}

void EditorSession::setChangedFlag(bool changed) {
    // The window takes the model's flag when it is built.
    if (m_window) m_window->setChangedFlag(changed);
}

void EditorSession::requestHardwareUpdate() {
    // This does not depend on the editor window; without an environment service the request is
    // dropped.
    if (m_neighbours.environment) m_neighbours.environment->requestTreeUpdate();
}

void EditorSession::markRunningRow(int row) {
    if (m_window) {
        m_window->markRunningRow(row);
    } else if (m_list) {
        // Without a kept list there is no row to mark. The mark lasts until the next fill, which
        // resets it.
        m_list->runningRow = row;
    }
}

void EditorSession::setValue3Cell(int row, const QString& text, const QString& toolTip) {
    if (m_window) {
        m_window->setValue3Cell(row, text, toolTip);
        return;
    }
    // Rows count from 1 while the vector counts from 0, so row 1 is rows[0]. A row outside the
    // last fill is ignored.
    if (!m_list || row < 1 || row > int(m_list->rows.size())) return;
    KeptEventList::Row& r = m_list->rows[std::size_t(row - 1)];
    // Stored beside the cells, not over them, so the step's own Value3 text survives; a new fill
    // discards this one.
    r.value3 = text;
    r.value3ToolTip = toolTip;
}

void EditorSession::setScriptInfo(const QString& text) {
    // The pointer is a QPointer and turns null when the panel is destroyed, so late calls from a
    // run do nothing. The same holds for the tooltip.
    if (m_scriptInfo) m_scriptInfo->setText(text);
}

void EditorSession::setScriptInfoToolTip(const QString& toolTip) {
    if (m_scriptInfo) m_scriptInfo->setToolTip(toolTip);
}

void EditorSession::setRunButtons(bool running) {
    // The window takes the runner's state when it is built.
    if (m_window) m_window->setRunButtons(running);
}

void EditorSession::setScriptUpVisible(bool visible) {
    if (m_window) {
        m_window->setScriptUpVisible(visible);
    } else {
        // Kept because the window is given this value when it is built, not asked to work it out.
        m_scriptUpVisible = visible;
    }
}

// ---------------------------------------------------------------------------
// comm::EditorResultReceiver

bool EditorSession::isValueBoxVisible(int box) const {
    return m_window && m_window->isValueBoxVisible(box);
}

void EditorSession::setValueBoxText(int box, const QString& text) {
    // An answer that arrives while there is no window is dropped, in line with isValueBoxVisible
    // returning false then.
    if (m_window) m_window->setValueBoxText(box, text);
}

}  // namespace scripts
