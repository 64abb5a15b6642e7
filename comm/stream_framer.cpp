/*
 * Turns arriving chunks into complete frames with a small state machine over one buffer. Each feed
 * appends, cuts out what is complete, checks the size of the unfinished rest and then moves that
 * rest to the front. The phase and the scan position survive between calls, so bytes already
 * examined are not searched again, except for a few that may begin a split marker.
 */
#include "comm/stream_framer.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>

namespace comm {

namespace {

constexpr char kTerminator = '\xFF';
constexpr char kFileStart[] = "[FileStart]";
constexpr int kFileStartLen = sizeof(kFileStart) - 1;
constexpr char kFileEnd[] = "[FileEnd]";
constexpr int kFileEndLen = sizeof(kFileEnd) - 1;
constexpr char kResume[] = "RESUME";
constexpr int kResumeLen = sizeof(kResume) - 1;
// What a dropped message keeps of its tail: enough to see a marker that an
// arrival splits.
constexpr int kKeepWhileDropping = std::max(kFileStartLen, kFileEndLen) - 1;

// Index of the first whole `marker` inside [from, limit), or -1.
int findMarker(const char* buf, int from, int limit, const char* marker, int len) {
    int i = from;
    while (limit - i >= len) {
        // Only positions where the whole marker still fits are tried: with i 0, limit 20 and
        // length 11 these are 0 to 9.
        const void* hit = std::memchr(buf + i, marker[0], static_cast<size_t>(limit - len + 1 - i));
        if (!hit) return -1;
        i = static_cast<int>(static_cast<const char*>(hit) - buf);
        if (std::memcmp(buf + i, marker, static_cast<size_t>(len)) == 0) return i;
        ++i;
    }
    return -1;
}

int findTerminator(const char* buf, int from, int limit) {
    if (from >= limit) return -1;
    const void* hit = std::memchr(buf + from, kTerminator, static_cast<size_t>(limit - from));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - buf) : -1;
}

}  // namespace

// The options and the count of dropped messages outlast a reset.
void StreamFramer::reset() {
    m_buf.clear();
    m_start = m_scan = m_markerFloor = 0;
    m_phase = Phase::Start;
    m_dropping = false;
}

// Complete messages are cut out before the size check, so only the unfinished one is measured
// there.
void StreamFramer::feed(const char* data, int size, std::vector<Frame>& out) {
    if (size > 0) m_buf.append(data, size);
    process(out);
    holdIncomplete();
    compact();
}

void StreamFramer::process(std::vector<Frame>& out) {
    for (;;) {
        const char* buf = m_buf.constData();
        const int end = m_buf.size();
        switch (m_phase) {
            case Phase::Start: {
                const int avail = end - m_start;
                if (avail == 0) return;
                // Tested only at a message boundary, and a match needs no terminator: "RESUMEX"
                // gives a Resume frame, and X starts the next message.
                if (m_options.recogniseResume) {
                    const int n = std::min(avail, kResumeLen);
                    if (std::memcmp(buf + m_start, kResume, static_cast<size_t>(n)) == 0) {
                        // A partial word waits: it may still turn out to be one.
                        if (n < kResumeLen) return;
                        out.push_back({Frame::Kind::Resume, QByteArray()});
                        m_start += kResumeLen;
                        m_scan = m_start;
                        continue;
                    }
                }
                m_phase = Phase::Plain;
                m_scan = m_start;
                continue;
            }
            case Phase::Plain: {
                const int term = findTerminator(buf, m_scan, end);
                // A marker beyond the terminator belongs to a later message and must not count
                // here.
                const int limit = term >= 0 ? term : end;
                // Steps back 10 bytes for a split marker: after "[File" the scan stands at 5, so
                // the search restarts at 0 when "Start]" arrives.
                const int from = std::max(m_start, m_scan - (kFileStartLen - 1));
                const int file = findMarker(buf, from, limit, kFileStart, kFileStartLen);
                if (file >= 0) {
                    m_phase = Phase::InFile;
                    // The floor keeps the later step back from reaching into bytes before the file
                    // block.
                    m_scan = m_markerFloor = file + kFileStartLen;
                    continue;
                }
                if (term < 0) {
                    m_scan = end;
                    return;
                }
                finishMessage(term, out);
                continue;
            }
            case Phase::InFile: {
                const int from = std::max(m_markerFloor, m_scan - (kFileEndLen - 1));
                const int fileEnd = findMarker(buf, from, end, kFileEnd, kFileEndLen);
                if (fileEnd < 0) {
                    m_scan = end;
                    return;
                }
                m_phase = Phase::AfterFileEnd;
                m_scan = fileEnd + kFileEndLen;
                continue;
            }
            case Phase::AfterFileEnd: {
                const int term = findTerminator(buf, m_scan, end);
                if (term < 0) {
                    m_scan = end;
                    return;
                }
                finishMessage(term, out);
                continue;
            }
        }
    }
}

void StreamFramer::finishMessage(int terminator, std::vector<Frame>& out) {
    const int size = terminator - m_start;
    if (!m_dropping) {
        // A message can arrive whole in one chunk, so its size is checked here too; one already
        // being dropped was counted earlier.
        if (size > m_options.maxMessageBytes) {
            warnDropped(size);
            ++m_dropped;
        } else {
            out.push_back({Frame::Kind::Message, m_buf.mid(m_start, size)});
        }
    }
    m_dropping = false;
    m_start = m_scan = terminator + 1;
    m_phase = Phase::Start;
}

void StreamFramer::holdIncomplete() {
    const int size = m_buf.size() - m_start;
    if (!m_dropping && size > m_options.maxMessageBytes) {
        warnDropped(size);
        ++m_dropped;
        m_dropping = true;
    }
    if (!m_dropping) return;
    // Everything scanned so far is discarded but the tail that may hold the
    // start of a split marker; the phase still knows how the message ends.
    const int cut = size - kKeepWhileDropping;
    if (cut <= 0) return;
    m_buf.remove(m_start, cut);
    // Both indices move with the removed bytes. With 1048577 bytes pending and all scanned,
    // 1048567 go, and the scan ends 10 past the start.
    m_scan = std::max(m_start, m_scan - cut);
    m_markerFloor = std::max(m_start, m_markerFloor - cut);
}

void StreamFramer::compact() {
    if (m_start == 0) return;
    m_buf.remove(0, m_start);
    m_scan -= m_start;
    // The floor may stem from an earlier message and lie before the start; it is set anew on
    // entering a file block.
    m_markerFloor = std::max(0, m_markerFloor - m_start);
    m_start = 0;
}

void StreamFramer::warnDropped(int size) const {
    qWarning("comm: dropped a runaway message (%d bytes and more; the limit is %d)", size,
             m_options.maxMessageBytes);
}

}  // namespace comm
