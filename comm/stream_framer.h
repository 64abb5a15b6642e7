#pragma once

#include <QByteArray>
#include <vector>

namespace comm {

// Cuts the byte stream of one connection into messages. TCP delivers a stream,
// not messages: an arrival may end anywhere, even inside a terminator-free file
// block, so everything not yet complete waits here for the next arrival.
//
// A message ends at byte 255. A message that holds "[FileStart]" before its
// first byte 255 carries raw file bytes and ends at the first byte 255 after
// "[FileEnd]". Optionally the bare word "RESUME" (no key, no terminator) is
// taken out where it stands at a message boundary.
class StreamFramer {
public:
    // A message may grow this long before it counts as a runaway and is
    // dropped; it bounds the memory one misbehaving peer can hold.
    static constexpr int kMaxMessageBytes = 1024 * 1024;

    struct Options {
        bool recogniseResume = false;
        int maxMessageBytes = kMaxMessageBytes;
    };

    struct Frame {
        enum class Kind { Message, Resume };
        Kind kind = Kind::Message;
        QByteArray bytes;  // the message without its terminator; empty for Resume

        bool operator==(const Frame& o) const { return kind == o.kind && bytes == o.bytes; }
        bool operator!=(const Frame& o) const { return !(*this == o); }
    };

    StreamFramer() = default;
    explicit StreamFramer(const Options& options) : m_options(options) {}

    const Options& options() const { return m_options; }
    void setOptions(const Options& options) { m_options = options; }

    // Appends the frames completed by this chunk to `out`, in stream order.
    void feed(const char* data, int size, std::vector<Frame>& out);
    void feed(const QByteArray& chunk, std::vector<Frame>& out) {
        feed(chunk.constData(), chunk.size(), out);
    }

    // Bytes of the unfinished message (for a message being dropped, only the
    // short tail kept to find its end).
    QByteArray pending() const { return m_buf.mid(m_start); }
    bool holdsUnfinished() const { return m_start < m_buf.size(); }
    int droppedMessages() const { return m_dropped; }
    void reset();

private:
    enum class Phase { Start, Plain, InFile, AfterFileEnd };

    void process(std::vector<Frame>& out);
    void finishMessage(int terminator, std::vector<Frame>& out);
    void holdIncomplete();
    void compact();
    void warnDropped(int size) const;

    Options m_options;
    QByteArray m_buf;
    int m_start = 0;        // first byte of the current message in m_buf
    int m_scan = 0;         // bytes before this index have been examined
    int m_markerFloor = 0;  // "[FileEnd]" is looked for from here on
    Phase m_phase = Phase::Start;
    bool m_dropping = false;
    int m_dropped = 0;
};

}  // namespace comm
