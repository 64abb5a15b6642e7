#include "charts/engine/pen_curve.h"

#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_scale_map.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <optional>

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

namespace {

// Clips the segment a-b to the rectangle (Liang-Barsky); false when nothing
// of it lies inside.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0) {
                return false;
            }
        } else {
            const double t = q[k] / p[k];
            if (p[k] < 0.0) {
                if (t > t1) return false;
                t0 = std::max(t0, t);
            } else {
                if (t < t0) return false;
                t1 = std::min(t1, t);
            }
        }
    }
    const QPointF start = a;
    a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

// A 32-bit image that a painter is drawing on and that a line of the pen can
// be written into directly, pixel by pixel, with the same result as the
// painter's own aliased one-pixel line: a raster image painted with at most a
// whole-pixel translation, no antialiasing, an opaque solid pen of one pixel.
// This is the canvas backing store of the chart control; printing and export
// go through the painter.
struct DirectTarget {
    QImage* image = nullptr;
    QPoint offset;  // device position of the painter's origin
    QRect clip;     // in device pixels
    QRgb color = 0;
};

DirectTarget directTarget(QPainter* painter, const QPen& pen, const QRectF& canvasRect) {
    DirectTarget t;
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image) {
        return t;
    }
    auto* image = static_cast<QImage*>(engine->paintDevice());
    const QImage::Format f = image->format();
    if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
         f != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1.0 || !image->isDetached()) {
        return t;  // a shared image would be copied by the first write
    }
    const QTransform& m = painter->deviceTransform();
    if (m.type() > QTransform::TxTranslate || m.dx() != std::floor(m.dx()) ||
        m.dy() != std::floor(m.dy())) {
        return t;
    }
    if (painter->testRenderHint(QPainter::Antialiasing) ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        pen.style() != Qt::SolidLine || pen.widthF() > 1.0 ||
        pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255) {
        return t;
    }
    t.offset = QPoint(static_cast<int>(m.dx()), static_cast<int>(m.dy()));
    QRect clip = image->rect().translated(-t.offset);
    clip &= canvasRect.toAlignedRect();
    if (painter->hasClipping()) {
        const QRegion region = painter->clipRegion();
        if (region.rectCount() != 1) {
            return t;
        }
        clip &= region.boundingRect();
    }
    t.clip = clip;
    t.color = pen.color().rgba();
    t.image = image;
    return t;
}

// A line set into a DirectTarget column by column, as the painter's aliased
// cosmetic line covers it: the kept vertices of one pixel column (the
// decimator's first, lowest, highest and last) as one vertical run, the joins
// between columns as lines that set both their ends. Vertices are aligned to
// whole pixels.
class DirectLine {
public:
    explicit DirectLine(const DirectTarget& t)
        : m_t(t),
          m_bits(t.image->bits()),
          m_stride(t.image->bytesPerLine()),
          m_left(t.clip.left()),
          m_top(t.clip.top()),
          m_width(static_cast<unsigned>(std::max(0, t.clip.width()))),
          m_height(static_cast<unsigned>(std::max(0, t.clip.height()))),
          m_bounds(t.clip.left(), t.clip.top(), t.clip.width() - 1, t.clip.height() - 1) {}

    // The vertices of one column, in order; joined to the column before unless
    // the line was broken.
    void column(const QPointF* v, int n) {
        if (n <= 0) {
            return;
        }
        if (n > 1) {
            double lo = v[0].y(), hi = lo;
            for (int k = 1; k < n; ++k) {
                lo = std::min(lo, v[k].y());
                hi = std::max(hi, v[k].y());
            }
            run(v[0].x(), lo, hi);
        }
        if (m_joined) {
            segment(m_last, v[0]);
        }
        m_last = v[n - 1];
        m_joined = true;
    }
    // A column of the summary walk at x: its first and last vertex and the
    // lowest and highest y between them; `single` when it holds one point.
    void column(double x, double first, double lo, double hi, double last, bool single) {
        if (!single) {
            run(x, lo, hi);
        }
        if (m_joined) {
            segment(m_last, QPointF(x, first));
        }
        m_last = QPointF(x, last);
        m_joined = true;
    }
    void breakLine() { m_joined = false; }

private:
    void run(double x, double lo, double hi) {
        if (!(x >= m_left && x < m_left + static_cast<double>(m_width))) {
            return;
        }
        const double y0 = std::max(lo, static_cast<double>(m_top));
        const double y1 = std::min(hi, m_top + m_height - 1.0);
        // Locals: the pixel stores could otherwise alias the members.
        const qsizetype stride = m_stride;
        const QRgb color = m_t.color;
        uchar* p = m_bits + (static_cast<int>(y0) + m_t.offset.y()) * stride +
                   (static_cast<int>(x) + m_t.offset.x()) * static_cast<int>(sizeof(QRgb));
        for (int rows = static_cast<int>(y1 - y0); rows >= 0; --rows, p += stride) {
            *reinterpret_cast<QRgb*>(p) = color;
        }
    }
    bool inside(const QPointF& p) const {
        return p.x() >= m_bounds.left() && p.x() <= m_bounds.right() && p.y() >= m_bounds.top() &&
               p.y() <= m_bounds.bottom();
    }
    void segment(QPointF a, QPointF b) {
        if (!(inside(a) && inside(b)) && !clipSegment(a, b, m_bounds)) {
            return;
        }
        int x0 = static_cast<int>(Decimator::floorOf(a.x() + 0.5));
        int y0 = static_cast<int>(Decimator::floorOf(a.y() + 0.5));
        const int x1 = static_cast<int>(Decimator::floorOf(b.x() + 0.5));
        const int y1 = static_cast<int>(Decimator::floorOf(b.y() + 0.5));
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        const int ax = std::abs(x1 - x0), ay = -std::abs(y1 - y0);
        int err = ax + ay;
        // Locals: the pixel stores could otherwise alias the members.
        uchar* const bits = m_bits;
        const qsizetype stride = m_stride;
        const int left = m_left, top = m_top, dx = m_t.offset.x(), dy = m_t.offset.y();
        const unsigned width = m_width, height = m_height;
        const QRgb color = m_t.color;
        while (true) {
            if (static_cast<unsigned>(x0 - left) < width &&
                static_cast<unsigned>(y0 - top) < height) {
                reinterpret_cast<QRgb*>(bits + (y0 + dy) * stride)[x0 + dx] = color;
            }
            if (x0 == x1 && y0 == y1) {
                break;
            }
            const int e2 = 2 * err;
            if (e2 >= ay) {
                err += ay;
                x0 += sx;
            }
            if (e2 <= ax) {
                err += ax;
                y0 += sy;
            }
        }
    }

    const DirectTarget& m_t;
    uchar* m_bits;
    qsizetype m_stride;
    int m_left, m_top;
    unsigned m_width, m_height;
    QRectF m_bounds;
    QPointF m_last;
    bool m_joined = false;
};

// Linear scale maps as QwtScaleMap::transform computes them, with the
// factors held in registers, and x shifted by the channel's offset.
struct LinearMaps {
    LinearMaps(const QwtScaleMap& xMap, const QwtScaleMap& yMap, double offset)
        : xp1(xMap.p1()),
          xs1(xMap.s1() - offset),
          xk(xMap.sDist() > 0.0 ? (xMap.p2() - xMap.p1()) / (xMap.s2() - xMap.s1()) : 0.0),
          yp1(yMap.p1()),
          ys1(yMap.s1()),
          yk(yMap.sDist() > 0.0 ? (yMap.p2() - yMap.p1()) / (yMap.s2() - yMap.s1()) : 0.0) {}
    double px(float x) const { return xp1 + (x - xs1) * xk; }
    double py(float y) const { return yp1 + (y - ys1) * yk; }

    double xp1, xs1, xk, yp1, ys1, yk;
};

// Points per pixel column of from..to, when x never decreases and the column
// walk below applies; 0 otherwise.
double pointsPerColumn(const RtChartBuffer& buf, const LinearMaps& m, int from, int to) {
    if (!buf.xNonDecreasing() || m.xk == 0.0) {
        return 0.0;
    }
    const double span = std::abs(m.px(buf.x(to)) - m.px(buf.x(from))) + 1.0;
    return std::isfinite(span) ? (to - from + 1) / span : 0.0;
}

// Walks the pixel columns of from..to (x never decreasing), reading of each
// column only its first and last point and its extremes from the buffer's
// block summary: the decimator keeps the first, lowest, highest and last point
// of all the column's points. onColumn(c, first, last, extremes) gets the
// column, its first and last index and the extremes; onGap(first, last) gets a
// column that holds a non-finite point.
template <class OnColumn, class OnGap>
void forEachColumn(const RtChartBuffer& buf, const LinearMaps& m, int from, int to,
                   double perColumn, const Decimator& d, OnColumn&& onColumn, OnGap&& onGap) {
    auto px = [&](int i) { return m.px(buf.x(i)); };
    const double shift = d.aligned() ? 0.5 : 0.0;
    int count = static_cast<int>(perColumn);  // points of the column before
    int i = from;
    while (i <= to) {
        const double c = d.columnOf(px(i));
        // Points after i lie in its column while they stay short of the
        // column's far edge; the same sum as the decimator's column of a point,
        // so the two agree.
        auto inColumn = [&](int k) {
            return m.xk > 0.0 ? px(k) + shift < c + 1.0 : px(k) + shift >= c;
        };
        // Where the next column begins: first guessed from the column before
        // (rows come at a steady pace), then found by galloping and halving.
        const int k = std::min(i + std::max(1, count), to + 1);
        int lo = i, hi = to + 1;
        if (k <= to && inColumn(k)) {
            lo = k;
            for (int step = 1; lo + step <= to; step *= 2) {
                if (!inColumn(lo + step)) {
                    hi = lo + step;
                    break;
                }
                lo += step;
            }
        } else {
            hi = k;
            for (int step = 1; hi - step > i; step *= 2) {
                if (inColumn(hi - step)) {
                    lo = hi - step;
                    break;
                }
                hi -= step;
            }
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            (inColumn(mid) ? lo : hi) = mid;
        }
        const int last = hi - 1;
        count = hi - i;
        const RtChartBuffer::Extremes e = buf.extremes(i, last);
        if (!e.finite) {
            onGap(i, last);
        } else {
            onColumn(c, i, last, e);
        }
        i = hi;
    }
}

// The decimator's lines, column by column, into a direct line; the first of
// them joined to what the line holds when `joinFirst`.
void drawDecimated(DirectLine& line, const Decimator& d, bool joinFirst) {
    const QPointF* pts = d.points().constData();
    int start = 0;
    for (int end : d.lineEnds()) {
        if (start > 0 || !joinFirst) {
            line.breakLine();
        }
        for (int k = start; k < end;) {
            int j = k + 1;
            while (j < end && pts[j].x() == pts[k].x()) {
                ++j;
            }
            line.column(pts + k, j - k);
            k = j;
        }
        start = end;
    }
}

}  // namespace

void PenCurve::decimate(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to,
                        bool align, Decimator& out) const {
    const RtChartBuffer& buf = m_series->buffer();
    out.clear(align);
    from = std::max(from, 0);
    to = std::min(to, buf.size() - 1);
    const double offset = m_series->offsetX();
    if (xMap.transformation() || yMap.transformation()) {
        buf.forEach(from, to, [&](float x, float y) {
            out.add(xMap.transform(x + offset), yMap.transform(y));
        });
    } else if (from <= to) {
        const LinearMaps m(xMap, yMap, offset);
        const double perColumn = pointsPerColumn(buf, m, from, to);
        if (perColumn >= kSummaryPoints) {
            auto point = [&](int i) { return QPointF(m.px(buf.x(i)), m.py(buf.y(i))); };
            forEachColumn(
                buf, m, from, to, perColumn, out,
                [&](double, int first, int last, const RtChartBuffer::Extremes& e) {
                    const int a = std::min(e.loAt, e.hiAt), b = std::max(e.loAt, e.hiAt);
                    QPointF kept[4];
                    int n = 0;
                    kept[n++] = point(first);
                    if (a > first) kept[n++] = point(a);
                    if (b > a) kept[n++] = point(b);
                    if (last > b) kept[n++] = point(last);
                    out.addColumn(kept, n);
                },
                [&](int first, int last) {
                    buf.forEach(first, last, [&](float x, float y) { out.add(m.px(x), m.py(y)); });
                });
        } else {
            buf.forEach(from, to, [&](float x, float y) { out.add(m.px(x), m.py(y)); });
        }
    }
    out.finish();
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
    // the rounded positions, the ones the line is drawn in. On the control's own
    // canvas the line goes into the pixels directly, dense columns straight from
    // the summary.
    const bool align = QwtPainter::roundingAlignment(painter);
    const DirectTarget direct = align ? directTarget(painter, pen(), canvasRect) : DirectTarget{};
    if (direct.image) {
        if (direct.clip.isEmpty()) {
            return;
        }
        DirectLine line(direct);
        const LinearMaps m(xMap, yMap, m_series->offsetX());
        const double perColumn = xMap.transformation() || yMap.transformation()
                                     ? 0.0
                                     : pointsPerColumn(buf, m, from, to);
        if (perColumn < kSummaryPoints) {
            decimate(xMap, yMap, from, to, align, m_decimator);
            drawDecimated(line, m_decimator, false);
            return;
        }
        Decimator& gap = m_decimator;
        gap.clear(true);
        forEachColumn(
            buf, m, from, to, perColumn, gap,
            [&](double column, int first, int last, const RtChartBuffer::Extremes& e) {
                // Aligned, every vertex of the column sits on the column itself,
                // and only the extremes' y are wanted: their points are not read.
                auto y = [&m](float v) { return Decimator::floorOf(m.py(v) + 0.5); };
                const double lo = y(e.lo), hi = y(e.hi);
                line.column(column, y(buf.y(first)), std::min(lo, hi), std::max(lo, hi),
                            y(buf.y(last)), first == last);
            },
            [&](int first, int last) {
                // A gap: the decimator breaks the line there.
                decimate(xMap, yMap, first, last, true, gap);
                drawDecimated(line, gap, std::isfinite(buf.y(first)));
                if (!std::isfinite(buf.y(last))) {
                    line.breakLine();
                }
            });
        return;
    }

    decimate(xMap, yMap, from, to, align, m_decimator);
    const QVector<QPointF>& pts = m_decimator.points();
    const qreal pw = std::max<qreal>(1.0, pen().widthF());
    const QRectF clipRect = canvasRect.adjusted(-pw, -pw, pw, pw);
    painter->save();
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    int start = 0;
    for (int end : m_decimator.lineEnds()) {
        if (end - start >= 2) {
            QPolygonF polyline(end - start);
            std::copy(pts.constBegin() + start, pts.constBegin() + end, polyline.begin());
            QwtPainter::drawPolyline(painter, QwtClipper::clipPolygonF(clipRect, polyline, false));
        }
        start = end;
    }
    painter->restore();
}

}  // namespace charts
