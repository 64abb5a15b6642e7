#pragma once

#include <QString>

#include "shell/number_text.h"

namespace shell {

// Durations are held in minutes and shown as time texts. None of these report
// an error: a text that cannot be read counts as zero.

// Reads a time text into minutes: plain seconds ("90"), "mm:ss", "hh:mm:ss",
// "d:hh:mm:ss" (fields further left are ignored) or unit letters ("1h30m",
// "2d", "90s"). A bare number means seconds. Each field may carry its own "-".
double ParseTimeSpan(const QString& text, const DecimalChars& dc);

// The display form of a time text: "hh:mm:ss", from one day on with the day
// count and ":" in front, followed by up to three digits of a second.
QString FormatTimeSpan(const QString& text, const DecimalChars& dc);

// FormatTimeSpan of a span held in minutes (the text of minutes x 60).
QString formatMinutes(double minutes, const DecimalChars& dc);

// The unit to show a span in: "[s]" below 1 minute, "[min]" below 60, "[h]"
// below 1440, else "[d]"; the factor turns minutes into that unit.
QString TimeUnitLabel(double minutes);
QString TimeUnitLabel(const QString& minutes, const DecimalChars& dc);
double TimeUnitFactor(double minutes);
double TimeUnitFactor(const QString& minutes, const DecimalChars& dc);

}  // namespace shell
