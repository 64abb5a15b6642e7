/*
 * Triggers the commands of the chart's two pop-up menus and checks what they do to the charts, the
 * shared tables and the program state. The fixture builds both menus from plain numbered actions
 * and hands them to a ChartMenus object, so a test picks a command by its index. A command works
 * on the chart whose number the tables hold as current, so tests set that number before they
 * trigger an item. Results are read back as window ranges, table entries, emitted signals and
 * recorded messages.
 */
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <memory>

#include "charts/interaction/chart_menus.h"
#include "interaction_fixture.h"
#include "tests/charts_windows/chart_window_fixture.h"

namespace interactiontest {
namespace {

using charts::frmChart;
using charts::RtChart;

// The main window's two pop-up menus, as it builds them, with their commands.
class ChartMenusTest : public InteractionFixture {
protected:
    // The actions must exist before ChartMenus receives them, and services must hold the
    // ChartMenus pointer before a right click looks for a menu to open.
    ChartMenusTest() {
        charts::ChartMenus::Menus m;
        m.mnuAutosize = new QMenu(&host);
        for (int i = 0; i < 16; ++i) {
            m.Autosize[std::size_t(i)] = m.mnuAutosize->addAction(QStringLiteral("item %1").arg(i));
        }
        // Items 9 to 12 are the on/off commands Scroll, Legend, Grid and Toolbar, so they alone
        // can carry a check mark.
        for (int i : {9, 10, 11, 12}) m.Autosize[std::size_t(i)]->setCheckable(true);
        // Zoom Previous starts disabled, which lets the zoom test see that a zoom enables it.
        m.Autosize[5]->setEnabled(false);
        m.mnuTopPen = new QMenu(&host);
        for (int i = 0; i < 3; ++i) {
            m.mnuPen[std::size_t(i)] = m.mnuTopPen->addAction(QStringLiteral("pen %1").arg(i));
        }
        menus = m;
        chartMenus = std::make_unique<charts::ChartMenus>(charts, menus);
        services.chartMenu = chartMenus.get();
        ctx.advanced = &fits;
    }
    // A test may end with a popup still open, so both are hidden here, while the host that owns
    // them is alive.
    ~ChartMenusTest() override {
        menus.mnuAutosize->hide();
        menus.mnuTopPen->hide();
    }

    // Fires the action as a user's choice would. For a checkable item Qt flips the check mark
    // first and then emits triggered.
    void item(int i) { menus.Autosize[std::size_t(i)]->trigger(); }
    charts::RtWindowRange window(frmChart* chart, int w) {
        return chart->rtChart()->windowRange(w);
    }

    // Parent of both menus. It is declared before chartMenus and so destroyed after it, which
    // keeps the actions alive as long as the object that was given them.
    QWidget host;
    chartstest::FakeAdvanced fits;  // fit sources for the pen menu's "Delete"
    charts::ChartMenus::Menus menus;
    std::unique_ptr<charts::ChartMenus> chartMenus;
};

TEST_F(ChartMenusTest, TogglesInvertTheChartsStateAndMarkTheSettingsChanged) {
    open();
    frmChart* chart = open();
    tables.setCurrentChart(2);
    struct Case {
        const char* name;
        int item;
        std::function<bool()> state;
        int slot;
    };
    const Case cases[] = {
        {"Scroll", 9, [&] { return chart->Scroll; }, cslot::kScroll},
        {"Legend", 10, [&] { return chart->Legend; }, cslot::kLegend},
        {"Grid", 11, [&] { return chart->Scaling; }, cslot::kGrid},
        {"Toolbar", 12, [&] { return !chart->tbrGraph()->isHidden(); }, cslot::kToolbar},
    };
    // Each case fires its item twice, so the chart ends as it began and the cases do not depend on
    // their order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool before = c.state();
        // The check mark does not decide: the chart's own state is inverted.
        menus.Autosize[std::size_t(c.item)]->setChecked(!before);
        state.SettingsChanged = false;
        // With before false, the mark was set to true above and this trigger flips it to false. A
        // handler that copied the mark would leave the state at false and fail the next check.
        item(c.item);
        EXPECT_EQ(c.state(), !before);
        EXPECT_TRUE(state.SettingsChanged);
        EXPECT_EQ(tables.ChartSettings(2, c.slot) != 0, !before);
        item(c.item);
        EXPECT_EQ(c.state(), before);
    }
    // Chart 1 was not touched.
    EXPECT_FALSE(charts.GRFchilds(1)->Scroll);
    EXPECT_TRUE(charts.GRFchilds(1)->Legend);
}

TEST_F(ChartMenusTest, TheRightClickSetsTheCheckMarksFromTheChart) {
    frmChart* chart = open();
    chart->Scroll = true;
    chart->scroll_do();
    chart->Legend = false;
    chart->Legend_do();
    RtChart& rt = *chart->rtChart();
    const QPoint at = inPlot(rt, 0.5, 0.5);
    // Press and release land on the same point, so the gesture counts as a click and not as a pan.
    QTest::mousePress(&rt, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(&rt, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_TRUE(menus.mnuAutosize->isVisible());
    // The actions start unchecked, so the marks expected here can only come from the chart at the
    // moment of the click.
    EXPECT_TRUE(menus.Autosize[9]->isChecked());
    EXPECT_FALSE(menus.Autosize[10]->isChecked());
    EXPECT_TRUE(menus.Autosize[11]->isChecked());
    EXPECT_TRUE(menus.Autosize[12]->isChecked());
    EXPECT_EQ(tables.CurrentChart(), 1);
}

TEST_F(ChartMenusTest, ZoomOutDoublesXInBothWindowsAndOnlyTheSelectedY) {
    frmChart* chart = openWith([this](int c) {
        drawPen(c, 0, 1, 0);
        drawPen(c, 1, 2, 1);
    });
    RtChart& rt = *chart->rtChart();
    tables.setCurrentChart(1);
    rt.setWindowRange(1, 10, 10, 0, 100);
    rt.setWindowRange(2, 10, 10, -5, 10);
    // Doubling keeps the centre: X 10..20 about 15 becomes 5..25, and the left Y 0..100 about 50
    // becomes -50..150. The right Y stays at -5..5 because the left axis is the selected one.
    item(4);
    for (int w = 1; w <= 2; ++w) {
        SCOPED_TRACE(w);
        EXPECT_FLOAT_EQ(window(chart, w).xmin, 5);
        EXPECT_FLOAT_EQ(window(chart, w).width, 20);
    }
    EXPECT_FLOAT_EQ(window(chart, 1).ymin, -50);
    EXPECT_FLOAT_EQ(window(chart, 1).height, 200);
    EXPECT_FLOAT_EQ(window(chart, 2).ymin, -5);
    EXPECT_FLOAT_EQ(window(chart, 2).height, 10);
    // The limits are not written back into the pen table.
    EXPECT_FLOAT_EQ(tables.PenSettings(1, 0, slot::kYLimits), 1);

    // With the right axis selected only the right Y window doubles about its centre.
    rt.setWindowRange(1, 10, 10, 0, 100);
    rt.setWindowRange(2, 10, 10, -5, 10);
    QTest::keyClick(&rt, Qt::Key_Space);
    // Space has selected the right axis, so now -5..5 about 0 becomes -10..10 and the left 0..100
    // stays.
    item(4);
    EXPECT_FLOAT_EQ(window(chart, 1).xmin, 5);
    EXPECT_FLOAT_EQ(window(chart, 2).width, 20);
    EXPECT_FLOAT_EQ(window(chart, 1).ymin, 0);
    EXPECT_FLOAT_EQ(window(chart, 1).height, 100);
    EXPECT_FLOAT_EQ(window(chart, 2).ymin, -10);
    EXPECT_FLOAT_EQ(window(chart, 2).height, 20);

    // Zoom Previous became available and steps back.
    EXPECT_TRUE(menus.Autosize[5]->isEnabled());
    // One step back returns to the ranges set just before the last zoom-out: X from 10 and the
    // right Y from -5.
    item(5);
    EXPECT_FLOAT_EQ(window(chart, 1).xmin, 10);
    EXPECT_FLOAT_EQ(window(chart, 2).ymin, -5);
}

TEST_F(ChartMenusTest, AutosizeXAndAutosizeYLeaveTheOtherDirection) {
    frmChart* chart = openWith([this](int c) { drawPen(c, 0, 1, 0); });
    storeChannel(1, {3, 7, 5, 9, 4});
    chart->recalc(0);
    tables.setCurrentChart(1);
    RtChart& rt = *chart->rtChart();

    // Y -1000..2000 is far wider than the stored values 3..9, so an autosize of Y could not leave
    // it unchanged by chance.
    rt.setWindowRange(1, 100, 50, -1000, 3000);
    item(1);
    EXPECT_NE(window(chart, 1).xmin, 100);
    EXPECT_FLOAT_EQ(window(chart, 1).ymin, -1000);
    EXPECT_FLOAT_EQ(window(chart, 1).height, 3000);

    // Item 1 has moved X, so the window is set again before the Y command is checked for leaving X
    // alone.
    rt.setWindowRange(1, 100, 50, -1000, 3000);
    item(2);
    EXPECT_FLOAT_EQ(window(chart, 1).xmin, 100);
    EXPECT_FLOAT_EQ(window(chart, 1).width, 50);
    EXPECT_NE(window(chart, 1).ymin, -1000);
}

TEST_F(ChartMenusTest, ShowValuesAndPropertiesActOnTheMenusChart) {
    for (int n = 0; n < 3; ++n) open();
    frmChart* third = charts.GRFchilds(3);
    QSignalSpy values(third, &frmChart::valuesWindowRequested);
    QSignalSpy properties(third, &frmChart::chartPropertiesRequested);
    QSignalSpy closeValues(third, &frmChart::valuesWindowCloseRequested);
    // The values window already belongs to chart 1, so the command has to hand it over to chart 3
    // and not merely open it.
    ctx.ValuesShown = true;
    ctx.ValuesChart = 1;
    tables.setCurrentChart(3);
    item(7);
    EXPECT_EQ(ctx.ValuesChart, 3);
    EXPECT_EQ(tables.CurrentChart(), 3);
    EXPECT_TRUE(ctx.ValuesShown);
    EXPECT_EQ(values.count(), 1);

    // Properties opened from the menu leave the values window open and the settings unmarked,
    // unlike a double click on empty chart area, which closes the one and marks the other.
    state.SettingsChanged = false;
    item(8);
    EXPECT_EQ(properties.count(), 1);
    EXPECT_EQ(closeValues.count(), 0);
    EXPECT_TRUE(ctx.ValuesShown);
    EXPECT_FALSE(state.SettingsChanged);

    tables.setSelectedPenTab(3, 2);
    menus.mnuPen[0]->trigger();
    EXPECT_EQ(properties.count(), 2);
    EXPECT_EQ(tables.SelectedPenTab(3), 2);

    // Without a chart of that number the menus do nothing.
    tables.setCurrentChart(0);
    item(7);
    menus.mnuPen[2]->trigger();
    // The spy counts are running totals, so a count still at 1 means that item 7 emitted nothing
    // this time.
    EXPECT_EQ(values.count(), 1);
}

TEST_F(ChartMenusTest, DeleteClearsOnlyTheDrawFlagUnlessThePenFeedsAFit) {
    frmChart* chart = openWith([this](int c) {
        drawPen(c, 0, 1, 0);
        drawPen(c, 1, 2, 0);
        tables.setPenSettings(c, 1, slot::kColor, 9);
    });
    tables.setCurrentChart(1);
    tables.setSelectedPenTab(1, 1);
    // Without a visible label at the start, finding it hidden after the delete would prove
    // nothing.
    ASSERT_FALSE(chart->PenDisp(1)->isHidden());

    menus.mnuPen[2]->trigger();
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kDrawn), 0);
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kChannel), 2);
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kColor), 9);
    EXPECT_EQ(tables.ChartNames(1, 1), QStringLiteral("pen1"));
    EXPECT_TRUE(chart->PenDisp(1)->isHidden());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());

    // A pen that feeds a fit stays, with the message the chart's close gives.
    fits.fitSources << QStringLiteral("pen0");
    // The fit source is listed by pen name, so pen 0 is refused here although pen 1 could be
    // deleted above.
    tables.setSelectedPenTab(1, 0);
    menus.mnuPen[2]->trigger();
    EXPECT_EQ(tables.PenSettings(1, 0, slot::kDrawn), 1);
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith(
        QStringLiteral("Pen pen0 is the data source for a Fit !")));
}

}  // namespace
}  // namespace interactiontest
