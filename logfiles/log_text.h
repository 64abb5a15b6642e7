#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The LOG file as the reader takes it: the bytes of the whole file, one
// character per byte (Windows-1252), lines ended by CR LF. A lone CR or LF
// belongs to its line.
namespace logfiles {

// The line that starts at `from`: [from, *lineEnd) without its CR LF; returns
// the position behind the CR LF, or -1 when no CR LF follows (the rest of the
// text is no complete line).
qsizetype nextCrLfLine(const char* data, qsizetype size, qsizetype from, qsizetype* lineEnd);
inline qsizetype nextCrLfLine(const QByteArray& text, qsizetype from, qsizetype* lineEnd) {
    return nextCrLfLine(text.constData(), text.size(), from, lineEnd);
}

// Line 2, the column header, without its CR LF; empty when the text has no
// complete second line. A view into `text`: valid while `text` is unchanged.
QByteArray headerLine(const QByteArray& text);

// The number of CR LF pairs, plus one when the text does not end with CR LF
// (as `CountLines` counts a text).
qint64 countCrLfLines(const char* data, qsizetype size);
inline qint64 countCrLfLines(const QByteArray& text) {
    return countCrLfLines(text.constData(), text.size());
}

// What the reader checks of a file before it changes anything in the program.
struct LogFileHead {
    enum class Verdict {
        Readable,       // a LOG file with lines to read
        NotLogFile,     // line 1 does not begin with "Created: "
        Empty,          // no complete line behind the header, and a small file
        NeedsEstimate,  // no complete line behind the header of a large file: ask for a count
    };
    Verdict verdict = Verdict::NotLogFile;
    // Line 1 from its tenth character up to the first TAB, and after that TAB.
    QString createdDate;
    QString createdTime;
    // The line count estimate: the counted lines less the creation line, the
    // header and the last line.
    qint64 lineEstimate = 0;
    // The default of the estimate prompt: a line for every 120 bytes.
    qint64 suggestedEstimate = 0;
};

inline constexpr qint64 kSmallFileBytes = 10000;
inline constexpr qint64 kLargeFileBytes = 100000;

LogFileHead inspectLogText(const QByteArray& text);

// Reads the whole file into `text` in one piece (nothing more is held while
// reading). False with `error` set when it cannot be opened or read; `text`
// is then empty.
bool readWholeFile(const QString& path, QByteArray* text, QString* error = nullptr);

}  // namespace logfiles
