#include "logfiles/log_text.h"

#include <QFile>
#include <cstring>
#include <limits>

#include "shell/codepage.h"

namespace logfiles {

qsizetype nextCrLfLine(const char* data, qsizetype size, qsizetype from, qsizetype* lineEnd) {
    qsizetype p = from;
    while (p < size) {
        const void* hit = std::memchr(data + p, '\n', static_cast<std::size_t>(size - p));
        if (!hit) return -1;
        const qsizetype lf = static_cast<const char*>(hit) - data;
        if (lf > from && data[lf - 1] == '\r') {
            *lineEnd = lf - 1;
            return lf + 1;
        }
        p = lf + 1;
    }
    return -1;
}

QByteArray headerLine(const QByteArray& text) {
    qsizetype end = 0;
    const qsizetype second = nextCrLfLine(text, 0, &end);
    if (second < 0 || nextCrLfLine(text, second, &end) < 0) return QByteArray();
    return QByteArray::fromRawData(text.constData() + second, static_cast<int>(end - second));
}

qint64 countCrLfLines(const char* data, qsizetype size) {
    qint64 pairs = 0;
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!hit) break;
        const char* lf = static_cast<const char*>(hit);
        if (lf > data && lf[-1] == '\r') ++pairs;
        p = lf + 1;
    }
    const bool endsWithCrLf = size >= 2 && data[size - 2] == '\r' && data[size - 1] == '\n';
    return pairs + (endsWithCrLf ? 0 : 1);
}

LogFileHead inspectLogText(const QByteArray& text) {
    LogFileHead head;
    static const QByteArray kCreated = QByteArrayLiteral("Created: ");
    if (!text.startsWith(kCreated)) return head;

    qsizetype end = 0;
    if (nextCrLfLine(text, 0, &end) < 0) end = text.size();
    const QByteArray line = QByteArray::fromRawData(text.constData(), end);
    const qsizetype tab = line.indexOf('\t');
    if (tab >= 0) {
        head.createdDate = shell::fromCp1252(line.constData() + kCreated.size(),
                                             static_cast<int>(tab - kCreated.size()));
        head.createdTime =
            shell::fromCp1252(line.constData() + tab + 1, static_cast<int>(line.size() - tab - 1));
    } else {
        head.createdDate = shell::fromCp1252(line.constData() + kCreated.size(),
                                             static_cast<int>(line.size() - kCreated.size()));
    }

    const qint64 lines = countCrLfLines(text);
    head.lineEstimate = lines - 3;
    head.suggestedEstimate = qRound64(static_cast<double>(text.size()) / 120.0);
    const qint64 size = text.size();
    const bool endsWithCrLf = text.endsWith("\r\n");
    // Complete lines behind the creation line and the header.
    const qint64 linesToRead = lines - (endsWithCrLf ? 0 : 1) - 2;
    if (linesToRead >= 1) {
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
