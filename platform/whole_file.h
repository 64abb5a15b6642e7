#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace platform {

// Writes a file whole or not at all: the bytes go to a new file beside it,
// which takes the old file's place only when every write, the flush of the
// last buffered bytes and the sync to the disk succeeded. Anything that fails
// leaves the old file as it was, byte for byte, and keeps the system's reason.
//
// QSaveFile alone does not hold to this: its commit() flushes the last bytes
// it buffered (up to 16 KiB) itself, and when that flush fails (a full disk)
// it still puts the empty new file in the old one's place and reports success.
// So the writer flushes and syncs first and commits only what is on the disk.
class WholeFileWriter {
public:
    explicit WholeFileWriter(const QString& path);
    // A file not committed is dropped; the old one stays.
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Each returns false once anything failed; what follows a failure does
    // nothing.
    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Puts the new file in the old one's place. False, and the old file
    // untouched, when anything failed on the way.
    bool commit();
    // Drops the new file; `reason` is what the caller gives for it (a source
    // that could not be read, say). The old file stays.
    void cancel(const QString& reason);

    bool failed() const { return !m_reason.isEmpty(); }
    const QString& path() const { return m_path; }
    // The system's reason for the first failure ("No space left on device");
    // empty while nothing failed.
    const QString& reason() const { return m_reason; }
    // The file and the reason, for a message: "<path>: <reason>".
    QString failureText() const;

private:
    bool fail(const QString& reason);

    QString m_path;
    QSaveFile m_file;
    QString m_reason;
    bool m_committed = false;
};

// The bytes as the whole new content of `path`. False, the old file kept,
// with the system's reason in `reason`, when it could not be written.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// "<path>: <reason>", the path in the system's own form.
QString fileFailureText(const QString& path, const QString& reason);

// For tests: while one lives, every whole-file write fails where the flush of
// its last bytes would fail on a full disk, with that reason ("No space left
// on device"); the files it would have replaced stay as they are.
class WholeFileFlushFault {
public:
    WholeFileFlushFault();
    ~WholeFileFlushFault();
    WholeFileFlushFault(const WholeFileFlushFault&) = delete;
    WholeFileFlushFault& operator=(const WholeFileFlushFault&) = delete;
};

}  // namespace platform
