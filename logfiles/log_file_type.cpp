/*
 * Tells a file's kind from its first line alone: readFirstLine fetches the line without its line
 * end and logFileType matches its text, so the empty result for an unreadable file gives Unknown.
 */
#include "logfiles/log_file_type.h"

#include <QFile>

namespace logfiles {

LogFileType logFileType(const QByteArray& firstLine) {
    if (firstLine.startsWith("Created: ")) return LogFileType::Log;
    // "T 1/2 3:04" passes by its colon, while "T 1/2" stays Unknown.
    if (firstLine.startsWith('T') && firstLine.contains('/') &&
        (firstLine.contains("AM") || firstLine.contains("PM") || firstLine.contains(':'))) {
        return LogFileType::InstrumentExport;
    }
    return LogFileType::Unknown;
}

QByteArray readFirstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    QByteArray line;
    char chunk[4096];
    // A file without line end is read up to a generous limit.
    while (line.size() < (1 << 20)) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n <= 0) break;
        for (qint64 i = 0; i < n; ++i) {
            if (chunk[i] == '\r' || chunk[i] == '\n') {
                // Adds only the bytes before the line end; earlier chunks are already in the line.
                line.append(chunk, static_cast<int>(i));
                return line;
            }
        }
        line.append(chunk, static_cast<int>(n));
    }
    // Reached at the file's end, on a read error or at the limit, so the line may be cut short.
    return line;
}

}  // namespace logfiles
