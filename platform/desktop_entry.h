#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// A freedesktop launcher: the file that stands in for a shell link on the
// desktop and for an autostart entry.
struct DesktopEntry {
    QString name;
    QString comment;
    // The program file and its arguments, each passed on unchanged.
    QString program;
    QStringList arguments;
    QString workingFolder;  // "Path="; empty: none
    QString icon;           // "Icon=": a picture file or an icon name; empty: none
    // Further "Key=value" lines, written as they stand.
    QStringList extraLines;
};

// One argument of an Exec line: quoted by the desktop-entry rules (", `, $ and
// \ escaped inside double quotes), then escaped as a string value (\ doubled)
// and with % doubled, so that the launcher hands the program the text as it
// stands.
QString desktopExecArgument(const QString& argument);
QString desktopExecLine(const QString& program, const QStringList& arguments);
// A string value of the file: \ doubled.
QString desktopStringValue(const QString& text);

// The file's text; "" with `error` set when a field cannot be written
// (control characters, an empty name or program).
QString desktopEntryText(const DesktopEntry& entry, QString* error = nullptr);

// Writes the file (replacing one of that name) and, when `executable`, marks
// it executable, as desktops want of launchers they are to trust. False with a
// message in `error` when the file could not be written.
bool writeDesktopEntry(const QString& path, const DesktopEntry& entry, bool executable,
                       QString* error = nullptr);

// The user's desktop folder.
QString userDesktopFolder();

}  // namespace platform
