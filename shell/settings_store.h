#pragma once

#include <QString>
#include <vector>

namespace shell {

struct SettingsEntry {
    QString section;
    QString key;
    QString value;
};

// The per-user settings store: application "Orvane" -> section -> key -> text.
// Every value is a text; a key never written reads as the caller's default.
// Reads and writes go straight to the INI file's shared in-process copy, so a
// value written anywhere is seen by the next read anywhere.
class SettingsStore {
public:
    // The user's store, <config folder>/Orvane/Orvane.conf.
    SettingsStore();
    // `filePath` empty: the user's store.
    explicit SettingsStore(QString filePath);

    // The user's config folder: XDG_CONFIG_HOME at the moment of the call (tests
    // point it at a temporary folder), else the platform's generic one.
    static QString configFolder();
    // <config folder>/<application>/<application>.conf.
    static QString userFilePath(const QString& application = QStringLiteral("Orvane"));

    QString read(const QString& section, const QString& key, const QString& defaultValue) const;
    // False when the file could not be written. A value the store holds
    // already is not written again: every write rewrites and syncs the whole
    // file.
    bool write(const QString& section, const QString& key, const QString& value);
    // Several values with at most one rewrite of the file.
    bool write(const std::vector<SettingsEntry>& entries);
    // A missing section is no error.
    void deleteSection(const QString& section);
    bool contains(const QString& section, const QString& key) const;

    const QString& filePath() const { return m_filePath; }

private:
    QString m_filePath;
};

}  // namespace shell
