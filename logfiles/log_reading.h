#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "logfiles/log_data_reader.h"
#include "logfiles/log_reader_host.h"
#include "logfiles/log_sections.h"
#include "shell/number_text.h"

namespace platform {
class Dialogs;
struct MessageRequest;
}  // namespace platform
namespace recording {
class CommentsTable;
class DataBuffer;
}  // namespace recording
namespace shell {
class SettingsStore;
}

namespace logfiles {

class frmStatus;

// Reading a LOG file back (`OpenLog_open`), and the File menu's "Open..."
// with its first-line type test and the conversion of an instrument export.
//
// A reading runs on the window thread in slices of at most a few tens of
// milliseconds, each followed by the progress in the status window, so the
// program stays responsive and "Pause" and "Cancel" take effect at once. It
// moves through these states:
//   - Checking: the file's head and its trailer sections are read; a file
//     that is missing, a folder, unreadable, too large, no LOG file, or
//     empty, is refused with a message that says which, and nothing in the
//     program has changed. The file stays open until the reading ends, and is
//     read through a window of a fixed size: it is never held whole.
//   - The acquisition is stopped and the open LOG file closed; when it stays
//     open (the user cancelled the close), the reading ends there.
//   - Waiting: the buffer and the charts are empty, the status window waits
//     for "Open" (or "Cancel", which ends the reading).
//   - Reading: sections (advanced data, the script after the user agreed,
//     the settings when "apply settings" is checked), then the data lines,
//     then the comments; "Cancel" keeps the rows read so far and skips the
//     comments.
// While one reading is under way a second one is refused.
class LogReading : public QObject {
    Q_OBJECT
public:
    // All references must outlive the object. `charts` may be null (no
    // chart windows), as may each of `readers`.
    LogReading(shell::SettingsStore& store, const shell::DecimalChars& dc,
               platform::Dialogs& dialogs, recording::DataBuffer& buffer,
               recording::CommentsTable& comments, LogReaderHost& host, frmStatus& status,
               ImportCharts* charts = nullptr, SectionReaders readers = {},
               QObject* parent = nullptr);
    // The same with a status window built by the first reading: `buildStatus`
    // is asked for it then, once, unless its owner handed a window to
    // `attachStatus` before; the window must outlive the object.
    using StatusWindowBuilder = std::function<frmStatus&()>;
    LogReading(shell::SettingsStore& store, const shell::DecimalChars& dc,
               platform::Dialogs& dialogs, recording::DataBuffer& buffer,
               recording::CommentsTable& comments, LogReaderHost& host,
               StatusWindowBuilder buildStatus, ImportCharts* charts = nullptr,
               SectionReaders readers = {}, QObject* parent = nullptr);
    ~LogReading() override;

    // The status window its owner built before the first reading (as the
    // comment input): the reading follows its buttons from now on. A second
    // call with the same window does nothing.
    void attachStatus(frmStatus& status);

    void setCharts(ImportCharts* charts) { m_charts = charts; }
    void setSectionReaders(const SectionReaders& readers) { m_readers = readers; }

    // `OpenLog_open`: reads the LOG file at `path`. An empty path does nothing.
    void OpenLog_open(const QString& path);
    // "Open...": asks for a file and opens it; an instrument export is
    // converted first (asking before it replaces an earlier conversion).
    void mnuOpenLog_Click();

    bool isReading() const { return m_state != State::Idle; }
    // The sections of the file read last; kept whether or not their owners
    // took them.
    const LogSections& lastSections() const { return m_sections; }
    const QString& path() const { return m_path; }
    // Of the reading under way or the last one.
    qint64 dataLines() const { return m_dataLines; }
    qint64 skippedLines() const { return m_skippedLines; }
    qint64 lineEstimate() const { return m_lines; }

    // Files larger than this are refused as too large.
    static constexpr qint64 kMaxFileBytes = qint64(1) << 42;
    void setMaxFileBytes(qint64 bytes) { m_maxFileBytes = bytes; }
    // The window the file is read through.
    void setWindowBytes(qsizetype bytes) { m_windowBytes = bytes; }
    // Where the recording keeps the comments of a LOG file until its trailer
    // holds them (beside the autosave copy): a file without a trailer takes
    // its comments from there. Empty: nowhere.
    void setCommentsJournalFolder(const QString& folder) { m_journalFolder = folder; }

    // The longest stretch of reading between two looks at the window.
    static constexpr int kSliceMs = 40;
    // At most this many lines between two looks at the window (0: no limit
    // but the time); tests use it to stop a reading half-way.
    void setSliceLines(int lines) { m_sliceLines = lines; }

signals:
    // The reading ended: `complete` when every data line was read (and the
    // comments), false when it was refused or cancelled.
    void readingFinished(bool complete);

private:
    enum class State { Idle, Waiting, Reading, Paused };

    void refuse(const QString& text);
    void refuse(const platform::MessageRequest& request);
    bool refuseWhileReading();
    // Opens and checks the file (asking for a line count where the file needs one);
    // false, with the user told why, when it is not read.
    bool checkFile(const QString& path, FileSource& source, LogFileHead* head);
    void prepareWaiting();
    void startReading();
    void loadSections();
    void slice();
    void showProgress();
    void drawNewData();
    void finish(bool cancelled);
    void end(bool complete);
    void onStatusUnloaded();
    void onPause(bool paused);
    QWidget* parentWidget() const;

    shell::SettingsStore& m_store;
    shell::DecimalChars m_dc;
    platform::Dialogs& m_dialogs;
    recording::DataBuffer& m_buffer;
    recording::CommentsTable& m_comments;
    LogReaderHost& m_host;
    // Null until the window is built; `m_buildStatus` builds it once.
    QPointer<frmStatus> m_status;
    StatusWindowBuilder m_buildStatus;
    ImportCharts* m_charts;
    SectionReaders m_readers;

    State m_state = State::Idle;
    QString m_path;
    std::unique_ptr<FileSource> m_source;
    LogSections m_sections;
    QByteArray m_header;
    QString m_createdDate;
    QString m_createdTime;
    qint64 m_lines = 0;
    qint64 m_maxFileBytes = kMaxFileBytes;
    qsizetype m_windowBytes = LogWindow::kDefaultBytes;
    QString m_journalFolder;
    std::unique_ptr<LogDataReader> m_reader;
    QTimer m_sliceTimer;
    int m_sliceLines = 0;
    qint64 m_dataLines = 0;
    qint64 m_skippedLines = 0;
    int m_unitsShown = -1;
    int m_rowsDrawn = 0;
    std::array<int, recording::kMaxAdvRows + 1> m_pointsDrawn{};
};

}  // namespace logfiles
