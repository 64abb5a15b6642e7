#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "logfiles/column_map.h"
#include "logfiles/log_data_reader.h"
#include "logfiles/log_text.h"
#include "recording/data_buffer.h"
#include "tests/logfiles/log_fixtures.h"

using namespace logfiles;
using namespace logtest;
using recording::advancedColumn;
using recording::channelColumn;
using recording::channelSubIndex;
using recording::DataBuffer;

namespace {

class LogDataReaderTest : public ::testing::Test {
protected:
    std::unique_ptr<DataBuffer> buffer = std::make_unique<DataBuffer>();
    float channel(int unit, int c, int row) const {
        return buffer->RawData(channelColumn(unit, c), channelSubIndex(c), row);
    }
};

TEST_F(LogDataReaderTest, ThreeDataLinesAreThreeRows) {
    const QByteArray text = crlf({creation(), header(1), dataLine(1, "0.5", 1, 10),
                                  dataLine(2, "1", 1, 20), dataLine(3, "1.5", 1, 30)});
    const ReadResult r = readData(text, *buffer);
    EXPECT_EQ(r.stop, LogDataReader::Stop::TextEnd);
    EXPECT_EQ(r.dataLines, 3);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(r.units, 1);
    // The newest row is kept, and its time is its own.
    ASSERT_EQ(buffer->Rows(), 3);
    EXPECT_EQ(buffer->RowTime(1), 0.5f);
    EXPECT_EQ(buffer->RowTime(3), 1.5f);
    EXPECT_EQ(buffer->RowTime(0), 0.0f);
    EXPECT_EQ(channel(1, 1, 1), 11.0f);
    EXPECT_EQ(channel(1, 16, 3), 46.0f);
}

TEST_F(LogDataReaderTest, OneUnitWithTwoFitGroups) {
    const QByteArray text =
        crlf({creation(), header(1), dataLine(1, "1", 1, 0, {"0.75\t1\t2\t3\t4", ""}),
              dataLine(2, "2", 1, 0, {"", "1.75\t5\t6\t7\t8"}),
              dataLine(3, "3", 1, 0, {"2.75\t9\t10\t11\t12", ""})});
    const ReadResult r = readData(text, *buffer);
    EXPECT_EQ(r.units, 1);
    EXPECT_EQ(buffer->Rows(), 3);
    ASSERT_EQ(buffer->AdvPoints(1), 2);
    ASSERT_EQ(buffer->AdvPoints(2), 1);
    EXPECT_EQ(buffer->AdvancedTime(1, 1), 0.75f);
    EXPECT_EQ(buffer->AdvancedTime(1, 2), 2.75f);
    EXPECT_EQ(buffer->AdvancedTime(2, 1), 1.75f);
    for (int s = 1; s <= 4; ++s) {
        EXPECT_EQ(buffer->RawData(advancedColumn(1, 1), s, 1), float(s));
        EXPECT_EQ(buffer->RawData(advancedColumn(1, 1), s, 2), float(8 + s));
        EXPECT_EQ(buffer->RawData(advancedColumn(1, 2), s, 1), float(4 + s));
    }
}

// The unit count comes from the file, whatever data server is configured: a
// 2-unit file's fit fields never become channels 33 to 64.
TEST_F(LogDataReaderTest, UnitCountFromHeaderAndTabCount) {
    struct Case {
        const char* name;
        int headerUnits;
        int lineUnits;
        int groups;
    } cases[] = {{"one unit", 1, 1, 3},        {"two units", 2, 2, 64},
                 {"four units", 4, 4, 64},     {"three units", 3, 3, 1},
                 {"no header names", 0, 2, 5}, {"header of one, lines of four", 1, 4, 2},
                 {"no units at all", 0, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = std::make_unique<DataBuffer>();
        QList<QByteArray> groups;
        for (int k = 1; k <= c.groups; ++k)
            groups << QByteArray::number(k) + ".5\t1\t2\t3\t" + QByteArray::number(k);
        const QByteArray text =
            crlf({creation(), header(c.headerUnits), dataLine(1, "1", c.lineUnits, 100, groups)});
        const ReadResult r = readData(text, *b);
        EXPECT_EQ(r.units, c.lineUnits);
        EXPECT_EQ(r.skipped, 0);
        ASSERT_EQ(b->Rows(), 1);
        for (int j = 1; j <= 16 * c.lineUnits; ++j) {
            const int unit = (j - 1) / 16 + 1;
            const int ch = (j - 1) % 16 + 1;
            ASSERT_EQ(b->RawData(channelColumn(unit, ch), channelSubIndex(ch), 1), float(100 + j))
                << j;
        }
        const int storable = std::min(c.groups, 80 - 4 * c.lineUnits);
        for (int k = 1; k <= storable; ++k) {
            ASSERT_EQ(b->AdvPoints(k), 1) << k;
            EXPECT_EQ(b->RawData(advancedColumn(c.lineUnits, k), 4, 1), float(k)) << k;
        }
        // The column behind the last unit's columns is fit group 1, not a channel.
        EXPECT_EQ(b->RawData(4 * c.lineUnits + 1, 1, 1), c.groups > 0 ? 1.0f : 0.0f);
    }
}

TEST(ColumnMap, HeaderNamesToColumns) {
    struct Case {
        const char* header;
        int entry;
        int column;
        int sub;
    } cases[] = {
        {"counter\tt[min]\t#2ch11\t", 1, 7, 3},
        {"counter\tt[min]\t#1ch1\t", 1, 1, 1},
        {"counter\tt[min]\t#1ch16\t", 1, 4, 4},
        {"counter\tt[min]\t#1ch17\t", 1, 5, 1},
        {"counter\tt[min]\t#20ch16\t", 1, 80, 4},
        {"counter\tt[min]\t#21ch1\t", 1, 0, 0},   // past the buffer
        {"counter\tt[min]\t#1ch0\t", 1, 0, 0},    // no channel 0
        {"counter\tt[min]\tX(Fit1)\t", 1, 0, 0},  // not a channel name
        {"counter\tt[min]\t#1ch1", 1, 0, 0},      // no TAB behind it
        {"counter\tt[min]\t#99999999ch1\t", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const ColumnSlot slot = ColumnMap::fromHeader(QByteArray(c.header)).entry(c.entry);
        EXPECT_EQ(slot.column, c.column);
        EXPECT_EQ(slot.sub, c.sub);
    }
    // A unit-1 name after the sixteenth entry lands one unit further.
    QByteArray h = "counter\tt[min]";
    for (int c = 1; c <= 16; ++c) h += "\t#1ch" + QByteArray::number(c);
    h += "\t#1ch1\t";
    const ColumnMap map = ColumnMap::fromHeader(h);
    EXPECT_EQ(map.entry(17).column, 5);
    EXPECT_EQ(map.entry(17).sub, 1);
    EXPECT_EQ(map.headerChannels(), 17);
    EXPECT_EQ(map.headerUnits(), -1);
    EXPECT_EQ(ColumnMap::fromHeader(header(4)).headerUnits(), 4);
}

// A header whose names differ from the standard layout places the channels
// where its names say.
TEST_F(LogDataReaderTest, HeaderNamesPlaceTheChannels) {
    QByteArray h = "counter\tt[min]";
    for (int c = 16; c >= 1; --c) h += "\t#1ch" + QByteArray::number(c);  // reversed
    h += "\t";
    const QByteArray text = crlf({creation(), h, dataLine(1, "1", 1, 0)});
    readData(text, *buffer);
    EXPECT_EQ(channel(1, 16, 1), 1.0f);
    EXPECT_EQ(channel(1, 1, 1), 16.0f);
}

TEST_F(LogDataReaderTest, LinesThatAreNoRows) {
    const QByteArray text =
        crlf({creation(), header(1), "Start: 2027-01-02\t03:04:05", dataLine(1, "1", 1, 0),
              "Closed\t2027-01-02", "a line without tab", "", "   ", "Start: 2027-01-03\t04:05:06",
              dataLine(2, "2", 1, 0)});
    const ReadResult r = readData(text, *buffer);
    EXPECT_EQ(buffer->Rows(), 2);
    EXPECT_EQ(r.dataLines, 2);
    EXPECT_EQ(r.skipped, 1);  // the text line; blank lines and "Closed" are no fault
    // The last "Start: " line holds.
    EXPECT_EQ(r.startDate, QStringLiteral("2027-01-03"));
    EXPECT_EQ(r.startTime, QStringLiteral("04:05:06"));
}

TEST_F(LogDataReaderTest, MalformedLinesAreSkippedAndCounted) {
    const QByteArray text = crlf({creation(), header(1), dataLine(1, "1", 1, 0),
                                  "1\t",                            // no time
                                  "2\tabc\t1\t2\t",                 // time no number
                                  "3\t2\t1\t2\t3\t",                // tab count fits no layout
                                  dataLine(4, "2", 1, 0).left(40),  // cut short, with TABs
                                  "\x01\x02\xff\xfe\t\x80\x81\t",   // garbage
                                  dataLine(5, "3", 1, 50)});
    const ReadResult r = readData(text, *buffer);
    EXPECT_EQ(buffer->Rows(), 2);
    EXPECT_EQ(r.skipped, 5);
    EXPECT_EQ(buffer->RowTime(2), 3.0f);
    EXPECT_EQ(channel(1, 1, 2), 51.0f);
}

TEST_F(LogDataReaderTest, AFieldThatIsNoNumberKeepsItsPlace) {
    QByteArray line = dataLine(1, "1", 1, 0);
    line.replace("\t3\t", "\tx\t");
    const QByteArray text = crlf({creation(), header(1), line});
    readData(text, *buffer);
    EXPECT_EQ(channel(1, 2, 1), 2.0f);
    EXPECT_EQ(channel(1, 3, 1), 0.0f);
    EXPECT_EQ(channel(1, 4, 1), 4.0f);
}

TEST_F(LogDataReaderTest, RowsCloserThanAQuarterSecondAreOneRowFromTheThirdOn) {
    const QByteArray close = QByteArray::number(2.0 + 0.2 / 60.0, 'f', 6);
    const QByteArray text =
        crlf({creation(), header(1), dataLine(1, "1", 1, 0),
              dataLine(2, "1.001", 1, 10),  // never merged: row 2
              dataLine(3, "2", 1, 20), dataLine(4, close, 1, 30), dataLine(5, "3", 1, 40)});
    const ReadResult r = readData(text, *buffer);
    EXPECT_EQ(r.dataLines, 5);
    ASSERT_EQ(buffer->Rows(), 4);
    EXPECT_EQ(buffer->RowTime(2), 1.001f);
    EXPECT_EQ(buffer->RowTime(3), 2.0f);
    // Line 4 was taken again by line 5.
    EXPECT_EQ(buffer->RowTime(4), 3.0f);
    EXPECT_EQ(channel(1, 1, 4), 41.0f);
}

// A row taken again gets the numbers of the line that takes it; the places
// that line leaves blank keep what the line before wrote, also when the header
// names a place twice (the later channel wins, line by line), and however the
// lines are sliced.
TEST_F(LogDataReaderTest, ARowTakenAgainKeepsWhatItsLineLeavesBlank) {
    const QByteArray close = QByteArray::number(2.0 + 0.2 / 60.0, 'f', 6);
    auto line = [](int counter, const QByteArray& time, const QByteArray& first,
                   const QByteArray& second) {
        QByteArray l = dataLine(counter, time, 1, 100);
        l.replace("\t101\t102\t", "\t" + first + "\t" + second + "\t");
        return l;
    };
    QByteArray twice = "counter\tt[min]\t#1ch1\t#1ch1";  // channels 1 and 2 share a place
    for (int c = 3; c <= 16; ++c) twice += "\t#1ch" + QByteArray::number(c);
    twice += "\t";
    struct Case {
        const char* name;
        QByteArray header;
        float first;   // channel 1's place in row 3
        float second;  // channel 2's place in row 3
    } cases[] = {{"own places", header(1), 50.0f, 40.0f}, {"one place", twice, 50.0f, 0.0f}};
    for (const Case& c : cases) {
        for (int slice : {1, 1000}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", slices of " << slice);
            auto b = std::make_unique<DataBuffer>();
            const QByteArray text =
                crlf({creation(), c.header, line(1, "1", "1", "2"), line(2, "2", "3", "4"),
                      line(3, close, "30", "40"),  // row 3, taken again by the next line
                      line(4, "3", "50", "    ")});
            const ColumnMap map = ColumnMap::fromHeader(headerLine(text));
            LogDataReader reader(text, *b, map);
            while (!reader.atEnd()) reader.step(slice);
            EXPECT_EQ(b->Rows(), 3);
            EXPECT_EQ(b->RowTime(3), 3.0f);
            EXPECT_EQ(b->RawData(1, 1, 3), c.first);
            EXPECT_EQ(b->RawData(1, 2, 3), c.second);
            EXPECT_EQ(b->RawData(1, 3, 3), 103.0f);
        }
    }
}

// Every point of a fit group is stored with its time, also many points in one
// slice and one point per slice; a value its line leaves blank keeps what the
// buffer held there, and a line whose group time is no number adds no point.
// With 20 units the fit columns lie past the buffer's: only the times are kept.
TEST_F(LogDataReaderTest, FitPointsWhateverTheSlicesKeepWhatTheirLinesLeaveBlank) {
    constexpr int kLines = 150;
    constexpr float kHeld = -7.0f;
    for (int units : {1, 20}) {
        QList<QByteArray> lines{creation(), header(units)};
        for (int i = 1; i <= kLines; ++i) {
            const QByteArray n = QByteArray::number(i);
            // Group 1 on every line, its second value blank on every fifth.
            QByteArray first = QByteArray::number(i * 0.5) + "\t" + QByteArray::number(100 + i) +
                               "\t" + (i % 5 == 0 ? QByteArray("    ") : "2" + n) + "\t3" + n +
                               "\t4" + n;
            // Group 2 on every third line, its fourth value always blank.
            const QByteArray second =
                i % 3 == 0 ? n + "\t" + n + ".25\t0\t-" + n + "\t    " : QByteArray();
            lines << dataLine(i, n, units, i, {first, second, "x\t1\t2\t3\t4"});
        }
        const QByteArray text = crlf(lines);
        const ColumnMap map = ColumnMap::fromHeader(headerLine(text));
        for (int slice : {1, 7, 100000}) {
            SCOPED_TRACE(::testing::Message() << units << " units, slices of " << slice);
            auto b = std::make_unique<DataBuffer>();
            for (int k = 1; k <= 3; ++k) {
                for (int s = 1; s <= 4; ++s) {
                    if (float* held = b->series(advancedColumn(units, k), s)) {
                        std::fill_n(held, recording::kRowCapacity, kHeld);
                    }
                }
            }
            LogDataReader reader(text, *b, map);
            while (!reader.atEnd()) reader.step(slice);
            EXPECT_EQ(reader.dataLines(), kLines);
            ASSERT_EQ(b->AdvPoints(1), kLines);
            ASSERT_EQ(b->AdvPoints(2), kLines / 3);
            EXPECT_EQ(b->AdvPoints(3), 0);
            const bool stored = units == 1;
            auto value = [&](int k, int s, int p) {
                return b->RawData(advancedColumn(units, k), s, p);
            };
            for (int p = 1; p <= kLines; ++p) {
                ASSERT_EQ(b->AdvancedTime(1, p), float(p * 0.5)) << "point " << p;
                if (!stored) continue;
                ASSERT_EQ(value(1, 1, p), float(100 + p)) << "point " << p;
                ASSERT_EQ(value(1, 2, p),
                          p % 5 == 0 ? kHeld : QByteArray("2" + QByteArray::number(p)).toFloat())
                    << "point " << p;
                ASSERT_EQ(value(1, 4, p), QByteArray("4" + QByteArray::number(p)).toFloat())
                    << "point " << p;
            }
            for (int q = 1; q <= kLines / 3; ++q) {
                ASSERT_EQ(b->AdvancedTime(2, q), float(3 * q)) << "point " << q;
                if (!stored) continue;
                ASSERT_EQ(value(2, 1, q), float(3 * q + 0.25)) << "point " << q;
                ASSERT_EQ(value(2, 3, q), float(-3 * q)) << "point " << q;
                ASSERT_EQ(value(2, 4, q), kHeld) << "point " << q;
            }
            if (stored) {
                EXPECT_EQ(value(1, 1, kLines + 1), kHeld);
                EXPECT_EQ(value(2, 1, kLines / 3 + 1), kHeld);
                EXPECT_EQ(value(3, 1, 1), kHeld);
                // The channels beside them are the lines' own.
                EXPECT_EQ(channel(1, 16, 0), 0.0f);
                EXPECT_EQ(b->RawData(channelColumn(1, 16), channelSubIndex(16), kLines),
                          float(kLines + 16));
            } else {
                EXPECT_EQ(b->RawData(channelColumn(20, 16), channelSubIndex(16), kLines),
                          float(kLines + 19 * 16 + 16));
            }
        }
    }
}

// The points of a fit group that reaches the limit are halved with the values
// read just before, and the points after go on behind them.
TEST_F(LogDataReaderTest, AFitGroupIsHalvedWithAllItsValues) {
    constexpr int kLimit = recording::kHalvingLimit;
    QList<QByteArray> lines{creation(), header(1)};
    const int total = kLimit + 11;
    for (int i = 1; i <= total; ++i) {
        const QByteArray n = QByteArray::number(i);
        lines << dataLine(i, n, 1, 0,
                          {n + "\t" + n + "\t" + QByteArray::number(2 * i) + "\t    \t-" + n});
    }
    const QByteArray text = crlf(lines);
    const ColumnMap map = ColumnMap::fromHeader(headerLine(text));
    for (int slice : {1, 100000}) {
        SCOPED_TRACE(::testing::Message() << "slices of " << slice);
        auto b = std::make_unique<DataBuffer>();
        LogDataReader reader(text, *b, map);
        while (!reader.atEnd()) reader.step(slice);
        ASSERT_EQ(reader.fitHalvings(1), 1);
        const int halved = kLimit / 2;
        ASSERT_EQ(b->AdvPoints(1), halved + 11);
        const int column = advancedColumn(1, 1);
        for (int p = 1; p <= halved; ++p) {
            // Lines 2p - 1 and 2p.
            ASSERT_EQ(b->AdvancedTime(1, p), 2.0f * p - 0.5f) << "point " << p;
            ASSERT_EQ(b->RawData(column, 1, p), 2.0f * p - 0.5f) << "point " << p;
            ASSERT_EQ(b->RawData(column, 2, p), 4.0f * p - 1.0f) << "point " << p;
            ASSERT_EQ(b->RawData(column, 3, p), 0.0f) << "point " << p;
            ASSERT_EQ(b->RawData(column, 4, p), 0.5f - 2.0f * p) << "point " << p;
        }
        for (int j = 1; j <= 11; ++j) {
            ASSERT_EQ(b->AdvancedTime(1, halved + j), float(kLimit + j)) << "point " << j;
            ASSERT_EQ(b->RawData(column, 2, halved + j), float(2 * (kLimit + j)));
            ASSERT_EQ(b->RawData(column, 4, halved + j), -float(kLimit + j));
        }
        EXPECT_EQ(b->AdvancedTime(1, halved + 12), 0.0f);
        EXPECT_EQ(b->RawData(column, 1, halved + 12), 0.0f);
    }
}

TEST_F(LogDataReaderTest, DataEndAtTheTrailerAndAtACutLine) {
    {
        const QByteArray text = crlf({creation(), header(1), dataLine(1, "1", 1, 0), "[Comments]",
                                      "1\tnote\t255", "[Comments End]"}) +
                                dataLine(2, "2", 1, 0) + "\r\n";
        const ReadResult r = readData(text, *buffer);
        EXPECT_EQ(r.stop, LogDataReader::Stop::DataEnd);
        EXPECT_EQ(buffer->Rows(), 1);
    }
    {
        // Cut in the middle of a line: the rows before it are read.
        const QByteArray full =
            crlf({creation(), header(1), dataLine(1, "1", 1, 0), dataLine(2, "2", 1, 0)});
        const QByteArray text = full.left(full.size() - 20);
        auto b = std::make_unique<DataBuffer>();
        const ReadResult r = readData(text, *b);
        EXPECT_EQ(r.stop, LogDataReader::Stop::TextEnd);
        EXPECT_EQ(b->Rows(), 1);
        EXPECT_EQ(r.skipped, 1);
    }
}

TEST_F(LogDataReaderTest, HalvesTheRowsAboveTheLimitAndReadsOn) {
    QList<QByteArray> lines{creation(), header(1)};
    const int total = recording::kHalvingLimit + 11;
    for (int i = 1; i <= total; ++i) {
        lines << dataLine(i, QByteArray::number(i), 1, i % 1000,
                          {QByteArray::number(i) + "\t1\t2\t3\t4"});
    }
    const QByteArray text = crlf(lines);
    const ColumnMap map = ColumnMap::fromHeader(headerLine(text));
    LogDataReader reader(text, *buffer, map);
    int halts = 0;
    LogDataReader::Stop stop;
    while ((stop = reader.step(100000)) != LogDataReader::Stop::TextEnd) {
        if (stop == LogDataReader::Stop::Halved) ++halts;
    }
    EXPECT_EQ(reader.rowHalvings(), 1);
    EXPECT_EQ(reader.fitHalvings(1), 1);
    EXPECT_EQ(halts, 2);
    // Halved once at row 27,361 (to 13,680), then 10 more rows.
    EXPECT_EQ(buffer->Rows(), (recording::kHalvingLimit + 1) / 2 + 10);
    EXPECT_EQ(buffer->RowTime(buffer->Rows()), float(total));
    EXPECT_EQ(buffer->AdvPoints(1), recording::kHalvingLimit / 2 + 11);
    EXPECT_EQ(buffer->AdvancedTime(1, buffer->AdvPoints(1)), float(total));
}

// A line that names more units than the lines before moves the fit points
// behind the new units' columns.
TEST_F(LogDataReaderTest, MoreUnitsLaterMoveTheFitColumns) {
    const QByteArray text =
        crlf({creation(), header(0), dataLine(1, "1", 1, 0, {"0.5\t1\t2\t3\t4"}),
              dataLine(2, "2", 2, 100, {"1.5\t5\t6\t7\t8"})});
    const ReadResult r = readData(text, *buffer);
    EXPECT_EQ(r.units, 2);
    ASSERT_EQ(buffer->AdvPoints(1), 2);
    EXPECT_EQ(buffer->RawData(advancedColumn(2, 1), 1, 1), 1.0f);
    EXPECT_EQ(buffer->RawData(advancedColumn(2, 1), 1, 2), 5.0f);
    // Unit 2's columns hold no fit values in row 1.
    EXPECT_EQ(channel(2, 1, 1), 0.0f);
    EXPECT_EQ(channel(2, 1, 2), 117.0f);
}

TEST(LogFileHead, WhatIsRefusedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        QByteArray text;
        LogFileHead::Verdict verdict;
    } cases[] = {
        {"empty file", QByteArray(), LogFileHead::Verdict::Empty},
        {"binary garbage", QByteArray("\x00\xff\x13garbage\r\n", 12),
         LogFileHead::Verdict::NotLogFile},
        {"no blank after the colon", crlf({"Created:2026-12-14\t22:35:27", header(1)}),
         LogFileHead::Verdict::NotLogFile},
        {"header only", crlf({creation(), header(1)}), LogFileHead::Verdict::Empty},
        {"header and a cut line", crlf({creation(), header(1)}) + "1\t2",
         LogFileHead::Verdict::Empty},
        {"one data line", crlf({creation(), header(1), dataLine(1, "1", 1, 0)}),
         LogFileHead::Verdict::Readable},
        {"large file without line ends", creation() + QByteArray(200000, 'x'),
         LogFileHead::Verdict::NeedsEstimate},
        {"middle-sized file without line ends", creation() + QByteArray(50000, 'x'),
         LogFileHead::Verdict::Readable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inspectLogText(c.text).verdict, c.verdict);
    }
    const LogFileHead head = inspectLogText(crlf({creation(), header(1)}));
    EXPECT_EQ(head.createdDate, QStringLiteral("2026-12-14"));
    EXPECT_EQ(head.createdTime, QStringLiteral("22:35:27"));
    EXPECT_EQ(inspectLogText(creation() + QByteArray(200000, 'x')).suggestedEstimate, 1667);
}

// A line ends at CR LF, at a lone LF or at a lone CR; a CR at the end of
// bytes that are not the last ends nothing yet (its LF may follow).
TEST(LogText, LinesEndAtCrLfLfOrCr) {
    const QByteArray text = "a\nb\r\nc\rd\n\re";
    QList<QByteArray> lines;
    qsizetype pos = 0;
    qsizetype end = 0;
    for (qsizetype next; (next = nextLine(text, pos, &end)) >= 0; pos = next) {
        lines << text.mid(pos, end - pos);
    }
    EXPECT_EQ(lines, (QList<QByteArray>{"a", "b", "c", "d", ""}));
    EXPECT_EQ(text.mid(pos), QByteArray("e"));  // no line end: not complete
    EXPECT_EQ(countLines(text), 6);
    EXPECT_EQ(countLines(QByteArray("x\r\n")), 1);
    EXPECT_EQ(countLines(QByteArray("x\n")), 1);
    EXPECT_EQ(countLines(QByteArray("x\r")), 1);
    EXPECT_EQ(countLines(QByteArray()), 1);

    const QByteArray cr = "x\r";
    EXPECT_EQ(nextLine(cr.constData(), cr.size(), 0, &end, true), 2);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(nextLine(cr.constData(), cr.size(), 0, &end, false), -1);
    const QByteArray crlf = "x\r\ny";
    EXPECT_EQ(nextLine(crlf.constData(), crlf.size(), 0, &end, false), 3);
}

}  // namespace
