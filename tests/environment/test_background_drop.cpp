// Dropping tree nodes and legend pens on the main window's free area, without
// windows: which charts are made, the pens' slots and names, the axis and the
// split rule, and what is committed and autoscaled.

#include <gtest/gtest.h>

#include <QMimeData>
#include <iterator>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "charts/engine/chart_tables.h"
#include "comm/device_info.h"
#include "environment/background_drop.h"

namespace {

using namespace environment;
namespace slot = charts::pen_slot;

// Charts as "New Graph" makes them, over the tables; records the commits
// (chart and its drawn pens at that moment) and the autoscaled charts.
class FakeCharts : public DropCharts {
public:
    explicit FakeCharts(charts::ChartTables& t) : tables(t) {}

    int chartCount() const override { return count; }
    float penSetting(int chart, int pen, int s) const override {
        return tables.PenSettings(chart, pen, s);
    }
    QString penName(int chart, int pen) const override { return tables.ChartNames(chart, pen); }
    bool makeChart() override {
        if (count >= charts::ChartTables::kMaxCharts) return false;
        ++count;
        tables.ResetChart(count);
        tables.setChartNames(count, charts::ChartTables::kChartNameEntry, QStringLiteral("old"));
        return true;
    }
    void commitChart(int n) override {
        EXPECT_EQ(tables.CurrentChart(), n);
        int drawn = 0;
        for (int p = 0; p < 4; ++p) drawn += tables.PenSettings(n, p, slot::kDrawn) == 1 ? 1 : 0;
        commits.emplace_back(n, drawn);
    }
    void autosizeLast() override { autosized.push_back(count); }

    charts::ChartTables& tables;
    int count = 0;
    std::vector<std::pair<int, int>> commits;
    std::vector<int> autosized;
};

class Drop : public ::testing::Test {
protected:
    Drop()
        : hw(std::make_unique<comm::HardwareDescription>()), charts(tables), drop(tables, charts) {
        sources.hardware = hw.get();
        sources.PrimaryServer = QStringLiteral("Ryx_Server");
    }

    void dropNode(const char* key, const char* text = "") {
        DropItem item;
        item.node = charts::TreeNodeDrag{QLatin1String(key), QLatin1String(text)};
        drop.DragDrop(item, sources);
    }
    float S(int chart, int pen, int s) const { return tables.PenSettings(chart, pen, s); }
    QString name(int chart, int pen) const { return tables.ChartNames(chart, pen); }
    // Unit codes of device 1's channels 1..n.
    void deviceUnits(std::initializer_list<float> codes) {
        int c = 0;
        for (float code : codes) hw->ChannelUnits[1][std::size_t(c++)] = code;
    }
    // Drawn flag, axis and unit code of each pen of a chart.
    std::vector<std::tuple<int, int, int>> pens(int chart) const {
        std::vector<std::tuple<int, int, int>> out;
        for (int p = 0; p < 4; ++p) {
            out.emplace_back(int(S(chart, p, slot::kDrawn)), int(S(chart, p, slot::kAxis)),
                             int(S(chart, p, slot::kUnitCode)));
        }
        return out;
    }

    std::unique_ptr<comm::HardwareDescription> hw;
    charts::ChartTables tables;
    FakeCharts charts;
    BackgroundDrop drop;
    DropSources sources;
};

TEST_F(Drop, DeviceChannelMakesOneChartAndASecondDropNamesItsPenUniquely) {
    hw->ChannelUnits[2][10] = 4;  // µA
    dropNode("P2Chn11", "");
    ASSERT_EQ(charts.count, 1);
    const std::pair<int, float> expected[] = {
        {slot::kDrawn, 1},    {slot::kColor, 0},  {slot::kUnit, 2},       {slot::kChannel, 11},
        {slot::kSecUnit, -1}, {slot::kWeight, 1}, {slot::kGain, 1},       {slot::kUnitCode, 4},
        {slot::kAxis, 0},     {slot::kAdvRow, 0}, {slot::kConversion, 0}, {slot::kOffset, 0}};
    for (const auto& [s, v] : expected) {
        SCOPED_TRACE(s);
        EXPECT_EQ(S(1, 0, s), v);
    }
    EXPECT_EQ(name(1, 0), QStringLiteral("Pot2-#11"));
    EXPECT_EQ(name(1, charts::ChartTables::kChartNameEntry), QString());
    EXPECT_EQ(tables.SelectedPenTab(1), 0);

    dropNode("P2Chn11", "");
    ASSERT_EQ(charts.count, 2);
    EXPECT_EQ(name(2, 0), QStringLiteral("Pot2-#11(1)"));
    EXPECT_EQ(charts.commits, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
    EXPECT_EQ(charts.autosized, (std::vector<int>{1, 2}));

    // A named channel keeps its name.
    hw->ChannelNames[2][0] = QStringLiteral("#2 blank1");
    dropNode("P2Chn1");
    EXPECT_EQ(name(3, 0), QStringLiteral("#2 blank1"));
}

TEST_F(Drop, FillingClearsThePenButKeepsTheRuntimeAxisSlots) {
    // A chart whose row still holds an earlier chart's values.
    struct NoReset : FakeCharts {
        using FakeCharts::FakeCharts;
        bool makeChart() override { return ++count <= 24; }
    } noReset(tables);
    for (int s = 0; s < 32; ++s) tables.setPenSettings(1, 0, s, 7);
    BackgroundDrop d(tables, noReset);
    DropItem item;
    item.node = charts::TreeNodeDrag{QStringLiteral("P1Chn1"), QString()};
    d.DragDrop(item, sources);
    for (int s : {slot::kFixFlags, slot::kYLimits, slot::kXAxis}) EXPECT_EQ(S(1, 0, s), 7) << s;
    for (int s : {5, 7, 8, 13, 15, 17, 19, 20, 25, 31}) EXPECT_EQ(S(1, 0, s), 0) << s;
}

TEST_F(Drop, DeviceOfOneUnitFillsFourChartsOfFourPensLeft) {
    for (int c = 0; c < 16; ++c) hw->ChannelUnits[1][std::size_t(c)] = 2;
    dropNode("USB-Pot1");
    ASSERT_EQ(charts.count, 4);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(S(n, p, slot::kDrawn), 1);
            EXPECT_EQ(S(n, p, slot::kColor), p);
            EXPECT_EQ(S(n, p, slot::kAxis), 0);
            EXPECT_EQ(S(n, p, slot::kChannel), (n - 1) * 4 + p + 1);
            EXPECT_EQ(S(n, p, slot::kGain), 0);  // a whole device keeps gain 0
        }
    }
    EXPECT_EQ(name(4, 3), QStringLiteral("Dev.1/#16"));
    EXPECT_EQ(charts.commits, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(charts.autosized, (std::vector<int>{4}));  // only the last chart

    // A server named as the five-channel family gives channels 1 to 4 only.
    sources.PrimaryServer = QStringLiteral("Fendra_Server");
    dropNode("USB-Pot1");
    EXPECT_EQ(charts.count, 5);
    EXPECT_EQ(S(5, 3, slot::kChannel), 4);
}

TEST_F(Drop, AThirdUnitEndsTheChartAndStartsTheNext) {
    // Channels 1..4: A, B, A, C; channels 5..16: C.
    deviceUnits({1, 2, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
    dropNode("USB-Pot1");
    using Pens = std::vector<std::tuple<int, int, int>>;
    // Chart 1: A left, B right, A left, channel 4 switched off.
    EXPECT_EQ(pens(1), (Pens{{1, 0, 1}, {1, 1, 2}, {1, 0, 1}, {0, 1, 3}}));
    EXPECT_EQ(S(1, 3, slot::kChannel), 4);
    EXPECT_EQ(name(1, 3), QStringLiteral("Dev.1/#4"));  // stays configured
    // Chart 2 starts with channel 4 left, channels 5 to 7 join it.
    EXPECT_EQ(pens(2), (Pens{{1, 0, 3}, {1, 0, 3}, {1, 0, 3}, {1, 0, 3}}));
    EXPECT_EQ(S(2, 0, slot::kChannel), 4);
    EXPECT_EQ(S(2, 3, slot::kChannel), 7);
    EXPECT_EQ(name(2, 0), QStringLiteral("Dev.1/#4"));  // the switched-off pen blocks no name
    // Chart 2 goes to its window again once its pens 1 to 3 are in, before
    // chart 3 starts with channel 8.
    const std::vector<std::pair<int, int>> begin(charts.commits.begin(),
                                                 charts.commits.begin() + 4);
    EXPECT_EQ(begin, (std::vector<std::pair<int, int>>{{1, 3}, {2, 1}, {2, 4}, {3, 1}}));
    EXPECT_EQ(charts.count, 5);
    EXPECT_EQ(S(5, 0, slot::kChannel), 16);
}

TEST_F(Drop, AdditionalServerSplitsByUnitAndNamesItsAdvancedRow) {
    sources.additionalRow = 3;
    hw->AdditionalChannels = 4;
    const char* units[] = {"mV", "µA", "°C", "pA"};
    for (int c = 1; c <= 4; ++c)
        hw->AdditionalChannelNames[std::size_t(c)][2] = QString::fromUtf8(units[c - 1]);
    hw->AdditionalChannelNames[1][1] = QStringLiteral("pH");

    dropNode("DataServer", "Add_Server");
    using Pens = std::vector<std::tuple<int, int, int>>;
    // Chart 1: mV left, µA right, °C switched off; chart 2: °C left, pA right.
    EXPECT_EQ(pens(1), (Pens{{1, 0, 2}, {1, 1, 4}, {0, 1, 9}, {0, 0, 3}}));
    EXPECT_EQ(pens(2), (Pens{{1, 0, 9}, {1, 1, 17}, {0, 0, 3}, {0, 0, 3}}));
    EXPECT_EQ(S(1, 1, slot::kColor), 1);
    EXPECT_EQ(S(2, 1, slot::kColor), 1);
    for (int s : {slot::kUnit, slot::kAdvRow}) EXPECT_EQ(S(2, 1, s), 3);
    EXPECT_EQ(S(2, 1, slot::kChannel), 4);
    EXPECT_EQ(S(2, 1, slot::kGain), 1);
    EXPECT_EQ(name(1, 0), QStringLiteral("pH"));
    EXPECT_EQ(name(2, 1), QStringLiteral("Chn4"));
    EXPECT_EQ(charts.autosized, (std::vector<int>{2}));

    // Units A, B, B, C: the second B joins the right axis, C ends the chart.
    const char* abbc[] = {"mV", "µA", "µA", "pA"};
    for (int c = 1; c <= 4; ++c)
        hw->AdditionalChannelNames[std::size_t(c)][2] = QString::fromUtf8(abbc[c - 1]);
    dropNode("DataServer");
    EXPECT_EQ(pens(3), (Pens{{1, 0, 2}, {1, 1, 4}, {1, 1, 4}, {0, 1, 17}}));
    EXPECT_EQ(pens(4)[0], std::make_tuple(1, 0, 17));

    // One channel of it: left, gain 1, its unit's code.
    dropNode("S2Chn2");
    EXPECT_EQ(pens(5)[0], std::make_tuple(1, 0, 4));
    EXPECT_EQ(S(5, 0, slot::kAdvRow), 3);
}

TEST_F(Drop, AdvancedRowAndLegendPen) {
    dropNode("Advanced5", "Fit Pot 1");
    EXPECT_EQ(S(1, 0, slot::kUnit), 5);
    EXPECT_EQ(S(1, 0, slot::kChannel), 1);
    EXPECT_EQ(S(1, 0, slot::kAdvRow), 5);
    EXPECT_EQ(S(1, 0, slot::kUnitCode), 3);
    EXPECT_EQ(name(1, 0), QStringLiteral("Fit Pot 1"));

    // A legend pen X, drawn in chart 1, dropped: a copy named X(1).
    tables.setChartNames(1, 0, QStringLiteral("X"));
    for (int s = 0; s < 32; ++s) tables.setDraggedPen(s, float(s + 1));
    DropItem item;
    item.pen = charts::LegendPenDrag{1, 0, QStringLiteral("X")};
    drop.DragDrop(item, sources);
    ASSERT_EQ(charts.count, 2);
    for (int s = 0; s < 32; ++s) {
        // The run-time axis entries are the new chart's own.
        const bool axisEntry = s == slot::kFixFlags || s == slot::kYLimits || s == slot::kXAxis;
        if (axisEntry) {
            EXPECT_NE(S(2, 0, s), float(s + 1)) << s;
        } else {
            EXPECT_EQ(S(2, 0, s), float(s + 1)) << s;
        }
    }
    EXPECT_EQ(name(2, 0), QStringLiteral("X(1)"));
    EXPECT_EQ(name(1, 0), QStringLiteral("X"));
    for (int s = 0; s < 32; ++s) EXPECT_EQ(tables.DraggedPen(s), 0) << s;
    EXPECT_EQ(charts.commits.back(), std::make_pair(2, 1));
}

TEST_F(Drop, NodesThatMakeNoChartStillAutoscaleTheLastChart) {
    dropNode("P1Chn1");
    charts.commits.clear();
    charts.autosized.clear();
    const char* keys[] = {
        "PC",        "PrimaryServerPort", "Script",    "P1Chn17", "P0Chn1",     "USB-Pot0",
        "USB-Pot81", "Advanced65",        "Advanced0", "S5Chn5",  "DataServer", "S1Chn1"};
    // No channel of the additional server is announced and it has no row.
    for (const char* k : keys) {
        SCOPED_TRACE(k);
        dropNode(k);
    }
    EXPECT_EQ(charts.count, 1);
    EXPECT_TRUE(charts.commits.empty());
    EXPECT_EQ(charts.autosized, std::vector<int>(std::size(keys), 1));

    // The drag-over rule: "DataServer" shows as droppable also without channels.
    const auto takes = [](const char* k) {
        DropItem item;
        item.node = charts::TreeNodeDrag{QLatin1String(k), QString()};
        return takesDrop(item);
    };
    EXPECT_TRUE(takes("DataServer"));
    EXPECT_TRUE(takes("USB-Pot1"));
    EXPECT_TRUE(takes("P1Chn1"));
    EXPECT_TRUE(takes("S1Chn1"));
    EXPECT_TRUE(takes("Advanced1"));
    EXPECT_FALSE(takes("PC"));
    EXPECT_FALSE(takes("Data"));
    DropItem pen;
    pen.pen = charts::LegendPenDrag{1, 0, QStringLiteral("X")};
    EXPECT_TRUE(takesDrop(pen));
    EXPECT_FALSE(takesDrop(DropItem{}));
}

TEST_F(Drop, TheTwentyFourthChartIsTheLast) {
    for (int c = 0; c < 16; ++c) hw->ChannelUnits[1][std::size_t(c)] = 2;
    for (int n = 1; n <= 23; ++n) {
        ASSERT_TRUE(charts.makeChart());
        tables.setChartNames(n, 0, QStringLiteral("before"));
    }
    dropNode("USB-Pot1");
    EXPECT_EQ(charts.count, 24);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(S(24, p, slot::kChannel), p + 1);
    EXPECT_EQ(charts.commits, (std::vector<std::pair<int, int>>{{24, 4}}));
    EXPECT_EQ(name(23, 0), QStringLiteral("before"));
    EXPECT_EQ(charts.autosized, (std::vector<int>{24}));

    // A legend pen that finds no room is dropped all the same.
    tables.setDraggedPen(0, 1);
    DropItem item;
    item.pen = charts::LegendPenDrag{1, 0, QStringLiteral("X")};
    drop.DragDrop(item, sources);
    EXPECT_EQ(tables.DraggedPen(0), 0);
}

}  // namespace

namespace {

TEST(DragItems, NodesAndPensTravelAndDamagedDataIsRefused) {
    std::unique_ptr<QMimeData> node(
        charts::treeNodeMimeData({QStringLiteral("P2Chn11"), QString::fromUtf8("µA ° name")}));
    const auto n = charts::readTreeNodeDrag(node.get());
    ASSERT_TRUE(n);
    EXPECT_EQ(n->key, QStringLiteral("P2Chn11"));
    EXPECT_EQ(n->text, QString::fromUtf8("µA ° name"));
    EXPECT_FALSE(charts::readLegendPenDrag(node.get()));

    std::unique_ptr<QMimeData> pen(charts::legendPenMimeData({24, 3, QStringLiteral("X")}));
    const auto p = charts::readLegendPenDrag(pen.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->chart, 24);
    EXPECT_EQ(p->pen, 3);
    EXPECT_EQ(p->name, QStringLiteral("X"));

    std::unique_ptr<QMimeData> outside(charts::legendPenMimeData({25, 0, QStringLiteral("X")}));
    EXPECT_FALSE(charts::readLegendPenDrag(outside.get()));
    QMimeData damaged;
    damaged.setData(QLatin1String(charts::kTreeNodeMimeType), QByteArray("\x00\x00", 2));
    EXPECT_FALSE(charts::readTreeNodeDrag(&damaged));
    EXPECT_FALSE(charts::readTreeNodeDrag(nullptr));
}

}  // namespace
