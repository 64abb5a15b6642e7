/*
 * Checks a server name, looks for its program file in the program folder, and words the message
 * for a missing one. dataServerProgramExists applies the name check itself, so its callers need
 * not do so first.
 */
#include "shell/data_server_program.h"

#include <QDir>
#include <QFileInfo>

namespace shell {

bool isAcceptableServerName(const QString& serverName) {
    if (serverName.isEmpty()) return false;
    if (serverName.contains(QLatin1Char('/')) || serverName.contains(QLatin1Char('\\'))) {
        return false;
    }
    if (serverName.contains(QLatin1String(".."))) return false;
    for (const QChar c : serverName) {
        // Control characters, line breaks among them, are refused.
        if (c.unicode() < 0x20) return false;
    }
    return true;
}

bool dataServerProgramExists(const QString& programFolder, const QString& serverName) {
    if (!isAcceptableServerName(serverName)) return false;
    const QDir folder(programFolder);
    // The folder's own listing gives the names with their case, which the
    // comparison needs also on a file system that ignores case.
    const QStringList entries = folder.entryList(QDir::Files | QDir::Executable);
    const QString plain = QStringLiteral("tcp") + serverName;
    const QString exe = QStringLiteral(".exe");
    for (const QString& entry : entries) {
        if (entry == plain) return true;
        // The length test leaves no room for anything between name and extension: for the server
        // name X, "tcpX.EXE" matches but "tcpX.old.exe" does not. Only the extension may differ in
        // case.
        if (entry.size() == plain.size() + exe.size() && entry.startsWith(plain) &&
            entry.endsWith(exe, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

QString missingServerMessage(const QString& prefix, const QString& serverName,
                             const QString& programFolder) {
    return prefix + serverName + QStringLiteral(".exe") + QLatin1Char('\n') +
           QStringLiteral("not found in directory ") + QDir::toNativeSeparators(programFolder) +
           QStringLiteral(" !") + QStringLiteral("\n\n") +
           QStringLiteral("Please check your settings in Extras\\Options Menu.");
}

}  // namespace shell
