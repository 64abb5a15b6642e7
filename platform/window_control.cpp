/*
 * Asks another program's window to close by running wmctrl through the ProgramLauncher, which is
 * held by reference and has to outlive this object.
 */
#include "platform/window_control.h"

#include <QStringList>

#include "platform/program_launcher.h"

namespace platform {

// DISPLAY is read once, here; later changes of the environment go unnoticed.
WindowControl::WindowControl(ProgramLauncher& launcher)
    : WindowControl(launcher, qEnvironmentVariable("DISPLAY")) {}

WindowControl::WindowControl(ProgramLauncher& launcher, QString display)
    : m_launcher(launcher), m_display(std::move(display)) {}

QString WindowControl::closeProgram() { return QStringLiteral("wmctrl"); }

QStringList WindowControl::closeArguments(const QString& title) {
    // -F: the title is matched exactly, not as a part of another title.
    return {QStringLiteral("-F"), QStringLiteral("-c"), title};
}

bool WindowControl::closeAvailable() const {
    return !m_display.isEmpty() && m_launcher.available(closeProgram());
}

// Requested means only that wmctrl was started: its exit status is not read, so a title without a
// window gives the same result.
WindowControl::CloseResult WindowControl::closeWindow(const QString& title) {
    if (!closeAvailable()) return CloseResult::NotAvailable;
    return m_launcher.start(closeProgram(), closeArguments(title)) ? CloseResult::Requested
                                                                   : CloseResult::Failed;
}

}  // namespace platform
