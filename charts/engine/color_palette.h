#pragma once

#include <QtGlobal>
#include <array>
#include <optional>

namespace charts {

// Pen and chart colours are stored as colour numbers: 0..15 name a fixed
// palette, any other number is a Windows colour value itself (red + 256·green +
// 65536·blue; with the top bit set, a system colour of the desktop).
constexpr int kPaletteSize = 16;
extern const std::array<quint32, kPaletteSize> kPalette;

// The colour value of colour number Nr: the palette entry for a number equal
// to 0..15 (3.0 counts as 3), else Nr itself (3.5 stays 3.5).
double GetPen(double Nr);

// A colour number or value as the 32-bit colour value the chart control takes:
// palette numbers through GetPen, negative numbers such as -2147483648 as their
// two's complement (&H80000000, a system colour). Nothing for a fraction, a
// number outside 32 bits, or no number at all.
std::optional<quint32> colorValueOf(double Nr);

}  // namespace charts
