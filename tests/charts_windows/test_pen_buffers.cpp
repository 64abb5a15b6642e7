/*
 * Checks how raw rows of a recording buffer become pen values, and how those values are read back
 * and halved. The fixture fills a small buffer, marks pens as drawn and writes source addresses
 * straight into ChnPointers, so no address calculation is involved. transformRows then needs both
 * valid addresses and valid source settings for a pen, and reports the computed pens as a bit
 * mask. Tests compare that mask with the contents of PenY.
 */
#include <gtest/gtest.h>

#include <memory>

#include "charts/engine/chart_tables.h"
#include "charts/engine/pen_buffers.h"
#include "charts/engine/pen_transform.h"
#include "recording/data_buffer.h"

namespace {

using charts::ChartTables;
using charts::PenBuffers;
namespace slot = charts::pen_slot;

TEST(PenBuffersAccess, GetGAndChartValueOnlyInsideTheBuffers) {
    PenBuffers pens;
    pens.PenY[0].set(28800, 4.5f);
    pens.PenY[3].set(0, -2.25f);
    EXPECT_EQ(pens.getG(0, 28800), 4.5);
    EXPECT_EQ(pens.getG(0, 28801), 0.0);
    EXPECT_EQ(pens.getG(0, -1), 0.0);
    // Pens run from 0 to 3, so pen 4 reads as 0.0 just like a point outside the buffer.
    EXPECT_EQ(pens.getG(4, 0), 0.0);
    EXPECT_EQ(pens.ChartValue(3, 0), -2.25f);
    // ChartValue returns nullopt out of range, which keeps a missing point apart from a stored
    // zero; getG gives 0.0 for both.
    EXPECT_EQ(pens.ChartValue(-1, 0), std::nullopt);
    EXPECT_EQ(pens.ChartValue(0, 28801), std::nullopt);
}

TEST(PenBuffersHalve, PairwiseMeansUpTo14399AndTheRestStays) {
    PenBuffers pens;
    for (int i = 0; i < PenBuffers::kPoints; ++i) pens.PenY[1].set(i, static_cast<float>(i));
    pens.halve(1);
    // Point i becomes the mean of old points 2i and 2i + 1: (0 + 1) / 2 = 0.5, and for 14399
    // (28798 + 28799) / 2 = 28798.5.
    EXPECT_EQ(pens.PenY[1][0], 0.5f);
    EXPECT_EQ(pens.PenY[1][1], 2.5f);
    EXPECT_EQ(pens.PenY[1][14399], 28798.5f);
    EXPECT_EQ(pens.PenY[1][14400], 14400.0f);
    EXPECT_EQ(pens.PenY[1][28800], 28800.0f);
    // Halving pen 1 must not touch its neighbours.
    EXPECT_EQ(pens.PenY[0][5], 0.0f);
    pens.halve(4);  // no such pen: nothing
}

// Four pens of chart 1 on a two-unit buffer; rows 0..9 hold 10·row + column.
// The tests set the addresses directly; the source settings name unit 1,
// channel 1 (and the same for a secondary source).
class TransformRows : public ::testing::Test {
protected:
    static constexpr int kUnits = 2;

    // The chart is reset first and the settings are written on top. Without kDrawn at 1 a pen
    // would be passed over, and without a valid unit its source would be refused.
    TransformRows() {
        tables.ResetChart(1);
        for (int p = 0; p < 4; ++p) {
            tables.setPenSettings(1, p, slot::kDrawn, 1);
            tables.setPenSettings(1, p, slot::kUnit, 1);
        }
        for (int row = 0; row < 10; ++row) {
            for (int c = 1; c <= 8; ++c) {
                // Arguments are column, sub-index, row and value. Only sub-index 1 is filled, so
                // row 3 of column 2 holds 32.
                buffer->setRawData(c, 1, row, 10.0f * row + c);
            }
        }
        env.buffer = buffer.get();
    }
    // Pen p reads column `column` sub-index 1; secondary column (negative: none).
    void source(int p, int column, int secColumn = -7) {
        // ChnPointers holds four blocks of four entries, indexed by pen: column, sub-index,
        // secondary column, secondary sub-index.
        pens.ChnPointers[p] = column;
        pens.ChnPointers[p + 4] = 1;
        pens.ChnPointers[p + 8] = secColumn;
        pens.ChnPointers[p + 12] = 1;
    }

    // Bit p of the result is set when pen p was computed; both row limits are inclusive.
    unsigned rows(int first, int last, bool xy = false) {
        return pens.transformRows(1, first, last, xy, tables, env, kUnits);
    }

    ChartTables tables;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    charts::PenTransformEnv env;
    PenBuffers pens;
};

TEST_F(TransformRows, PrimaryAndSecondarySourcesOfTheSameRow) {
    source(0, 1);
    source(1, 2, 3);
    tables.setPenSettings(1, 1, slot::kSecUnit, 1);  // secondary stage: y - B
    source(2, 4);
    source(3, 5);
    tables.setPenSettings(1, 3, slot::kConversion, 1);
    tables.setPenSettings(1, 3, slot::kOffset, 5);

    // At row 3, pen 1 gives 32 - 33 = -1 and pen 3 gives 35 - 5 = 30, its offset cancelling the
    // column number.
    EXPECT_EQ(rows(3, 5), 0xFu);
    for (int row = 3; row <= 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(pens.PenY[0][row], 10.0f * row + 1);
        EXPECT_EQ(pens.PenY[1][row], (10.0f * row + 2) - (10.0f * row + 3));
        EXPECT_EQ(pens.PenY[2][row], 10.0f * row + 4);
        EXPECT_EQ(pens.PenY[3][row], 10.0f * row);
    }
    // Rows just outside the requested range keep their initial zero.
    EXPECT_EQ(pens.PenY[0][2], 0.0f);
    EXPECT_EQ(pens.PenY[0][6], 0.0f);
}

TEST_F(TransformRows, SecondaryOnAnAdvancedRowTakesItsNewestPoint) {
    source(1, 2, 6);
    tables.setPenSettings(1, 1, slot::kSecUnit, 2);
    tables.setPenSettings(1, 1, slot::kSecAdvRow, 2);
    buffer->setAdvPoints(2, 4);  // newest point 4: column 6 row 4 holds 46
    // Only bit 1 is examined, because the other pens have no addresses set here. Row 7 gives 72 -
    // 46 = 26; a secondary read from the same row would give 72 - 76 = -4.
    EXPECT_EQ(rows(7, 8) & 2u, 2u);
    EXPECT_EQ(pens.PenY[1][7], 72.0f - 46.0f);
    EXPECT_EQ(pens.PenY[1][8], 82.0f - 46.0f);
}

TEST_F(TransformRows, WhichPensTakePart) {
    for (int p = 0; p < 4; ++p) source(p, p + 1);
    tables.setPenSettings(1, 0, slot::kDrawn, 0);
    tables.setPenSettings(1, 1, slot::kDrawn, 2);   // only 1 means drawn
    tables.setPenSettings(1, 2, slot::kAdvRow, 3);  // fed by an advanced-data row
    // Only pen 3 meets all the conditions, hence bit 3 alone.
    EXPECT_EQ(rows(1, 1), 0x8u);
    // In the X-Y mode pen 0 gives the X values and is computed anyway.
    EXPECT_EQ(rows(1, 1, true), 0x9u);
    EXPECT_EQ(pens.PenY[0][1], 11.0f);
    EXPECT_EQ(pens.PenY[2][1], 0.0f);
}

TEST_F(TransformRows, APenWhoseAddressesLeaveTheBufferIsSkippedWhole) {
    struct Case {
        const char* name;
        int column, sub, secColumn, secSub;
        float secAdvRow;
    };
    const Case cases[] = {
        {"column_0", 0, 1, -7, 1, 0},
        {"column_81", 81, 1, -7, 1, 0},
        {"sub_index_5", 1, 5, -7, 1, 0},
        {"secondary_column_0", 1, 1, 0, 1, 0},
        {"secondary_column_81", 1, 1, 81, 1, 0},
        {"secondary_sub_index_0", 1, 1, 2, 0, 0},
        {"secondary_advanced_row_65", 1, 1, 2, 1, 65},
        {"secondary_advanced_row_negative", 1, 1, 2, 1, -1},
    };
    // A secondary unit turns the secondary stage on, so a bad secondary address has to matter for
    // pen 2.
    tables.setPenSettings(1, 2, slot::kSecUnit, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker is written again for each case, so any write to pen 2 shows up, even a
        // partial one.
        pens.PenY[2].set(4, -1.0f);
        pens.ChnPointers[2] = c.column;
        pens.ChnPointers[6] = c.sub;
        pens.ChnPointers[10] = c.secColumn;
        pens.ChnPointers[14] = c.secSub;
        tables.setPenSettings(1, 2, slot::kSecAdvRow, c.secAdvRow);
        source(0, 1);
        // The mask looks at pens 0 and 2 only: pen 0 must still be computed while pen 2 is left
        // out.
        EXPECT_EQ(rows(4, 4) & 0x5u, 0x1u);
        EXPECT_EQ(pens.PenY[2][4], -1.0f);
        EXPECT_EQ(pens.PenY[0][4], 41.0f);
    }
}

TEST_F(TransformRows, APenWhoseSourceSettingsNameNoSourceIsSkipped) {
    struct Case {
        const char* name;
        bool secondary;
        float unit, channel, advRow;
        bool computed;
    };
    // A unit must lie within the two installed and its channel within 1 to 16. An advanced row may
    // go up to 64 whatever the unit count, but has only results 1 to 4.
    const Case cases[] = {
        {"unit2_channel16", false, 2, 16, 0, true},
        {"channel_17", false, 1, 17, 0, false},
        {"channel_0", false, 1, 0, 0, false},
        {"unit_3_of_2", false, 3, 1, 0, false},
        {"unit_0", false, 0, 1, 0, false},
        {"secondary_channel_17", true, 1, 17, 0, false},
        {"secondary_advanced_row64_result4", true, 64, 4, 64, true},
        {"secondary_advanced_row_65", true, 65, 1, 65, false},
        {"secondary_advanced_result_5", true, 3, 5, 3, false},
        {"secondary_unit2_channel1", true, 2, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tables.ResetChart(1);
        tables.setPenSettings(1, 1, slot::kDrawn, 1);
        tables.setPenSettings(1, 1, slot::kUnit, 1);
        source(1, 2, c.secondary ? 3 : -7);  // addresses inside the buffer either way
        if (c.secondary) {
            tables.setPenSettings(1, 1, slot::kSecUnit, c.unit);
            tables.setPenSettings(1, 1, slot::kSecChannel, c.channel);
            tables.setPenSettings(1, 1, slot::kSecAdvRow, c.advRow);
        } else {
            tables.setPenSettings(1, 1, slot::kUnit, c.unit);
            tables.setPenSettings(1, 1, slot::kChannel, c.channel);
            tables.setPenSettings(1, 1, slot::kAdvRow, c.advRow);
        }
        pens.PenY[1].set(2, -1000.0f);
        // After the reset only pen 1 is drawn, so the mask is either exactly 0x2 or something that
        // means it was skipped.
        EXPECT_EQ(rows(2, 2) == 0x2u, c.computed);
        EXPECT_EQ(pens.PenY[1][2] != -1000.0f, c.computed);
    }
}

TEST_F(TransformRows, RowsAreClippedToTheBuffer) {
    source(0, 1);
    buffer->setRawData(1, 1, 28800, 5.0f);
    // Row 28800 is the last one; the five rows after it are dropped without failing the call.
    EXPECT_EQ(rows(28800, 28805), 0x1u);
    EXPECT_EQ(pens.PenY[0][28800], 5.0f);
    EXPECT_EQ(rows(-3, -1), 0u);
    // Chart 0 lies outside the tables, so no pen is computed.
    EXPECT_EQ(pens.transformRows(0, 0, 1, false, tables, env, kUnits), 0u);
}

}  // namespace
