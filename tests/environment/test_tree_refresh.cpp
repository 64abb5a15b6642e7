// The hidden host `frmCOM` on a tree view (offscreen): the refresh by
// difference, which keeps the nodes that stay, and the timer that serves
// requests.

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <memory>

#include "comm/device_info.h"
#include "environment/frm_com.h"
#include "environment/tree_images.h"
#include "tests/support/test_support.h"

namespace {

using namespace environment;
using testsupport::waitFor;

class FakeHost : public TreeRefreshHost {
public:
    TreeInput treeInput() override { return input; }
    void afterRefresh() override { ++refreshes; }

    TreeInput input;
    int refreshes = 0;
};

class TreeRefresh : public ::testing::Test {
protected:
    TreeRefresh() : hw(std::make_unique<comm::HardwareDescription>()) {
        host.input.hardware = hw.get();
        host.input.PrimaryServer = QStringLiteral("Ryx_Server");
        host.input.AdditionalServer = QStringLiteral("none");
        host.input.tcp.ConnectState = QStringLiteral("Connected");
        host.input.PrimaryComPort = QStringLiteral("COM");
        host.input.InstalledUnits = 1;
        for (int c = 0; c < 16; ++c)
            hw->ChannelNames[1][std::size_t(c)] = QStringLiteral("ch%1").arg(c + 1);
        images.appendChannelImages();
        com = std::make_unique<frmCOM>(tree, images, host);
    }
    QTreeWidgetItem* node(const char* key) const {
        return frmCOM::findNode(tree, QLatin1String(key));
    }

    std::unique_ptr<comm::HardwareDescription> hw;
    QTreeWidget tree;
    TreeImages images;
    FakeHost host;
    std::unique_ptr<frmCOM> com;
};

TEST_F(TreeRefresh, NodesThatStayKeepTheirItemSelectionAndExpansion) {
    EXPECT_TRUE(com->show_HW());
    EXPECT_EQ(host.refreshes, 1);
    QTreeWidgetItem* unit = node("USB-Pot1");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(frmCOM::nodeKey(unit->parent()), QStringLiteral("PrimaryServerPort"));
    EXPECT_EQ(unit->childCount(), 16);
    // The unit's ancestors are brought into view; the unit itself is not opened.
    EXPECT_TRUE(node("PC")->isExpanded());
    EXPECT_TRUE(node("PrimaryServerPort")->isExpanded());
    EXPECT_FALSE(unit->isExpanded());
    EXPECT_EQ(frmCOM::nodeImage(node("P1Chn16")), 36);

    unit->setExpanded(true);
    QTreeWidgetItem* third = node("P1Chn3");
    tree.setCurrentItem(third);
    const QVector<QTreeWidgetItem*> before = frmCOM::nodes(tree);

    // A name changes and a script is opened: only the script's node is new.
    hw->ChannelNames[1][2] = QStringLiteral("renamed");
    host.input.ScriptFileName = QStringLiteral("/x/run.sct");
    com->show_HW();
    const QVector<QTreeWidgetItem*> after = frmCOM::nodes(tree);
    ASSERT_EQ(after.size(), before.size() + 1);
    for (QTreeWidgetItem* item : before) EXPECT_TRUE(after.contains(item));
    EXPECT_EQ(third->text(0), QStringLiteral("renamed"));
    EXPECT_EQ(tree.currentItem(), third);
    EXPECT_TRUE(unit->isExpanded());
    EXPECT_EQ(frmCOM::nodeKey(after.last()), QStringLiteral("Script"));

    // An unchanged state removes and adds nothing.
    com->show_HW();
    EXPECT_EQ(frmCOM::nodes(tree), after);
}

TEST_F(TreeRefresh, AUnitMovingToAnotherParentComesBackWithItsChannels) {
    host.input.PrimaryComPort.clear();
    com->show_HW();
    ASSERT_EQ(frmCOM::nodeKey(node("USB-Pot1")->parent()), QStringLiteral("PC"));

    // The server names its port after the first refresh.
    host.input.PrimaryComPort = QStringLiteral("COM");
    com->show_HW();
    QTreeWidgetItem* unit = node("USB-Pot1");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(frmCOM::nodeKey(unit->parent()), QStringLiteral("PrimaryServerPort"));
    EXPECT_EQ(unit->childCount(), 16);
    EXPECT_EQ(frmCOM::nodes(tree).size(), 1 + 1 + 1 + 16);

    // The link goes down: the units go, the port stays.
    host.input.tcp.ConnectState = QStringLiteral("Closed");
    com->show_HW();
    EXPECT_EQ(frmCOM::nodes(tree).size(), 2);
    EXPECT_EQ(node("USB-Pot1"), nullptr);
}

TEST_F(TreeRefresh, RequestsAreServedByTheTimerOnlyForMinusOne) {
    EXPECT_EQ(com->caption(), QStringLiteral("COM"));
    EXPECT_EQ(com->Timer1.interval(), 3000);
    EXPECT_TRUE(com->Timer1.isActive());
    const auto tick = [&] { QMetaObject::invokeMethod(&com->Timer1, "timeout"); };

    com->UpdateHW = 1;
    tick();
    EXPECT_EQ(host.refreshes, 0);
    EXPECT_EQ(com->UpdateHW, 1);

    // Any number of requests within one period give one refresh.
    com->UpdateHW = -1;
    com->UpdateHW = -1;
    tick();
    tick();
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(com->UpdateHW, 0);
    EXPECT_TRUE(com->Timer1.isActive());
    EXPECT_NE(node("USB-Pot1"), nullptr);

    // A direct refresh leaves a pending request pending.
    com->UpdateHW = -1;
    com->show_HW();
    EXPECT_EQ(com->UpdateHW, -1);

    // The real timer serves it.
    com->Timer1.setInterval(20);
    com->Timer1.start();
    EXPECT_TRUE(waitFor([&] { return com->UpdateHW == 0; }, 5000));
    EXPECT_EQ(host.refreshes, 3);
}

TEST_F(TreeRefresh, ClientPicturesAndServerPicturesFollowTheirSlots) {
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    images.setDevicePicture(image::kDeviceUnit, red);
    com->show_HW();
    EXPECT_EQ(node("USB-Pot1")->icon(0).cacheKey(), images.icon(image::kDeviceUnit).cacheKey());

    // A client's picture lives in its slot while the client is registered.
    images.setClientPicture(2, red, QStringLiteral("B"));
    const QIcon clientB = images.icon(14);
    EXPECT_NE(clientB.cacheKey(), images.defaultClientIcon().cacheKey());
    images.resetUnclaimedClientSlots({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(images.icon(14).cacheKey(), clientB.cacheKey());
    images.resetUnclaimedClientSlots({QStringLiteral("A")});
    EXPECT_EQ(images.icon(14).cacheKey(), images.defaultClientIcon().cacheKey());
    EXPECT_EQ(images.clientSlotTags()[1], QStringLiteral("B"));  // the slot keeps its tag
    // Indexes outside the list give no picture; a ninth client has no slot.
    EXPECT_TRUE(images.icon(0).isNull());
    EXPECT_TRUE(images.icon(37).isNull());
    images.setClientPicture(9, red, QStringLiteral("I"));
    for (const QString& tag : images.clientSlotTags()) EXPECT_NE(tag, QStringLiteral("I"));
}

}  // namespace
