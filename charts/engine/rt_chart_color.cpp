#include "charts/engine/rt_chart_color.h"

namespace charts {

namespace {

QColor systemColor(int index, const QPalette& pal) {
    // Only the indices a form designer's colour list offers; the rest fall back to the
    // window colour.
    switch (index) {
        case 5:
            return pal.color(QPalette::Base);  // window background
        case 6:
            return pal.color(QPalette::Shadow);  // window frame
        case 7:
            return pal.color(QPalette::Text);  // menu text
        case 8:
            return pal.color(QPalette::WindowText);  // window text
        case 10:                                     // active border
        case 11:
            return pal.color(QPalette::Midlight);  // inactive border
        case 12:
            return pal.color(QPalette::Dark);  // application workspace
        case 13:
            return pal.color(QPalette::Highlight);
        case 14:
            return pal.color(QPalette::HighlightedText);
        case 15:
            return pal.color(QPalette::Button);  // button face
        case 16:
            return pal.color(QPalette::Dark);  // button shadow
        case 17:
            return pal.color(QPalette::Disabled, QPalette::Text);
        case 18:
            return pal.color(QPalette::ButtonText);
        case 20:
            return pal.color(QPalette::Light);  // button highlight
        case 21:
            return pal.color(QPalette::Shadow);  // 3-D dark shadow
        case 22:
            return pal.color(QPalette::Midlight);  // 3-D light
        case 23:
            return pal.color(QPalette::ToolTipText);
        case 24:
            return pal.color(QPalette::ToolTipBase);
        default:
            return pal.color(QPalette::Window);
    }
}

}  // namespace

QColor colorFromWin(WinColor value, const QPalette& palette) {
    if (value & 0x80000000u) {
        return systemColor(static_cast<int>(value & 0xFFu), palette);
    }
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

WinColor winFromColor(const QColor& color) {
    const QColor c = color.toRgb();
    return static_cast<WinColor>(c.red()) | (static_cast<WinColor>(c.green()) << 8) |
           (static_cast<WinColor>(c.blue()) << 16);
}

}  // namespace charts
