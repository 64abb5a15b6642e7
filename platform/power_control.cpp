#include "platform/power_control.h"

#include "platform/program_launcher.h"

namespace platform {

PowerControl::PowerControl(ProgramLauncher& launcher) : m_launcher(launcher) {}

QString PowerControl::program() { return QStringLiteral("xset"); }

QStringList PowerControl::monitorArguments(bool on) {
    return {QStringLiteral("dpms"), QStringLiteral("force"),
            on ? QStringLiteral("on") : QStringLiteral("off")};
}

bool PowerControl::monitorOff() { return m_launcher.start(program(), monitorArguments(false)); }

bool PowerControl::monitorOn() { return m_launcher.start(program(), monitorArguments(true)); }

}  // namespace platform
