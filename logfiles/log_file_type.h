#pragma once

#include <QByteArray>
#include <QString>

namespace logfiles {

// What the Open command takes a file for, by its first line.
enum class LogFileType {
    Log,               // begins with "Created: " (exactly these nine characters)
    InstrumentExport,  // begins with "T", holds "/", and holds "AM", "PM" or ":"
    Unknown,
};

LogFileType logFileType(const QByteArray& firstLine);

// The first line of a file, up to its first CR or LF; empty when the file
// cannot be read. Reads no more than the line.
QByteArray readFirstLine(const QString& path);

}  // namespace logfiles
