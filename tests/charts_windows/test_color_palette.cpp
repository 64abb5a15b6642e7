/*
 * Pins how colour numbers become colours: GetPen swaps the whole numbers 0..15 for palette entries
 * and returns others unchanged, while colorValueOf yields a 32-bit value, or nullopt for a
 * fraction or a number too large.
 */
#include <gtest/gtest.h>

#include "charts/engine/color_palette.h"

namespace {

TEST(ColorPalette, GetPenMapsNumbers0To15AndPassesEverythingElse) {
    struct Case {
        double nr;
        double value;
    };
    const Case cases[] = {{0, 0x000000},
                          {1, 0x0000FF},
                          {4, 0xFF0000},
                          {7, 0xFFFFFF},
                          {9, 0x000077},
                          {12, 0x770000},
                          {15, 0xAAAAAA},
                          {3.0, 0x00FFFF},
                          {3.5, 3.5},
                          {16, 16},
                          {255, 255},
                          {-1, -1},
                          {-2147483648.0, -2147483648.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nr);
        EXPECT_EQ(charts::GetPen(c.nr), c.value);
    }
}

TEST(ColorPalette, ColourValuesForTheChartControl) {
    EXPECT_EQ(charts::colorValueOf(4), 0xFF0000u);
    EXPECT_EQ(charts::colorValueOf(255), 255u);
    // As a signed 32-bit integer, -2147483648 has just the top bit set, which reads as 0x80000000
    // unsigned.
    EXPECT_EQ(charts::colorValueOf(-2147483648.0), 0x80000000u);  // a system colour
    EXPECT_EQ(charts::colorValueOf(3.5), std::nullopt);
    EXPECT_EQ(charts::colorValueOf(1e12), std::nullopt);
}

}  // namespace
