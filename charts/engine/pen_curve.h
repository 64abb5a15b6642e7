#pragma once

#include <qwt_plot_curve.h>
#include <qwt_series_data.h>

#include <cstddef>
#include <memory>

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
// last point (Decimator), with the extremes of dense columns read from the buffer's
// min/max summary. Printing and image export go through the same path; on the
// control's own canvas the line is set into the backing store's pixels directly.
//
// On the canvas, each curve keeps the pixel columns of its line between full
// redraws: a redraw that finds scales and points unchanged only sets the
// pixels again, new points walk only the columns from the newest one on, and a
// rescale or resize walks the whole range once.
class PenCurve : public QwtPlotCurve {
public:
    struct Span;
    struct LineCache;

    explicit PenCurve(const RtChartBuffer& buffer);
    ~PenCurve() override;

    const PenSeries& penSeries() const { return *m_series; }
    void setOffsetX(double offset);

    void drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                    const QRectF& canvasRect, int from, int to) const override;

    // Narrows [from, to] to the points with x inside [xlo, xhi] plus one point beyond
    // each edge, so that the lines leaving the view are still drawn. Leaves the range
    // alone when x is not sorted.
    void visibleRange(double xlo, double xhi, int& from, int& to) const;

    // The vertices of points from..to that a redraw keeps (Decimator), with the
    // dense columns' extremes read from the buffer's summary; what the line is
    // drawn from. `align`: the columns of pixel-aligned painting.
    void decimate(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to, bool align,
                  Decimator& out) const;

    // Keeping the columns between redraws (on by default); off, every full
    // redraw walks the points as the direct painter does.
    void setColumnCache(bool on);
    // Bytes the kept columns take.
    std::size_t cacheBytes() const;

private:
    // From this many points per pixel column on, a redraw reads the columns'
    // extremes from the buffer's summary instead of every point.
    static constexpr double kSummaryPoints = 8.0;

    // Points per pixel column of from..to when the summary walk applies, else 0.
    double perColumnOf(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to) const;
    // Sets the line of points from..to into `line` (a direct line, or a
    // recording of one), column by column.
    template <class Line>
    void walk(Line& line, const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to,
              double perColumn) const;
    // The kept columns, brought up to date for these scales and points.
    const LineCache& cachedLine(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from,
                                int to, const QRect& clip) const;

    PenSeries* m_series;  // owned by QwtPlotCurve
    mutable Decimator m_decimator;
    bool m_cacheOn = true;
    mutable std::unique_ptr<LineCache> m_cache;
};

}  // namespace charts
