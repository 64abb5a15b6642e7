/*
 * Sorts program file names into the server choices and picks the text shown for each stored server
 * setting. programFolderEntries reads the folder, serverProgramLists filters and shortens its
 * entries, and serverListTexts looks the stored names up in the result. The lookup therefore
 * compares shortened names, case-sensitively.
 */
#include "options/server_programs.h"

#include <QDir>

#include "shell/program_state.h"

namespace options {

namespace {

const QLatin1String kExe(".exe");

QString withoutExe(const QString& entry) {
    return entry.endsWith(kExe, Qt::CaseInsensitive) ? entry.chopped(kExe.size()) : entry;
}

}  // namespace

bool isPrimaryServerProgram(const QString& entry) {
    static const char* const kContained[] = {"tcpBrask_Server",   "tcp8Ryx_Server",
                                             "tcpRyxOne_Server",  "tcpRyx_Server",
                                             "tcpHarnsby_Server", "tcpPelvo_Server"};
    // These must match in full once the ending is cut, so "tcpTavrine_CV.EXE" counts but
    // "tcpTavrine_CV2.exe" does not; the names above may have other text around them.
    static const char* const kWhole[] = {"tcpTavrine_Server", "tcpTavrine_CV", "tcpFendra_Server"};
    for (const char* name : kContained) {
        if (entry.contains(QLatin1String(name))) return true;
    }
    const QString plain = withoutExe(entry);
    for (const char* name : kWhole) {
        if (plain == QLatin1String(name)) return true;
    }
    return false;
}

bool isServerProgram(const QString& entry) { return entry.startsWith(QLatin1String("tcp")); }

// "tcpRyx_Server.exe" becomes "Ryx_Server".
QString shownServerName(const QString& entry) { return withoutExe(entry).mid(3); }

QStringList programFolderEntries(const QString& folder) {
    // QDir takes an empty path as the current directory, which would list unrelated programs.
    if (folder.isEmpty()) return {};
    return QDir(folder).entryList(QDir::Files | QDir::Executable, QDir::Name | QDir::IgnoreCase);
}

ServerProgramLists serverProgramLists(const QStringList& entries) {
    ServerProgramLists lists;
    for (const QString& entry : entries) {
        // The tests are independent, so one entry can land in both lists; each keeps the order of
        // the entries.
        if (isPrimaryServerProgram(entry)) lists.primary << shownServerName(entry);
        if (isServerProgram(entry)) lists.others << shownServerName(entry);
    }
    return lists;
}

ServerListTexts serverListTexts(const ServerProgramLists& lists,
                                const shell::ServerSettings& servers) {
    ServerListTexts t;
    if (lists.primary.contains(servers.PrimaryServer)) {
        // A stored program that is no longer listed gives way to the first one found, or to
        // kRemote when there is none.
        t.primary = servers.PrimaryServer;
    } else if (servers.PrimaryServer != kRemote && !lists.primary.isEmpty()) {
        t.primary = lists.primary.first();
    } else {
        t.primary = kRemote;
    }
    auto other = [&lists](const QString& server) {
        if (server == kRemote) return kRemote;
        // Unlike the primary server, a missing program is not replaced by another one here.
        return lists.others.contains(server) ? server : kNone;
    };
    t.additional = other(servers.AdditionalServer);
    t.third = other(servers.ThirdServer);
    t.hasAdditional = t.additional != kNone;
    return t;
}

}  // namespace options
