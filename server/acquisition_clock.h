#pragma once

#include <QDateTime>
#include <QElapsedTimer>

namespace server {

// The two clocks of the acquisition: a steady counter that times the client
// requests and frame intervals, and the UTC wall clock that stamps data lines.
// Tests hand in a clock they move by hand.
class AcquisitionClock {
public:
    virtual ~AcquisitionClock() = default;
    // Seconds on a steady counter with an arbitrary origin.
    virtual double counterSeconds() const = 0;
    virtual QDateTime utcNow() const = 0;
};

class SystemClock : public AcquisitionClock {
public:
    SystemClock() { m_timer.start(); }
    double counterSeconds() const override { return m_timer.nsecsElapsed() / 1e9; }
    QDateTime utcNow() const override { return QDateTime::currentDateTimeUtc(); }

private:
    QElapsedTimer m_timer;
};

// Seconds since 2000-01-01 00:00 UTC, with milliseconds.
double secondsSince2000(const QDateTime& utc);

}  // namespace server
