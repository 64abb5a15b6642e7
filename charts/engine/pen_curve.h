#pragma once

#include <qwt_plot_curve.h>
#include <qwt_series_data.h>

#include "charts/engine/decimator.h"
#include "charts/engine/rt_chart_buffer.h"

namespace charts {

// Qwt's view of one channel buffer: samples are read in place, never copied, and
// the bounding rectangle is the buffer's running bounds (O(1)); x is shifted by the
// channel's display offset.
class PenSeries : public QwtSeriesData<QPointF> {
public:
    explicit PenSeries(const RtChartBuffer& buffer) : m_buffer(buffer) {}

    void setOffsetX(double offset) { m_offsetX = offset; }
    double offsetX() const { return m_offsetX; }
    const RtChartBuffer& buffer() const { return m_buffer; }

    size_t size() const override { return static_cast<size_t>(m_buffer.size()); }
    QPointF sample(size_t i) const override;
    QRectF boundingRect() const override;

private:
    const RtChartBuffer& m_buffer;
    double m_offsetX = 0.0;
};

// A curve over a channel buffer that draws in O(pixels) instead of O(points):
// drawSeries() narrows the range to the visible x interval by binary search (when x
// never decreases) and draws, per pixel column, only the first, lowest, highest and
// last point (Decimator). Printing and image export go through the same path.
class PenCurve : public QwtPlotCurve {
public:
    explicit PenCurve(const RtChartBuffer& buffer);

    const PenSeries& penSeries() const { return *m_series; }
    void setOffsetX(double offset);

    void drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                    const QRectF& canvasRect, int from, int to) const override;

    // Narrows [from, to] to the points with x inside [xlo, xhi] plus one point beyond
    // each edge, so that the lines leaving the view are still drawn. Leaves the range
    // alone when x is not sorted.
    void visibleRange(double xlo, double xhi, int& from, int& to) const;

private:
    PenSeries* m_series;  // owned by QwtPlotCurve
    mutable Decimator m_decimator;
};

}  // namespace charts
