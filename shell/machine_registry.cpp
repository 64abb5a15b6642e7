/*
 * Stores named text values under registry-style keys, with two destinations chosen by key. Writes
 * and deletions first compare the key with the RunOnce key: a match goes to a desktop launcher in
 * the autostart folder, and any other key becomes a group in an INI file. Lookups read the INI
 * file alone. No settings object is kept between calls; each call opens the file afresh, so the
 * two paths fixed at construction are the state the operations share.
 */
#include "shell/machine_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "platform/desktop_entry.h"
#include "shell/codepage.h"
#include "shell/settings_store.h"

namespace shell {

namespace {

// Registry paths are case-insensitive and take either separator.
QString normalizedKeyPath(const QString& subKey) {
    // Gives one spelling per key for comparison only: "/Software\Orvane\" becomes
    // "software\orvane". The INI groups are opened with the caller's own spelling.
    QString k = subKey.toLower();
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (k.endsWith(QLatin1Char('\\'))) k.chop(1);
    while (k.startsWith(QLatin1Char('\\'))) k.remove(0, 1);
    return k;
}

bool isRunOnceKey(const QString& subKey) {
    return normalizedKeyPath(subKey) == normalizedKeyPath(registry::kRunOnceKey);
}

// A value name may hold "/", which QSettings would read as a subgroup.
QString iniValueName(const QString& valueName) {
    // The percent sign has to be escaped first, otherwise the "%" of a freshly made "%2F" would be
    // escaped again. "a/b%" becomes "a%2Fb%25".
    QString n = valueName;
    n.replace(QLatin1Char('%'), QLatin1String("%25"));
    n.replace(QLatin1Char('/'), QLatin1String("%2F"));
    return n;
}

// "Orvane Autostart" -> "orvane-autostart": a file name that no value name can
// turn into a path.
QString launcherBaseName(const QString& valueName) {
    // A run of other characters collapses into one dash, and none is kept at either end: "My App!!
    // 2" gives "my-app-2". A name without ASCII letters, digits or underscores gives an empty
    // result, which callers must handle.
    QString out;
    for (const QChar c : valueName.trimmed().toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')) {
            out += c;
        } else if (!out.isEmpty() && !out.endsWith(QLatin1Char('-'))) {
            out += QLatin1Char('-');
        }
    }
    while (out.endsWith(QLatin1Char('-'))) out.chop(1);
    return out;
}

}  // namespace

MachineRegistry::MachineRegistry()
    : MachineRegistry(
          QDir(SettingsStore::configFolder()).filePath(QStringLiteral("Orvane/machine.conf")),
          QDir(SettingsStore::configFolder()).filePath(QStringLiteral("autostart"))) {}

MachineRegistry::MachineRegistry(QString filePath, QString autostartFolder)
    : m_filePath(std::move(filePath)), m_autostartFolder(std::move(autostartFolder)) {}

void MachineRegistry::WriteRegString(RegistryRoot root, const QString& subKey,
                                     const QString& valueName, const QString& value) {
    tryWriteRegString(root, subKey, valueName, value);
}

bool MachineRegistry::tryWriteRegString(RegistryRoot, const QString& subKey,
                                        const QString& valueName, const QString& value,
                                        QString* error) {
    // Converted before the branch, so the launcher and the INI file receive the same text.
    const QString ansi = fromCp1252(toCp1252(value));
    if (isRunOnceKey(subKey)) return writeAutostart(valueName, ansi, error);
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        if (error) *error = QStringLiteral("Cannot create the folder of ") + m_filePath;
        return false;
    }
    QSettings s(m_filePath, QSettings::IniFormat);
    s.beginGroup(subKey);
    s.setValue(iniValueName(valueName), ansi);
    s.endGroup();
    // Forces the write now, so that the status read next covers it. Left to the destructor, a
    // failed write would come too late to be returned.
    s.sync();
    if (s.status() != QSettings::NoError) {
        if (error) *error = QStringLiteral("Cannot write ") + m_filePath;
        return false;
    }
    return true;
}

void MachineRegistry::DeleteRegValue(RegistryRoot, const QString& subKey,
                                     const QString& valueName) {
    if (isRunOnceKey(subKey)) {
        deleteAutostart(valueName);
        return;
    }
    // Opening QSettings on a missing file would create nothing, but skip it anyway.
    if (!QFileInfo::exists(m_filePath)) return;
    QSettings s(m_filePath, QSettings::IniFormat);
    s.beginGroup(subKey);
    if (!s.contains(iniValueName(valueName))) return;
    s.remove(iniValueName(valueName));
    s.endGroup();
    s.sync();
}

std::optional<QString> MachineRegistry::value(RegistryRoot, const QString& subKey,
                                              const QString& valueName) const {
    if (!QFileInfo::exists(m_filePath)) return std::nullopt;
    QSettings s(m_filePath, QSettings::IniFormat);
    s.beginGroup(subKey);
    const QVariant v = s.value(iniValueName(valueName));
    // An invalid variant means the name is absent. A value stored as empty text is still returned,
    // as an empty string.
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

QString MachineRegistry::autostartFilePath(const QString& valueName) const {
    const QString base = launcherBaseName(valueName);
    if (base.isEmpty()) return QString();
    return QDir(m_autostartFolder).filePath(base + QStringLiteral(".desktop"));
}

bool MachineRegistry::writeAutostart(const QString& valueName, const QString& command,
                                     QString* error) {
    const QString path = autostartFilePath(valueName);
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("No launcher file name for ") + valueName;
        return false;
    }
    // The suffix is cut before the test for emptiness, so a value of just ".exe" also counts as
    // empty. "/opt/Orvane.exe" becomes "/opt/Orvane"; a command with arguments after ".exe" keeps
    // it.
    QString program = command.trimmed();
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) program.chop(4);
    // An empty value starts nothing at the next login; neither does a missing launcher.
    if (program.isEmpty()) {
        // The outcome of the removal is not checked, so having had no launcher also counts as
        // success.
        QFile::remove(path);
        return true;
    }
    if (!QDir().mkpath(m_autostartFolder)) {
        if (error) *error = QStringLiteral("Cannot create the folder ") + m_autostartFolder;
        return false;
    }
    platform::DesktopEntry entry;
    entry.name = valueName.trimmed();
    entry.comment = QStringLiteral("Starts Orvane again after it did not end in order");
    entry.program = program;
    entry.extraLines << QStringLiteral("X-GNOME-Autostart-enabled=true");
    return platform::writeDesktopEntry(path, entry, false, error);
}

void MachineRegistry::deleteAutostart(const QString& valueName) {
    const QString path = autostartFilePath(valueName);
    if (!path.isEmpty()) QFile::remove(path);
}

// Only joins the two parts; whether the program file exists is not tested.
QString autostartProgramPath(const QString& programFolder) {
    return QDir(programFolder).filePath(QStringLiteral("Orvane"));
}

}  // namespace shell
