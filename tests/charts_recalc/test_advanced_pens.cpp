/*
 * Checks how pen buffers follow an advanced-data row: charts::appendAdvancedPoint writes one new
 * point into them, and charts::halveAdvancedPens averages their points in pairs. The fixture fills
 * one data buffer and presets the pen entries to a sentinel, so that written entries can be told
 * from untouched ones. A test first puts pens on rows through the settings table, then calls
 * append() or the halving, then reads PenY and PenX. Results come back as bit masks, with bit p
 * for pen p.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "charts/engine/chart_tables.h"
#include "charts/engine/advanced_pens.h"
#include "charts/engine/pen_buffers.h"
#include "charts/engine/pen_sources.h"
#include "charts/engine/pen_transform.h"
#include "recording/data_buffer.h"

namespace {

namespace slot = charts::pen_slot;

// Chart 1 on a one-unit buffer with 5 rows. Advanced-data row 2 (column 6)
// holds 200 + point at time point / 2 and has 4 points; row 3 (column 7)
// holds 2000 + 10·point and has 2 points. Device channel 1 of unit 1 holds
// 100 + row, channel 2 holds 1000 + 10·row. The secondary stage adds.
class AdvancedPens : public ::testing::Test {
protected:
    static constexpr int kUnits = 1;
    // The fixture's source values and times are all zero or above, so an entry that still reads -7
    // was not written.
    static constexpr float kFormer = -7.0f;

    AdvancedPens() {
        tables.ResetChart(1);
        env.buffer = buffer.get();
        // Filled to index 10, past the newest row and points set below, so a read too far gives a
        // wrong number: channel 2 holds 1060 at row 6, not 1050.
        for (int i = 0; i <= 10; ++i) {
            buffer->setRawData(1, 1, i, 100.0f + i);
            buffer->setRawData(1, 2, i, 1000.0f + 10.0f * i);
            buffer->setRawData(6, 1, i, 200.0f + i);
            buffer->setRawData(7, 1, i, 2000.0f + 10.0f * i);
            buffer->setAdvancedTime(2, i, i / 2.0f);
        }
        buffer->setRows(5);
        buffer->setAdvPoints(2, 4);
        buffer->setAdvPoints(3, 2);
        for (int p = 0; p < 4; ++p) {
            pens.PenY[p].assign(pens.PenY[p].size(), kFormer);
            pens.PenX[p].assign(pens.PenX[p].size(), kFormer);
            set(p, slot::kOperator, 1);
            set(p, slot::kWeight, 1);
        }
    }

    void set(int pen, int s, float v) { tables.setPenSettings(1, pen, s, v); }
    void onRow(int pen, int row, bool drawn = true) {
        set(pen, slot::kDrawn, drawn ? 1 : 0);
        set(pen, slot::kUnit, row);
        set(pen, slot::kChannel, 1);
        set(pen, slot::kAdvRow, row);
    }
    // The pointers are worked out anew from the settings before each append, so a test may change
    // settings between two calls. The mask returned is point.send; point.written is kept in the
    // member.
    unsigned append(int FitNr, int i, bool xy = false) {
        charts::SetChnPointers(pens.ChnPointers, tables, 1, kUnits);
        const charts::AdvancedPoint point =
            charts::appendAdvancedPoint(pens, 1, FitNr, i, xy, tables, *buffer, env, kUnits);
        written = point.written;
        return point.send;
    }

    charts::ChartTables tables;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    charts::PenTransformEnv env;
    charts::PenBuffers pens;
    unsigned written = 0;  // pens computed by the last append
};

// Pens 0 and 3 give 0b1001. Pen 1 is drawn but sits on row 3; pen 2 sits on row 2 but is not
// drawn. Point 4 has the value 200 + 4 and the time 4 / 2.
TEST_F(AdvancedPens, OnlyDrawnPensOfTheRowTakeThePointWithItsTime) {
    onRow(0, 2);
    onRow(1, 3);
    onRow(2, 2, false);
    onRow(3, 2);
    EXPECT_EQ(append(2, 4), 0b1001u);
    EXPECT_EQ(pens.PenY[0][4], 204.0f);
    EXPECT_EQ(pens.PenX[0][4], 2.0f);
    EXPECT_EQ(pens.PenY[3][4], 204.0f);
    EXPECT_EQ(pens.PenX[3][4], 2.0f);
    for (int p : {1, 2}) {
        EXPECT_EQ(pens.PenY[p][4], kFormer);
        EXPECT_EQ(pens.PenX[p][4], kFormer);
    }
    EXPECT_EQ(pens.PenY[0][3], kFormer) << "only the given point";
}

// The appended point is 4, while the newest device row is 5 and row 3 ends at point 2. The
// expected 1050 and 2020 show that each source is read at its own newest sample; index 4 would
// give 1040 and 2040.
TEST_F(AdvancedPens, SecondaryIsTheNewestSampleWhateverThePointsTime) {
    struct Case {
        const char* name;
        float secUnit, secChannel, secRow;
        float expected;
    };
    const Case cases[] = {
        {"no secondary source", -1, 1, 0, 204},
        {"device channel: the newest row", 1, 2, 0, 204 + 1050},
        {"advanced-data row: its newest point", 3, 1, 3, 204 + 2020},
        {"slot 4 = -1 beside a secondary row: the transform leaves it out", -1, 1, 3, 204},
        {"slot 4 = 0 and no row: combined with 0", 0, 1, 0, 204},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onRow(0, 2);
        set(0, slot::kSecUnit, c.secUnit);
        set(0, slot::kSecChannel, c.secChannel);
        set(0, slot::kSecAdvRow, c.secRow);
        EXPECT_EQ(append(2, 4), 0b1u);
        EXPECT_EQ(pens.PenY[0][4], c.expected);
    }
}

TEST_F(AdvancedPens, XYModeComputesPenZeroAndGivesItsNewestValueAsX) {
    onRow(0, 2, false);  // pen 0 takes part in the X-Y mode though not drawn
    onRow(1, 2);
    EXPECT_EQ(append(2, 4, true), 0b10u) << "pen 0 is never drawn in the X-Y mode";
    EXPECT_EQ(written, 0b11u);
    EXPECT_EQ(pens.PenY[0][4], 204.0f);
    EXPECT_EQ(pens.PenX[0][4], kFormer) << "pen 0 gets no X value";
    EXPECT_EQ(pens.PenY[1][4], 204.0f);
    EXPECT_EQ(pens.PenX[1][4], 204.0f) << "pen 0's value of this very point";

    // Pen 0 fed by acquired rows: its value at the newest row.
    set(0, slot::kAdvRow, 0);
    set(0, slot::kUnit, 1);
    // Channel 1 holds 105 at row 5, so an X of 77 can only come from pen 0's buffer, whose entry 5
    // this append must not recompute.
    pens.PenY[0].set(5, 77.0f);
    EXPECT_EQ(append(2, 4, true), 0b10u);
    EXPECT_EQ(pens.PenX[1][4], 77.0f);

    // Outside the X-Y mode an undrawn pen 0 takes no part.
    onRow(0, 2, false);
    pens.PenY[0].set(3, kFormer);
    EXPECT_EQ(append(2, 3, false), 0b10u);
    EXPECT_EQ(pens.PenY[0][3], kFormer);
}

TEST_F(AdvancedPens, RowOrPointOutsideTheTablesTouchesNothing) {
    onRow(0, 2);
    // Each pair puts one index just outside its range. Row 2 is valid and drawn, so the last two
    // calls are refused for their point alone; a full row ends at point 28800.
    const std::pair<int, int> calls[] = {{0, 1}, {65, 1}, {2, -1}, {2, 28801}};
    for (auto [row, point] : calls) {
        SCOPED_TRACE(testing::Message() << row << "," << point);
        EXPECT_EQ(append(row, point), 0u);
    }
    EXPECT_EQ(pens.PenY[0][1], kFormer);
}

TEST_F(AdvancedPens, HalvingPairsThePointsOfDrawnPensOfTheRow) {
    struct Case {
        const char* name;
        int points;
        int halved;  // the new count: entries 1..halved are written
    };
    const Case cases[] = {
        {"even count 2n: entries 1..n from entries (2o - 1, 2o)", 4, 2},
        {"odd count 2n + 1: the last point moves to entry n + 1", 5, 3},
        {"a full row never reads past its points", recording::kMaxRow, 14400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onRow(0, 2);
        onRow(1, 3);
        onRow(2, 2, false);
        // Refilled for each case because the halving overwrites entries. With entry e holding e,
        // the mean of entries 2o - 1 and 2o is 2o - 0.5, so entry 1 becomes 1.5.
        for (int p = 0; p < 4; ++p) {
            for (int e = 0; e < charts::PenBuffers::kPoints; ++e) {
                pens.PenY[p].set(e, static_cast<float>(e));
                pens.PenX[p].set(e, 10.0f * e);
            }
        }
        buffer->setAdvPoints(2, c.points);
        EXPECT_EQ(charts::halveAdvancedPens(pens, 1, 2, tables, *buffer), 0b1u);
        EXPECT_EQ(pens.PenY[0][0], 0.0f) << "entry 0 holds no point and stays";
        const int pairs = c.points / 2;
        // Samples about eight entries of a long row. With 4 points pairs / 7 is 0, and std::max
        // keeps the step at 1 so that the loop ends.
        for (int o = 1; o <= pairs; o += std::max(1, pairs / 7)) {
            EXPECT_EQ(pens.PenY[0][o], 2.0f * o - 0.5f) << o;
            EXPECT_EQ(pens.PenX[0][o], 20.0f * o - 5.0f) << o;
        }
        EXPECT_EQ(pens.PenY[0][pairs], 2.0f * pairs - 0.5f);
        // Five points make two pairs; point 5 has no partner, so entry 3 takes its value 5
        // unaveraged.
        if (c.halved > pairs) {
            EXPECT_EQ(pens.PenY[0][c.halved], static_cast<float>(c.points)) << "kept alone";
        }
        const int next = c.halved + 1;
        EXPECT_EQ(pens.PenY[0][next], static_cast<float>(next)) << "entries above stay";
        EXPECT_EQ(pens.PenY[1][1], 1.0f) << "another row";
        EXPECT_EQ(pens.PenY[2][1], 1.0f) << "not drawn";
    }
    EXPECT_EQ(charts::halveAdvancedPens(pens, 1, 65, tables, *buffer), 0u);
}

}  // namespace
