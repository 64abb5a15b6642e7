#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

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

    // Whether the display can switch the monitor (has power management);
    // the monitor requests are made only where it can.
    using DisplayProbe = std::function<bool()>;

    // Without a probe the display is asked once, at the first monitor request.
    explicit PowerControl(ProgramLauncher& launcher, DisplayProbe displayHasDpms = {});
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

    // The display of this session (DISPLAY) answers "xset q" with the state of
    // its power management; false without a display, without xset, or when
    // the display server lacks the extension.
    static bool displayHasDpms();

    static QString program();
    static QStringList monitorArguments(bool on);
    // The program and arguments of a request.
    static QString programOf(Request what);
    static QStringList argumentsOf(Request what);
    // The program and arguments that hold power saving off.
    static QString inhibitProgram();
    static QStringList inhibitArguments();

private:
    bool monitorSwitchable();

    ProgramLauncher& m_launcher;
    DisplayProbe m_probe;
    std::optional<bool> m_dpms;
    std::unique_ptr<HeldProgram> m_inhibitor;
};

}  // namespace platform
