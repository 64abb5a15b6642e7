#pragma once

#include <QString>
#include <QStringList>

namespace shell {
struct ServerSettings;
}

namespace options {

inline const QString kRemote = QStringLiteral("Remote");
inline const QString kNone = QStringLiteral("none");

// The data-server programs of the program folder. An entry is the file name of
// an executable there; a ".exe" behind it is accepted and dropped.
//
// A primary server program names one of the device data servers; a server
// program is any entry whose name begins with "tcp" (lower case). The shown name
// is the entry without its first three characters (and without ".exe").
bool isPrimaryServerProgram(const QString& entry);
bool isServerProgram(const QString& entry);
QString shownServerName(const QString& entry);

// The executables of a folder, file names only, in alphabetical order as a
// file list shows them.
QStringList programFolderEntries(const QString& folder);

// The shown names, in the order of the entries: the primary list and the list
// of the additional and third server (without "none" and "Remote").
struct ServerProgramLists {
    QStringList primary;
    QStringList others;
};
ServerProgramLists serverProgramLists(const QStringList& entries);

// What the three server lists of the options dialog show for the servers
// configured now, and whether an additional server counts as configured. A
// primary server that is no longer in the folder falls back to the first
// primary program, or "Remote" when there is none; an additional or third
// server that is missing shows "none".
struct ServerListTexts {
    QString primary;
    QString additional;
    QString third;
    bool hasAdditional = false;
};
ServerListTexts serverListTexts(const ServerProgramLists& lists,
                                const shell::ServerSettings& servers);

}  // namespace options
