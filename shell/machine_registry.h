#pragma once

#include <QString>
#include <optional>

namespace shell {

// The registry root the program writes under. Only the machine-wide root is used.
enum class RegistryRoot { HKEY_LOCAL_MACHINE };

// Registry keys and value names the program writes.
namespace registry {
inline const QString kOrvaneKey = QStringLiteral("Software\\Orvane");
inline const QString kDirectoryValue = QStringLiteral("Directory");
inline const QString kVersionValue = QStringLiteral("Version");
inline const QString kRunOnceKey =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
inline const QString kAutostartValue = QStringLiteral("Orvane Autostart");
}  // namespace registry

// Machine-wide values in a second INI file beside the user's settings store
// (<config folder>/Orvane/machine.conf); a registry key is an INI group.
//
// Values under the RunOnce key are what restarts the program at the next login
// after it did not end in order. Here each of them is an XDG autostart launcher
// (<config folder>/autostart/<value name>.desktop) that runs the value's program
// file; the INI file holds no copy of them.
//
// Neither operation reports anything: a step that fails is skipped and the
// program works on without the value.
class MachineRegistry {
public:
    // The files of the user's config folder (XDG_CONFIG_HOME at construction).
    MachineRegistry();
    MachineRegistry(QString filePath, QString autostartFolder);

    // Creates the key as needed and sets the value. The text passes through the
    // single-byte code page, as the registry's ANSI interface stores it.
    void WriteRegString(RegistryRoot root, const QString& subKey, const QString& valueName,
                        const QString& value);
    // The same, telling whether the value was stored; `error` says why not.
    bool tryWriteRegString(RegistryRoot root, const QString& subKey, const QString& valueName,
                           const QString& value, QString* error = nullptr);
    // A missing key or value leaves everything as it was.
    void DeleteRegValue(RegistryRoot root, const QString& subKey, const QString& valueName);

    // The stored text of a value of the INI file; nothing when it is absent.
    std::optional<QString> value(RegistryRoot root, const QString& subKey,
                                 const QString& valueName) const;

    // Where the launcher of a RunOnce value lives ("" when the value name gives
    // no usable file name).
    QString autostartFilePath(const QString& valueName) const;

    const QString& filePath() const { return m_filePath; }
    const QString& autostartFolder() const { return m_autostartFolder; }

private:
    bool writeAutostart(const QString& valueName, const QString& command, QString* error);
    void deleteAutostart(const QString& valueName);

    QString m_filePath;
    QString m_autostartFolder;
};

// The program file the autostart value names: the program folder's Orvane.
QString autostartProgramPath(const QString& programFolder);

}  // namespace shell
