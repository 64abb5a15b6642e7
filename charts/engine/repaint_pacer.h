#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <vector>

namespace charts {

// Whether any of `target` lies inside `clip` and outside every rectangle of
// `above` (the windows stacked above it), all in one coordinate system.
bool partlyUncovered(const QRect& target, const QRect& clip, const std::vector<QRect>& above);

// A chart that leaves the moment of its repaint to a RepaintPacer.
class RepaintClient {
public:
    // Some of the chart can be seen now: shown, not minimised, not covered
    // whole by other windows.
    virtual bool repaintExposed() const = 0;
    // Draws what is pending.
    virtual void repaintNow() = 0;

protected:
    ~RepaintClient() = default;

private:
    friend class RepaintPacer;
    bool m_repaintQueued = false;  // waits in a pacer's list
};

// Sets the pace of the chart windows' repaints, decoupled from the rate at
// which rows arrive: the per-row step only stores and asks for a repaint, and
// every chart that asked is repainted in the next round, all together. Rounds
// start at most every kIntervalMs (25 a second). A round is painted in slices
// of about kSliceMs with the other events in between, and when it took long
// the next one waits longer, so that painting takes no more than about a
// third of the program's time and the rows, the timers and the user get the
// rest. A chart that cannot be seen is skipped and looked at again in the
// following rounds, so it draws as soon as it shows again.
class RepaintPacer : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 40;
    static constexpr int kSliceMs = 20;
    // How often charts that wait to be seen are looked at while nothing else
    // is painted.
    static constexpr int kHiddenCheckMs = 100;
    // A round is followed by a pause of at least this many times its length.
    static constexpr int kPauseFactor = 2;

    explicit RepaintPacer(QObject* parent = nullptr);

    // `client` (which `owner` is) is repainted in the next round. Asking again
    // before then changes nothing. A client asks one pacer only.
    void request(QObject* owner, RepaintClient* client);
    bool pending() const { return !m_due.empty(); }
    // Ticks so far.
    qint64 ticks() const { return m_ticks; }
    // A slice of a round is being painted (repaintExposed and repaintNow are
    // called from it): what all its charts ask alike can be kept for it.
    bool inSlice() const { return m_inSlice; }

private:
    struct Entry {
        QPointer<QObject> owner;
        RepaintClient* client = nullptr;
    };

    void arm();
    void tick();

    std::vector<Entry> m_due;
    std::vector<Entry> m_waiting;  // could not be seen in this round
    QTimer m_timer;
    QElapsedTimer m_sinceRound;  // since the end of the last round
    bool m_inRound = false;      // a round was cut short and goes on
    bool m_inSlice = false;
    qint64 m_roundMs = 0;        // painting time of the round so far
    bool m_paintedInRound = false;
    qint64 m_pauseMs = 0;        // from the end of the last round to the next
    qint64 m_ticks = 0;
};

}  // namespace charts
