#pragma once

#include <QString>

#include "shell/settings_keys.h"

// Keys of the data server's own settings store, the INI file
// Ryx_Server/Ryx_Server.conf in the user's config folder (or the file that the
// environment variable below names), section "Settings".
namespace server::keys {

// Names the server's settings file for a run of programs that keeps the
// server's settings apart from the user's: every server started within that
// run, also one the main program starts again, reads the same settings.
inline constexpr char kSettingsFileVariable[] = "RYX_SERVER_SETTINGS";

inline const QString kApplication = QStringLiteral("Ryx_Server");
inline const QString kSettings = QStringLiteral("Settings");

using shell::keys::Key;

inline constexpr Key kLeft{"Left", "0"};
inline constexpr Key kTop{"Top", "0"};
inline constexpr Key kMinimizeOnConnect{"MinimizeOnConnect", "False"};
inline constexpr Key kAutoUnload{"AutoUnload", "False"};
inline constexpr Key kPriority{"Priority", "4"};
inline constexpr Key kTopmost{"Topmost", "-1"};
inline constexpr Key kTcpPort{"TCPPort", "6850"};
// Address the server listens on: loopback unless another computer is to be
// served ("0.0.0.0" for every interface, or one address of this computer).
inline constexpr Key kListenAddress{"ListenAddress", "127.0.0.1"};
// Folder of links COM<n> that stand for serial port n; empty means the
// default folder Ryx_Server/ports in the user's config folder.
inline constexpr Key kPortFolder{"PortFolder", ""};
// Folder of the hardware settings file "#Ryx.def"; empty means the program's
// folder.
inline constexpr Key kDefFolder{"DefFolder", ""};

// "COM Port0" .. "COM Port7": the saved port of device n is key n-1; "0" is
// a device that was never given a port, "X" one that was set to none.
inline QString comPortKey(int device) {
    return QStringLiteral("COM Port") + QString::number(device - 1);
}
inline const QString kComPortDefault = QStringLiteral("0");

}  // namespace server::keys
