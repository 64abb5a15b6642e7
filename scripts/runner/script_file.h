#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "scripts/runner/event_table.h"
#include "shell/number_text.h"

// The script file (.sct, older .evt; also the LOG file's "[Script]" section):
// comma-separated records, one a line, CR LF, Windows-1252. Texts stand between
// double quotes without escaping, numbers plain.
//
//   "Nr. of Events",<count>,"Version 4.16"
//   "1","<field 0>","<Class>","<Action>","<Value1>","<Value2>","<Value3>"
//   ...
namespace scripts {

inline const QString kScriptHeaderText = QStringLiteral("Nr. of Events");
// The version text names the file format's release; it stays what older
// readers of the format know, whatever the program's own version.
inline const QString kScriptFileVersion = QStringLiteral("Version 4.16");

// One field of a record as the old "Input #" statement reads it: a field in
// double quotes runs to the closing quote (whatever follows up to the next
// comma is dropped); an unquoted field runs to the next comma, blanks around it
// removed.
struct RecordField {
    QString text;
    bool quoted = false;
};
std::vector<RecordField> splitRecord(const QString& line);

// The records of a table with `count` row records (rows 1..count; field 6 is
// never written), without line ends.
QStringList scriptFileRecords(const EventTable& table, int count);
// The same as the bytes of a file.
QByteArray scriptFileBytes(const EventTable& table, int count);

// What a script file holds. Fields of the rows: 0 reserved, 1 Class, 2 Action,
// 3..5 Value1..Value3 (the row number is not kept); values are already
// repaired to the locale's decimal character.
struct ScriptFileContents {
    enum class Status {
        Ok,
        NotAScript,  // the first header field is not "Nr. of Events"
        Unreadable,  // no header at all, or a count that is no 16-bit number
    };
    Status status = Status::Unreadable;
    int count = 0;  // as the header says (may exceed the rows present)
    std::vector<std::array<QString, 6>> rows;
};

// Reads at most 99 row records (fewer when the header counts fewer); a record
// that cannot be read ends the rows without error. Unquoted numbers in the
// Class, Action and value fields are read with "." and kept in the locale's
// form; a value holding the other decimal character that reads as a number
// with the locale's gets the locale's.
ScriptFileContents parseScriptFile(const QByteArray& bytes, const shell::DecimalChars& dc);

// The decimal repair of a value read from a script file.
QString repairDecimal(const QString& value, const shell::DecimalChars& dc);

}  // namespace scripts
