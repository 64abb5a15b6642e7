/*
 * Finds, checks and kills processes by way of Linux's /proc and signals, where an id from the
 * environment search is only a snapshot whose process may end before the id is used.
 */
#include "platform/process_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <signal.h>
#include <sys/types.h>

namespace platform {

QList<qint64> processesWithEnvironmentEntry(const QByteArray& entry) {
    QList<qint64> found;
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList dirs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : dirs) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok || pid == self) continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> entries = environ.readAll().split('\0');
        if (entries.contains(entry)) found << pid;
    }
    return found;
}

bool processRunning(qint64 pid) {
    if (pid <= 0) return false;
    // A process that ended but was not yet reaped by its parent is gone for
    // every purpose here.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // The program name stands in parentheses and may contain ')' itself, so the last one
        // counts: in "42 (a) b) Z 1" the state letter is two characters after it.
        const int close = line.lastIndexOf(')');
        return close < 0 || line.mid(close + 2, 1) != "Z";
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool killProcess(qint64 pid) {
    // A pid of 0 or below would address a group of processes, not a single one.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

}  // namespace platform
