#include "charts/engine/rt_chart.h"

#include <qwt_color_map.h>
#include <qwt_interval.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "charts/engine/pen_curve.h"
#include "charts/engine/rt_canvas.h"
#include "charts/engine/rt_chart_input.h"
#include "charts/engine/rt_chart_layout.h"
#include "charts/engine/rt_scale_draw.h"
#include "charts/engine/rt_scale_text.h"

namespace charts {

// The plot inside the control. It tells the control whenever the canvas has been
// drawn from scratch, because from then on everything held is on the canvas, and
// whenever it was laid out, also when Qwt does that on its own (a scale whose
// numbers grew asks for it).
class RtChartPlot : public QwtPlot {
public:
    RtChartPlot(QWidget* parent, std::function<void()> onCanvasDrawn,
                std::function<void()> onLaidOut)
        : QwtPlot(parent),
          m_onCanvasDrawn(std::move(onCanvasDrawn)),
          m_onLaidOut(std::move(onLaidOut)) {}

    void drawCanvas(QPainter* painter) override {
        QwtPlot::drawCanvas(painter);
        m_onCanvasDrawn();
    }

    void updateLayout() override {
        QwtPlot::updateLayout();
        m_onLaidOut();
    }

private:
    std::function<void()> m_onCanvasDrawn;
    std::function<void()> m_onLaidOut;
};

namespace {

// Divisions of the control as placed on the chart windows: five major divisions
// along each Y axis and ten minor ones, the window split evenly from its start
// (the Y windows are rounded to fit them). The X window is any width the data
// or the user gives it: its ticks stand at round values instead.
constexpr int kMajorDivisions = RtChart::kMajorDivisions;
constexpr int kMinorDivisions = 10;
constexpr int kMarginBottom = 32;
constexpr int kMaxMargin = 1000;
constexpr int kMaxPlaces = 15;

// Control pen 1 and the 15 colours of the usual 16-colour palette, until the chart
// window sets its own.
constexpr WinColor kDefaultPenColors[RtChart::kPens + 1] = {
    0x000000, 0x111111, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

double saneSpan(float value) {
    return std::isfinite(value) && value > 0.0f ? static_cast<double>(value) : 1e-6;
}

QwtScaleDiv evenDivision(double start, double span) {
    QList<double> major;
    QList<double> minor;
    for (int k = 0; k <= kMajorDivisions; ++k) {
        major << start + span * k / kMajorDivisions;
    }
    for (int k = 1; k < kMinorDivisions; ++k) {
        if (k * kMajorDivisions % kMinorDivisions != 0) {
            minor << start + span * k / kMinorDivisions;
        }
    }
    return QwtScaleDiv(start, start + span, minor, QList<double>(), major);
}

// The X scale at round values of its numbers, so that each names the value at
// its tick; evenly divided where no round step fits the scale.
QwtScaleDiv roundDivision(double start, double span, double factor, int places) {
    const std::optional<ScaleTicks> ticks = roundTicks(start, span, factor, places);
    if (!ticks) return evenDivision(start, span);
    QList<double> major(ticks->major.begin(), ticks->major.end());
    QList<double> minor(ticks->minor.begin(), ticks->minor.end());
    return QwtScaleDiv(start, start + span, minor, QList<double>(), major);
}

double pointToSegment(const QPointF& q, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    double t = len2 > 0.0 ? QPointF::dotProduct(q - a, ab) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = q - (a + t * ab);
    return std::sqrt(QPointF::dotProduct(d, d));
}

bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The scales show no colour bar, but Qwt gives each a colour map that keeps
// room for 256 colour stops (some 26 kB, four per chart): this one keeps none.
class NoColorBar : public QwtColorMap {
public:
    QRgb rgb(const QwtInterval&, double) const override { return 0; }
    unsigned char colorIndex(const QwtInterval&, double) const override { return 0; }
};

}  // namespace

RtChart::RtChart(QWidget* parent) : QWidget(parent) {
    std::copy(std::begin(kDefaultPenColors), std::end(kDefaultPenColors), m_penColors.begin());

    m_font = QFont(QStringLiteral("Arial"));
    m_font.setPointSizeF(6.75);
    m_font.setBold(true);

    m_plot = new RtChartPlot(
        this, [this] { canvasDrawn(); }, [this] { reportLayout(); });
    m_plot->setAutoReplot(false);
    m_plot->setAutoFillBackground(true);
    // Every mouse event goes to the control itself, which reports it with what lies
    // under the pointer, wherever in the chart it happened.
    m_plot->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The backing store stays on once the chart holds points (keepCanvasStore):
    // overlapping chart windows are exposed all the time, and with the store an
    // expose is a copy. Immediate paint makes a replot draw before the next
    // direct paint can touch the store.
    auto* canvas = new RtCanvas();
    canvas->setPaintAttribute(QwtPlotCanvas::BackingStore, true);
    canvas->setKeepStore(false);
    canvas->setPaintAttribute(QwtPlotCanvas::ImmediatePaint, true);
    canvas->setFrameStyle(QFrame::Box | QFrame::Plain);
    canvas->setLineWidth(1);
    m_plot->setCanvas(canvas);
    alignCanvasToScales(m_plot);
    m_plot->enableAxis(QwtPlot::xTop, false);
    // The hidden top scale is measured with the others at every layout: it
    // gets no ticks, and so no numbers to measure.
    m_plot->setAxisScaleDiv(QwtPlot::xTop, QwtScaleDiv());
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
        m_plot->axisWidget(axis)->setColorMap(QwtInterval(), new NoColorBar());
    }

    m_grid = new QwtPlotGrid();
    m_grid->enableXMin(false);
    m_grid->enableYMin(false);
    m_grid->attach(m_plot);

    for (int c = 1; c <= kChannels; ++c) {
        auto* curve = new PenCurve(m_channels[c].buffer);
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, false);
        curve->setZ(20.0 + c);  // later channels on top
        curve->attach(m_plot);
        m_channels[c].curve = curve;
    }

    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &RtChart::flush);

    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    applyConfig();
}

RtChart::~RtChart() = default;

QwtPlot* RtChart::plot() const { return m_plot; }

// ---- pens ------------------------------------------------------------------------

void RtChart::setPen_Select(int pen) {
    if (inRange(pen, 1, kPens)) {
        m_penSel = pen;
    }
}

void RtChart::setPenColor(WinColor color) { setPenColorAt(m_penSel, color); }

void RtChart::setPenColorAt(int pen, WinColor color) {
    if (!inRange(pen, 1, kPens) || m_penColors[pen] == color) {
        return;
    }
    m_penColors[pen] = color;
    configChanged();
}

WinColor RtChart::penColorAt(int pen) const {
    return inRange(pen, 1, kPens) ? m_penColors[pen] : 0;
}

// ---- channels --------------------------------------------------------------------

void RtChart::setChn_Select(int channel) {
    if (inRange(channel, 1, kChannels)) {
        m_chnSel = channel;
    }
}

void RtChart::setChnDspWindow(int window) {
    if (inRange(window, 1, kWindows) && chn().window != window) {
        chn().window = window;
        configChanged();
    }
}

void RtChart::setChnDspPen(int pen) {
    if (inRange(pen, 1, kPens) && chn().pen != pen) {
        chn().pen = pen;
        configChanged();
    }
}

void RtChart::setChnDspMode(int mode) {
    if (mode == RtChart_CRT || mode == RtChart_ScrollRight) {
        chn().mode = mode;
    }
}

void RtChart::setChnDspStyle(int style) {
    if (style >= 0) {
        chn().style = style;
    }
}

void RtChart::setChnDspBufLen(int length) {
    if (inRange(length, 1, kMaxBufLen)) {
        chn().bufLen = length;
    }
}

void RtChart::setChnDspOffsetX(float offset) {
    if (std::isfinite(offset) && chn().offsetX != offset) {
        chn().offsetX = offset;
        configChanged();
    }
}

void RtChart::setChnDspViewport(int viewport) {
    if (viewport == 1) {
        chn().viewport = viewport;
    }
}

void RtChart::setChnDspAction(int action) {
    Channel& c = chn();
    switch (action) {
        case RtChart_ChnInitialize:
            // The buffer holds indices 0..length, as the callers' arrays do.
            c.buffer.reset(c.bufLen + 1);
            configChanged();
            break;
        case RtChart_ChnErase:
        case RtChart_ChnFlush:
            if (!c.buffer.isEmpty()) {
                c.buffer.clear();
                configChanged();
            }
            break;
        default:
            return;
    }
    keepCanvasStore();
}

void RtChart::keepCanvasStore() {
    auto* canvas = qobject_cast<RtCanvas*>(m_plot->canvas());
    if (!canvas) return;
    bool points = false;
    for (int c = 1; c <= kChannels && !points; ++c) points = !m_channels[c].buffer.isEmpty();
    if (points == canvas->keepsStore()) return;
    // New points are drawn into the store alone: a store taken afresh is
    // filled by a full redraw first.
    canvas->setKeepStore(points);
    m_needFull = true;
    scheduleFlush();
}

int RtChart::ChartData(int Chn, int nPts, FloatSpan yData, int yOffset, FloatSpan xData,
                       int xOffset) {
    if (!inRange(Chn, 1, kChannels)) {
        return kChartDataBadChannel;
    }
    if (nPts < 0) {
        return kChartDataBadCount;
    }
    if (nPts == 0) {
        return kChartDataOk;
    }
    if (yData.isNull() || xData.isNull() || yOffset < 0 || xOffset < 0 ||
        yOffset > yData.size() - nPts || xOffset > xData.size() - nPts) {
        return kChartDataBadRange;
    }
    Channel& c = m_channels[Chn];
    int dropped = 0;
    const PenArray* y = isShared(yData.array()) ? yData.array() : nullptr;
    const PenArray* x = isShared(xData.array()) ? xData.array() : nullptr;
    if (y && !x && takeTimes(xData, xOffset, nPts)) {
        x = &m_timeAxis;
    }
    const bool inPlace = c.buffer.readsInPlace();
    if (x && y) {
        dropped = c.buffer.appendInPlace(*x, xOffset, *y, yOffset, nPts);
    } else {
        std::vector<float> xs, ys;
        auto values = [](const FloatSpan& span, int offset, int n, std::vector<float>& copy) {
            if (!span.array() || offset + n <= span.array()->held()) {
                return span.data() + offset;
            }
            // Entries a pen buffer does not hold yet read 0.
            copy.resize(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) {
                copy[static_cast<size_t>(k)] = span.at(offset + k);
            }
            return static_cast<const float*>(copy.data());
        };
        dropped = c.buffer.append(values(xData, xOffset, nPts, xs),
                                  values(yData, yOffset, nPts, ys), nPts);
    }
    if (inPlace && !c.buffer.readsInPlace()) {
        // The points held were copied out of the arrays they were read in.
        ++m_stats.summaryRebuilds;
    }
    if (dropped > 0) {
        // The oldest points left the buffer but are still on the canvas.
        m_needFull = true;
    }
    m_dataPending = true;
    scheduleFlush();
    keepCanvasStore();
    return kChartDataOk;
}

bool RtChart::isShared(const PenArray* array) const {
    return array && std::find(m_shared.begin(), m_shared.end(), array) != m_shared.end();
}

void RtChart::shareArrays(const std::vector<const PenArray*>& arrays) {
    m_shared = arrays;
    for (int c = 1; c <= kChannels; ++c) {
        RtChartBuffer& buffer = m_channels[c].buffer;
        if (!buffer.readsInPlace()) {
            continue;
        }
        // A channel reads its y from a shared array, its x from one or from
        // the time axis; an array no longer shared is copied from first.
        const PenArray* y = buffer.sharedY();
        const PenArray* x = buffer.sharedX();
        if (!isShared(y) || (x != &m_timeAxis && !isShared(x))) {
            buffer.detach();
        }
    }
}

bool RtChart::takeTimes(const FloatSpan& xData, int xOffset, int n) {
    if (xData.array() || !xData.data() || xOffset + n > m_timeAxis.size()) {
        return false;
    }
    // The entries of the axis that channels read now. Only a change there is
    // one that a channel would see; entries that no channel reads any more
    // (all erased by a full redraw, or dropped) may take other times freely.
    // So the rows written again after a halving, a LOG file read back or a
    // new recording, each below the highest entry the axis ever held, cost
    // what any row costs.
    struct Run {
        int from, to;  // entries from .. to - 1
    };
    std::array<Run, kChannels> read{};
    int readers = 0;
    for (int c = 1; c <= kChannels; ++c) {
        const RtChartBuffer& b = m_channels[c].buffer;
        if (b.sharedX() == &m_timeAxis) {
            read[static_cast<size_t>(readers++)] = {b.sharedXOffset(), b.sharedXOffset() + b.size()};
        }
    }
    if (xData.data() != m_timeSource) {
        if (readers > 0) {
            return false;
        }
        m_timeSource = xData.data();
    }
    float* axis = m_timeAxis.writable(xOffset + n - 1);
    const float* times = xData.data() + xOffset;
    bool changed = false;
    for (int k = 0; k < n; ++k) {
        const int e = xOffset + k;
        // Bit for bit: a NaN time that stays NaN is no change.
        if (!changed && std::memcmp(&axis[e], &times[k], sizeof(float)) != 0) {
            for (int r = 0; r < readers; ++r) {
                changed = changed || (read[static_cast<size_t>(r)].from <= e &&
                                      e < read[static_cast<size_t>(r)].to);
            }
        }
        axis[e] = times[k];
    }
    if (changed) {
        // Times that channels already read have changed: they take them anew.
        for (int c = 1; c <= kChannels; ++c) {
            if (m_channels[c].buffer.readsFrom(&m_timeAxis)) {
                m_channels[c].buffer.refresh();
                ++m_stats.summaryRebuilds;
            }
        }
        m_needFull = true;
    }
    return true;
}

std::size_t RtChart::storageBytes() const {
    std::size_t bytes = static_cast<std::size_t>(m_timeAxis.held()) * sizeof(float);
    for (int c = 1; c <= kChannels; ++c) {
        bytes += m_channels[c].buffer.storageBytes() + m_channels[c].curve->cacheBytes();
    }
    return bytes;
}

const RtChartBuffer* RtChart::channelBuffer(int channel) const {
    return inRange(channel, 1, kChannels) ? &m_channels[channel].buffer : nullptr;
}

// ---- windows ---------------------------------------------------------------------

void RtChart::setWnd_Select(int window) {
    if (inRange(window, 1, kWindows)) {
        m_wndSel = window;
    }
}

void RtChart::setWndXmin(float value) {
    if (std::isfinite(value) && value != m_xmin) {
        m_xmin = value;
        xWindowChanged();
    }
}

void RtChart::setWndWidth(float value) {
    if (std::isfinite(value) && value != m_xwidth) {
        m_xwidth = value;
        xWindowChanged();
    }
}

void RtChart::setWndYmin(float value) {
    Window& w = m_windows[m_wndSel];
    if (std::isfinite(value) && value != w.ymin) {
        w.ymin = value;
        configChanged();
    }
}

void RtChart::setWndHeight(float value) {
    Window& w = m_windows[m_wndSel];
    if (std::isfinite(value) && value != w.height) {
        w.height = value;
        configChanged();
    }
}

void RtChart::setWindowRange(int window, double xmin, double width, double ymin, double height) {
    if (!inRange(window, 1, kWindows)) {
        return;
    }
    const int keep = m_wndSel;
    m_wndSel = window;
    setWndXmin(static_cast<float>(xmin));
    setWndWidth(static_cast<float>(width));
    setWndYmin(static_cast<float>(ymin));
    setWndHeight(static_cast<float>(height));
    m_wndSel = keep;
}

RtWindowRange RtChart::windowRange(int window) const {
    if (!inRange(window, 1, kWindows)) {
        return {};
    }
    return {m_xmin, m_xwidth, m_windows[window].ymin, m_windows[window].height};
}

float RtChart::WndX() const {
    return static_cast<float>(toData(m_wndSel, m_windows[m_wndSel].mouseTwips).x());
}

float RtChart::WndY() const {
    return static_cast<float>(toData(m_wndSel, m_windows[m_wndSel].mouseTwips).y());
}

QPointF RtChart::toData(int window, const QPointF& twips) const {
    if (!inRange(window, 1, kWindows)) {
        return {};
    }
    ensureLayout();
    // The pixel extent of the plot area as the curves are drawn, with this
    // window's current range (which may be newer than what is on the screen).
    const QPoint origin = m_plot->canvas()->mapTo(this, QPoint(0, 0));
    QwtScaleMap xm = m_plot->canvasMap(QwtPlot::xBottom);
    QwtScaleMap ym = m_plot->canvasMap(window == 2 ? QwtPlot::yRight : QwtPlot::yLeft);
    xm.setPaintInterval(xm.p1() + origin.x(), xm.p2() + origin.x());
    ym.setPaintInterval(ym.p1() + origin.y(), ym.p2() + origin.y());
    xm.setScaleInterval(m_xmin, m_xmin + saneSpan(m_xwidth));
    const Window& w = m_windows[window];
    ym.setScaleInterval(w.ymin, w.ymin + saneSpan(w.height));
    return {xm.invTransform(twips.x() / kTwipsPerPixel),
            ym.invTransform(twips.y() / kTwipsPerPixel)};
}

// ---- scales ----------------------------------------------------------------------

void RtChart::setScale_Select(int scale) {
    if (inRange(scale, 1, kScales)) {
        m_scaleSel = scale;
    }
}

void RtChart::setScaleDimension(int dimension) {
    if (dimension == RtChart_Horz || dimension == RtChart_Vert) {
        m_scaleDim = dimension;
    }
}

void RtChart::setScalePen(int pen) {
    if (inRange(pen, 1, kPens) && part().pen != pen) {
        part().pen = pen;
        configChanged();
    }
}

void RtChart::setLabelPen(int pen) {
    if (inRange(pen, 1, kPens) && part().labelPen != pen) {
        part().labelPen = pen;
        configChanged();
    }
}

void RtChart::setScalePlaces(int places) {
    if (inRange(places, 0, kMaxPlaces) && part().places != places) {
        part().places = places;
        configChanged();
    }
}

void RtChart::setScaleFactor(float factor) {
    if (std::isfinite(factor) && part().factor != factor) {
        part().factor = factor;
        configChanged();
    }
}

void RtChart::setLabelCaption(const QString& caption) {
    if (part().caption != caption) {
        part().caption = caption;
        configChanged();
    }
}

void RtChart::setScaleVisibility(int visibility) {
    if (inRange(visibility, RtChart_Hidden, RtChart_ScaleAndLabel) &&
        part().visibility != visibility) {
        part().visibility = visibility;
        configChanged();
    }
}

void RtChart::setScaleAction(int action) {
    switch (action) {
        case RtChart_ScaleInitialize:
            part().erased = false;
            configChanged();
            break;
        case RtChart_ScaleErase:
            part().erased = true;
            configChanged();
            break;
        case RtChart_ScaleChangePen:
            configChanged();
            break;
        case RtChart_ScaleChangeWindow:
            // The window setters already recorded the change; a moved X window is
            // drawn once the move adds up to a pixel.
            if (m_scaleDim == RtChart_Horz) {
                xWindowChanged();
            } else {
                configChanged();
            }
            break;
        default:
            break;
    }
}

QMargins RtChart::plotMargins() const {
    const bool left = partShown(1, RtChart_Vert);
    const bool right = partShown(2, RtChart_Vert);
    const bool bottom = partShown(1, RtChart_Horz);
    QMargins m(left ? 0 : m_marginLeft, m_marginTop, right ? 0 : m_marginRight,
               (bottom ? 0 : kMarginBottom) + m_marginBottom);
    // The end boxes of the Y scales stand above them.
    if ((left || right) && !m_endBox.isEmpty()) {
        m.setTop(std::max(m.top(), m_endBox.height() + 2));
    }
    if (bottom) {
        // The first and the last X number reach half their width beyond the
        // plot area; where no Y scale stands beside it, the margin holds them.
        const ScalePart& x = m_scales[1][RtChart_Horz];
        const RtScaleDraw numbers(x.factor, x.places);
        auto halfWidth = [&](double value) {
            return static_cast<int>(std::ceil(textWidth(numbers.text(value)) / 2)) + 1;
        };
        if (!left) m.setLeft(std::max(m.left(), halfWidth(m_xmin)));
        if (!right) m.setRight(std::max(m.right(), halfWidth(m_xmin + saneSpan(m_xwidth))));
    }
    return m;
}

bool RtChart::partShown(int scale, int dim) const {
    const ScalePart& p = m_scales[scale][dim];
    return p.visibility != RtChart_Hidden && !p.erased;
}

// ---- viewport and chart ----------------------------------------------------------

void RtChart::setViewport_Select(int viewport) {
    if (viewport == 1) {
        m_viewportSel = viewport;
    }
}

QRectF RtChart::viewportRect() const {
    ensureLayout();
    const QPoint origin = m_plot->canvas()->mapTo(this, QPoint(0, 0));
    const QwtScaleMap xm = m_plot->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap ym = m_plot->canvasMap(QwtPlot::yLeft);
    return QRectF(QPointF(origin.x() + xm.p1(), origin.y() + ym.p2()),
                  QPointF(origin.x() + xm.p2(), origin.y() + ym.p1()));
}

float RtChart::ViewportLeft() const {
    return static_cast<float>(viewportRect().left() * kTwipsPerPixel);
}

float RtChart::ViewportRight() const {
    return static_cast<float>(viewportRect().right() * kTwipsPerPixel);
}

float RtChart::ViewportTop() const {
    return static_cast<float>(viewportRect().top() * kTwipsPerPixel);
}

float RtChart::ViewportBottom() const {
    return static_cast<float>(viewportRect().bottom() * kTwipsPerPixel);
}

void RtChart::setBackColor(WinColor color) {
    if (m_backColor != color) {
        m_backColor = color;
        configChanged();
    }
}

void RtChart::setFrameColor(WinColor color) {
    if (m_frameColor != color) {
        m_frameColor = color;
        configChanged();
    }
}

void RtChart::setGridColor(WinColor color) {
    if (m_gridColor != color) {
        m_gridColor = color;
        configChanged();
    }
}

void RtChart::setGridOn(bool on) {
    if (m_gridOn != on) {
        m_gridOn = on;
        configChanged();
    }
}

void RtChart::setMarginLeft(int margin) {
    if (inRange(margin, 0, kMaxMargin) && m_marginLeft != margin) {
        m_marginLeft = margin;
        configChanged();
    }
}

void RtChart::setMarginTop(int margin) {
    if (inRange(margin, 0, kMaxMargin) && m_marginTop != margin) {
        m_marginTop = margin;
        configChanged();
    }
}

void RtChart::setMarginRight(int margin) {
    if (inRange(margin, 0, kMaxMargin) && m_marginRight != margin) {
        m_marginRight = margin;
        configChanged();
    }
}

void RtChart::setMarginBottom(int margin) {
    if (inRange(margin, 0, kMaxMargin) && m_marginBottom != margin) {
        m_marginBottom = margin;
        configChanged();
    }
}

void RtChart::setScaleEndBox(const QSize& box) {
    const QSize valid = box.isValid() ? box : QSize();
    if (m_endBox != valid) {
        m_endBox = valid;
        configChanged();
    }
}

void RtChart::setAction(int action) {
    switch (action) {
        case RtChart_Rescale:
            configChanged();
            break;
        case RtChart_CopyToClipboard:
            if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                clipboard->setImage(chartImage());
            }
            break;
        case RtChart_DisablePaint:
            m_paintEnabled = false;
            m_flushTimer.stop();
            break;
        case RtChart_EnablePaint:
            m_paintEnabled = true;
            if (m_needFull || m_dataPending || m_xPending) {
                scheduleFlush();
            }
            break;
        default:
            break;
    }
}

void RtChart::setToolTipText(const QString& text) {
    if (text == toolTip()) {
        return;
    }
    setToolTip(text);
    // A tooltip already open keeps its old text unless it is shown again.
    if (QToolTip::isVisible() && underMouse()) {
        QToolTip::showText(QCursor::pos(), text, this);
    }
}

QImage RtChart::chartImage() {
    if (m_configPending || m_needFull || m_xPending || m_dataPending) {
        fullReplot();
    }
    return grab().toImage();
}

// ---- drawing ---------------------------------------------------------------------

void RtChart::configChanged() {
    m_configPending = true;
    m_needFull = true;
    scheduleFlush();
}

void RtChart::xWindowChanged() {
    m_xPending = true;
    scheduleFlush();
}

void RtChart::scheduleFlush() {
    if (!m_paintEnabled || m_flushTimer.isActive()) {
        return;
    }
    if (m_flushRequest) {
        m_flushRequest();
        return;
    }
    const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : kMinFlushIntervalMs;
    m_flushTimer.start(static_cast<int>(std::max<qint64>(0, kMinFlushIntervalMs - since)));
}

void RtChart::flush() {
    m_flushTimer.stop();
    if (!m_paintEnabled) {
        return;
    }
    m_sinceFlush.restart();
    if (!isVisible()) {
        // Nothing to paint on; the first paint after showing draws the canvas afresh.
        if (m_configPending) {
            applyConfig();
        } else if (m_xPending) {
            applyXWindow();
        }
        if (m_needFull || m_dataPending) {
            if (auto* canvas = qobject_cast<QwtPlotCanvas*>(m_plot->canvas())) {
                canvas->invalidateBackingStore();
            }
            m_needFull = false;
            m_dataPending = false;
        }
        return;
    }
    if (m_needFull || (m_xPending && xShiftVisible())) {
        fullReplot();
        return;
    }
    if (m_dataPending) {
        m_dataPending = false;
        paintNewPoints();
    }
}

void RtChart::replotNow() {
    m_flushTimer.stop();
    fullReplot();
    m_sinceFlush.restart();
}

bool RtChart::xShiftVisible() const {
    const QwtScaleDiv& shown = m_plot->axisScaleDiv(QwtPlot::xBottom);
    const double span = saneSpan(m_xwidth);
    if (std::abs(shown.range() - span) > 1e-9 * span) {
        return true;
    }
    const double pixels = m_plot->canvas()->contentsRect().width();
    return std::abs(static_cast<double>(m_xmin) - shown.lowerBound()) * pixels / span >= 1.0;
}

void RtChart::fullReplot() {
    // Settings go to the Qwt objects only when they changed (scale draws,
    // fonts and layout cost more than drawing the curves); a moved X window
    // needs its scale alone.
    ensureLayout();
    if (m_xPending) {
        applyXWindow();
    }
    m_needFull = false;
    m_dataPending = false;
    // With immediate paint this draws now when shown; canvasDrawn() then records
    // that every point held is on the canvas.
    m_plot->replot();
    ++m_stats.fullReplots;
}

void RtChart::canvasDrawn() {
    for (int c = 1; c <= kChannels; ++c) {
        m_channels[c].paintedSerial = m_channels[c].buffer.endSerial();
    }
}

void RtChart::paintNewPoints() {
    auto* canvas = qobject_cast<QwtPlotCanvas*>(m_plot->canvas());
    if (!canvas || !canvas->backingStore() || canvas->backingStore()->isNull()) {
        return;  // a paint from scratch is on its way and draws everything
    }
    for (int c = 1; c <= kChannels; ++c) {
        const Channel& ch = m_channels[c];
        if (ch.buffer.endSerial() > ch.paintedSerial && ch.paintedSerial < ch.buffer.beginSerial()) {
            fullReplot();  // points that were never drawn have left already
            return;
        }
    }
    // The new pieces of all channels go into the canvas's backing store with
    // one painter, as Qwt's direct painter would draw them one by one; the
    // window system then gets the changed area with the other charts' in one
    // paint, instead of a paint of its own for every channel.
    const QwtScaleMap xm = m_plot->canvasMap(QwtPlot::xBottom);
    const QRect contents = canvas->contentsRect();
    QPainter painter;
    QRect painted;
    for (int c = 1; c <= kChannels; ++c) {
        Channel& ch = m_channels[c];
        const RtChartBuffer& buf = ch.buffer;
        if (buf.endSerial() <= ch.paintedSerial) {
            continue;
        }
        // Starting one point back joins the new piece to the line already drawn.
        const int from = std::max(0, static_cast<int>(ch.paintedSerial - buf.beginSerial()) - 1);
        const int to = buf.size() - 1;
        ch.paintedSerial = buf.endSerial();
        if (to <= from || !ch.curve->isVisible()) {
            continue;
        }
        const QwtScaleMap ym = m_plot->canvasMap(ch.curve->yAxis());
        double left = 0, right = -1, top = 0, bottom = -1;
        bool any = false;
        for (int i = from; i <= to; ++i) {
            const double px = xm.transform(buf.x(i) + ch.offsetX);
            const double py = ym.transform(buf.y(i));
            if (!std::isfinite(px) || !std::isfinite(py)) {
                continue;
            }
            if (!any) {
                left = right = px;
                top = bottom = py;
                any = true;
            } else {
                left = std::min(left, px);
                right = std::max(right, px);
                top = std::min(top, py);
                bottom = std::max(bottom, py);
            }
        }
        if (!any) {
            continue;
        }
        // Widened by the pen: a flat piece would otherwise get a clip of zero height.
        const int pad = 2 + static_cast<int>(std::ceil(ch.curve->pen().widthF()));
        const QRect clip = QRectF(QPointF(left, top), QPointF(right, bottom))
                               .toAlignedRect()
                               .adjusted(-pad, -pad, pad, pad) &
                           contents;
        if (clip.isEmpty()) {
            continue;
        }
        if (!painter.isActive()) painter.begin(const_cast<QPixmap*>(canvas->backingStore()));
        painter.setClipRegion(clip);
        painter.setRenderHint(QPainter::Antialiasing,
                              ch.curve->testRenderHint(QwtPlotItem::RenderAntialiased));
        ch.curve->drawSeries(&painter, xm, ym, contents, from, to);
        painted |= clip;
        ++m_stats.directPaints;
    }
    if (painter.isActive()) {
        painter.end();
        canvas->update(painted);
    }
}

void RtChart::ensureLayout() const {
    auto* self = const_cast<RtChart*>(this);
    if (m_configPending) {
        // Lays the plot out for the current size too.
        self->m_plot->setGeometry(rect());
        self->applyConfig();
    } else if (m_plot->geometry() != rect()) {
        self->m_plot->setGeometry(rect());
        self->m_plot->updateLayout();
        self->fitAxes();
    }
}

void RtChart::applyConfig() {
    m_configPending = false;
    m_xPending = false;
    m_textWidths.clear();  // the screen (and with it the font's metrics) may have changed
    const QPalette pal = palette();
    auto penColor = [&](int pen) { return colorFromWin(m_penColors[pen], pal); };

    const QColor back = colorFromWin(m_backColor, pal);
    QPalette plotPalette = m_plot->palette();
    plotPalette.setColor(QPalette::Window, back);
    m_plot->setPalette(plotPalette);
    m_plot->setCanvasBackground(back);
    QWidget* canvas = m_plot->canvas();
    QPalette canvasPalette = canvas->palette();
    canvasPalette.setColor(QPalette::WindowText, colorFromWin(m_frameColor, pal));
    canvas->setPalette(canvasPalette);

    // Scale 1's X part is the X scale under the plot; scale 2's X part describes
    // the same shared X range and is kept for the callers only.
    struct AxisPart {
        int axis;
        int scale;
        int dim;
        int margin;
    };
    const AxisPart axes[] = {{QwtPlot::xBottom, 1, RtChart_Horz, kMarginBottom},
                             {QwtPlot::yLeft, 1, RtChart_Vert, m_marginLeft},
                             {QwtPlot::yRight, 2, RtChart_Vert, m_marginRight}};
    for (const AxisPart& a : axes) {
        const ScalePart& p = m_scales[a.scale][a.dim];
        const bool shown = partShown(a.scale, a.dim);
        m_plot->enableAxis(a.axis, shown);
        const bool withLabel = (p.visibility & RtChart_LabelOnly) != 0 && !p.caption.isEmpty();

        QwtScaleWidget* widget = m_plot->axisWidget(a.axis);
        installScaleDraw(a.axis, p, a.margin);
        m_plot->setAxisFont(a.axis, m_font);

        QPalette axisPalette = widget->palette();
        axisPalette.setColor(QPalette::Text, penColor(p.pen));
        axisPalette.setColor(QPalette::WindowText, penColor(p.pen));
        widget->setPalette(axisPalette);

        QwtText title = scaleText(withLabel ? p.caption : QString());
        title.setFont(m_font);
        title.setColor(penColor(p.labelPen));
        m_plot->setAxisTitle(a.axis, title);
    }
    m_plot->setContentsMargins(plotMargins());

    m_plot->setAxisScaleDiv(QwtPlot::xBottom,
                            roundDivision(m_xmin, saneSpan(m_xwidth), m_scales[1][RtChart_Horz].factor,
                                          m_scales[1][RtChart_Horz].places));
    m_plot->setAxisScaleDiv(QwtPlot::yLeft,
                            evenDivision(m_windows[1].ymin, saneSpan(m_windows[1].height)));
    m_plot->setAxisScaleDiv(QwtPlot::yRight,
                            evenDivision(m_windows[2].ymin, saneSpan(m_windows[2].height)));

    m_grid->setVisible(m_gridOn);
    m_grid->setMajorPen(colorFromWin(m_gridColor, pal), 0.0, Qt::SolidLine);
    // The grid follows the left scale, or the right one when only that is shown.
    const bool gridRight = !partShown(1, RtChart_Vert) && partShown(2, RtChart_Vert);
    m_grid->setAxes(QwtPlot::xBottom, gridRight ? QwtPlot::yRight : QwtPlot::yLeft);

    for (int c = 1; c <= kChannels; ++c) {
        Channel& ch = m_channels[c];
        ch.curve->setPen(penColor(ch.pen), 0.0);
        ch.curve->setAxes(QwtPlot::xBottom, ch.window == 2 ? QwtPlot::yRight : QwtPlot::yLeft);
        ch.curve->setOffsetX(ch.offsetX);
    }

    m_plot->updateAxes();
    m_plot->updateLayout();
    fitAxes();
}

void RtChart::installScaleDraw(int axis, const ScalePart& p, int margin) {
    const bool withScale = (p.visibility & RtChart_ScaleOnly) != 0;
    const bool withLabel = (p.visibility & RtChart_LabelOnly) != 0 && !p.caption.isEmpty();
    const QwtScaleWidget* widget = m_plot->axisWidget(axis);
    auto* draw = new RtScaleDraw(p.factor, p.places);
    // No axis lines: the frame of the plot area is the line.
    draw->enableComponent(QwtAbstractScaleDraw::Backbone, false);
    draw->enableComponent(QwtAbstractScaleDraw::Ticks, withScale);
    draw->enableComponent(QwtAbstractScaleDraw::Labels, withScale);
    const int titleRoom = withLabel ? QFontMetrics(m_font).height() + widget->spacing() : 0;
    draw->setMinimumExtent(std::max(0, margin - widget->margin() - titleRoom));
    m_plot->setAxisScaleDraw(axis, draw);
}

void RtChart::applyXWindow() {
    m_xPending = false;
    // Qwt lays a scale out from where its last layout left it, so a scale
    // moved step by step can come to stand a pixel away from where a full
    // set-up puts it: the X scale starts from a new draw, as in a set-up.
    installScaleDraw(QwtPlot::xBottom, m_scales[1][RtChart_Horz], kMarginBottom);
    m_plot->setAxisScaleDiv(QwtPlot::xBottom,
                            roundDivision(m_xmin, saneSpan(m_xwidth), m_scales[1][RtChart_Horz].factor,
                                          m_scales[1][RtChart_Horz].places));
    // The steps of a full set-up that a moved window touches, in its order,
    // so that the scale stands where a full set-up puts it: the division to
    // the scale draw (the plot hands it over only here or when it replots),
    // the margins for the numbers at the scale's ends, the layout for the
    // new numbers, then the numbers and labels fitted to that layout. The
    // texts measured are mostly the last window's (scaleText).
    m_plot->updateAxes();
    m_plot->setContentsMargins(plotMargins());
    m_plot->updateLayout();
    fitAxes();
    // The scale asked for a layout when it took the division; it has had it.
    QCoreApplication::removePostedEvents(m_plot, QEvent::LayoutRequest);
}

// ---- events ----------------------------------------------------------------------

RtHit RtChart::hitTest(const QPoint& pixel) const {
    ensureLayout();
    if (const int channel = hitChannel(pixel)) {
        return {kObjChannel, channel, 0};
    }
    return hitScale(pixel);
}

int RtChart::hitChannel(const QPoint& pixel) const {
    const QWidget* canvas = m_plot->canvas();
    const QPointF q = QPointF(pixel - canvas->mapTo(this, QPoint(0, 0)));
    if (!canvas->rect().contains(q.toPoint())) {
        return 0;
    }
    const QwtScaleMap xm = m_plot->canvasMap(QwtPlot::xBottom);
    const double a = xm.invTransform(q.x() - kHitTolerancePx);
    const double b = xm.invTransform(q.x() + kHitTolerancePx);
    double best = kHitTolerancePx + 1e-9;
    int bestChannel = 0;
    for (int c = 1; c <= kChannels; ++c) {
        const Channel& ch = m_channels[c];
        const RtChartBuffer& buf = ch.buffer;
        if (buf.isEmpty() || !ch.curve->isVisible()) {
            continue;
        }
        const QwtScaleMap ym = m_plot->canvasMap(ch.curve->yAxis());
        int from = 0;
        int to = buf.size() - 1;
        ch.curve->visibleRange(std::min(a, b), std::max(a, b), from, to);
        QPointF previous;
        bool havePrevious = false;
        for (int i = from; i <= to; ++i) {
            const QPointF p(xm.transform(buf.x(i) + ch.offsetX), ym.transform(buf.y(i)));
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
                havePrevious = false;
                continue;
            }
            const double d = pointToSegment(q, havePrevious ? previous : p, p);
            if (d < best) {
                best = d;
                bestChannel = c;
            }
            previous = p;
            havePrevious = true;
        }
    }
    return bestChannel;
}

RtHit RtChart::hitScale(const QPoint& pixel) const {
    struct AxisHit {
        int axis;
        int scale;
        int position;
    };
    const AxisHit axes[] = {
        {QwtPlot::xBottom, 1, 0}, {QwtPlot::yLeft, 1, 1}, {QwtPlot::yRight, 2, 1}};
    for (const AxisHit& a : axes) {
        if (!m_plot->axisEnabled(a.axis)) {
            continue;
        }
        const QwtScaleWidget* widget = m_plot->axisWidget(a.axis);
        const QPoint local = widget->mapFrom(this, pixel);
        if (!widget->rect().contains(local)) {
            continue;
        }
        // Distance from the plot-area side of the scale: the numbers sit next to the
        // plot area, the label beyond them.
        int depth = local.y();
        if (a.axis == QwtPlot::yLeft) {
            depth = widget->width() - 1 - local.x();
        } else if (a.axis == QwtPlot::yRight) {
            depth = local.x();
        }
        const double scaleDepth = widget->margin() + widget->scaleDraw()->extent(widget->font()) +
                                  widget->spacing() / 2.0;
        const bool onLabel = !widget->title().isEmpty() && depth > scaleDepth;
        return {onLabel ? kObjScaleLabel : kObjScale, a.scale, a.position};
    }
    return {};
}

void RtChart::emitMouse(int which, QMouseEvent* event, int button) {
    const RtHit hit = m_hitTest ? hitTest(event->pos()) : RtHit{};
    const int shift = shiftMask(event->modifiers());
    const float x = static_cast<float>(event->localPos().x() * kTwipsPerPixel);
    const float y = static_cast<float>(event->localPos().y() * kTwipsPerPixel);
    switch (which) {
        case 0:
            emit MouseDown(button, shift, x, y, hit.obj, hit.position, hit.objType);
            break;
        case 1:
            emit MouseMove(button, shift, x, y, hit.obj, hit.position, hit.objType);
            break;
        default:
            emit MouseUp(button, shift, x, y, hit.obj, hit.position, hit.objType);
            break;
    }
}

void RtChart::mousePressEvent(QMouseEvent* event) {
    emitMouse(0, event, buttonMask(event->button()));
    event->accept();
}

void RtChart::mouseMoveEvent(QMouseEvent* event) {
    emitMouse(1, event, buttonMask(event->buttons()));
    event->accept();
}

void RtChart::mouseReleaseEvent(QMouseEvent* event) {
    emitMouse(2, event, buttonMask(event->button()));
    event->accept();
}

void RtChart::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is reported as DblClick alone; its
    // release still comes as MouseUp.
    emit DblClick();
    event->accept();
}

void RtChart::keyPressEvent(QKeyEvent* event) {
    const int code = virtualKeyCode(event->key());
    if (code == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    emit KeyDown(code, shiftMask(event->modifiers()));
    event->accept();
}

void RtChart::resizeEvent(QResizeEvent* event) {
    m_plot->setGeometry(rect());
    // The scales fit themselves to the new room; a pending change of settings
    // does that when it is applied.
    if (!m_configPending) fitAxes();
    QWidget::resizeEvent(event);
}

void RtChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // System colours of the pens, grid and background follow the palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        configChanged();
    }
}

void RtChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_needFull || m_dataPending || m_xPending) {
        scheduleFlush();
    }
}

}  // namespace charts
