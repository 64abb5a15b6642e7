#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

class HeldProgram;
class ProgramLauncher;

// The screen and power state of the machine through the desktop's own tools:
// the monitor through the display server's power management ("xset dpms
// force off|on"), the session lock through "loginctl lock-session", suspend,
// hibernation, power-off and reboot through "systemctl", and a hold on power
// saving through a "systemd-inhibit" process kept running until it is
// released. Programs are only started, not waited for: true says the start
// succeeded, not that the machine changed (the system may still refuse, for
// example without the right to power off). A missing tool gives false.
class PowerControl {
public:
    // What the machine is asked to do; each is one program with its arguments.
    enum class Request { MonitorOff, MonitorOn, LockSession, Suspend, Hibernate, PowerOff, Reboot };

    explicit PowerControl(ProgramLauncher& launcher);
    ~PowerControl();

    bool monitorOff() { return request(Request::MonitorOff); }
    bool monitorOn() { return request(Request::MonitorOn); }
    bool request(Request what);

    // Power saving (suspend on idle, sleep, screen blanking) is held off until
    // `allowPowerSave`, or until this object goes. True when held (also when
    // it was held already).
    bool preventPowerSave();
    // Ends the hold; nothing when none is held.
    void allowPowerSave();
    bool powerSaveHeld() const;

    static QString program();
    static QStringList monitorArguments(bool on);
    // The program and arguments of a request.
    static QString programOf(Request what);
    static QStringList argumentsOf(Request what);
    // The program and arguments that hold power saving off.
    static QString inhibitProgram();
    static QStringList inhibitArguments();

private:
    ProgramLauncher& m_launcher;
    std::unique_ptr<HeldProgram> m_inhibitor;
};

}  // namespace platform
