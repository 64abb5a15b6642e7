#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

#include "shell/number_text.h"

// Time arithmetic of the recording: the servers' time stamps in fixed point,
// row times in minutes, and the minute of the day that paces the autosave.
namespace recording {

constexpr qint64 kFixedScale = 10000;  // four decimals

// Reads a decimal number as fixed point with four decimals (x 10,000), rounding
// further decimals half to even; either decimal character is accepted. Blanks
// around it are allowed, an exponent is accepted. Empty text, other characters
// or a magnitude beyond the 64-bit range give nothing.
std::optional<qint64> parseFixed4(const QString& text, const shell::DecimalChars& dc);

// Seconds since 2000-01-01 00:00 UTC, with milliseconds, in fixed point (x 10,000).
qint64 fixedCounterFromUtc(const QDateTime& utc);

// Minutes of a row whose stamp (fixed point) lies after the start (fixed point).
float rowTimeMinutes(qint64 stamp, qint64 start);

// Time of day in minutes, hours * 60 + minutes + seconds / 60.
double minuteOfDay(const QTime& time);
// Nearest whole number, halves to the even one.
qint64 roundHalfEven(double value);
// The rounded minute of the day that starts an autosave interval.
qint16 autosaveMinuteOf(const QTime& time);

}  // namespace recording
