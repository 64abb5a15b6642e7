#include <gtest/gtest.h>

#include <memory>

#include "charts/config/chart_tables.h"
#include "charts/engine/pen_buffers.h"
#include "charts/engine/pen_transform.h"
#include "recording/data_buffer.h"

namespace {

using charts::ChartTables;
using charts::PenBuffers;
namespace slot = charts::pen_slot;

TEST(PenBuffersAccess, GetGAndChartValueOnlyInsideTheBuffers) {
    PenBuffers pens;
    pens.PenY[0][28800] = 4.5f;
    pens.PenY[3][0] = -2.25f;
    EXPECT_EQ(pens.getG(0, 28800), 4.5);
    EXPECT_EQ(pens.getG(0, 28801), 0.0);
    EXPECT_EQ(pens.getG(0, -1), 0.0);
    EXPECT_EQ(pens.getG(4, 0), 0.0);
    EXPECT_EQ(pens.ChartValue(3, 0), -2.25f);
    EXPECT_EQ(pens.ChartValue(-1, 0), std::nullopt);
    EXPECT_EQ(pens.ChartValue(0, 28801), std::nullopt);
}

TEST(PenBuffersHalve, PairwiseMeansUpTo14399AndTheRestStays) {
    PenBuffers pens;
    for (int i = 0; i < PenBuffers::kPoints; ++i) pens.PenY[1][i] = static_cast<float>(i);
    pens.halve(1);
    EXPECT_EQ(pens.PenY[1][0], 0.5f);
    EXPECT_EQ(pens.PenY[1][1], 2.5f);
    EXPECT_EQ(pens.PenY[1][14399], 28798.5f);
    EXPECT_EQ(pens.PenY[1][14400], 14400.0f);
    EXPECT_EQ(pens.PenY[1][28800], 28800.0f);
    EXPECT_EQ(pens.PenY[0][5], 0.0f);
    pens.halve(4);  // no such pen: nothing
}

// Four pens of chart 1 on a two-unit buffer; rows 0..9 hold 10·row + channel.
class TransformRows : public ::testing::Test {
protected:
    TransformRows() {
        tables.ResetChart(1);
        for (int p = 0; p < 4; ++p) tables.setPenSettings(1, p, slot::kDrawn, 1);
        for (int row = 0; row < 10; ++row) {
            for (int c = 1; c <= 8; ++c) {
                buffer->setRawData(c, 1, row, 10.0f * row + c);
            }
        }
        env.buffer = buffer.get();
    }
    // Pen p reads column `column` sub-index 1; secondary column (negative: none).
    void source(int p, int column, int secColumn = -7) {
        pens.ChnPointers[p] = column;
        pens.ChnPointers[p + 4] = 1;
        pens.ChnPointers[p + 8] = secColumn;
        pens.ChnPointers[p + 12] = 1;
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

    EXPECT_EQ(pens.transformRows(1, 3, 5, false, tables, env), 0xFu);
    for (int row = 3; row <= 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(pens.PenY[0][row], 10.0f * row + 1);
        EXPECT_EQ(pens.PenY[1][row], (10.0f * row + 2) - (10.0f * row + 3));
        EXPECT_EQ(pens.PenY[2][row], 10.0f * row + 4);
        EXPECT_EQ(pens.PenY[3][row], 10.0f * row);
    }
    EXPECT_EQ(pens.PenY[0][2], 0.0f);
    EXPECT_EQ(pens.PenY[0][6], 0.0f);
}

TEST_F(TransformRows, SecondaryOnAnAdvancedRowTakesItsNewestPoint) {
    source(1, 2, 6);
    tables.setPenSettings(1, 1, slot::kSecUnit, 1);
    tables.setPenSettings(1, 1, slot::kSecAdvRow, 2);
    buffer->setAdvPoints(2, 4);  // newest point 4: column 6 row 4 holds 46
    EXPECT_EQ(pens.transformRows(1, 7, 8, false, tables, env) & 2u, 2u);
    EXPECT_EQ(pens.PenY[1][7], 72.0f - 46.0f);
    EXPECT_EQ(pens.PenY[1][8], 82.0f - 46.0f);
}

TEST_F(TransformRows, WhichPensTakePart) {
    for (int p = 0; p < 4; ++p) source(p, p + 1);
    tables.setPenSettings(1, 0, slot::kDrawn, 0);
    tables.setPenSettings(1, 1, slot::kDrawn, 2);   // only 1 means drawn
    tables.setPenSettings(1, 2, slot::kAdvRow, 3);  // fed by an advanced-data row
    EXPECT_EQ(pens.transformRows(1, 1, 1, false, tables, env), 0x8u);
    // In the X-Y mode pen 0 gives the X values and is computed anyway.
    EXPECT_EQ(pens.transformRows(1, 1, 1, true, tables, env), 0x9u);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pens.PenY[2][4] = -1.0f;
        pens.ChnPointers[2] = c.column;
        pens.ChnPointers[6] = c.sub;
        pens.ChnPointers[10] = c.secColumn;
        pens.ChnPointers[14] = c.secSub;
        tables.setPenSettings(1, 2, slot::kSecAdvRow, c.secAdvRow);
        source(0, 1);
        EXPECT_EQ(pens.transformRows(1, 4, 4, false, tables, env) & 0x5u, 0x1u);
        EXPECT_EQ(pens.PenY[2][4], -1.0f);
        EXPECT_EQ(pens.PenY[0][4], 41.0f);
    }
}

TEST_F(TransformRows, RowsAreClippedToTheBuffer) {
    source(0, 1);
    buffer->setRawData(1, 1, 28800, 5.0f);
    EXPECT_EQ(pens.transformRows(1, 28800, 28805, false, tables, env), 0x1u);
    EXPECT_EQ(pens.PenY[0][28800], 5.0f);
    EXPECT_EQ(pens.transformRows(1, -3, -1, false, tables, env), 0u);
    EXPECT_EQ(pens.transformRows(0, 0, 1, false, tables, env), 0u);
}

}  // namespace
