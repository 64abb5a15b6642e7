// Legend labels as drag sources and chart controls as drop targets, on the
// offscreen platform: the drops are built from synthetic drag events.

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>

#include "charts/engine/drag_items.h"
#include "charts/interaction/pen_drag_drop.h"
#include "comm/device_info.h"
#include "tests/charts_interaction/interaction_fixture.h"
#include "tests/shell/qstring_printer.h"

namespace {

using charts::frmChart;
using interactiontest::InteractionFixture;
namespace slot = charts::pen_slot;

class PenDragDropTest : public InteractionFixture {
protected:
    PenDragDropTest() {
        hardware.ChannelNames[1][2] = QStringLiteral("I3");
        hardware.ChannelUnits[1][2] = -1;
        dragDrop.setNeighbours([this] {
            charts::DropNeighbours n;
            n.hardware = &hardware;
            n.AdvCount = 0;
            return n;
        });
        // A started drag is kept to look at, not run.
        dragDrop.setDragRunner([this](QDrag& drag) {
            ++drags;
            dragged = charts::readLegendPenDrag(drag.mimeData());
        });
    }
    frmChart* chartWith(std::initializer_list<int> pens) {
        frmChart* chart = openWith([&](int c) {
            for (int p : pens) drawPen(c, p, p + 1);
        });
        dragDrop.attach(*chart);
        return chart;
    }
    // Enter and drop as the window system delivers them; true when the entry was taken.
    static bool enter(charts::RtChart& rt, const QMimeData& data) {
        QDragEnterEvent e(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&rt, &e);
        return e.isAccepted();
    }
    static bool drop(charts::RtChart& rt, const QMimeData& data) {
        QDropEvent e(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&rt, &e);
        return e.isAccepted();
    }
    static std::unique_ptr<QMimeData> node(const QString& key, const QString& text) {
        return std::unique_ptr<QMimeData>(charts::treeNodeMimeData({key, text}));
    }

    comm::HardwareDescription hardware;
    charts::PenDragDrop dragDrop{charts};
    int drags = 0;
    std::optional<charts::LegendPenDrag> dragged;
};

TEST_F(PenDragDropTest, ASyntheticDropOfAChannelNodeFillsTheFirstFreePen) {
    frmChart* chart = chartWith({0, 2});
    const auto data = node(QStringLiteral("P1Chn3"), QStringLiteral("I3"));
    ASSERT_TRUE(enter(*chart->rtChart(), *data));
    EXPECT_TRUE(drop(*chart->rtChart(), *data));

    EXPECT_EQ(tables.PenSettings(1, 1, slot::kDrawn), 1.0f);
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kChannel), 3.0f);
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kUnitCode), -1.0f);
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kAxis), 1.0f);  // pens 0 and 2 are of unit 3
    EXPECT_EQ(tables.ChartNames(1, 1), "I3");
    EXPECT_EQ(tables.SelectedPenTab(1), 1);
    EXPECT_EQ(tables.CurrentChart(), 1);
    // The chart window shows it: legend label and a channel set up on the right axis.
    EXPECT_FALSE(chart->PenDisp(1)->isHidden());
    EXPECT_EQ(chart->PenDisp(1)->text(), "I3");
    chart->rtChart()->setChn_Select(2);
    EXPECT_EQ(chart->rtChart()->ChnDspWindow(), 2);
}

TEST_F(PenDragDropTest, ARefusedEntryDropsNothing) {
    QStringList reported;
    dragDrop.setRefusalReport([&](const QString& why) { reported << why; });
    frmChart* full = chartWith({0, 1, 2, 3});
    frmChart* other = chartWith({0});
    tables.setPenSettings(2, 0, slot::kUnitCode, 1);
    const auto data = node(QStringLiteral("P1Chn3"), QStringLiteral("I3"));
    EXPECT_FALSE(enter(*full->rtChart(), *data));
    EXPECT_FALSE(drop(*full->rtChart(), *data));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(tables.ChartNames(1, p), QStringLiteral("pen%1").arg(p));
    // The full chart says why.
    EXPECT_EQ(reported, QStringList{"Chart 1 has no free pen: drop on the free area for a new chart."});
    reported.clear();

    // A node the charts do not take, and a drop that never entered.
    const auto unit = node(QStringLiteral("USB-Pot1"), QStringLiteral("Pot 1"));
    EXPECT_FALSE(enter(*other->rtChart(), *unit));
    EXPECT_FALSE(drop(*other->rtChart(), *data));
    EXPECT_EQ(tables.PenSettings(2, 1, slot::kDrawn), 0.0f);
    // Foreign data (another program's drag) is no item.
    QMimeData text;
    text.setText(QStringLiteral("P1Chn3"));
    EXPECT_FALSE(enter(*other->rtChart(), text));
    EXPECT_TRUE(reported.isEmpty()) << "items no chart takes are refused without a word";
}

TEST_F(PenDragDropTest, ALegendDragCopiesThePenToAnotherChartUnderAUniqueName) {
    frmChart* source = chartWith({0, 1});
    frmChart* target = chartWith({0});
    tables.setPenSettings(1, 1, slot::kOffset, 0.5f);
    QLabel* label = source->PenDisp(1);

    // The press shows the label bold; the first move with the left button starts the drag.
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(label->font().bold());
    moveTo(label, QPoint(4, 4), Qt::LeftButton);
    ASSERT_EQ(drags, 1);
    EXPECT_FALSE(label->font().bold());
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->chart, 1);
    EXPECT_EQ(dragged->pen, 1);
    EXPECT_EQ(dragged->name, "pen1");
    EXPECT_EQ(tables.DraggedPen(slot::kOffset), 0.5f);

    const std::unique_ptr<QMimeData> data(charts::legendPenMimeData(*dragged));
    ASSERT_TRUE(enter(*target->rtChart(), *data));
    ASSERT_TRUE(drop(*target->rtChart(), *data));
    EXPECT_EQ(tables.ChartNames(2, 1), "pen1(1)");
    EXPECT_EQ(tables.PenSettings(2, 1, slot::kOffset), 0.5f);
    EXPECT_EQ(tables.DraggedPen(0), 0.0f);
    EXPECT_EQ(tables.ChartNames(1, 1), "pen1");  // the source stays
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kDrawn), 1.0f);
}

TEST_F(PenDragDropTest, OnlyTheLeftButtonAloneStartsADrag) {
    frmChart* chart = chartWith({0});
    QLabel* label = chart->PenDisp(0);
    moveTo(label, QPoint(4, 4), Qt::LeftButton | Qt::RightButton);
    moveTo(label, QPoint(5, 5), Qt::RightButton);
    moveTo(label, QPoint(6, 6), Qt::NoButton);
    EXPECT_EQ(drags, 0);
    // A left click only makes the label bold while the button is down.
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(label->font().bold());
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_FALSE(label->font().bold());
    EXPECT_EQ(menu.penOpened, 0);
    // A right click with Ctrl does not open the pen menu; without it, it does.
    QTest::mouseClick(label, Qt::RightButton, Qt::ControlModifier, QPoint(2, 2));
    EXPECT_EQ(menu.penOpened, 0);
    QTest::mouseClick(label, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(menu.penOpened, 1);
}

}  // namespace
