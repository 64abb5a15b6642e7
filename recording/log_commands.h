#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "recording/log_files.h"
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

namespace recording {

class CommentsJournal;
class RowStep;

// The comments of the open LOG file, as the LOG file commands need them.
class LogComments {
public:
    virtual ~LogComments() = default;
    // `CommentCount` and `CurrentComment` 0 (a LOG file was created or closed).
    virtual void resetComments() = 0;
    // Text of comment `CurrentComment`; "" when there is none.
    virtual QString currentCommentText() const = 0;
};

// The File menu's LOG file commands: New with its replace question, the
// unnamed LOG files of the program's data folder, Close (trailer, or discard of
// an unnamed file), Save as, and the recent LOG list f(1..9). It also does the
// main window's part of creating a LOG file (floppy question, comments, list,
// caption, menus, charts) around `LogWriter::makeNewLOGFile`.
//
// Every question goes through `Dialogs`. Nothing here processes pending events:
// the copy of Save as runs in one go, so a row that arrives meanwhile is taken
// afterwards and lands, in order, in the file that continues the recording.
class LogFileCommands : public QObject, public shell::LogFileService {
    Q_OBJECT
public:
    // `rows` gives the LOG writer, the data buffer, the acquisition state, the
    // installed units, the trailer's sources, the chart windows and the
    // autosave file; its services are read at each use, so they may be set
    // later. `comments` may be null. `dataFolder` empty: the program's data
    // folder, <data home>/Orvane, where unnamed LOG files live.
    LogFileCommands(shell::AppContext& context, RowStep& rows, platform::Dialogs& dialogs,
                    LogComments* comments = nullptr, QString dataFolder = QString(),
                    QObject* parent = nullptr);
    ~LogFileCommands() override;

    // The main window whose File menu, toolbar, caption and bars follow the
    // LOG file; null (or gone): those steps are skipped.
    void setMainWindow(shell::frmTerminal* main);
    void setComments(LogComments* comments) { m_comments = comments; }
    // The server information whose unit count a read-back LOG file holds; a
    // new LOG file gives it back to the server.
    void setServerInfo(comm::ServerInfo* info) { m_info = info; }
    // The journal that keeps the comments of the open LOG file on disk
    // (beside the autosave copy) until its trailer holds them; null: none.
    void setCommentsJournal(CommentsJournal* journal) { m_journal = journal; }

    // shell::LogFileService
    bool logFileOpen() const override;
    void mnuNewLog_Click() override;
    void mnuSaveAs_Click() override;
    void mnuCloseLog_Click() override;
    void makeNewLOGFile(const QString& path) override;
    int NextFreeUnnamedFile() override;
    QString unnamedLogFolder() const override;
    void setUnnamedLogFile(const QString& path) override { m_unnamedLogFile = path; }
    void deleteAutosaveFile() override;
    QString currentCommentText() const override;

    enum class SaveResult { Saved, Cancelled, Failed };
    // Moves the LOG file with its lines to a name the user chooses. Closing:
    // the new file gets the trailer and is closed; otherwise the recording goes
    // on in it. `error` describes a cancel or a failure. Cancelled, or a copy
    // that could not be made: nothing changed. Failed after the copy (the new
    // file cannot be opened to go on): the copy is complete, no LOG file is
    // open for writing any more.
    SaveResult SaveLogAs(bool closing, QString* error = nullptr);

    // The recent LOG list, then f(1..9) of the File menu.
    void UpdateLogHistory(const QString& path, bool remove);
    // Shows the recent LOG list in f(1..9): an entry's item is visible. The
    // list as the program starts with it (`toFirstGap`) ends at its first
    // empty entry; later keys are left out.
    void refreshLogHistoryMenu(bool toFirstGap = false);

    // While an acquisition is active with no LOG file open for writing, the
    // caption ("<title> - No LOG file open: rows go to no file") and the
    // status bar panel "NoLogFile" say that its rows go to no file; otherwise the caption names the LOG file again and the panel is
    // hidden. Called whenever either changes.
    void showWhereRowsGo();

    const QString& UnnamedLogFile() const { return m_unnamedLogFile; }
    // Set by the LOG reader before it asks for the close; cleared when a LOG
    // file is closed or created.
    bool CloseLogPending() const { return m_closeLogPending; }
    void setCloseLogPending(bool pending) { m_closeLogPending = pending; }

signals:
    // The close has completed (the LOG reader waits for this).
    void logFileClosed();

private:
    enum class Ending { Complete, Discard };

    shell::frmTerminal* mainWindow() const;
    QString askLogPath(const QString& title);
    void resetAfterClose();
    void resetComments();
    void showOpenLogState();
    void setCaption(const QString& path);
    void setStatusCounts(const QString& text);
    void resetCharts();
    void closeError(const QString& description);
    // The journal follows the LOG file open for writing now (its path and
    // creation line), with the comments as they are.
    void beginJournal();
    void endJournal();

    shell::AppContext& m_ctx;
    RowStep& m_rows;
    platform::Dialogs& m_dialogs;
    LogComments* m_comments;
    comm::ServerInfo* m_info = nullptr;
    CommentsJournal* m_journal = nullptr;
    QString m_dataFolder;
    QPointer<shell::frmTerminal> m_main;
    LogHistory m_history;
    QString m_unnamedLogFile;
    bool m_closeLogPending = false;
    bool m_noFileShown = false;
};

}  // namespace recording
