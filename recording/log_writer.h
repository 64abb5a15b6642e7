#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include "recording/acquisition_state.h"
#include "recording/data_buffer.h"
#include "recording/row_consumers.h"
#include "shell/number_text.h"

class QIODevice;

namespace recording {

// Dates and times in LOG files: fixed forms with a four-digit year, so that a
// file reads back the same on any locale.
inline const QString kLogDateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString kLogTimeFormat = QStringLiteral("HH:mm:ss");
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
// digits), so that a fit value of -4.56 stays -4.56 rather than losing a unit
// in its last decimal.
float truncatedTo(float value, int decimals);

// Appends the data line of row `row` (without line end) to `line`, in the
// file's bytes: the counter, the row time, 16 values per unit, one five-field
// group per advanced-data row and a final TAB. Each pending advanced-data row
// writes its newest point and is no longer pending afterwards; the others write
// blank fields.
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
class LogWriter {
public:
    LogWriter(const Clock& clock, const shell::DecimalChars& dc);
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Resets `Counts` and `Rows`, creates (or empties) the file, writes the
    // creation line and the column header and clears the advanced-data pending
    // flags. Returns false when the file cannot be created or its head not be
    // written; no LOG file is open then. The window-side steps (floppy question,
    // comments, history, caption, menus, charts) belong to the caller.
    bool makeNewLOGFile(const QString& path, int installedUnits, DataBuffer& buffer,
                        AcquisitionState& acquisition);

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

    // One line with CR LF; false when no file is open or the write failed.
    bool writeLine(const QString& text);
    bool writeStartLine(const QDateTime& when) { return writeLine(startLine(when)); }
    bool writeDataLine(DataBuffer& buffer, int row, qint32 counts, int installedUnits,
                       int advCount);
    // The trailer with its final empty line, to the open LOG file.
    bool WriteLogTrailer(const TrailerSources& sources);
    void close();

private:
    bool writeBytes(const QByteArray& bytes);

    const Clock& m_clock;
    shell::DecimalChars m_dc;
    QFile m_file;
    QString m_logFileName;
    QString m_createdDate;
    QString m_createdTime;
    QByteArray m_line;  // reused for every data line
};

}  // namespace recording
