/*
 * Tests how payloads from the data servers become rows, LOG lines and chart calls, and how
 * analog-out commands are packed and sent. ProcessData is given a server name, a payload and a
 * source: primary rows go through the buffer and on to a real RowStep, while the additional
 * server's row becomes a point of the last advanced-data row and waits for the next primary row to
 * be logged. The fixture uses a real buffer and LOG file, a FakeHost that keeps what it is told,
 * and fakes for charts, fits and hardware. Row times are sent in seconds and stored as minutes
 * since the recording start.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

#include "comm/server_info.h"
#include "recording/data_intake.h"
#include "recording/row_step.h"
#include "shell/settings_store.h"
#include "tests/recording/recording_fakes.h"
#include "tests/support/test_support.h"

using namespace recording;
using namespace recordingtest;

namespace {

// The recording start on the servers' scale, in seconds.
constexpr qint64 kStart = 834567890;
// Marks cells that must stay untouched. Finding 99 behind the last row shows that a dropped row
// wrote nothing, and finding 0 in place of 99 shows that a missing value was really written.
const float kStale = 99.0f;

// Keeps each call for the tests to read. potentials is a map, so a unit that was sent a command
// without a recorded potential has no entry at all.
class FakeHost : public recording::IntakeHost {
public:
    void sstop_Click() override { ++stops; }
    void sendOnPrimary(const QByteArray& message) override { sent << message; }
    void setPotential(int unit, float millivolts) override { potentials[unit] = millivolts; }
    void showPayload(const QString& payload) override { shown << payload; }
    void intakeNotice(const QString& text) override { notices << text; }
    int stops = 0;
    QStringList notices;
    QList<QByteArray> sent;
    std::map<int, float> potentials;
    QStringList shown;
};

// A row as a server sends it: the time stamp, the values, each field with its TAB.
QString row(double secondsAfterStart, const std::vector<QString>& values, bool finalTab = true) {
    // Four decimals match the fixed-point scale of the time stamps, so no digit the intake uses is
    // lost.
    QString text = QString::number(kStart + secondsAfterStart, 'f', 4);
    for (const QString& v : values) text += QLatin1Char('\t') + v;
    if (finalTab) text += QLatin1Char('\t');
    return text;
}
// Gives first, first + 1 and so on, so by default the value equals its channel number and a
// shifted channel shows up at once.
std::vector<QString> numbers(int count, double first = 1.0) {
    std::vector<QString> v;
    for (int i = 0; i < count; ++i) v.push_back(QString::number(first + i));
    return v;
}

class DataIntakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The start is held in ten-thousandths of a second, hence the factor; row(60, ...)
        // therefore lands at exactly 1 minute.
        acquisition.startTimeCounter = kStart * 10000;
        RowStepServices s;
        s.charts = &charts;
        s.advanced = &advanced;
        s.hardware = &hardware;
        step.setServices(s);
    }
    void openLog() {
        ASSERT_TRUE(log.makeNewLOGFile(dir.filePath(QStringLiteral("run.txt")), hardware.units,
                                       *buffer, acquisition));
    }
    // Rows 1..n with times 0.1, 0.2 ... minutes, and stale cells behind them as
    // an earlier recording leaves them.
    void prefill(int n) {
        // Does not touch Counts, so after prefill(3) the next row is row 4 in the buffer but
        // number 1 in the LOG. The last prefilled time is 0.3 minutes, earlier than the rows the
        // tests send at 60 s.
        for (int r = 1; r <= n; ++r) buffer->setRowTime(r, r * 0.1f);
        for (int r = n + 1; r <= n + 4; ++r) {
            buffer->setRowTime(r, kStale);
            for (int c = 1; c <= 16; ++c)
                buffer->setRawData(channelColumn(1, c), channelSubIndex(c), r, kStale);
        }
        buffer->setRows(n);
    }
    float channel(int r, int c) const {
        return buffer->RawData(channelColumn(1, c), channelSubIndex(c), r);
    }
    // Returns the lines behind the file's two head lines. The split is at LF, so a line still ends
    // in CR, which the exact comparisons include.
    QList<QByteArray> dataLines() const {
        QFile f(dir.filePath(QStringLiteral("run.txt")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.removeLast();  // behind the last CR LF
        return lines.mid(2);
    }

    QTemporaryDir dir;
    std::unique_ptr<DataBuffer> buffer = std::make_unique<DataBuffer>();
    AcquisitionState acquisition;
    FakeClock clock;
    shell::DecimalChars dc = shell::DecimalChars::point();
    LogWriter log{clock, dc};
    shell::SettingsStore settings{dir.filePath(QStringLiteral("Orvane.conf"))};
    FakeCharts charts{1};
    FakeAdvanced advanced;
    FakeHardware hardware{1};
    RowStep step{*buffer, acquisition, log, settings, clock, dc, {}, dir.filePath("data")};
    FakeHost host;
    DataIntake intake{step, host, dc};
};

struct Cell {
    int row, channel;
    float value;
};

// The cases separate two counts. newRows are stored, drawn and logged; counted also includes rows
// that were read but refused, such as a repeat or a row without a time. A row earlier than its
// predecessor is counted once and ends the payload: of the times 60, 30 and 90 one is stored and
// two are counted. Payloads or tails that are too short count as nothing.
TEST_F(DataIntakeTest, PayloadsGiveTheirRowsAndLines) {
    const QString crlf = QStringLiteral("\r\n");
    // A server sends 64 values and a count, but one unit takes the first 16, so neither the rest
    // nor the count may reach the buffer.
    std::vector<QString> server = numbers(64);
    server.push_back(QStringLiteral("5"));  // the server's count field
    std::vector<QString> zeros(16, QStringLiteral("0"));
    std::vector<QString> sixteenThenJunk = numbers(16);
    sixteenThenJunk.push_back(QStringLiteral("junk"));

    struct Case {
        const char* name;
        int units;
        int prefilled;
        QString payload;
        int newRows;  // rows stored
        int counted;  // rows counted
        std::vector<float> times;
        std::vector<Cell> cells;
    } cases[] = {
        {"one server row", 1, 3, row(60, server), 1, 1, {1.0f}, {{4, 1, 1}, {4, 5, 5}, {4, 16, 16}}},
        {"several rows", 1, 3, row(60, numbers(16)) + crlf + row(90, numbers(16, 20)), 2, 2,
         {1.0f, 1.5f}, {{4, 16, 16}, {5, 1, 20}}},
        {"row ending in CR LF", 1, 3, row(60, numbers(16)) + crlf, 1, 1, {1.0f}, {{4, 2, 2}}},
        {"row without final TAB: the rest is 0, not the last value", 1, 3,
         row(60, {"1.5", "2.5"}, false), 1, 1, {1.0f}, {{4, 1, 1.5f}, {4, 2, 2.5f}, {4, 3, 0}, {4, 16, 0}}},
        {"fewer values than channels", 1, 3, row(60, {"1", "2", "3"}), 1, 1, {1.0f},
         {{4, 3, 3}, {4, 4, 0}, {4, 16, 0}}},
        {"values behind the unit's 16 are not read", 1, 3, row(60, sixteenThenJunk), 1, 1, {1.0f},
         {{4, 16, 16}}},
        {"earlier time drops the row and the rest", 1, 3,
         row(60, numbers(16)) + crlf + row(30, numbers(16)) + crlf + row(90, numbers(16)), 1, 2,
         {1.0f}, {{5, 1, kStale}}},
        {"same time in the last row with values is kept", 1, 3,
         row(60, numbers(16)) + crlf + row(60, numbers(16, 7)), 2, 2, {1.0f, 1.0f}, {{5, 1, 7}}},
        {"zero repeat of the last row is dropped", 1, 3,
         row(60, numbers(16)) + crlf + row(60, zeros), 1, 2, {1.0f}, {{5, 1, kStale}}},
        {"first two rows are kept even when they repeat", 1, 0,
         row(60, zeros) + crlf + row(60, zeros) + crlf + row(60, zeros), 2, 3, {1.0f, 1.0f}, {}},
        {"a value that is no number is 0, the other channels stay", 1, 3,
         row(60, {"1", "abc", "3", "4"}), 1, 1, {1.0f}, {{4, 1, 1}, {4, 2, 0}, {4, 3, 3}, {4, 4, 4}}},
        {"garbage time", 1, 3, QStringLiteral("abc\t1\t2\t3\t4\t5\t6\t7\t"), 0, 1, {}, {}},
        {"a row without a time is dropped, the rows after it are read", 1, 3,
         row(60, numbers(16)) + crlf + QStringLiteral("x\t1\t2\t3\t4\t5\t6\t") + crlf +
             row(90, numbers(16)),
         2, 3, {1.0f, 1.5f}, {{5, 1, 1}, {6, 1, kStale}}},
        {"short tail after CR LF is ignored", 1, 3, row(60, numbers(16)) + crlf + "1\t2\t", 1, 1,
         {1.0f}, {}},
        {"short payload", 1, 3, QStringLiteral("834567950\t1\t2\t"), 0, 0, {}, {}},
        {"no units: time only", 0, 3, row(60, numbers(16)), 1, 1, {1.0f}, {{4, 1, kStale}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty buffer and a count from 0, since the expected row numbers,
        // Counts and LOG numbers are absolute. prefill has to follow cleanXY, which would wipe its
        // rows.
        buffer->cleanXY();
        hardware.units = c.units;
        openLog();
        prefill(c.prefilled);
        // The journal runs on across cases, and its size is compared with this case's stored rows
        // below.
        charts.journal.clear();

        intake.ProcessData(QStringLiteral("Ryx"), c.payload, comm::kPrimarySource);

        EXPECT_EQ(buffer->Rows(), c.prefilled + c.newRows);
        EXPECT_EQ(acquisition.Counts, c.counted);
        ASSERT_EQ(static_cast<int>(c.times.size()), c.newRows);
        for (int i = 0; i < c.newRows; ++i)
            EXPECT_FLOAT_EQ(buffer->RowTime(c.prefilled + 1 + i), c.times[i]) << i;
        for (const Cell& cell : c.cells)
            EXPECT_FLOAT_EQ(channel(cell.row, cell.channel), cell.value)
                << "row " << cell.row << " channel " << cell.channel;
        // One LOG line and one chart draw per stored row, counted as received.
        const QList<QByteArray> lines = dataLines();
        ASSERT_EQ(lines.size(), c.newRows);
        EXPECT_EQ(charts.journal.size(), c.newRows);
        if (c.newRows > 0) {
            // The first field is the count, 1 despite the prefilled rows, and the second the time
            // in minutes.
            EXPECT_TRUE(lines[0].startsWith("1\t1\t"));
        }
    }
}

// A value in one channel that no single holds or that is no number: the row
// is stored and written with that channel 0 (as a channel the row does not
// carry), its other channels as sent. What was refused is told at once, then
// at most once an interval with the counts since; a row without a time is
// dropped and told, and the rows after it are read.
TEST_F(DataIntakeTest, AHostileValueInOneChannelKeepsTheRowAndIsTold) {
    // Longer than the rows below take on a busy machine (one value of them
    // is 4 MB long): the notices they give must fall in one interval.
    intake.setRefusalNoticeIntervalMs(1500);
    openLog();
    const QString huge(4 * 1024 * 1024, QLatin1Char('1'));
    // The values fail in different ways: 1e309 is too large for a double, 3.5e38 fits a double but
    // not a float, whose limit is about 3.4e38, and the null string makes an empty field between
    // two TABs.
    const QString hostile[] = {QStringLiteral("NaN"),    QStringLiteral("inf"),
                               QStringLiteral("-inf"),   QStringLiteral("1e309"),
                               QStringLiteral("3.5e38"), QString(),
                               QStringLiteral("1e"),     huge};
    double second = 60;
    for (const QString& bad : hostile) {
        SCOPED_TRACE(bad.left(10).toStdString());
        std::vector<QString> values = numbers(16);
        // The vector starts at 0, so index 4 is channel 5.
        values[4] = bad;  // channel 5
        const int rows = buffer->Rows();
        // Each row comes a minute after the last, so none can be dropped as a repeat or as too
        // early.
        intake.ProcessData(QStringLiteral("Ryx"), row(second += 60, values), comm::kPrimarySource);
        ASSERT_EQ(buffer->Rows(), rows + 1);
        const int r = buffer->Rows();
        EXPECT_FLOAT_EQ(channel(r, 5), 0.0f);
        for (int c : {1, 4, 6, 16}) EXPECT_FLOAT_EQ(channel(r, c), float(c)) << c;
        // Nothing was prefilled here, so the buffer row and the LOG number are the same.
        EXPECT_TRUE(dataLines().last().startsWith(QByteArray::number(r) + "\t")) << r;
        EXPECT_TRUE(dataLines().last().contains("\t4\t0\t6\t"));
    }
    // The first refusal is told at once, the others together one interval later.
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_EQ(host.notices[0], QStringLiteral("Data of the primary data server \"Ryx\": 1 value "
                                              "that is no number or out of range was written as 0"));
    ASSERT_TRUE(testsupport::waitFor([&] { return host.notices.size() == 2; }, 10000));
    EXPECT_EQ(host.notices[1], QStringLiteral("Data of the primary data server \"Ryx\": 7 values "
                                              "that are no number or out of range were written as 0"));

    // A row without a time is dropped and counted; the one after it is stored.
    const int rows = buffer->Rows();
    intake.ProcessData(QStringLiteral("Ryx"),
                       QStringLiteral("NaN\t1\t2\t3\t4\t5\t6\t7\t8\t") + QStringLiteral("\r\n") +
                           row(second += 60, numbers(16)),
                       comm::kPrimarySource);
    EXPECT_EQ(buffer->Rows(), rows + 1);
    // The interval begun by the second notice is still running, so this one is also delayed.
    ASSERT_TRUE(testsupport::waitFor([&] { return host.notices.size() == 3; }, 10000));
    EXPECT_EQ(host.notices[2], QStringLiteral("Data of the primary data server \"Ryx\": 1 row "
                                              "without a readable time was dropped"));
}

TEST_F(DataIntakeTest, AServerRowIsWrittenByteForByte) {
    openLog();
    prefill(3);
    std::vector<QString> server = numbers(64, 0.5);
    server.push_back(QStringLiteral("5"));
    intake.ProcessData(QString(), row(60, server), comm::kPrimarySource);
    ASSERT_EQ(dataLines().size(), 1);
    // The leading 1 is the count and the next the time. The 16 channels run from 0.5 to 15.5
    // without padding or a fixed number of decimals, and a TAB stands before the CR.
    EXPECT_EQ(dataLines()[0],
              "1\t1\t0.5\t1.5\t2.5\t3.5\t4.5\t5.5\t6.5\t7.5\t8.5\t9.5\t10.5\t11.5\t12.5\t13.5\t14.5\t"
              "15.5\t\r");
    EXPECT_EQ(host.shown.size(), 1);
}

TEST_F(DataIntakeTest, CommaLocaleRowsRead) {
    const shell::DecimalChars comma = shell::DecimalChars::comma();
    // A second intake on the same step and host, differing from the fixture's in its decimal
    // character.
    DataIntake commaIntake(step, host, comma);
    // The dispatcher has put the locale's decimal character in place of ".".
    commaIntake.ProcessData(QString(), QStringLiteral("834567950,5\t1,25\t-2,5\t"),
                            comm::kPrimarySource);
    EXPECT_EQ(buffer->Rows(), 1);
    // 834567950.5 - 834567890 is 60.5 s.
    EXPECT_FLOAT_EQ(buffer->RowTime(1), 60.5f / 60.0f);
    EXPECT_FLOAT_EQ(channel(1, 1), 1.25f);
    EXPECT_FLOAT_EQ(channel(1, 2), -2.5f);
}

TEST_F(DataIntakeTest, RowTimeIsExactInFixedPoint) {
    // Both stamps end in .1234, so their difference is 600000 units, exactly one minute.
    // Subtracting them as floating-point seconds could leave a small remainder, which the exact
    // comparison below would show.
    acquisition.startTimeCounter = 8345678901234;  // 834567890.1234 s
    intake.ProcessData(QString(), QStringLiteral("834567950.1234\t1\t2\t3\t"), comm::kPrimarySource);
    EXPECT_EQ(buffer->RowTime(1), 1.0f);
}

TEST_F(DataIntakeTest, RowLimitStopsInsteadOfStoring) {
    prefill(3);
    // The limit equals the rows already there, so the next row asks the host to stop and is
    // neither stored nor counted.
    intake.setNumDataPoints(3);
    intake.ProcessData(QString(), row(60, numbers(16)), comm::kPrimarySource);
    EXPECT_EQ(host.stops, 1);
    EXPECT_EQ(buffer->Rows(), 3);
    EXPECT_EQ(acquisition.Counts, 0);
}

TEST_F(DataIntakeTest, OtherSourcesDoNothing) {
    // Neither the other known sources nor unknown numbers may store, count or even show the
    // payload.
    for (int source : {int(comm::kRemoteControlSource), int(comm::kThirdSource), 0, 9}) {
        intake.ProcessData(QString(), row(60, numbers(16)), source);
    }
    EXPECT_EQ(buffer->Rows(), 0);
    EXPECT_EQ(acquisition.Counts, 0);
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST_F(DataIntakeTest, AFullBufferMakesRoomInsteadOfLosingTheRow) {
    // The times rise to less than 30 minutes, so the new row at 3600 s, 60 minutes, is later than
    // the last and is not refused for its time.
    for (int r = 0; r <= kMaxRow; ++r) buffer->setRowTime(r, r * 0.001f);
    buffer->setRows(kMaxRow);
    intake.ProcessData(QString(), row(3600, numbers(16)), comm::kPrimarySource);
    // Halved to 14,400 by the room it made, then the row stored behind.
    EXPECT_EQ(buffer->Rows(), 14401);
    EXPECT_FLOAT_EQ(buffer->RowTime(14401), 60.0f);
    EXPECT_FLOAT_EQ(channel(14401, 16), 16.0f);
    EXPECT_TRUE(charts.journal.contains("1:cutdown"));
}

// The additional server's row: the last advanced-data row, with its own points.
class AdditionalIntakeTest : public DataIntakeTest {
protected:
    void SetUp() override {
        DataIntakeTest::SetUp();
        // An additional server uses the last advanced-data row, here row 2, so a reserved row and
        // this flag are both needed before its data can be placed.
        hardware.additional = true;
        advanced.count = 2;
    }
    int column() const { return advancedColumn(hardware.units, 2); }
};

TEST_F(AdditionalIntakeTest, StoresItsPointAndLeavesTheRowsAlone) {
    openLog();
    prefill(3);
    // Points are counted per advanced-data row, so the new one becomes point 6 while the buffer
    // stays at 3 rows.
    buffer->setAdvPoints(2, 5);
    // A time and four values make a point; the fifth field is not read.
    intake.ProcessData(QString(), row(60, {"1.5", "2.5", "3.5", "4.5", "ignored"}),
                       comm::kAdditionalSource);
    EXPECT_EQ(buffer->AdvPoints(2), 6);
    EXPECT_FLOAT_EQ(buffer->AdvancedTime(2, 6), 1.0f);
    EXPECT_FLOAT_EQ(buffer->RawData(column(), 4, 6), 4.5f);
    EXPECT_TRUE(buffer->AdvPending(2));
    // The point is drawn as soon as it arrives. Its LOG fields have to wait, since a line is
    // written for primary rows alone.
    EXPECT_EQ(charts.journal, QStringList({"1:drawFit(2,6)"}));
    EXPECT_EQ(buffer->Rows(), 3);
    EXPECT_EQ(acquisition.Counts, 0);

    // The next primary row's LOG line carries the point once.
    intake.ProcessData(QString(), row(61, numbers(16)), comm::kPrimarySource);
    ASSERT_EQ(dataLines().size(), 1);
    // Advanced row 1 has no point and leaves five fields of four spaces; row 2 follows with its
    // time, 1 minute, and its four values.
    EXPECT_TRUE(dataLines()[0].endsWith("\t    \t    \t    \t    \t    \t1\t1.5\t2.5\t3.5\t4.5\t\r"));
    EXPECT_FALSE(buffer->AdvPending(2));
}

TEST_F(AdditionalIntakeTest, IncompleteOrUnplaceableRowsAreNotStored) {
    struct Case {
        const char* name;
        QString payload;
        int units;
        int advCount;
        bool additional;
        bool stored;
        float fourth;  // value at sub-index 4 when stored
    } cases[] = {
        {"missing values are 0", row(60, {"1", "2"}, false), 1, 2, true, true, 0.0f},
        {"short payload", QStringLiteral("1\t2\t3\t"), 1, 2, true, false, 0},
        {"a value that is no number is 0", row(60, {"1", "x", "3", "4"}), 1, 2, true, true, 4.0f},
        {"no row reserved", row(60, {"1", "2", "3", "4"}), 1, 0, true, false, 0},
        {"no additional server", row(60, {"1", "2", "3", "4"}), 1, 2, false, false, 0},
        {"column beyond the buffer", row(60, {"1", "2", "3", "4"}), 20, 1, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hardware.units = c.units;
        hardware.additional = c.additional;
        advanced.count = c.advCount;
        // Point counts outlive a case, so they go back to 0 and a stored row is always point 1.
        for (int k = 0; k <= 64; ++k) buffer->setAdvPoints(k, 0);
        // A stale value in the fourth place tells a written 0 from a value that was never set,
        // which matters for the payload with two values.
        buffer->setRawData(advancedColumn(c.units, c.advCount), 4, 1, kStale);
        intake.ProcessData(QString(), c.payload, comm::kAdditionalSource);
        const int k = c.advCount;
        EXPECT_EQ(buffer->AdvPoints(k), c.stored ? 1 : 0);
        if (c.stored) {
            EXPECT_FLOAT_EQ(buffer->RawData(advancedColumn(c.units, k), 4, 1), c.fourth);
        }
    }
}

TEST_F(AdditionalIntakeTest, HalvedByItsOwnPointCountBeforePassingTheLimit) {
    // Value p at point p makes the averaging visible: the last pair, 27359 and 27360, gives
    // 27359.5, which is the limit minus 0.5.
    for (int p = 0; p <= kHalvingLimit; ++p) {
        buffer->setAdvancedTime(2, p, p * 0.01f);
        buffer->setRawData(column(), 1, p, static_cast<float>(p));
    }
    buffer->setAdvPoints(2, kHalvingLimit);
    // With just 10 rows in the buffer, its own row count cannot be what triggers the halving.
    buffer->setRows(10);
    intake.ProcessData(QString(), row(600, {"7", "8", "9", "10"}), comm::kAdditionalSource);
    // Points 1..27,360 halve to 13,680 by pairs (1, 2), (3, 4) ...; the new point follows.
    EXPECT_EQ(buffer->AdvPoints(2), 13681);
    EXPECT_FLOAT_EQ(buffer->RawData(column(), 1, 13680), kHalvingLimit - 0.5f);
    EXPECT_FLOAT_EQ(buffer->RawData(column(), 1, 13681), 7.0f);
    // 600 s is 10 minutes, earlier than the last averaged points, so the additional row is not
    // held to rising times as primary rows are.
    EXPECT_FLOAT_EQ(buffer->AdvancedTime(2, 13681), 10.0f);
    EXPECT_EQ(buffer->Rows(), 10);
    EXPECT_TRUE(charts.journal.contains("1:recalc(0)"));
}

// MakeWord gives high * 256 + low and MakeLong high * 65536 + low, so MakeWord(127, 255) is 32767.
// A high part above the signed range, 128 or 32768, makes the whole result 0 instead of wrapping.
TEST(AnalogOut, PackingAndMessage) {
    EXPECT_EQ(recording::MakeWord(1, 1), 257);
    EXPECT_EQ(recording::MakeWord(127, 255), 32767);
    EXPECT_EQ(recording::MakeWord(128, 1), 0);
    EXPECT_EQ(recording::MakeWord(-128, 0), -32768);
    EXPECT_EQ(recording::MakeWord(1, 0.5), 256);  // halves to even
    EXPECT_EQ(recording::MakeLong(32767, 65535), 2147483647);
    EXPECT_EQ(recording::MakeLong(32768, 0), 0);

    // The high word is MakeWord(unit, 1), here 257, and the low word is the potential moved up by
    // 32768, so -200 goes out as 32568. The number is sent as decimal text and closed by the byte
    // 0xFF.
    EXPECT_EQ(recording::analogOutMessage(1, -200),
              "AnalogOut:      " + QByteArray::number(257 * 65536 + 32768 - 200) + '\xFF');
    EXPECT_EQ(recording::analogOutMessage(2, 500),
              "AnalogOut:      " + QByteArray::number(513 * 65536 + 32768 + 500) + '\xFF');
    // Unit 128 does not fit the high byte, so the high word is 0 and what remains is 32768 + 100.
    EXPECT_EQ(recording::analogOutMessage(128, 100), "AnalogOut:      32868\xFF");
}

TEST_F(DataIntakeTest, SetTavrineAnalogOutSendsAndRecordsThePolarization) {
    intake.SetTavrineAnalogOut(2, 500);
    intake.SetTavrineAnalogOut(128, 100);
    intake.SetTavrineAnalogOut(0, 100);
    ASSERT_EQ(host.sent.size(), 3);
    EXPECT_EQ(host.sent[0], recording::analogOutMessage(2, 500));
    // Three messages went out, but units 128 and 0 leave no potential behind; unit 2 alone is
    // recorded.
    EXPECT_EQ(host.potentials, (std::map<int, float>{{2, 500.0f}}));
}

}  // namespace
