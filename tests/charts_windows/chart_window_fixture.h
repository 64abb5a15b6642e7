#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <memory>

#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_context.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "charts/interaction/chart_annotator.h"
#include "comm/server_info.h"
#include "platform/dialogs.h"
#include "recording/data_buffer.h"
#include "recording/row_consumers.h"
#include "shell/program_state.h"

namespace chartstest {

namespace slot = charts::pen_slot;
namespace cslot = charts::chart_slot;

// Advanced-data rows of fits fed by pens, as the advanced data gives them:
// type (field 1) "Fit " and the pen's name, source (field 6) the name.
class FakeAdvanced : public recording::AdvancedData {
public:
    int AdvCount() const override { return static_cast<int>(fitSources.size()); }
    QString AdvData(int row, int field) const override {
        // Rows count from 1 while the list counts from 0. With fitSources holding only "U", row 1
        // gives "Fit U" in field 1 and "U" in field 6; rows 0 and 2 give an empty string.
        if (row < 1 || row > AdvCount()) return QString();
        if (field == 1) return QStringLiteral("Fit ") + fitSources[row - 1];
        return field == 6 ? fitSources[row - 1] : QString();
    }
    // Writes are dropped, so AdvData keeps answering from fitSources alone.
    void setAdvData(int, int, const QString&) override {}
    double fitIt(int, int, const QString&, float, int, int, float, const QString&) override {
        return 1;
    }
    QStringList fitSources;
};

class FakeComments : public recording::CommentSource {
public:
    int CommentCount() const override { return count; }
    QString Comment(int, int) const override { return QString(); }
    int CurrentComment() const override { return 0; }
    int count = 0;
};

// Counts the calls and returns at once, so no test waits for a user.
class FakeChartProps : public charts::ChartPropertiesDialog {
public:
    double assignChart() override {
        ++assigned;
        return 1;
    }
    void hide() override { ++hidden; }
    void unload() override { ++unloaded; }
    void Apply_Change() override { ++applied; }
    int applied = 0;
    int hidden = 0;
    int assigned = 0;
    int unloaded = 0;
};

// A main window's MDI area with the chart collection and the shared tables.
class ChartWindowFixture : public ::testing::Test {
protected:
    // The body runs once every member is built, charts included, so these pointers are set before
    // a test body can open a chart.
    ChartWindowFixture() {
        ctx.serverInfo = &serverInfo;
        ctx.dialogs = &dialogs;
        ctx.chartProps = &props;
        ctx.comments = &comments;
        ctx.advanced = &advanced;
        ctx.annotations = &annotator;
        serverInfo.InstalledUnits = 1;
        area.resize(1600, 1200);
        area.show();
    }

    charts::frmChart* open() { return charts.newGraph(); }
    // Closes chart n through its MDI frame, as the user would.
    bool closeChart(int n) { return charts.GRFchilds(n)->subWindow()->close(); }
    charts::RtChart& rt(charts::frmChart* chart) { return *chart->rtChart(); }
    // Takes the chart control's channel, which is the pen's index plus one: channel 3 holds the
    // points of pen 2.
    int points(charts::frmChart* chart, int channel) {
        return chart->rtChart()->channelBuffer(channel)->size();
    }
    // Every shown fix box stands at its end of its scale: 0 and 1 above and
    // below the left Y scale, 2 and 3 beside the right one, 4 and 5 at the
    // ends of the X scale's label line.
    static void expectFixBoxesAtScaleEnds(charts::frmChart* chart) {
        const charts::RtChart& c = *chart->rtChart();
        const int axes[] = {charts::RtChart::kAxisLeft,  charts::RtChart::kAxisLeft,
                            charts::RtChart::kAxisRight, charts::RtChart::kAxisRight,
                            charts::RtChart::kAxisX,     charts::RtChart::kAxisX};
        const bool maxEnd[] = {true, false, true, false, false, true};
        for (int i = 0; i < charts::frmChart::kFixBoxes; ++i) {
            SCOPED_TRACE(i);
            // A hidden box is skipped, so a test that needs it shown must check that itself.
            if (chart->auto_XY(i)->isHidden()) continue;
            const QRect end = c.axisEndRect(axes[i], maxEnd[i]);
            ASSERT_FALSE(end.isEmpty());
            // The end rectangle is relative to the chart control, the box's geometry to its
            // parent, hence the shift by the control's position.
            EXPECT_EQ(chart->auto_XY(i)->geometry(), end.translated(c.pos()));
            const QRect scale = c.axisRect(axes[i]);
            if (axes[i] == charts::RtChart::kAxisX) {
                EXPECT_EQ(maxEnd[i] ? end.right() : end.left(),
                          maxEnd[i] ? scale.right() : scale.left());
            } else {
                // Y grows downward and the comparison is strict: with a scale top of 20, a box
                // bottom of 19 passes and 20 fails.
                EXPECT_TRUE(maxEnd[i] ? end.bottom() < scale.top() : end.top() > scale.bottom());
            }
        }
    }
    // Writes only the tables; the unit and channel name the data source, not the chart control's
    // channel.
    void drawPen(int chart, int pen, int unit, int channel, int axis = 0) {
        tables.setPenSettings(chart, pen, slot::kDrawn, 1);
        tables.setPenSettings(chart, pen, slot::kUnit, static_cast<float>(unit));
        tables.setPenSettings(chart, pen, slot::kChannel, static_cast<float>(channel));
        tables.setPenSettings(chart, pen, slot::kAxis, static_cast<float>(axis));
    }

    charts::ChartTables tables;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    shell::ProgramState state;
    comm::ServerInfo serverInfo;
    platform::ScriptedDialogs dialogs;
    FakeChartProps props;
    FakeComments comments;
    FakeAdvanced advanced;
    // Built from tables, buffer and state, which must therefore be declared above it.
    charts::ChartContext ctx{tables, *buffer, state};
    charts::ChartAnnotator annotator{ctx};
    QMdiArea area;
    // Declared last, so it is destroyed first, while the area and the context still exist.
    charts::ChartCollection charts{ctx, &area};
};

}  // namespace chartstest
