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

// Where a line stands between two columns: the last vertex set, and whether
// the next column joins it.
struct LineState {
    QPointF last;
    bool joined = false;
};

// The pixels of a DirectTarget, written directly: vertical runs and single
// pixels, in the painter's coordinates, already clipped.
class ImagePixels {
public:
    explicit ImagePixels(const DirectTarget& t)
        : m_bits(t.image->bits()),
          m_stride(t.image->bytesPerLine()),
          m_dx(t.offset.x()),
          m_dy(t.offset.y()),
          m_color(t.color) {}

    // Rows y0..y1 of column x.
    void fill(int x, int y0, int y1) const {
        const qsizetype stride = m_stride;
        const QRgb color = m_color;
        uchar* p = m_bits + (y0 + m_dy) * stride + (x + m_dx) * static_cast<int>(sizeof(QRgb));
        for (int rows = y1 - y0; rows >= 0; --rows, p += stride) {
            *reinterpret_cast<QRgb*>(p) = color;
        }
    }
    void set(int x, int y) const {
        reinterpret_cast<QRgb*>(m_bits + (y + m_dy) * m_stride)[x + m_dx] = m_color;
    }
    void beginColumn(int, const LineState&) const {}

private:
    uchar* m_bits;
    qsizetype m_stride;
    int m_dx, m_dy;
    QRgb m_color;
};

// A line set column by column into pixels (ImagePixels, or a recording of
// them), as the painter's aliased cosmetic line covers it: the kept vertices
// of one pixel column (the decimator's first, lowest, highest and last) as one
// vertical run, the joins between columns as lines that set both their ends.
// Vertices are aligned to whole pixels. `clip` is in the painter's
// coordinates.
template <class Pixels>
class DirectLine {
public:
    DirectLine(Pixels& pixels, const QRect& clip)
        : m_pixels(pixels),
          m_left(clip.left()),
          m_top(clip.top()),
          m_width(static_cast<unsigned>(std::max(0, clip.width()))),
          m_height(static_cast<unsigned>(std::max(0, clip.height()))),
          m_bounds(clip.left(), clip.top(), clip.width() - 1, clip.height() - 1) {}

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
        if (m_state.joined) {
            segment(m_state.last, v[0]);
        }
        m_state.last = v[n - 1];
        m_state.joined = true;
    }
    // A column of the summary walk at x: its first and last vertex and the
    // lowest and highest y between them; `single` when it holds one point.
    void column(double x, double first, double lo, double hi, double last, bool single) {
        if (!single) {
            run(x, lo, hi);
        }
        if (m_state.joined) {
            segment(m_state.last, QPointF(x, first));
        }
        m_state.last = QPointF(x, last);
        m_state.joined = true;
    }
    void breakLine() { m_state.joined = false; }
    // The walk names the first point of each column it goes on with: a
    // recording notes where that column's pixels begin.
    void beginColumn(int start) { m_pixels.beginColumn(start, m_state); }

    const LineState& state() const { return m_state; }
    void setState(const LineState& state) { m_state = state; }

private:
    void run(double x, double lo, double hi) {
        if (!(x >= m_left && x < m_left + static_cast<double>(m_width))) {
            return;
        }
        const double y0 = std::max(lo, static_cast<double>(m_top));
        const double y1 = std::min(hi, m_top + m_height - 1.0);
        const int rows = static_cast<int>(y1 - y0);
        if (rows >= 0) {
            const int top = static_cast<int>(y0);
            m_pixels.fill(static_cast<int>(x), top, top + rows);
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
        const int left = m_left, top = m_top;
        const unsigned width = m_width, height = m_height;
        Pixels& pixels = m_pixels;
        while (true) {
            if (static_cast<unsigned>(x0 - left) < width &&
                static_cast<unsigned>(y0 - top) < height) {
                pixels.set(x0, y0);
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

    Pixels& m_pixels;
    int m_left, m_top;
    unsigned m_width, m_height;
    QRectF m_bounds;
    LineState m_state;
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

// The decimator's lines, column by column, into a direct line (or a
// recording of one); the first of them joined to what the line holds when
// `joinFirst`.
template <class Line>
void drawDecimated(Line& line, const Decimator& d, bool joinFirst) {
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

// A vertical run of pixels, rows y0..y1 of column x in the painter's
// coordinates.
struct PenCurve::Span {
    int x, y0, y1;
};

// The pixels of a pen's line as the last full redraw set them, and what they
// were walked for: the scales, the channel's offset, the points (by their
// serials), the range drawn and the clip. A redraw with all of it unchanged
// only sets the pixels again; new points walk the newest column again and go
// on from there; anything else walks the whole range once.
struct PenCurve::LineCache {
    bool valid = false;
    QwtScaleMap xMap, yMap;
    double offset = 0;
    qint64 beginSerial = 0, endSerial = 0;
    int from = 0, to = -1;
    bool dense = false;
    QRect clip;
    std::vector<Span> spans;
    // The newest column: its first point, where its pixels begin, and where
    // the line stood before it.
    bool hasColumn = false;
    int lastStart = 0;
    std::size_t lastSpan = 0;
    LineState lastState;
};

namespace {

// Records the pixels a line sets, as vertical runs. Pixels that touch a run of
// the same column, set since the newest column began, extend it: a column's
// run and the joins into it become one or two runs, and the newest column's
// runs can be taken back as a whole.
class SpanPixels {
public:
    explicit SpanPixels(PenCurve::LineCache& cache) : m_c(cache) {}

    void fill(int x, int y0, int y1) { add(x, y0, y1); }
    void set(int x, int y) { add(x, y, y); }
    void beginColumn(int start, const LineState& state) {
        m_c.hasColumn = true;
        m_c.lastStart = start;
        m_c.lastSpan = m_c.spans.size();
        m_c.lastState = state;
    }

private:
    void add(int x, int y0, int y1) {
        std::vector<PenCurve::Span>& spans = m_c.spans;
        for (std::size_t k = spans.size(); k > m_c.lastSpan && k + 2 > spans.size(); --k) {
            PenCurve::Span& s = spans[k - 1];
            if (s.x == x && y0 <= s.y1 + 1 && y1 >= s.y0 - 1) {
                s.y0 = std::min(s.y0, y0);
                s.y1 = std::max(s.y1, y1);
                return;
            }
        }
        spans.push_back({x, y0, y1});
    }

    PenCurve::LineCache& m_c;
};

// A copied map holds a copy of its transformation: only linear maps (the
// chart's) compare equal.
bool sameMap(const QwtScaleMap& a, const QwtScaleMap& b) {
    return a.s1() == b.s1() && a.s2() == b.s2() && a.p1() == b.p1() && a.p2() == b.p2() &&
           !a.transformation() && !b.transformation();
}

}  // namespace

PenCurve::~PenCurve() = default;

void PenCurve::setColumnCache(bool on) {
    m_cacheOn = on;
    m_cache.reset();
}

std::size_t PenCurve::cacheBytes() const {
    return m_cache ? sizeof(LineCache) + m_cache->spans.capacity() * sizeof(Span) : 0;
}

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
    // The whole curve, as a full redraw asks; the direct painter asks for the
    // newest points alone.
    const bool whole = from <= 0 && (to < 0 || to >= n - 1);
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
        const ImagePixels pixels(direct);
        if (whole && m_cacheOn) {
            for (const Span& span : cachedLine(xMap, yMap, from, to, direct.clip).spans) {
                pixels.fill(span.x, span.y0, span.y1);
            }
        } else {
            DirectLine<const ImagePixels> line(pixels, direct.clip);
            walk(line, xMap, yMap, from, to, perColumnOf(xMap, yMap, from, to));
        }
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

double PenCurve::perColumnOf(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from,
                             int to) const {
    if (xMap.transformation() || yMap.transformation()) {
        return 0.0;
    }
    return pointsPerColumn(m_series->buffer(), LinearMaps(xMap, yMap, m_series->offsetX()), from,
                           to);
}

template <class Line>
void PenCurve::walk(Line& line, const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from,
                    int to, double perColumn) const {
    if (perColumn < kSummaryPoints) {
        line.beginColumn(from);
        decimate(xMap, yMap, from, to, true, m_decimator);
        drawDecimated(line, m_decimator, false);
        return;
    }
    const RtChartBuffer& buf = m_series->buffer();
    const LinearMaps m(xMap, yMap, m_series->offsetX());
    Decimator& gap = m_decimator;
    gap.clear(true);
    forEachColumn(
        buf, m, from, to, perColumn, gap,
        [&](double column, int first, int last, const RtChartBuffer::Extremes& e) {
            // Aligned, every vertex of the column sits on the column itself,
            // and only the extremes' y are wanted: their points are not read.
            auto y = [&m](float v) { return Decimator::floorOf(m.py(v) + 0.5); };
            const double lo = y(e.lo), hi = y(e.hi);
            line.beginColumn(first);
            line.column(column, y(buf.y(first)), std::min(lo, hi), std::max(lo, hi),
                        y(buf.y(last)), first == last);
        },
        [&](int first, int last) {
            // A gap: the decimator breaks the line there.
            line.beginColumn(first);
            decimate(xMap, yMap, first, last, true, gap);
            drawDecimated(line, gap, std::isfinite(buf.y(first)));
            if (!std::isfinite(buf.y(last))) {
                line.breakLine();
            }
        });
}

const PenCurve::LineCache& PenCurve::cachedLine(const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                                                int from, int to, const QRect& clip) const {
    if (!m_cache) {
        m_cache = std::make_unique<LineCache>();
    }
    LineCache& c = *m_cache;
    const RtChartBuffer& buf = m_series->buffer();
    const double perColumn = perColumnOf(xMap, yMap, from, to);
    const bool dense = perColumn >= kSummaryPoints;
    const bool sameView =
        c.valid && sameMap(xMap, c.xMap) && sameMap(yMap, c.yMap) &&
        c.offset == m_series->offsetX() && c.beginSerial == buf.beginSerial() && c.from == from &&
        c.dense == dense && c.clip == clip;
    if (sameView && c.endSerial == buf.endSerial() && c.to == to) {
        return c;
    }
    SpanPixels pixels(c);
    DirectLine<SpanPixels> line(pixels, clip);
    if (sameView && dense && c.hasColumn) {
        // Points were appended: of the columns walked only the newest can have
        // changed, since x never decreases. The walk goes on from its first
        // point, where the line stood then, as a walk over all points would.
        c.spans.resize(c.lastSpan);
        line.setState(c.lastState);
        walk(line, xMap, yMap, c.lastStart, to, perColumn);
    } else {
        c.spans.clear();
        c.hasColumn = false;
        walk(line, xMap, yMap, from, to, perColumn);
    }
    c.valid = true;
    c.xMap = xMap;
    c.yMap = yMap;
    c.offset = m_series->offsetX();
    c.beginSerial = buf.beginSerial();
    c.endSerial = buf.endSerial();
    c.from = from;
    c.to = to;
    c.dense = dense;
    c.clip = clip;
    return c;
}

}  // namespace charts
