/*
 * Reads a LOG file back into the data buffer and the comments table on the window thread, in short
 * slices driven by a timer. A path from the menu or a caller is checked first, then the program is
 * cleared for it and the status window waits for "Open". That button loads the trailer sections
 * and builds the data reader; each slice then reads some lines, shows progress and arms the timer
 * again. `finish` takes the comments and settles the charts, and `end` frees the file and reports
 * the result. `m_state` decides which button presses, window closings and slices have an effect.
 */
#include "logfiles/log_reading.h"

#include <QCheckBox>
#include <QDebug>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "logfiles/column_map.h"
#include "logfiles/export_conversion.h"
#include "logfiles/frm_status.h"
#include "logfiles/log_file_type.h"
#include "logfiles/log_text.h"
#include "platform/dialogs.h"
#include "recording/comments_table.h"
#include "recording/data_buffer.h"
#include "recording/log_files.h"
#include "shell/helpers.h"
#include "shell/settings_keys.h"
#include "shell/settings_store.h"

namespace logfiles {

namespace {

const QString kCounts = QStringLiteral("show_counts");
const QString kConnectTime = QStringLiteral("ConnectTime");
const QString kStatus = QStringLiteral("Status");

}  // namespace

// Delegates with an empty builder, so no second window can be built, and attaches the given one
// once all members are set.
LogReading::LogReading(shell::SettingsStore& store, const shell::DecimalChars& dc,
                       platform::Dialogs& dialogs, recording::DataBuffer& buffer,
                       recording::CommentsTable& comments, LogReaderHost& host, frmStatus& status,
                       ImportCharts* charts, SectionReaders readers, QObject* parent)
    : LogReading(store, dc, dialogs, buffer, comments, host, StatusWindowBuilder(), charts, readers,
                 parent) {
    attachStatus(status);
}

LogReading::LogReading(shell::SettingsStore& store, const shell::DecimalChars& dc,
                       platform::Dialogs& dialogs, recording::DataBuffer& buffer,
                       recording::CommentsTable& comments, LogReaderHost& host,
                       StatusWindowBuilder buildStatus, ImportCharts* charts,
                       SectionReaders readers, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_dc(dc),
      m_dialogs(dialogs),
      m_buffer(buffer),
      m_comments(comments),
      m_host(host),
      m_buildStatus(std::move(buildStatus)),
      m_charts(charts),
      m_readers(readers) {
    // A single shot of 0 ms fires when control is back in the event loop, so clicks and repaints
    // get their turn between slices. Each slice must start the timer again; leaving it stopped is
    // how a pause holds the reading.
    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &LogReading::slice);
}

void LogReading::attachStatus(frmStatus& status) {
    // Connecting the same window twice would run each handler twice per signal.
    if (m_status == &status) return;
    m_status = &status;
    m_buildStatus = nullptr;
    connect(&status, &frmStatus::unloaded, this, &LogReading::onStatusUnloaded);
    // A press counts in the Waiting state alone; in any other it would start a second pass over
    // the same source.
    connect(&status, &frmStatus::openPressed, this, [this] {
        if (m_state == State::Waiting) startReading();
    });
    connect(&status, &frmStatus::pauseToggled, this, &LogReading::onPause);
}

LogReading::~LogReading() { m_sliceTimer.stop(); }

QWidget* LogReading::parentWidget() const { return m_host.mainWindow(); }

// The status window goes first, so that the message does not stand beside a window that still says
// it is analyzing. The state is Idle while a file is checked, so `onStatusUnloaded` has nothing to
// end here.
void LogReading::refuse(const QString& text) {
    if (m_status) m_status->unload();
    m_dialogs.inform(parentWidget(), text);
}

void LogReading::refuse(const platform::MessageRequest& request) {
    if (m_status) m_status->unload();
    m_dialogs.message(parentWidget(), request);
}

// Returns true when the caller must give up. Waiting and Paused count as reading too, because the
// file is held and the buffer claimed from `prepareWaiting` on. The status window is raised so the
// user finds the place to cancel.
bool LogReading::refuseWhileReading() {
    if (!isReading()) return false;
    // One reading at a time: the buffer and the charts are its.
    platform::MessageRequest request;
    request.text = QStringLiteral("A LOG file is being read: ") + m_path +
                   QStringLiteral(" - cancel that first !");
    request.icon = platform::MessageIcon::Exclamation;
    m_dialogs.message(parentWidget(), request);
    if (m_status && m_status->isLoaded()) m_status->raise();
    return true;
}

// On true, `source` is open, `head` is filled and `m_lines` holds the line count used for
// progress. `OpenLog_open` may call it twice for one path, so it changes nothing beyond `m_lines`,
// the status window and its two out parameters.
bool LogReading::checkFile(const QString& path, FileSource& source, LogFileHead* head) {
    switch (source.open(path, m_maxFileBytes)) {
        case FileSource::Failure::None:
            break;
        case FileSource::Failure::Missing:
            refuse(QStringLiteral("LOG file not found: ") + path);
            return false;
        case FileSource::Failure::Directory:
            refuse(QStringLiteral("This is a folder, not a LOG file: ") + path);
            return false;
        case FileSource::Failure::TooLarge:
            refuse(QStringLiteral("The file is too large to be read: ") + path);
            return false;
        case FileSource::Failure::Unreadable: {
            platform::MessageRequest request;
            request.text = QStringLiteral("Error trying to access ") + path;
            const QString reason = source.errorString();
            if (!reason.isEmpty()) request.text += QStringLiteral("\r\n") + reason;
            request.title = QStringLiteral("Open LOG file");
            request.icon = platform::MessageIcon::Critical;
            refuse(request);
            return false;
        }
    }

    *head = inspectLog(source, m_windowBytes);
    // Set before the verdict is known, since the caption shows it; the NeedsEstimate case below
    // replaces it with the user's number.
    m_lines = head->lineEstimate;
    if (m_status) {
        const QString counted = path + QStringLiteral(" (%1 lines)").arg(m_lines);
        m_status->lbl->setText(counted);
        m_status->setWindowTitle(counted);
    }
    switch (head->verdict) {
        case LogFileHead::Verdict::Readable:
            return true;
        case LogFileHead::Verdict::NotLogFile:
            refuse(QStringLiteral("This is not a valid Orvane LOG file"));
            return false;
        case LogFileHead::Verdict::Empty:
            refuse(QStringLiteral("Empty file !\r\n") + path);
            return false;
        case LogFileHead::Verdict::NeedsEstimate: {
            platform::InputRequest ask;
            ask.prompt =
                QStringLiteral("File to big for analysis.\r\nEnter the estimated number of lines:");
            ask.title = QStringLiteral("Open File");
            ask.defaultText = QString::number(head->suggestedEstimate);
            const std::optional<QString> answer = m_dialogs.input(parentWidget(), ask);
            bool ok = false;
            const double lines = answer ? shell::readNumber(*answer, m_dc, &ok) : 0.0;
            // A cancelled question leaves `ok` false and ends here without a further message. The
            // comparison is written as a negation so that a NaN is turned down as well.
            if (!ok || !(lines >= 1)) {
                if (m_status) m_status->unload();
                return false;
            }
            // The cap comes before the cast, because converting a double beyond the range of
            // qint64 is undefined. An answer of 1e30 becomes 1000000000000 lines.
            m_lines = static_cast<qint64>(std::min(lines, 1e12));
            return true;
        }
    }
    return false;
}

// The state stays Idle through the whole check, so each early exit after the window is shown must
// emit `readingFinished(false)` itself; closing the window at this stage does not do it. The
// members that describe the file are replaced only after the last of these exits.
void LogReading::OpenLog_open(const QString& path) {
    if (path.isEmpty()) return;
    if (refuseWhileReading()) return;
    if (!m_status && m_buildStatus) {
        // Its owner may hand the new window to `attachStatus` as well.
        const StatusWindowBuilder build = std::exchange(m_buildStatus, nullptr);
        // The builder was moved into a local because `attachStatus` clears `m_buildStatus`; if the
        // builder's own code calls it, the function being run must not be destroyed. The call here
        // then finds the same window and returns.
        attachStatus(build());
    }
    if (!m_status) return;
    frmStatus& st = *m_status;
    st.ensureLoaded();
    st.cancelImportFlag = false;
    st.setWindowTitle(path);
    st.pbrStatus->hide();
    st.fr->show();
    st.lbl->setText(QStringLiteral("Analyzing file"));
    st.centreOver(parentWidget());
    st.show();
    st.raise();

    // Checked before anything changes: a file that is refused leaves the
    // program as it was.
    auto source = std::make_unique<FileSource>();
    LogFileHead head;
    if (!checkFile(path, *source, &head)) {
        emit readingFinished(false);
        return;
    }

    // From here on the program changes: the measurement stops and the open
    // LOG file is closed first.
    if (m_host.acquisitionRunning()) m_host.stopAcquisition();
    // Closing may ask the user, so the host is asked again afterwards instead of taking the close
    // for granted.
    if (m_host.logFileOpen()) {
        const QString open = m_host.openLogFileName();
        m_host.closeLogFile();
        if (m_host.logFileOpen()) {
            // The user kept the LOG file open: the reading ends here.
            if (m_status) m_status->unload();
            emit readingFinished(false);
            return;
        }
        if (recording::sameFile(open, path)) {
            // That file has its trailer now.
            source = std::make_unique<FileSource>();
            // The first source was opened before the close wrote to the file. Its size and head
            // could be out of date, and the section search starts from the end of the file, so a
            // new source is opened and checked from the start.
            if (!checkFile(path, *source, &head)) {
                emit readingFinished(false);
                return;
            }
        }
    }
    // Questions shown since the window appeared let the user close it. `onStatusUnloaded` ignored
    // that in the Idle state, so the reading is ended here.
    if (!m_status || !m_status->isLoaded()) {
        emit readingFinished(false);
        return;
    }

    m_path = path;
    m_source = std::move(source);
    // Searched before the question is shown, because the "apply settings" box depends on what the
    // trailer holds.
    m_sections = findLogSections(*m_source, m_windowBytes);
    m_header = head.header;
    m_createdDate = head.createdDate;
    m_createdTime = head.createdTime;
    m_dataLines = 0;
    m_skippedLines = 0;
    prepareWaiting();
}

// Empties charts and buffer and leaves the window waiting for "Open". Needs `m_status`, `m_path`,
// `m_sections` and the created date and time to be set. No data line is read yet, so cancelling
// now leaves an empty buffer.
void LogReading::prepareWaiting() {
    frmStatus& st = *m_status;
    if (m_charts) m_charts->clean_up();
    m_host.setRecordPlayEnabled(false);
    m_host.setLogCreated(m_createdDate, m_createdTime);
    m_host.applyStoredPriority();
    st.fr->hide();
    st.pbrStatus->show();

    m_host.setMainCaption(platform::Dialogs::programTitle() + QStringLiteral(" - ") + m_path);
    m_host.logFileTaken(m_path);
    m_buffer.cleanXY();
    m_buffer.setRows(0);
    for (int k = 0; k <= recording::kMaxAdvRows; ++k) m_buffer.setAdvPoints(k, 0);

    st.show();
    // The bar takes an int, so 5000000000 lines become a maximum of 2000000000. The lower bound of
    // 1 matters because Qt shows a range of 0 to 0 as a busy indicator.
    st.pbrStatus->setRange(0, static_cast<int>(std::clamp<qint64>(m_lines, 1, 2000000000)));
    st.pbrStatus->setValue(0);
    st.chkMakeMean->hide();
    st.Pause->setEnabled(false);
    st.setWindowTitle(QStringLiteral("Importing %1 lines from ").arg(m_lines) + m_path);
    // Settings are offered only when the file holds a real settings section.
    st.chkApplySettings->setEnabled(m_sections.settingsApplicable);
    // `loadSections` looks at the check mark and not at whether the box is enabled, so a mark left
    // from an earlier file has to go.
    if (!m_sections.settingsApplicable) st.chkApplySettings->setChecked(false);
    st.chkApplySettings->show();
    st.chkApplySettings->raise();
    st.chkMakeMean->setEnabled(true);
    st.cmdOKMain->setEnabled(true);
    st.cmdOKMain->setFocus();
    st.cancelImportFlag = false;
    st.Gooo = false;
    // From here on, closing the status window ends the reading through `onStatusUnloaded`.
    m_state = State::Waiting;
    m_host.setReading(true);
}

// Runs once per reading, from Waiting. The order matters: the buffer must be free of the
// measurement first, the sections may ask questions, and the reader is built and the timer started
// only when the window has survived them.
void LogReading::startReading() {
    frmStatus& st = *m_status;
    m_state = State::Reading;
    st.Pause->setEnabled(true);
    st.cmdOKMain->setEnabled(false);
    st.chkMakeMean->setEnabled(false);
    st.chkApplySettings->setEnabled(false);

    // The measurement may have been started while the window waited (a
    // start-up "/s", the remote-control port): it stops again, and a LOG file
    // it made is closed, before the rows of the file take the buffer.
    if (m_host.acquisitionRunning()) m_host.stopAcquisition();
    if (m_host.logFileOpen()) {
        m_host.closeLogFile();
        if (m_host.logFileOpen()) {
            // No reader exists yet, so `finish` skips the reader's results and only tidies up.
            finish(true);
            return;
        }
        m_host.setRecordPlayEnabled(false);
    }

    loadSections();
    // A question of the sections may have seen the window closed.
    if (m_state != State::Reading) return;
    // A window closed during a question leaves the state at Reading, since `onStatusUnloaded`
    // relies on the next slice to notice. No slice is scheduled yet, so the check has to be made
    // here.
    if (!m_status || !m_status->isLoaded()) {
        finish(true);
        return;
    }

    const ColumnMap map = ColumnMap::fromHeader(m_header);
    // Cleared before the rows arrive, so a reading cancelled later does not leave the previous
    // comments beside the new rows.
    m_comments.clear();
    m_host.commentsReplaced();
    if (m_charts) m_charts->prepareForImport();
    m_status->cancelImportFlag = false;
    m_host.setStatusPanel(kCounts, QString());
    m_host.setStatusPanel(kConnectTime, QString());
    // The reader works on `*m_source` and the buffer by reference, so the source has to live at
    // least as long as the reader.
    m_reader = std::make_unique<LogDataReader>(*m_source, m_buffer, map, m_windowBytes);
    m_rowsDrawn = 0;
    m_pointsDrawn.fill(0);
    // -1 stands for no unit count passed on yet, so the first count the reader finds, even 0,
    // reaches the host.
    m_unitsShown = -1;
    m_sliceTimer.start();
}

// Takes each section's lines off `m_lines`, so that progress compares data lines with data lines.
// Questions may run the event loop, so `m_status` is tested again before the settings.
void LogReading::loadSections() {
    // The owners take the texts in memory; no section becomes a file.
    m_lines -= sectionLines(m_sections.advancedData);
    if (m_sections.hasAdvancedData() && m_readers.advanced) {
        m_readers.advanced->loadAdvancedSection(m_sections.advancedData, m_path);
    }
    m_lines -= sectionLines(m_sections.script);
    if (m_sections.hasScript() && m_readers.script) {
        // A script can start programs: it is taken only when the user agrees.
        platform::MessageRequest ask;
        ask.text = QStringLiteral("The LOG file ") + m_path +
                   QStringLiteral(
                       " holds a script. Scripts can start programs and send commands "
                       "to the devices.\r\nLoad this script?");
        ask.buttons = platform::MessageButtons::YesNo;
        ask.icon = platform::MessageIcon::Question;
        // With "No" as the default, a reflexive Enter does not load the script.
        ask.defaultButton = platform::Answer::No;
        if (m_dialogs.message(parentWidget(), ask) == platform::Answer::Yes) {
            m_readers.script->adoptScriptSection(m_sections.script, m_path);
        }
    }
    if (m_status && m_status->chkApplySettings->isChecked()) {
        m_lines -= sectionLines(m_sections.settings);
        if (m_sections.hasSettings() && m_readers.settings) {
            m_readers.settings->applySettingsSection(m_sections.settings, m_path);
        }
    }
}

// Does one portion of reading, then either ends the reading, parks it as Paused, or arms the timer
// for the next portion. Cancel and pause are looked at only on entry, so a portion once begun runs
// to its end.
void LogReading::slice() {
    if (m_state != State::Reading || !m_reader) return;
    if (!m_status || !m_status->isLoaded() || m_status->cancelImportFlag) {
        finish(true);
        return;
    }
    if (m_status->PauseFlag) {
        // The timer is not started again; `onPause` or the closing of the window takes over from
        // here.
        m_state = State::Paused;
        return;
    }
    QElapsedTimer clock;
    clock.start();
    bool halved = false;
    LogDataReader::Stop stop = LogDataReader::Stop::Budget;
    // The clock is looked at once per step, so a slice can overrun `kSliceMs` by one step. With no
    // line limit a step is 64 lines; a limit of 10 makes it 10, and the loop ends after one pass.
    const int step = m_sliceLines > 0 ? std::min(m_sliceLines, 64) : 64;
    int lines = 0;
    do {
        stop = m_reader->step(step);
        lines += step;
        // Remembered separately, because a later step in the same slice overwrites `stop`.
        if (stop == LogDataReader::Stop::Halved) halved = true;
    } while ((stop == LogDataReader::Stop::Budget || stop == LogDataReader::Stop::Halved) &&
             clock.elapsed() < kSliceMs && (m_sliceLines <= 0 || lines < m_sliceLines));
    m_dataLines = m_reader->dataLines();
    m_skippedLines = m_reader->skippedLines();
    if (m_reader->installedUnits() >= 0 && m_reader->installedUnits() != m_unitsShown) {
        m_unitsShown = m_reader->installedUnits();
        m_host.setInstalledUnits(m_unitsShown);
    }
    if (halved) {
        // The pens hold halved rows now; they are built again from the buffer.
        if (m_charts) m_charts->rebuildPens();
        // The rebuilt pens hold every row of the buffer, so the counters must follow. With 8000
        // rows drawn and 4000 left after halving, an old counter would keep `drawNewData` silent
        // until the buffer grew past 8000 again.
        m_rowsDrawn = m_buffer.Rows();
        for (int k = 1; k <= recording::kMaxAdvRows; ++k) {
            m_pointsDrawn[static_cast<std::size_t>(k)] = m_buffer.AdvPoints(k);
        }
    }
    showProgress();
    // With the box unchecked the counters stand still; checking it later draws all rows gathered
    // meanwhile in one call.
    if (m_status->ChartOnImport->isChecked()) drawNewData();
    // Tested after progress and drawing, so the last portion is shown before the reading ends.
    if (stop == LogDataReader::Stop::DataEnd || stop == LogDataReader::Stop::TextEnd) {
        finish(false);
        return;
    }
    m_sliceTimer.start();
}

void LogReading::showProgress() {
    m_host.setStatusPanel(kCounts, QStringLiteral("Counts: %1").arg(m_dataLines));
    frmStatus& st = *m_status;
    // The estimate can be lower than the real number of lines; the bar then stays at its maximum
    // while the caption goes on counting.
    st.pbrStatus->setValue(
        static_cast<int>(std::clamp<qint64>(m_dataLines, 0, st.pbrStatus->maximum())));
    st.setWindowTitle(m_path + QStringLiteral(" (%1/%2)").arg(m_dataLines).arg(m_lines));
}

// Draws what was added since the last call and moves the counters on, so no row or point is drawn
// twice.
void LogReading::drawNewData() {
    if (!m_charts || m_charts->NrChilds() == 0) return;
    // Rows up to `Rows` are final: a data line only ever takes the row behind.
    const int rows = m_buffer.Rows();
    if (rows > m_rowsDrawn) {
        // The arguments are a count and a first row: with 100 rows drawn and 130 in the buffer the
        // call is `drawRows(30, 101)`.
        m_charts->drawRows(rows - m_rowsDrawn, m_rowsDrawn + 1);
        m_rowsDrawn = rows;
    }
    for (int k = 1; k <= recording::kMaxAdvRows; ++k) {
        int& drawn = m_pointsDrawn[static_cast<std::size_t>(k)];
        const int points = m_buffer.AdvPoints(k);
        if (points > drawn) {
            // Here the arguments are first and last point, not a count: 5 drawn and 8 present
            // gives points 6 to 8.
            m_charts->drawFitPoints(k, drawn + 1, points);
            drawn = points;
        }
    }
}

// The common way out once "Open" was pressed, for a full reading as for a cancelled one.
// Everything wanted from the reader and the source must be taken before `end` destroys them.
void LogReading::finish(bool cancelled) {
    m_sliceTimer.stop();
    // Null when the reading stopped before the data lines began.
    if (m_reader) {
        m_dataLines = m_reader->dataLines();
        m_skippedLines = m_reader->skippedLines();
        if (m_reader->installedUnits() >= 0) m_host.setInstalledUnits(m_reader->installedUnits());
        if (m_reader->hasStart()) {
            m_host.setMeasurementStart(m_reader->startDate(), m_reader->startTime());
        }
    }
    // A cancelled reading takes no comments. A file that was never closed
    // (the program ended by a crash) has them in the recording's journal.
    QString journal;
    if (!cancelled) {
        readLogComments(m_sections.comments, m_comments, m_dc);
        // The journal is consulted only without a complete comments section. A section that is
        // there but empty means the file has no comments, and the journal is left alone.
        if (!m_sections.commentsSection) {
            journal = readJournalComments(m_journalFolder, m_path, m_createdDate, m_createdTime,
                                          m_comments, m_dc);
        }
    }
    m_host.commentsReplaced();
    m_host.setStatusPanel(kCounts, QStringLiteral("Counts: %1 ").arg(m_dataLines));
    QString note;
    // A read failure takes precedence over the count of skipped lines; a journal note is appended
    // to either.
    if (m_reader && m_reader->readFailed()) {
        // The rows before the failure are kept; the user learns where it stopped.
        note = QStringLiteral("Error trying to access ") + m_path + QStringLiteral(": ") +
               m_source->errorString() +
               QStringLiteral(" - read up to data line %1").arg(m_dataLines);
    } else if (m_skippedLines > 0) {
        note = QStringLiteral("%1 unreadable lines skipped in ").arg(m_skippedLines) + m_path;
    }
    if (!journal.isEmpty()) {
        const int n = m_comments.CommentCount();
        const QString taken =
            QStringLiteral("LOG file not closed: its comments (%1) taken from %2").arg(n).arg(journal);
        qInfo().noquote() << "logfiles:" << taken;
        note = note.isEmpty() ? taken : note + QStringLiteral("; ") + taken;
    }
    if (!note.isEmpty()) {
        m_host.setStatusPanel(kStatus, note);
        if (m_status && m_status->isLoaded()) m_status->setWindowTitle(note);
    }
    if (m_charts) m_charts->finishImport();
    if (m_status && m_status->isLoaded()) m_status->FadeAway();
    end(!cancelled);
}

// The reader goes before the source it refers to. The state is Idle before the host and the
// listeners hear of it, so a slot on `readingFinished` can open the next file at once without
// being refused.
void LogReading::end(bool complete) {
    m_sliceTimer.stop();
    m_reader.reset();
    m_source.reset();
    m_state = State::Idle;
    m_host.setReading(false);
    emit readingFinished(complete);
}

void LogReading::onStatusUnloaded() {
    switch (m_state) {
        case State::Waiting:
            // Cancel at the "Open" question: the buffer stays empty.
            end(false);
            break;
        // No slice is scheduled during a pause, so nothing else would notice the closed window.
        case State::Paused:
            finish(true);
            break;
        case State::Reading:
            // The next slice stops; a question of the sections may still be open.
            break;
        case State::Idle:
            break;
    }
}

// Pausing needs nothing here, because the next slice sees `PauseFlag`. If the user resumes before
// that slice ran, the state is still Reading and the timer still armed, so there is nothing to
// restart.
void LogReading::onPause(bool paused) {
    if (!paused && m_state == State::Paused) {
        m_state = State::Reading;
        m_sliceTimer.start();
    }
}

// The first line of the chosen file, not its name, decides how it is handled. Ways out before
// `OpenLog_open` emit no `readingFinished`, as no reading was begun.
void LogReading::mnuOpenLog_Click() {
    if (refuseWhileReading()) return;
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = QStringLiteral("Open Communications Log File");
    request.filter = QStringLiteral("Text files (*.TXT)|*.txt");
    request.startPath = shell::FolderOfPath(
        m_store.read(shell::keys::kLogFileList, QStringLiteral("1"), QString()));
    const QString path = m_dialogs.fileName(parentWidget(), request);
    if (path.isEmpty()) return;

    switch (logFileType(readFirstLine(path))) {
        case LogFileType::Log:
            OpenLog_open(path);
            return;
        case LogFileType::InstrumentExport: {
            // An earlier conversion is replaced only when the user says so.
            const QString target =
                platform::askBeforeReplace(m_dialogs, parentWidget(), conversionTarget(path),
                                           [&path] { return freeConversionTarget(path); });
            // An empty target means the user gave up at the question about the earlier conversion.
            if (target.isEmpty()) return;
            ConversionSettings settings;
            settings.dc = m_dc;
            settings.now = QDateTime::currentDateTime();
            // Without a primary screen the settings keep their own default sizes.
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                settings.screenWidthTwips = screen->geometry().width() * frmStatus::kTwipsPerPixel;
                settings.screenHeightTwips =
                    screen->geometry().height() * frmStatus::kTwipsPerPixel;
            }
            QString error;
            if (!ConvertToLog(path, target, settings, nullptr, &error)) {
                platform::MessageRequest failed;
                failed.text = QStringLiteral("File error !\r\n") + error;
                failed.icon = platform::MessageIcon::Critical;
                m_dialogs.message(parentWidget(), failed);
                return;
            }
            // The converted file goes through the same checks and the same "Open" question as any
            // other LOG file.
            OpenLog_open(target);
            return;
        }
        case LogFileType::Unknown: {
            platform::MessageRequest message;
            message.text = QStringLiteral("File type not recognized!");
            message.icon = platform::MessageIcon::Critical;
            m_dialogs.message(parentWidget(), message);
            return;
        }
    }
}

}  // namespace logfiles
