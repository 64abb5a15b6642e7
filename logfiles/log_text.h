#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <memory>

// The LOG file as the reader takes it: bytes, one character per byte
// (Windows-1252). The program writes its lines with CR LF; a line also ends at
// a lone LF or a lone CR, so that a file that passed through another system's
// editor reads as well.
//
// The reader never holds the whole file: it reads it through a window of a
// fixed size that moves forward, carrying the line it has not finished over
// to the next fill.
namespace logfiles {

// The line that starts at `from` in data[0, size): [from, *lineEnd) without its
// line end; returns the place behind the line end, or -1 when no line end
// follows. A CR as the last byte ends its line only when the bytes are `final`
// (nothing follows them): otherwise the LF of a CR LF may still come.
qsizetype nextLine(const char* data, qsizetype size, qsizetype from, qsizetype* lineEnd,
                   bool final = true);
inline qsizetype nextLine(const QByteArray& text, qsizetype from, qsizetype* lineEnd) {
    return nextLine(text.constData(), text.size(), from, lineEnd);
}

// The first line end in [p, e): its CR or LF, or e when there is none.
const char* findLineEnd(const char* p, const char* e);

// Line 2, the column header, without its line end; empty when the text has no
// complete second line. A view into `text`: valid while `text` is unchanged.
QByteArray headerLine(const QByteArray& text);

// The number of line ends, plus one when the text does not end with one (as
// `CountLines` counts a text).
qint64 countLines(const char* data, qsizetype size);
inline qint64 countLines(const QByteArray& text) {
    return countLines(text.constData(), text.size());
}

// Where the bytes of a LOG file come from: the file itself, or bytes in memory.
class LogSource {
public:
    virtual ~LogSource() = default;
    // The bytes read: the file's size when it was opened.
    virtual qint64 size() const = 0;
    // Copies up to `n` bytes from `offset` to `to`; the count copied (short at
    // the end, or where the file became shorter), -1 when reading failed.
    virtual qint64 readAt(qint64 offset, char* to, qint64 n) = 0;
    // All bytes in memory, or null: a window over memory takes them in place.
    virtual const char* inMemory() const { return nullptr; }
    virtual QString errorString() const { return QString(); }
};

class MemorySource : public LogSource {
public:
    // `bytes` must outlive the source.
    explicit MemorySource(const QByteArray& bytes) : m_bytes(bytes) {}
    qint64 size() const override { return m_bytes.size(); }
    qint64 readAt(qint64 offset, char* to, qint64 n) override;
    const char* inMemory() const override { return m_bytes.constData(); }

private:
    const QByteArray& m_bytes;
};

// A LOG file opened for reading, and what keeps one from being read.
class FileSource : public LogSource {
public:
    enum class Failure {
        None,
        Missing,     // no file of that name
        Directory,   // the name is a folder's
        Unreadable,  // not a plain file, or it cannot be opened (errorString says why)
        TooLarge,    // larger than the reader takes
    };
    Failure open(const QString& path, qint64 maxBytes);
    qint64 size() const override { return m_size; }
    qint64 readAt(qint64 offset, char* to, qint64 n) override;
    QString errorString() const override {
        return m_error.isEmpty() ? m_file.errorString() : m_error;
    }

private:
    QFile m_file;
    qint64 m_size = 0;
    QString m_error;
};

// The bytes of a source from a place on, seen through a window of a fixed
// size. Over memory the window holds every byte at once, in place.
class LogWindow {
public:
    static constexpr qsizetype kDefaultBytes = qsizetype(1) << 20;

    // `source` must outlive the window.
    LogWindow(LogSource& source, qint64 from, qsizetype capacity = kDefaultBytes);

    const char* data() const { return m_data; }
    qsizetype size() const { return m_size; }
    qsizetype capacity() const { return m_capacity; }
    // The place of data()[0] in the source.
    qint64 offset() const { return m_offset; }
    // The window reaches the source's end (or reading failed): no byte follows.
    bool final() const { return m_final; }
    bool readFailed() const { return m_failed; }

    // Drops the bytes before `keep`, moves the rest to the front and fills the
    // window behind them. False when no byte was added: at the end, after a
    // failed read, or when the window is full from `keep` on.
    bool advance(qsizetype keep);

private:
    void fill();

    LogSource& m_source;
    std::unique_ptr<char[]> m_buffer;
    const char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    qint64 m_offset = 0;
    bool m_final = true;
    bool m_failed = false;
};

// One line as a LineCursor gives it, or a piece of a line longer than the
// window (the line's pieces come one after the other).
struct LinePiece {
    qint64 at = 0;  // the line's place in the source
    // The piece's bytes, without the line end; valid until the cursor moves on.
    const char* b = nullptr;
    const char* e = nullptr;
    bool first = true;  // the piece begins its line
    bool last = true;   // the piece ends its line
    bool ended = true;  // a line end follows it (false: the source ends within the line)
};

// The lines of a window's source from the window's place on.
class LineCursor {
public:
    // `window` must outlive the cursor, which moves it.
    explicit LineCursor(LogWindow& window) : m_window(window) {}
    // The next line or piece; false when no byte is left.
    bool next(LinePiece* piece);
    // The place in the source behind the last line given and its line end.
    qint64 consumed() const { return m_window.offset() + m_pos; }

private:
    LogWindow& m_window;
    qsizetype m_pos = 0;
    qsizetype m_pending = -1;  // the window moves on to this place first
    qint64 m_lineAt = 0;
    bool m_inLine = false;  // pieces of a long line have been given
};

// What the reader checks of a file before it changes anything in the program.
struct LogFileHead {
    enum class Verdict {
        Readable,       // a LOG file with lines to read
        NotLogFile,     // line 1 does not begin with "Created: "
        Empty,          // no byte, or no complete line behind the header of a small file
        NeedsEstimate,  // no complete line behind the header of a large file: ask for a count
    };
    Verdict verdict = Verdict::NotLogFile;
    // Line 1 from its tenth character up to the first TAB, and after that TAB.
    QString createdDate;
    QString createdTime;
    // Line 2, the column header, without its line end (empty when it is not
    // complete within the first window).
    QByteArray header;
    // The line count estimate: the counted lines less the creation line, the
    // header and the last line. Counted when the file fits in one window;
    // otherwise the lines of the first window, scaled to the file's size.
    qint64 lineEstimate = 0;
    // The default of the estimate prompt: a line for every 120 bytes.
    qint64 suggestedEstimate = 0;
};

inline constexpr qint64 kSmallFileBytes = 10000;
inline constexpr qint64 kLargeFileBytes = 100000;

LogFileHead inspectLog(LogSource& source, qsizetype windowBytes = LogWindow::kDefaultBytes);
LogFileHead inspectLogText(const QByteArray& text);

// Reads the whole file into `text` in one piece (for the small files that are
// taken whole, such as an instrument export). False with `error` set when it
// cannot be opened or read; `text` is then empty.
bool readWholeFile(const QString& path, QByteArray* text, QString* error = nullptr);

}  // namespace logfiles
