#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "shell/number_text.h"

// Turns another firm's instrument export into a LOG file of this program: one
// measured sample per line (a date, two blanks, a time of day, then the sample
// identifier and four values, separated by ", "); each distinct identifier
// becomes a fit group, an advanced-data row and a chart window with the pens
// "Glc", "Blk", "Diff" and "Temp".
namespace logfiles {

struct ConversionSettings {
    shell::DecimalChars dc;
    // The time of the "Created: " line.
    QDateTime now;
    // The screen, in twips: the window places of the settings section.
    int screenWidthTwips = 0;
    int screenHeightTwips = 0;
};

struct ConversionResult {
    int dataLines = 0;
    int groups = 0;
    // Lines without a time after two blanks, without an identifier followed by
    // a value, or of a 37th and later identifier.
    int skippedLines = 0;
};

// The groups the LOG header of a conversion names; further identifiers are skipped.
inline constexpr int kConversionGroups = 36;
// Chart windows the settings section names at most.
inline constexpr int kConversionCharts = 24;

// The LOG file beside the export: its path without the last four characters
// (the extension) and "(1).txt"; run.csv gives run(1).txt. When it exists the
// Open command asks before replacing it (askBeforeReplace).
QString conversionTarget(const QString& exportPath);
// The other name the Open command takes when the user keeps an earlier
// conversion: the first of run(1).txt, run(2).txt, ... that no file has.
QString freeConversionTarget(const QString& exportPath);

// A time of day, "h:mm", "h:mm:ss" or "h:mm:ss.fff" (either decimal character),
// optionally followed by "AM" or "PM", in minutes since midnight.
std::optional<double> timeOfDayMinutes(const QString& text);

// Elapsed minutes with two decimals, rounded, nothing before the decimal
// character below 1: 0 gives ".00", 12.3456 gives "12.35".
QString elapsedMinutesText(double minutes, QChar decimal);

// The LOG file's text (Windows-1252, CR LF) for the text of an export.
QByteArray convertExportText(const QByteArray& exportText, const ConversionSettings& settings,
                             ConversionResult* result = nullptr);

// `ConvertToLog`: converts the export at `exportPath` into `logPath`, which it
// replaces; the caller asks before replacing a file. The file takes its place
// only once complete. False, with `error`, when the export cannot be read or
// the LOG file not written.
bool ConvertToLog(const QString& exportPath, const QString& logPath,
                  const ConversionSettings& settings, ConversionResult* result = nullptr,
                  QString* error = nullptr);

}  // namespace logfiles
