#include "logfiles/log_text.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "shell/codepage.h"

namespace logfiles {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
// Lines behind the header that the line count estimate counts at least
// before it scales what it counted to the file.
constexpr qint64 kCountedLines = 64;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Whether one of the eight bytes of `w` is a CR or an LF.
inline bool holdsLineEnd(std::uint64_t w) {
    const std::uint64_t lf = w ^ (kOnes * '\n');
    const std::uint64_t cr = w ^ (kOnes * '\r');
    return ((((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs) != 0;
}

}  // namespace

const char* findLineEnd(const char* p, const char* e) {
    // Eight bytes at a time past the bytes that are no line end.
    while (e - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if (holdsLineEnd(w)) break;
        p += 8;
    }
    for (; p < e; ++p) {
        if (*p == '\n' || *p == '\r') return p;
    }
    return e;
}

qsizetype nextLine(const char* data, qsizetype size, qsizetype from, qsizetype* lineEnd,
                   bool final) {
    if (from < 0 || from >= size) return -1;
    const char* end = findLineEnd(data + from, data + size);
    const qsizetype at = end - data;
    if (at == size) return -1;
    if (*end == '\r') {
        if (at + 1 == size && !final) return -1;
        *lineEnd = at;
        return at + 1 < size && data[at + 1] == '\n' ? at + 2 : at + 1;
    }
    *lineEnd = at;
    return at + 1;
}

QByteArray headerLine(const QByteArray& text) {
    qsizetype end = 0;
    const qsizetype second = nextLine(text, 0, &end);
    if (second < 0 || nextLine(text, second, &end) < 0) return QByteArray();
    return QByteArray::fromRawData(text.constData() + second, static_cast<int>(end - second));
}

qint64 countLines(const char* data, qsizetype size) {
    qint64 ends = 0;
    qsizetype pos = 0;
    qsizetype end = 0;
    while (pos < size) {
        const qsizetype next = nextLine(data, size, pos, &end);
        if (next < 0) return ends + 1;
        ++ends;
        pos = next;
    }
    return ends + (size == 0 ? 1 : 0);
}

// ---- Sources and the window ----------------------------------------------------------

qint64 MemorySource::readAt(qint64 offset, char* to, qint64 n) {
    if (offset < 0 || n < 0) return -1;
    const qint64 count = std::max<qint64>(0, std::min<qint64>(n, m_bytes.size() - offset));
    if (count > 0) std::memcpy(to, m_bytes.constData() + offset, static_cast<std::size_t>(count));
    return count;
}

FileSource::Failure FileSource::open(const QString& path, qint64 maxBytes) {
    m_file.close();
    m_size = 0;
    m_error.clear();
    const QFileInfo info(path);
    if (!info.exists()) return Failure::Missing;
    if (info.isDir()) return Failure::Directory;
    m_file.setFileName(path);
    // A pipe or a device would keep the reader waiting or never end.
    if (!info.isFile()) {
        m_error = QStringLiteral("Not a plain file");
        return Failure::Unreadable;
    }
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return Failure::Unreadable;
    m_size = m_file.size();
    if (m_size > maxBytes) {
        m_file.close();
        return Failure::TooLarge;
    }
    return Failure::None;
}

qint64 FileSource::readAt(qint64 offset, char* to, qint64 n) {
    if (!m_file.isOpen() || !m_file.seek(offset)) return -1;
    qint64 got = 0;
    while (got < n) {
        const qint64 r = m_file.read(to + got, n - got);
        if (r < 0) return -1;
        if (r == 0) break;  // the file became shorter meanwhile
        got += r;
    }
    return got;
}

LogWindow::LogWindow(LogSource& source, qint64 from, qsizetype capacity) : m_source(source) {
    const qint64 size = source.size();
    m_offset = std::clamp<qint64>(from, 0, size);
    if (const char* bytes = source.inMemory()) {
        m_data = bytes + m_offset;
        m_size = static_cast<qsizetype>(size - m_offset);
        m_capacity = m_size;
        return;
    }
    m_capacity = std::max<qsizetype>(capacity, 16);
    m_buffer = std::make_unique<char[]>(static_cast<std::size_t>(m_capacity));
    m_data = m_buffer.get();
    m_final = false;
    fill();
}

void LogWindow::fill() {
    const qint64 end = m_offset + m_size;
    const qint64 want = std::min<qint64>(m_capacity - m_size, m_source.size() - end);
    if (want > 0) {
        const qint64 got = m_source.readAt(end, m_buffer.get() + m_size, want);
        if (got < 0) {
            m_failed = true;
            m_final = true;
            return;
        }
        m_size += static_cast<qsizetype>(got);
        if (got < want) m_final = true;
    }
    if (m_offset + m_size >= m_source.size()) m_final = true;
}

bool LogWindow::advance(qsizetype keep) {
    if (!m_buffer || m_final) return false;
    keep = std::clamp<qsizetype>(keep, 0, m_size);
    if (keep > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + keep,
                     static_cast<std::size_t>(m_size - keep));
        m_size -= keep;
        m_offset += keep;
    }
    const qsizetype before = m_size;
    fill();
    return m_size > before;
}

bool LineCursor::next(LinePiece* piece) {
    if (m_pending >= 0) {
        m_window.advance(m_pending);
        m_pos = 0;
        m_pending = -1;
    }
    for (;;) {
        const char* data = m_window.data();
        const qsizetype size = m_window.size();
        if (m_pos >= size && m_window.final() && !m_inLine) return false;
        qsizetype end = 0;
        const qsizetype next = nextLine(data, size, m_pos, &end, m_window.final());
        const qint64 at = m_inLine ? m_lineAt : m_window.offset() + m_pos;
        if (next >= 0) {
            *piece = {at, data + m_pos, data + end, !m_inLine, true, true};
            m_pos = next;
            m_inLine = false;
            return true;
        }
        if (m_window.final()) {
            *piece = {at, data + m_pos, data + size, !m_inLine, true, false};
            m_pos = size;
            m_inLine = false;
            return true;
        }
        if (m_pos > 0) {
            m_window.advance(m_pos);
            m_pos = 0;
            continue;
        }
        // A line longer than the window: the bytes it holds, a CR at their end
        // kept back for the LF that may follow.
        qsizetype keep = size;
        if (keep > 1 && data[keep - 1] == '\r') --keep;
        *piece = {at, data, data + keep, !m_inLine, false, false};
        m_lineAt = at;
        m_inLine = true;
        m_pending = keep;
        return true;
    }
}

// ---- The head of a file --------------------------------------------------------------

namespace {

// Data lines (lines with a TAB) per byte of them, in the window at `from`
// (the line cut at its start not counted); 0 when it holds none. The
// trailer's records hold no TAB.
double linesPerByte(LogSource& source, qint64 from, qsizetype windowBytes) {
    LogWindow window(source, from, windowBytes);
    const char* data = window.data();
    const qsizetype size = window.size();
    qsizetype end = 0;
    qsizetype pos = nextLine(data, size, 0, &end, window.final());
    if (pos < 0) return 0.0;
    qint64 count = 0;
    qint64 bytes = 0;
    for (qsizetype next; (next = nextLine(data, size, pos, &end, window.final())) >= 0;
         pos = next) {
        if (std::memchr(data + pos, '\t', static_cast<std::size_t>(end - pos))) {
            ++count;
            bytes += next - pos;
        }
    }
    return bytes > 0 ? static_cast<double>(count) / static_cast<double>(bytes) : 0.0;
}

}  // namespace

LogFileHead inspectLog(LogSource& source, qsizetype windowBytes) {
    LogFileHead head;
    static const QByteArray kCreated = QByteArrayLiteral("Created: ");
    if (source.size() == 0) {
        // Nothing at all: empty, whatever it was meant to be.
        head.verdict = LogFileHead::Verdict::Empty;
        head.lineEstimate = -2;
        return head;
    }
    LogWindow window(source, 0, windowBytes);
    if (window.size() < kCreated.size() ||
        std::memcmp(window.data(), kCreated.constData(), std::size_t(kCreated.size())) != 0) {
        return head;
    }
    const qint64 size = source.size();
    head.suggestedEstimate = qRound64(static_cast<double>(size) / 120.0);
    const bool whole = window.final();

    LineCursor lines(window);
    LinePiece piece;
    qint64 ended = 0;  // lines with their line end
    bool endsWithLineEnd = true;
    bool counted = true;  // every line was counted
    qint64 headerEnd = 0;
    qint64 consumed = 0;
    while (lines.next(&piece)) {
        if (piece.first && piece.at == 0) {
            // Line 1: "Created: " date, TAB, time.
            const char* b = piece.b + kCreated.size();
            const void* tab = std::memchr(b, '\t', static_cast<std::size_t>(piece.e - b));
            const char* dateEnd = tab ? static_cast<const char*>(tab) : piece.e;
            head.createdDate = shell::fromCp1252(b, static_cast<int>(dateEnd - b));
            if (tab) {
                head.createdTime =
                    shell::fromCp1252(dateEnd + 1, static_cast<int>(piece.e - dateEnd - 1));
            }
        }
        if (!piece.last) continue;
        if (!piece.ended) {
            endsWithLineEnd = false;
            break;
        }
        ++ended;
        if (ended == 2) {
            if (piece.first) head.header = QByteArray(piece.b, static_cast<int>(piece.e - piece.b));
            headerEnd = lines.consumed();
        }
        // Past the first window the lines are not counted once enough lines
        // behind the header were: their count is scaled to the file's size.
        if (!whole && ended >= 2 + kCountedLines && window.offset() > 0) {
            consumed = lines.consumed();
            counted = false;
            break;
        }
    }

    if (counted) {
        head.lineEstimate = ended + (endsWithLineEnd ? 0 : 1) - 3;
    } else {
        // Lines a byte at the file's start and at its end: the numbers of a
        // long recording grow longer, and so do its lines.
        const double early = static_cast<double>(ended - 2) /
                             static_cast<double>(std::max<qint64>(consumed - headerEnd, 1));
        const double late =
            linesPerByte(source, std::max(consumed, size - windowBytes), windowBytes);
        const double perByte = late > 0 ? (early + late) / 2.0 : early;
        head.lineEstimate = ended + qRound64(perByte * static_cast<double>(size - consumed)) - 3;
    }
    // Complete lines behind the creation line and the header.
    if (ended >= 3) {
        head.verdict = LogFileHead::Verdict::Readable;
    } else if (size < kSmallFileBytes) {
        head.verdict = LogFileHead::Verdict::Empty;
    } else if (size > kLargeFileBytes) {
        head.verdict = LogFileHead::Verdict::NeedsEstimate;
    } else {
        head.verdict = LogFileHead::Verdict::Readable;
    }
    return head;
}

LogFileHead inspectLogText(const QByteArray& text) {
    MemorySource source(text);
    return inspectLog(source);
}

bool readWholeFile(const QString& path, QByteArray* text, QString* error) {
    *text = QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (error) *error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    if (size < 0 || size > qint64(std::numeric_limits<int>::max()) - 1) {
        if (error) *error = QStringLiteral("The file is too large.");
        return false;
    }
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n < 0) {
            if (error) *error = file.errorString();
            return false;
        }
        if (n == 0) break;  // the file became shorter meanwhile
        got += n;
    }
    bytes.truncate(static_cast<int>(got));
    *text = std::move(bytes);
    return true;
}

}  // namespace logfiles
