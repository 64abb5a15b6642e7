/*
 * Tests the chart control on real, exposed windows: settings go in through its select-then-set
 * properties, points through ChartData, and the results are read back as pixels, signal arguments,
 * buffer sizes and redraw counters. Selections persist between calls, so many tests depend on the
 * order of select and set. The drawing tests check that incremental work (new points painted onto
 * the canvas, columns kept between redraws, moved scales) ends in the same picture as drawing from
 * scratch. Redraws are forced with replotNow or flush, or awaited through the event loop where the
 * delayed paint itself is under test.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_renderer.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "charts/engine/rt_chart.h"
#include "tests/support/test_support.h"

namespace charts {
namespace {

// Red sits in the lowest byte here, the reverse of QRgb, where 0xFF0000 is red.
constexpr WinColor kRed = 0x0000FF;  // red + 256·green + 65536·blue

// The limits admit red that is slightly blended with its surroundings, while white fails on its
// green and blue parts.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }

// Scans row by row from the top, so the first element is a pixel of the topmost red row; callers
// rely on that order.
std::vector<QPoint> redPixels(const QImage& image) {
    std::vector<QPoint> found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isRed(image.pixel(x, y))) {
                found.emplace_back(x, y);
            }
        }
    }
    return found;
}

// A line of n points from (x0, y0) to (x1, y1).
void sendLine(RtChart& chart, int channel, int n, float x0, float y0, float x1, float y1) {
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        // A single point would divide by zero, so it takes t = 0 and lands on (x0, y0). With n =
        // 11 from 0 to 10, the points fall on the whole numbers.
        const float t = n > 1 ? static_cast<float>(i) / (n - 1) : 0.0f;
        x[i] = x0 + t * (x1 - x0);
        y[i] = y0 + t * (y1 - y0);
    }
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(chart.ChartData(channel, n, y, 0, x, 0), kChartDataOk);
}

class RtChartTest : public ::testing::Test {
protected:
    // A white ground without grid lines keeps the search for red pixels about the curve. The
    // channel is selected before its pen is set, because the pen goes to the channel selected at
    // that moment. If the window is never exposed, the fatal failure here keeps the test body from
    // running.
    void SetUp() override {
        chart.resize(640, 400);
        chart.setBackColor(0xFFFFFF);
        chart.setGridOn(false);
        chart.setPenColorAt(2, kRed);
        chart.setChn_Select(1);
        chart.setChnDspPen(2);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    }

    // Pixel (in the control) of a data point of window w.
    QPoint pixelOf(int window, double x, double y) const {
        const QRectF vp = chart.viewportRect();
        const RtWindowRange r = chart.windowRange(window);
        // Data y grows upward and pixel y downward, so the height is subtracted from the bottom
        // edge. In a window of ymin -5 and height 10, y = 2 lies 0.7 of the plot height above the
        // bottom.
        return QPointF(vp.left() + (x - r.xmin) / r.width * vp.width(),
                       vp.bottom() - (y - r.ymin) / r.height * vp.height())
            .toPoint();
    }

    // The scale and dimension stay selected afterwards, and tests use this to go on changing the
    // same scale without selecting it again.
    void setCaption(int scale, int dimension, const QString& caption) {
        chart.setScale_Select(scale);
        chart.setScaleDimension(dimension);
        chart.setLabelCaption(caption);
    }

    RtChart chart;
};

// ---- rendering -------------------------------------------------------------------

struct SpikeCase {
    const char* name;
    // Also the x value of the spike, since the test sets x[i] to i.
    int index;
    float value;
    bool viaRenderer;  // QwtPlotRenderer (print, export) or the control's own image
};

void PrintTo(const SpikeCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the existing fixture, so each case gets a fresh chart from RtChartTest.
class RtChartSpike : public RtChartTest, public ::testing::WithParamInterface<SpikeCase> {};

TEST_P(RtChartSpike, OneSampleSpikeShowsInItsPixelColumn) {
    const SpikeCase& c = GetParam();
    // At least 45 points share each pixel column of the 640 pixel wide control, so a drawing that
    // merely skipped points would usually miss the spike.
    constexpr int kPoints = 28801;
    std::vector<float> x(kPoints), y(kPoints, 0.0f);
    for (int i = 0; i < kPoints; ++i) {
        x[i] = static_cast<float>(i);
    }
    y[c.index] = c.value;
    // The arguments are start and extent, not start and end: y runs from -1 to 2. A spike of 1
    // therefore covers a third of the height, and a dip of -0.9 covers 0.3 of it.
    chart.setWindowRange(1, 0.0, 28800.0, -1.0, 3.0);
    ASSERT_EQ(chart.ChartData(1, kPoints, y, 0, x, 0), kChartDataOk);

    QImage image;
    if (c.viaRenderer) {
        chart.replotNow();
        // The target has the control's size and a white ground, so the pixel checks below serve
        // both paths.
        image = QImage(chart.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QwtPlotRenderer().renderTo(chart.plot(), image);
    } else {
        image = chart.chartImage();
    }

    const std::vector<QPoint> red = redPixels(image);
    ASSERT_FALSE(red.empty());
    std::map<int, int> perRow;
    for (const QPoint& p : red) {
        ++perRow[p.y()];
    }
    // All samples but one are zero, so the row holding the most red pixels is the zero line.
    // Measuring it in the image avoids depending on margins or scale widths, which may differ
    // between the two paths.
    const int baseline = std::max_element(perRow.begin(), perRow.end(), [](auto& a, auto& b) {
                             return a.second < b.second;
                         })->first;
    int left = INT_MAX, right = -1;
    for (const QPoint& p : red) {
        if (p.y() == baseline) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
        }
    }
    QPoint extreme = red.front();
    for (const QPoint& p : red) {
        // Image rows count downward: a positive spike is sought at the smallest y, a dip at the
        // largest.
        if (c.value > 0 ? p.y() < extreme.y() : p.y() > extreme.y()) {
            extreme = p;
        }
    }
    // The spike spans a third (or nearly) of the plot height: far more than a few pixels.
    EXPECT_GE(std::abs(extreme.y() - baseline), 60);
    // The zero line's ends stand for x = 0 and x = 28800, and the spike is placed proportionally
    // between them: index 14400 is expected halfway.
    const double column = left + (right - left) * c.index / 28800.0;
    EXPECT_NEAR(extreme.x(), column, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Paths, RtChartSpike,
                         ::testing::Values(SpikeCase{"NearStart", 1, 1.0f, false},
                                           SpikeCase{"Middle", 14400, 1.0f, false},
                                           SpikeCase{"DipOffGrid", 20123, -0.9f, false},
                                           SpikeCase{"NearEnd", 28799, 1.0f, false},
                                           SpikeCase{"RendererMiddle", 14400, 1.0f, true},
                                           SpikeCase{"RendererDip", 777, -0.9f, true}),
                         [](const ::testing::TestParamInfo<SpikeCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- coordinates -----------------------------------------------------------------

TEST_F(RtChartTest, MousePositionsConvertToDataOfTheSelectedWindow) {
    chart.setWindowRange(1, 10.0, 20.0, 0.0, 100.0);
    // Both windows share their X range but differ in Y, so a conversion that used the wrong window
    // would show in WndY.
    chart.setWindowRange(2, 10.0, 20.0, -5.0, 10.0);
    const QRectF vp = chart.viewportRect();
    // The control reports positions in twips, 15 to the pixel, while viewportRect is in pixels.
    EXPECT_FLOAT_EQ(chart.ViewportLeft(), static_cast<float>(vp.left() * 15));
    EXPECT_FLOAT_EQ(chart.ViewportRight(), static_cast<float>(vp.right() * 15));
    EXPECT_FLOAT_EQ(chart.ViewportBottom(), static_cast<float>(vp.bottom() * 15));

    struct Case {
        int window;
        double fx, fy;  // fraction of the plot area from its bottom left corner
        float x, y;
    };
    // In the first case of window 2, x = 10 + 0.5 * 20 = 20 and y = -5 + 0.1 * 10 = -4. In the
    // second, the fractions -0.1 and 1.2 give 8 and 7: positions beyond the plot area follow the
    // same straight line and are not clamped.
    const Case cases[] = {
        {1, 0.0, 0.0, 10.0f, 0.0f},  {1, 0.25, 0.5, 15.0f, 50.0f}, {1, 1.0, 1.0, 30.0f, 100.0f},
        {2, 0.5, 0.1, 20.0f, -4.0f}, {2, -0.1, 1.2, 8.0f, 7.0f},  // outside the plot area:
                                                                  // extrapolated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " " << c.fx << " " << c.fy);
        chart.setWnd_Select(c.window);
        // The setters take a position in twips and the getters of the same name return data
        // values, converted through the window selected just before.
        chart.setWndX(static_cast<float>((vp.left() + c.fx * vp.width()) * 15));
        chart.setWndY(static_cast<float>((vp.bottom() - c.fy * vp.height()) * 15));
        EXPECT_NEAR(chart.WndX(), c.x, 1e-3);
        EXPECT_NEAR(chart.WndY(), c.y, 1e-3);
    }
}

TEST_F(RtChartTest, ConvertedPositionsMatchWhereTheCurveIsDrawn) {
    chart.setWindowRange(1, 0.0, 100.0, 0.0, 100.0);
    sendLine(chart, 1, 2, 0.0f, 25.0f, 100.0f, 25.0f);
    const std::vector<QPoint> red = redPixels(chart.chartImage());
    ASSERT_FALSE(red.empty());
    // The height of one pixel in data units, which turns the tolerance below into pixels.
    const double onePixel = 100.0 / chart.viewportRect().height();
    chart.setWnd_Select(1);
    // The topmost red row is used, which for a line thicker than one pixel lies slightly above its
    // centre; the tolerance of one and a half pixels covers that.
    chart.setWndY(static_cast<float>(red.front().y() * 15));
    EXPECT_NEAR(chart.WndY(), 25.0, 1.5 * onePixel);
}

TEST_F(RtChartTest, PlotAreaMakesRoomForShownScalesOnly) {
    setCaption(1, RtChart_Vert, "Left [nA]");
    chart.replotNow();
    EXPECT_GE(chart.viewportRect().left(), 50.0);

    // Still addresses the vertical scale 1 that setCaption selected.
    chart.setScaleVisibility(RtChart_Hidden);
    chart.setMarginLeft(5);
    chart.setScaleAction(RtChart_ScaleErase);
    // The rectangle is read without a replot in between, so the new margins must already count
    // right after the action.
    EXPECT_LT(chart.viewportRect().left(), 20.0);
}

// ---- hit test and events ---------------------------------------------------------

class RtChartHit : public RtChartTest {
protected:
    // The base SetUp must be called by hand, since this one overrides it. Channel 3 is moved to
    // window 2 before it gets its points, so its line at y = 2 appears at 0.7 of the height and
    // not near the bottom.
    void SetUp() override {
        RtChartTest::SetUp();
        chart.setWindowRange(1, 0.0, 100.0, 0.0, 100.0);
        chart.setWindowRange(2, 0.0, 100.0, -5.0, 10.0);
        setCaption(1, RtChart_Vert, "Left [nA]");
        setCaption(2, RtChart_Vert, "Right [mM]");
        setCaption(1, RtChart_Horz, "[s]");
        chart.setChn_Select(3);
        chart.setChnDspWindow(2);
        sendLine(chart, 1, 101, 0.0f, 0.0f, 100.0f, 100.0f);
        sendLine(chart, 3, 101, 0.0f, 2.0f, 100.0f, 2.0f);
        chart.replotNow();
    }

    // A point of an axis widget: `along` its length (0..1), `depth` pixels away from
    // the plot area, or from the far side when depth is negative.
    QPoint axisPoint(int axis, double along, int depth) const {
        const QwtScaleWidget* w = chart.plot()->axisWidget(axis);
        const QPoint o = w->mapTo(&chart, QPoint(0, 0));
        // The sign of depth picks the side and its size the distance, so 0 always means the edge
        // next to the plot area.
        const int far = depth < 0;
        const int d = std::abs(depth);
        switch (axis) {
            case QwtPlot::yLeft:
                // The left scale touches the plot with its right edge. Depth 3 gives x = width -
                // 4, among the ticks and numbers; depth -2 gives x = 2, inside the caption. The
                // right and bottom scales touch it with their left and top edges, so there the two
                // formulas swap.
                return o + QPoint(far ? d : w->width() - 1 - d, int(along * w->height()));
            case QwtPlot::yRight:
                return o + QPoint(far ? w->width() - 1 - d : d, int(along * w->height()));
            default:
                return o + QPoint(int(along * w->width()), far ? w->height() - 1 - d : d);
        }
    }
};

TEST_F(RtChartHit, HitTestNamesWhatLiesUnderThePointer) {
    struct Case {
        const char* name;
        QPoint at;
        int objType, obj, position;
    };
    // For scales, obj is the scale number and position is 1 for vertical and 0 for horizontal. The
    // point on channel 3 is also where the diagonal of channel 1 passes, since (70, 70) in window
    // 1 has the same pixel as (70, 2) in window 2; channel 3 is the expected answer there. Three
    // pixels beside a line still count as on it.
    const Case cases[] = {
        {"OnChannel1", pixelOf(1, 50, 50), kObjChannel, 1, 0},
        {"BesideChannel1", pixelOf(1, 50, 50) + QPoint(0, 3), kObjChannel, 1, 0},
        {"OnChannel3RightWindow", pixelOf(2, 70, 2), kObjChannel, 3, 0},
        {"EmptyPlotArea", pixelOf(1, 80, 20), kObjNothing, 0, 0},
        {"LeftScale", axisPoint(QwtPlot::yLeft, 0.5, 3), kObjScale, 1, 1},
        {"LeftLabel", axisPoint(QwtPlot::yLeft, 0.5, -2), kObjScaleLabel, 1, 1},
        {"RightScale", axisPoint(QwtPlot::yRight, 0.5, 3), kObjScale, 2, 1},
        {"RightLabel", axisPoint(QwtPlot::yRight, 0.5, -2), kObjScaleLabel, 2, 1},
        {"XScale", axisPoint(QwtPlot::xBottom, 0.5, 3), kObjScale, 1, 0},
        {"XLabel", axisPoint(QwtPlot::xBottom, 0.5, -2), kObjScaleLabel, 1, 0},
        {"TopMargin", QPoint(320, 2), kObjNothing, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RtHit hit = chart.hitTest(c.at);
        EXPECT_EQ(hit.objType, c.objType);
        EXPECT_EQ(hit.obj, c.obj);
        EXPECT_EQ(hit.position, c.position);
    }
}

TEST_F(RtChartHit, MouseAndKeyEventsCarryTwipsMasksAndTheObject) {
    QSignalSpy down(&chart, &RtChart::MouseDown);
    QSignalSpy up(&chart, &RtChart::MouseUp);
    QSignalSpy dbl(&chart, &RtChart::DblClick);
    QSignalSpy key(&chart, &RtChart::KeyDown);

    const QPoint onLine = pixelOf(1, 50, 50);
    QTest::mousePress(&chart, Qt::LeftButton, Qt::ShiftModifier, onLine);
    ASSERT_EQ(down.count(), 1);
    // Signal arguments in order: button, modifier mask, x, y, object, its part and the object
    // type. takeFirst also empties the spy for the next count.
    const QList<QVariant> d = down.takeFirst();
    EXPECT_EQ(d[0].toInt(), 1);  // left button
    EXPECT_EQ(d[1].toInt(), 1);  // Shift
    EXPECT_FLOAT_EQ(d[2].toFloat(), onLine.x() * 15.0f);
    EXPECT_FLOAT_EQ(d[3].toFloat(), onLine.y() * 15.0f);
    EXPECT_EQ(d[4].toInt(), 1);  // channel 1
    EXPECT_EQ(d[6].toInt(), kObjChannel);

    QTest::mouseRelease(&chart, Qt::RightButton, Qt::ControlModifier,
                        axisPoint(QwtPlot::yRight, 0.5, -2));
    ASSERT_EQ(up.count(), 1);
    const QList<QVariant> u = up.takeFirst();
    // The right button and the Ctrl key both happen to be coded as 2; the left button and Shift
    // are both 1.
    EXPECT_EQ(u[0].toInt(), 2);
    EXPECT_EQ(u[1].toInt(), 2);
    EXPECT_EQ(u[4].toInt(), 2);  // scale 2
    EXPECT_NE(u[5].toInt(), 0);  // its Y part
    EXPECT_EQ(u[6].toInt(), kObjScaleLabel);

    QTest::mouseDClick(&chart, Qt::LeftButton, Qt::NoModifier, onLine);
    EXPECT_EQ(dbl.count(), 1);

    chart.setHitTest(false);
    // Drops any presses recorded so far, so that the count of one below is about the next press
    // alone.
    down.clear();
    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, onLine);
    ASSERT_EQ(down.count(), 1);
    // With the hit test off the event is still sent, only without an object, even though the
    // pointer is on the line.
    EXPECT_EQ(down.takeFirst()[6].toInt(), kObjNothing);

    // The modifier keys come first, each as a key of its own.
    QTest::keyClick(&chart, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_GE(key.count(), 1);
    // 37 is the Windows virtual key code of the left arrow, not Qt's own key value. The mask 3 is
    // Shift (1) plus Ctrl (2).
    EXPECT_EQ(key.last()[0].toInt(), 37);
    EXPECT_EQ(key.last()[1].toInt(), 3);
}

TEST_F(RtChartHit, MouseMoveWithoutButtonReportsButtonZero) {
    QSignalSpy move(&chart, &RtChart::MouseMove);
    // Sent straight to the chart, as the press and release events above are:
    // moving the cursor (QTest::mouseMove) sends nothing when an earlier test
    // left it at the same place.
    const QPoint p = pixelOf(2, 70, 2);
    QMouseEvent ev(QEvent::MouseMove, p, chart.mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &ev);
    // Waits instead of counting at once, so a move reported only after a turn of the event loop is
    // accepted too.
    ASSERT_TRUE(testsupport::waitFor([&] { return move.count() > 0; }, 5000));
    const QList<QVariant> m = move.last();
    EXPECT_EQ(m[0].toInt(), 0);
    EXPECT_EQ(m[4].toInt(), 3);
    EXPECT_EQ(m[6].toInt(), kObjChannel);
}

// ---- data and drawing ------------------------------------------------------------

TEST_F(RtChartTest, ChartDataRefusesBadArgumentsAndAppendsNothing) {
    const std::vector<float> y(10, 1.0f), x(10, 2.0f), shortX(4, 2.0f);
    struct Case {
        const char* name;
        int chn, n;
        FloatSpan ys;
        int yOffset;
        FloatSpan xs;
        int xOffset;
        int result;
        int appended;
    };
    // The range check concerns offset plus count: 8 + 3 exceeds the 10 values of y and is refused,
    // while 7 + 3 ends exactly at the last one and is accepted. A count of zero is no error and
    // appends nothing.
    const Case cases[] = {
        {"ChannelZero", 0, 1, y, 0, x, 0, kChartDataBadChannel, 0},
        {"ChannelFive", 5, 1, y, 0, x, 0, kChartDataBadChannel, 0},
        {"NegativeCount", 1, -1, y, 0, x, 0, kChartDataBadCount, 0},
        {"NoPoints", 1, 0, y, 0, x, 0, kChartDataOk, 0},
        {"NegativeYOffset", 1, 1, y, -1, x, 0, kChartDataBadRange, 0},
        {"NegativeXOffset", 1, 1, y, 0, x, -1, kChartDataBadRange, 0},
        {"PastEndOfY", 1, 3, y, 8, x, 0, kChartDataBadRange, 0},
        {"PastEndOfX", 1, 5, y, 0, shortX, 0, kChartDataBadRange, 0},
        {"NoArray", 1, 1, FloatSpan(), 0, x, 0, kChartDataBadRange, 0},
        {"ExactlyToTheEnd", 2, 3, y, 7, x, 7, kChartDataOk, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Channels are numbered from 1, so slot 0 stays unused.
        int before[RtChart::kChannels + 1];
        for (int k = 1; k <= RtChart::kChannels; ++k) {
            before[k] = chart.channelBuffer(k)->size();
        }
        EXPECT_EQ(chart.ChartData(c.chn, c.n, c.ys, c.yOffset, c.xs, c.xOffset), c.result);
        // All channels are compared, not just the addressed one, so points that ended up in a
        // wrong channel would be noticed. The bad channel numbers match no k, which makes every
        // expected growth zero.
        for (int k = 1; k <= RtChart::kChannels; ++k) {
            EXPECT_EQ(chart.channelBuffer(k)->size(), before[k] + (k == c.chn ? c.appended : 0));
        }
    }
}

TEST_F(RtChartTest, NewPointsArePaintedOntoTheCanvasWithoutAFullReplot) {
    chart.setWindowRange(1, 0.0, 100.0, 0.0, 100.0);
    sendLine(chart, 1, 2, 0.0f, 50.0f, 10.0f, 50.0f);
    // Brings the chart up to date before the counters are read, so what follows counts only the
    // work for the new points.
    chart.replotNow();
    const RtChartStats before = chart.stats();

    // Several appends in a row: they are merged into one paint.
    sendLine(chart, 1, 2, 20.0f, 90.0f, 40.0f, 90.0f);
    sendLine(chart, 1, 2, 50.0f, 90.0f, 60.0f, 90.0f);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return chart.stats().directPaints > before.directPaints; }, 5000));
    EXPECT_EQ(chart.stats().directPaints, before.directPaints + 1);
    // Unchanged full replots show that the new points went onto the existing canvas.
    EXPECT_EQ(chart.stats().fullReplots, before.fullReplots);

    // The canvas (its backing store) now shows the new piece.
    QWidget* canvas = chart.plot()->canvas();
    const QImage shown = canvas->grab().toImage();
    // x = 45 lies between the two appends, which end at 40 and begin at 50. Finding red there
    // shows that the stretch joining the pieces is painted as well. The position is converted from
    // the control's coordinates to those of the canvas.
    const QPoint at = pixelOf(1, 45, 90) - canvas->mapTo(&chart, QPoint(0, 0));
    bool found = false;
    // One row above and below is accepted, for rounding in the conversion.
    for (int dy = -1; dy <= 1; ++dy) {
        found = found || isRed(shown.pixel(at.x(), at.y() + dy));
    }
    EXPECT_TRUE(found);
}

// A chart whose channels read pen buffers in place and keep their columns
// between redraws, rows arriving a few or many at a time with redraws between
// them, rescaled and scrolled, against a chart set up afresh at each step and
// given all points at once: the same image every time.
TEST(RtChartKeptColumns, RedrawsMatchAChartGivenAllPointsAtOnce) {
    constexpr int kRows = 4000;
    std::vector<float> time(kRows);
    std::vector<PenArray> pens(4, PenArray(kRows));
    std::mt19937 rng(9);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    for (int i = 0; i < kRows; ++i) {
        time[i] = i / 60.0f;
        for (int p = 0; p < 4; ++p) {
            // Each pen gets a slower sine than the one before, and its gaps and spikes below fall
            // on different rows, so mixed-up channels would not look alike.
            float v = std::sin(i / (50.0f + 20.0f * p)) + noise(rng);
            if (i % (97 + p) == 0) v = std::numeric_limits<float>::quiet_NaN();
            // Where a row is due for both, the gap wins, because NaN plus 4 stays NaN. Row 0 is
            // such a row for every pen, so each line starts with a gap.
            if (i % (301 + p) == 0) v += 4.0f;
            pens[p].set(i, v);
        }
    }
    auto setUp = [&](RtChart& chart) {
        chart.resize(560, 380);
        chart.setBackColor(0xFFFFFF);
        for (int c = 1; c <= 4; ++c) {
            chart.setChn_Select(c);
            chart.setChnDspPen(c + 9);
            chart.setChnDspWindow(c <= 2 ? 1 : 2);
        }
    };
    struct Step {
        int rows;  // rows sent so far
        double xmin, width, ymin, height;
    };
    // About 15 rows a pixel column: the columns' extremes come from the summary.
    const Step steps[] = {
        {200, 0, 120, -2, 6},   {201, 0, 120, -2, 6},   {260, 0, 120, -2, 6},
        {1800, 0, 120, -2, 6},  {1801, 0, 120, -3, 8},  {1802, 10, 120, -3, 8},
        {3999, 10, 120, -3, 8}, {4000, 10.1, 120, -3, 8},
    };
    RtChart kept;
    setUp(kept);
    std::vector<const PenArray*> shared;
    for (const PenArray& p : pens) shared.push_back(&p);
    // The arrays are announced before any points are sent, which is what lets the channels read
    // them in place, as checked in the loop. The chart is given pointers, so pens is declared
    // before the chart and is not resized while the chart exists.
    kept.shareArrays(shared);
    kept.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&kept));
    int sent = 0;
    // The row counts never fall, so each step sends only the difference. The steps mix single rows
    // and large batches with a rescale at 1801, a scroll at 1802 and a last scroll of 0.1, which
    // is less than half a pixel in a control 560 pixels wide.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.rows);
        for (int c = 1; c <= 4; ++c) {
            // Passes whole arrays with the start offset, not copies of the new rows: the chart
            // reads rows from sent up to step.rows.
            ASSERT_EQ(kept.ChartData(c, step.rows - sent, pens[c - 1], sent, time, sent),
                      kChartDataOk);
            EXPECT_TRUE(kept.channelBuffer(c)->readsInPlace());
        }
        sent = step.rows;
        for (int w = 1; w <= 2; ++w) kept.setWindowRange(w, step.xmin, step.width, step.ymin, step.height);
        kept.replotNow();

        // Built anew in each step and without the shared arrays, so nothing kept from an earlier
        // redraw can influence the reference picture.
        RtChart fresh;
        setUp(fresh);
        for (int c = 1; c <= 4; ++c) fresh.ChartData(c, sent, pens[c - 1], 0, time, 0);
        for (int w = 1; w <= 2; ++w) fresh.setWindowRange(w, step.xmin, step.width, step.ymin, step.height);
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        fresh.replotNow();
        // The plot area: the numbers of a moved X scale are the scales' own
        // matter.
        const QRect area = kept.viewportRect().toAlignedRect().adjusted(-1, -1, 1, 1);
        // The rectangles must agree first; otherwise the images would differ through layout alone
        // and say nothing about the curves. The area is one pixel larger on each side to take in
        // the plot's edge.
        ASSERT_EQ(area, fresh.viewportRect().toAlignedRect().adjusted(-1, -1, 1, 1));
        ASSERT_TRUE(kept.grab(area).toImage() == fresh.grab(area).toImage());
    }
}

// A chart that only ever draws what changed (new points onto the canvas, a
// moved X window with its scale, a rescale) against a twin that is given the
// same calls and then redrawn whole at every step: the whole control, scales,
// labels and plot area, shows the same pixels after rows, scrolls of less and
// of more than a pixel, numbers that grow a digit, rescales, zooms and a
// halving of the points.
TEST(RtChartRepaint, WhatChangedIsDrawnAsAWholeRedrawDrawsIt) {
    constexpr int kRows = 6000;
    std::vector<float> time(kRows);
    std::vector<PenArray> pens(4, PenArray(kRows));
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    // Draws one random number per call, so the order of calls is part of the data. Both charts
    // stay comparable because they are fed from the same arrays and no value is computed twice for
    // them.
    auto value = [&](int p, int i) {
        return 2.0f * std::sin(i / (40.0f + 15.0f * p)) + noise(rng) + (i % (211 + p) == 0 ? 3.0f : 0.0f);
    };
    for (int i = 0; i < kRows; ++i) {
        time[i] = i * 0.05f;
        for (int p = 0; p < 4; ++p) pens[p].set(i, value(p, i));
    }
    std::vector<const PenArray*> shared;
    for (const PenArray& p : pens) shared.push_back(&p);

    RtChart kept, whole;
    // Both charts receive identical settings, so any differing pixel comes from how they redraw.
    for (RtChart* chart : {&kept, &whole}) {
        chart->resize(330, 240);
        chart->setBackColor(0xFFFFFF);
        chart->setScaleEndBox(QSize(13, 13));
        for (int c = 1; c <= 4; ++c) {
            chart->setChn_Select(c);
            chart->setChnDspPen(c + 9);
            chart->setChnDspWindow(c <= 2 ? 1 : 2);
        }
        for (int s = 1; s <= 2; ++s) {
            chart->setScale_Select(s);
            chart->setScaleDimension(RtChart_Vert);
            chart->setLabelCaption(s == 1 ? "Pen one, pen two [mV]" : "Pens three and four [nA]");
            chart->setScalePlaces(1);
            chart->setScaleDimension(RtChart_Horz);
            chart->setLabelCaption("[s]");
            // Applies to the horizontal dimension selected just above. The numbers on the X scale
            // are the data values times 60, so a window 0.5 wide spans 30 on the scale.
            chart->setScaleFactor(60.0f);
        }
        chart->shareArrays(shared);
        chart->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chart));
    }

    int sent = 0;
    auto send = [&](int rows) {
        for (RtChart* chart : {&kept, &whole}) {
            for (int c = 1; c <= 4; ++c) {
                ASSERT_EQ(chart->ChartData(c, rows - sent, pens[c - 1], sent, time, sent), kChartDataOk);
            }
        }
        // Moved on only after both charts have received the rows, since both use it as the start
        // offset.
        sent = rows;
    };
    // As a scrolling chart window moves it: the X window of both windows.
    auto moveX = [](RtChart& chart, float xmin, float width) {
        for (int w = 1; w <= 2; ++w) {
            chart.setWnd_Select(w);
            chart.setScale_Select(w);
            chart.setScaleDimension(RtChart_Horz);
            chart.setWndXmin(xmin);
            chart.setWndWidth(width);
            // The scale action works on the selected scale, so window and scale are selected
            // together before the range is set, and the action comes last.
            chart.setScaleAction(RtChart_ScaleChangeWindow);
        }
    };
    // A move of less than a pixel waits until the moves add up to one: the
    // twin is given the window that the chart shows.
    auto setX = [&](float xmin, float width) { moveX(kept, xmin, width); };
    auto setY = [&](int w, float ymin, float height) {
        for (RtChart* chart : {&kept, &whole}) {
            chart->setWnd_Select(w);
            chart->setScale_Select(w);
            chart->setScaleDimension(RtChart_Vert);
            chart->setWndYmin(ymin);
            chart->setWndHeight(height);
            // Unlike an X move, a new Y range goes to both charts directly, followed by the scale
            // action and a rescale, because it is not held back for pixel steps.
            chart->setScaleAction(RtChart_ScaleInitialize);
            chart->setAction(RtChart_Rescale);
        }
    };
    auto compare = [&](const char* step) {
        SCOPED_TRACE(step);
        // The order matters: flushing first settles which X window this chart really shows, and
        // only then is that window read and handed to the twin. Read earlier, it would be the
        // previous step's window, and the images would differ for that reason alone.
        kept.flush();
        const QwtScaleDiv& shown = kept.plot()->axisScaleDiv(QwtPlot::xBottom);
        moveX(whole, static_cast<float>(shown.lowerBound()),
              static_cast<float>(shown.upperBound() - shown.lowerBound()));
        // Makes the twin redraw completely, so it never relies on what it drew in an earlier step.
        whole.setAction(RtChart_Rescale);
        whole.flush();
        const QImage a = kept.grab().toImage();
        const QImage b = whole.grab().toImage();
        ASSERT_EQ(a.size(), b.size());
        int differing = 0;
        // Grows to the rectangle around all differing pixels, so a failure tells whether the plot
        // area or a scale is concerned.
        QRect where;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) == b.pixel(x, y)) continue;
                ++differing;
                where |= QRect(x, y, 1, 1);
            }
        }
        EXPECT_EQ(differing, 0) << "within x " << where.left() << ".." << where.right() << ", y "
                                << where.top() << ".." << where.bottom();
    };

    setX(0.0f, 0.5f);
    setY(1, -4.0f, 8.0f);
    setY(2, -4.0f, 10.0f);
    send(2);
    compare("first rows");
    // Rows are 0.05 apart and the window ends at 0.5, so the eleventh row falls on its right edge
    // and the twelfth lies just beyond.
    for (int rows = 3; rows <= 12; ++rows) {
        send(rows);
        compare("a row at a time");
    }
    send(400);
    setX(0.0f, 30.0f);
    compare("widened");
    // Scrolling by a row's time at a time: most moves stay below a pixel.
    for (int rows = 401; rows <= 700; rows += 7) {
        send(rows);
        // Keeps the newest row at 99% of the width. At 401 rows its time is 20, so the window
        // starts at 20 - 29.7 = -9.7, partly before the first point.
        setX(time[rows - 1] - 30.0f * 0.99f, 30.0f);
        compare("scrolled with the rows");
    }
    // The last row sent so far lies at 34.7, so all these windows are without points and the
    // comparison concerns the scale. The list goes forward and back, so the numbers both gain and
    // lose digits.
    for (float xmin : {70.0f, 79.9f, 80.0f, 99.97f, 100.0f, 100.3f, 1000.0f, 999.0f}) {
        setX(xmin, 30.0f);
        compare("scrolled to numbers of another width");
    }
    // 3000 rows reach to about 150, which puts points back into the window from 100 to 130.
    send(3000);
    setX(100.0f, 30.0f);
    setY(1, -6.0f, 12.0f);
    compare("rescaled");
    setX(110.0f, 3.0f);
    // The pens swing between about -2 and 2, so a window from -1 to 1 cuts the curves at its top
    // and bottom.
    setY(2, -1.0f, 2.0f);
    compare("zoomed in");
    // Wide enough for all rows at once, up to about 150.
    setX(0.0f, 160.0f);
    setY(2, -4.0f, 10.0f);
    compare("zoomed out");
    // A halving: every second point kept, the channels sent again.
    const int half = sent / 2;
    // Works in place going forward: row i is read from 2i + 1, which lies ahead of every row
    // written so far. With 3000 rows, row 0 takes row 1 and row 1499 takes row 2999.
    for (int i = 0; i < half; ++i) {
        time[i] = time[2 * i + 1];
        for (PenArray& p : pens) p.set(i, p[2 * i + 1]);
    }
    // The channels read these arrays in place, so their old points no longer match what lies
    // there. They are emptied before anything is drawn again, and sent goes back to 0 so that the
    // kept half is sent from its start.
    for (RtChart* chart : {&kept, &whole}) {
        for (int c = 1; c <= 4; ++c) {
            chart->setChn_Select(c);
            chart->setChnDspAction(RtChart_ChnErase);
        }
    }
    sent = 0;
    send(half);
    compare("halved");
    for (int rows = half + 1; rows <= half + 200; rows += 13) {
        // Every row after the halving takes its own time and values, as the
        // buffer's rows do.
        for (int r = sent; r < rows; ++r) {
            // Continues with the spacing of 0.1 that the halved rows now have. Only rows not yet
            // sent are overwritten, and they are filled before send, because the charts read these
            // arrays directly.
            time[r] = time[r - 1] + 0.1f;
            for (int p = 0; p < 4; ++p) pens[p].set(r, value(p, r + 1));
        }
        send(rows);
        // The same 99% rule as before, now for a width of 160: the newest row sits 158.4 after the
        // start.
        setX(time[rows - 1] - 160.0f * 0.99f, 160.0f);
        compare("scrolled after the halving");
    }
}

// A chart without points keeps no image of its plot area (24 open charts
// would hold one each): it draws the same pixels as a chart whose points lie
// outside its window and which keeps one; the image comes with the first
// points and goes when the channels are emptied.
TEST(RtChartCanvasStore, AChartWithoutPointsKeepsNoImageAndLooksTheSame) {
    auto setUp = [](RtChart& chart) {
        chart.resize(360, 260);
        chart.setBackColor(0xFFFFFF);
        chart.setWindowRange(1, 0.0, 10.0, 0.0, 1.0);
        chart.setWindowRange(2, 0.0, 10.0, 0.0, 1.0);
        chart.show();
    };
    // Both a missing store and a null pixmap count as no image held.
    auto storeHeld = [](RtChart& chart) {
        const auto* canvas = qobject_cast<const QwtPlotCanvas*>(chart.plot()->canvas());
        return canvas && canvas->backingStore() && !canvas->backingStore()->isNull();
    };
    RtChart empty, beyond;
    setUp(empty);
    setUp(beyond);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&empty));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beyond));
    // The points start at x = 20 while the window ends at 10. The chart therefore has data but
    // shows none of it, which makes it the right partner for the empty one.
    sendLine(beyond, 1, 20, 20.0f, 0.2f, 30.0f, 0.8f);
    for (RtChart* chart : {&empty, &beyond}) chart->replotNow();
    EXPECT_FALSE(storeHeld(empty));
    EXPECT_TRUE(storeHeld(beyond));
    EXPECT_TRUE(empty.grab().toImage() == beyond.grab().toImage());

    beyond.setChn_Select(1);
    beyond.setChnDspAction(RtChart_ChnErase);
    // The image is given up with this redraw; the check comes after it, not directly after the
    // erase.
    beyond.replotNow();
    EXPECT_FALSE(storeHeld(beyond));
    EXPECT_TRUE(empty.grab().toImage() == beyond.grab().toImage());
}

// The X scale's major ticks as drawn: each tick's value and the number it
// carries (empty where the number is left out).
std::vector<std::pair<double, QString>> xTickNumbers(RtChart& chart) {
    // Brings the scale up to date first; the ticks read below belong to the window drawn last.
    chart.replotNow();
    const QwtScaleDraw* draw = chart.plot()->axisScaleDraw(QwtPlot::xBottom);
    std::vector<std::pair<double, QString>> shown;
    for (double tick : draw->scaleDiv().ticks(QwtScaleDiv::MajorTick)) {
        // Asks the scale's own drawing object for the text, so numbers it suppresses come back
        // empty here too.
        shown.emplace_back(tick, draw->label(tick).text());
    }
    return shown;
}

// An X window moved on a chart that has drawn its scale (scroll mode, rows
// arriving) numbers its ticks as a chart set up at that window does: the
// ticks and the numbers shown at them are the same.
TEST(RtChartXScale, MovedWindowNumbersItsTicksAsAFreshChart) {
    struct Move {
        const char* name;
        double factor;
        int places;
        double xmin0, width0, xmin1, width1;
    };
    // The last four values are the window before and after the move, each as start and width. With
    // the factor 1/60, the window from 30 to 110 seconds is numbered from 0.5 to about 1.8. Twelve
    // decimal places make the numbers so wide that only the ends can carry one.
    const Move moves[] = {
        {"scrolled by ten: one tick more", 1, 0, 0, 120, 10, 120},
        {"scrolled back: one tick fewer", 1, 0, 10, 120, 0, 120},
        {"scrolled by a step: as many ticks", 1, 0, 0, 120, 20, 120},
        {"scrolled by a fraction", 1, 0, 0, 120, 10.1, 120},
        {"seconds shown in minutes", 1.0 / 60, 1, 0, 80, 30, 80},
        {"widened", 1, 1, 0, 13, 0, 130},
        {"narrowed", 1, 0, 0, 130, 0, 13},
        {"numbers too long for all ticks: the ends", 1, 12, 0, 120, 10, 120},
    };
    auto setUp = [](RtChart& chart, const Move& m) {
        chart.resize(560, 380);
        chart.setScale_Select(1);
        chart.setScaleDimension(RtChart_Horz);
        chart.setScaleFactor(static_cast<float>(m.factor));
        chart.setScalePlaces(m.places);
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        RtChart kept;
        setUp(kept, m);
        kept.setWindowRange(1, m.xmin0, m.width0, 0, 1);
        kept.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&kept));
        // Called for its replot, the result is not needed: the scale must have been drawn at the
        // old window, or there would be nothing left over from it to go wrong after the move.
        xTickNumbers(kept);
        // As a scrolling chart window moves it: the X window alone.
        kept.setWnd_Select(1);
        kept.setWndXmin(static_cast<float>(m.xmin1));
        kept.setWndWidth(static_cast<float>(m.width1));
        kept.setScaleAction(RtChart_ScaleChangeWindow);
        kept.flush();

        RtChart fresh;
        setUp(fresh, m);
        // Starts directly at the final window, so its scale has no earlier state.
        fresh.setWindowRange(1, m.xmin1, m.width1, 0, 1);
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        const auto expected = xTickNumbers(fresh);
        const auto got = xTickNumbers(kept);
        // Asserted before the loop, which uses the expected count to index both lists.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_DOUBLE_EQ(got[k].first, expected[k].first) << k;
            EXPECT_EQ(got[k].second, expected[k].second) << k;
        }
        // Both ends of the scale carry their numbers.
        ASSERT_GE(expected.size(), 2u);
        EXPECT_FALSE(expected.front().second.isEmpty());
        EXPECT_FALSE(expected.back().second.isEmpty());
    }
}

// Traces the threshold for redrawing a moved X window. The first move, 0.4 of a pixel, draws
// nothing. The second goes to 1.2 pixels from the drawn position: only 0.8 further than the first,
// yet it redraws, so distance is measured from what is on screen and not from the last call.
TEST_F(RtChartTest, XWindowMovesRedrawOnceTheyAddUpToAPixel) {
    chart.setWindowRange(1, 0.0, 100.0, 0.0, 100.0);
    chart.replotNow();
    const double pixel = 100.0 / chart.viewportRect().width();
    const qint64 start = chart.stats().fullReplots;
    chart.setWnd_Select(1);
    chart.setScale_Select(1);
    chart.setScaleDimension(RtChart_Horz);

    chart.setWndXmin(static_cast<float>(0.4 * pixel));
    chart.setScaleAction(RtChart_ScaleChangeWindow);
    chart.flush();
    EXPECT_EQ(chart.stats().fullReplots, start);

    chart.setWndXmin(static_cast<float>(1.2 * pixel));
    chart.setScaleAction(RtChart_ScaleChangeWindow);
    chart.flush();
    EXPECT_EQ(chart.stats().fullReplots, start + 1);

    // A changed width redraws at the next flush without a scale action, since it alters the
    // scaling and not just the position.
    chart.setWndWidth(50.0f);
    chart.flush();
    EXPECT_EQ(chart.stats().fullReplots, start + 2);
}

TEST_F(RtChartTest, DisabledPaintHoldsDrawingUntilEnabled) {
    sendLine(chart, 1, 2, 0.0f, 0.2f, 0.5f, 0.2f);
    chart.replotNow();
    const RtChartStats before = chart.stats();
    chart.setAction(RtChart_DisablePaint);
    sendLine(chart, 1, 2, 0.6f, 0.8f, 0.9f, 0.8f);
    // Even an explicit flush must paint nothing while painting is disabled.
    chart.flush();
    EXPECT_EQ(chart.stats().directPaints, before.directPaints);
    chart.setAction(RtChart_EnablePaint);
    // No further points are sent: enabling alone must bring out what was held back.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return chart.stats().directPaints > before.directPaints; }, 5000));
}

TEST_F(RtChartTest, FullChannelDropsItsOldestPointsAndRedrawsWhole) {
    chart.setChn_Select(1);
    // A length of 10 leaves room for 11 points, as the sizes below show: the first 11 all fit and
    // the twelfth pushes out x = 0. The initialize action follows the new length.
    chart.setChnDspBufLen(10);
    chart.setChnDspAction(RtChart_ChnInitialize);
    sendLine(chart, 1, 11, 0.0f, 0.0f, 10.0f, 1.0f);
    chart.replotNow();
    const qint64 before = chart.stats().fullReplots;
    sendLine(chart, 1, 1, 11.0f, 0.5f, 11.0f, 0.5f);
    chart.flush();
    EXPECT_EQ(chart.channelBuffer(1)->size(), 11);
    EXPECT_EQ(chart.channelBuffer(1)->x(0), 1.0f);
    // A dropped point has to vanish from the picture, and painting new points on top cannot remove
    // anything, so a whole redraw is expected.
    EXPECT_EQ(chart.stats().fullReplots, before + 1);
}

TEST_F(RtChartTest, EraseEmptiesTheSelectedChannelOnly) {
    sendLine(chart, 1, 5, 0.0f, 0.0f, 1.0f, 1.0f);
    sendLine(chart, 2, 5, 0.0f, 0.0f, 1.0f, 1.0f);
    // The erase acts on the channel selected here, although points were sent to both by number.
    chart.setChn_Select(2);
    chart.setChnDspAction(RtChart_ChnErase);
    EXPECT_EQ(chart.channelBuffer(1)->size(), 5);
    EXPECT_EQ(chart.channelBuffer(2)->size(), 0);
}

TEST(RtChartHidden, WhatArrivesWhileHiddenShowsWhenShown) {
    RtChart chart;
    chart.resize(400, 300);
    chart.setBackColor(0xFFFFFF);
    chart.setPenColorAt(2, kRed);
    chart.setChn_Select(1);
    chart.setChnDspPen(2);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.replotNow();
    chart.hide();
    sendLine(chart, 1, 50, 0.0f, 0.5f, 1.0f, 0.5f);
    // Flushing while hidden must not use up the pending change: the line has to appear once the
    // window is shown again, without another call.
    chart.flush();
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    EXPECT_FALSE(redPixels(chart.plot()->canvas()->grab().toImage()).empty());
}

TEST_F(RtChartTest, CopyToClipboardPutsTheChartImageThere) {
    sendLine(chart, 1, 5, 0.0f, 0.0f, 1.0f, 1.0f);
    chart.setAction(RtChart_CopyToClipboard);
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    // The size is that of the whole control with its scales, not just the plot area.
    EXPECT_EQ(image.size(), chart.size());
    EXPECT_FALSE(redPixels(image).empty());
}

TEST_F(RtChartTest, SelectorsAddressTheirObjectAndIgnoreValuesOutOfRange) {
    chart.setWnd_Select(2);
    chart.setWndYmin(-3.0f);
    chart.setWndHeight(6.0f);
    // There is no window 3: the selection stays at 2 instead of being cleared or clamped to
    // something else.
    chart.setWnd_Select(3);
    EXPECT_EQ(chart.Wnd_Select(), 2);
    EXPECT_EQ(chart.windowRange(2).ymin, -3.0f);
    EXPECT_EQ(chart.windowRange(2).height, 6.0f);
    EXPECT_EQ(chart.windowRange(1).ymin, 0.0f);
    chart.setWnd_Select(1);
    chart.setWndXmin(5.0f);
    EXPECT_EQ(chart.windowRange(2).xmin, 5.0f);  // the X window is shared

    chart.setChn_Select(3);
    // An unknown pen number leaves the channel's pen as it was, here still 1. The same holds for
    // selecting channel 0 below, after which the getters still speak of channel 3.
    chart.setChnDspPen(17);
    EXPECT_EQ(chart.ChnDspPen(), 1);
    chart.setChnDspPen(4);
    chart.setChn_Select(0);
    EXPECT_EQ(chart.Chn_Select(), 3);
    EXPECT_EQ(chart.ChnDspPen(), 4);

    chart.setPen_Select(5);
    chart.setPenColor(0x123456);
    EXPECT_EQ(chart.penColorAt(5), 0x123456u);

    setCaption(2, RtChart_Vert, "Right [mM]");
    chart.setScaleDimension(RtChart_Horz);
    // Captions are held for each dimension of a scale separately, so the horizontal one is empty
    // although the vertical one of the same scale is set.
    EXPECT_EQ(chart.LabelCaption(), QString());
    chart.setScaleDimension(RtChart_Vert);
    EXPECT_EQ(chart.LabelCaption(), QString("Right [mM]"));

    // Acts on the vertical scale 2 selected above. Each state is read after a replot, which is
    // when the axis is switched on or off. Erase removes the axis, initialize brings it back, and
    // hiding it through the visibility setting needs no action.
    chart.setScaleAction(RtChart_ScaleErase);
    chart.replotNow();
    EXPECT_FALSE(chart.plot()->axisEnabled(QwtPlot::yRight));
    chart.setScaleAction(RtChart_ScaleInitialize);
    chart.replotNow();
    EXPECT_TRUE(chart.plot()->axisEnabled(QwtPlot::yRight));
    chart.setScaleVisibility(RtChart_Hidden);
    chart.replotNow();
    EXPECT_FALSE(chart.plot()->axisEnabled(QwtPlot::yRight));
}

}  // namespace
}  // namespace charts
