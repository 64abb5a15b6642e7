/*
 * Turns the event table into the records of a script file and back. Writing goes from
 * `scriptFileRecords` to `scriptFileBytes`, which adds the code page and the line ends. Reading
 * goes through `parseScriptFile`: it decodes the bytes, checks the header, then splits the row
 * records with `splitRecord` and brings numbers into the locale's form. The functions share no
 * state, but both directions must agree on seven fields a row, the row number first.
 */
#include "scripts/runner/script_file.h"

#include <cmath>

#include "shell/codepage.h"

namespace scripts {

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kComma = QLatin1Char(',');

QString quoted(const QString& text) { return kQuote + text + kQuote; }

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// An unquoted number of a row record ("." as its decimal point), as the text
// of the number in the locale's form.
QString unquotedNumber(const QString& text, const shell::DecimalChars& dc) {
    bool ok = false;
    const double v = shell::readNumber(text, shell::DecimalChars::point(), &ok);
    if (!ok || !std::isfinite(v)) return text;
    return shell::doubleText(v, dc);
}

// The row count of the header: a whole 16-bit number (a fraction is rounded,
// halves to even); nothing when the field is no such number.
std::optional<int> headerCount(const RecordField& field) {
    bool ok = false;
    const double v = shell::readNumber(field.text, shell::DecimalChars::point(), &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range is tested after
    // rounding, so 32767.4 is accepted as 32767, while 32767.5 becomes 32768 and is refused.
    const double r = std::nearbyint(v);
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return int(r);
}

}  // namespace

// A comma inside quotes does not split: "1", 2.5 ,"a,b"x gives the three fields 1, 2.5 and a,b. An
// empty line gives one empty field.
std::vector<RecordField> splitRecord(const QString& line) {
    std::vector<RecordField> fields;
    const int n = line.size();
    int i = 0;
    for (;;) {
        while (i < n && isBlank(line.at(i))) ++i;
        RecordField f;
        if (i < n && line.at(i) == kQuote) {
            const int close = line.indexOf(kQuote, i + 1);
            f.quoted = true;
            f.text = close < 0 ? line.mid(i + 1) : line.mid(i + 1, close - i - 1);
            i = close < 0 ? n : close + 1;
            // Whatever stands between the closing quote and the comma is lost.
            while (i < n && line.at(i) != kComma) ++i;
        } else {
            const int comma = line.indexOf(kComma, i);
            const int end = comma < 0 ? n : comma;
            f.text = line.mid(i, end - i);
            while (!f.text.isEmpty() && isBlank(f.text.back())) f.text.chop(1);
            i = end;
        }
        fields.push_back(f);
        // Tested before the comma is skipped, so a comma at the end of the line still yields a
        // last, empty field.
        if (i >= n) break;
        ++i;  // the comma
    }
    return fields;
}

QStringList scriptFileRecords(const EventTable& table, int count) {
    QStringList lines;
    lines << quoted(kScriptHeaderText) + kComma + QString::number(count) + kComma +
                 quoted(kScriptFileVersion);
    for (int i = 1; i <= count; ++i) {
        QString line = quoted(QString::number(i));
        for (int f = kReservedField; f <= kValue3Field; ++f) {
            line += kComma + quoted(table.field(i, f));
        }
        lines << line;
    }
    return lines;
}

QByteArray scriptFileBytes(const EventTable& table, int count) {
    QByteArray bytes;
    for (const QString& line : scriptFileRecords(table, count)) {
        bytes += shell::toCp1252(line);
        bytes += "\r\n";
    }
    return bytes;
}

QString repairDecimal(const QString& value, const shell::DecimalChars& dc) {
    // With a decimal comma, 2.5 becomes 2,5, while a file name such as a.txt keeps its point,
    // because a,txt is no number.
    if (!value.contains(dc.other)) return value;
    QString repaired = value;
    repaired.replace(dc.other, dc.decimal);
    bool ok = false;
    shell::readNumber(repaired, dc, &ok);
    return ok ? repaired : value;
}

ScriptFileContents parseScriptFile(const QByteArray& bytes, const shell::DecimalChars& dc) {
    ScriptFileContents contents;
    QStringList lines = shell::fromCp1252(bytes).split(QLatin1Char('\n'));
    for (QString& l : lines) {
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    }
    int next = 0;
    const auto nextRecord = [&]() -> std::optional<QString> {
        while (next < lines.size()) {
            const QString& l = lines.at(next++);
            if (!l.trimmed().isEmpty()) return l;
        }
        return std::nullopt;
    };

    const std::optional<QString> header = nextRecord();
    if (!header) return contents;
    const std::vector<RecordField> head = splitRecord(*header);
    if (head.size() < 2) return contents;
    const std::optional<int> count = headerCount(head[1]);
    if (!count) return contents;
    // The count has been read by now, so a foreign text whose second field is no count ends as
    // Unreadable, not as NotAScript.
    if (head[0].text != kScriptHeaderText) {
        contents.status = ScriptFileContents::Status::NotAScript;
        return contents;
    }
    contents.status = ScriptFileContents::Status::Ok;
    contents.count = *count;

    // A header count of 120 still reads at most 99 rows, and a count of 0 or less reads none;
    // `contents.count` keeps the header's number.
    const int wanted = std::min(*count, kMaxEventRows);
    for (int i = 1; i <= wanted; ++i) {
        const std::optional<QString> line = nextRecord();
        if (!line) break;
        const std::vector<RecordField> f = splitRecord(*line);
        if (f.size() < 7) break;
        std::array<QString, 6> row;
        for (int k = 0; k < 6; ++k) {
            const RecordField& field = f[std::size_t(k + 1)];
            // Field 0 keeps its text; the others turn an unquoted number into
            // the locale's form.
            row[std::size_t(k)] =
                k == 0 || field.quoted ? field.text : unquotedNumber(field.text, dc);
        }
        // Quoted values are repaired as well as unquoted ones. Class and Action are left out, so a
        // point in a quoted name stays.
        for (int k = 3; k <= 5; ++k) row[std::size_t(k)] = repairDecimal(row[std::size_t(k)], dc);
        contents.rows.push_back(row);
    }
    return contents;
}

}  // namespace scripts
