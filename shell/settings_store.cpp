#include "shell/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace shell {

namespace {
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
    const QVariant v = s.value(groupKey(section, key));
    return v.isValid() ? v.toString() : defaultValue;
}

void SettingsStore::write(const QString& section, const QString& key, const QString& value) {
    QSettings s(m_filePath, QSettings::IniFormat);
    s.setValue(groupKey(section, key), value);
    s.sync();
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
