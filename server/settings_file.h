#pragma once

#include <QString>

#include "server/channel_tables.h"
#include "shell/number_text.h"

namespace server {

// The hardware settings file (".def"): 15 comma-separated lines of the
// channel tables, devices 1..4 in lines 1..7, a marker line, devices 5..8 in
// lines 9..15. Text is Windows-1252, lines end in CR LF, numbers use "."
// whatever the locale.

inline const QString kDefaultSettingsFileName = QStringLiteral("#Ryx.def");
inline const QString kSettingsFileMarker = QStringLiteral("Ryx Server settings file version 1");

// <programFolder>/#Ryx.def
QString defaultSettingsFilePath(const QString& programFolder);

struct SettingsWriteResult {
    bool ok = false;
    QString message;  // why nothing was written; empty on success
};

// Writes the whole tables to a temporary file beside `path` and renames it over
// the old file only once it is complete on the disk, so a failed write leaves
// the old file as it was; the message names the file and the system's reason.
SettingsWriteResult WriteSettingsFile(const QString& path, const ChannelTables& tables);

// The text of the file as WriteSettingsFile writes it (Windows-1252 bytes).
QByteArray settingsFileBytes(const ChannelTables& tables);

struct SettingsReadResult {
    bool opened = false;   // the file could be read at all
    bool damaged = false;  // fields that did not convert, short lines, a file cut short
    QString message;       // for the user when not opened or damaged; empty otherwise
    // Set by a device load when the file's normalization temperature differs:
    // "Normalization Temperature changed to " and the new value.
    QString normTempMessage;
};

// device 0: the whole file into all tables. device 1..8: the device-1 columns
// of the file into that device, and the file's normalization temperature.
// Elements whose fields are missing or do not convert keep their values; a
// field that does not convert ends the reading of its line.
SettingsReadResult ReadSettingsFile(const QString& path, int device, ChannelTables& tables,
                                    const shell::DecimalChars& dc);
// The same on text already in memory (Windows-1252 bytes); `name` is used in
// messages.
SettingsReadResult readSettingsBytes(const QByteArray& bytes, int device, ChannelTables& tables,
                                     const shell::DecimalChars& dc, const QString& name);

// Shortest "." text that reads back as the same Single, plain from 1E-04 to
// below 1E+07 and in exponent form beyond: "1", "10", "2500", "1.5",
// "123456", "0.1", "1E+20".
QString singleRecordText(float value);

}  // namespace server
