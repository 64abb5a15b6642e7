/*
 * Converts an export text of timed samples into a LOG file with a header, data rows and closing
 * sections. `convertExportText` takes each line apart, gives every new identifier the next group
 * of columns and writes times as minutes since the first sample. The list of identifiers built on
 * the way then decides how many fits and charts `trailer` describes. `ConvertToLog` wraps this in
 * reading and writing whole files.
 */
#include "logfiles/export_conversion.h"

#include <QStringList>
#include <QTime>
#include <cmath>

#include "logfiles/log_text.h"
#include "platform/whole_file.h"
#include "recording/log_files.h"
#include "recording/log_writer.h"
#include "shell/codepage.h"

namespace logfiles {

namespace {

const QChar kTab = QLatin1Char('\t');
const QString kCrLf = QStringLiteral("\r\n");

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString numbers(std::initializer_list<long long> values) {
    QStringList items;
    for (long long v : values) items << QString::number(v);
    return items.join(QLatin1Char(','));
}

long long twips(double value) { return std::llround(value); }

// One export line, taken apart.
struct ExportLine {
    QString date;
    double minutes = 0;
    QString identifier;
    QString values[4];
};

// Expects date, two or more blanks, time, identifier and up to four values. With a decimal comma,
// "D  10:15:30, A, 5.1, 5.2" gives date "D", 615.5 minutes, identifier "A" and the values "5,1"
// and "5,2". A line without the blanks, a readable time or a separator after the identifier gives
// nothing.
std::optional<ExportLine> parseExportLine(QString line, QChar decimal) {
    // The whole line takes the locale's decimal character: the values, and the
    // date, the time and the identifier alike.
    line.replace(QStringLiteral(", "), QString(kTab));
    // Must follow the replacement of the separators, or a decimal comma before a blank would be
    // taken for one.
    line.replace(QLatin1Char('.'), decimal);
    const int blanks = line.indexOf(QStringLiteral("  "));
    if (blanks < 0) return std::nullopt;
    ExportLine out;
    out.date = line.left(blanks);
    int timeStart = blanks + 2;
    while (timeStart < line.size() && line.at(timeStart) == QLatin1Char(' ')) ++timeStart;
    const int timeEnd = line.indexOf(kTab, timeStart);
    if (timeEnd < 0) return std::nullopt;
    const std::optional<double> minutes =
        timeOfDayMinutes(line.mid(timeStart, timeEnd - timeStart));
    if (!minutes) return std::nullopt;
    out.minutes = *minutes;

    // The identifier follows the time; its TAB must lead to the values.
    const int idEnd = line.indexOf(kTab, timeEnd + 1);
    if (idEnd < 0) return std::nullopt;
    out.identifier = line.mid(timeEnd + 1, idEnd - timeEnd - 1);
    int from = idEnd + 1;
    for (QString& value : out.values) {
        // Missing values stay empty, and fields after the fourth are ignored.
        if (from > line.size()) break;
        int end = line.indexOf(kTab, from);
        if (end < 0) end = line.size();
        value = line.mid(from, end - from);
        from = end + 1;
    }
    return out;
}

// Must match the rows of `convertExportText`: counter, time, 16 channels, then five columns for
// each group. The closing TAB matters because `ColumnMap` takes a name only when a TAB follows it.
QString header() {
    QString h = QStringLiteral("counter\tt[min]");
    for (int c = 1; c <= 16; ++c) h += QStringLiteral("\t#1ch%1").arg(c);
    for (int g = 1; g <= kConversionGroups; ++g) {
        h += QStringLiteral("\tX(Fit%1)").arg(g);
        for (int v = 1; v <= 4; ++v) h += QStringLiteral("\tFit%1a%2").arg(g).arg(v);
    }
    return h + kTab;
}

QString trailer(const QStringList& identifiers, const ConversionSettings& s) {
    const double w = s.screenWidthTwips;
    const double h = s.screenHeightTwips;
    const int groups = static_cast<int>(identifiers.size());
    // Every group gets a fit line, but only the first `kConversionCharts` of them get a chart.
    // With no groups the sections are still written, with a chart count of 0.
    const int charts = std::min(groups, kConversionCharts);
    QStringList out;
    out << QStringLiteral("[Comments]") << QStringLiteral("[Comments End]");
    out << QStringLiteral("[Advanced data]") << quoted(QStringLiteral("Version 4.5"));
    for (int g = 1; g <= groups; ++g) {
        out << QStringList{quoted(QStringLiteral("Fit Tavrine_Server1 chn%1").arg(g)),
                           quoted(QStringLiteral("Linear+Sqrt")), quoted(QStringLiteral("1")),
                           quoted(QStringLiteral("0")), quoted(QStringLiteral("0"))}
                   .join(QLatin1Char(','));
    }
    out << QStringLiteral("[Advanced data End]");
    out << QStringLiteral("[Settings]") << quoted(QStringLiteral("Version 34 "));
    out << numbers({charts, 0, 0, twips(0.9 * h), twips(0.9 * w)});
    static const char* const kPenNames[4] = {"Glc", "Blk", "Diff", "Temp"};
    for (int g = 1; g <= charts; ++g) {
        for (int pen = 0; pen < 4; ++pen) {
            QString record = quoted(QLatin1String(kPenNames[pen]));
            // The group number stands in slots 2 and 14, the pen in slots 1 and 3, and slot 11 is
            // 1 only for the last pen. Zeros fill the record up to 32 numbers after the name.
            const long long penSlots[15] = {1, pen, g, pen + 1,          -1, 0, 1, 0,
                                            0, 1,   3, pen == 3 ? 1 : 0, 0,  0, g};
            for (long long slot : penSlots) record += QLatin1Char(',') + QString::number(slot);
            for (int slot = 15; slot < 32; ++slot) record += QStringLiteral(",0");
            out << record;
        }
    }
    // The charts are staggered by 5 % of the screen and are half its size: on a width of 20000
    // twips, chart 2 starts at 2000 and is 10000 wide.
    for (int g = 1; g <= charts; ++g) {
        out << numbers(
            {twips(g * 0.05 * w), twips(g * 0.05 * h), twips(0.5 * w), twips(0.5 * h), 1});
    }
    for (int g = 1; g <= charts; ++g) {
        out << quoted(identifiers.at(g - 1)) +
                   QStringLiteral(",7,-1,-1,0,-1,0,0,0,-2147484000,0,0,0,0");
    }
    out << numbers({0, 0, 0, 0, 0}) << numbers({0}) << numbers({0, 0, 0, 0, 4290, 1})
        << numbers({2});
    // The empty last item makes the text end with a blank line.
    out << QStringLiteral("[Settings End]") << QStringLiteral("[Script]")
        << QStringLiteral("[Script End]") << QString();
    return out.join(kCrLf) + kCrLf;
}

}  // namespace

namespace {
// Cuts the last four characters whatever they are, so "run1.csv" gives "run1"; a path of four
// characters or fewer gives an empty stem.
QString stemOf(const QString& exportPath) {
    return exportPath.left(std::max(0, static_cast<int>(exportPath.size()) - 4));
}
}  // namespace

QString conversionTarget(const QString& exportPath) {
    return stemOf(exportPath) + QStringLiteral("(1).txt");
}

QString freeConversionTarget(const QString& exportPath) {
    return recording::freeOutputName(stemOf(exportPath) + QStringLiteral(".txt"), false);
}

// Accepts h:mm or h:mm:ss, with or without AM or PM, and returns minutes since midnight: "1:05:30
// PM" is 785.5. Minutes need two digits, hours do not.
std::optional<double> timeOfDayMinutes(const QString& text) {
    QString t = text.trimmed().toUpper();
    int shift = -1;  // hours added: 0 for AM, 12 for PM
    if (t.endsWith(QLatin1String("AM")) || t.endsWith(QLatin1String("PM"))) {
        shift = t.endsWith(QLatin1String("PM")) ? 12 : 0;
        t.chop(2);
        t = t.trimmed();
    }
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    bool ok = false;
    const int hours = parts[0].toInt(&ok);
    if (!ok || hours < 0) return std::nullopt;
    const int minutes = parts[1].toInt(&ok);
    if (!ok || minutes < 0 || minutes > 59 || parts[1].size() != 2) return std::nullopt;
    double seconds = 0;
    if (parts.size() == 3) {
        QString s = parts[2];
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        seconds = s.toDouble(&ok);
        // The negated comparison also turns away a NaN.
        if (!ok || !(seconds >= 0) || seconds >= 60) return std::nullopt;
    }
    int h = hours;
    if (shift >= 0) {
        if (hours < 1 || hours > 12) return std::nullopt;
        // The remainder makes hour 12 count as 0: "12:30 AM" is 30 minutes and "12:30 PM" is 750.
        h = hours % 12 + shift;
    } else if (hours > 23) {
        return std::nullopt;
    }
    return h * 60.0 + minutes + seconds / 60.0;
}

// Two decimals and no zero before the decimal character: 0.5 gives ".50" and -0.5 gives "-.50".
QString elapsedMinutesText(double minutes, QChar decimal) {
    // Rounding comes before the split into whole and fraction, so 0.999 carries over to "1.00",
    // and a tiny negative value loses its sign.
    const long long cents = std::llround(std::fabs(minutes) * 100.0);
    QString text = minutes < 0 && cents != 0 ? QStringLiteral("-") : QString();
    if (cents >= 100) text += QString::number(cents / 100);
    text += decimal;
    text += QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    return text;
}

QByteArray convertExportText(const QByteArray& exportText, const ConversionSettings& settings,
                             ConversionResult* result) {
    ConversionResult counts;
    QStringList identifiers;
    QString out = recording::creationLine(settings.now) + kCrLf + header() + kCrLf;
    const QChar dc = settings.dc.decimal;

    bool first = true;
    double start = 0;
    double day = 0;
    QString previousDate;
    const QStringList lines = shell::fromCp1252(exportText).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        const std::optional<ExportLine> sample = parseExportLine(line, dc);
        if (!sample) {
            ++counts.skippedLines;
            continue;
        }
        // An unknown identifier gives -1 + 1 = 0; otherwise k is its group number from 1, in order
        // of first appearance.
        int k = static_cast<int>(identifiers.indexOf(sample->identifier)) + 1;
        if (k == 0) {
            // Once all groups are taken, lines with a new identifier are counted as skipped, while
            // those of known identifiers still go through.
            if (identifiers.size() >= kConversionGroups) {
                ++counts.skippedLines;
                continue;
            }
            identifiers << sample->identifier;
            k = static_cast<int>(identifiers.size());
        }
        // The first accepted sample sets time zero and writes the "Start:" line, cut to whole
        // seconds; without any sample that line is absent.
        if (first) {
            first = false;
            start = sample->minutes;
            previousDate = sample->date;
            const QTime startTime = QTime::fromMSecsSinceStartOfDay(
                static_cast<int>(std::floor(start * 60.0) * 1000.0));
            out += QStringLiteral("Start: ") + sample->date + kTab +
                   QLocale::c().toString(startTime, recording::logTimeFormat()) + kCrLf;
        }
        // Keeps the elapsed time rising past midnight: a start at 23:50 (1430) and a sample at
        // 00:10 on the next date give 10 + 1440 - 1430 = 20 minutes.
        if (sample->date != previousDate) {
            day += 1;
            previousDate = sample->date;
        }
        const QString elapsed = elapsedMinutesText(sample->minutes + day * 1440.0 - start, dc);
        ++counts.dataLines;
        QString row = QString::number(counts.dataLines) + kTab + elapsed;
        // The export has no raw channels, so their 16 columns are filled with zeros.
        for (int c = 0; c < 16; ++c) row += QStringLiteral("\t0");
        // Steps over the five columns of each earlier group: for k = 2, five TABs and the one
        // before `elapsed` lead to "X(Fit2)".
        row += QString((k - 1) * 5, kTab);
        row += kTab + elapsed;
        for (const QString& value : sample->values) row += kTab + value;
        out += row + kTab + kCrLf;
    }
    out += trailer(identifiers, settings);
    counts.groups = static_cast<int>(identifiers.size());
    if (result) *result = counts;
    return shell::toCp1252(out);
}

// An empty path returns false without setting `error`. `result` is filled during the conversion,
// so it holds counts even if the write then fails.
bool ConvertToLog(const QString& exportPath, const QString& logPath,
                  const ConversionSettings& settings, ConversionResult* result, QString* error) {
    if (exportPath.isEmpty()) return false;
    QByteArray text;
    QString reason;
    if (!readWholeFile(exportPath, &text, &reason)) {
        if (error) *error = platform::fileFailureText(exportPath, reason);
        return false;
    }
    // An earlier conversion of that name stays whole unless the new one is.
    if (!platform::writeWholeFile(logPath, convertExportText(text, settings, result), &reason)) {
        if (error) *error = platform::fileFailureText(logPath, reason);
        return false;
    }
    return true;
}

}  // namespace logfiles
