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
    // Asked with every row by every chart: a flag, not a search.
    if (!owner || !client || client->m_repaintQueued) return;
    client->m_repaintQueued = true;
    m_due.push_back({owner, client});
    arm();
}

void RepaintPacer::arm() {
    if (m_timer.isActive() || m_due.empty()) return;
    if (m_inRound) {
        m_timer.start(0);  // the rest of the round, once other events had their turn
        return;
    }
    const qint64 since = m_sinceRound.isValid() ? m_sinceRound.elapsed() : m_pauseMs;
    m_timer.start(static_cast<int>(std::max<qint64>(0, m_pauseMs - since)));
}

void RepaintPacer::tick() {
    ++m_ticks;
    QElapsedTimer slice;
    slice.start();
    // Requests made while the slice runs (a repaint that changes the layout)
    // belong to the next round.
    std::vector<Entry> due;
    due.swap(m_due);
    std::vector<Entry> rest;
    m_inSlice = true;
    for (const Entry& e : due) {
        if (!e.owner) continue;
        if (slice.elapsed() >= kSliceMs) {
            rest.push_back(e);
        } else if (!e.client->repaintExposed()) {
            m_waiting.push_back(e);
        } else {
            e.client->m_repaintQueued = false;
            e.client->repaintNow();
            m_paintedInRound = true;
        }
    }
    m_inSlice = false;
    m_roundMs += slice.elapsed();
    m_inRound = !rest.empty();
    if (m_inRound) {
        // The charts left for lack of time go first in the next slice.
        rest.insert(rest.end(), m_due.begin(), m_due.end());
        m_due.swap(rest);
    } else {
        // The round is over: what cannot be seen is looked at again in the
        // next one, which waits until painting has had no more than its share
        // (and, while only charts that cannot be seen wait, a little longer).
        const bool onlyHidden = m_due.empty() && !m_paintedInRound;
        for (const Entry& e : m_waiting) {
            if (e.owner) m_due.push_back(e);
        }
        m_waiting.clear();
        m_pauseMs = std::max<qint64>(kIntervalMs - m_roundMs, kPauseFactor * m_roundMs);
        if (onlyHidden) m_pauseMs = std::max<qint64>(m_pauseMs, kHiddenCheckMs);
        m_roundMs = 0;
        m_paintedInRound = false;
        m_sinceRound.restart();
    }
    m_timer.stop();
    arm();
}

}  // namespace charts
