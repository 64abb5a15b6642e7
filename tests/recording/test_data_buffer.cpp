#include <gtest/gtest.h>

#include <QString>

#include <memory>

#include "recording/data_buffer.h"

using namespace recording;

namespace {

// Fills rows 0..newest with values that tell row, column and sub-index apart.
float cellValue(int column, int sub, int row) { return column * 1000.0f + sub * 100.0f + row * 0.5f; }

void fill(DataBuffer& b, int newest, int columns) {
    for (int r = 0; r <= newest; ++r) {
        b.setRowTime(r, r * 0.25f);
        for (int c = 1; c <= columns; ++c)
            for (int s = 1; s <= 4; ++s) b.setRawData(c, s, r, cellValue(c, s, r));
    }
    b.setRows(newest);
}

class DataBufferTest : public ::testing::Test {
protected:
    std::unique_ptr<DataBuffer> buffer = std::make_unique<DataBuffer>();
};

TEST_F(DataBufferTest, ChannelsOfAUnitFillItsFourColumnsInOrder) {
    struct Case {
        int unit, channel, column, sub;
    } cases[] = {{1, 1, 1, 1}, {1, 4, 1, 4}, {1, 5, 2, 1}, {1, 16, 4, 4}, {2, 1, 5, 1}, {20, 16, 80, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("unit %1 channel %2").arg(c.unit).arg(c.channel).toStdString());
        EXPECT_EQ(channelColumn(c.unit, c.channel), c.column);
        EXPECT_EQ(channelSubIndex(c.channel), c.sub);
    }
    EXPECT_EQ(advancedColumn(4, 1), 17);
    EXPECT_EQ(storableUnits(21), 20);
    EXPECT_EQ(storableUnits(-1), 0);
}

TEST_F(DataBufferTest, IndexesOutsideTheTablesAreRefusedAndReadAsZero) {
    struct Case {
        int column, sub, row;
    } outside[] = {{0, 1, 0}, {81, 1, 0}, {1, 0, 0}, {1, 5, 0}, {1, 1, -1}, {1, 1, 28801}};
    for (const Case& c : outside) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.column).arg(c.sub).arg(c.row).toStdString());
        EXPECT_FALSE(buffer->setRawData(c.column, c.sub, c.row, 7.0f));
        EXPECT_EQ(buffer->RawData(c.column, c.sub, c.row), 0.0f);
    }
    EXPECT_TRUE(buffer->setRawData(80, 4, 28800, 7.0f));
    EXPECT_EQ(buffer->series(80, 4)[28800], 7.0f);
    EXPECT_FALSE(buffer->setRowTime(28801, 1.0f));
    EXPECT_FALSE(buffer->setAdvancedTime(65, 1, 1.0f));
    buffer->setRows(40000);
    EXPECT_EQ(buffer->Rows(), 28800);
    buffer->setAdvPoints(64, 99999);
    EXPECT_EQ(buffer->AdvPoints(64), 28800);
}

TEST_F(DataBufferTest, CleanXYZeroesEverythingButKeepsRowsAndPointCounts) {
    fill(*buffer, 100, 80);
    buffer->setAdvancedTime(64, 28800, 3.0f);
    buffer->setAdvancedTime(0, 5, 3.0f);
    buffer->setAdvPoints(3, 12);
    buffer->cleanXY();
    EXPECT_EQ(buffer->Rows(), 100);
    EXPECT_EQ(buffer->AdvPoints(3), 12);
    EXPECT_EQ(buffer->RowTime(50), 0.0f);
    EXPECT_EQ(buffer->RawData(1, 1, 1), 0.0f);
    EXPECT_EQ(buffer->RawData(80, 4, 100), 0.0f);
    EXPECT_EQ(buffer->AdvancedTime(64, 28800), 0.0f);
    EXPECT_EQ(buffer->AdvancedTime(0, 5), 0.0f);
}

// The clean zeroes only what was written since the one before; whichever way a
// value got in, and however often the buffer is used and cleaned, nothing of
// it is left behind.
TEST_F(DataBufferTest, CleanXYLeavesNothingOfAnyWayOfWriting) {
    auto everyPlaceIsZero = [](const DataBuffer& b) {
        for (int r = 0; r <= kMaxRow; ++r) {
            if (b.RowTime(r) != 0.0f) return false;
            for (int k = 0; k <= kMaxAdvRows; ++k) {
                if (b.AdvancedTime(k, r) != 0.0f) return false;
            }
        }
        for (int c = 1; c <= kMaxColumn; ++c) {
            for (int s = 1; s <= kMaxSubIndex; ++s) {
                const float* values = static_cast<const DataBuffer&>(b).series(c, s);
                for (int r = 0; r <= kMaxRow; ++r) {
                    if (values[r] != 0.0f) return false;
                }
            }
        }
        return true;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int c = 1 + round * 30;
        buffer->setRawData(c, 2, 7 + round, 1.5f);
        buffer->series(c + 1, 4)[kMaxRow] = 2.5f;  // written through the series handed out
        buffer->setRowTime(3 + round, 0.5f);
        buffer->setAdvancedTime(64 - round, 9, 3.5f);
        buffer->advancedTimes(round)[11] = 4.5f;
        buffer->setRows(20);
        buffer->halveRows(2);
        buffer->cleanXY();
        EXPECT_TRUE(everyPlaceIsZero(*buffer));
    }
}

// Every row survives a halving: pairs become their means, an odd last row stays
// as it is, and Rows names the last real row.
TEST_F(DataBufferTest, HalvingKeepsEveryRowWithOddAndEvenCounts) {
    struct Case {
        int newest, halved;
        bool lastKept;  // the newest row had no partner
    } cases[] = {{27361, 13680, false}, {27362, 13681, true}, {5, 2, false}, {4, 2, true}, {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newest);
        auto b = std::make_unique<DataBuffer>();
        fill(*b, c.newest, 8);
        b->halveRows(2);
        EXPECT_EQ(b->Rows(), c.halved);
        // Row 0 is the mean of the old rows 0 and 1 (when there are two).
        if (c.newest >= 1) {
            EXPECT_FLOAT_EQ(b->RowTime(0), 0.125f);
            EXPECT_FLOAT_EQ(b->RawData(3, 2, 0), (cellValue(3, 2, 0) + cellValue(3, 2, 1)) / 2);
        }
        const int last = c.halved;
        if (c.lastKept) {
            EXPECT_FLOAT_EQ(b->RowTime(last), c.newest * 0.25f);
            EXPECT_FLOAT_EQ(b->RawData(8, 4, last), cellValue(8, 4, c.newest));
        } else {
            EXPECT_FLOAT_EQ(b->RowTime(last), (c.newest - 0.5f) * 0.25f);
            EXPECT_FLOAT_EQ(b->RawData(8, 4, last),
                            (cellValue(8, 4, c.newest - 1) + cellValue(8, 4, c.newest)) / 2);
        }
        // Nothing stale behind the last real row.
        EXPECT_EQ(b->RowTime(last + 1), 0.0f);
        EXPECT_EQ(b->RawData(1, 1, last + 1), 0.0f);
        EXPECT_EQ(b->RawData(8, 4, 28800), 0.0f);
    }
}

TEST_F(DataBufferTest, HalvingTouchesOnlyTheDeviceColumnsInUse) {
    fill(*buffer, 27361, 12);
    buffer->halveRows(2);  // columns 1..8
    EXPECT_FLOAT_EQ(buffer->RawData(8, 1, 1), (cellValue(8, 1, 2) + cellValue(8, 1, 3)) / 2);
    EXPECT_FLOAT_EQ(buffer->RawData(9, 1, 1), cellValue(9, 1, 1));
    EXPECT_FLOAT_EQ(buffer->RawData(12, 4, 27361), cellValue(12, 4, 27361));

    auto none = std::make_unique<DataBuffer>();
    fill(*none, 27361, 4);
    none->halveRows(0);
    EXPECT_EQ(none->Rows(), 13680);
    EXPECT_FLOAT_EQ(none->RowTime(1), 0.625f);
    EXPECT_FLOAT_EQ(none->RawData(1, 1, 27361), cellValue(1, 1, 27361));
}

// Storage is taken by the series written, not by the 320 the tables could
// hold: four units' worth of columns hold 64 series, and neither reading,
// halving nor zeroing takes more. A series once taken keeps its address.
TEST_F(DataBufferTest, OnlyTheSeriesWrittenTakeStorage) {
    const std::size_t block = kRowCapacity * sizeof(float);
    EXPECT_EQ(buffer->storageBytes(), block) << "the row times alone";
    fill(*buffer, 100, 16);
    EXPECT_EQ(buffer->storageBytes(), 65 * block);
    const float* first = buffer->series(1, 1);
    EXPECT_EQ(static_cast<const DataBuffer&>(*buffer).series(40, 2)[7], 0.0f);
    EXPECT_EQ(buffer->RawData(40, 2, 7), 0.0f);
    buffer->halveRows(20);
    for (int k = 0; k <= kMaxAdvRows; ++k) buffer->zeroAdvancedTimes(k);
    buffer->cleanXY();
    EXPECT_EQ(buffer->storageBytes(), 65 * block);
    buffer->setAdvancedTime(3, 1, 2.0f);
    EXPECT_EQ(buffer->storageBytes(), 66 * block);
    EXPECT_EQ(buffer->series(1, 1), first);
}

TEST_F(DataBufferTest, HalvingTwiceStillPairsNeighbours) {
    fill(*buffer, 27361, 4);
    buffer->halveRows(1);
    for (int r = buffer->Rows() + 1; r <= 27361; ++r) buffer->setRowTime(r, r * 0.5f);
    buffer->setRows(27361);
    buffer->halveRows(1);
    EXPECT_EQ(buffer->Rows(), 13680);
    // Old row 0 after two halvings: mean of the original rows 0..3.
    EXPECT_FLOAT_EQ(buffer->RowTime(0), (0 + 0.25f + 0.5f + 0.75f) / 4);
}

TEST_F(DataBufferTest, AnAdvancedRowIsHalvedByItsOwnPointCountWithItsTimes) {
    const int k = 2;
    const int column = advancedColumn(1, k);
    for (int p = 0; p <= 27361; ++p) {
        buffer->setAdvancedTime(k, p, p * 1.0f);
        for (int s = 1; s <= 4; ++s) buffer->setRawData(column, s, p, p * 10.0f + s);
    }
    buffer->setAdvPoints(k, 27361);
    buffer->setRowTime(5, 42.0f);
    buffer->setRows(7);
    buffer->halveAdvancedRow(k, column);
    // Points (1, 2), (3, 4) ... pair up; the odd last one is kept as it is.
    EXPECT_EQ(buffer->AdvPoints(k), 13681);
    EXPECT_EQ(buffer->AdvancedTime(k, 0), 0.0f) << "point 0 holds no point";
    EXPECT_EQ(buffer->RawData(column, 1, 0), 1.0f);
    EXPECT_FLOAT_EQ(buffer->AdvancedTime(k, 1), 1.5f);
    EXPECT_FLOAT_EQ(buffer->AdvancedTime(k, 13680), 27359.5f);
    EXPECT_FLOAT_EQ(buffer->RawData(column, 3, 13680), 273595.0f + 3);
    EXPECT_FLOAT_EQ(buffer->AdvancedTime(k, 13681), 27361.0f);
    EXPECT_FLOAT_EQ(buffer->RawData(column, 3, 13681), 273610.0f + 3);
    EXPECT_EQ(buffer->RawData(column, 3, 13682), 0.0f);
    EXPECT_EQ(buffer->AdvancedTime(k, 13682), 0.0f);
    // The primary rows are not touched.
    EXPECT_EQ(buffer->Rows(), 7);
    EXPECT_EQ(buffer->RowTime(5), 42.0f);
}

}  // namespace
