/*
 * Builds the text of a LOG file (creation line, column header, data lines, trailer) and writes it
 * to disk. The functions outside the class turn dates, buffer rows and trailer sources into text
 * or bytes; LogWriter passes its lines to writeOrKeep(), which writes them at once or queues them
 * in m_backlog when the write fails. A later line first retries the queue, so kept lines reach the
 * file in the order of the calls. makeNewLOGFile() or continueIn() must succeed before lines are
 * accepted, and close() settles what is still queued, in a rescue file if need be.
 */
#include "recording/log_writer.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/whole_file.h"
#include "recording/log_files.h"
#include "shell/codepage.h"

namespace recording {

namespace {
QString rowsText(int n) {
    return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n);
}

const QChar kTab = QLatin1Char('\t');
const QByteArray kCrLf = QByteArrayLiteral("\r\n");
// Single-precision values: seven significant digits.
constexpr int kSingleDigits = 7;

void appendLine(QByteArray& out, const QString& line) {
    out += shell::toCp1252(line);
    out += kCrLf;
}

// A null writer leaves the section empty; trailerBytes() still writes the markers around it.
void appendSection(QByteArray& out, const SectionWriter* writer) {
    if (!writer) return;
    QStringList lines;
    writer->writeSection(lines);
    for (const QString& line : lines) appendLine(out, line);
}
}  // namespace

// Widens only an unquoted run of exactly two y: "dd.MM.yy" becomes "dd.MM.yyyy", while a run of
// any other length is copied as it stands.
QString logDateFormat(const QLocale& locale) {
    // A two-digit year would leave the century to the reader's guess.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString out;
    bool quoted = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c.category() == QChar::Other_Format) {
            // Marks of the writing direction are no characters of the file.
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'') || quoted || c != QLatin1Char('y')) {
            // Quoted text is literal in a Qt format, so a y inside it is no year field. A doubled
            // quote toggles twice and leaves the state unchanged.
            if (c == QLatin1Char('\'')) quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        int n = 0;
        for (; i < format.size() && format.at(i) == c; ++i) ++n;
        out += QString(n == 2 ? 4 : n, c);
    }
    return out;
}

// Copies the locale's long format without its unquoted t, so "HH:mm:ss t" ends up as "HH:mm:ss".
QString logTimeFormat(const QLocale& locale) {
    // The zone's name would change with the season, and the reader has no
    // use for it.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if ((!quoted && c == QLatin1Char('t')) || c.category() == QChar::Other_Format) continue;
        out += c;
    }
    // A zone written as "(t)" has lost its t by now and leaves an empty pair of brackets;
    // simplified() then removes the blank that stood before it.
    out.remove(QLatin1String("()"));
    return out.simplified();
}

// The C locale writes the digits and the names, so that every character of
// the text is one byte of the file's code page.
QString logDateText(const QDateTime& when) { return QLocale::c().toString(when, logDateFormat()); }
QString logTimeText(const QDateTime& when) { return QLocale::c().toString(when, logTimeFormat()); }

QString creationLine(const QDateTime& when) {
    return QStringLiteral("Created: ") + logDateText(when) + kTab + logTimeText(when);
}

QString startLine(const QDateTime& when) {
    return QStringLiteral("Start: ") + logDateText(when) + kTab + logTimeText(when);
}

// The names follow the field order of appendDataLine(), so a change to one needs the same change
// in the other. The fit groups are written up to kMaxAdvRows here, whereas a data line holds only
// as many as its advCount asks for and may therefore be shorter than the header.
QString columnHeader(int installedUnits) {
    QString header = QStringLiteral("counter\tt[min]");
    const int units = storableUnits(installedUnits);
    for (int u = 1; u <= units; ++u) {
        for (int i = 1; i <= kChannelsPerUnit; ++i) {
            header += QStringLiteral("\t#%1ch%2").arg(u).arg(i);
        }
    }
    for (int k = 1; k <= kMaxAdvRows; ++k) {
        header += QStringLiteral("\tX(Fit%1)").arg(k);
        for (int i = 1; i <= 4; ++i) header += QStringLiteral("\tFit%1a%2").arg(k).arg(i);
    }
    header += kTab;
    return header;
}

bool isFloppyPath(const QString& path) {
    return path.contains(QLatin1String("a:")) || path.contains(QLatin1String("b:"));
}

float truncatedTo(float value, int decimals) {
    return static_cast<float>(shell::cutDecimals(value, decimals, kSingleDigits));
}

// Sizes the line for its longest possible form, writes through a raw pointer and cuts off the
// unused rest at the end. It also changes the buffer: the pending flags of the groups it covers
// are cleared, so building the same row twice gives different text.
void appendDataLine(QByteArray& line, DataBuffer& buffer, int row, qint32 counts,
                    int installedUnits, int advCount, const shell::DecimalChars& dc) {
    const int units = storableUnits(installedUnits);
    // Clamped to 0..kMaxAdvRows: -1 gives no groups, and a count above the limit gives kMaxAdvRows
    // of them.
    const int groups = advCount < 0 ? 0 : (advCount > kMaxAdvRows ? kMaxAdvRows : advCount);
    const char decimal = dc.decimal.toLatin1();
    // Every field is a TAB and at most one number text; the numbers are written
    // straight into the line's bytes.
    constexpr int kFieldRoom = 1 + shell::kNumberTextCapacity;
    // Kept as an offset because resize() may move the bytes; the pointers are taken only
    // afterwards and stay valid until the final resize().
    const int start = line.size();
    // The 3 stands for the counter, the row time and the final TAB; each fit group adds five
    // fields, its time and four values. A field added below must be counted here too, or the
    // pointer runs past the end.
    line.resize(start + kFieldRoom * (3 + kChannelsPerUnit * units + 5 * groups));
    char* const begin = line.data();
    char* out = begin + start;
    auto tab = [&out] { *out++ = '\t'; };
    auto single = [&out, decimal](float v) {
        out = shell::writeNumberText(out, v, kSingleDigits, decimal);
    };
    auto cut = [&out, decimal](float v, int decimals) {
        out = shell::writeCutNumberText(out, v, decimals, kSingleDigits, kSingleDigits, decimal);
    };

    // The counter is the first field and has no TAB before it. to_chars() writes no terminating
    // zero, so the returned pointer is where the next byte goes.
    out = std::to_chars(out, out + shell::kNumberTextCapacity, counts).ptr;
    tab();
    cut(buffer.RowTime(row), 4);
    for (int u = 1; u <= units; ++u) {
        for (int j = 1; j <= kColumnsPerUnit; ++j) {
            for (int s = 1; s <= kMaxSubIndex; ++s) {
                tab();
                // Units lie one after another in the buffer: the first column of unit 2 is
                // kColumnsPerUnit + 1.
                single(buffer.RawData(kColumnsPerUnit * (u - 1) + j, s, row));
            }
        }
    }
    for (int k = 1; k <= groups; ++k) {
        const int column = advancedColumn(units, k);
        // The column test keeps the read inside the buffer when the units already take up most of
        // its columns; such a group is written blank.
        if (buffer.AdvPending(k) && column <= kMaxColumn) {
            const int point = buffer.AdvPoints(k);
            tab();
            cut(buffer.AdvancedTime(k, point), 3);
            // The values whole, as the channels: a slope of 0.00058 would be
            // 0 at three decimals.
            for (int s = 1; s <= kMaxSubIndex; ++s) {
                tab();
                single(buffer.RawData(column, s, point));
            }
        } else {
            // Five blank fields, as many as a filled group has, so that the groups after it keep
            // their columns. The size less one leaves out the terminating zero.
            static constexpr char kBlank[] = "\t    \t    \t    \t    \t    ";
            std::memcpy(out, kBlank, sizeof kBlank - 1);
            out += sizeof kBlank - 1;
        }
        // Cleared for blank groups as well. A point thus appears in one data line only, and the
        // group stays blank until the flag is set again.
        buffer.setAdvPending(k, false);
    }
    tab();
    line.resize(static_cast<int>(out - begin));
}

// All section markers are written even when a source is null. copyLogLines() leaves out everything
// from "[Comments]" to "[Script End]", so these two must stay the first and the last marker.
QByteArray trailerBytes(const TrailerSources& sources, bool finalEmptyLine) {
    QByteArray out;
    out += "[Comments]\r\n";
    if (sources.comments) {
        const int count = sources.comments->CommentCount();
        for (int j = 1; j <= count; ++j) {
            appendLine(out, sources.comments->Comment(j, 0) + kTab +
                                sources.comments->Comment(j, 1) + kTab +
                                sources.comments->Comment(j, 2));
        }
    }
    out += "[Comments End]\r\n";
    out += "[Advanced data]\r\n";
    appendSection(out, sources.advancedData);
    out += "[Advanced data End]\r\n";
    out += "[Settings]\r\n";
    appendSection(out, sources.settings);
    out += "[Settings End]\r\n";
    out += "[Script]\r\n";
    appendSection(out, sources.script);
    out += "[Script End]\r\n";
    if (finalEmptyLine) out += kCrLf;
    return out;
}

bool WriteLogTrailer(QIODevice& out, const TrailerSources& sources) {
    const QByteArray bytes = trailerBytes(sources, true);
    return out.write(bytes) == bytes.size();
}

LogWriter::LogWriter(const Clock& clock, const shell::DecimalChars& dc) : m_clock(clock), m_dc(dc) {
    // Reserved, so that emptying it for the next line keeps the room.
    m_line.reserve(16384);
}

// During destruction the virtual put() resolves to this class's own version, so a derived class
// that needs its override for the last lines must call close() in its own destructor.
LogWriter::~LogWriter() { close(); }

// Counts and Rows are reset before the file is opened, so they are 0 even when this returns false;
// m_logFileName then names the new path already, while the creation texts are still the old ones.
bool LogWriter::makeNewLOGFile(const QString& path, int installedUnits, DataBuffer& buffer,
                               AcquisitionState& acquisition, QString* why) {
    // Must come before m_logFileName and m_head change: lines still kept belong to the old file,
    // and its rescue file is named and headed from these two.
    close();
    m_logFileName = path;
    acquisition.Counts = 0;
    buffer.setRows(0);

    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (why) *why = m_file.errorString();
        return false;
    }
    const QDateTime now = m_clock.now();
    QByteArray head;
    appendLine(head, creationLine(now));
    appendLine(head, columnHeader(installedUnits));
    // A file begun while a measurement runs (a script's new LOG file) gets
    // that measurement's start, from which its rows' times count.
    QByteArray start;
    if (acquisition.active) appendLine(start, startLine(acquisition.startTime));
    if (!writeBytes(head + start, why)) {
        m_file.close();
        return false;
    }
    // Set only once the head is on disk, and without the start line. rescueBacklog() puts it
    // before the kept lines.
    m_head = head;
    m_createdDate = logDateText(now);
    m_createdTime = logTimeText(now);
    for (int k = 1; k <= kMaxAdvRows; ++k) buffer.setAdvPending(k, false);
    return true;
}

// close() deals with the backlog of the old file first. A caller that has already copied the kept
// lines into the new file must call backlogSavedIn() before this, or they are written a second
// time.
bool LogWriter::continueIn(const QString& path) {
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return false;
    }
    m_logFileName = path;
    return true;
}

bool LogWriter::put(const QByteArray& bytes, QString& why) {
    // Cleared first, so that an error left by an earlier call is not reported as the reason for
    // this one.
    errno = 0;
    if (m_file.write(bytes) == bytes.size()) return true;
    // The system's own reason ("No space left on device"); the file's error
    // text of an unbuffered write does not carry it.
    const int error = errno;
    why = error != 0 ? qt_error_string(error) : m_file.errorString();
    return false;
}

// Writes all of the bytes or tries to restore the old length: if 40 of 100 bytes went in at
// position 1000, the file is cut back to 1000. A sequential device cannot be cut and is left as it
// is.
bool LogWriter::writeBytes(const QByteArray& bytes, QString* why) {
    if (!m_file.isOpen()) return false;
    const bool seekable = !m_file.isSequential();
    const qint64 before = seekable ? m_file.pos() : 0;
    QString reason;
    if (put(bytes, reason)) return true;
    // A disk that fills up can take part of a line; cut it off so that the
    // next line starts where a reader expects one.
    if (seekable) {
        m_file.resize(before);
        m_file.seek(before);
    }
    if (why) *why = reason;
    return false;
}

// True means that the line and all lines before it were written. False means that it was queued
// or, with no file open or the backlog full, not taken at all.
bool LogWriter::writeOrKeep(const QByteArray& bytes, bool row) {
    if (!m_file.isOpen()) return false;
    // A line never overtakes the lines kept before it.
    if (hasBacklog() && !writeBacklog()) {
        // The backlog is not empty here, so keep() gives no first-line notice and needs no reason.
        keep(bytes, row, QString());
        return false;
    }
    QString why;
    if (writeBytes(bytes, &why)) return true;
    keep(bytes, row, why);
    return false;
}

void LogWriter::keep(const QByteArray& bytes, bool row, const QString& why) {
    // Either limit alone makes the backlog full, the number of lines or the sum of their bytes.
    if (static_cast<int>(m_backlog.size()) >= kBacklogLines ||
        m_backlogSize + bytes.size() > kBacklogBytes) {
        if (!row) return;
        // Only the first row dropped gives a notice; the later ones are just counted until
        // writeBacklog(), backlogSavedIn() or rescueBacklog() reports the total.
        if (m_droppedRows == 0) {
            notify(QStringLiteral("LOG file not written: the room for rows waiting to be written "
                                  "is full (%1); later rows are not kept - %2")
                       .arg(rowsText(m_backlogRows), m_logFileName));
        }
        ++m_droppedRows;
        return;
    }
    const bool first = m_backlog.empty();
    // The byte array is implicitly shared, so the kept copy holds its content when writeDataLine()
    // reuses m_line for the next row.
    m_backlog.push_back({bytes, row});
    m_backlogSize += bytes.size();
    if (row) ++m_backlogRows;
    if (first) {
        const QString reason = why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')');
        notify(QStringLiteral("LOG file not written%1: the rows are kept and written as soon as the "
                              "file takes them again - %2")
                   .arg(reason, m_logFileName));
    }
}

// Writes from the front and stops at the first failure. What was written by then has left the
// queue, so the next try starts with the line that failed and repeats none.
bool LogWriter::writeBacklog() {
    if (m_backlog.empty()) return true;
    if (!m_file.isOpen()) return false;
    const int rows = m_backlogRows;
    while (!m_backlog.empty()) {
        const KeptLine& line = m_backlog.front();
        if (!writeBytes(line.bytes)) return false;
        // The counters are brought up to date before pop_front(), which ends the life of the line
        // referred to.
        m_backlogSize -= line.bytes.size();
        if (line.row) --m_backlogRows;
        m_backlog.pop_front();
    }
    QString text =
        QStringLiteral("LOG file written again: %1 that waited written").arg(rowsText(rows));
    if (m_droppedRows > 0) {
        text += droppedText();
        m_droppedRows = 0;
    }
    notify(text + QStringLiteral(" - ") + m_logFileName);
    return true;
}

QByteArray LogWriter::backlogBytes() const {
    QByteArray out;
    out.reserve(static_cast<int>(m_backlogSize));
    for (const KeptLine& line : m_backlog) out += line.bytes;
    return out;
}

// Only clears the queue and reports; the caller must already have put backlogBytes() into the file
// at `path`.
void LogWriter::backlogSavedIn(const QString& path) {
    if (m_backlog.empty() && m_droppedRows == 0) return;
    QString text = QStringLiteral("LOG file saved as %1 with %2 that waited to be written")
                       .arg(path, rowsText(m_backlogRows));
    if (m_droppedRows > 0) text += droppedText();
    m_backlog.clear();
    m_backlogSize = 0;
    m_backlogRows = 0;
    m_droppedRows = 0;
    notify(text);
}

bool LogWriter::writeLine(const QString& text) {
    QByteArray bytes = shell::toCp1252(text);
    bytes += kCrLf;
    return writeOrKeep(bytes, false);
}

bool LogWriter::writeDataLine(DataBuffer& buffer, int row, qint32 counts, int installedUnits,
                              int advCount) {
    // Tested before the line is built, because appendDataLine() clears the pending flags and the
    // points would be lost without a file to take them.
    if (!m_file.isOpen()) return false;
    m_line.resize(0);
    appendDataLine(m_line, buffer, row, counts, installedUnits, advCount, m_dc);
    m_line += kCrLf;
    return writeOrKeep(m_line, true);
}

bool LogWriter::WriteLogTrailer(const TrailerSources& sources) {
    // The trailer ends the data lines: it can only follow the kept ones.
    if (!writeBacklog()) return false;
    // Goes past writeOrKeep(): a trailer that fails is not queued, so the caller has to act on the
    // false.
    return writeBytes(trailerBytes(sources, true));
}

// One last try to write the queue, then the rescue file. A second call finds the file closed and
// does nothing.
void LogWriter::close() {
    if (!m_file.isOpen()) return;
    writeBacklog();
    if (hasBacklog() || m_droppedRows > 0) rescueBacklog();
    m_file.close();
}

// Tries the rescue folder first, then the temporary folder, and stops at the first that takes the
// file. For run1.txt the name asked for is run1-unwritten.txt. The queue is emptied even when both
// fail; the notice then says that the rows are lost.
void LogWriter::rescueBacklog() {
    m_rescueFile.clear();
    QString text = QStringLiteral("LOG file closed with %1 not written").arg(rowsText(m_backlogRows));
    if (hasBacklog()) {
        // The head makes the rescue file a LOG file of its own that reads back.
        const QByteArray bytes = m_head + backlogBytes();
        const QString name = QFileInfo(m_logFileName).completeBaseName() +
                             QStringLiteral("-unwritten.txt");
        QStringList folders;
        if (!m_rescueFolder.isEmpty()) folders << m_rescueFolder;
        folders << QDir::tempPath();
        QString why;
        for (const QString& folder : folders) {
            QDir().mkpath(folder);
            const QString path = freeOutputName(QDir(folder).filePath(name), true);
            if (platform::writeWholeFile(path, bytes, &why)) {
                m_rescueFile = path;
                break;
            }
        }
        text += m_rescueFile.isEmpty()
                    ? QStringLiteral("; they could not be saved anywhere (%1) and are lost").arg(why)
                    : QStringLiteral("; they are in %1").arg(m_rescueFile);
    }
    if (m_droppedRows > 0) text += droppedText();
    notify(text + QStringLiteral(" - ") + m_logFileName);
    m_backlog.clear();
    m_backlogSize = 0;
    m_backlogRows = 0;
    m_droppedRows = 0;
}

// Starts with a semicolon because it is appended to a notice already begun.
QString LogWriter::droppedText() const {
    return m_droppedRows == 1
               ? QStringLiteral("; 1 more row could not be kept and is missing")
               : QStringLiteral("; %1 more rows could not be kept and are missing").arg(m_droppedRows);
}

void LogWriter::notify(const QString& text) const {
    qWarning().noquote() << "recording:" << text;
    if (m_notice) m_notice(text);
}

}  // namespace recording
