#pragma once

#include <QByteArray>
#include <QList>

namespace platform {

// Process ids of the running processes whose environment holds exactly the
// entry `entry` ("NAME=value"). A program started detached inherits its
// starter's environment, so this finds it even when nobody holds its id.
QList<qint64> processesWithEnvironmentEntry(const QByteArray& entry);

// The process exists (it may belong to anybody).
bool processRunning(qint64 pid);

// Sends the process SIGKILL; false when it could not be sent.
bool killProcess(qint64 pid);

}  // namespace platform
