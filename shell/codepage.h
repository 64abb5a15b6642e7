#pragma once

#include <QByteArray>
#include <QString>

namespace shell {

// Files and the wire carry single-byte Windows-1252 text: one byte, one
// character, whatever the locale. These are the only conversions between that
// code page and Qt strings.
QString fromCp1252(const QByteArray& bytes);
QString fromCp1252(const char* data, int size);
// Characters the code page cannot hold become "?".
QByteArray toCp1252(const QString& text);
char toCp1252(QChar c);
QChar fromCp1252(char byte);

}  // namespace shell
