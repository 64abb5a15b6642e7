#pragma once

#include <QString>

namespace shell {

// A local data server is the program file "tcp" + its server name in the
// program folder; a file with ".exe" behind the name counts as well.
//
// The check compares the name exactly, case included. A server name holding a
// path separator (or "..") is refused, so that no name from the settings or
// the command line can point outside the program folder.
bool isAcceptableServerName(const QString& serverName);
bool dataServerProgramExists(const QString& programFolder, const QString& serverName);

// The message shown when the program is missing; `prefix` is the start-up
// step's ("Serverapplication  tcp" or "Additional Serverapplication  tcp").
QString missingServerMessage(const QString& prefix, const QString& serverName,
                             const QString& programFolder);

}  // namespace shell
