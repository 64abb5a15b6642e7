#pragma once

class QwtPlot;

namespace charts {

// Lines the plot area up with the ends of the scales, so that the scale numbers
// and the grid sit exactly on the edges of the plot area.
//
// Kept apart because qwt_plot_layout.h (Qwt 6.1) does not compile with the Qt 5.15
// deprecated APIs switched off; only this file includes it, with them on.
void alignCanvasToScales(QwtPlot* plot);

}  // namespace charts
