#pragma once

#include <QtGlobal>
#include <array>
#include <optional>

namespace charts {

// Window-free rules of the chart scaling: decimal places of the scales, the
// growth of the X window as data arrive, the tidy Y range, and the extremes of
// the pen buffers that the automatic scaling fits a chart to. Window values are
// Singles as the chart control holds them.

// Decimal places of a Y scale of height H: max(0, trunc(2.999 - log10 H)), so
// the count drops by one just below each power of ten. Nothing for a height
// that is not positive (the places then stay as they are).
std::optional<int> yScalePlaces(float height);

// Decimal places of the X scale of a window `width` wide whose numbers are
// shown times `factor`: max(0, trunc(log10((1 / width) / factor) + 1.999)).
// Nothing when width or factor give no logarithm.
std::optional<int> xScalePlaces(float width, float factor);

// The width (in minutes) to which a time window starting at `xmin` grows so
// that it reaches the row at `newest`: the span to the newest row in display
// units (minutes times `factor`) rounded up to a whole multiple of the power of
// ten below it, so that full redraws stay rare. The window always ends at or
// past `newest`. Nothing when the span or the factor is not positive.
std::optional<double> grownTimeWidth(float xmin, float newest, float factor);

// Start of the scrolling X window of width `width`: its end lies 1 % of the
// width past `previousRowTime`.
double scrollWindowStart(float previousRowTime, float width);

// The lowest bottom and highest top a Y window has taken in; only widens.
struct YBounds {
    float bottom = 0.0f;
    float top = 1.0f;
};

struct YWindow {
    double bottom = 0.0;
    double height = 0.0;
};

// Lowest and highest of a set of values (the newest values of the pens on an
// axis).
struct ValueRange {
    float min = 0.0f;
    float max = 0.0f;
};

// The tidy range of a Y window (bottom `wndYmin`, height `wndHeight`) once it
// reached beyond `bounds`, which it widens first. The height becomes a whole
// multiple of a power of ten (an excess below a thousandth of it dropped), the
// bottom a multiple of a fifth of the height at or below the lowest bottom.
// When that range would leave a `newest` value outside, the range is made
// from the lowest bottom to the highest top instead, rounded up by the same
// steps until it holds them all. Nothing when the window stays within `bounds`
// or gives no range.
std::optional<YWindow> tidyYWindow(YBounds& bounds, float wndYmin, float wndHeight,
                                   const std::optional<ValueRange>& newest = std::nullopt);

// Lowest and highest finite value of entries 1..n of a series, kept between
// calls so that a series that only grew is scanned from where the last call
// stopped. The cache is dropped when the series, its key (what the values are
// computed from) or a shorter n says the values were rewritten, when the
// entries that held the cached extremes changed, or when told so (rewritten).
// Not-finite values take no part: the chart control refuses them as limits.
class SeriesExtremes {
public:
    struct Range {
        float min = 0.0f;
        float max = 0.0f;
        bool any = false;  // some entry 1..n was finite
    };

    Range over(const float* series, int n, quint64 key = 0);
    // Entries from `first` on were written anew.
    void rewritten(int first) {
        if (first <= m_upTo) invalidate();
    }
    void invalidate() { m_upTo = 0; }
    // Entries 1..covered() are in the cache.
    int covered() const { return m_upTo; }
    // How many calls scanned the series from entry 1.
    int fullScans() const { return m_fullScans; }

private:
    void take(const float* series, int from, int to);

    const float* m_series = nullptr;
    quint64 m_key = 0;
    int m_upTo = 0;
    Range m_range;
    int m_minAt = 0;
    int m_maxAt = 0;
    int m_fullScans = 0;
};

// The extremes a chart window keeps: one per pen buffer and one of the row
// times.
struct ChartExtremes {
    static constexpr int kPens = 4;
    std::array<SeriesExtremes, kPens> pens;
    SeriesExtremes time;

    // Rows from `first` on were written into the pens of `penMask` (bit p for
    // pen p) and into the row times.
    void rowsWritten(unsigned penMask, int first);
    void invalidateAll();
};

}  // namespace charts
