#include "platform/power_control.h"

#include "platform/program_launcher.h"

namespace platform {

PowerControl::PowerControl(ProgramLauncher& launcher) : m_launcher(launcher) {}

PowerControl::~PowerControl() = default;

QString PowerControl::program() { return QStringLiteral("xset"); }

QStringList PowerControl::monitorArguments(bool on) {
    return {QStringLiteral("dpms"), QStringLiteral("force"),
            on ? QStringLiteral("on") : QStringLiteral("off")};
}

QString PowerControl::programOf(Request what) {
    switch (what) {
        case Request::MonitorOff:
        case Request::MonitorOn:
            return program();
        case Request::LockSession:
            return QStringLiteral("loginctl");
        default:
            return QStringLiteral("systemctl");
    }
}

QStringList PowerControl::argumentsOf(Request what) {
    switch (what) {
        case Request::MonitorOff:
            return monitorArguments(false);
        case Request::MonitorOn:
            return monitorArguments(true);
        case Request::LockSession:
            return {QStringLiteral("lock-session")};
        case Request::Suspend:
            return {QStringLiteral("suspend")};
        case Request::Hibernate:
            return {QStringLiteral("hibernate")};
        case Request::PowerOff:
            return {QStringLiteral("poweroff")};
        case Request::Reboot:
            return {QStringLiteral("reboot")};
    }
    return {};
}

bool PowerControl::request(Request what) {
    return m_launcher.start(programOf(what), argumentsOf(what));
}

QString PowerControl::inhibitProgram() { return QStringLiteral("systemd-inhibit"); }

QStringList PowerControl::inhibitArguments() {
    // The lock lasts as long as the command it runs; "sleep infinity" runs
    // until the hold is ended.
    return {QStringLiteral("--what=idle:sleep"),
            QStringLiteral("--who=Orvane"),
            QStringLiteral("--why=A measurement script holds off power saving"),
            QStringLiteral("--mode=block"),
            QStringLiteral("sleep"),
            QStringLiteral("infinity")};
}

bool PowerControl::preventPowerSave() {
    if (powerSaveHeld()) return true;
    m_inhibitor = m_launcher.startHeld(inhibitProgram(), inhibitArguments());
    return m_inhibitor != nullptr;
}

void PowerControl::allowPowerSave() { m_inhibitor.reset(); }

bool PowerControl::powerSaveHeld() const { return m_inhibitor && m_inhibitor->running(); }

}  // namespace platform
