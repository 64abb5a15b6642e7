#include "charts/engine/pen_curve.h"

#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace charts {

QPointF PenSeries::sample(size_t i) const {
    const int k = static_cast<int>(i);
    return QPointF(m_buffer.x(k) + m_offsetX, m_buffer.y(k));
}

QRectF PenSeries::boundingRect() const {
    QRectF r = m_buffer.bounds();
    if (r.width() >= 0.0) {
        r.translate(m_offsetX, 0.0);
    }
    return r;
}

PenCurve::PenCurve(const RtChartBuffer& buffer) : m_series(new PenSeries(buffer)) {
    setData(m_series);
    setStyle(QwtPlotCurve::Lines);
    setItemAttribute(QwtPlotItem::AutoScale, false);
    setItemAttribute(QwtPlotItem::Legend, false);
}

void PenCurve::setOffsetX(double offset) { m_series->setOffsetX(offset); }

void PenCurve::visibleRange(double xlo, double xhi, int& from, int& to) const {
    const RtChartBuffer& buf = m_series->buffer();
    if (!buf.xNonDecreasing() || buf.isEmpty()) {
        return;
    }
    const double offset = m_series->offsetX();
    const int first = buf.lowerBound(xlo - offset) - 1;
    const int last = buf.upperBound(xhi - offset);
    from = std::max(from, first);
    to = std::min(to, last);
}

void PenCurve::drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                          const QRectF& canvasRect, int from, int to) const {
    const RtChartBuffer& buf = m_series->buffer();
    const int n = buf.size();
    if (!painter || n <= 0) {
        return;
    }
    if (to < 0 || to >= n) {
        to = n - 1;
    }
    from = std::max(from, 0);
    if (style() != QwtPlotCurve::Lines) {
        QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, from, to);
        return;
    }
    visibleRange(std::min(xMap.s1(), xMap.s2()), std::max(xMap.s1(), xMap.s2()), from, to);
    if (from > to) {
        return;
    }

    // Screen painting is pixel-aligned: the decimator then works on the columns of
    // the rounded positions, the ones the line is drawn in.
    const double offset = m_series->offsetX();
    m_decimator.clear(QwtPainter::roundingAlignment(painter));
    if (!xMap.transformation() && !yMap.transformation()) {
        // Linear scales (all the chart uses): the same arithmetic as
        // QwtScaleMap::transform, with the factors held in registers.
        const double xp1 = xMap.p1(), xs1 = xMap.s1() - offset;
        const double xk =
            xMap.sDist() > 0.0 ? (xMap.p2() - xMap.p1()) / (xMap.s2() - xMap.s1()) : 0.0;
        const double yp1 = yMap.p1(), ys1 = yMap.s1();
        const double yk =
            yMap.sDist() > 0.0 ? (yMap.p2() - yMap.p1()) / (yMap.s2() - yMap.s1()) : 0.0;
        Decimator& d = m_decimator;
        buf.forEach(from, to, [&d, xp1, xs1, xk, yp1, ys1, yk](float x, float y) {
            d.add(xp1 + (x - xs1) * xk, yp1 + (y - ys1) * yk);
        });
    } else {
        buf.forEach(from, to, [&](float x, float y) {
            m_decimator.add(xMap.transform(x + offset), yMap.transform(y));
        });
    }
    m_decimator.finish();

    const qreal pw = std::max<qreal>(1.0, pen().widthF());
    const QRectF clipRect = canvasRect.adjusted(-pw, -pw, pw, pw);
    const QVector<QPointF>& pts = m_decimator.points();
    painter->save();
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    int start = 0;
    for (int end : m_decimator.lineEnds()) {
        if (end - start >= 2) {
            QPolygonF line(end - start);
            std::copy(pts.constBegin() + start, pts.constBegin() + end, line.begin());
            QwtPainter::drawPolyline(painter, QwtClipper::clipPolygonF(clipRect, line, false));
        }
        start = end;
    }
    painter->restore();
}

}  // namespace charts
