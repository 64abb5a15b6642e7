#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

#include "shell/helpers.h"
#include "shell/settings_keys.h"

class QIODevice;

namespace shell {
class SettingsStore;
}

// The window-free side of the LOG file commands: the unnamed LOG files, the
// list of recently used LOG files, and the copy that moves a LOG file with its
// rows to a new name.
namespace recording {

// <folder>/unnamed<n>.txt
QString unnamedLogPath(const QString& folder, int n);

// One more than the highest N among the "*.txt" files of `folder` whose names
// hold "unnamed" followed by a number N (the text after the first "unnamed"
// without its four-character extension); 1 when there is none. Gaps are not
// filled: unnamed1.txt and unnamed7.txt give 8.
int nextFreeUnnamedNumber(const QString& folder);

// A name for a new output file that leaves every existing file alone.
using shell::freeOutputName;

// An unnamed LOG file of the program: a file of `folder` whose name starts
// with "unnamed". A file of that name elsewhere is one the user named.
bool isUnnamedLogFile(const QString& path, const QString& folder);

// Both paths name the same existing file, however they are spelt (relative
// parts, "..", symbolic links).
bool sameFile(const QString& a, const QString& b);

// The file holds a line after its creation line and column header that is not
// a start line, i.e. at least one data line was written to it. A file that
// cannot be read counts as holding one, so that it is never thrown away
// unseen.
bool logFileHoldsDataLine(const QString& path);

// Copies the lines of a LOG file that a new name takes over: every line with a
// TAB at its second character or later (the creation line, the header, the
// start lines and the data lines), but no trailer section from a "[Comments]"
// line up to and including the next "[Script End]" line. Lines end in CR LF.
// False when a write failed.
bool copyLogLines(QIODevice& source, QIODevice& target);
// The same, each line (with its CR LF) handed to `put`, which says whether it
// was written.
bool copyLogLines(QIODevice& source, const std::function<bool(const QByteArray&)>& put);

// Writes the copied lines of `sourcePath`, followed by `tail` (lines the
// source could not take yet, and the trailer when the copy ends the file), to
// `targetPath`. The target is written beside its final place and takes it only
// once complete, so the source is never emptied, even when both name the same
// file. False, with a description in `error`, when the source cannot be read
// or the target not be written; the target is then as it was.
bool saveLogCopy(const QString& sourcePath, const QString& targetPath, const QByteArray& tail,
                 QString* error);

// The list of recently used LOG files: settings section "LOG File List", keys
// "1".."9", "1" the newest; an empty or missing key holds no entry. The other
// file histories of the same form (the settings files' "INI File List") name
// their section.
class LogHistory {
public:
    static constexpr int kEntries = 9;

    explicit LogHistory(shell::SettingsStore& store, QString section = shell::keys::kLogFileList)
        : m_store(store), m_section(std::move(section)) {}

    // Entry of key 1..9; "" outside.
    QString entry(int key) const;
    // Entries of keys 1..9 in order (empty texts where there is none).
    QStringList entries() const;

    // Adding (remove false): the path becomes entry 1; the entries before its
    // old place (or all, when it was not listed) move down one key, so it is
    // never listed twice and the oldest of nine falls out. Removing: the
    // entries after its place move up one key and key 9 is emptied; a path
    // that is not listed changes nothing. Paths compare exactly.
    void UpdateLogHistory(const QString& path, bool remove);

private:
    void setEntry(int key, const QString& path);
    shell::SettingsStore& m_store;
    QString m_section;
};

}  // namespace recording
