/*
 * Keeps texts by section and key in one INI file. Each operation opens a short-lived QSettings on
 * the same path, so the object itself holds no values, just the path fixed at construction. Both
 * forms of write end in the list form, which skips unchanged entries and syncs once for the whole
 * batch.
 */
#include "shell/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace shell {

namespace {
// The slash makes the section a QSettings group, which is what lets deleteSection remove all its
// keys by the section name alone.
QString groupKey(const QString& section, const QString& key) { return section + '/' + key; }
}  // namespace

SettingsStore::SettingsStore() : SettingsStore(QString()) {}

SettingsStore::SettingsStore(QString filePath)
    : m_filePath(filePath.isEmpty() ? userFilePath() : std::move(filePath)) {
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
}

QString SettingsStore::configFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base;
}

QString SettingsStore::userFilePath(const QString& application) {
    return QDir(configFolder()).filePath(application + '/' + application + ".conf");
}

QString SettingsStore::read(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    QSettings s(m_filePath, QSettings::IniFormat);
    // Asked without a default, so an absent key comes back invalid, while a stored empty text is
    // valid and is returned as it is.
    const QVariant v = s.value(groupKey(section, key));
    return v.isValid() ? v.toString() : defaultValue;
}

bool SettingsStore::write(const QString& section, const QString& key, const QString& value) {
    return write(std::vector<SettingsEntry>{{section, key, value}});
}

bool SettingsStore::write(const std::vector<SettingsEntry>& entries) {
    QSettings s(m_filePath, QSettings::IniFormat);
    bool changed = false;
    for (const SettingsEntry& e : entries) {
        const QString k = groupKey(e.section, e.key);
        // The type counts too: an unquoted comma in the file makes QSettings read a list, whose
        // toString() is empty and would pass for a stored empty text. An absent key is invalid, so
        // even an empty value is written for it.
        const QVariant stored = s.value(k);
        if (stored.isValid() && stored.userType() == QMetaType::QString &&
            stored.toString() == e.value) {
            continue;
        }
        s.setValue(k, e.value);
        changed = true;
    }
    // The sync comes before the status check, since a failure to write the file shows up only
    // then.
    if (changed) s.sync();
    return s.status() == QSettings::NoError;
}

void SettingsStore::deleteSection(const QString& section) {
    QSettings s(m_filePath, QSettings::IniFormat);
    s.remove(section);
    s.sync();
}

bool SettingsStore::contains(const QString& section, const QString& key) const {
    QSettings s(m_filePath, QSettings::IniFormat);
    return s.contains(groupKey(section, key));
}

}  // namespace shell
