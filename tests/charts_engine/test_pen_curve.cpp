#include <gtest/gtest.h>
#include <qwt_scale_map.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "charts/engine/decimator.h"
#include "charts/engine/pen_curve.h"

namespace charts {
namespace {

struct Case {
    const char* name;
    int points;
    int capacity;      // smaller than points: the ring has wrapped
    double columns;    // pixel width of the x window
    double gapChance;  // NaN readings
    bool align;
    bool reversed;  // x runs right to left
    double offset;  // the channel's x offset
    double window;  // share of the points in the x window
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Times on x (steady, with the odd repeated time of a halved buffer), a random
// walk with one-sample spikes and gaps on y.
void fill(RtChartBuffer& b, const Case& c, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> step(0.0f, 1.0f);
    float y = 0.0f;
    float t = 0.0f;
    for (int i = 0; i < c.points; ++i) {
        if (unit(rng) > 0.001f) t += 1.0f / 60.0f;
        y += step(rng);
        float shown = unit(rng) < 0.002f ? y + (unit(rng) < 0.5f ? -200.0f : 200.0f) : y;
        if (unit(rng) < c.gapChance) shown = std::numeric_limits<float>::quiet_NaN();
        b.append(t, shown);
    }
}

class PenCurveSummary : public ::testing::TestWithParam<Case> {};

// What a redraw keeps, read from the block summary, against the decimator fed
// with every point of the window: the same vertices and the same lines.
TEST_P(PenCurveSummary, KeepsTheVerticesOfTheWalkOverEveryPoint) {
    const Case& c = GetParam();
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        RtChartBuffer buffer(c.capacity);
        fill(buffer, c, seed);
        PenCurve curve(buffer);
        curve.setOffsetX(c.offset);

        const double first = buffer.x(0) + c.offset;
        const double width = (buffer.x(buffer.size() - 1) - buffer.x(0)) * c.window;
        const double start =
            first + (buffer.x(buffer.size() - 1) - buffer.x(0)) * 0.3 * (1.0 - c.window);
        QwtScaleMap xMap, yMap;
        xMap.setScaleInterval(start, start + width);
        xMap.setPaintInterval(c.reversed ? c.columns : 0.0, c.reversed ? 0.0 : c.columns);
        yMap.setScaleInterval(-150.0, 150.0);
        yMap.setPaintInterval(400.0, 0.0);
        int from = 0, to = buffer.size() - 1;
        curve.visibleRange(start, start + width, from, to);

        Decimator summary;
        curve.decimate(xMap, yMap, from, to, c.align, summary);

        Decimator every;
        every.clear(c.align);
        const double xk = (xMap.p2() - xMap.p1()) / (xMap.s2() - xMap.s1());
        const double yk = (yMap.p2() - yMap.p1()) / (yMap.s2() - yMap.s1());
        const double xs1 = xMap.s1() - c.offset;
        for (int i = from; i <= to; ++i) {
            every.add(xMap.p1() + (buffer.x(i) - xs1) * xk,
                      yMap.p1() + (buffer.y(i) - yMap.s1()) * yk);
        }
        every.finish();

        ASSERT_EQ(summary.lineEnds(), every.lineEnds());
        ASSERT_EQ(summary.points(), every.points());
        // Dense enough that the summary was read, not every point.
        EXPECT_LT(summary.points().size(), (to - from + 1) / 4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PenCurveSummary,
    ::testing::Values(Case{"FullBuffer", 28801, 28801, 700, 0.0, true, false, 0.0, 1.0},
                      Case{"Wrapped", 40000, 28801, 700, 0.0, true, false, 0.0, 1.0},
                      Case{"Unaligned", 28801, 28801, 700, 0.0, false, false, 0.0, 1.0},
                      Case{"WithGaps", 28801, 28801, 700, 0.002, true, false, 0.0, 1.0},
                      Case{"NarrowWindow", 28801, 28801, 300, 0.0, true, false, 0.0, 1.0},
                      Case{"PartWindowWithOffset", 28801, 28801, 500, 0.001, true, false, 2.5, 0.4},
                      Case{"RightToLeft", 28801, 28801, 650, 0.0, true, true, 0.0, 1.0},
                      Case{"HundredPerColumn", 30000, 30000, 300, 0.0, true, false, 0.0, 1.0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

std::vector<QPoint> inked(const QImage& image) {
    std::vector<QPoint> found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qRed(image.pixel(x, y)) > 128 && qGreen(image.pixel(x, y)) < 128) {
                found.emplace_back(x, y);
            }
        }
    }
    return found;
}

// The line set into the canvas's pixels against the painter's own line of the
// same vertices (an image the pixels are not written into directly), both
// clipped as the canvas clips: every pixel of one lies on or next to a pixel
// of the other.
TEST(PenCurveDirect, PixelsMatchThePaintersLine) {
    const Case c{"", 28801, 28801, 600, 0.001, true, false, 0.0, 1.0};
    RtChartBuffer buffer(c.capacity);
    fill(buffer, c, 5);
    PenCurve curve(buffer);
    curve.setPen(QColor(Qt::red), 0.0);
    QwtScaleMap xMap, yMap;
    xMap.setScaleInterval(buffer.x(0), buffer.x(buffer.size() - 1));
    xMap.setPaintInterval(0.0, 600.0);
    yMap.setScaleInterval(-150.0, 150.0);
    yMap.setPaintInterval(400.0, 0.0);

    QImage direct(620, 420, QImage::Format_RGB32);
    QImage painted(620, 420, QImage::Format_RGB888);  // not written directly
    for (QImage* image : {&direct, &painted}) {
        image->fill(Qt::white);
        QPainter p(image);
        p.translate(10, 10);
        p.setClipRect(QRect(0, 0, 600, 400));  // as the canvas clips its items
        curve.drawSeries(&p, xMap, yMap, QRectF(0, 0, 600, 400), 0, -1);
    }
    const std::vector<QPoint> a = inked(direct),
                              b = inked(painted.convertToFormat(QImage::Format_RGB32));
    ASSERT_GT(a.size(), 1000u);
    EXPECT_NEAR(static_cast<double>(a.size()), static_cast<double>(b.size()), 0.05 * b.size());
    auto near = [](const std::vector<QPoint>& pts, const QImage& other) {
        int far = 0;
        for (const QPoint& q : pts) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const QPoint r = q + QPoint(dx, dy);
                    found = other.rect().contains(r) && qRed(other.pixel(r)) > 128 &&
                            qGreen(other.pixel(r)) < 128;
                }
            far += found ? 0 : 1;
        }
        return far;
    };
    EXPECT_EQ(near(a, painted), 0);
    EXPECT_EQ(near(b, direct), 0);
    // Nothing outside the clip: the margin the painter was moved by stays white.
    for (const QPoint& q : a) {
        EXPECT_TRUE(QRect(10, 10, 600, 400).contains(q)) << q.x() << "," << q.y();
    }
}

// ---- kept columns ------------------------------------------------------------

// One step of a redraw scenario: points appended, then the view the redraw
// uses (x window start and width in points, y window).
struct Step {
    int append;
    double xStart, xWidth;
    double yLo, yHi;
};

struct CacheCase {
    const char* name;
    int capacity;
    bool inPlace;       // points read in place from pen buffers, not copied
    bool xy;            // x wanders back and forth (X-Y mode)
    float noise;        // of the slow signal's values; 0: a staircase, a step per column
    double gapChance;   // NaN readings
    double spikeChance;
    std::vector<Step> steps;
};

void PrintTo(const CacheCase& c, std::ostream* os) { *os << c.name; }

class PenCurveKeptColumns : public ::testing::TestWithParam<CacheCase> {};

// A curve that keeps its columns between redraws against one that walks all
// points at every redraw (the drawing without kept columns): pixel for pixel
// the same after every step, whether points arrived one or many at a time,
// the buffer dropped its oldest, or the view moved or was rescaled.
TEST_P(PenCurveKeptColumns, RedrawsSetTheSamePixelsAsAWalkOverAllPoints) {
    const CacheCase& c = GetParam();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> noise(0.0f, std::max(c.noise, 1e-6f));
    const float nan = std::numeric_limits<float>::quiet_NaN();

    RtChartBuffer buffer(c.capacity);
    PenArray xs(c.capacity), ys(c.capacity);
    PenCurve kept(buffer), walked(buffer);
    walked.setColumnCache(false);
    for (PenCurve* curve : {&kept, &walked}) curve->setPen(QColor(Qt::red), 0.0);

    QImage a(640, 420, QImage::Format_RGB32), b(640, 420, QImage::Format_RGB32);
    const QRect canvas(10, 10, 600, 400);
    int next = 0;
    float xyX = 0.0f;
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
        const Step& step = c.steps[k];
        SCOPED_TRACE(k);
        std::vector<float> x(static_cast<size_t>(step.append)), y(x.size());
        for (int i = 0; i < step.append; ++i, ++next) {
            // With 10 points a column the staircase's steps lie between columns.
            float v = c.noise > 0.0f ? std::sin(next / 400.0f) + noise(rng)
                                     : static_cast<float>((next + 5) / 10 % 5) * 0.6f - 1.2f;
            if (unit(rng) < c.spikeChance) v += unit(rng) < 0.5f ? -3.0f : 3.0f;
            if (unit(rng) < c.gapChance) v = nan;
            xyX += c.xy ? (unit(rng) - 0.45f) * 4.0f : 1.0f;
            x[static_cast<size_t>(i)] = c.xy ? xyX : static_cast<float>(next);
            y[static_cast<size_t>(i)] = v;
        }
        if (c.inPlace) {
            const int first = buffer.isEmpty() ? 0 : next - step.append;
            for (int i = 0; i < step.append; ++i) {
                xs.set(first + i, x[static_cast<size_t>(i)]);
                ys.set(first + i, y[static_cast<size_t>(i)]);
            }
            buffer.appendInPlace(xs, first, ys, first, step.append);
        } else {
            buffer.append(x.data(), y.data(), step.append);
        }

        QwtScaleMap xMap, yMap;
        xMap.setScaleInterval(step.xStart, step.xStart + step.xWidth);
        xMap.setPaintInterval(canvas.left(), canvas.right() + 1);
        yMap.setScaleInterval(step.yLo, step.yHi);
        yMap.setPaintInterval(canvas.bottom() + 1, canvas.top());
        for (auto [image, curve] : {std::pair{&a, &kept}, std::pair{&b, &walked}}) {
            image->fill(Qt::white);
            QPainter p(image);
            p.setClipRect(canvas);
            curve->drawSeries(&p, xMap, yMap, QRectF(canvas), 0, -1);
        }
        ASSERT_TRUE(a == b);
    }
    EXPECT_GT(kept.cacheBytes(), 0u);
}

const std::vector<Step> kGrowing = {
    {28801, 0, 28800, -2, 2},  // one full send
    {1, 0, 28800, -2, 2},      // more rows than the buffer holds: the oldest drop
    {0, 0, 28800, -2, 2},      // unchanged
    {0, 0, 28800, -4, 3},      // rescaled
    {0, 0, 28800, -4, 3},
};

INSTANTIATE_TEST_SUITE_P(
    Scenarios, PenCurveKeptColumns,
    ::testing::Values(
        // Rows arriving one and many at a time into a chart showing them all.
        CacheCase{"RowsOneAndManyAtATime", 28801, true, false, 0.05f, 0.0, 0.002,
                  {{300, 0, 28800, -2, 2},
                   {1, 0, 28800, -2, 2},
                   {1, 0, 28800, -2, 2},
                   {37, 0, 28800, -2, 2},
                   {0, 0, 28800, -2, 2},
                   {5000, 0, 28800, -2, 2},
                   {1, 0, 28800, -3, 2},
                   {900, 0, 28800, -3, 2},
                   {1, 0, 28800, -3, 2}}},
        CacheCase{"Staircase", 28801, true, false, 0.0f, 0.0, 0.0,
                  {{100, 0, 6000, -2, 2},
                   {1, 0, 6000, -2, 2},
                   {9, 0, 6000, -2, 2},
                   {10, 0, 6000, -2, 2},
                   {3, 0, 6000, -2, 2},
                   {0, 0, 6000, -2, 2}}},
        CacheCase{"Spikes", 28801, false, false, 0.05f, 0.0, 0.01, kGrowing},
        CacheCase{"Gaps", 28801, true, false, 0.05f, 0.003, 0.002,
                  {{20000, 0, 28800, -2, 2},
                   {1, 0, 28800, -2, 2},
                   {250, 0, 28800, -2, 2},
                   {3, 0, 28800, -2, 2},
                   {0, 0, 28800, -2.5, 2}}},
        // Scroll: the x window follows the newest points, by fractions and
        // whole pixels, some steps with and some without new points.
        CacheCase{"Scroll", 28801, false, false, 0.05f, 0.001, 0.005,
                  {{10000, 0, 9000, -2, 2},
                   {15, 15, 9000, -2, 2},
                   {15, 15, 9000, -2, 2},
                   {0, 30, 9000, -2, 2},
                   {40, 70, 9000, -2, 2},
                   {1, 70.5, 9000, -2, 2}}},
        CacheCase{"XY", 28801, false, true, 0.05f, 0.001, 0.0,
                  {{3000, -200, 600, -2, 2}, {1, -200, 600, -2, 2}, {500, -200, 600, -2, 2}}},
        // Fewer points than pixel columns: the decimator's walk.
        CacheCase{"Sparse", 28801, true, false, 0.05f, 0.01, 0.05,
                  {{100, 0, 200, -2, 2}, {1, 0, 200, -2, 2}, {50, 0, 200, -2, 2}}},
        CacheCase{"RingDropsItsOldest", 5000, false, false, 0.05f, 0.0005, 0.01,
                  {{6000, 1000, 5000, -2, 2},
                   {1, 1000, 5000, -2, 2},
                   {300, 1300, 5000, -2, 2},
                   {0, 1300, 5000, -2, 2}}}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace charts
