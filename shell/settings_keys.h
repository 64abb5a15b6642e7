#pragma once

#include <QString>

// Sections and keys of the per-user settings store, with the defaults their
// readers take. Every subsystem reads its keys from here.
namespace shell::keys {

inline const QString kApplication = QStringLiteral("Orvane");

inline const QString kOptions = QStringLiteral("Options");
inline const QString kSettings = QStringLiteral("Settings");
inline const QString kStartUp = QStringLiteral("StartUp");
inline const QString kLogFileList = QStringLiteral("LOG File List");
inline const QString kIniFileList = QStringLiteral("INI File List");
inline const QString kScriptFileList = QStringLiteral("Script File List");
inline const QString kAdvancedFileList = QStringLiteral("Advanced File List");

struct Key {
    const char* name;
    const char* defaultValue;
    QString key() const { return QString::fromLatin1(name); }
    QString def() const { return QString::fromLatin1(defaultValue); }
};

// Section "Options".
namespace options {
inline constexpr Key kPrimaryDataServer{"OrvanePrimaryDataServer", "Ryx_Server"};
inline constexpr Key kRemoteIP{"RemoteIP", "127.0.0.1"};
inline constexpr Key kRemotePort{"RemotePort", "6850"};
inline constexpr Key kDataServer{"OrvaneDataServer", "none"};
inline constexpr Key kRemoteIP2{"RemoteIP2", "127.0.0.1"};
inline constexpr Key kRemotePort2{"RemotePort2", "6851"};
inline constexpr Key kServer3{"Server3", "none"};
inline constexpr Key kRemoteIP3{"RemoteIP3", "127.0.0.1"};
inline constexpr Key kRemotePort3{"RemotePort3", "6852"};
inline constexpr Key kOpenPort{"Open Port", "0"};
inline constexpr Key kServerPort{"ServerPort", "6852"};
inline constexpr Key kIniFile{"INI File", "1"};
inline constexpr Key kEventsFile{"Events File", "1"};
inline constexpr Key kLogFile{"LOG File", "1"};
inline constexpr Key kAutostart{"Autostart", "0"};
inline constexpr Key kAutosave{"Autosave", "1"};
inline constexpr Key kAutosaveTime{"Autosavetime", "60"};
// The options dialog shows an absent key ticked, while the shut-down keeps
// the autosave copy until a "1" has been stored: a copy is never lost to an
// option nobody set.
inline constexpr Key kAutosaveDelete{"AutosaveDelete", "1"};
inline constexpr Key kAutosaveDeleteAtExit{"AutosaveDelete", "0"};
// Off until the user switches the screen saver on.
inline constexpr Key kScreenSaverOn{"ScreenSaverOn", "0"};
inline constexpr Key kScreenSaverTime{"ScreenSaverTime", "10"};
inline constexpr Key kScreenSaverType{"ScreenSaverType", "0"};
inline constexpr Key kNormTemp{"NormTemp", "25"};
inline constexpr Key kPortSearch{"Port Search", "0"};
inline constexpr Key kCncSearch{"CNC Search", "0"};
inline constexpr Key kSpeedSearch{"Speed Search", "0"};
}  // namespace options

// Section "Settings" (the keys of the application shell).
namespace settings {
inline constexpr Key kIniFile{"INI File", ""};
inline constexpr Key kEventsFile{"Events File", ""};
inline constexpr Key kAdvancedFile{"Advanced File", ""};
inline constexpr Key kVersion{"Version", ""};
inline constexpr Key kPriority{"Priority", "4"};
inline constexpr Key kShowToolBar{"Show Tool Bar", "-1"};
inline constexpr Key kShowStatusBar{"Show Status Bar", "-1"};
inline constexpr Key kShowHardware{"Show Hardware", "-1"};
inline constexpr Key kShowCommentsBar{"Show Comments Bar", "0"};
// The shortcut maker's window place (twips), its ticked rows and link name.
inline constexpr Key kShortcutTop{"ShortcutTop", "1000"};
inline constexpr Key kShortcutLeft{"ShortcutLeft", "1000"};
inline constexpr Key kShortcutUse{"Shortcut Use", "0"};  // + row number 0..5
inline constexpr Key kShortcutName{"ShortcutName", ""};
}  // namespace settings

}  // namespace shell::keys
