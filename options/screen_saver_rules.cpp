/*
 * Decides when the screen saver starts and ends, how its hole wanders and which part of the screen
 * stays covered. The idle time and the parsed minutes meet in saverDue; startMotion places the
 * hole, moveHole advances it, and a mask function turns the centre into a region. The only state
 * is the SaverMotion passed in. Its step must be set by startMotion first, since moveHole changes
 * only the sign and a zero step stays zero.
 */
#include "options/screen_saver_rules.h"

#include <QRect>
#include <cmath>
#include <cstdlib>

namespace options {

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

int rounded(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

qint64 idleMilliseconds(const QTime& lastActivity, const QTime& now) {
    if (!lastActivity.isValid() || !now.isValid()) return 0;
    const qint64 ms = lastActivity.msecsTo(now);
    // From 23:59 to 00:01 msecsTo gives -86280000; adding a day's 86400000 leaves the true 120000.
    return ms >= 0 ? ms : ms + kDayMs;
}

std::optional<double> saverMinutes(const QString& text, const shell::DecimalChars& dc) {
    bool ok = false;
    const double v = shell::readNumber(text, dc, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool saverDue(qint64 idleMs, double minutes) { return idleMs / 60000.0 > minutes; }

bool movementEndsSaver(const QPoint& last, const QPoint& now) {
    return std::abs(now.x() - last.x()) + std::abs(now.y() - last.y()) > 4;
}

void moveHole(SaverMotion& m, const QSize& screen, int s) {
    const auto turn = [s](int pos, int& step, int extent) {
        // The sign is set, not flipped, so a hole still inside the margin on the next tick keeps
        // heading inward instead of trembling at the edge.
        if (pos < s) step = std::abs(step);
        if (pos > extent - s) step = -std::abs(step);
    };
    int sx = m.step.x();
    int sy = m.step.y();
    turn(m.centre.x(), sx, screen.width());
    turn(m.centre.y(), sy, screen.height());
    m.step = QPoint(sx, sy);
    m.centre += m.step;
}

void startMotion(SaverMotion& m, const QSize& screen, const std::optional<QPoint>& valuesCentre) {
    if (valuesCentre) {
        m.centre = *valuesCentre;
        m.step = QPoint(1, 1);
        return;
    }
    if (m.centre.x() == 0) {
        m.centre = QPoint(rounded(screen.width() / 2.0), rounded(screen.height() / 2.0));
    }
    m.step = QPoint(2, 2);
}

QRegion holeMask(const QSize& screen, const QPoint& centre, int diameter, SaverType type) {
    const QRegion whole(QRect(QPoint(0, 0), screen));
    const double d = diameter;
    const QRect square(QPoint(rounded(centre.x() - d / 2), rounded(centre.y() - d / 2)),
                       QSize(diameter, diameter));
    QRegion mask = whole.xored(QRegion(square, QRegion::Ellipse));
    if (type == SaverType::Keyhole) {
        // With diameter 100 and centre (400, 300) the slot spans x 375 to 425 and runs 100 rows
        // down from y 300, 50 of them below the circle.
        const int left = rounded(centre.x() - d / 4);
        const int right = rounded(centre.x() + d / 4);
        mask -= QRegion(QRect(left, centre.y(), right - left, diameter));
    }
    return mask;
}

QRegion valuesMask(const QSize& screen, const QPoint& centre, const QSize& window) {
    const int left = rounded(centre.x() - window.width() / 2.0);
    // The extra 1 leaves the top row covered: a window 100 high centred at y 300 is cut out from
    // 251, not 250.
    const int top = rounded(centre.y() + 1 - window.height() / 2.0);
    const int right = rounded(centre.x() + window.width() / 2.0);
    const int bottom = rounded(centre.y() + window.height() / 2.0);
    return QRegion(QRect(QPoint(0, 0), screen)) -
           QRegion(QRect(left, top, right - left, bottom - top));
}

}  // namespace options
