/*
 * Writes one message to standard error and then appends it, with a time stamp, to a log file that
 * is opened anew for each call, so no handle stays open between messages.
 */
#include "platform/program_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace platform {

namespace {

QString oneLine(QString text) {
    // The pair goes first so that "a\r\nb" becomes "a b" with one space, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.trimmed();
}

}  // namespace

ProgramLog::ProgramLog(QString programName, QString filePath)
    : m_programName(std::move(programName)), m_filePath(std::move(filePath)) {}

bool ProgramLog::write(const QString& text) const {
    const QString line = oneLine(text);
    // Standard error first: it needs no disk space.
    std::fprintf(stderr, "%s: %s\n", m_programName.toLocal8Bit().constData(),
                 line.toLocal8Bit().constData());
    std::fflush(stderr);

    if (m_filePath.isEmpty()) return false;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return false;
    const QByteArray entry = (QDateTime::currentDateTime().toString(Qt::ISODate) +
                              QLatin1Char(' ') + line + QLatin1Char('\n'))
                                 .toUtf8();
    const bool written = file.write(entry) == entry.size();
    // write() may only fill QFile's buffer, so a full disk can show first at flush(); both must
    // succeed.
    return file.flush() && written;
}

}  // namespace platform
