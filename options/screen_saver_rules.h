#pragma once

#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QTime>
#include <optional>

#include "shell/number_text.h"

namespace options {

enum class SaverType { Keyhole = 0, Spotlight = 1, MonitorOff = 2 };

// Milliseconds from the last activity to now. The activity stamp is a time of
// day, so a stamp "later" than now was taken before midnight.
qint64 idleMilliseconds(const QTime& lastActivity, const QTime& now);

// The stored idle minutes ("ScreenSaverTime"); nothing when it is no number.
std::optional<double> saverMinutes(const QString& text, const shell::DecimalChars& dc);

// The saver starts once the idle time is longer than the setting; an idle time
// equal to it does not start it.
bool saverDue(qint64 idleMs, double minutes);

// A mouse movement over the saver ends it when it moves more than 4 pixels,
// both axes added.
bool movementEndsSaver(const QPoint& last, const QPoint& now);

// The wandering hole: centre and step in pixels per tick.
struct SaverMotion {
    QPoint centre;  // (0, 0) until the first start
    QPoint step;
};

// One tick: the steps turn back when the centre comes closer than `holeSize`
// to an edge (left and top first, so on a screen narrower than twice the hole
// the right or bottom edge wins), then the centre moves on.
void moveHole(SaverMotion& motion, const QSize& screen, int holeSize);

// Where a start puts the hole: with the values window shown, its centre and
// steps of 1; otherwise the screen's middle at the first start (centre x 0),
// else where the last start left it, with steps of 2.
void startMotion(SaverMotion& motion, const QSize& screen,
                 const std::optional<QPoint>& valuesCentre);

// The mask: the whole screen less a circle of `diameter` around the centre,
// for the keyhole also less the slot half as wide as the circle, reaching from
// the centre line one diameter down.
QRegion holeMask(const QSize& screen, const QPoint& centre, int diameter, SaverType type);
// The mask around the values window: the whole screen less the window's
// rectangle around the centre.
QRegion valuesMask(const QSize& screen, const QPoint& centre, const QSize& window);

}  // namespace options
