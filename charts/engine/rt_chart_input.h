#pragma once

#include <Qt>

namespace charts {

// The chart control reports keys, modifier keys and mouse buttons in the codes its
// users were written against: Windows virtual-key codes (Space 32, Left 37, Up 38,
// Right 39, Down 40, "A" 65 ...), a Shift mask (1 Shift, 2 Ctrl, 4 Alt) and a button
// mask (1 left, 2 right, 4 middle).

// Virtual-key code of a Qt key; 0 for a key without one.
int virtualKeyCode(int qtKey);
int shiftMask(Qt::KeyboardModifiers modifiers);
int buttonMask(Qt::MouseButtons buttons);

}  // namespace charts
