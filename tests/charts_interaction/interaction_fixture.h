/*
 * Lets a test open real chart windows, act on them with synthetic mouse events and read back what
 * reached the services around them. A test fills the shared tables and the data buffer, opens a
 * chart with openWith() or open(), finds a pixel with inPlot() or findHit(), then moves or drags
 * there. The fakes answer the chart's calls by counting or logging them, so tests assert on their
 * public fields. Tables, buffer and program state are common to the charts of one fixture object,
 * and gtest builds a new object for each test.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>
#include <memory>
#include <optional>
#include <vector>

#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_context.h"
#include "charts/engine/chart_interaction.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "charts/interaction/chart_annotator.h"
#include "comm/server_info.h"
#include "platform/dialogs.h"
#include "recording/data_buffer.h"
#include "recording/row_consumers.h"
#include "shell/program_state.h"

namespace interactiontest {

namespace slot = charts::pen_slot;
namespace cslot = charts::chart_slot;

// ShowAxisScaling() records the axis but leaves `visible` alone, so a test that needs an open
// dialog sets the flag itself.
class FakeAxisDialog : public charts::AxisScalingDialog {
public:
    bool Visible() const override { return visible; }
    void enableUnloadTimer() override { ++timerStarts; }
    void place(const QPoint& screen) override {
        placed = screen;
        ++places;
    }
    void ShowAxisScaling(charts::frmChart&, int Axis) override { shown.push_back(Axis); }
    bool visible = false;
    int timerStarts = 0;
    int places = 0;
    QPoint placed;
    std::vector<int> shown;
};

class FakeChartMenu : public charts::ChartMenu {
public:
    // Keeps the check marks of the latest call, while `opened` counts the calls.
    void popupChartMenu(const charts::ChartMenuChecks& c, const QPoint&) override {
        checks = c;
        ++opened;
    }
    void popupPenMenu(const QPoint&) override { ++penOpened; }
    charts::ChartMenuChecks checks;
    int opened = 0;
    int penOpened = 0;
};

// The comments bar's routines, and the comment count the marks are loaded for.
class FakeComments : public charts::CommentMarkActions, public recording::CommentSource {
public:
    int CommentCount() const override { return count; }
    QString Comment(int, int) const override { return QString(); }
    // Stays 0 whatever setCurrentComment() was given; that call shows up in the log, as "current
    // 3" for 3.
    int CurrentComment() const override { return 0; }
    void setCurrentComment(int n) override { calls << QStringLiteral("current %1").arg(n); }
    void UpdateComments() override { calls << QStringLiteral("UpdateComments"); }
    void UpdateCommentMarks() override { calls << QStringLiteral("UpdateCommentMarks"); }
    void EditComment() override { calls << QStringLiteral("EditComment"); }
    int count = 0;
    QStringList calls;
};

class FakePenInfo : public charts::PenDescriptions {
public:
    QString CreateLabelInfo(const charts::frmChart&, int i) override {
        // The pen number in the text lets a test tell which pen was asked for.
        return QStringLiteral("source of pen %1").arg(i);
    }
};

// A main window's MDI area with the chart collection, the shared tables and
// the services the chart's mouse reaches.
class InteractionFixture : public ::testing::Test {
protected:
    InteractionFixture() {
        // The members exist by the time this body runs, so their addresses can be handed out
        // whatever their order below.
        ctx.serverInfo = &serverInfo;
        ctx.dialogs = &dialogs;
        ctx.comments = &comments;
        ctx.annotations = &annotator;
        // Unit 1 is the one drawPen() and storeChannel() work with.
        serverInfo.InstalledUnits = 1;
        services.axisScaling = &axis;
        services.chartMenu = &menu;
        // The same object serves the context as comment source and the chart's mouse as the target
        // of mark actions.
        services.comments = &comments;
        services.penInfo = &penInfo;
        area.resize(1200, 900);
        area.show();
    }

    // A chart whose rows of the tables are set by `setup` before it loads.
    template <typename Setup>
    charts::frmChart* openWith(Setup setup) {
        // Both flags are on while the chart loads and are set to false afterwards, whatever they
        // were before.
        state.LoadingSettings = true;
        ctx.KeepChartSettings = true;
        // The next chart's number is worked out before open(), because opening a chart adds to the
        // collection: with two charts open, the rows of chart 3 are prepared.
        tables.ResetChart(charts.NrChilds() + 1);
        setup(charts.NrChilds() + 1);
        charts::frmChart* chart = open();
        ctx.KeepChartSettings = false;
        state.LoadingSettings = false;
        return chart;
    }
    charts::frmChart* open() {
        charts::frmChart* chart = charts.newGraph();
        chart->setInteraction(services);
        chart->subWindow()->resize(600, 450);
        return chart;
    }
    void drawPen(int chart, int pen, int channel, int axis = 0) {
        tables.setPenSettings(chart, pen, slot::kDrawn, 1);
        tables.setPenSettings(chart, pen, slot::kUnit, 1);
        // The tables hold floats, so channel and axis numbers are converted. Pens count from 0;
        // axis 0 is the left scale and 1 the right.
        tables.setPenSettings(chart, pen, slot::kChannel, static_cast<float>(channel));
        tables.setPenSettings(chart, pen, slot::kAxis, static_cast<float>(axis));
        tables.setChartNames(chart, pen, QStringLiteral("pen%1").arg(pen));
    }
    // Channel c of unit 1 holds values[r] at row r; row r lies at minute r.
    void storeChannel(int channel, const std::vector<float>& values) {
        for (int r = 0; r < static_cast<int>(values.size()); ++r) {
            buffer->setRawData(recording::channelColumn(1, channel),
                               recording::channelSubIndex(channel), r, values[r]);
            buffer->setRowTime(r, static_cast<float>(r));
        }
        // Takes the index of the newest row, not the count: three values fill rows 0 to 2 and set
        // 2.
        buffer->setRows(static_cast<int>(values.size()) - 1);
    }

    // A point of the plot area, by fractions of its width and height (pixels).
    static QPoint inPlot(charts::RtChart& rt, double fx, double fy) {
        // With left 50 and width 400, fx 0.25 gives x = 150; fractions of a pixel are cut off.
        const QRectF vp = rt.viewportRect();
        return QPoint(static_cast<int>(vp.left() + fx * vp.width()),
                      static_cast<int>(vp.top() + fy * vp.height()));
    }
    static QPointF twips(const QPoint& pixel) {
        return QPointF(pixel) * charts::frmChart::kTwipsPerPixel;
    }
    // The first pixel of the control where the hit test finds that object (obj
    // -1: any; for scales and labels, position 0 the X part, else the Y part).
    static std::optional<QPoint> findHit(charts::RtChart& rt, int objType, int obj,
                                         int position = 0) {
        // Scans rows from the top in steps of two pixels, so a target one pixel thin on an odd row
        // or column is passed over.
        for (int y = 0; y < rt.height(); y += 2) {
            for (int x = 0; x < rt.width(); x += 2) {
                const charts::RtHit hit = rt.hitTest(QPoint(x, y));
                if (hit.objType == objType && (obj < 0 || hit.obj == obj) &&
                    (objType < charts::kObjScale || (hit.position != 0) == (position != 0))) {
                    return QPoint(x, y);
                }
            }
        }
        return std::nullopt;
    }
    static void moveTo(QWidget* widget, const QPoint& pos, Qt::MouseButtons buttons,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // A move names no button of its own; the held ones go into `buttons`. sendEvent() delivers
        // at once, so the handler has run on return.
        QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons,
                         modifiers);
        QApplication::sendEvent(widget, &move);
    }
    static void drag(charts::RtChart& rt, Qt::MouseButton button, const QPoint& from,
                     const QPoint& to) {
        QTest::mousePress(&rt, button, Qt::NoModifier, from);
        // Two moves with the button held, so the chart sees movement before the end point: from
        // (10,10) to (30,50) it passes (20,30).
        moveTo(&rt, (from + to) / 2, button);
        moveTo(&rt, to, button);
        QTest::mouseRelease(&rt, button, Qt::NoModifier, to);
    }

    charts::ChartTables tables;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    shell::ProgramState state;
    comm::ServerInfo serverInfo;
    platform::ScriptedDialogs dialogs;
    FakeAxisDialog axis;
    FakeChartMenu menu;
    FakeComments comments;
    FakePenInfo penInfo;
    charts::ChartInteraction services;
    // Built from the tables, the buffer and the state, which therefore have to be declared above
    // it.
    charts::ChartContext ctx{tables, *buffer, state};
    charts::ChartAnnotator annotator{ctx};
    QMdiArea area;
    // Declared last and so destroyed first, while the area and the context it was given still
    // exist.
    charts::ChartCollection charts{ctx, &area};
};

}  // namespace interactiontest
