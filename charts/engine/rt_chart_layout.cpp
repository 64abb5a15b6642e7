// qwt_plot_layout.h initialises a QFlags from 0, which the project-wide switch-off
// of deprecated Qt APIs rejects; this file alone is compiled without it.
#undef QT_DISABLE_DEPRECATED_BEFORE
#define QT_DISABLE_DEPRECATED_BEFORE 0x050000

#include "charts/engine/rt_chart_layout.h"

#include <qwt_plot.h>
#include <qwt_plot_layout.h>

namespace charts {

void alignCanvasToScales(QwtPlot* plot) {
    if (plot && plot->plotLayout()) {
        plot->plotLayout()->setAlignCanvasToScales(true);
    }
}

}  // namespace charts
