/*
 * Reads the environment to decide on Qt's offscreen platform, and names the system by its kernel.
 */
#include "platform/host_system.h"

#include <QSysInfo>
#include <QtGlobal>

namespace platform {

bool offscreenWanted(const QString& display, const QString& waylandDisplay,
                     const QString& qpaPlatform) {
    return display.isEmpty() && waylandDisplay.isEmpty() && qpaPlatform.isEmpty();
}

bool takeOffscreenWithoutDisplay() {
    if (!offscreenWanted(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"),
                         qEnvironmentVariable("QT_QPA_PLATFORM"))) {
        return false;
    }
    // Reached only when no platform was chosen, so a choice from outside is not overwritten.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

QString operatingSystemName() {
    const QString kernel = QSysInfo::kernelType();
    // The kernel is asked first because prettyProductName would give the distribution's name on
    // Linux.
    if (kernel == QLatin1String("linux")) return QStringLiteral("Linux");
    if (kernel == QLatin1String("darwin")) return QStringLiteral("macOS");
    if (kernel == QLatin1String("winnt")) return QStringLiteral("Windows");
    if (kernel == QLatin1String("freebsd")) return QStringLiteral("FreeBSD");
    return QSysInfo::prettyProductName();
}

}  // namespace platform
