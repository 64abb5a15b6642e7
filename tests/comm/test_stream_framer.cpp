/*
 * Checks that StreamFramer cuts a byte stream into the same frames however the bytes arrive. A
 * test stream is built together with the frames it must give, then fed whole, byte by byte, split
 * at each offset or in random pieces, and the results are compared. Messages end with the byte FF,
 * the word RESUME may stand without one, and a file between its markers may contain both. Other
 * tests look at the unfinished tail the framer keeps, at RESUME with the option off, and at
 * messages over the size limit.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <random>
#include <vector>

#include "comm/stream_framer.h"
#include "tests/comm/qt_print.h"
#include "tests/support/test_support.h"

namespace comm {
// Has to stand in namespace comm, where the test library finds it through the type of its
// argument.
inline void PrintTo(const StreamFramer::Frame& f, std::ostream* os) {
    if (f.kind == StreamFramer::Frame::Kind::Resume) {
        *os << "RESUME";
    } else {
        ::PrintTo(f.bytes, os);
    }
}
}  // namespace comm

namespace {

using comm::StreamFramer;
using Frame = StreamFramer::Frame;
using Frames = std::vector<Frame>;

constexpr char kEnd = '\xFF';

Frame message(const QByteArray& bytes) { return {Frame::Kind::Message, bytes}; }
Frame resume() { return {Frame::Kind::Resume, QByteArray()}; }

// A long row of a time, 64 values and a closing "12", each followed by a tab. Seed 1 starts at
// 757382401.0000 with the first value 8.000, so rows of different seeds cannot be mistaken for
// each other.
QByteArray dataRow(int seed) {
    QByteArray row = "data:           ";
    row += QByteArray::number(757382400.0 + seed, 'f', 4) + '\t';
    for (int i = 0; i < 64; ++i) row += QByteArray::number((seed * 64 + i) * 0.125, 'f', 3) + '\t';
    row += "12\t";
    return row;
}

// A picture file whose bytes hold terminators, a "RESUME" right behind one,
// the start of a marker and a stray "[FileStart]".
QByteArray pictureBytes() {
    // The length is given because the bytes include zeros, at which a plain C string would end.
    QByteArray b("BM\x36\x03\x00\x00", 6);
    b += QByteArray(3, kEnd);
    b += "RESUME";
    b += kEnd;
    b += "[File";
    b += kEnd;
    b += "[FileStart]";
    b += QByteArray("\x00\x01\xFE\xFF\xFF\x7F", 6);
    return b;
}

// The stream and the frames it must give, whatever the arrivals look like.
struct Stream {
    QByteArray bytes;
    Frames frames;

    // The terminator goes into the stream but not into the expected frame.
    void add(const QByteArray& m) {
        bytes += m;
        bytes += kEnd;
        frames.push_back(message(m));
    }
    // No terminator follows the word, so the next message starts directly behind it.
    void addResume() {
        bytes += "RESUME";
        frames.push_back(resume());
    }
};

// RESUME counts only where a message could begin: at the start, twice behind the picture and at
// the end. Inside "Wait for RESUME" it is plain text, "RESULT:" shares just its first letters, and
// an empty message still gives a frame.
Stream mixedStream() {
    Stream s;
    s.addResume();
    s.add(dataRow(1));
    s.add("Settings:");
    s.add("");
    s.add("DeviceIcon:     [FileStart]" + pictureBytes() + "[FileEnd]");
    s.addResume();
    s.addResume();
    s.add("Name:           Ryx_Server");
    s.add("RESULT:         not the word");
    s.add("Command:        Wait for RESUME");
    s.add("Port:           [FileEnd] without a start");
    s.add("Ping:           0");
    s.add(dataRow(2));
    s.add("ShowCE:         False");
    s.addResume();
    return s;
}

StreamFramer::Options withResume() {
    StreamFramer::Options o;
    o.recogniseResume = true;
    return o;
}

// Cuts are ascending offsets; none means one single arrival. The stream must end on a complete
// frame, because a tail left in the framer fails the check.
Frames feedChunks(const QByteArray& bytes, const std::vector<int>& cuts,
                  const StreamFramer::Options& options = withResume()) {
    StreamFramer framer(options);
    Frames out;
    int from = 0;
    for (int cut : cuts) {
        framer.feed(bytes.mid(from, cut - from), out);
        from = cut;
    }
    framer.feed(bytes.mid(from), out);
    EXPECT_TRUE(framer.pending().isEmpty());
    return out;
}

TEST(StreamFramer, MixedStreamGivesTheSameFramesForWholeAndByteByByteArrivals) {
    const Stream s = mixedStream();
    EXPECT_EQ(feedChunks(s.bytes, {}), s.frames);

    std::vector<int> everyByte;
    for (int i = 1; i < s.bytes.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(feedChunks(s.bytes, everyByte), s.frames);
}

TEST(StreamFramer, MixedStreamSplitAtEveryOffset) {
    const Stream s = mixedStream();
    // Offsets 0 and size are included, so an empty arrival before or after the stream must change
    // nothing.
    for (int cut = 0; cut <= s.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_EQ(feedChunks(s.bytes, {cut}), s.frames);
    }
}

TEST(StreamFramer, MixedStreamInRandomChunks) {
    const Stream s = mixedStream();
    // A fixed seed makes a failing run repeatable.
    std::mt19937 rng(20240613);
    std::uniform_int_distribution<int> size(1, 90);
    for (int run = 0; run < 300; ++run) {
        std::vector<int> cuts;
        // Every step is at least 1, so the cuts rise strictly and no piece is empty.
        for (int at = size(rng); at < s.bytes.size(); at += size(rng)) cuts.push_back(at);
        SCOPED_TRACE(run);
        ASSERT_EQ(feedChunks(s.bytes, cuts), s.frames);
    }
}

TEST(StreamFramer, UnterminatedTailWaitsForTheNextArrival) {
    StreamFramer framer(withResume());
    Frames out;
    framer.feed(QByteArray("Name:           A") + kEnd + "Port:           CO", out);
    EXPECT_EQ(out, Frames{message("Name:           A")});
    EXPECT_EQ(framer.pending(), "Port:           CO");

    // "CO" was kept and "M1" completes it to "COM1". The new frame is added behind the one already
    // in out.
    framer.feed(QByteArray("M1") + kEnd, out);
    EXPECT_EQ(out, (Frames{message("Name:           A"), message("Port:           COM1")}));
    EXPECT_TRUE(framer.pending().isEmpty());
}

// RESUME has no terminator to wait for, so the frame must come out with its last letter.
TEST(StreamFramer, ResumeWordAloneIsHandedOnAtOnceAndAPartialWordWaits) {
    StreamFramer framer(withResume());
    Frames out;
    framer.feed("RESU", out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(framer.pending(), "RESU");
    framer.feed("ME", out);
    EXPECT_EQ(out, Frames{resume()});
    EXPECT_TRUE(framer.pending().isEmpty());
}

TEST(StreamFramer, WithoutResumeOptionTheWordIsAnOrdinaryMessage) {
    // The remote-control port: its clients send "RESUME" with a terminator.
    StreamFramer framer;
    Frames out;
    framer.feed(QByteArray("RESUME") + kEnd + "START" + kEnd, out);
    EXPECT_EQ(out, (Frames{message("RESUME"), message("START")}));
}

TEST(StreamFramer, RunawayMessageIsDroppedAndTheStreamGoesOn) {
    testsupport::WarningLog log;
    StreamFramer framer(withResume());
    Frames out;
    const QByteArray chunk(64 * 1024, 'x');
    int maxPending = 0;
    // The loop stops only once more than the limit has been sent, all without a terminator.
    for (int sent = 0; sent <= StreamFramer::kMaxMessageBytes; sent += chunk.size()) {
        framer.feed(chunk, out);
        maxPending = std::max(maxPending, framer.pending().size());
    }
    // "tail" still belongs to the runaway message and goes with it; its terminator ends the
    // dropping, and the next message comes through whole.
    framer.feed(QByteArray("tail") + kEnd + "Name:           A" + kEnd, out);

    EXPECT_EQ(out, Frames{message("Name:           A")});
    EXPECT_EQ(framer.droppedMessages(), 1);
    EXPECT_LE(maxPending, StreamFramer::kMaxMessageBytes);
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(StreamFramer, MessageLimitHoldsWhateverTheArrivals) {
    StreamFramer::Options small = withResume();
    small.maxMessageBytes = 40;
    // Exactly 40 bytes still pass, 41 are dropped.
    const QByteArray atLimit(40, 'a');
    const QByteArray overLimit(41, 'b');
    // The whole message is 66 bytes, so the limit is passed amid the 30 terminators. Those that
    // follow must not end the dropping, or they would come out as empty messages.
    const QByteArray bigFile = "DeviceIcon:     [FileStart]" + QByteArray(30, kEnd) + "[FileEnd]";

    Stream s;
    s.add(atLimit);
    // Added to the bytes only, so the expected frames have nothing for either dropped message.
    s.bytes += overLimit + kEnd;  // dropped
    s.bytes += bigFile + kEnd;    // dropped whole, terminators inside and all
    s.add("Name:           A");
    s.addResume();

    testsupport::WarningLog log;
    // The cut also falls inside the dropped messages, so the dropping has to carry over from one
    // arrival to the next.
    for (int cut = 0; cut <= s.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_EQ(feedChunks(s.bytes, {cut}, small), s.frames);
    }
    std::vector<int> everyByte;
    for (int i = 1; i < s.bytes.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(feedChunks(s.bytes, everyByte, small), s.frames);
}

}  // namespace
