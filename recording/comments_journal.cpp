/*
 * Keeps a replayable record of the comments table on disk and rebuilds the comments from it.
 * `begin` writes the whole table as a snapshot, then the observer calls pass one line per change
 * to `record`, which falls back to a new snapshot after a failed write or too many lines. Snapshot
 * and changes share the "+" line form, so `readCommentsJournal` replays both in file order without
 * telling them apart. Changes reported before `begin` or after `end` leave no trace.
 */
#include "recording/comments_journal.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "platform/whole_file.h"
#include "recording/comments_table.h"
#include "shell/codepage.h"

namespace recording {

namespace {

// Writer and reader share these texts; changing one makes journals already on disk unreadable or
// impossible to match.
const QByteArray kFirstLine = QByteArrayLiteral("[Comments journal]");
const QByteArray kLogPrefix = QByteArrayLiteral("LOG: ");
const QByteArray kCreatedPrefix = QByteArrayLiteral("Created: ");
const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QString kJournalSuffix = QStringLiteral(".comments");

// Gives "+", the number and the texts, parted by tabs. The reader accepts a "+" line only when it
// splits into exactly five fields.
QByteArray storedLine(const CommentsTable& table, int j) {
    QByteArray line = "+\t" + QByteArray::number(j);
    for (int field = 0; field < CommentsTable::kFields; ++field) {
        line += '\t';
        line += shell::toCp1252(table.Comments(j, field));
    }
    return line + kCrLf;
}

// The reason of the last failed write of `file`.
QString writeError(const QFile& file, int error) {
    return error != 0 ? qt_error_string(error) : file.errorString();
}

}  // namespace

CommentsJournal::CommentsJournal(const CommentsTable& table) : m_table(table) {}

// Leaves the journal on disk; only `end` removes it.
CommentsJournal::~CommentsJournal() { m_file.close(); }

bool CommentsJournal::begin(const QString& path, const QString& logPath,
                            const QString& createdDate, const QString& createdTime) {
    m_file.close();
    m_path = path;
    m_logPath = logPath;
    m_createdDate = createdDate;
    m_createdTime = createdTime;
    // Set before the first write and kept when that fails, so that the next change reaches
    // `record` and tries again.
    m_active = true;
    m_failed = false;
    return writeWhole();
}

void CommentsJournal::end() {
    if (!m_active) return;
    m_file.close();
    m_active = false;
    m_failed = false;
    if (!m_path.isEmpty()) QFile::remove(m_path);
}

bool CommentsJournal::writeWhole() {
    // The append handle is closed first, because Windows may refuse to replace a file that is
    // still open.
    m_file.close();
    QByteArray bytes = kFirstLine + kCrLf;
    bytes += kLogPrefix + shell::toCp1252(m_logPath) + kCrLf;
    bytes += kCreatedPrefix + shell::toCp1252(m_createdDate) + '\t' +
             shell::toCp1252(m_createdTime) + kCrLf;
    const int count = m_table.CommentCount();
    for (int j = 1; j <= count; ++j) bytes += storedLine(m_table, j);
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The old journal is replaced only by a complete new one.
    QString why;
    const bool written = platform::writeWholeFile(m_path, bytes, &why);
    m_file.setFileName(m_path);
    // Unbuffered, so each line reaches the operating system at once and outlives a crash of the
    // program.
    if (!written || !m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (written) why = m_file.errorString();
        m_file.close();
        writeFailed(why);
        return false;
    }
    // `m_failed` still tells of the earlier failure here, so it is tested before it is cleared.
    if (m_failed) notify(QStringLiteral("Comments saved again - %1").arg(m_path));
    m_failed = false;
    m_appended = 0;
    return true;
}

void CommentsJournal::record(const QByteArray& line) {
    if (!m_active) return;
    // After a failed write the file may end in a piece of a line: it is
    // written whole, which also takes this change.
    if (m_failed || m_appended >= kSlackLines + 2 * m_table.CommentCount()) {
        writeWhole();
        return;
    }
    // Cleared so that `writeError` can't report a stale code from an earlier call.
    errno = 0;
    if (m_file.write(line) == line.size()) {
        ++m_appended;
        return;
    }
    writeFailed(writeError(m_file, errno));
}

void CommentsJournal::writeFailed(const QString& why) {
    // Told once; the next change tries again, and says when it has worked.
    if (!m_failed) {
        notify(QStringLiteral("Comments not saved beside the autosave copy (%1): they are kept "
                              "and written with the LOG file's end - %2")
                   .arg(why, m_path));
    }
    m_failed = true;
}

// The table must already hold the new texts, as the line is built from it and not from arguments.
void CommentsJournal::commentStored(int j) {
    if (m_active) record(storedLine(m_table, j));
}

void CommentsJournal::commentRemoved(int j) {
    if (m_active) record("-\t" + QByteArray::number(j) + kCrLf);
}

void CommentsJournal::commentCountSet(int n) {
    if (m_active) record("#\t" + QByteArray::number(n) + kCrLf);
}

void CommentsJournal::commentsCleared() {
    if (m_active) record("0" + kCrLf);
}

void CommentsJournal::notify(const QString& text) const {
    qWarning().noquote() << "recording:" << text;
    if (m_notice) m_notice(text);
}

// ---- reading back ------------------------------------------------------------------

JournalContent readCommentsJournal(const QByteArray& bytes) {
    JournalContent content;
    // Full size from the start, so a checked number n can address slot n - 1 directly, even beyond
    // the current count.
    std::vector<std::array<QString, 3>> table(CommentsTable::kMaxComments);
    int count = 0;
    qsizetype pos = 0;
    int lineNumber = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf(kCrLf, pos);
        if (end < 0) break;  // no line, or one cut off by a crash
        const QByteArray line = bytes.mid(pos, end - pos);
        pos = end + 2;
        ++lineNumber;
        if (lineNumber == 1) {
            if (line != kFirstLine) return content;
            content.valid = true;
            continue;
        }
        if (line.startsWith(kLogPrefix)) {
            content.logPath = shell::fromCp1252(line.mid(kLogPrefix.size()));
            continue;
        }
        if (line.startsWith(kCreatedPrefix)) {
            const QByteArray rest = line.mid(kCreatedPrefix.size());
            const int tab = rest.indexOf('\t');
            content.createdDate = shell::fromCp1252(tab < 0 ? rest : rest.left(tab));
            content.createdTime = tab < 0 ? QString() : shell::fromCp1252(rest.mid(tab + 1));
            continue;
        }
        // Tested before the split, since a line without a tab is skipped below.
        if (line == "0") {
            for (int j = 0; j < count; ++j) table[std::size_t(j)] = {};
            count = 0;
            continue;
        }
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 2) continue;
        bool ok = false;
        const int n = fields[1].toInt(&ok);
        if (!ok) continue;
        if (fields[0] == "+" && fields.size() == 5 && n >= 1 && n <= CommentsTable::kMaxComments) {
            auto& entry = table[std::size_t(n - 1)];
            for (int f = 0; f < 3; ++f) entry[std::size_t(f)] = shell::fromCp1252(fields[f + 2]);
            // Storing comment 5 when the count is 2 makes it 5; slots 3 and 4 keep what they held,
            // normally nothing.
            count = std::max(count, n);
        } else if (fields[0] == "-" && n >= 1 && n <= count) {
            // Removing 2 from A B C D rotates to A C D B; the last slot is then emptied and the
            // count becomes 3.
            std::rotate(table.begin() + (n - 1), table.begin() + n, table.begin() + count);
            table[std::size_t(count - 1)] = {};
            --count;
        } else if (fields[0] == "#" && n >= 0 && n <= CommentsTable::kMaxComments) {
            // Entries beyond n keep their texts until the end of the replay, so a later higher
            // count brings them back.
            count = n;
        }
    }
    table.resize(std::size_t(count));
    content.comments = std::move(table);
    return content;
}

QString commentsJournalPath(const QString& autosavePath) {
    // Only the last suffix is replaced: "a.b.txt" gives "a.b.comments".
    const QFileInfo info(autosavePath);
    return info.dir().filePath(info.completeBaseName() + kJournalSuffix);
}

QString findCommentsJournal(const QString& folder, const QString& logPath,
                            const QString& createdDate, const QString& createdTime) {
    // An empty path would make `QDir` search the current directory.
    if (folder.isEmpty()) return QString();
    const QString name = QFileInfo(logPath).fileName();
    const QFileInfoList candidates = QDir(folder).entryInfoList(
        {QStringLiteral("*") + kJournalSuffix}, QDir::Files, QDir::Time);
    // Newest first: a LOG file made again under the same name in the same
    // second is the rare case where two could match.
    for (const QFileInfo& candidate : candidates) {
        QFile file(candidate.filePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        // The head is enough to tell whose journal it is.
        const JournalContent head = readCommentsJournal(file.read(4096));
        // Folders are left out of the comparison, so a LOG file moved elsewhere still finds its
        // journal.
        if (head.valid && QFileInfo(head.logPath).fileName() == name &&
            head.createdDate == createdDate && head.createdTime == createdTime) {
            return candidate.filePath();
        }
    }
    return QString();
}

}  // namespace recording
