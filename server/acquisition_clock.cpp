/*
 * Turns a UTC time into seconds since 2000; earlier times come out negative.
 */
#include "server/acquisition_clock.h"

#include <QTimeZone>

namespace server {

double secondsSince2000(const QDateTime& utc) {
    static const QDateTime kEpoch2000(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    return kEpoch2000.msecsTo(utc) / 1000.0;
}

}  // namespace server
