/*
 * Checks how a byte stream from a device is cut into frames and how each frame becomes readings,
 * using hand-made bytes and no port. A frame is 68, the payload length twice, 68, the payload, its
 * checksum and 16, so it is six bytes longer than its payload. Parse passes each chunk to a
 * FrameSearch, whose callback decodes an accepted frame into DeviceReadings or collects log lines
 * for one it can't interpret. Unfinished bytes stay in the search between reads, so the chunks of
 * one stream must go through the same Parse. The last test covers the opposite direction, the
 * frame written to a device.
 */
#include <gtest/gtest.h>

#include <vector>

#include "server/device_frame.h"
#include "tests/server/server_fakes.h"

using namespace server;
using servertest::ft12;
using servertest::type4;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a typing error in a literal
// shortens the bytes instead of failing.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// Feeds the chunks one read at a time and decodes every accepted frame.
struct Parse {
    FrameSearch search;
    DeviceReadings readings;
    int frames = 0;
    // Two entries for each uninterpretable frame: first its type and length, then the dump of the
    // buffer.
    QStringList logged;
    // Stays at -1 until a read reports a bar value.
    int lastBar = -1;

    void feed(const QByteArray& chunk) {
        // The callback runs while the frame is still at the front of the buffer: b holds the frame
        // and whatever follows it, and len is the payload length from the header, not the size of
        // b.
        const auto out = search.feed(chunk, [this](const QByteArray& b, int len) {
            ++frames;
            if (decodeDeviceMessage(b, len, readings) == MessageKind::Uninterpretable)
                logged << puzzledLines(b, len);
        });
        if (out.bar >= 0) lastBar = out.bar;
    }
};

}  // namespace

// The sum covers the payload only. FF + FF + 02 is 512, which leaves 0, and 08 + 03 + 00 + 01 + 80
// is 140, or 8Ch.
TEST(FrameChecksum, SumsBytesModulo256) {
    EXPECT_EQ(FrameChecksum(QByteArray()), 0);
    EXPECT_EQ(FrameChecksum(hex("020008")), 0x0A);
    EXPECT_EQ(FrameChecksum(hex("FFFF02")), 0x00);
    EXPECT_EQ(FrameChecksum(hex("0803000180")), 0x8C);
}

TEST(DeviceFrames, ByteExamples) {
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        int frames;
        // Only the channels listed here are compared, so a case that lists none says nothing about
        // the readings.
        std::vector<std::pair<int, double>> channels;  // channel, value
        const char* status;
        QByteArray rest;  // rxBuffer afterwards
        int loggedLines;
    };
    // Words are hundredths, and those above 8000h are negative: 8001h is 32769 - 65536 = -32767,
    // giving -327.67, while 8000h itself stays positive at 327.68. The temperature counts
    // sixteenths, so 0190h is 400 / 16 = 25.0.
    const int words[6] = {0x04D2, 0x8000, 0x8001, 0xFFFF, 0x0000, 0x7FFF};
    const QByteArray t4 = type4(words, 0x0190, 1234567);
    // The status "-" is what fresh readings hold, so it shows that no frame set an ID or an error.
    // Temperatures are rounded to two places: 0002h is 2 / 16 = 0.125 and becomes 0.13. After a
    // rejected frame the search goes on at the next 68h inside it rather than behind its announced
    // end, which is why a good frame following closely is still found.
    const std::vector<Case> cases = {
        {"type 2 temperature 0008h", {hex("680303680200080A16")}, 1, {{7, 0.5}}, "-", {}, 0},
        {"type 2 temperature 0002h rounds up", {ft12(hex("020002"))}, 1, {{7, 0.13}}, "-", {}, 0},
        {"type 2 temperature 0", {ft12(hex("020000"))}, 1, {{7, 0.0}}, "-", {}, 0},
        {"type 4 words 8000h and 8001h",
         {t4},
         1,
         {{1, 12.34}, {2, 327.68}, {3, -327.67}, {4, -0.01}, {5, 0.0}, {6, 327.67}, {7, 25.0}},
         "ID=1234567",
         {},
         0},
        {"type 1 words in reverse order",
         {ft12(hex("01"
                   "0006"
                   "0005"
                   "0004"
                   "0003"
                   "0002"
                   "0001"))},
         1,
         {{1, 0.01}, {2, 0.02}, {6, 0.06}, {7, 0.0}},
         "-",
         {},
         0},
        {"type 5 device error", {ft12(hex("0507"))}, 1, {}, "Error 7", {}, 0},
        {"type 5 with the wrong length is found and logged",
         {ft12(hex("050700"))},
         1,
         {},
         "-",
         {},
         2},
        {"type 7 has no effect", {ft12(hex("07010203"))}, 1, {}, "-", {}, 0},
        {"type 8 from a device is logged", {ft12(hex("0803000180"))}, 1, {}, "-", {}, 2},
        {"empty frame: the checksum sits in the type position",
         {hex("680000680016")},
         1,
         {},
         "-",
         {},
         2},
        {"bad checksum costs only the bytes up to the next start",
         {hex("680303680200080B16") + hex("68")},
         0,
         {},
         "-",
         hex("68"),
         0},
        {"bad end byte costs only the bytes up to the next start",
         {hex("680303680200080A17")},
         0,
         {},
         "-",
         {},
         0},
        {"a damaged frame before a good one",
         {hex("680303680200090A16") + hex("680303680200080A16")},
         1,
         {{7, 0.5}},
         "-",
         {},
         0},
        {"a stray 68h just before a frame",
         {hex("68") + hex("680303680200080A16")},
         1,
         {{7, 0.5}},
         "-",
         {},
         0},
        {"a frame that starts inside a broken header",
         {hex("6803036868") + hex("680303680200080A16")},
         1,
         {{7, 0.5}},
         "-",
         {},
         0},
        {"garbage before a frame",
         {hex("0102031655") + hex("680303680200080A16")},
         1,
         {{7, 0.5}},
         "-",
         {},
         0},
        {"two length bytes differ: resynchronise",
         {hex("680506") + hex("680303680200080A16")},
         1,
         {{7, 0.5}},
         "-",
         {},
         0},
        {"incomplete frame waits", {hex("6803036802")}, 0, {}, "-", hex("6803036802"), 0},
        {"garbage without 68h goes", {hex("0102030405")}, 0, {}, "-", {}, 0},
        {"two frames in one read",
         {ft12(hex("020010")) + ft12(hex("0507"))},
         2,
         {{7, 1.0}},
         "Error 7",
         {},
         0},
        {"trailing start of the next frame stays",
         {hex("680303680200080A16") + hex("6803")},
         1,
         {{7, 0.5}},
         "-",
         hex("6803"),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Parse for each case, since readings and leftover bytes would otherwise carry over
        // into the next one.
        Parse run;
        for (const QByteArray& chunk : c.chunks) run.feed(chunk);
        EXPECT_EQ(run.frames, c.frames);
        for (const auto& [channel, value] : c.channels) {
            SCOPED_TRACE(channel);
            EXPECT_DOUBLE_EQ(run.readings.chnRaw[channel], value);
        }
        EXPECT_EQ(run.readings.status, QString::fromLatin1(c.status));
        EXPECT_EQ(run.search.rxBuffer().toHex(), c.rest.toHex());
        EXPECT_EQ(run.logged.size(), c.loggedLines);
    }
}

TEST(DeviceFrames, PuzzledLinesShowTypeLengthAndTheWholeBuffer) {
    Parse run;
    // The checksum is 09 + 07 + A0 + B0 = 160h, cut to 60h. The dump has no leading zeros, so the
    // trailing 0Ah appears as "A".
    run.feed(ft12(hex("0907A0B0")) + hex("0A"));
    ASSERT_EQ(run.logged.size(), 2);
    EXPECT_EQ(run.logged[0], QStringLiteral("9 4"));
    // Every byte still in the buffer, the one after the frame included.
    EXPECT_EQ(run.logged[1], QStringLiteral("PUZZLED: 68 4 4 68 9 7 A0 B0 60 16 A "));

    Parse empty;
    empty.feed(hex("680000680016"));
    EXPECT_EQ(empty.logged.value(0), QStringLiteral("0 0"));

    // Behind it a burst: the line shows as much as a short buffer would hold.
    Parse burst;
    burst.feed(ft12(hex("0907A0B0")) + QByteArray(500, '\x01'));
    // The dump stops after kBarRange bytes. The frame takes 10 of them (4 of payload and 6 around
    // it), which leaves kBarRange - 10 of the 500 filler bytes.
    EXPECT_EQ(burst.logged.value(1), QStringLiteral("PUZZLED: 68 4 4 68 9 7 A0 B0 60 16 ") +
                                         QStringLiteral("1 ").repeated(kBarRange - 10));
}

TEST(DeviceFrames, AFrameSplitAtEveryOffsetIsFoundOnce) {
    const int words[6] = {100, 200, 300, 400, 500, 600};
    const QByteArray stream = hex("AA55") + type4(words, 400, 42) + ft12(hex("0503"));
    // The cut runs from 1 to size - 1, so neither read is empty and the split falls once at each
    // place, including inside the garbage, the headers and the checksums.
    for (int cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        Parse run;
        run.feed(stream.left(cut));
        run.feed(stream.mid(cut));
        EXPECT_EQ(run.frames, 2);
        EXPECT_DOUBLE_EQ(run.readings.chnRaw[6], 6.0);
        EXPECT_EQ(run.readings.status, QStringLiteral("Error 3"));
        EXPECT_TRUE(run.search.rxBuffer().isEmpty());
    }
}

// Every kind of damage before each good frame, in one read, a pair per read
// and byte by byte: every good frame is found, and only those.
TEST(DeviceFrames, OneDamagedFrameBeforeEachGoodFrameLosesNoGoodFrame) {
    const int words[6] = {100, 200, 300, 400, 500, 600};
    const QByteArray good = type4(words, 400, 42);
    QByteArray badSum = good;
    // Changes a payload byte and leaves the checksum as it was, so the two no longer agree.
    badSum[10] = static_cast<char>(badSum[10] + 1);
    QByteArray badEnd = good;
    badEnd[good.size() - 1] = '\x17';
    QByteArray badLength = good;
    badLength[2] = '\x14';
    struct Case {
        const char* name;
        QByteArray damaged;
    };
    // A header that looks valid can't be rejected until its announced length has arrived. 68 FF FF
    // 68 announces 255 payload bytes, 261 in all, so the good frames behind it are found late but
    // must not be lost.
    const Case cases[] = {
        {"wrong checksum", badSum},
        {"wrong end byte", badEnd},
        {"length bytes differ", badLength},
        {"cut short", good.left(12)},
        {"cut short after its header", good.left(4)},
        {"a longer length than the bytes sent", hex("68FFFF68040102")},
        {"line noise", hex("68166816680068")},
    };
    // Enough good frames at the end to complete whatever still waits for the
    // length its header gave.
    const QByteArray tail = good.repeated(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray stream;
        // As a single read this must stay below kMaxBufferedBytes, or the oldest bytes would go.
        // It is at most 71 frame lengths, 30 damaged and 41 good, while the burst test demands
        // room for 300.
        for (int k = 0; k < 30; ++k) stream += c.damaged + good;
        stream += tail;
        const auto check = [&](Parse& run) {
            // 30 good frames from the pairs and 11 from the tail. A higher count would mean that
            // damaged bytes passed as a frame.
            EXPECT_EQ(run.frames, 41);
            EXPECT_TRUE(run.logged.isEmpty());
            EXPECT_DOUBLE_EQ(run.readings.chnRaw[6], 6.0);
            EXPECT_TRUE(run.search.rxBuffer().isEmpty());
        };
        Parse whole;
        whole.feed(stream);
        check(whole);
        Parse pairs;
        for (int k = 0; k < 30; ++k) pairs.feed(c.damaged + good);
        pairs.feed(tail);
        check(pairs);
        Parse bytes;
        for (char b : stream) bytes.feed(QByteArray(1, b));
        check(bytes);
    }
}

// A device that sends 50 frames a second, read after a pause of several
// seconds, loses nothing; only a read beyond the bound loses its oldest bytes.
TEST(DeviceFrames, ABurstOfSeveralSecondsIsReadWhole) {
    const int words[6] = {1, 2, 3, 4, 5, 6};
    const QByteArray frame = type4(words, 400, 7);
    // Integer division gives the number of whole frames within the bound; a remainder is too short
    // for another one.
    const int fit = kMaxBufferedBytes / frame.size();
    ASSERT_GE(fit, 50 * 6);  // six seconds at 50 frames a second
    Parse run;
    run.feed(frame.repeated(fit));
    EXPECT_EQ(run.frames, fit);
    // The bar shows what waited before the last frame.
    EXPECT_EQ(run.lastBar, frame.size());

    Parse over;
    over.feed(frame.left(5));
    // The five bytes already waiting count towards the bound too. Of fit + 11 frames in total the
    // newest fit survive, and a cut-off piece of an older frame before them is skipped as garbage.
    over.feed(frame.mid(5) + frame.repeated(fit + 10));
    EXPECT_EQ(over.frames, fit);
    EXPECT_TRUE(over.search.rxBuffer().isEmpty());
}

TEST(DeviceFrames, TheBarShowsWhatWaitedBeforeTheLastFrameOfTheRead) {
    Parse run;
    run.feed(hex("0102"));
    // Bytes count for the bar even if they hold no frame and are then dropped.
    EXPECT_EQ(run.lastBar, 2);
    run.feed(hex("680303680200080A16") + hex("680303680200080A16") + hex("6803"));
    // The second read has 20 bytes: two frames of 9 and 2 bytes of the next. Once the first frame
    // is taken, 9 + 2 = 11 are waiting.
    EXPECT_EQ(run.lastBar, 11);
    EXPECT_EQ(run.frames, 2);
}

TEST(DeviceFrames, ServiceFrameLimitsItsFields) {
    EXPECT_EQ(serviceFrame(3, 0, 1, 128).toHex(' '),
              QByteArray("68 05 05 68 08 03 00 01 80 8c 16"));
    // Out-of-range fields are limited, not wrapped: 99 becomes 0Fh, -4 becomes 0 and 300 becomes
    // FFh. 12.6 is rounded to 13, or 0Dh, and the checksum 123h is cut to 23h.
    EXPECT_EQ(serviceFrame(99, -4, 300, 12.6).toHex(' '),
              QByteArray("68 05 05 68 08 0f 00 ff 0d 23 16"));
}
