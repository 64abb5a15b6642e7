/*
 * Turns the channel tables into the text of a settings file and back. Writing builds the whole
 * file in memory and passes it to platform::writeWholeFile in one piece; reading cuts the bytes
 * into lines, the lines into fields, and converts each field straight into the caller's tables.
 * Both directions ask lineSpec which table belongs to a line, so the order of the lines is laid
 * down in one place. Reading is not all or nothing: values converted before a problem stay in the
 * tables, and the result carries the first problem found.
 */
#include "server/settings_file.h"

#include <QDebug>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "platform/whole_file.h"
#include "shell/codepage.h"
#include "shell/text_limits.h"

namespace server {

namespace {

// The second block starts at element 32 and reaches element 63, so each table needs at least 64
// elements.
constexpr int kFieldsPerLine = 32;
constexpr int kTablesPerBlock = 7;
constexpr int kLinesPerBlock = 8;  // seven table lines, then the marker
// Seven table lines, the marker and seven more table lines. Only the messages about a file that
// ends early use it; the loops work from the block sizes.
constexpr int kFileLines = 15;

// Says which pointer of a LineSpec is set and how a field is converted.
enum class FieldKind { Single, Text, Whole };

// Only the pointer that belongs to kind is set, the others stay null. It points into the tables
// given to lineSpec, so a LineSpec must not outlive them. lineSpec fills the members by position,
// so their order matters.
struct LineSpec {
    FieldKind kind;
    float* singles = nullptr;
    QString* texts = nullptr;
    int16_t* wholes = nullptr;
};

// The table of each of the seven lines of a block, in file order.
LineSpec lineSpec(ChannelTables& t, int line) {
    switch (line) {
        case 0:
            return {FieldKind::Single, t.chnGain.data()};
        case 1:
            return {FieldKind::Single, t.chnOffset.data()};
        case 2:
            return {FieldKind::Single, t.chnUnit.data()};
        case 3:
            return {FieldKind::Text, nullptr, t.chnName.data()};
        case 4:
            return {FieldKind::Whole, nullptr, nullptr, t.chnSubtract.data()};
        case 5:
            return {FieldKind::Single, t.chnWeight.data()};
        // Callers keep line within 0..6, so this stands for the seventh line.
        default:
            return {FieldKind::Single, t.chnTC.data()};
    }
}

// Splits one record line into its fields: fields end at a comma, blanks
// around a field are skipped, a quoted field runs to its closing quote with
// any commas inside it.
QStringList splitRecord(const QString& line) {
    QStringList fields;
    const int n = line.size();
    int i = 0;
    // A blank line has no fields at all, not one empty field, so readLine reports that it ends
    // after field 0.
    if (line.trimmed().isEmpty()) return fields;
    // Each round adds one field and goes on only after a comma, so "1,2," gives three fields, the
    // last one empty.
    while (true) {
        while (i < n && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t'))) ++i;
        QString text;
        if (i < n && line[i] == QLatin1Char('"')) {
            int close = line.indexOf(QLatin1Char('"'), i + 1);
            // Without a closing quote the field takes the rest of the line.
            if (close < 0) close = n;
            text = line.mid(i + 1, close - i - 1);
            // With close at n this puts i one past the end, which is why later steps test i < n
            // before looking at a character. Text between the closing quote and the next comma is
            // dropped: "a,b" x,3 gives a,b and 3.
            i = close + 1;
            while (i < n && line[i] != QLatin1Char(',')) ++i;
        } else {
            int comma = line.indexOf(QLatin1Char(','), i);
            if (comma < 0) comma = n;
            text = line.mid(i, comma - i).trimmed();
            i = comma;
        }
        fields.append(text);
        if (i < n && line[i] == QLatin1Char(',')) {
            ++i;
            continue;
        }
        break;
    }
    return fields;
}

// Leaves *out alone on failure, which is how an element keeps its previous value.
bool toSingle(const QString& text, float* out) {
    bool ok = false;
    const double v = shell::readNumber(text, shell::DecimalChars::point(), &ok);
    // The range is tested while the value is still a double, because converting one that a float
    // cannot hold is undefined.
    if (!ok || std::fabs(v) > static_cast<double>(FLT_MAX)) return false;
    *out = static_cast<float>(v);
    return true;
}

bool toWhole(const QString& text, int16_t* out) {
    bool ok = false;
    const double v = shell::readNumber(text, shell::DecimalChars::point(), &ok);
    if (!ok) return false;
    const double r = std::nearbyint(v);
    // Tested after rounding, so 32767.4 is taken as 32767 while 32767.5 rounds to 32768 and is
    // refused.
    if (r < -32768.0 || r > 32767.0) return false;
    *out = static_cast<int16_t>(r);
    return true;
}

// Reads the first `count` fields of a line into `target` at `base`; stops at
// the first field that is missing or does not convert. Returns a description
// of that problem, or an empty text.
QString readLine(const QStringList& fields, const LineSpec& target, int base, int count,
                 int lineNumber, bool& cut) {
    // Fields beyond count are ignored. Those before a bad field have already been stored when the
    // function returns.
    for (int j = 0; j < count; ++j) {
        if (j >= fields.size()) {
            return QStringLiteral("line %1 ends after field %2").arg(lineNumber).arg(fields.size());
        }
        const QString& f = fields[j];
        bool good = true;
        switch (target.kind) {
            case FieldKind::Single:
                good = toSingle(f, &target.singles[base + j]);
                break;
            case FieldKind::Whole:
                good = toWhole(f, &target.wholes[base + j]);
                break;
            case FieldKind::Text:
                // Text always converts, so an empty field stores an empty name.
                target.texts[base + j] = f;
                // A channel name: cut like every name read from a file.
                if (shell::cutText(target.texts[base + j])) cut = true;
                break;
        }
        if (!good) {
            return QStringLiteral("line %1, field %2 (\"%3\") is not a %4")
                .arg(lineNumber)
                .arg(j + 1)
                .arg(shell::excerpt(f))
                .arg(target.kind == FieldKind::Whole ? QStringLiteral("whole number")
                                                   : QStringLiteral("number"));
        }
    }
    return QString();
}

QStringList fileLines(const QByteArray& bytes) {
    QString text = shell::fromCp1252(bytes);
    // Must come before the single CR is replaced; otherwise each CR LF would become two line ends
    // and every second line would be empty.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The line end of the last line leaves an empty text behind it. Trailing blank lines are
    // dropped because the reader compares the number of lines with kTablesPerBlock.
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    return lines;
}

QString damagedMessage(const QString& name, const QString& problem) {
    // Both texts go into one arg call, so a "%2" within the file name is not taken for the place
    // of the problem.
    return QStringLiteral(
               "The hardware settings file %1 is damaged: %2. The values that could not be "
               "read keep their previous values.")
        .arg(QDir::toNativeSeparators(name), problem);
}

// Quotes the name so that splitRecord keeps its commas and outer blanks. Quotes and line breaks do
// not come back as they were: 5" pipe is read again as 5' pipe.
QString recordText(const QString& name) {
    QString t = name;
    // The record syntax has no escape for a quote; an apostrophe keeps the
    // name readable. A line break would split the record.
    t.replace(QLatin1Char('"'), QLatin1Char('\''));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

}  // namespace

QString defaultSettingsFilePath(const QString& programFolder) {
    return QDir(programFolder).filePath(kDefaultSettingsFileName);
}

QString singleRecordText(float value) {
    // Negative zero compares equal to zero too and is written without its sign.
    if (value == 0.0f) return QStringLiteral("0");
    // The fewest digits that give the value back, in the single's general
    // form: plain from 1E-04 to below 1E+07 ("2500", not "2.5E+03"), in
    // exponent form beyond.
    for (int digits = 1;; ++digits) {
        // The precision counts the digits after the point, so digits - 1 gives that many
        // significant digits in all.
        const QString t = QString::number(double(value), 'E', digits - 1);
        // Nine significant digits identify any single, so the search ends there at the latest,
        // also for a NaN, which never compares equal.
        if (digits < 9 && std::strtof(t.toLatin1().constData(), nullptr) != value) continue;
        const int exponent = t.mid(t.indexOf(QLatin1Char('E')) + 1).toInt();
        if (exponent < -4 || exponent >= shell::kSingleDigits) return t;
        // Digits that end before the units place (2.5E+03) are those of the
        // whole number nearest the value: rounded to its units, it is written
        // with its zeros.
        return shell::generalNumberText(value, std::max(digits, exponent + 1), QLatin1Char('.'));
    }
}

QByteArray settingsFileBytes(const ChannelTables& tables) {
    // lineSpec hands out pointers that can be written through and so needs tables that are not
    // const; the copy serves for that.
    ChannelTables t = tables;
    QByteArray out;
    // Appends seven lines for the elements base to base + 31.
    const auto block = [&](int base) {
        for (int line = 0; line < kTablesPerBlock; ++line) {
            const LineSpec target = lineSpec(t, line);
            QStringList fields;
            for (int j = 0; j < kFieldsPerLine; ++j) {
                switch (target.kind) {
                    case FieldKind::Single:
                        fields << singleRecordText(target.singles[base + j]);
                        break;
                    case FieldKind::Whole:
                        fields << QString::number(target.wholes[base + j]);
                        break;
                    case FieldKind::Text:
                        fields << recordText(target.texts[base + j]);
                        break;
                }
            }
            out += shell::toCp1252(fields.join(QLatin1Char(',')));
            out += "\r\n";
        }
    };
    block(0);
    // The marker separates the blocks. The reader skips its line by position and does not compare
    // the text.
    out += shell::toCp1252(recordText(kSettingsFileMarker));
    out += "\r\n";
    block(kFieldsPerLine);
    return out;
}

SettingsWriteResult WriteSettingsFile(const QString& path, const ChannelTables& tables) {
    SettingsWriteResult r;
    QString reason;
    r.ok = platform::writeWholeFile(path, settingsFileBytes(tables), &reason);
    if (!r.ok) {
        r.message = QStringLiteral("The hardware settings file %1 could not be written: %2")
                        .arg(QDir::toNativeSeparators(path), reason);
    }
    return r;
}

SettingsReadResult readSettingsBytes(const QByteArray& bytes, int device, ChannelTables& tables,
                                     const shell::DecimalChars& dc, const QString& name) {
    SettingsReadResult r;
    // The bytes are already at hand here; a file that cannot be opened is reported by
    // ReadSettingsFile.
    r.opened = true;
    // Checked before anything is parsed, since the device number is turned into a table position
    // below. The tables are unchanged on this return.
    if (device < 0 || device > ChannelTables::kDevices) {
        r.damaged = true;
        r.message = QStringLiteral("There is no device %1.").arg(device);
        return r;
    }
    const QStringList lines = fileLines(bytes);
    QString problem;
    bool cut = false;
    const auto note = [&](const QString& p) {
        if (!p.isEmpty() && problem.isEmpty()) problem = p;
    };

    if (device == 0) {
        for (int block = 0; block < 2; ++block) {
            for (int t = 0; t < kTablesPerBlock; ++t) {
                // The second block starts at index 8, so index 7, the marker, is never looked at.
                const int line = block * kLinesPerBlock + t;
                if (line >= lines.size()) {
                    // A file of the first block alone is the 32-channel form.
                    if (lines.size() != kTablesPerBlock) {
                        note(QStringLiteral("it ends after line %1 of %2")
                                 .arg(lines.size())
                                 .arg(kFileLines));
                    }
                    break;
                }
                note(readLine(splitRecord(lines[line]), lineSpec(tables, t), block * kFieldsPerLine,
                              kFieldsPerLine, line + 1, cut));
            }
        }
    } else {
        // Where this device's elements begin in each table. The fields are still counted from the
        // start of the line.
        const int base = ChannelTables::index(device, 1);
        for (int t = 0; t < kTablesPerBlock; ++t) {
            if (t >= lines.size()) {
                note(QStringLiteral("it ends after line %1 of %2")
                         .arg(lines.size())
                         .arg(kFileLines));
                break;
            }
            const QStringList fields = splitRecord(lines[t]);
            if (t < kTablesPerBlock - 1) {
                // A device load always takes the file's device-1 columns.
                note(readLine(fields, lineSpec(tables, t), base, ChannelTables::kChannelsPerDevice,
                              t + 1, cut));
                continue;
            }
            // Line 7: seven coefficients, then the normalization temperature.
            const QString p = readLine(fields, lineSpec(tables, t), base,
                                       ChannelTables::kChannelsPerDevice - 1, t + 1, cut);
            // The eighth field is kept out of this call because it goes through setNormTemp and
            // not into the table as a coefficient.
            note(p);
            // After a bad coefficient the temperature of the same line is not taken over either.
            if (!p.isEmpty()) break;
            float normTemp = 0;
            // The size is tested first, as fields[7] exists only in a line of eight or more
            // fields.
            if (fields.size() < 8 || !toSingle(fields[7], &normTemp)) {
                note(QStringLiteral("line 7, field 8 is not a number"));
                break;
            }
            // An equal temperature is neither set again nor reported, so normTempMessage stays
            // empty.
            if (normTemp != tables.normTemp()) {
                tables.setNormTemp(normTemp);
                r.normTempMessage = QStringLiteral("Normalization Temperature changed to ") +
                                    shell::singleText(normTemp, dc);
            }
        }
    }
    if (!problem.isEmpty()) {
        r.damaged = true;
        r.message = damagedMessage(name, problem);
    }
    // A cut name does not make the file damaged; it only goes to the log.
    if (cut) {
        qWarning().noquote() << QStringLiteral(
                                    "Ryx_Server: channel names longer than %1 characters in %2 "
                                    "are cut")
                                    .arg(shell::kMaxNameLength)
                                    .arg(name);
    }
    return r;
}

SettingsReadResult ReadSettingsFile(const QString& path, int device, ChannelTables& tables,
                                    const shell::DecimalChars& dc) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SettingsReadResult r;
        // opened stays false and the tables are untouched.
        r.message = QStringLiteral("The hardware settings file %1 could not be opened: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString());
        return r;
    }
    // A settings file is a few kilobytes; anything far larger is not one.
    const QByteArray bytes = file.read(1 << 20);
    return readSettingsBytes(bytes, device, tables, dc, path);
}

}  // namespace server
