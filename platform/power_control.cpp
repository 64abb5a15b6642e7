/*
 * Maps each request to a command line and starts it through the launcher. Two things are kept
 * between calls: the cached answer of the display probe and the process that blocks power saving.
 * Monitor requests pass the probe first; the others start at once.
 */
#include "platform/power_control.h"

#include <QProcess>
#include <QStandardPaths>

#include "platform/program_launcher.h"

namespace platform {

PowerControl::PowerControl(ProgramLauncher& launcher, DisplayProbe displayHasDpms)
    : m_launcher(launcher), m_probe(std::move(displayHasDpms)) {
    if (!m_probe) m_probe = &PowerControl::displayHasDpms;
}

bool PowerControl::displayHasDpms() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    const QString xset = QStandardPaths::findExecutable(program());
    if (xset.isEmpty()) return false;
    QProcess query;
    query.setStandardErrorFile(QProcess::nullDevice());
    query.start(xset, {QStringLiteral("q")});
    // Blocks the caller for up to three seconds; a query that hangs is killed, waited for up to
    // one second more, and counts as no power management.
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    // "DPMS is Enabled" or "DPMS is Disabled"; a display without it says
    // "Server does not have the DPMS Extension".
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           query.readAllStandardOutput().contains("DPMS is ");
}

bool PowerControl::monitorSwitchable() {
    // Asked once and kept, a false as well: a display that fails the first query gets no monitor
    // requests for the life of this object.
    if (!m_dpms) m_dpms = m_probe();
    return *m_dpms;
}

// Defined here because the header only declares HeldProgram, and destroying the unique_ptr needs
// the complete type.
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
        // Suspend, Hibernate, PowerOff and Reboot. A new request needs its own case in
        // argumentsOf, or it would start systemctl without arguments.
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
    const bool monitor = what == Request::MonitorOff || what == Request::MonitorOn;
    if (monitor && !monitorSwitchable()) return false;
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
    // Asks whether the process still runs, not just whether there is one: a hold whose process has
    // ended is started anew, and a failed start leaves the pointer null.
    if (powerSaveHeld()) return true;
    m_inhibitor = m_launcher.startHeld(inhibitProgram(), inhibitArguments());
    return m_inhibitor != nullptr;
}

void PowerControl::allowPowerSave() { m_inhibitor.reset(); }

bool PowerControl::powerSaveHeld() const { return m_inhibitor && m_inhibitor->running(); }

}  // namespace platform
