#include "recording/log_commands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <cerrno>

#include "comm/server_info.h"
#include "platform/dialogs.h"
#include "platform/whole_file.h"
#include "recording/comments_journal.h"
#include "recording/log_writer.h"
#include "recording/row_step.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/helpers.h"
#include "shell/status_panel_bar.h"

namespace recording {

namespace {

const QString kLogFilter = QStringLiteral("Text files (*.TXT)|*.txt");

// The main window leaves an item disabled whose service is missing; it marks
// such items with this property.
void enableServed(QAction* action, bool enabled) {
    if (!action) return;
    const QVariant served = action->property("orvaneServed");
    action->setEnabled(enabled && (!served.isValid() || served.toBool()));
}

void setEnabled(QAction* action, bool enabled) {
    if (action) action->setEnabled(enabled);
}

void setPanelText(shell::StatusPanelBar* bar, const QString& key, const QString& text) {
    if (!bar) return;
    if (shell::StatusPanel* panel = bar->panel(key)) panel->setText(text);
}

}  // namespace

LogFileCommands::LogFileCommands(shell::AppContext& context, RowStep& rows,
                                 platform::Dialogs& dialogs, LogComments* comments,
                                 QString dataFolder, QObject* parent)
    : QObject(parent),
      m_ctx(context),
      m_rows(rows),
      m_dialogs(dialogs),
      m_comments(comments),
      m_dataFolder(std::move(dataFolder)),
      m_history(context.store) {}

LogFileCommands::~LogFileCommands() = default;

void LogFileCommands::setMainWindow(shell::frmTerminal* main) {
    m_main = main;
    refreshLogHistoryMenu(true);
}

shell::frmTerminal* LogFileCommands::mainWindow() const { return m_main.data(); }

bool LogFileCommands::logFileOpen() const { return m_rows.log().isOpen(); }

QString LogFileCommands::unnamedLogFolder() const {
    const QString folder = m_dataFolder.isEmpty() ? RowStep::defaultAutosaveFolder() : m_dataFolder;
    QDir().mkpath(folder);
    return folder;
}

int LogFileCommands::NextFreeUnnamedFile() { return nextFreeUnnamedNumber(unnamedLogFolder()); }

void LogFileCommands::deleteAutosaveFile() {
    // A copy still being made would put the file back.
    m_rows.stopAutosaveCopy();
    const QString path = m_rows.autosaveFilePath();
    if (QFileInfo::exists(path)) QFile::remove(path);
}

QString LogFileCommands::currentCommentText() const {
    return m_comments ? m_comments->currentCommentText() : QString();
}

// ---------------------------------------------------------------------------
// New

QString LogFileCommands::askLogPath(const QString& title) {
    platform::FileRequest request;
    // A save dialog, so that a new name can be typed as well as an existing
    // file picked; the replace question is ours.
    request.kind = platform::FileDialogKind::Save;
    request.title = title;
    request.filter = kLogFilter;
    request.startPath = shell::FolderOfPath(m_history.entry(1));
    request.confirmOverwrite = false;
    for (;;) {
        const QString path = m_dialogs.fileName(mainWindow(), request);
        if (path.isEmpty()) return QString();
        if (QFileInfo::exists(path)) {
            const platform::Answer replace = m_dialogs.message(
                mainWindow(),
                {QStringLiteral("Replace file - ") + path + QStringLiteral("?"), QString(),
                 platform::MessageButtons::OkCancel, platform::MessageIcon::None});
            if (replace != platform::Answer::Ok) continue;
        }
        return path;
    }
}

void LogFileCommands::mnuNewLog_Click() {
    const QString path = askLogPath(QStringLiteral("New Communications Log File"));
    if (path.isEmpty()) return;
    if (!QFileInfo(path).absoluteDir().exists()) {
        m_dialogs.message(mainWindow(), {QStringLiteral("File error !\n") +
                                             platform::fileFailureText(path, qt_error_string(ENOENT)),
                                         QString(), platform::MessageButtons::Ok,
                                         platform::MessageIcon::None});
        return;
    }
    setStatusCounts(QStringLiteral("counts: 0 "));
    makeNewLOGFile(path);
}

void LogFileCommands::makeNewLOGFile(const QString& path) {
    setCaption(QString());
    if (isFloppyPath(path)) {
        const platform::Answer other = m_dialogs.message(
            mainWindow(),
            {QStringLiteral("Creating:\n") + path +
                 QStringLiteral("\n\nLogging to Floppy Drive may compromise\n"
                                "performance and system stability !\n\nChoose different drive ?"),
             QString(), platform::MessageButtons::YesNo, platform::MessageIcon::Critical});
        if (other == platform::Answer::Yes) {
            mnuNewLog_Click();
            return;
        }
    }
    resetComments();
    // The new file's rows come from the server: its unit count names the columns.
    if (m_info) m_info->releaseFileUnits();
    QString why;
    if (!m_rows.log().makeNewLOGFile(path, m_rows.installedUnits(), m_rows.buffer(),
                                     m_rows.acquisition(), &why)) {
        m_closeLogPending = false;
        showWhereRowsGo();
        // A start or a script that records goes on: the box waits for nobody,
        // and standard error and the program log have it too.
        m_dialogs.notice(mainWindow(),
                         {QStringLiteral("File error !\n") + platform::fileFailureText(path, why),
                          QString(), platform::MessageButtons::Ok, platform::MessageIcon::None});
        return;
    }
    UpdateLogHistory(path, false);
    beginJournal();
    setCaption(path);
    showWhereRowsGo();
    showOpenLogState();
    resetCharts();
    m_closeLogPending = false;
}

// ---------------------------------------------------------------------------
// Close

void LogFileCommands::mnuCloseLog_Click() {
    LogWriter& log = m_rows.log();
    const QString path = log.LogFileName();
    const bool unnamed = !m_unnamedLogFile.isEmpty() && path == m_unnamedLogFile;
    Ending ending = Ending::Complete;
    if (unnamed && !logFileHoldsDataLine(path)) {
        // Not a single row was ever written to it: nothing worth keeping.
        ending = Ending::Discard;
    } else if (unnamed && !m_ctx.state.ScriptExit && log.isOpen() && !m_rows.acquisition().active) {
        shell::frmTerminal* main = mainWindow();
        const platform::Answer save = m_dialogs.message(
            main, {QStringLiteral("Save ") + path + QStringLiteral(" ?"),
                   main ? main->windowTitle() : QString(), platform::MessageButtons::YesNoCancel,
                   platform::MessageIcon::Question});
        if (save == platform::Answer::Cancel) return;
        if (save == platform::Answer::Yes) {
            QString error;
            if (SaveLogAs(true, &error) == SaveResult::Saved) {
                resetAfterClose();
            } else {
                closeError(error);
            }
            return;
        }
        ending = Ending::Discard;
    }

    if (ending == Ending::Complete) {
        if (!log.isOpen()) {
            closeError(QStringLiteral("No LOG file is open."));
            return;
        }
        if (!log.WriteLogTrailer(m_rows.services().trailer)) {
            QString why = QStringLiteral("The end sections could not be written to ") + path;
            if (log.hasBacklog()) {
                why += QStringLiteral(": %1 rows still wait to be written before them. "
                                      "Save as... on another drive keeps them.")
                           .arg(log.backlogRows());
            } else {
                why += QLatin1Char('.');
            }
            closeError(why);
            return;
        }
    }
    log.close();
    // Its trailer holds the comments now, or the file is gone.
    endJournal();
    if (ending == Ending::Discard) {
        UpdateLogHistory(path, true);
        if (QFileInfo::exists(path)) QFile::remove(path);
    }
    resetAfterClose();
}

void LogFileCommands::beginJournal() {
    if (!m_journal) return;
    const LogWriter& log = m_rows.log();
    m_journal->begin(commentsJournalPath(m_rows.autosaveFilePath()), log.LogFileName(),
                     log.LogCreatedDate(), log.LogCreatedTime());
}

void LogFileCommands::endJournal() {
    if (m_journal) m_journal->end();
}

void LogFileCommands::closeError(const QString& description) {
    m_dialogs.message(mainWindow(),
                      {QStringLiteral("File error!\n") + description, QString(),
                       platform::MessageButtons::Ok, platform::MessageIcon::Critical});
}

void LogFileCommands::resetAfterClose() {
    m_closeLogPending = false;
    if (shell::frmTerminal* main = mainWindow()) {
        main->setNoLogFileCommandsState();
        setEnabled(main->mnuRecord, false);
        setEnabled(main->mnuPlay, false);
        setEnabled(main->toolButton(QStringLiteral("Record")), false);
        setEnabled(main->toolButton(QStringLiteral("Play")), false);
    }
    setCaption(QString());
    showWhereRowsGo();
    resetComments();
    setStatusCounts(QString());
    DataBuffer& buffer = m_rows.buffer();
    buffer.setRows(0);
    for (int k = 0; k <= kMaxAdvRows; ++k) buffer.setAdvPoints(k, 0);
    resetCharts();
    m_closeLogPending = false;
    emit logFileClosed();
}

// ---------------------------------------------------------------------------
// Save as

void LogFileCommands::mnuSaveAs_Click() {
    QString error;
    // A failed save is reported: the user would take the file for saved.
    if (SaveLogAs(false, &error) == SaveResult::Failed) closeError(error);
}

LogFileCommands::SaveResult LogFileCommands::SaveLogAs(bool closing, QString* error) {
    QString target = askLogPath(QStringLiteral("Save File as"));
    if (target.isEmpty()) {
        if (error) *error = QStringLiteral("Cancel was selected.");
        return SaveResult::Cancelled;
    }
    LogWriter& log = m_rows.log();
    const QString source = log.LogFileName();
    const bool open = log.isOpen();
    const bool same = sameFile(source, target);
    // The same file under another spelling keeps its spelling, so that the
    // recent list does not name it twice.
    if (same) target = source;
    const bool unnamed = isUnnamedLogFile(source, unnamedLogFolder());
    const bool endsHere = closing || !open;
    const TrailerSources& sources = m_rows.services().trailer;

    // The copy runs first, while the current file stays as it is: a copy
    // that fails changes nothing. Nothing runs in between, so every row
    // written so far is in the copy and every later one goes to the new file.
    // Rows the file could not take yet go into the copy, before its trailer:
    // saving on another drive is the way out of a full one.
    if (open) log.writeBacklog();
    QByteArray tail = log.backlogBytes();
    if (endsHere) tail += trailerBytes(sources, true);
    if (!saveLogCopy(source, target, tail, error)) return SaveResult::Failed;
    log.backlogSavedIn(target);
    if (open) {
        // The file left behind is complete; an unnamed one is deleted below.
        if (!unnamed && !same) log.WriteLogTrailer(sources);
        log.close();
    }
    SaveResult result = SaveResult::Saved;
    if (!endsHere && !log.continueIn(target)) {
        if (error) *error = QStringLiteral("Cannot continue the recording in ") + target;
        result = SaveResult::Failed;
    }
    if (unnamed && !same) {
        QFile::remove(source);
        UpdateLogHistory(source, true);
    }
    UpdateLogHistory(target, false);
    log.setLogFileName(target);
    // The comments belong to the new file now: in its trailer, or in the
    // journal until it gets one.
    if (endsHere) {
        endJournal();
    } else {
        beginJournal();
    }
    setCaption(target);
    showWhereRowsGo();
    return result;
}

// ---------------------------------------------------------------------------
// Recent LOG list

void LogFileCommands::UpdateLogHistory(const QString& path, bool remove) {
    m_history.UpdateLogHistory(path, remove);
    refreshLogHistoryMenu();
}

void LogFileCommands::refreshLogHistoryMenu(bool toFirstGap) {
    shell::frmTerminal* main = mainWindow();
    if (!main) return;
    bool ended = false;
    for (int k = 1; k <= LogHistory::kEntries; ++k) {
        QAction* item = main->f[std::size_t(k)];
        if (!item) continue;
        const QString path = ended ? QString() : m_history.entry(k);
        if (toFirstGap && path.isEmpty()) ended = true;
        shell::frmTerminal::setHistoryEntry(item, path);
        item->setVisible(!path.isEmpty());
    }
}

// ---------------------------------------------------------------------------
// Main window

void LogFileCommands::resetComments() {
    if (m_comments) m_comments->resetComments();
    if (shell::frmTerminal* main = mainWindow()) {
        for (const char* key : {"Time", "Text", "Current"}) {
            setPanelText(main->sbrComments, QString::fromLatin1(key), QString());
        }
    }
}

void LogFileCommands::showOpenLogState() {
    shell::frmTerminal* main = mainWindow();
    if (!main) return;
    setEnabled(main->mnuNewLog, false);
    setEnabled(main->mnuOpenLog, false);
    for (int k = 1; k <= LogHistory::kEntries; ++k) setEnabled(main->f[std::size_t(k)], false);
    setEnabled(main->toolButton(QStringLiteral("NewLogFile")), false);
    setEnabled(main->toolButton(QStringLiteral("OpenLogFile")), false);
    setEnabled(main->mnuCloseLog, true);
    setEnabled(main->toolButton(QStringLiteral("CloseLogFile")), true);
    // Record stays off while an acquisition runs: an enabled Record means none does.
    const bool idle = !m_rows.acquisition().active;
    enableServed(main->mnuRecord, idle);
    enableServed(main->toolButton(QStringLiteral("Record")), idle);
}

void LogFileCommands::setCaption(const QString& path) {
    shell::frmTerminal* main = mainWindow();
    if (!main) return;
    const QString title = platform::Dialogs::programTitle();
    main->setWindowTitle(path.isEmpty() ? title : title + QStringLiteral(" - ") + path);
}

void LogFileCommands::showWhereRowsGo() {
    const LogWriter& log = m_rows.log();
    const bool noFile = m_rows.acquisition().active && !log.isOpen();
    const bool wasShown = m_noFileShown;
    m_noFileShown = noFile;
    shell::frmTerminal* main = mainWindow();
    if (!main) return;
    if (noFile) {
        main->setWindowTitle(platform::Dialogs::programTitle() +
                             QStringLiteral(" - No LOG file open: rows go to no file"));
    } else if (wasShown) {
        setCaption(log.isOpen() ? log.LogFileName() : QString());
    }
    if (shell::StatusPanel* panel = main->sbrStatus->panel(QStringLiteral("NoLogFile"))) {
        // Short: the status bar also holds the state, the script and the counts.
        panel->setText(QStringLiteral("Rows go to no file"));
        panel->setToolTip(QStringLiteral(
            "No LOG file is open: the rows are acquired and charted but written to no file.\n"
            "File > New... opens a LOG file for the next rows."));
        panel->setVisible(noFile);
    }
}

void LogFileCommands::setStatusCounts(const QString& text) {
    if (shell::frmTerminal* main = mainWindow()) {
        setPanelText(main->sbrStatus, QStringLiteral("show_counts"), text);
    }
}

void LogFileCommands::resetCharts() {
    ChartCollection* charts = m_rows.services().charts;
    if (!charts) return;
    const int count = charts->NrChilds();
    for (int n = 1; n <= count; ++n) {
        if (ChartWindow* chart = charts->chart(n)) {
            chart->clean_up();
            chart->init_GRAPH();
        }
    }
}

}  // namespace recording
