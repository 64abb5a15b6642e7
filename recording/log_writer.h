#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QString>
#include <deque>
#include <functional>

#include "recording/acquisition_state.h"
#include "recording/data_buffer.h"
#include "recording/row_consumers.h"
#include "shell/number_text.h"

class QIODevice;

namespace recording {

// Dates and times in LOG files and reports: the locale's short date, with
// its year in four digits, and its long time without the time zone, in Latin
// digits ("14.12.2026" and "22:35:27" on a German locale, "12/14/2026" and
// "10:35:27 PM" on a US one). Readers keep them as texts, so a file of any
// locale, and one of the ISO forms written before, reads back.
QString logDateFormat(const QLocale& locale = QLocale());
QString logTimeFormat(const QLocale& locale = QLocale());
QString logDateText(const QDateTime& when);
QString logTimeText(const QDateTime& when);

// "Created: " / "Start: ", the date, TAB, the time.
QString creationLine(const QDateTime& when);
QString startLine(const QDateTime& when);

// "counter", "t[min]", #u"ch"i for every unit and channel, then 64 groups of
// "X(Fit"k")" and "Fit"k"a"1..4, each name behind a TAB, and a final TAB. Units
// beyond the 20 whose columns fit the buffer are left out, as in the data lines.
QString columnHeader(int installedUnits);

// A path on a floppy drive, named with a lower-case drive letter.
bool isFloppyPath(const QString& path);

// The value truncated toward zero to `decimals` decimals, as a 32-bit float.
// The single's binary noise is rounded away first (at seven significant
// digits), so that a time of 4.56 stays 4.56 rather than losing a unit in its
// last decimal.
float truncatedTo(float value, int decimals);

// Appends the data line of row `row` (without line end) to `line`, in the
// file's bytes: the counter, the row time (truncated to 4 decimals), 16 values
// per unit, one five-field group per advanced-data row and a final TAB. Each
// pending advanced-data row writes its newest point (its time truncated to 3
// decimals, its four values with seven significant digits like the channels)
// and is no longer pending afterwards; the others write blank fields.
void appendDataLine(QByteArray& line, DataBuffer& buffer, int row, qint32 counts,
                    int installedUnits, int advCount, const shell::DecimalChars& dc);

// Trailer sections "[Comments]" to "[Script End]" in Windows-1252 with CR LF;
// the LOG file's own trailer ends with one more empty line, the autosave copy's
// does not.
QByteArray trailerBytes(const TrailerSources& sources, bool finalEmptyLine);

// Writes the trailer, with its final empty line, to an open output file.
// Returns false when the write failed.
bool WriteLogTrailer(QIODevice& out, const TrailerSources& sources);

// The LOG file open for writing. Every line goes to the operating system at
// once (the file is unbuffered and each line is one write), so a crash of the
// program loses no line already written; a line that fails half-way is cut off
// again, so the file never holds a half line.
//
// A line that cannot be written (a full disk, a drive that went away) is kept,
// in order, with every line after it; each later line first tries to write the
// kept ones, so the file gets every row once and in order as soon as it takes
// lines again. The lines kept are bounded by what the data buffer holds (its
// rows and its bytes); rows beyond that bound are counted and reported as not
// kept. The user hears of the first line kept, of a full backlog and of the
// backlog written (the program log, and the notice handler that the window
// side sets). A file closed with lines still kept leaves them in a rescue file
// that reads back as a LOG file, and says where.
class LogWriter {
public:
    // Kept lines at most: the rows of the data buffer, and no more bytes
    // than the buffer's own channel tables take.
    static constexpr int kBacklogLines = kMaxRow;
    static constexpr qint64 kBacklogBytes =
        qint64(sizeof(float)) * (kMaxColumn * kMaxSubIndex + 1) * kRowCapacity;

    LogWriter(const Clock& clock, const shell::DecimalChars& dc);
    virtual ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Resets `Counts` and `Rows`, creates (or empties) the file, writes the
    // creation line and the column header (and, while an acquisition is
    // active, the "Start: " line of its `startTime`) and clears the
    // advanced-data pending flags. Returns false when the file cannot be
    // created or its head not be written, with the system's reason in `why`;
    // no LOG file is open then. The window-side steps (floppy question,
    // comments, history, caption, menus, charts) belong to the caller.
    bool makeNewLOGFile(const QString& path, int installedUnits, DataBuffer& buffer,
                        AcquisitionState& acquisition, QString* why = nullptr);

    // Save as: the recording goes on in the file at `path`, which already holds
    // the head and the lines written so far. Nothing is written now; `Counts`,
    // `Rows` and the creation texts stay. False when the file cannot be opened
    // for appending; no LOG file is open then.
    bool continueIn(const QString& path);

    // `hlogfile` is not 0: a LOG file is open for writing.
    bool isOpen() const { return m_file.isOpen(); }
    bool LogOpenForWriting() const { return m_file.isOpen(); }
    const QString& LogFileName() const { return m_logFileName; }
    void setLogFileName(const QString& path) { m_logFileName = path; }
    const QString& LogCreatedDate() const { return m_createdDate; }
    const QString& LogCreatedTime() const { return m_createdTime; }
    // A LOG file read back brings its own creation date and time.
    void setLogCreated(const QString& date, const QString& time) {
        m_createdDate = date;
        m_createdTime = time;
    }
    const shell::DecimalChars& decimalChars() const { return m_dc; }

    // One line with CR LF; false when no file is open or the line could not be
    // written now (it is kept then, see above).
    bool writeLine(const QString& text);
    bool writeStartLine(const QDateTime& when) { return writeLine(startLine(when)); }
    bool writeDataLine(DataBuffer& buffer, int row, qint32 counts, int installedUnits,
                       int advCount);
    // The trailer with its final empty line, to the open LOG file. The kept
    // lines go first; false, with nothing written, while any of them cannot.
    bool WriteLogTrailer(const TrailerSources& sources);
    // Writes the lines kept so far; true when none is left.
    bool writeBacklog();
    // Closes the file; lines still kept go to the rescue file.
    void close();

    // The lines kept, and the rows among them; the rows that could not even be
    // kept since the last report.
    bool hasBacklog() const { return !m_backlog.empty(); }
    int backlogRows() const { return m_backlogRows; }
    int droppedRows() const { return m_droppedRows; }
    // The kept lines, in order, as the file would hold them.
    QByteArray backlogBytes() const;
    // Save as took the kept lines into the new file: they count as written.
    void backlogSavedIn(const QString& path);

    // Who shows the notices to the user beside the program log (the status
    // bar); null: the program log only.
    void setNoticeHandler(std::function<void(const QString&)> handler) {
        m_notice = std::move(handler);
    }
    // Tells a notice about the recording's files where the writer's own go.
    void notify(const QString& text) const;
    // Where a closed file's kept lines go: this folder, else the system's
    // temporary folder. Empty: the temporary folder only.
    void setRescueFolder(const QString& folder) { m_rescueFolder = folder; }
    // The rescue file of the last close that needed one; "" when none did.
    const QString& rescueFile() const { return m_rescueFile; }

protected:
    // Appends `bytes` to the open file. False, with the reason, when not all of
    // them were written (the caller cuts a partial line off again).
    virtual bool put(const QByteArray& bytes, QString& why);
    QFile& file() { return m_file; }

private:
    struct KeptLine {
        QByteArray bytes;
        bool row;
    };
    bool writeBytes(const QByteArray& bytes, QString* why = nullptr);
    bool writeOrKeep(const QByteArray& bytes, bool row);
    void keep(const QByteArray& bytes, bool row, const QString& why);
    void rescueBacklog();
    // "; <n> later rows could not be kept ...", for the notices.
    QString droppedText() const;

    const Clock& m_clock;
    shell::DecimalChars m_dc;
    QFile m_file;
    QString m_logFileName;
    QString m_createdDate;
    QString m_createdTime;
    QByteArray m_line;  // reused for every data line
    QByteArray m_head;  // creation line and column header of the file

    std::deque<KeptLine> m_backlog;
    qint64 m_backlogSize = 0;
    int m_backlogRows = 0;
    int m_droppedRows = 0;
    std::function<void(const QString&)> m_notice;
    QString m_rescueFolder;
    QString m_rescueFile;
};

}  // namespace recording
