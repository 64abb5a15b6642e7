/*
 * Checks how a pen's entries are rebuilt from raw rows and advanced-data points, and which
 * secondary sample goes into an entry. The cursor walk is tested alone on literal time lists,
 * while the remaining tests run recalcPen through a fixture that holds the settings tables, the
 * raw buffer and the pen arrays. Raw values encode their own row or point number, so an entry's
 * sum reveals the samples behind it, and a sentinel marks entries that were not written. A test
 * sets the pen's sources and the buffer's times and counts before it calls recalc().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "charts/engine/chart_tables.h"
#include "charts/engine/pen_buffers.h"
#include "charts/engine/pen_recalc.h"
#include "charts/engine/pen_sources.h"
#include "charts/engine/pen_transform.h"
#include "recording/data_buffer.h"

namespace {

using charts::RecalcCase;
using charts::TimeCursor;
using charts::TimePairing;
namespace slot = charts::pen_slot;

// ---- the cursor walk alone ------------------------------------------------------

struct CursorCase {
    const char* name;
    TimePairing pairing;
    std::vector<float> secondary;  // secondary times 0..L
    std::vector<float> primary;    // primary times, one call each
    std::vector<int> expected;     // paired index per primary time (-1 none)
};

// One cursor serves a whole primary list, so a result can depend on the calls before it. With
// samples at 0..3 and primary times 3 then 0, the first call gives 2. The second gives 1, not -1,
// because the walk goes back a single step.
TEST(TimeCursor, PairsEachPrimaryTimeWithOneForwardCursor) {
    const auto P = TimePairing::Previous;
    const auto N = TimePairing::NextOrEqual;
    const CursorCase cases[] = {
        {"equal times pair with the sample before", P, {0, 1, 2, 3}, {0, 1, 2, 3}, {-1, 0, 1, 2}},
        {"all earlier: the one before the last, never the last", P, {0, 1, 2}, {10}, {1}},
        {"not later than the first sample: none", P, {5, 6}, {1, 2, 7}, {-1, -1, 0}},
        {"a single secondary sample is never used", P, {0}, {5, 6}, {-1, -1}},
        {"an earlier time after a later one steps back once only", P, {0, 1, 2, 3}, {3, 0}, {2, 1}},
        {"identical times pair with the same index", N, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"between two samples: the later one", N, {0, 2, 4}, {1, 3}, {1, 2}},
        {"nothing at or after the time: the last sample", N, {0, 1, 2}, {5, 6}, {2, 2}},
        {"before the first sample: the first", N, {3, 4}, {1}, {0}},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimeCursor cursor(c.pairing);
        // The checked at() throws if the cursor asks for an index outside the list, so a walk that
        // runs too far fails the test.
        auto times = [&](int j) { return c.secondary.at(static_cast<std::size_t>(j)); };
        // The cursor takes the index of the last sample, not the number of samples.
        const int last = static_cast<int>(c.secondary.size()) - 1;
        std::vector<int> got;
        for (float T : c.primary) got.push_back(cursor.pair(T, times, last));
        EXPECT_EQ(got, c.expected);
    }
}

// ---- whole pens -----------------------------------------------------------------

// Pen 0 of chart 1 on a one-unit buffer. Primary device channel: unit 1
// channel 1 (column 1, sub 1), 100 + row. Secondary device channel: unit 1
// channel 2 (column 1, sub 2), 1000 + 10·row. Primary advanced-data row 2
// (column 6): 200 + point; secondary advanced-data row 3 (column 7):
// 2000 + 10·point. The secondary stage adds (weight 1), so an entry shows
// which secondary sample it was paired with.
class PenRecalc : public ::testing::Test {
protected:
    static constexpr int kUnits = 1;
    static constexpr int kPrimaryRow = 2;
    static constexpr int kSecondaryRow = 3;
    // The results expected in these tests are zero or more, so a negative value can't be mistaken
    // for a rebuilt entry.
    static constexpr float kFormer = -7.0f;

    PenRecalc() {
        tables.ResetChart(1);
        // The environment gets a plain pointer; the unique_ptr member stays the owner.
        env.buffer = buffer.get();
        // Row 0 is filled as well, so an entry 0 rebuilt by mistake would show 100 or more instead
        // of the sentinel.
        for (int i = 0; i <= 50; ++i) {
            buffer->setRawData(1, 1, i, 100.0f + i);
            buffer->setRawData(1, 2, i, 1000.0f + 10.0f * i);
            buffer->setRawData(4 + kPrimaryRow, 1, i, 200.0f + i);
            buffer->setRawData(4 + kSecondaryRow, 1, i, 2000.0f + 10.0f * i);
        }
        // Assigning with the vector's own size overwrites its elements and keeps its length.
        for (int p = 0; p < 4; ++p) pens.PenY[p].assign(pens.PenY[p].size(), kFormer);
        set(slot::kDrawn, 1);
        set(slot::kOperator, 1);  // add
        set(slot::kWeight, 1);
    }

    void set(int s, float v, int pen = 0) { tables.setPenSettings(1, pen, s, v); }
    // Advanced row 0 selects the device channel. It has to be written each time, because an
    // earlier case may have left a row number there.
    void primaryDevice() {
        set(slot::kUnit, 1);
        set(slot::kChannel, 1);
        set(slot::kAdvRow, 0);
    }
    // The row number goes into both the unit slot and the advanced-row slot.
    void primaryAdvanced() {
        set(slot::kUnit, kPrimaryRow);
        set(slot::kChannel, 1);
        set(slot::kAdvRow, kPrimaryRow);
    }
    // A secondary unit of -1 is enough to switch the secondary off. The other secondary slots may
    // keep values from an earlier case, and the plan is still expected to be Device or Advanced.
    void noSecondary() { set(slot::kSecUnit, -1); }
    void secondaryDevice() {
        set(slot::kSecUnit, 1);
        set(slot::kSecChannel, 2);
        set(slot::kSecAdvRow, 0);
    }
    void secondaryAdvanced() {
        set(slot::kSecUnit, kSecondaryRow);
        set(slot::kSecChannel, 1);
        set(slot::kSecAdvRow, kSecondaryRow);
    }
    // Hands each time and its index to the given setter. An empty list makes no call, so older
    // times stay in the buffer and only the count set afterwards puts them out of range.
    static void fillTimes(const std::vector<float>& times,
                          const std::function<void(int, float)>& f) {
        for (std::size_t i = 0; i < times.size(); ++i) f(static_cast<int>(i), times[i]);
    }
    // Refreshes the channel pointers from the settings first, because tests change the sources
    // between calls. The result is 0 when the pen is left alone.
    int recalc(int pen = 0) {
        charts::SetChnPointers(pens.ChnPointers, tables, 1, kUnits);
        return charts::recalcPen(pens, 1, pen, tables, *buffer, env, kUnits);
    }

    charts::ChartTables tables;
    // Declared before env, so it is destroyed after it and the pointer in env does not outlive the
    // buffer.
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    charts::PenTransformEnv env;
    charts::PenBuffers pens;
};

struct PenCase {
    const char* name;
    bool advancedPrimary;
    int secondary;                      // 0 none, 1 device channel, 2 advanced-data row 3
    std::vector<float> rowTimes;        // `RowTime`, `Rows` = size - 1
    std::vector<float> primaryTimes;    // advanced-data row 2, `AdvPoints` = size - 1
    std::vector<float> secondaryTimes;  // advanced-data row 3, `AdvPoints` = size - 1
    RecalcCase kind;
    std::vector<int> pairs;  // per entry: secondary index, -1 keeps the entry
};

constexpr int kNoSecondary = 0;  // pairs entry when the pen has no secondary source

// Traced for the advanced secondary with points at 1, 2 and 2.5: row 2 has time 2, and only point
// 0 is strictly earlier, so entry 2 is 102 + 2000 = 2102. Row 3 is later than all points, but the
// last one is never used, so it takes point 1 and becomes 103 + 2010 = 2113.
TEST_F(PenRecalc, EachCaseRebuildsItsRangeWithTheSecondarySampleOfItsPairing) {
    const PenCase cases[] = {
        {"device channel", false, 0, {0, 1, 2, 3}, {}, {}, RecalcCase::Device, {0, 0, 0, 0}},
        {"advanced-data row",
         true,
         0,
         {0, 1, 2, 3, 4},
         {0, 1, 2},
         {},
         RecalcCase::Advanced,
         {0, 0, 0}},
        {"secondary channel of the same row",
         false,
         1,
         {0, 1, 2},
         {},
         {},
         RecalcCase::DeviceDevice,
         {0, 1, 2}},
        {"row with an advanced secondary: previous point",
         false,
         2,
         {0, 1, 2, 3, 4},
         {},
         {1, 2, 2.5f},
         RecalcCase::DeviceAdvanced,
         {-1, -1, 0, 1, 1}},
        {"point with a device secondary: previous row",
         true,
         1,
         {0, 1, 2, 3},
         {0, 1.5f, 2, 9},
         {},
         RecalcCase::AdvancedDevice,
         {-1, 1, 1, 2}},
        {"two advanced rows: next or equal point",
         true,
         2,
         {0},
         {0, 1, 2, 3},
         {0, 1, 2},
         RecalcCase::AdvancedAdvanced,
         {0, 1, 2, 2}},
        {"no acquired rows: nothing rebuilt", false, 0, {0}, {}, {}, RecalcCase::Device, {0}},
        {"no acquired rows with an advanced secondary",
         false,
         2,
         {0},
         {},
         {0, 1},
         RecalcCase::DeviceAdvanced,
         {-1}},
        {"advanced row without points: nothing rebuilt",
         true,
         2,
         {0},
         {5},
         {0, 1},
         RecalcCase::AdvancedAdvanced,
         {1}},
    };
    for (const PenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the sentinel is restored to keep sums of the previous
        // case from passing here.
        pens.PenY[0].assign(pens.PenY[0].size(), kFormer);
        c.advancedPrimary ? primaryAdvanced() : primaryDevice();
        if (c.secondary == 0) noSecondary();
        if (c.secondary == 1) secondaryDevice();
        if (c.secondary == 2) secondaryAdvanced();
        fillTimes(c.rowTimes, [&](int i, float t) { buffer->setRowTime(i, t); });
        // The count is the index of the last row: four times give rows 0 to 3 and a count of 3.
        buffer->setRows(static_cast<int>(c.rowTimes.size()) - 1);
        fillTimes(c.primaryTimes,
                  [&](int i, float t) { buffer->setAdvancedTime(kPrimaryRow, i, t); });
        // An empty list would give -1, so the count is held at 0. The cast to int comes before the
        // subtraction, which would otherwise wrap around in an unsigned type.
        buffer->setAdvPoints(kPrimaryRow, std::max(0, static_cast<int>(c.primaryTimes.size()) - 1));
        fillTimes(c.secondaryTimes,
                  [&](int i, float t) { buffer->setAdvancedTime(kSecondaryRow, i, t); });
        buffer->setAdvPoints(kSecondaryRow,
                             std::max(0, static_cast<int>(c.secondaryTimes.size()) - 1));

        // The plan is checked apart from the values, because with no rows or points different
        // cases leave the same untouched entries.
        EXPECT_EQ(charts::recalcPlan(tables, 1, 0).kind, c.kind);
        recalc();
        const int n = static_cast<int>(c.pairs.size());
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const int j = c.pairs[static_cast<std::size_t>(i)];
            float expected = kFormer;
            // Index 0 holds no measured sample: its entry stays.
            if (j >= 0 && i >= 1) {
                const float primary = c.advancedPrimary ? 200.0f + i : 100.0f + i;
                float secondary = 0.0f;
                if (c.secondary == 1) secondary = 1000.0f + 10.0f * j;
                if (c.secondary == 2) secondary = 2000.0f + 10.0f * j;
                if (c.secondary == 0) {
                    EXPECT_EQ(j, kNoSecondary);
                }
                expected = primary + secondary;
            }
            // Exact comparison works because these sums are small whole numbers, which a float
            // holds without rounding.
            EXPECT_EQ(pens.PenY[0][i], expected);
        }
        EXPECT_EQ(pens.PenY[0][n], kFormer) << "entries above the range keep their values";
    }
}

TEST_F(PenRecalc, PensThatAreNotDrawnOrNameNoRowAreLeftAlone) {
    primaryDevice();
    noSecondary();
    buffer->setRows(3);
    struct Case {
        const char* name;
        int slotNr;
        float value;
    };
    // Each case spoils one slot of a pen that would otherwise be rebuilt. A row of 0.4 is not the
    // exact 0 that selects the device channel, yet it rounds to no usable row.
    const Case cases[] = {
        {"draw flag 0", slot::kDrawn, 0},
        {"draw flag 2", slot::kDrawn, 2},
        {"primary row beyond the table", slot::kAdvRow, 65},
        {"primary row that rounds to 0", slot::kAdvRow, 0.4f},
        {"source unit not installed", slot::kUnit, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Together with the draw flag this restores all the slots the cases change. A case that
        // alters another slot needs its own reset here.
        primaryDevice();
        set(slot::kDrawn, 1);
        set(c.slotNr, c.value);
        EXPECT_EQ(recalc(), 0);
        EXPECT_EQ(pens.PenY[0][0], kFormer);
        // Entry 0 keeps its value in a normal rebuild too, so entry 3 is the one that proves
        // nothing was written.
        EXPECT_EQ(pens.PenY[0][3], kFormer);
    }
    // A secondary row outside the table leaves the pen alone too.
    primaryDevice();
    set(slot::kSecUnit, 70);
    set(slot::kSecAdvRow, 70);
    // The draw flag is still 1 from the last pass, so the secondary row alone causes this result.
    EXPECT_EQ(charts::recalcPlan(tables, 1, 0).kind, RecalcCase::None);
    EXPECT_EQ(recalc(), 0);
    EXPECT_EQ(pens.PenY[0][1], kFormer);
}

// Traced for point 2: the raw value is 202 and the temperature 27, so the factor is exp(0.1 · (25
// - 27)) = 0.8187 and the entry about 165.4.
TEST_F(PenRecalc, PointNumberIsTheTemperatureRowOfAnAdvancedPrimary) {
    // Device 2 (the primary row's number in slot 2) has its temperature in
    // column 10, sub-index 1: 25 °C + point number.
    charts::TempColumnTable temp{};
    temp[2] = {10, 1};
    // The environment points at a local table, which must stay alive until recalc() has run.
    env.TempColumn = &temp;
    env.NormTemp = 25.0f;
    for (int i = 0; i <= 3; ++i) buffer->setRawData(10, 1, i, 25.0f + i);
    primaryAdvanced();
    noSecondary();
    set(slot::kTempCorrection, 1);
    set(slot::kTempCoeff, 10);  // 10 % per kelvin
    buffer->setAdvPoints(kPrimaryRow, 3);
    // With no acquired rows, both the range and the temperature index have to come from the point
    // number.
    buffer->setRows(0);
    recalc();
    EXPECT_EQ(pens.PenY[0][0], kFormer);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const float expected = static_cast<float>((200.0 + i) * std::exp(0.1 * (25.0 - (25 + i))));
        EXPECT_FLOAT_EQ(pens.PenY[0][i], expected);
    }
}

TEST_F(PenRecalc, FullBufferWithAnAdvancedSecondaryStaysOrdered) {
    // 28,801 rows one second apart, a secondary row with a point every minute:
    // each row takes the last point before it, checked against a brute force.
    primaryDevice();
    // The primary is zero and each secondary value equals its point number, so an entry directly
    // shows the index it was paired with.
    secondaryAdvanced();
    const int rows = recording::kMaxRow;
    for (int i = 0; i <= rows; ++i) {
        buffer->setRowTime(i, i / 60.0f);
        buffer->setRawData(1, 1, i, 0.0f);
    }
    buffer->setRows(rows);
    const int points = rows / 60;
    for (int j = 0; j <= points; ++j) {
        // The quarter minute makes some times tie exactly. Row 14955, one of those sampled below,
        // has time 249.25, the same as point 249, so it must take point 248.
        buffer->setAdvancedTime(kSecondaryRow, j, static_cast<float>(j) + 0.25f);
        buffer->setRawData(4 + kSecondaryRow, 1, j, static_cast<float>(j));
    }
    buffer->setAdvPoints(kSecondaryRow, points);
    recalc();
    // The step shares no factor with 60, so the sampled rows fall on different seconds of the
    // minute.
    for (int i = 0; i <= rows; i += 997) {
        SCOPED_TRACE(i);
        const float T = buffer->RowTime(i);
        int expected = -1;
        // The last point is left out, as in the cursor walk.
        for (int j = 0; j < points; ++j) {
            if (buffer->AdvancedTime(kSecondaryRow, j) < T) expected = j;
        }
        // Of the sampled rows only row 0 comes here: its time 0 lies before the first point at
        // 0.25.
        if (expected == -1) {
            EXPECT_EQ(pens.PenY[0][i], kFormer);
        } else {
            EXPECT_EQ(pens.PenY[0][i], static_cast<float>(expected));
        }
    }
}

}  // namespace
