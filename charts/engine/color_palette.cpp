#include "charts/engine/color_palette.h"

#include <cmath>

namespace charts {

const std::array<quint32, kPaletteSize> kPalette = {
    0x000000u,  // black
    0x0000FFu,  // red
    0x00FF00u,  // green
    0x00FFFFu,  // yellow
    0xFF0000u,  // blue
    0xFF00FFu,  // magenta
    0xFFFF00u,  // cyan
    0xFFFFFFu,  // white
    0x333333u,  // dark grey
    0x000077u,  // dark red
    0x007700u,  // dark green
    0x007777u,  // olive
    0x770000u,  // dark blue
    0x770077u,  // purple
    0x777700u,  // teal
    0xAAAAAAu,  // light grey
};

double GetPen(double Nr) {
    for (int i = 0; i < kPaletteSize; ++i) {
        if (Nr == i) return static_cast<double>(kPalette[i]);
    }
    return Nr;
}

std::optional<quint32> colorValueOf(double Nr) {
    const double v = GetPen(Nr);
    if (!std::isfinite(v) || v != std::trunc(v) || v < -2147483648.0 || v > 4294967295.0) {
        return std::nullopt;
    }
    return static_cast<quint32>(static_cast<qint64>(v));
}

}  // namespace charts
