/*
 * Turns the advanced data table into quoted, comma-separated text and back. Writing goes from the
 * rows in use through advancedDataLines to advancedDataBytes, which encodes the lines. Reading
 * goes from bytes through parseAdfRecord to arrays of five texts, and filling a table with them is
 * left to the caller. No state is kept between calls. Row numbers are not written, so a table with
 * gaps comes back packed.
 */
#include "advanced/adf_file.h"

#include <QtGlobal>

#include "advanced/adv_table.h"
#include "shell/codepage.h"
#include "shell/text_limits.h"

namespace advanced {

namespace {
const QChar kQuote = QLatin1Char('"');
const QChar kComma = QLatin1Char(',');
// Must equal the size of AdvancedRecord, whose elements are indexed up to this count.
constexpr int kRecordFields = 5;
}  // namespace

QString adfVersionText() {
    return QStringLiteral("Version %1.%2").arg(ORVANE_VERSION_MAJOR).arg(ORVANE_VERSION_MINOR);
}

QString adfRecord(const QStringList& fields) {
    QString line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0) line += kComma;
        QString f = fields[i];
        // Doubling comes before the outer quotes go on, so those stay single: a"b becomes "a""b".
        f.replace(kQuote, QStringLiteral("\"\""));
        line += kQuote + f + kQuote;
    }
    return line;
}

std::optional<QStringList> parseAdfRecord(const QString& line) {
    QStringList fields;
    int i = 0;
    const int n = line.size();
    // The end is tested after a field has been added, so an empty line gives one empty field and a
    // line ending in a comma gives a last empty one.
    while (true) {
        while (i < n && line[i] == QLatin1Char(' ')) ++i;
        QString field;
        if (i < n && line[i] == kQuote) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == kQuote) {
                    if (i + 1 < n && line[i + 1] == kQuote) {
                        field += kQuote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field += line[i++];
            }
            if (!closed) return std::nullopt;
            while (i < n && line[i] == QLatin1Char(' ')) ++i;
            // Blanks may stand before the comma: "a" ,"b" is accepted, "a"x is not.
            if (i < n && line[i] != kComma) return std::nullopt;
        } else {
            // An unquoted field runs to the next comma, without blanks around it.
            const int comma = line.indexOf(kComma, i);
            const int end = comma < 0 ? n : comma;
            field = line.mid(i, end - i).trimmed();
            i = end;
        }
        fields << field;
        if (i >= n) break;
        ++i;  // the comma
    }
    return fields;
}

QStringList advancedDataLines(const AdvancedTable& table, const QString& version) {
    QStringList lines = {adfRecord({version})};
    for (int k = 1; k <= AdvancedTable::kRows; ++k) {
        // With rows 1 and 3 in use, row 3 becomes the second data record.
        if (!table.inUse(k)) continue;
        QStringList fields;
        for (int f = AdvancedTable::kType; f <= AdvancedTable::kEnabled; ++f)
            fields << table.AdvData(k, f);
        lines << adfRecord(fields);
    }
    return lines;
}

QByteArray advancedDataBytes(const AdvancedTable& table, const QString& version) {
    QByteArray out;
    for (const QString& line : advancedDataLines(table, version)) {
        out += shell::toCp1252(line);
        out += "\r\n";
    }
    return out;
}

std::optional<std::vector<AdvancedRecord>> readAdvancedRecords(const QByteArray& bytes,
                                                               const shell::DecimalChars& dc) {
    if (bytes.isEmpty()) return std::nullopt;
    QStringList lines = shell::fromCp1252(bytes).split(QLatin1Char('\n'));
    std::vector<AdvancedRecord> records;
    bool cut = false;
    for (int i = 1; i < lines.size() && int(records.size()) < AdvancedTable::kRows; ++i) {
        QString line = lines[i];
        // A CR left after the closing quote would count as text there and lose the record.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const auto fields = parseAdfRecord(line);
        // The empty piece after the last CR LF parses to one field and drops out here.
        if (!fields || fields->size() != kRecordFields) continue;
        AdvancedRecord r;
        for (int f = 0; f < kRecordFields; ++f) {
            r[std::size_t(f)] = fields->at(f);
            // Names, actions, numbers and flags: none is longer than a name.
            if (shell::cutText(r[std::size_t(f)]) && !cut) {
                cut = true;
                qWarning("advanced data: texts longer than %d characters are cut (the first in "
                         "line %d)",
                         shell::kMaxNameLength, i + 1);
            }
        }
        // Numbers written on a machine with the other decimal character.
        for (int f = 2; f < kRecordFields; ++f) {
            QString& t = r[std::size_t(f)];
            bool ok = false;
            shell::readNumber(t, dc, &ok);
            // With a comma as the decimal character, 1.5 becomes 1,5; a text that is no number
            // keeps its points.
            if (ok && t.contains(dc.other)) t.replace(dc.other, dc.decimal);
        }
        records.push_back(r);
    }
    return records;
}

}  // namespace advanced
