#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "shell/number_text.h"

namespace advanced {

class AdvancedTable;

// The advanced data file (".adf"), also the body of a LOG file's advanced-data
// section: one record a line, every field a text in double quotes, fields
// separated by commas, CR LF after each record. Record 1 is the version text
// ("Version 1.0"); then one record of five fields (Type, Action, Value1,
// Value2, enable flag) per row in use, in row order, without row numbers.
//
// A double quote inside a field is written doubled and read back as one, so
// every text reads back as written; files without quotes in their fields keep
// the plain form.

// Fields 1..5 of one row.
using AdvancedRecord = std::array<QString, 5>;

// "Version <major>.<minor>" of this program.
QString adfVersionText();

// One record without its line end.
QString adfRecord(const QStringList& fields);
// The fields of one record line (its line end removed); nothing for a line
// that is no record (an open quote, text between a closing quote and the next
// comma).
std::optional<QStringList> parseAdfRecord(const QString& line);

// The version record and the records of the rows in use (`WriteAdvancedDataString`).
QStringList advancedDataLines(const AdvancedTable& table, const QString& version);
// The same as the bytes of a file: Windows-1252, CR LF.
QByteArray advancedDataBytes(const AdvancedTable& table, const QString& version);

// Reads the records of a file's bytes. Nothing when there is no first record
// (an empty file). The first record is skipped unread; of the records after
// it, those with five fields are taken in order (at most 64), others are
// passed over. Value1, Value2 and the flag, when they read as numbers, get the
// locale's decimal character in place of the other one; Type and Action are
// kept as they are.
std::optional<std::vector<AdvancedRecord>> readAdvancedRecords(const QByteArray& bytes,
                                                               const shell::DecimalChars& dc);

}  // namespace advanced
