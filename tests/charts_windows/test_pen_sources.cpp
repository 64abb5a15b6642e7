/*
 * Checks the step that turns a pen's unit, channel and advanced-row settings into a buffer column
 * and sub-index. One parameterised test writes the same settings as a primary source of one pen
 * and a secondary source of another, and expects equal addresses from both. The remaining tests
 * cover entries that cannot be converted, chart numbers out of range and the rounding helper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "charts/engine/chart_tables.h"
#include "charts/engine/pen_sources.h"

namespace {

using charts::ChartTables;
using charts::ChnPointerTable;
namespace slot = charts::pen_slot;

struct SourceCase {
    const char* name;
    int installedUnits;
    float unit, channel, advRow;  // slots 2, 3, 14 (or 4, 5, 15 for the secondary)
    int column, sub;
};

// GoogleTest finds this overload by its name and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class PenSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(PenSources, PrimaryAndSecondaryAddresses) {
    const SourceCase& c = GetParam();
    ChartTables t;
    t.ResetChart(3);
    // Pen 2's primary and pen 1's secondary source get the same settings.
    t.setPenSettings(3, 2, slot::kUnit, c.unit);
    t.setPenSettings(3, 2, slot::kChannel, c.channel);
    t.setPenSettings(3, 2, slot::kAdvRow, c.advRow);
    t.setPenSettings(3, 1, slot::kSecUnit, c.unit);
    t.setPenSettings(3, 1, slot::kSecChannel, c.channel);
    t.setPenSettings(3, 1, slot::kSecAdvRow, c.advRow);
    ChnPointerTable ptr{};
    EXPECT_EQ(charts::SetChnPointers(ptr, t, 3, c.installedUnits), 1);
    EXPECT_EQ(ptr[2], c.column);
    EXPECT_EQ(ptr[2 + 4], c.sub);
    EXPECT_EQ(ptr[1 + 8], c.column);
    EXPECT_EQ(ptr[1 + 12], c.sub);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, PenSources,
    ::testing::Values(
        SourceCase{"unit2_channel7", 2, 2, 7, 0, 6, 3},
        SourceCase{"advanced_row3_result2", 2, 3, 2, 3, 11, 2},
        SourceCase{"no_secondary_unit", 2, -1, 1, 0, -7, 1},
        SourceCase{"unit1_channel16", 1, 1, 16, 0, 4, 4},
        SourceCase{"unit1_channel1", 1, 1, 1, 0, 1, 1},
        SourceCase{"advanced_row5_four_units", 4, 5, 3, 5, 21, 3},
        SourceCase{"no_units_unit2_channel6", 0, 2, 6, 0, 3, 2},
        SourceCase{"no_units_advanced_row3", 0, 3, 1, 3, 3, 1},
        SourceCase{"no_units_ignores_advanced_slot", 0, 3, 4, 7, 3, 4},
        // Channel 2.5: (2.5 - 1) \ 4 rounds 1.5 to 2 first; sub-index 2.5 rounds to 2.
        SourceCase{"fractional_channel", 1, 1, 2.5f, 0, 1, 2},
        SourceCase{"negative_channel", 1, 2, -2, 0, 5, -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PenSourcesFailures, AnEntryThatDoesNotConvertKeepsItsValue) {
    ChartTables t;
    t.ResetChart(1);
    t.setPenSettings(1, 0, slot::kUnit, 1e9f);  // column overflows 16 bits
    t.setPenSettings(1, 0, slot::kChannel, 3);
    t.setPenSettings(1, 1, slot::kUnit, 1);
    t.setPenSettings(1, 1, slot::kChannel, 5);
    ChnPointerTable ptr{};
    ptr.fill(99);
    EXPECT_EQ(charts::SetChnPointers(ptr, t, 1, 1), 1);
    // Each entry converts on its own, so the overflow in pen 0's column stops neither its
    // sub-index nor pen 1.
    EXPECT_EQ(ptr[0], 99);
    EXPECT_EQ(ptr[4], 3);  // its sub-index is still worked out
    EXPECT_EQ(ptr[1], 2);
    EXPECT_EQ(ptr[5], 1);
}

TEST(PenSourcesFailures, AChartNumberOutsideTheTablesChangesNothing) {
    ChartTables t;
    ChnPointerTable ptr{};
    ptr.fill(42);
    // The call returns 1 here as well, so only the untouched table shows that nothing was done.
    EXPECT_EQ(charts::SetChnPointers(ptr, t, 0, 1), 1);
    EXPECT_EQ(charts::SetChnPointers(ptr, t, 25, 1), 1);
    for (qint16 v : ptr) EXPECT_EQ(v, 42);
}

TEST(PenSourcesRounding, HalvesGoToEven) {
    EXPECT_EQ(charts::roundToInteger(2.5), 2);
    EXPECT_EQ(charts::roundToInteger(3.5), 4);
    EXPECT_EQ(charts::roundToInteger(-2.5), -2);
    // 32767.4 still rounds to the largest 16-bit value, while 32767.5 would become 32768 and
    // yields nullopt.
    EXPECT_EQ(charts::roundToInteger(32767.4), 32767);
    EXPECT_EQ(charts::roundToInteger(32767.5), std::nullopt);
    EXPECT_EQ(charts::roundToInteger(std::nan("")), std::nullopt);
}

}  // namespace
