#pragma once

#include <qwt_plot_canvas.h>

namespace charts {

// The plot area of the chart control. Qwt's canvas throws its backing store
// away at every replot and allocates a new one of the same size, whose fresh
// pages then cost more than drawing the chart into them; this one keeps the
// store and draws it anew in place. Everything else (direct painting into the
// store, exposes as copies, a new store after a resize) stays Qwt's.
class RtCanvas : public QwtPlotCanvas {
    Q_OBJECT

public:
    explicit RtCanvas(QwtPlot* plot = nullptr);

    // Whether the store is kept between paints. A chart without points
    // keeps none: its plot area (grid and frame) is drawn into a passing
    // image at each paint, the same way, and the image of the canvas's size
    // that every open chart would otherwise hold is not held.
    void setKeepStore(bool keep);
    bool keepsStore() const { return m_keepStore; }

public slots:
    // QwtPlot::replot() calls the canvas's "replot" by name, so this one
    // takes the place of Qwt's.
    void replot();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A plain box is drawn here as its four sides. The style's frame would
    // also fill the whole area with the window brush, which is transparent
    // over the plot and cost more than all the rest of the canvas.
    void drawBorder(QPainter* painter) override;

private:
    // Draws the plot area into `store` (of this widget's size), as a paint
    // from scratch draws it.
    void drawInto(QPixmap& store);

    bool m_stale = true;  // the store no longer shows the plot
    bool m_keepStore = true;
};

}  // namespace charts
