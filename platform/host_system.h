#pragma once

#include <QString>

// What the programs learn of the system they run on: whether it has a display
// to show windows on, and its name.
namespace platform {

// Whether the programs must take Qt's offscreen platform: no X display
// (`display` is $DISPLAY), no Wayland display and no platform chosen by
// $QT_QPA_PLATFORM. An empty value counts as unset.
bool offscreenWanted(const QString& display, const QString& waylandDisplay,
                     const QString& qpaPlatform);

// Before the application object exists: sets QT_QPA_PLATFORM to "offscreen"
// when `offscreenWanted` holds for this process's environment, so that a
// program started without a display runs instead of aborting in the platform
// plugin. True when it did.
bool takeOffscreenWithoutDisplay();

// The operating system the program runs on, as the About box names it:
// "Linux", "macOS", "Windows", "FreeBSD", else the system's own product name.
QString operatingSystemName();

}  // namespace platform
