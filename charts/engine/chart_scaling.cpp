#include "charts/engine/chart_scaling.h"

#include <algorithm>
#include <cmath>

namespace charts {

namespace {

// Power-of-ten steps beyond which a tidy range gives up rounding.
constexpr int kMaxWidenSteps = 64;

// Whether a window, as the chart control holds it (Singles), shows every value
// of `r`; a rounding error of a millionth of the height does not count.
bool shows(const YWindow& w, const ValueRange& r) {
    const float bottom = static_cast<float>(w.bottom);
    const float top = bottom + static_cast<float>(w.height);
    const double slack = w.height * 1e-6;
    return r.min >= bottom - slack && r.max <= top + slack;
}

// The tidy range from the lowest bottom to the highest top, both widened by
// `r`: the height a whole multiple of the power of ten below the span, the
// bottom a multiple of a fifth of the height at or below the lowest value.
YWindow coveringWindow(const YBounds& bounds, const ValueRange& r) {
    const double lo = std::min<double>(bounds.bottom, r.min);
    const double hi = std::max<double>(bounds.top, r.max);
    double span = hi - lo;
    if (!(span > 0.0)) span = 1.0;
    const double p = std::pow(10.0, std::floor(std::log10(span)));
    double height = std::ceil(span / p) * p;
    const ValueRange all{static_cast<float>(lo), static_cast<float>(hi)};
    for (int i = 0; i < kMaxWidenSteps; ++i) {
        const double s = height / 5.0;
        const YWindow w{std::floor(lo / s) * s, height};
        if (shows(w, all)) return w;
        height += p;
    }
    return {lo, span};
}

}  // namespace

std::optional<int> yScalePlaces(float height) {
    if (!(height > 0.0f) || !std::isfinite(height)) return std::nullopt;
    const double x = std::log(1.0 / static_cast<double>(height)) / std::log(10.0) + 2.999;
    return std::max(static_cast<int>(std::trunc(x)), 0);
}

std::optional<int> xScalePlaces(float width, float factor) {
    if (!(width > 0.0f) || !std::isfinite(width)) return std::nullopt;
    const float inverse = 1.0f / width;
    const double q = static_cast<double>(inverse) / static_cast<double>(factor);
    if (!(q > 0.0) || !std::isfinite(q)) return std::nullopt;
    return std::max(static_cast<int>(std::trunc(std::log10(q) + 1.999)), 0);
}

std::optional<double> grownTimeWidth(float xmin, float newest, float factor) {
    const float span = newest - xmin;
    const float s = span * factor;
    if (!(s > 0.0f) || !std::isfinite(s) || !(factor > 0.0f)) return std::nullopt;
    const double p = std::pow(10.0, std::trunc(std::log10(static_cast<double>(s))));
    double multiple = std::trunc(s / p + 0.999);
    // An excess below a thousandth of p would leave the newest row outside and
    // grow the window again at every row until the excess passes it.
    if (multiple * p < s) multiple += 1.0;
    double width = multiple * p / factor;
    for (int i = 0; i < 3 && xmin + static_cast<float>(width) < newest; ++i) {
        multiple += 1.0;
        width = multiple * p / factor;
    }
    return width;
}

double scrollWindowStart(float previousRowTime, float width) {
    const double w = width;
    return (static_cast<double>(previousRowTime) - w) + 0.01 * w;
}

std::optional<YWindow> tidyYWindow(YBounds& bounds, float wndYmin, float wndHeight,
                                   const std::optional<ValueRange>& newest) {
    if (!std::isfinite(wndYmin) || !std::isfinite(wndHeight)) return std::nullopt;
    bool widened = false;
    if (wndYmin < bounds.bottom) {
        bounds.bottom = wndYmin;
        widened = true;
    }
    const float top = wndYmin + wndHeight;
    if (top > bounds.top) {
        bounds.top = top;
        widened = true;
    }
    if (!widened) return std::nullopt;

    // The span from the window's own bottom to the highest top, rounded up to a
    // whole multiple of a power of ten; the bottom follows the lowest bottom.
    const double span = static_cast<double>(bounds.top) - static_cast<double>(wndYmin);
    if (!(span > 0.0) || !std::isfinite(span)) return std::nullopt;
    const double p = std::pow(10.0, std::trunc(std::log(span) / std::log(10.0)));
    const double height = std::trunc(span / p + 0.999) * p;
    const double s = height / 5.0;
    const YWindow w{std::trunc((static_cast<double>(bounds.bottom) + height) / s) * s - height,
                    height};
    if (!newest || shows(w, *newest)) return w;
    return coveringWindow(bounds, *newest);
}

// ---- extremes --------------------------------------------------------------------

SeriesExtremes::Range SeriesExtremes::over(const float* series, int n, quint64 key) {
    if (!series || n < 1) {
        invalidate();
        return {};
    }
    bool fresh = m_upTo == 0 || series != m_series || key != m_key || n < m_upTo;
    if (!fresh && m_range.any &&
        (series[m_minAt] != m_range.min || series[m_maxAt] != m_range.max)) {
        fresh = true;
    }
    if (fresh) {
        m_series = series;
        m_key = key;
        m_range = {};
        ++m_fullScans;
        take(series, 1, n);
    } else if (n > m_upTo) {
        take(series, m_upTo + 1, n);
    }
    m_upTo = n;
    return m_range;
}

void SeriesExtremes::take(const float* series, int from, int to) {
    float lo = m_range.min;
    float hi = m_range.max;
    int loAt = m_minAt;
    int hiAt = m_maxAt;
    bool any = m_range.any;
    for (int i = from; i <= to; ++i) {
        const float v = series[i];
        if (!std::isfinite(v)) continue;
        if (!any) {
            lo = hi = v;
            loAt = hiAt = i;
            any = true;
            continue;
        }
        if (v < lo) {
            lo = v;
            loAt = i;
        }
        if (v > hi) {
            hi = v;
            hiAt = i;
        }
    }
    m_range = {lo, hi, any};
    m_minAt = loAt;
    m_maxAt = hiAt;
}

void ChartExtremes::rowsWritten(unsigned penMask, int first) {
    for (int p = 0; p < kPens; ++p) {
        if (penMask & (1u << p)) pens[static_cast<std::size_t>(p)].rewritten(first);
    }
    time.rewritten(first);
}

void ChartExtremes::invalidateAll() {
    for (SeriesExtremes& e : pens) e.invalidate();
    time.invalidate();
}

}  // namespace charts
