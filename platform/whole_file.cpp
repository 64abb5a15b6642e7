#include "platform/whole_file.h"

#include <QDir>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace platform {

namespace {

std::atomic<int> g_flushFaults{0};

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The system's reason for a write that failed: Qt's own text loses it when
// the disk took part of the bytes before it refused the rest.
QString writeFailure(int error, const QSaveFile& file) {
    return error != 0 ? systemReason(error) : file.errorString();
}

}  // namespace

WholeFileFlushFault::WholeFileFlushFault() { ++g_flushFaults; }

WholeFileFlushFault::~WholeFileFlushFault() { --g_flushFaults; }

QString fileFailureText(const QString& path, const QString& reason) {
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

WholeFileWriter::WholeFileWriter(const QString& path) : m_path(path), m_file(path) {}

WholeFileWriter::~WholeFileWriter() {
    // QSaveFile's own destructor drops an uncommitted file; said here so that
    // nothing of a failed write can ever reach the old file's place.
    if (!m_committed && m_file.isOpen()) m_file.cancelWriting();
}

bool WholeFileWriter::fail(const QString& reason) {
    if (m_reason.isEmpty()) m_reason = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
    if (m_file.isOpen()) m_file.cancelWriting();
    return false;
}

bool WholeFileWriter::open() {
    if (failed()) return false;
    if (m_path.isEmpty()) return fail(QStringLiteral("no file name"));
    if (!m_file.open(QIODevice::WriteOnly)) return fail(m_file.errorString());
    return true;
}

bool WholeFileWriter::write(const char* data, qint64 size) {
    if (failed()) return false;
    if (!m_file.isOpen()) return fail(QStringLiteral("the file is not open"));
    if (size <= 0) return true;
    errno = 0;
    if (m_file.write(data, size) != size) return fail(writeFailure(errno, m_file));
    return true;
}

void WholeFileWriter::cancel(const QString& reason) { fail(reason); }

bool WholeFileWriter::commit() {
    if (failed()) return false;
    if (!m_file.isOpen()) return fail(QStringLiteral("the file is not open"));
    // The last buffered bytes must be on the disk before the new file may
    // take the old one's place: a flush that fails inside commit() would not
    // stop it.
    if (g_flushFaults.load() > 0) return fail(systemReason(ENOSPC));
    errno = 0;
    if (!m_file.flush()) return fail(writeFailure(errno, m_file));
    // Some file systems report a full disk or a lost device only here.
    const int fd = m_file.handle();
    if (fd >= 0 && ::fdatasync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        return fail(systemReason(errno));
    }
    if (!m_file.commit()) return fail(m_file.errorString());
    m_committed = true;
    return true;
}

QString WholeFileWriter::failureText() const { return fileFailureText(m_path, m_reason); }

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* reason) {
    WholeFileWriter file(path);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!written && reason) *reason = file.reason();
    return written;
}

}  // namespace platform
