// Cost of the chart control on its hot paths: the per-row append to every pen of
// every chart, the paint of new points, and a full replot of a chart with full
// buffers, against a plain QwtPlotCurve holding the same data.

#include <benchmark/benchmark.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_map.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "charts/engine/decimator.h"
#include "charts/engine/pen_curve.h"
#include "charts/engine/rt_chart.h"

namespace {

using charts::RtChart;

constexpr int kCharts = 24;
constexpr int kPens = 4;
constexpr int kRows = 28801;

// Rows of a long measurement: minutes on x, a slow signal with noise and the odd
// spike on y.
struct Rows {
    std::vector<float> time;
    std::vector<std::vector<float>> pen;
};

const Rows& rows() {
    static const Rows data = [] {
        Rows r;
        std::mt19937 rng(7);
        std::normal_distribution<float> noise(0.0f, 0.02f);
        r.time.resize(kRows);
        r.pen.assign(kPens, std::vector<float>(kRows));
        for (int i = 0; i < kRows; ++i) {
            r.time[i] = i / 60.0f;
            for (int p = 0; p < kPens; ++p) {
                float v = std::sin(i / (1500.0f + 300.0f * p)) + noise(rng);
                if (i % (701 + p) == 0) {
                    v += 1.5f;
                }
                r.pen[p][i] = v;
            }
        }
        return r;
    }();
    return data;
}

void setUpChart(RtChart& chart, double xWindowFraction) {
    chart.resize(800, 400);
    chart.setWindowRange(1, 0.0, (kRows - 1) / 60.0 * xWindowFraction, -2.0, 5.0);
    chart.setWindowRange(2, 0.0, (kRows - 1) / 60.0 * xWindowFraction, -2.0, 5.0);
    for (int c = 1; c <= kPens; ++c) {
        chart.setChn_Select(c);
        chart.setChnDspPen(c + 1);
        chart.setChnDspWindow(c <= 2 ? 1 : 2);
    }
}

void fill(RtChart& chart, int count) {
    const Rows& r = rows();
    for (int c = 1; c <= kPens; ++c) {
        chart.ChartData(c, count, r.pen[c - 1], 0, r.time, 0);
    }
}

void erase(RtChart& chart) {
    for (int c = 1; c <= kPens; ++c) {
        chart.setChn_Select(c);
        chart.setChnDspAction(charts::RtChart_ChnErase);
    }
}

// The per-row step: one new point for each of the 4 pens of each of 24 charts,
// with `held` points in each channel. Steady state: the channels took their
// storage before the timing (a full history sent and erased), so no iteration
// pays for taking it; BM_FirstRowsTakeStorage times that.
void BM_AppendOneRowToEveryChart(benchmark::State& state) {
    const int held = static_cast<int>(state.range(0));
    const Rows& r = rows();
    std::vector<std::unique_ptr<RtChart>> charts;
    for (int k = 0; k < kCharts; ++k) {
        charts.push_back(std::make_unique<RtChart>());
        setUpChart(*charts.back(), 1.0);
        fill(*charts.back(), kRows);
        erase(*charts.back());
        fill(*charts.back(), held);
    }
    int row = held;
    for (auto _ : state) {
        for (auto& chart : charts) {
            for (int c = 1; c <= kPens; ++c) {
                benchmark::DoNotOptimize(chart->ChartData(c, 1, r.pen[c - 1], row, r.time, row));
            }
        }
        if (++row == kRows) {
            row = held;  // the buffers are full by then and keep dropping the oldest
        }
    }
    state.SetItemsProcessed(state.iterations() * kCharts * kPens);
    state.counters["s/point"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCharts * kPens,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendOneRowToEveryChart)->Arg(0)->Arg(28000)->Unit(benchmark::kMicrosecond);

// The first rows into empty channels of 24 charts, one at a time: the storage
// is taken on the first point and grows as the rows come, so this is the
// per-point cost with the growing included (range(0) rows a channel).
void BM_FirstRowsTakeStorage(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Rows& r = rows();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<RtChart>> charts;
        for (int k = 0; k < kCharts; ++k) {
            charts.push_back(std::make_unique<RtChart>());
            setUpChart(*charts.back(), 1.0);
        }
        state.ResumeTiming();
        for (int row = 0; row < count; ++row) {
            for (auto& chart : charts) {
                for (int c = 1; c <= kPens; ++c) {
                    chart->ChartData(c, 1, r.pen[c - 1], row, r.time, row);
                }
            }
        }
        state.PauseTiming();
        charts.clear();
        state.ResumeTiming();
    }
    state.counters["s/point"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count * kCharts * kPens,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FirstRowsTakeStorage)->Arg(kRows)->Unit(benchmark::kMillisecond);

// What a timer tick paints when one row has arrived: the new piece of each pen of a
// shown chart with full buffers, through the direct painter.
void BM_PaintNewRowOfShownChart(benchmark::State& state) {
    const Rows& r = rows();
    RtChart chart;
    setUpChart(chart, 1.0);
    const int held = 28000;
    fill(chart, held);
    chart.show();
    if (!QTest::qWaitForWindowExposed(&chart)) {
        state.SkipWithError("chart window not exposed");
        return;
    }
    chart.replotNow();
    int row = held;
    const charts::RtChartStats before = chart.stats();
    for (auto _ : state) {
        for (int c = 1; c <= kPens; ++c) {
            chart.ChartData(c, 1, r.pen[c - 1], row, r.time, row);
        }
        chart.flush();
        if (++row == kRows - 1) {
            state.PauseTiming();
            for (int c = 1; c <= kPens; ++c) {
                chart.setChn_Select(c);
                chart.setChnDspAction(charts::RtChart_ChnErase);
            }
            fill(chart, held);
            chart.replotNow();
            row = held;
            state.ResumeTiming();
        }
    }
    // 4 direct paints and no full replot per tick shows the cheap path ran.
    state.counters["direct/tick"] =
        static_cast<double>(chart.stats().directPaints - before.directPaints) / state.iterations();
}
BENCHMARK(BM_PaintNewRowOfShownChart)->Unit(benchmark::kMicrosecond);

// A full replot of one shown chart whose four pens hold 28,801 points each;
// range(0): 0 the control (PenCurve), 1 a QwtPlot with plain QwtPlotCurves;
// range(1): the share of the data the X window shows, in percent.
void BM_FullReplot(benchmark::State& state) {
    const bool plain = state.range(0) == 1;
    const double fraction = state.range(1) / 100.0;
    const Rows& r = rows();
    if (!plain) {
        RtChart chart;
        setUpChart(chart, fraction);
        fill(chart, kRows);
        chart.show();
        if (!QTest::qWaitForWindowExposed(&chart)) {
            state.SkipWithError("chart window not exposed");
            return;
        }
        for (auto _ : state) {
            chart.replotNow();
        }
        return;
    }
    QwtPlot plot;
    plot.resize(800, 400);
    plot.setAutoReplot(false);
    auto* canvas = new QwtPlotCanvas();
    canvas->setPaintAttribute(QwtPlotCanvas::ImmediatePaint, true);
    plot.setCanvas(canvas);
    plot.enableAxis(QwtPlot::yRight, true);
    plot.setAxisScale(QwtPlot::xBottom, 0.0, (kRows - 1) / 60.0 * fraction);
    plot.setAxisScale(QwtPlot::yLeft, -2.0, 3.0);
    plot.setAxisScale(QwtPlot::yRight, -2.0, 3.0);
    auto* grid = new QwtPlotGrid();
    grid->attach(&plot);
    for (int p = 0; p < kPens; ++p) {
        QVector<QPointF> points(kRows);
        for (int i = 0; i < kRows; ++i) {
            points[i] = QPointF(r.time[i], r.pen[p][i]);
        }
        auto* curve = new QwtPlotCurve();
        curve->setSamples(points);
        curve->setAxes(QwtPlot::xBottom, p < 2 ? QwtPlot::yLeft : QwtPlot::yRight);
        curve->attach(&plot);
    }
    plot.show();
    if (!QTest::qWaitForWindowExposed(&plot)) {
        state.SkipWithError("plot window not exposed");
        return;
    }
    for (auto _ : state) {
        plot.replot();
    }
}
BENCHMARK(BM_FullReplot)
    ->ArgNames({"plain", "window%"})
    ->Args({0, 100})
    ->Args({1, 100})
    ->Args({0, 10})
    ->Args({1, 10})
    ->Unit(benchmark::kMicrosecond);

// One pen's curve drawn into an image of the canvas's size: the decimation
// from the block summary and the line set into the pixels, without the widget.
void BM_PenCurveIntoImage(benchmark::State& state) {
    const Rows& r = rows();
    charts::RtChartBuffer buffer(kRows);
    buffer.append(r.time.data(), r.pen[0].data(), kRows);
    charts::PenCurve curve(buffer);
    curve.setPen(QColor(Qt::red), 0.0);
    QImage image(700, 420, QImage::Format_RGB32);
    QwtScaleMap xMap, yMap;
    xMap.setScaleInterval(0.0, (kRows - 1) / 60.0);
    xMap.setPaintInterval(0.0, 700.0);
    yMap.setScaleInterval(-2.0, 5.0);
    yMap.setPaintInterval(420.0, 0.0);
    QPainter painter(&image);
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            painter.fillRect(image.rect(), Qt::white);
            state.ResumeTiming();
        }
        curve.drawSeries(&painter, xMap, yMap, QRectF(image.rect()), 0, -1);
    }
}
BENCHMARK(BM_PenCurveIntoImage)->ArgName("filled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The per-column walk alone: 28,801 points onto 700 pixel columns.
void BM_DecimateFullBuffer(benchmark::State& state) {
    const Rows& r = rows();
    charts::Decimator d;
    for (auto _ : state) {
        d.clear();
        for (int i = 0; i < kRows; ++i) {
            d.add(r.time[i] * 700.0 / 480.0, 200.0 - 50.0 * r.pen[0][i]);
        }
        d.finish();
        benchmark::DoNotOptimize(d.points().size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DecimateFullBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
