/*
 * Pins how Qt keys, modifiers and mouse buttons turn into the integer codes and bit masks of
 * virtualKeyCode, shiftMask and buttonMask.
 */
#include <gtest/gtest.h>

#include "charts/engine/rt_chart_input.h"

namespace charts {
namespace {

TEST(RtChartInput, KeysBecomeVirtualKeyCodes) {
    struct Case {
        int key;
        int code;
    };
    // Letters and digits come out as their ASCII values, and a key without a counterpart, here
    // Key_Launch0, gives 0.
    const Case cases[] = {
        {Qt::Key_Space, 32},  {Qt::Key_Left, 37}, {Qt::Key_Up, 38},   {Qt::Key_Right, 39},
        {Qt::Key_Down, 40},   {Qt::Key_A, 65},    {Qt::Key_Z, 90},    {Qt::Key_0, 48},
        {Qt::Key_Escape, 27}, {Qt::Key_F1, 112},  {Qt::Key_F12, 123}, {Qt::Key_Delete, 46},
        {Qt::Key_Launch0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(virtualKeyCode(c.key), c.code);
    }
}

TEST(RtChartInput, ModifiersAndButtonsBecomeMasks) {
    EXPECT_EQ(shiftMask(Qt::NoModifier), 0);
    EXPECT_EQ(shiftMask(Qt::ShiftModifier), 1);
    EXPECT_EQ(shiftMask(Qt::ControlModifier), 2);
    EXPECT_EQ(shiftMask(Qt::ShiftModifier | Qt::ControlModifier), 3);
    // The keypad flag adds no bit: Alt is 4 and the mask stays 4.
    EXPECT_EQ(shiftMask(Qt::AltModifier | Qt::KeypadModifier), 4);
    EXPECT_EQ(buttonMask(Qt::NoButton), 0);
    EXPECT_EQ(buttonMask(Qt::LeftButton), 1);
    EXPECT_EQ(buttonMask(Qt::RightButton), 2);
    EXPECT_EQ(buttonMask(Qt::MiddleButton), 4);
    // Held buttons combine bit by bit: 1 | 2 = 3.
    EXPECT_EQ(buttonMask(Qt::LeftButton | Qt::RightButton), 3);
}

}  // namespace
}  // namespace charts
