#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <vector>

#include "server/request_table.h"
#include "tests/server/server_fakes.h"

using namespace server;
using Result = RequestTable::AnalogInResult;

namespace {

struct Line {
    QString client;
    QString message;
};

std::array<double, 9> raw(std::initializer_list<std::pair<int, double>> values) {
    std::array<double, 9> r{};
    for (const auto& [c, v] : values) r[c] = v;
    return r;
}

class Requests : public ::testing::Test {
protected:
    ChannelTables tables;
    servertest::FakeClock clock;
    RequestTable table{tables, clock};
    std::vector<Line> lines;

    int pass(const AwaitedDevices& awaited = {}) {
        const size_t before = lines.size();
        table.replyPass(
            [this](const QString& c, const QString& m) {
                lines.push_back({c, m});
            },
            awaited);
        return static_cast<int>(lines.size() - before);
    }
    // The fields of a data line's payload, without the terminator.
    static QStringList fields(const Line& l) {
        EXPECT_TRUE(l.message.startsWith(QStringLiteral("data:           ")));
        EXPECT_TRUE(l.message.endsWith(QChar(0xFF)));
        QStringList f = l.message.mid(16).split(QLatin1Char('\t'));
        EXPECT_EQ(f.size(), 67);  // stamp, 64 values, count, terminator
        return f;
    }
    static double value(const Line& l, int device, int channel) {
        return fields(l).at(1 + 8 * (device - 1) + channel - 1).toDouble();
    }
};

}  // namespace

TEST_F(Requests, PeriodicRequestAveragesTheFramesOfEachInterval) {
    ASSERT_EQ(table.AnalogIn("A", "1000\t1"), Result::Started);
    table.addSample(1, raw({{1, 2.0}, {7, 25.0}}));
    clock.advance(0.5);
    table.addSample(1, raw({{1, 4.0}, {7, 25.0}}));
    EXPECT_EQ(pass(), 0);
    clock.advance(0.5);
    ASSERT_EQ(pass(), 1);
    EXPECT_EQ(lines[0].client, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(value(lines[0], 1, 1), 3.0);
    EXPECT_DOUBLE_EQ(value(lines[0], 1, 8), 2.0);  // channel 8: the sample count
    EXPECT_EQ(fields(lines[0]).at(65), QStringLiteral("2"));

    table.addSample(1, raw({{1, 10.0}}));
    clock.advance(0.9);
    EXPECT_EQ(pass(), 0);
    clock.advance(0.1);
    ASSERT_EQ(pass(), 1);
    EXPECT_DOUBLE_EQ(value(lines[1], 1, 1), 10.0);
    EXPECT_EQ(table.activeCount(), 1);

    // A device that sends nothing repeats its last mean and count.
    clock.advance(1.0);
    ASSERT_EQ(pass(), 1);
    EXPECT_DOUBLE_EQ(value(lines[2], 1, 1), 10.0);
    EXPECT_DOUBLE_EQ(value(lines[2], 1, 8), 1.0);
    EXPECT_EQ(fields(lines[2]).at(65), QStringLiteral("0"));
}

TEST_F(Requests, OnceRequestRepliesOnceAfterItsTimeAndFreesTheSlot) {
    ASSERT_EQ(table.AnalogIn("A", "5000\t0"), Result::Started);
    table.addSample(2, raw({{3, 1.5}}));
    clock.advance(4.9);
    EXPECT_EQ(pass(), 0);
    clock.advance(0.1);
    ASSERT_EQ(pass(), 1);
    EXPECT_DOUBLE_EQ(value(lines[0], 2, 3), 1.5);
    EXPECT_EQ(table.activeCount(), 0);
    EXPECT_EQ(table.slotCount(), 0);
    clock.advance(10);
    EXPECT_EQ(pass(), 0);
}

TEST_F(Requests, TheFlagBelongsToEachRequest) {
    ASSERT_EQ(table.AnalogIn("A", "1000\t1"), Result::Started);
    // No flag: a single reply, whatever the last client asked for.
    ASSERT_EQ(table.AnalogIn("B", "1000"), Result::Started);
    ASSERT_EQ(table.AnalogIn("C", "1000\tx"), Result::Started);
    clock.advance(1.0);
    EXPECT_EQ(pass(), 3);
    clock.advance(1.0);
    ASSERT_EQ(pass(), 1);
    EXPECT_EQ(lines.back().client, QStringLiteral("A"));
}

TEST_F(Requests, ASecondRequestReplacesTheFirst) {
    ASSERT_EQ(table.AnalogIn("A", "1000\t1"), Result::Started);
    ASSERT_EQ(table.AnalogIn("A", "3000\t1"), Result::Started);
    EXPECT_EQ(table.activeCount(), 1);
    clock.advance(1.0);
    EXPECT_EQ(pass(), 0);
    clock.advance(2.0);
    EXPECT_EQ(pass(), 1);
}

TEST_F(Requests, StopAndNonNumbersEndTheClientsRequests) {
    for (const char* stop : {"65535", "abc", "", "65535\t1"}) {
        SCOPED_TRACE(stop);
        ASSERT_EQ(table.AnalogIn("A", "100\t1"), Result::Started);
        ASSERT_EQ(table.AnalogIn("B", "100\t1"), Result::Started);
        EXPECT_EQ(table.AnalogIn("A", QString::fromLatin1(stop)), Result::Stopped);
        EXPECT_EQ(table.activeCount(), 1);
        clock.advance(0.1);
        lines.clear();
        EXPECT_EQ(pass(), 1);
        EXPECT_EQ(lines[0].client, QStringLiteral("B"));
        table.AnalogIn("B", "65535");
        EXPECT_EQ(table.activeCount(), 0);
    }
}

TEST_F(Requests, RefusedOnlyWhenNoSlotIsFree) {
    for (int i = 1; i <= 100; ++i)
        ASSERT_EQ(table.AnalogIn(QString::number(i), "1000\t1"), Result::Started) << i;
    EXPECT_EQ(table.AnalogIn("101", "1000\t1"), Result::Refused);
    EXPECT_EQ(table.activeCount(), 100);

    // Slot 50 comes free while slot 100 stays taken: the next request gets it.
    EXPECT_EQ(table.AnalogIn("50", "65535"), Result::Stopped);
    EXPECT_EQ(table.slotCount(), 100);
    EXPECT_EQ(table.AnalogIn("101", "1000\t1"), Result::Started);
    EXPECT_EQ(table.slot(50).slotClient, QStringLiteral("101"));
    EXPECT_EQ(table.AnalogIn("102", "1000\t1"), Result::Refused);
}

TEST_F(Requests, AReusedSlotStartsWithNothingOfTheOldRequest) {
    ASSERT_EQ(table.AnalogIn("A", "1000\t1"), Result::Started);
    table.addSample(2, raw({{1, 99.0}, {7, 99.0}}));
    table.addSample(2, raw({{1, 99.0}, {7, 99.0}}));
    table.addSample(1, raw({{1, 50.0}}));
    table.AnalogIn("A", "65535");

    ASSERT_EQ(table.AnalogIn("B", "0\t0"), Result::Started);
    ASSERT_EQ(table.slot(1).slotClient, QStringLiteral("B"));
    table.addSample(1, raw({{1, 1.0}}));
    ASSERT_EQ(pass(), 1);
    EXPECT_DOUBLE_EQ(value(lines[0], 1, 1), 1.0);
    EXPECT_DOUBLE_EQ(value(lines[0], 2, 1), 0.0);
    EXPECT_DOUBLE_EQ(value(lines[0], 2, 7), 0.0);
    EXPECT_DOUBLE_EQ(value(lines[0], 2, 8), 0.0);
    EXPECT_EQ(fields(lines[0]).at(65), QStringLiteral("1"));
}

TEST_F(Requests, ZeroIntervalPeriodicAnswersEveryPassThatSawFrames) {
    ASSERT_EQ(table.AnalogIn("A", "0\t1"), Result::Started);
    EXPECT_EQ(pass(), 0);  // no frames yet
    for (int i = 1; i <= 3; ++i) {
        table.addSample(1, raw({{1, double(i)}}));
        clock.advance(0.1);
        ASSERT_EQ(pass(), 1);
        EXPECT_DOUBLE_EQ(value(lines.back(), 1, 1), double(i));
        EXPECT_EQ(pass(), 0);
    }
    EXPECT_EQ(table.activeCount(), 1);
}

TEST_F(Requests, ZeroIntervalOnceRepliesAtTheNextPass) {
    ASSERT_EQ(table.AnalogIn("A", "0\t0"), Result::Started);
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(table.activeCount(), 0);
    EXPECT_EQ(pass(), 0);
}

TEST_F(Requests, SlotsOfADepartedClientEndWithoutAReply) {
    table.AnalogIn("A", "100\t1");
    table.AnalogIn("B", "100\t1");
    table.endSlotsOfDepartedClients({QStringLiteral("B")});
    clock.advance(0.1);
    ASSERT_EQ(pass(), 1);
    EXPECT_EQ(lines[0].client, QStringLiteral("B"));
    EXPECT_EQ(table.activeCount(), 1);
}

// A line that falls due while the server still waits for a device's first
// values would carry zeros for it as if they were readings (a server started
// again during a recording, its port scan not yet done): it waits.
TEST_F(Requests, NoLineCarriesADeviceWhoseFirstValuesAreStillAwaited) {
    AwaitedDevices scanning;
    scanning.scanning = true;
    AwaitedDevices device2;
    device2.device[2] = true;
    AwaitedDevices devices1And2 = device2;
    devices1And2.device[1] = true;
    const AwaitedDevices none;
    const struct {
        const char* name;
        std::vector<int> heardBefore;  // devices summed before the pass
        AwaitedDevices awaited;
        bool answered;
    } cases[] = {
        {"scan running, nothing heard", {}, scanning, false},
        {"scan running, a device heard", {1}, scanning, true},
        {"device 2 awaited, not heard", {1}, device2, false},
        {"device 2 awaited, heard", {2}, device2, true},
        {"devices 1 and 2 awaited, one heard", {1}, devices1And2, false},
        {"devices 1 and 2 awaited, both heard", {1, 2}, devices1And2, true},
        // A server without devices, or one whose devices stayed silent for
        // their time-out, answers as it always did.
        {"nothing awaited, nothing heard", {}, none, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RequestTable t(tables, clock);
        ASSERT_EQ(t.AnalogIn("A", "1000\t1"), Result::Started);
        for (int n : c.heardBefore) t.addSample(n, raw({{1, 10.0 * n}}));
        clock.advance(1.0);
        int sent = 0;
        t.replyPass([&](const QString&, const QString&) { ++sent; }, c.awaited);
        EXPECT_EQ(sent, c.answered ? 1 : 0);
    }
}

// A request's first line waits for a frame of every device that is sending
// values (a device slow for a moment would otherwise give it zeros), at most
// one device time-out after the request came; later lines do not wait.
TEST_F(Requests, TheFirstLineWaitsForTheDevicesSendingValues) {
    AwaitedDevices awaited;
    awaited.delivering[1] = awaited.delivering[2] = true;
    awaited.firstReplyWait = 5.0;
    ASSERT_EQ(table.AnalogIn("A", "1000\t1"), Result::Started);
    table.addSample(2, raw({{1, 20.0}}));
    clock.advance(1.0);
    EXPECT_EQ(pass(awaited), 0) << "a first line with zeros for device 1";
    table.addSample(1, raw({{1, 10.0}}));
    clock.advance(1.0);
    ASSERT_EQ(pass(awaited), 1);
    EXPECT_DOUBLE_EQ(value(lines[0], 1, 1), 10.0);
    clock.advance(1.0);
    table.addSample(2, raw({{1, 20.0}}));
    EXPECT_EQ(pass(awaited), 1) << "a later line waited";

    // Device 1 silent: the first line goes out once the wait is over.
    RequestTable t(tables, clock);
    ASSERT_EQ(t.AnalogIn("B", "1000\t1"), Result::Started);
    int sent = 0;
    const auto count = [&](const QString&, const QString&) { ++sent; };
    t.addSample(2, raw({{1, 20.0}}));
    clock.advance(4.0);
    t.replyPass(count, awaited);
    EXPECT_EQ(sent, 0);
    clock.advance(1.0);
    t.replyPass(count, awaited);
    EXPECT_EQ(sent, 1);
}

// Held lines are not made up for: the slot keeps its rhythm, and its first
// line averages the frames since the values came, at the next due time.
TEST_F(Requests, AHeldPeriodicSlotKeepsItsDueTimesAndRepliesOnceTheValuesCame) {
    AwaitedDevices awaited;
    awaited.scanning = true;
    ASSERT_EQ(table.AnalogIn("A", "1000\t1"), Result::Started);
    clock.advance(1.0);
    EXPECT_EQ(pass(awaited), 0);
    clock.advance(1.5);  // 2.5 s: two replies missed
    awaited.scanning = false;
    awaited.device[1] = true;
    EXPECT_EQ(pass(awaited), 0);
    table.addSample(1, raw({{1, 4.0}}));
    table.addSample(1, raw({{1, 6.0}}));
    awaited.device[1] = false;
    clock.advance(0.1);
    EXPECT_EQ(pass(awaited), 0) << "not due before 3 s";
    clock.advance(0.4);
    ASSERT_EQ(pass(awaited), 1);
    EXPECT_DOUBLE_EQ(value(lines[0], 1, 1), 5.0);
    EXPECT_EQ(fields(lines[0]).at(65), QStringLiteral("2"));
    clock.advance(0.1);
    EXPECT_EQ(pass(awaited), 0) << "no burst after the wait";
    clock.advance(0.9);
    EXPECT_EQ(pass(awaited), 1);
}

// A one-time request waits as well and is answered at the first pass after
// the values came; a device heard once is never waited for again.
TEST_F(Requests, AHeldOnceRequestIsAnsweredWhenTheValuesCame) {
    AwaitedDevices awaited;
    awaited.device[1] = true;
    ASSERT_EQ(table.AnalogIn("A", "500\t0"), Result::Started);
    clock.advance(2.0);
    EXPECT_EQ(pass(awaited), 0);
    EXPECT_EQ(table.activeCount(), 1);
    table.addSample(1, raw({{1, 7.0}}));
    ASSERT_EQ(pass(awaited), 1);
    EXPECT_DOUBLE_EQ(value(lines[0], 1, 1), 7.0);
    EXPECT_EQ(table.activeCount(), 0);

    // The slot of a later request has heard nothing yet: a device chosen
    // again is waited for there, not in a slot that holds its values.
    ASSERT_EQ(table.AnalogIn("A", "1000\t1"), Result::Started);
    table.addSample(1, raw({{1, 8.0}}));
    clock.advance(1.0);
    ASSERT_EQ(pass(), 1);
    clock.advance(1.0);
    EXPECT_EQ(pass(awaited), 1);
    EXPECT_DOUBLE_EQ(value(lines.back(), 1, 1), 8.0);
}

TEST_F(Requests, IntervalInTheLocalesNotation) {
    RequestTable commaTable(tables, clock, shell::DecimalChars::comma());
    ASSERT_EQ(commaTable.AnalogIn("A", "2500.5\t1"), Result::Started);
    EXPECT_DOUBLE_EQ(commaTable.slot(1).slotInterval, 2.5005);
}

// BuildDataString

class DataString : public Requests {
protected:
    // One reply of slot 1 after the given frames of device `device`.
    Line reply(int device, std::initializer_list<std::array<double, 9>> frames) {
        table.AnalogIn("A", "0\t0");
        for (const auto& f : frames) table.addSample(device, f);
        lines.clear();
        EXPECT_EQ(pass(), 1);
        return lines.at(0);
    }
};

TEST_F(DataString, CalibratesEveryChannel) {
    struct Case {
        const char* name;
        int channel;
        float gain, offset, tc;
        int subtract;
        float weight;
        double expected;
    };
    // Raw means of device 3: channels 1..6 = 3, 5, 0.123456789, -0.00005, -1.23456, 2;
    // temperature 30.
    const Case cases[] = {
        {"plain", 2, 1, 0, 0, 0, 1, 5},
        {"offset and gain", 1, 2, 1, 0, 0, 1, 4},
        {"temperature compensation", 1, 2, 1, 2, 0, 1, 3.6193},  // 4 * exp(-0.1), cut
        {"subtract channel", 2, 1, 0, 0, 1, 0.5, 3.5},
        {"truncation, not rounding", 3, 1, 0, 0, 0, 1, 0.1234},
        {"negative truncation toward zero", 5, 1, 0, 0, 0, 1, -1.2345},
        {"temperature channel through offset and gain", 7, 0.5f, 10, 0, 0, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tables.reset();
        const int i = ChannelTables::index(3, c.channel);
        tables.chnGain[i] = c.gain;
        tables.chnOffset[i] = c.offset;
        tables.chnTC[i] = c.tc;
        tables.chnSubtract[i] = static_cast<int16_t>(c.subtract);
        tables.chnWeight[i] = c.weight;
        const Line l = reply(3, {raw({{1, 3},
                                      {2, 5},
                                      {3, 0.123456789},
                                      {4, -0.00005},
                                      {5, -1.23456},
                                      {6, 2},
                                      {7, 30}})});
        EXPECT_NEAR(value(l, 3, c.channel), c.expected, 1e-12);
    }
}

TEST_F(DataString, TextFormOfTheFields) {
    const int i = ChannelTables::index(1, 1);
    tables.chnGain[i] = 2;
    tables.chnOffset[i] = 1;
    tables.chnTC[i] = 2;
    const Line l =
        reply(1, {raw({{1, 3}, {4, -0.00005}, {7, 30}}), raw({{1, 3}, {4, -0.00005}, {7, 30}})});
    const QStringList f = fields(l);
    // 2024-05-06 07:08:09.250 UTC
    EXPECT_EQ(f[0], QStringLiteral("768294489.25"));
    EXPECT_EQ(f[1], QStringLiteral("3.6193"));
    EXPECT_EQ(f[4], QStringLiteral("0"));  // -0.00005 has no minus sign
    EXPECT_EQ(f[7], QStringLiteral("30"));
    EXPECT_EQ(f[8], QStringLiteral("2"));  // device 1's frames
    EXPECT_EQ(f[9], QStringLiteral("0"));  // device 2 never sent
    EXPECT_EQ(f[65], QStringLiteral("2"));
    EXPECT_EQ(f[66], QString(QChar(0xFF)));
}

TEST_F(DataString, UsesAPointUnderACommaLocale) {
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RequestTable commaTable(tables, clock, shell::DecimalChars::comma());
    commaTable.AnalogIn("A", "0\t0");
    commaTable.addSample(1, raw({{1, 1.25}, {7, 24.5}}));
    commaTable.replyPass([this](const QString& c, const QString& m) { lines.push_back({c, m}); });
    QLocale::setDefault(old);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].message.contains(QLatin1Char(',')));
    EXPECT_EQ(fields(lines[0])[1], QStringLiteral("1.25"));
    EXPECT_EQ(fields(lines[0])[7], QStringLiteral("24.5"));
}

TEST_F(DataString, CutValuesReadLikeTheGeneralNumberText) {
    // Gains spread over many magnitudes; every field must equal the general
    // 15-digit text of the value cut to four decimals.
    const double raws[] = {0.00012345, -0.99999, 1.5, -327.67, 12345.678901, 3.3e9, -7.77e14, 1e20};
    for (double r : raws) {
        SCOPED_TRACE(r);
        tables.reset();
        for (int c = 1; c <= 6; ++c)
            tables.chnGain[ChannelTables::index(1, c)] = std::pow(10.0f, c - 3);
        const Line l = reply(1, {raw({{1, r}, {2, r}, {3, r}, {4, r}, {5, r}, {6, r}})});
        const QStringList f = fields(l);
        for (int c = 1; c <= 6; ++c) {
            const double v = r * std::pow(10.0, c - 3);
            EXPECT_EQ(f[c], shell::doubleTextPoint(RequestTable::cutReading(v))) << c;
        }
    }
}

// A device that sends exactly 7.89 and -0.01 on every frame: the mean of equal
// binary samples lies a little off them, and calibration singles such as -2.11
// do too; the data line must still carry the decimals the device sent.
TEST_F(DataString, ReadingsExactInDecimalStayExactOnBothDecimalCharacters) {
    struct Case {
        const char* name;
        float gain, offset;
        int frames;
        const char* ch3;
        const char* ch4;
    };
    const Case cases[] = {
        {"one frame", 1, 0, 1, "7.89", "-0.01"},
        {"mean of ten", 1, 0, 10, "7.89", "-0.01"},
        {"mean of eleven", 1, 0, 11, "7.89", "-0.01"},
        {"offset of a single", 1, -2.11f, 10, "10", "2.1"},
        {"gain of a single", 1.1f, 0, 10, "8.679", "-0.011"},
        {"really below the next step", 0.9999999f, 0, 10, "7.8899", "-0.0099"},
    };
    for (const shell::DecimalChars& dc :
         {shell::DecimalChars::point(), shell::DecimalChars::comma()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + dc.decimal.toLatin1());
            tables.reset();
            for (int ch : {3, 4}) {
                tables.chnGain[ChannelTables::index(1, ch)] = c.gain;
                tables.chnOffset[ChannelTables::index(1, ch)] = c.offset;
            }
            RequestTable t(tables, clock, dc);
            t.AnalogIn("A", "0\t0");
            for (int i = 0; i < c.frames; ++i)
                t.addSample(1, raw({{3, 789 / 100.0}, {4, -1 / 100.0}}));
            lines.clear();
            t.replyPass([this](const QString& cl, const QString& m) { lines.push_back({cl, m}); });
            ASSERT_EQ(lines.size(), 1u);
            const QStringList f = fields(lines[0]);
            EXPECT_EQ(f[3], QLatin1String(c.ch3));
            EXPECT_EQ(f[4], QLatin1String(c.ch4));
        }
    }
}
