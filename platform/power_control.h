#pragma once

#include <QStringList>

namespace platform {

class ProgramLauncher;

// Switches the monitor off and on through the display server's power
// management ("xset dpms force off|on"). The program is only started, not
// waited for: a result of true says the start succeeded, not that the monitor
// changed. Without X11 (or without xset) every call returns false.
class PowerControl {
public:
    explicit PowerControl(ProgramLauncher& launcher);

    bool monitorOff();
    bool monitorOn();

    static QString program();
    static QStringList monitorArguments(bool on);

private:
    ProgramLauncher& m_launcher;
};

}  // namespace platform
