#pragma once

#include <QDateTime>

namespace shell {

// Current local date and time; tests substitute their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The same moment in UTC.
    virtual QDateTime nowUtc() const { return now().toUTC(); }
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // Without the local time zone, which costs a look at the zone file per call.
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

}  // namespace shell
