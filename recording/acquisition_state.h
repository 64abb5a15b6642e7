#pragma once

#include <QDateTime>
#include <QtGlobal>

#include "shell/clock.h"

namespace recording {

// The state of the acquisition that the main window's controls carry and every
// part of the program reads: set by the measurement commands, read by the
// intake, the per-row step and the autosave.
struct AcquisitionState {
    // An acquisition is running or paused (the Stop command is enabled).
    bool active = false;
    // The acquisition is paused (the Pause button offers "Resume").
    bool paused = false;
    // Start of the acquisition as shown to the user (local time).
    QDateTime startTime;
    // Start on the servers' time scale: seconds since 2000-01-01 00:00 UTC in
    // fixed point with four decimals (x 10,000).
    qint64 startTimeCounter = 0;
    // Rows received since the last Record; the first field of each LOG data line.
    qint32 Counts = 0;
    // Minute of the day of the last autosave or of the recording start.
    qint16 AutosaveMinute = 0;
};

// The recording's clock is the shell's; the names stay for its readers.
using Clock = shell::Clock;
using SystemClock = shell::SystemClock;

}  // namespace recording
