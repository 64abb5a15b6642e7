#include "charts/engine/repaint_pacer.h"

#include <QRegion>
#include <algorithm>

namespace charts {

bool partlyUncovered(const QRect& target, const QRect& clip, const std::vector<QRect>& above) {
    QRegion open(target & clip);
    for (const QRect& r : above) {
        if (open.isEmpty()) break;
        open -= r;
    }
    return !open.isEmpty();
}

RepaintPacer::RepaintPacer(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RepaintPacer::tick);
}

void RepaintPacer::request(QObject* owner, RepaintClient* client) {
    if (!owner || !client) return;
    for (const Entry& e : m_due) {
        if (e.client == client && e.owner == owner) return;
    }
    m_due.push_back({owner, client});
    arm();
}

void RepaintPacer::arm() {
    if (m_timer.isActive() || m_due.empty()) return;
    const qint64 since = m_sinceTick.isValid() ? m_sinceTick.elapsed() : m_pauseMs;
    m_timer.start(static_cast<int>(std::max<qint64>(0, m_pauseMs - since)));
}

void RepaintPacer::tick() {
    ++m_ticks;
    m_sinceTick.restart();
    QElapsedTimer pass;
    pass.start();
    // Requests made while the pass runs (a repaint that changes the layout)
    // belong to the next tick.
    std::vector<Entry> due;
    due.swap(m_due);
    for (const Entry& e : due) {
        if (!e.owner) continue;
        if (!e.client->repaintExposed()) {
            request(e.owner, e.client);
            continue;
        }
        e.client->repaintNow();
    }
    m_pauseMs = std::max<qint64>(kIntervalMs, kPauseFactor * pass.elapsed());
    m_timer.stop();
    arm();
}

}  // namespace charts
