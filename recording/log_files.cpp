/*
 * Handles LOG files on disk: numbering the unnamed ones, telling whether a file holds rows,
 * copying one under another name, and keeping the recent list. A copy streams line by line through
 * a filter that strips the old trailer and line endings, then adds the caller's tail before the
 * new file takes the target's place. Path checks compare canonical locations, so they depend on
 * what exists on disk when called. The recent list has no cache: each read and write goes to the
 * settings store.
 */
#include "recording/log_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include "platform/whole_file.h"
#include "shell/settings_keys.h"
#include "shell/settings_store.h"

namespace recording {

namespace {

const QString kUnnamed = QStringLiteral("unnamed");

// The order matters: in "\r\n" the CR is last only once the LF is gone. A final line without an
// ending stays as it is.
void chopLineEnd(QByteArray& line) {
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
}

// The folder as the file system knows it, or its cleaned absolute spelling
// when it does not exist.
QString folderKey(const QString& folder) {
    const QDir dir(folder);
    const QString canonical = dir.canonicalPath();
    return canonical.isEmpty() ? QDir::cleanPath(dir.absolutePath()) : canonical;
}

}  // namespace

QString unnamedLogPath(const QString& folder, int n) {
    return QDir(folder).filePath(kUnnamed + QString::number(n) + QStringLiteral(".txt"));
}

// Goes one past the highest number in use, so gaps are not filled: with unnamed1.txt and
// unnamed3.txt the result is 4, and with none it is 1.
int nextFreeUnnamedNumber(const QString& folder) {
    // "*.TXT" counts as well. Filtered here rather than by a name pattern,
    // which would load the regular expression engine for the rest of the run.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    int highest = 0;
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) continue;
        const int at = name.indexOf(kUnnamed);
        if (at < 0) continue;
        QString rest = name.mid(at + kUnnamed.size());
        rest.chop(4);
        bool ok = false;
        // For "unnamed12.txt" `rest` is "12" here. An empty rest, other text or a number above
        // 32767 fails the conversion and is passed over.
        const short n = rest.toShort(&ok);
        if (ok && n > highest) highest = n;
    }
    return highest + 1;
}

bool isUnnamedLogFile(const QString& path, const QString& folder) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    if (!info.fileName().startsWith(kUnnamed)) return false;
    return folderKey(info.absolutePath()) == folderKey(folder);
}

// A path that does not exist has an empty canonical path, so a target yet to be created counts as
// different from the source.
bool sameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// mnuCloseLog_Click deletes an unnamed file when this is false, so a file that cannot be opened or
// read counts as holding data.
bool logFileHoldsDataLine(const QString& path) {
    QFile file(path);
    if (!file.exists()) return false;
    if (!file.open(QIODevice::ReadOnly)) return true;
    int lineNumber = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (file.error() != QFileDevice::NoError) return true;
        if (++lineNumber <= 2) continue;  // creation line and column header
        chopLineEnd(line);
        if (line.isEmpty() || line.startsWith("Start: ")) continue;
        return true;
    }
    return false;
}

bool copyLogLines(QIODevice& source, QIODevice& target) {
    return copyLogLines(source,
                        [&target](const QByteArray& line) { return target.write(line) == line.size(); });
}

// False means that `put` refused a line. A read error just ends the loop with true, so the caller
// has to check `source.error()` itself.
bool copyLogLines(QIODevice& source, const std::function<bool(const QByteArray&)>& put) {
    static const QByteArray kCrLf = QByteArrayLiteral("\r\n");
    bool inTrailer = false;
    while (!source.atEnd()) {
        QByteArray line = source.readLine();
        if (line.isEmpty()) break;  // read error
        chopLineEnd(line);
        if (inTrailer) {
            if (line.contains("[Script End]")) inTrailer = false;
            continue;
        }
        if (line.contains("[Comments]")) {
            inTrailer = true;
            continue;
        }
        // Drops lines with no tab (-1) and lines that begin with one (0).
        if (line.indexOf('\t') < 1) continue;
        line += kCrLf;
        if (!put(line)) return false;
    }
    return true;
}

bool saveLogCopy(const QString& sourcePath, const QString& targetPath, const QByteArray& tail,
                 QString* error) {
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (sourcePath.isEmpty()) return fail(QStringLiteral("There is no LOG file to save."));
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("Cannot read ") + sourcePath + QStringLiteral(": ") +
                    source.errorString());
    }
    // The new content goes to a file beside the target that replaces it only
    // when complete: the source may be the target under another name.
    platform::WholeFileWriter target(targetPath);
    const auto cannotWrite = [&] {
        return fail(QStringLiteral("Cannot write ") + target.failureText());
    };
    if (!target.open()) return cannotWrite();
    const bool copied = copyLogLines(
        source, [&target](const QByteArray& line) { return target.write(line); });
    // Must come before the commit: copyLogLines reports a read error as success, and a cut-off
    // copy would replace the target.
    if (source.error() != QFileDevice::NoError) {
        target.cancel(source.errorString());
        return fail(QStringLiteral("Cannot read ") + sourcePath + QStringLiteral(": ") +
                    source.errorString());
    }
    // The tests short-circuit, so a failed write keeps `commit` from running.
    if (!copied || !target.write(tail) || !target.commit()) return cannotWrite();
    return true;
}

QString LogHistory::entry(int key) const {
    if (key < 1 || key > kEntries) return QString();
    return m_store.read(m_section, QString::number(key), QString());
}

QStringList LogHistory::entries() const {
    QStringList out;
    for (int k = 1; k <= kEntries; ++k) out << entry(k);
    return out;
}

void LogHistory::setEntry(int key, const QString& path) {
    m_store.write(m_section, QString::number(key), path);
}

// Adding moves a listed path to the front. With A, B, C and path C, `at` is 3: entry 3 gets B,
// entry 2 gets A, entry 1 gets C. An unlisted path pushes the last entry out. Paths match by exact
// spelling.
void LogHistory::UpdateLogHistory(const QString& path, bool remove) {
    const QStringList list = entries();
    int at = kEntries + 1;
    for (int k = 1; k <= kEntries; ++k) {
        if (list[k - 1] == path) {
            at = k;
            break;
        }
    }
    if (remove) {
        if (at > kEntries) return;
        // `list` counts from 0, so `list[k]` is the old entry k + 1 and the later entries move up
        // by one.
        for (int k = at; k < kEntries; ++k) setEntry(k, list[k]);
        // Left as it was, the last entry would stand twice.
        setEntry(kEntries, QString());
        return;
    }
    for (int k = qMin(at, kEntries); k >= 2; --k) setEntry(k, list[k - 2]);
    setEntry(1, path);
}

}  // namespace recording
